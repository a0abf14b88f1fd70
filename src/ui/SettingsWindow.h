#pragma once
// TfrmSettings: the modal settings window. It edits the folder for imported data (chosen through
// the system folder dialog only), the automatic daily import and its time, and writes all the
// settings when the administrator saves. Enter saves; Cancel, Esc and the close box save nothing. A
// save that fails shows its error and leaves the window open, with the edited values already in
// memory. The import time is typed or stepped, and what it says is what is saved.

#include "ui/STForm.h"

class QCheckBox;
class QRadioButton;

namespace tarvik {

class TSTButton;
class TSTEdit;
class TSTPanel;
class TTimeEdit;

class TfrmSettings : public TSTForm {
    Q_OBJECT

public:
    explicit TfrmSettings(QWidget* parent = nullptr);

    // The settings in memory into the controls.
    void loadSettingsToControls();
    // The controls into the settings in memory, then the whole settings file; closes the window
    // once the file is written.
    void saveSettingsFromControls();

private:
    void edtImportedDataDirButtonClick();

    TSTPanel* pnlTitle;
    TSTPanel* STPanel4;
    QRadioButton* RadioButton1;
    TSTEdit* edtImportedDataDir;
    QCheckBox* chbAutoImport;
    TTimeEdit* dtpImportTime;
    QCheckBox* chbSaveExportedData;
    TSTButton* btnSave;
    TSTButton* btnCancel;
};

// Shows the settings window modally; it frees itself when it closes.
void OpenSettingsWindow();

} // namespace tarvik
