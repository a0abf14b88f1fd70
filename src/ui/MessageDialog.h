#pragma once
// TFDialog: the styled, borderless message dialog. One message with the picture of its kind and
// OK, or OK and Cancel for a question; the answer is true only for OK (or Enter).
//
// It is modal to the window that is modal when it opens, if any, which meanwhile blocks no other
// window: the main window therefore stays usable while it shows, and activating any other window
// closes it as cancelled. Esc cancels a question and closes a message with OK alone. A long message wraps, and the
// dialog grows up to a limit to show all of it; beyond that the message scrolls. Pressing a mouse button on the message
// drags the dialog.

#include <QColor>
#include <QString>

#include "ui/STForm.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace tarvik {

class TSTButton;
class TSTPanel;

// The dialog kinds, numbered from 0. Any other value shows no picture and shows Cancel.
enum TDialogKind : int { dkError = 0, dkWarning = 1, dkInformation = 2, dkConfirmation = 3 };

// The program-wide dialog style; each dialog applies it when it is created.
struct TDialogStyle {
    bool rtl = true;
    QString okCaption = QStringLiteral("موافق");
    QString cancelCaption = QStringLiteral("إلغاء");
    QColor MsgBgColor{30, 136, 229};
    QColor TbarBgColor{33, 33, 33};
    int FontSize = 14; // points
};

class TFDialog : public TSTForm {
    Q_OBJECT

public:
    explicit TFDialog(QWidget* parent = nullptr);

    // Replaces the style for the dialogs created afterwards.
    static void SetStyle(bool rtl, const QString& okCaption, const QString& cancelCaption, const QColor& MsgBgColor,
                         const QColor& TbarBgColor, int FontSize);
    static const TDialogStyle& Style();

    // The kind's picture, the text, and Cancel hidden for errors and information.
    void SetMessage(TDialogKind kind, const QString& text);

private:
    void FormCreate();
    // The dialog's size for its message: every line shown, or the largest size and a scroll bar.
    void FitMessage();
    void keyPressEvent(QKeyEvent* event) override;

    TSTPanel* pnlMain;
    QLabel* img_icon;
    QScrollArea* MessageScroll;
    QLabel* lbl_Msg;
    QHBoxLayout* FMessageRow;
    QWidget* Panel1;
    TSTPanel* PnlToolBar;
    TSTButton* Btn_Cancel;
    TSTButton* Btn_OK;
};

// Shows the dialog and waits for its answer: true exactly when OK was chosen.
bool ShowDialogMessage(TDialogKind kind, const QString& text);
bool ShowErrorMessage(const QString& text);   // dkError: OK only
bool ShowConfirmMessage(const QString& text); // dkWarning: OK and Cancel, true for OK
bool ShowInfoMessage(const QString& text);    // dkInformation: OK only

} // namespace tarvik
