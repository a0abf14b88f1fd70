#pragma once
// The one look of every Tarvik window: Arabic, right-to-left layout, fonts with Arabic coverage and
// the program's style sheet. ApplyProgramStyle is called once, right after the QApplication exists.

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

namespace tarvik {

// Colours shared by the style sheet and the message dialog's style values.
inline const QColor kMessageAreaColor{30, 136, 229}; // message areas, headings, buttons
inline const QColor kButtonStripColor{33, 33, 33};   // tool bars and button strips
inline const QColor kBodyColor{245, 246, 248};       // the body of the windows

// The window fonts by their design names; each is backed by a Noto family that covers Arabic.
enum class TFontFace { Tahoma, Arial };

// A font of the given face; size in pixels, as the windows are laid out in pixels.
QFont ProgramFontPixels(TFontFace face, int pixelSize, bool bold = false);
// A font of the given face; size in points (the message dialog's FontSize is in points).
QFont ProgramFontPoints(TFontFace face, int pointSize, bool bold = false);

// The style sheet of the whole program (also applied by ApplyProgramStyle).
QString ProgramStyleSheet();

// Qt's own texts (standard buttons, the folder dialog, context menus) in Arabic, from the system's
// Qt translations; false when they are not installed.
bool InstallQtArabicTranslation(QApplication& app);

// Qt's own texts in Arabic, right-to-left layout, the Tahoma 11-pixel program font with its Arabic
// fallbacks, the style sheet, and the application name "Tarvik" (the title of the plain message
// box).
void ApplyProgramStyle(QApplication& app);

} // namespace tarvik
