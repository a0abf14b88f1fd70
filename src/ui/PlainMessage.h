#pragma once
// The plain message box: the platform's standard message box with the application's title, the
// text and one OK button. Start-up, the program-folder check, the import window and the main window
// use it; the devices window and the settings window (for a failed save) use TFDialog instead.

#include <QString>

class QMessageBox;
class QWidget;

namespace tarvik {

// The box, not yet shown; it is not freed on closing.
QMessageBox* NewPlainMessage(const QString& text, QWidget* parent = nullptr);

// Shows `text` modally and returns when OK (or Esc, or the close box) ends it.
void ShowPlainMessage(const QString& text, QWidget* parent = nullptr);

} // namespace tarvik
