#include "ui/MessageDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "ui/Pictures.h"
#include "ui/ProgramStyle.h"
#include "ui/STButton.h"
#include "ui/STPanel.h"
#include "ui/WindowDrag.h"

namespace tarvik {

namespace {

TDialogStyle& CurrentStyle()
{
    static TDialogStyle style;
    return style;
}

constexpr QSize kIconSize{48, 48};
constexpr QSize kDialogSize{380, 140};
// A long message widens the dialog step by step, then makes it taller, up to this size; a longer
// one scrolls.
constexpr QSize kLargestSize{560, 420};
constexpr int kWidthStep = 90;
constexpr int kIconWidth = 70;
constexpr int kStripHeight = 32;

// The source pictures of the kinds, in kind order.
const char* const kKindPictures[] = {"imgError", "imgWarning", "imgInformation", "imgConfirmation"};
const char* const kKindPictureFiles[] = {"error", "warning", "information", "confirmation"};

} // namespace

void TFDialog::SetStyle(bool rtl, const QString& okCaption, const QString& cancelCaption, const QColor& MsgBgColor,
                        const QColor& TbarBgColor, int FontSize)
{
    CurrentStyle() = TDialogStyle{rtl, okCaption, cancelCaption, MsgBgColor, TbarBgColor, FontSize};
}

const TDialogStyle& TFDialog::Style()
{
    return CurrentStyle();
}

TFDialog::TFDialog(QWidget* parent)
    : TSTForm(QStringLiteral("FDialog"), TFrame::Borderless, parent),
      pnlMain(new TSTPanel(QStringLiteral("pnlMain"), TSTPanel::TRole::Message, this)), img_icon(new QLabel(pnlMain)),
      MessageScroll(new QScrollArea(pnlMain)), lbl_Msg(new QLabel), Panel1(new QWidget(pnlMain)),
      PnlToolBar(new TSTPanel(QStringLiteral("PnlToolBar"), TSTPanel::TRole::Toolbar, this)),
      Btn_Cancel(new TSTButton(QStringLiteral("Btn_Cancel"), QStringLiteral("إلغاء"), {}, PnlToolBar)),
      Btn_OK(new TSTButton(QStringLiteral("Btn_OK"), QStringLiteral("موافق"), {}, PnlToolBar))
{
    setCloseOnDeactivate(true);
    resize(kDialogSize);
    setMinimumSize(200, 100);

    img_icon->setObjectName(QStringLiteral("img_icon"));
    img_icon->setFixedWidth(kIconWidth);
    img_icon->setAlignment(Qt::AlignCenter);

    lbl_Msg->setObjectName(QStringLiteral("lbl_Msg"));
    lbl_Msg->setWordWrap(true);
    lbl_Msg->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // As wide as the area, whatever its longest word: the dialog's size is chosen for the text.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    lbl_Msg->setSizePolicy(policy);
    EnableWindowDrag(lbl_Msg);
    // The message scrolls when even the largest dialog cannot show all of it.
    MessageScroll->setObjectName(QStringLiteral("MessageScroll"));
    MessageScroll->setFrameShape(QFrame::NoFrame);
    MessageScroll->setWidgetResizable(true);
    MessageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MessageScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea QLabel { background: "
                                                "transparent; }"));
    MessageScroll->setWidget(lbl_Msg);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* sources = new QHBoxLayout(Panel1);
    for (int kind = dkError; kind <= dkConfirmation; ++kind) {
        auto* source = new QLabel(Panel1);
        source->setObjectName(QString::fromLatin1(kKindPictures[kind]));
        source->setPixmap(Picture(QString::fromLatin1(kKindPictureFiles[kind]), kIconSize));
        sources->addWidget(source);
    }
    Panel1->hide();

    // Right to left: the picture on the right, the message, the hidden sources on the left.
    FMessageRow = new QHBoxLayout(pnlMain);
    FMessageRow->setContentsMargins(4, 4, 10, 4);
    FMessageRow->setSpacing(6);
    FMessageRow->addWidget(img_icon);
    FMessageRow->addWidget(MessageScroll, 1);
    FMessageRow->addWidget(Panel1);

    PnlToolBar->setFixedHeight(kStripHeight);
    for (TSTButton* button : {Btn_OK, Btn_Cancel})
        button->setFixedSize(100, 30);
    Btn_OK->setDefault(true);
    // Right to left: OK, then Cancel at the strip's left end.
    auto* strip = new QHBoxLayout(PnlToolBar);
    strip->setContentsMargins(1, 1, 1, 1);
    strip->setSpacing(4);
    strip->addStretch(1);
    strip->addWidget(Btn_OK);
    strip->addWidget(Btn_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlMain, 1);
    layout->addWidget(PnlToolBar);

    connect(Btn_OK, &TSTButton::clicked, this, &TFDialog::accept);
    connect(Btn_Cancel, &TSTButton::clicked, this, &TFDialog::reject);
    FormCreate();
    Btn_OK->setFocus();
}

void TFDialog::FormCreate()
{
    const TDialogStyle& style = Style();
    setFont(ProgramFontPoints(TFontFace::Arial, style.FontSize, true));
    pnlMain->setColor(style.MsgBgColor);
    PnlToolBar->setColor(style.TbarBgColor);
    Btn_OK->setText(style.okCaption);
    Btn_Cancel->setText(style.cancelCaption);
    // Layouts place every control mirrored by the direction alone.
    setLayoutDirection(style.rtl ? Qt::RightToLeft : Qt::LeftToRight);
}

void TFDialog::SetMessage(TDialogKind kind, const QString& text)
{
    const bool known = kind >= dkError && kind <= dkConfirmation;
    const auto* source = known ? Panel1->findChild<QLabel*>(QString::fromLatin1(kKindPictures[kind])) : nullptr;
    img_icon->setPixmap(source ? source->pixmap() : QPixmap());
    lbl_Msg->setText(text);
    Btn_Cancel->setVisible(kind != dkError && kind != dkInformation);
    FitMessage();
}

void TFDialog::FitMessage()
{
    // What the dialog holds beside and around the message.
    const QMargins margins = FMessageRow->contentsMargins();
    const int beside = margins.left() + margins.right() + kIconWidth + FMessageRow->spacing();
    const int around = margins.top() + margins.bottom() + kStripHeight;
    const QFontMetrics metrics(lbl_Msg->font());
    for (int width = kDialogSize.width(); width <= kLargestSize.width(); width += kWidthStep) {
        const int lineWidth = width - beside;
        // A word longer than the line (a path) needs a wider dialog.
        const QRect wrapped =
            metrics.boundingRect(QRect(0, 0, lineWidth, QWIDGETSIZE_MAX), Qt::TextWordWrap, lbl_Msg->text());
        const int height = lbl_Msg->heightForWidth(lineWidth) + around;
        if (wrapped.width() <= lineWidth && height <= kLargestSize.height()) {
            resize(width, std::max(height, kDialogSize.height()));
            return;
        }
    }
    resize(kLargestSize);
}

void TFDialog::keyPressEvent(QKeyEvent* event)
{
    // A message with OK alone has nothing to cancel: Esc closes it as OK does.
    if (event->key() == Qt::Key_Escape && !Btn_Cancel->isVisible()) {
        event->accept();
        accept();
        return;
    }
    TSTForm::keyPressEvent(event);
}

namespace {

// Has every window of the program look afresh whether a modal window blocks it (Qt does so only
// when a modal window shows or hides, and then only for some windows).
void ReviewBlockedWindows()
{
    for (QWindow* window : QGuiApplication::topLevelWindows())
        window->setTransientParent(window->transientParent());
}

// While a dialog asks over a modal window (the devices window asking), only that window waits for
// the answer: the dialog is modal to it alone, and the window stops blocking the others, so the
// main window stays usable as it does when no window is modal. Afterwards the window is modal to
// the whole program again and has the focus back.
class TAskingOver {
public:
    explicit TAskingOver(QWidget* window) : FWindow(window && window->windowHandle() ? window : nullptr)
    {
        if (!FWindow)
            return;
        FModality = FWindow->windowHandle()->modality();
        // Without a parent, modal to its parent blocks no other window.
        FWindow->windowHandle()->setModality(Qt::WindowModal);
        ReviewBlockedWindows();
    }
    ~TAskingOver()
    {
        if (!FWindow)
            return;
        FWindow->windowHandle()->setModality(FModality);
        ReviewBlockedWindows();
        if (FWindow->isVisible())
            FWindow->activateWindow();
    }
    TAskingOver(const TAskingOver&) = delete;
    TAskingOver& operator=(const TAskingOver&) = delete;

private:
    QPointer<QWidget> FWindow;
    Qt::WindowModality FModality = Qt::NonModal;
};

} // namespace

bool ShowDialogMessage(TDialogKind kind, const QString& text)
{
    QWidget* asking = QApplication::activeModalWidget();
    auto* dialog = new TFDialog(asking);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->SetMessage(kind, text);
    const TAskingOver over(asking);
    return dialog->exec() == QDialog::Accepted;
}

bool ShowErrorMessage(const QString& text)
{
    return ShowDialogMessage(dkError, text);
}

bool ShowConfirmMessage(const QString& text)
{
    return ShowDialogMessage(dkWarning, text);
}

bool ShowInfoMessage(const QString& text)
{
    return ShowDialogMessage(dkInformation, text);
}

} // namespace tarvik
