/*
 * Sets up the program-wide look: fonts whose family list puts a design face first and
 * Arabic-covering families after it, the style sheet filled with the shared colours, and Qt's
 * Arabic translation with a fallback lookup. ApplyProgramStyle applies these pieces to the
 * application in turn. The two font functions differ only in whether the size is set in pixels or
 * in points.
 */
#include "ui/ProgramStyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace tarvik {

namespace {

// Tahoma and Arial are not on this platform: Noto Sans draws the Latin text and Noto Sans
// Arabic (then Noto Naskh Arabic) the Arabic text, which Noto Sans does not cover.
const QStringList kArabicCapable{"Noto Sans", "Noto Sans Arabic", "Noto Naskh Arabic", "DejaVu Sans"};

// Qt tries the families in order, so characters the first family lacks are looked for in the later
// families. Bold and antialiasing are set here, so the pixel and point variants share them.
QFont FaceFont(TFontFace face, bool bold)
{
    QFont font;
    QStringList families{face == TFontFace::Tahoma ? "Tahoma" : "Arial"};
    families += kArabicCapable;
    font.setFamilies(families);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Qt 6 asks for the kinds of entry of the folder dialog ("Folder", "Drive") under
// QAbstractFileIconProvider; Debian's Arabic translation still holds them under QFileDialog,
// where Qt 5 asked for them.
class TQtArabicTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    // The text is looked up under its own context first. Only an empty result under
    // QAbstractFileIconProvider is retried under QFileDialog, so a text found the first time, or
    // any other context, is returned as it is.
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
            text = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
        return text;
    }
};

} // namespace

QFont ProgramFontPixels(TFontFace face, int pixelSize, bool bold)
{
    QFont font = FaceFont(face, bold);
    font.setPixelSize(pixelSize);
    return font;
}

QFont ProgramFontPoints(TFontFace face, int pointSize, bool bold)
{
    QFont font = FaceFont(face, bold);
    font.setPointSize(pointSize);
    return font;
}

// The colours fill the placeholders by position: %1 is the message-area colour, %2 the
// button-strip colour and %3 the body colour. Selectors written tarvik--TSTPanel name the
// namespaced classes, because a style sheet writes :: as --. The role and flat selectors match
// properties set on the widgets.
QString ProgramStyleSheet()
{
    const QString message = kMessageAreaColor.name();
    const QString strip = kButtonStripColor.name();
    const QString body = kBodyColor.name();
    return QStringLiteral(R"(
QDialog, QMainWindow, tarvik--TSTForm { background-color: %3; }

tarvik--TSTPanel { background-color: %3; color: #212121; }
tarvik--TSTPanel[role="toolbar"] { background-color: %2; color: white; }
tarvik--TSTPanel[role="message"] { background-color: %1; color: white; }
tarvik--TSTPanel[role="heading"] { background-color: %1; color: white; border-radius: 3px; }
tarvik--TSTPanel[role="toolbar"] QLabel, tarvik--TSTPanel[role="message"] QLabel,
tarvik--TSTPanel[role="heading"] QLabel { color: white; }
tarvik--TSTPanel[role="group"] { border: 1px solid #c5cad3; border-radius: 4px; }

tarvik--TSTButton {
  background-color: %1; color: white; font-weight: bold;
  border: 1px solid #1565c0; border-radius: 4px; padding: 3px 10px;
}
tarvik--TSTButton:hover { background-color: #42a5f5; }
tarvik--TSTButton:pressed { background-color: #1565c0; }
tarvik--TSTButton:focus { border: 1px solid white; }
tarvik--TSTButton:disabled { background-color: #9e9e9e; border-color: #8a8a8a; color: #eeeeee; }
tarvik--TSTButton[flat="true"] { background-color: transparent; border: none; padding: 2px; }
tarvik--TSTButton[flat="true"]:hover { background-color: rgba(255, 255, 255, 40); }
tarvik--TSTButton[flat="true"]:pressed { background-color: rgba(255, 255, 255, 70); }

tarvik--TSTEdit QLabel, tarvik--TSTComboBox QLabel { color: #212121; }
QLineEdit, QComboBox, QAbstractSpinBox {
  background-color: white; border: 1px solid #b0b7c3; border-radius: 3px; padding: 2px 4px;
  selection-background-color: %1;
}
QLineEdit:focus, QComboBox:focus, QAbstractSpinBox:focus { border: 1px solid %1; }
QLineEdit:read-only { background-color: #eceff3; }
QAbstractSpinBox { padding-right: 20px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
  subcontrol-origin: padding; width: 18px; border-left: 1px solid #b0b7c3; background-color: #eceff3;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; border-bottom: 1px solid #b0b7c3; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background-color: #dde3ea; }
QAbstractSpinBox::up-arrow { image: url(:/pictures/arrow-up.svg); width: 9px; height: 9px; }
QAbstractSpinBox::down-arrow { image: url(:/pictures/arrow-down.svg); width: 9px; height: 9px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { image: url(:/pictures/arrow-up-off.svg); }
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { image: url(:/pictures/arrow-down-off.svg); }
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled { background-color: #e4e6ea; color: #8a8f98; }

/* Qt's own dialogs (the plain message box, the folder dialog) show their buttons' texts alone, as
   the program's dialogs do: where the desktop adds pictures to them, Qt draws a right-to-left
   button's picture over its text and cuts the text off. */
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }

QProgressBar { background-color: white; border: 1px solid #b0b7c3; border-radius: 3px; }
QProgressBar::chunk { background-color: %1; }
)")
        .arg(message, strip, body);
}

bool InstallQtArabicTranslation(QApplication& app)
{
    // The translator is parented to the app, so on success it lives as long as the app does. On
    // failure it is deleted at once, so no translator without texts stays behind.
    auto* translator = new TQtArabicTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    // Qt's own texts stay English, the program's own are Arabic anyway.
    delete translator;
    return false;
}

void ApplyProgramStyle(QApplication& app)
{
    // The translation is installed before any window exists, so the texts of windows built later
    // are looked up through it.
    InstallQtArabicTranslation(app);
    app.setApplicationName(QStringLiteral("Tarvik"));
    // Right-to-left is set on the application, so every widget created afterwards, Qt's own
    // dialogs included, is laid out mirrored.
    app.setLayoutDirection(Qt::RightToLeft);
    // A window's font (the message dialog's size, bold captions) reaches its controls although
    // the style sheet styles them.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    // The 11-pixel Tahoma font becomes the default of every widget that sets no font of its own.
    app.setFont(ProgramFontPixels(TFontFace::Tahoma, 11));
    app.setStyleSheet(ProgramStyleSheet());
}

} // namespace tarvik
