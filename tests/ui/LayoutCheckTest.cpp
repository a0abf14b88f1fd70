// The layout of every window and message of tarvik-shots: no visible control overlaps a sibling
// and every text fits its control.
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "EnvTestSupport.h"
#include "LayoutCheck.h"
#include "ShotTable.h"

namespace tarvik {
namespace {

class WindowLayoutTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WindowLayoutTest, NoControlOverlapsASiblingAndEveryTextFits)
{
    // A program folder of the test's own, unless the shot picks one.
    const test::ProgramFolderFixture folder;
    const TShot& shot = Shots()[GetParam()];
    std::unique_ptr<QWidget> window(shot.make());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QStringList problems = test::LayoutProblems(window.get());
    EXPECT_TRUE(problems.isEmpty()) << shot.file << ":\n" << problems.join(QChar(10)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shots, WindowLayoutTest, ::testing::Range<std::size_t>(0, Shots().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = Shots()[info.param].file;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace tarvik
