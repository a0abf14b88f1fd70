#include "ui/MessageDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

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
      lbl_Msg(new QLabel(pnlMain)), Panel1(new QWidget(pnlMain)),
      PnlToolBar(new TSTPanel(QStringLiteral("PnlToolBar"), TSTPanel::TRole::Toolbar, this)),
      Btn_Cancel(new TSTButton(QStringLiteral("Btn_Cancel"), QStringLiteral("إلغاء"), {}, PnlToolBar)),
      Btn_OK(new TSTButton(QStringLiteral("Btn_OK"), QStringLiteral("موافق"), {}, PnlToolBar))
{
    setCloseOnDeactivate(true);
    resize(380, 140);
    setMinimumSize(200, 100);

    img_icon->setObjectName(QStringLiteral("img_icon"));
    img_icon->setFixedWidth(70);
    img_icon->setAlignment(Qt::AlignCenter);

    lbl_Msg->setObjectName(QStringLiteral("lbl_Msg"));
    lbl_Msg->setWordWrap(true);
    lbl_Msg->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // A long message wraps and is cut at the area's edge; it never makes the dialog grow.
    lbl_Msg->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lbl_Msg->installEventFilter(this);
    EnableWindowDrag(lbl_Msg);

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
    auto* message = new QHBoxLayout(pnlMain);
    message->setContentsMargins(4, 4, 10, 4);
    message->addWidget(img_icon);
    message->addWidget(lbl_Msg, 1);
    message->addWidget(Panel1);

    PnlToolBar->setFixedHeight(32);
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
    AlignMessage();
    Btn_Cancel->setVisible(kind != dkError && kind != dkInformation);
}

bool TFDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbl_Msg && event->type() == QEvent::Resize)
        AlignMessage();
    return TSTForm::eventFilter(watched, event);
}

void TFDialog::AlignMessage()
{
    // Centred while it fits; a message too long for the area shows its beginning.
    const bool fits = lbl_Msg->heightForWidth(lbl_Msg->width()) <= lbl_Msg->height();
    lbl_Msg->setAlignment(Qt::AlignLeading | (fits ? Qt::AlignVCenter : Qt::AlignTop));
}

void TFDialog::keyPressEvent(QKeyEvent* event)
{
    // A hidden Cancel takes no key: Esc then does nothing.
    if (event->key() == Qt::Key_Escape && !Btn_Cancel->isVisible()) {
        event->accept();
        return;
    }
    TSTForm::keyPressEvent(event);
}

bool ShowDialogMessage(TDialogKind kind, const QString& text)
{
    // Modal to the window that is modal now (a devices window asking), never to the whole program.
    auto* dialog = new TFDialog(QApplication::activeModalWidget());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->SetMessage(kind, text);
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
