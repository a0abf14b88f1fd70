// The message dialog: buttons and answer of each kind for OK, Cancel, Enter, Esc and loss of
// focus; the main window stays usable; long messages; the style; dragging by the message.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "MainWindowSupport.h"
#include "ModalDriver.h"
#include "ui/DevicesWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialog.h"
#include "ui/STButton.h"
#include "ui/STPanel.h"

namespace tarvik {
namespace {

using test::WhenModalShows;

// How the user ends the dialog.
enum class TEnd { OkClick, CancelClick, Enter, Esc, OtherWindowActivated };

struct KindCase {
    TDialogKind kind;
    bool cancelShown;
    bool hasPicture;
};

// The program's own arrangement of windows: the main window, the devices window opened from it
// (modal), and the dialog asked from the devices window.
class DialogOverMainWindow : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        mainWindow = std::make_unique<TfrmMain>(control);
        mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        mainWindow->show();
        mainWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    }

    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("frmAbout"))
                window->close();
        mainWindow.reset();
    }

    // Opens the devices window from the main window; from it, shows a dialog of `kind` and hands it
    // to `action` once it shows; closes the devices window and returns the dialog's answer.
    bool Ask(TDialogKind kind, const QString& text, std::function<void(TFDialog*)> action)
    {
        bool answer = false;
        bool asked = false;
        WhenModalShows<TFrmDevices>([&](TFrmDevices* devices) {
            WhenModalShows<TFDialog>(action, devices);
            answer = ShowDialogMessage(kind, text);
            asked = true;
            devices->reject();
        });
        QTest::mouseClick(mainWindow->findChild<QPushButton*>(QStringLiteral("btnDevices")), Qt::LeftButton);
        EXPECT_TRUE(asked);
        return answer;
    }

    // Shows the dialog and ends it as `end` says, once it is shown and active. Returns the answer.
    bool Answer(TDialogKind kind, TEnd end)
    {
        return Ask(kind, QStringLiteral("رسالة"), [this, end](TFDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            switch (end) {
            case TEnd::OkClick:
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
                break;
            case TEnd::CancelClick:
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")), Qt::LeftButton);
                break;
            case TEnd::Enter:
                QTest::keyClick(focus, Qt::Key_Return);
                break;
            case TEnd::Esc:
                QTest::keyClick(focus, Qt::Key_Escape);
                break;
            case TEnd::OtherWindowActivated:
                mainWindow->activateWindow();
                break;
            }
        });
    }

    // The about boxes open now.
    static int AboutBoxes()
    {
        int shown = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            shown += window->objectName() == QStringLiteral("frmAbout") && window->isVisible() ? 1 : 0;
        return shown;
    }

    std::unique_ptr<TfrmMain> mainWindow;
};

class DialogTest : public DialogOverMainWindow, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DialogTest, ShowsThePictureAndButtonsOfItsKind)
{
    const KindCase kase = GetParam();
    EXPECT_TRUE(Ask(kase.kind, QStringLiteral("لا يمكن الإتصال"), [&](TFDialog* dialog) {
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Btn_OK"));
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("Btn_Cancel"));
        auto* icon = dialog->findChild<QLabel*>(QStringLiteral("img_icon"));
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("lbl_Msg"));
        EXPECT_TRUE(ok->isVisible());
        EXPECT_EQ(ok->text(), QStringLiteral("موافق"));
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(cancel->isVisible(), kase.cancelShown);
        EXPECT_EQ(cancel->text(), QStringLiteral("إلغاء"));
        EXPECT_EQ(!icon->pixmap().isNull(), kase.hasPicture);
        EXPECT_EQ(message->text(), QStringLiteral("لا يمكن الإتصال"));
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(dialog->size(), QSize(380, 140));
        EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
        // Cancel at the strip's left end, OK to its right.
        if (kase.cancelShown) {
            EXPECT_LT(cancel->x(), ok->x());
        }
        ok->click();
    }));
}

TEST_P(DialogTest, OkAndEnterAnswerTrue)
{
    EXPECT_TRUE(Answer(GetParam().kind, TEnd::OkClick));
    EXPECT_TRUE(Answer(GetParam().kind, TEnd::Enter));
}

TEST_P(DialogTest, CancelEscAndLossOfFocusAnswerFalse)
{
    if (GetParam().cancelShown) {
        EXPECT_FALSE(Answer(GetParam().kind, TEnd::CancelClick));
        EXPECT_FALSE(Answer(GetParam().kind, TEnd::Esc));
    }
    EXPECT_FALSE(Answer(GetParam().kind, TEnd::OtherWindowActivated));
}

TEST_F(DialogOverMainWindow, EscClosesAMessageWithOkAlone)
{
    for (const TDialogKind kind : {dkError, dkInformation})
        EXPECT_TRUE(Answer(kind, TEnd::Esc)) << kind;
}

// While a dialog asks over the devices window, the main window answers a click (its about button);
// using it takes the focus from the dialog, which closes as cancelled.
TEST_P(DialogTest, MainWindowStaysUsableWhileTheDialogShows)
{
    QPointer<TFDialog> shown;
    EXPECT_FALSE(Ask(GetParam().kind, QStringLiteral("سؤال"), [&](TFDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        shown = dialog;
        QTest::mouseClick(mainWindow->findChild<QPushButton*>(QStringLiteral("btnAbout")), Qt::LeftButton);
        EXPECT_EQ(AboutBoxes(), 1);
        mainWindow->activateWindow();
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the dialog frees itself";
}

std::string KindName(const ::testing::TestParamInfo<KindCase>& info)
{
    static const char* const names[] = {"Error", "Warning", "Information", "Confirmation"};
    const int kind = info.param.kind;
    return kind >= dkError && kind <= dkConfirmation ? names[kind] : "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DialogTest,
                         ::testing::Values(KindCase{dkError, false, true}, KindCase{dkWarning, true, true},
                                           KindCase{dkInformation, false, true}, KindCase{dkConfirmation, true, true},
                                           KindCase{TDialogKind(7), true, false}),
                         KindName);

TEST(MessageDialog, ShortcutsPickTheirKinds)
{
    const std::pair<std::function<bool(const QString&)>, bool> routines[] = {
        {ShowErrorMessage, false}, {ShowConfirmMessage, true}, {ShowInfoMessage, false}};
    for (const auto& [show, cancelShown] : routines) {
        WhenModalShows<TFDialog>([cancelShown = cancelShown](TFDialog* dialog) {
            EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("Btn_Cancel"))->isVisible(), cancelShown);
            dialog->reject();
        });
        EXPECT_FALSE(show(QStringLiteral("نص")));
    }
}

// Messages of growing length: the dialog keeps its size while the message fits, grows up to its
// limit to show every line, and beyond that scrolls; no line is ever cut.
TEST(MessageDialog, EveryLineShowsTheDialogGrowingUpToItsLimitThenScrolling)
{
    const struct {
        const char* sentence;
        int times;
        bool grows;
        bool scrolls;
    } cases[] = {{"فشل الإتصال", 1, false, false},
                 {"الجهاز (Main Gate 192.168.1.201) غير متصل بالشبكة ", 6, true, false},
                 {"الجهاز (Main Gate 192.168.1.201) غير متصل بالشبكة ", 200, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.times);
        const QString text = QString::fromUtf8(c.sentence).repeated(c.times);
        TFDialog dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.SetMessage(dkError, text);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* message = dialog.findChild<QLabel*>(QStringLiteral("lbl_Msg"));
        auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("MessageScroll"));
        EXPECT_TRUE(message->wordWrap());
        EXPECT_EQ(dialog.size() != QSize(380, 140), c.grows) << dialog.width() << "x" << dialog.height();
        EXPECT_LE(dialog.width(), 560);
        EXPECT_LE(dialog.height(), 420);
        // The message is as tall as its wrapped lines, all in view unless it scrolls.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.scrolls);
        if (!c.scrolls)
            EXPECT_TRUE(scroll->viewport()->rect().contains(message->geometry()));
        EXPECT_TRUE(dialog.rect().contains(QRect(scroll->mapTo(&dialog, QPoint(0, 0)), scroll->size())));
        EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("Btn_OK"))->isVisible());
    }
}

TEST(MessageDialog, StyleAppliesToDialogsCreatedAfterwards)
{
    TFDialog before;
    before.setAttribute(Qt::WA_DeleteOnClose, false);
    TFDialog::SetStyle(false, QStringLiteral("OK"), QStringLiteral("Cancel"), QColor(200, 0, 0), QColor(0, 90, 0), 10);
    TFDialog after;
    after.setAttribute(Qt::WA_DeleteOnClose, false);
    TFDialog::SetStyle(true, QStringLiteral("موافق"), QStringLiteral("إلغاء"), QColor(30, 136, 229), QColor(33, 33, 33),
                       14);

    EXPECT_EQ(before.findChild<QPushButton*>(QStringLiteral("Btn_OK"))->text(), QStringLiteral("موافق"));
    EXPECT_EQ(after.findChild<QPushButton*>(QStringLiteral("Btn_OK"))->text(), QStringLiteral("OK"));
    EXPECT_EQ(after.findChild<QPushButton*>(QStringLiteral("Btn_Cancel"))->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(after.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(after.font().pointSize(), 10);
    EXPECT_EQ(before.font().pointSize(), 14);
    EXPECT_TRUE(after.font().bold());

    after.resize(380, 140);
    const QImage image = after.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(200, 0, 0));
    EXPECT_EQ(QColor(image.pixel(190, 139)), QColor(0, 90, 0));
    // Left to right: the picture on the left, Cancel at the strip's right end.
    auto* icon = after.findChild<QLabel*>(QStringLiteral("img_icon"));
    auto* message = after.findChild<QWidget*>(QStringLiteral("MessageScroll"));
    after.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&after));
    EXPECT_LT(icon->x(), message->x());
    EXPECT_GT(after.findChild<QPushButton*>(QStringLiteral("Btn_Cancel"))->x(),
              after.findChild<QPushButton*>(QStringLiteral("Btn_OK"))->x());
}

TEST(MessageDialog, DraggingTheMessageMovesTheDialog)
{
    TFDialog dialog;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.SetMessage(dkInformation, QStringLiteral("تم الإتصال بنجاح"));
    dialog.move(200, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* message = dialog.findChild<QLabel*>(QStringLiteral("lbl_Msg"));
    const QPoint start = dialog.pos();
    QTest::mousePress(message, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(message, QPoint(50, 30));
    QTest::mouseRelease(message, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(dialog.pos(), start + QPoint(40, 20));
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace
} // namespace tarvik
