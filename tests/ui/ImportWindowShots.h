#pragma once
// The import window for tarvik-shots, with terminals played by simulators in a program folder of
// its own: before a run (a device's last operation shown), in the middle of one, and after it.

class QWidget;

namespace tarvik {

enum class TImportShot { Idle, Running, Done };

// The window, shown, at the moment `stage` names.
QWidget* ImportWindowShot(TImportShot stage);

} // namespace tarvik
