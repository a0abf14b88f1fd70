#pragma once
// The operations window for tarvik-shots and the window tests, over a folder of imported data of
// its own: three terminals' operations of the last 30 days (one of them silent for the last
// three), a damaged file, and held records of one terminal.

#include <string>

class QWidget;

namespace tarvik {

class TfrmOperations;

enum class TOperationsShot { List, Search, Held };

// Writes the demo operation files into `folder` and held records into the program folder.
void WriteDemoOperations(const std::string& folder);

// Waits, with a bound, until the window has read what it reads; false when it did not end.
bool WaitForReading(TfrmOperations& window);

// The window, shown, filled, at the moment `stage` names.
QWidget* OperationsWindowShot(TOperationsShot stage);

} // namespace tarvik
