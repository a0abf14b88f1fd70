#include "ui/AboutBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include "env/IniFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "service/FileVersion.h"
#include "ui/Pictures.h"
#include "ui/ProgramStyle.h"

namespace tarvik {

namespace {

constexpr QSize kAboutSize{536, 300};

// The contact labels, top to bottom, in a column on the picture under the program's name. Their
// texts are the supplier's, from the settings file; a label without one is hidden and the others
// close up. The mail and the site open in the desktop's mail program and browser.
enum class TLink { None, Mail, Site };
struct TContact {
    const char* name;
    const char* key;
    const char* caption;
    TLink link;
};
const TContact kContacts[] = {
    {"lblTell", "_AboutPhone", "هاتف الدعم الفني : ", TLink::None},
    {"lblMail", "_AboutMail", "البريد الإلكتروني : ", TLink::Mail},
    {"lblSite", "_AboutSite", "موقعنا على الإنترنت : ", TLink::Site},
    {"lblLocation", "_AboutLocation", "العنوان : ", TLink::None},
};
constexpr QRect kFirstContact{36, 124, 464, 22}; // right edge 500, under the program's name
constexpr int kContactStep = 26;
const char* const kLinkProperty = "link";

// The supplier's text of `key`, read afresh; empty when the settings file has none.
QString ContactText(const char* key)
{
    return QString::fromStdString(IniString(ReadIniFile(GetSettingsFilePath()).Value(kSettingsSection, key), {}))
        .trimmed();
}

QUrl ContactLink(TLink link, const QString& text)
{
    switch (link) {
    case TLink::Mail:
        return QUrl(QStringLiteral("mailto:") + text);
    case TLink::Site:
        return QUrl::fromUserInput(text);
    case TLink::None:
        break;
    }
    return {};
}

// The version of the running program file, or nothing when it carries no stamp.
QString RunningProgramVersion()
{
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationFilePath());
    return QString::fromStdString(FileVersionText(path.toStdString()));
}

QLabel* TextLabel(const QString& objectName, const QString& text, const QRect& place, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(ProgramFontPixels(TFontFace::Tahoma, 13, bold));
    // Right aligned whatever the text's own direction (the version is left to right).
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    label->setGeometry(place);
    return label;
}

// The label of `contact` in the column's next free row, or a hidden one when there is no text.
// The text keeps its own direction inside the right-to-left line; one too long for the label ends
// in an ellipsis and shows whole as the label's tip.
QLabel* ContactLabel(const TContact& contact, int& row, QWidget* parent)
{
    auto* label = TextLabel(QString::fromLatin1(contact.name), QString(),
                            kFirstContact.translated(0, row * kContactStep), false, parent);
    const QString text = ContactText(contact.key);
    if (text.isEmpty()) {
        label->hide();
        return label;
    }
    ++row;
    const QString caption = QString::fromUtf8(contact.caption);
    const QFontMetrics metrics(label->font());
    const QString shown =
        metrics.elidedText(text, Qt::ElideRight, label->width() - metrics.horizontalAdvance(caption) - 8);
    label->setText(caption + QChar(0x2068) + shown + QChar(0x2069));
    if (shown != text)
        label->setToolTip(text);
    if (const QUrl link = ContactLink(contact.link, text); link.isValid()) {
        label->setProperty(kLinkProperty, link);
        label->setCursor(Qt::PointingHandCursor);
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : TSTForm(QStringLiteral("frmAbout"), TFrame::Borderless, parent), Image1(new QLabel(this)),
      lblVersion(TextLabel(QStringLiteral("lblVersion"), QStringLiteral("V"), {360, 14, 140, 20}, true, this))
{
    int row = 0;
    lblTell = ContactLabel(kContacts[0], row, this);
    lblMail = ContactLabel(kContacts[1], row, this);
    lblSite = ContactLabel(kContacts[2], row, this);
    lblLocation = ContactLabel(kContacts[3], row, this);
    for (QLabel* label : {lblMail, lblSite})
        label->installEventFilter(this);
    setFixedSize(kAboutSize);
    setCloseOnDeactivate(true);
    // White text on the picture's dark blue.
    setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(QRect(QPoint(0, 0), kAboutSize));
    Image1->setPixmap(Picture(QStringLiteral("about-box"), kAboutSize));
    Image1->installEventFilter(this);
    // The labels are the picture's siblings, not its children: a click on one never reaches it.
    Image1->lower();

    lblVersion->setText(RunningProgramVersion());
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the mail or the site: the desktop's program for it; the box stays open.
    if (event->type() == QEvent::MouseButtonRelease && watched != Image1) {
        const QUrl link = watched->property(kLinkProperty).toUrl();
        if (link.isValid())
            QDesktopServices::openUrl(link);
        return false;
    }
    // A click: the button released over the picture.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease &&
        Image1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        close();
        return true;
    }
    return TSTForm::eventFilter(watched, event);
}

void OpenAboutBox()
{
    auto* about = new TfrmAbout;
    about->show();
    about->activateWindow();
}

} // namespace tarvik
