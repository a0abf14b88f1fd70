// The message dialog: buttons and answer of each kind for OK, Cancel, Enter, Esc and loss of
// focus; the main window stays usable; long messages; the style; dragging by the message.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "ModalDriver.h"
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

// The program's main window stand-in: shown, active, with a button that counts its clicks.
class DialogOverMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainWindow.setObjectName(QStringLiteral("frmMain"));
        auto* layout = new QVBoxLayout(&mainWindow);
        layout->addWidget(mainButton);
        QObject::connect(mainButton, &QPushButton::clicked, [this] { ++mainClicks; });
        mainWindow.resize(300, 200);
        mainWindow.show();
        mainWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    }

    // Shows the dialog and ends it as `end` says, once it is shown and active. Returns the answer.
    bool Answer(TDialogKind kind, TEnd end)
    {
        WhenModalShows<TFDialog>([this, end](TFDialog* dialog) {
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
                mainWindow.activateWindow();
                break;
            }
        });
        return ShowDialogMessage(kind, QStringLiteral("رسالة"));
    }

    QWidget mainWindow;
    QPushButton* mainButton = new QPushButton(QStringLiteral("زر"));
    int mainClicks = 0;
};

class DialogTest : public DialogOverMainWindow, public ::testing::WithParamInterface<KindCase> {};

TEST_P(DialogTest, ShowsThePictureAndButtonsOfItsKind)
{
    const KindCase kase = GetParam();
    WhenModalShows<TFDialog>([&](TFDialog* dialog) {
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
    });
    EXPECT_TRUE(ShowDialogMessage(kase.kind, QStringLiteral("لا يمكن الإتصال")));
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

TEST_F(DialogOverMainWindow, EscDoesNothingWhileCancelIsHidden)
{
    for (const TDialogKind kind : {dkError, dkInformation}) {
        bool stillOpen = false;
        WhenModalShows<TFDialog>([&](TFDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            stillOpen = dialog->isVisible();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        });
        EXPECT_TRUE(ShowDialogMessage(kind, QStringLiteral("خطأ"))) << kind;
        EXPECT_TRUE(stillOpen) << kind;
    }
}

TEST_P(DialogTest, MainWindowStaysUsableWhileTheDialogShows)
{
    QPointer<TFDialog> shown;
    WhenModalShows<TFDialog>([&](TFDialog* dialog) {
        shown = dialog;
        QTest::mouseClick(mainButton, Qt::LeftButton);
        EXPECT_EQ(mainClicks, 1);
        // Using the main window takes the focus from the dialog, which closes as cancelled.
        mainWindow.activateWindow();
    });
    EXPECT_FALSE(ShowDialogMessage(GetParam().kind, QStringLiteral("سؤال")));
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

TEST(MessageDialog, LongMessageWrapsAndTheDialogKeepsItsSize)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("الجهاز غير متصل بالشبكة ");
    TFDialog dialog;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.SetMessage(dkError, text);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* message = dialog.findChild<QLabel*>(QStringLiteral("lbl_Msg"));
    EXPECT_EQ(dialog.size(), QSize(380, 140));
    EXPECT_TRUE(message->wordWrap());
    EXPECT_TRUE(dialog.rect().contains(QRect(message->mapTo(&dialog, QPoint(0, 0)), message->size())));
    EXPECT_LE(message->height(), 140 - 32);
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
    auto* message = after.findChild<QLabel*>(QStringLiteral("lbl_Msg"));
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
