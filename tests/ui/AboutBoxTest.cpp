// The about box: the version of the running program, the supplier's contact labels from the
// settings file (hidden without a text, the mail and the site opening the desktop's programs), and
// its closing rules (a click on the picture or the loss of the focus closes it, a click on a label
// does not).
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "EnvTestSupport.h"
#include "TempFiles.h"
#include "env/ProgramFolder.h"
#include "ui/AboutBox.h"

namespace tarvik {
namespace {

const char* const kContacts[] = {"lblTell", "lblMail", "lblSite", "lblLocation"};

const std::string kAllContacts = "_AboutPhone=+966 11 555 0100\r\n"
                                 "_AboutMail=support@supplier.example\r\n"
                                 "_AboutSite=www.supplier.example\r\n"
                                 "_AboutLocation=الرياض، حي العليا\r\n";

// Where the desktop was asked to go.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder()
    {
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~UrlRecorder() override
    {
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    std::vector<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

class AboutBoxTest : public ::testing::Test {
protected:
    void TearDown() override { delete about.data(); }

    // The about box over a settings file that holds `lines` in its section.
    void Open(const std::string& lines = kAllContacts)
    {
        GetProgramFolder(true);
        test::WriteFile(GetSettingsFilePath(), "[Public]\r\n" + lines);
        OpenAboutBox();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("frmAbout") && window->isVisible())
                about = qobject_cast<TfrmAbout*>(window);
        ASSERT_FALSE(about.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    }

    QLabel* Label(const char* name) const { return about->findChild<QLabel*>(QString::fromLatin1(name)); }

    // Whether the box has closed and freed itself once the events have run.
    bool Gone()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return about.isNull();
    }

    test::ProgramFolderFixture folder;
    QPointer<TfrmAbout> about;
};

TEST_F(AboutBoxTest, ShowsTheVersionOfTheRunningProgram)
{
    Open();
    EXPECT_EQ(Label("lblVersion")->text(), QStringLiteral(TARVIK_TEST_VERSION));
    EXPECT_EQ(about->size(), QSize(536, 300));
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_TRUE(about->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(Label("Image1")->geometry(), about->rect());
}

// Each contact label shows the supplier's text of its key, or hides; those shown close up in order.
TEST_F(AboutBoxTest, ContactLabelsShowTheSuppliersTextsAndHideWithoutOne)
{
    const struct {
        const char* settings;
        std::vector<const char*> shown; // top to bottom
    } cases[] = {
        {"", {}},
        {"_AboutPhone=\r\n_AboutMail=  \r\n", {}},
        {"_AboutSite=www.supplier.example\r\n_aboutphone=+966 11 555 0100\r\n", {"lblTell", "lblSite"}},
        {kAllContacts.c_str(), {"lblTell", "lblMail", "lblSite", "lblLocation"}},
    };
    // The rows of the column, from the box with every contact.
    Open(kAllContacts);
    std::vector<int> rows;
    for (const char* name : kContacts)
        rows.push_back(Label(name)->y());
    delete about.data();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Open(c.settings);
        std::size_t row = 0;
        for (const char* name : kContacts) {
            QLabel* label = Label(name);
            ASSERT_NE(label, nullptr) << name;
            const bool shown = std::find(c.shown.begin(), c.shown.end(), std::string_view(name)) != c.shown.end();
            EXPECT_EQ(label->isVisible(), shown) << name;
            if (!shown)
                continue;
            EXPECT_TRUE(about->rect().contains(label->geometry())) << name;
            // The labels shown close up: no gap where one is hidden.
            EXPECT_EQ(label->y(), rows[row++]) << name;
        }
        delete about.data();
    }
    Open(kAllContacts);
    EXPECT_TRUE(Label("lblTell")->text().contains(QStringLiteral("+966 11 555 0100")));
    EXPECT_TRUE(Label("lblMail")->text().contains(QStringLiteral("support@supplier.example")));
    EXPECT_TRUE(Label("lblSite")->text().contains(QStringLiteral("www.supplier.example")));
    EXPECT_TRUE(Label("lblLocation")->text().contains(QStringLiteral("الرياض، حي العليا")));
}

TEST_F(AboutBoxTest, MailAndSiteOpenInTheDesktopsProgramsAndTheBoxStaysOpen)
{
    UrlRecorder desktop;
    Open();
    for (const char* name : {"lblTell", "lblMail", "lblSite", "lblLocation"})
        QTest::mouseClick(Label(name), Qt::LeftButton);
    EXPECT_EQ(desktop.opened, (std::vector<QUrl>{QUrl(QStringLiteral("mailto:support@supplier.example")),
                                                 QUrl(QStringLiteral("http://www.supplier.example"))}));
    EXPECT_FALSE(Gone());
}

TEST_F(AboutBoxTest, ClickOnALabelLeavesItOpen)
{
    UrlRecorder desktop;
    Open();
    for (const char* name : {"lblVersion", "lblTell", "lblMail", "lblSite", "lblLocation"}) {
        QTest::mouseClick(Label(name), Qt::LeftButton);
        EXPECT_FALSE(Gone()) << name;
        ASSERT_TRUE(about->isVisible()) << name;
    }
}

TEST_F(AboutBoxTest, ClickOnThePictureAroundTheLabelsClosesIt)
{
    Open();
    QLabel* location = Label("lblLocation");
    const QPoint belowTheLabels = location->geometry().bottomRight() + QPoint(-10, 12);
    ASSERT_EQ(about->childAt(belowTheLabels), Label("Image1"));
    QTest::mouseClick(Label("Image1"), Qt::LeftButton, {}, belowTheLabels);
    EXPECT_TRUE(Gone());
}

TEST_F(AboutBoxTest, LossOfFocusClosesIt)
{
    Open();
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(Gone());
}

} // namespace
} // namespace tarvik

#include "AboutBoxTest.moc"
