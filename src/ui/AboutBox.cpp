#include "ui/AboutBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>

#include "service/FileVersion.h"
#include "ui/Pictures.h"
#include "ui/ProgramStyle.h"

namespace tarvik {

namespace {

constexpr QSize kAboutSize{536, 300};

// The contact labels, top to bottom, in a column under the program's name on the picture.
// Numbers and addresses are isolated left to right, so that their parts keep their order.
struct TContact {
    const char* name;
    const char* text;
};
const TContact kContacts[] = {
    {"lblTell", "هاتف الدعم الفني : \u2066+966 11 555 0100\u2069"},
    {"lblMail", "البريد الإلكتروني : \u2066support@tarvik.example\u2069"},
    {"lblSite", "موقعنا على الإنترنت : \u2066www.tarvik.example\u2069"},
    {"lblLocation", "العنوان : الرياض، المملكة العربية السعودية"},
};
constexpr QRect kFirstContact{230, 124, 270, 22}; // right edge 500, under the program's name
constexpr int kContactStep = 26;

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

// The contact label of row `row` of the column.
QLabel* ContactLabel(int row, QWidget* parent)
{
    const TContact& contact = kContacts[row];
    return TextLabel(QString::fromLatin1(contact.name), QString::fromUtf8(contact.text),
                     kFirstContact.translated(0, row * kContactStep), false, parent);
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : TSTForm(QStringLiteral("frmAbout"), TFrame::Borderless, parent), Image1(new QLabel(this)),
      lblVersion(TextLabel(QStringLiteral("lblVersion"), QStringLiteral("V"), {360, 14, 140, 20}, true, this)),
      lblTell(ContactLabel(0, this)), lblMail(ContactLabel(1, this)), lblSite(ContactLabel(2, this)),
      lblLocation(ContactLabel(3, this))
{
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
