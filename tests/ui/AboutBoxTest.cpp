// The about box: the version of the running program, its contact labels, and its closing rules
// (a click on the picture or the loss of the focus closes it, a click on a label does not).
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/AboutBox.h"

namespace tarvik {
namespace {

const char* const kLabels[] = {"lblVersion", "lblTell", "lblMail", "lblSite", "lblLocation"};

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenAboutBox();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("frmAbout") && window->isVisible())
                about = qobject_cast<TfrmAbout*>(window);
        ASSERT_FALSE(about.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    }

    void TearDown() override { delete about.data(); }

    QLabel* Label(const char* name) const { return about->findChild<QLabel*>(QString::fromLatin1(name)); }

    // Whether the box has closed and freed itself once the events have run.
    bool Gone()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return about.isNull();
    }

    QPointer<TfrmAbout> about;
};

TEST_F(AboutBoxTest, ShowsTheVersionOfTheRunningProgramAndTheContacts)
{
    EXPECT_EQ(Label("lblVersion")->text(), QStringLiteral(TARVIK_TEST_VERSION));
    for (const char* name : kLabels) {
        QLabel* label = Label(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_FALSE(label->text().isEmpty()) << name;
        EXPECT_TRUE(label->isVisible()) << name;
        EXPECT_TRUE(about->rect().contains(label->geometry())) << name;
        EXPECT_GE(label->width(), label->sizeHint().width()) << name << ": the text fits";
    }
    EXPECT_EQ(about->size(), QSize(536, 300));
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_TRUE(about->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(Label("Image1")->geometry(), about->rect());
}

TEST_F(AboutBoxTest, ClickOnALabelLeavesItOpen)
{
    for (const char* name : kLabels) {
        QTest::mouseClick(Label(name), Qt::LeftButton);
        EXPECT_FALSE(Gone()) << name;
        ASSERT_TRUE(about->isVisible()) << name;
    }
}

TEST_F(AboutBoxTest, ClickOnThePictureAroundTheLabelsClosesIt)
{
    QLabel* location = Label("lblLocation");
    const QPoint belowTheLabels = location->geometry().bottomRight() + QPoint(-10, 12);
    ASSERT_EQ(about->childAt(belowTheLabels), Label("Image1"));
    QTest::mouseClick(Label("Image1"), Qt::LeftButton, {}, belowTheLabels);
    EXPECT_TRUE(Gone());
}

TEST_F(AboutBoxTest, LossOfFocusClosesIt)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(Gone());
}

} // namespace
} // namespace tarvik
