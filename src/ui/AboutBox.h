#pragma once
// TfrmAbout: the about box, a borderless picture with the program's version and four contact
// labels, whose texts the supplier who installs the system puts in the settings file ("_AboutPhone",
// "_AboutMail", "_AboutSite", "_AboutLocation"); a label without a text is hidden, and a click on
// the mail or the site opens the desktop's mail program or browser. It closes when its picture is
// clicked or when it loses the focus; a click on a label leaves it open. OpenAboutBox shows it
// without waiting; it frees itself when it closes.

#include "ui/STForm.h"

class QLabel;

namespace tarvik {

class TfrmAbout : public TSTForm {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLabel* Image1;
    QLabel* lblVersion;
    QLabel* lblTell;
    QLabel* lblMail;
    QLabel* lblSite;
    QLabel* lblLocation;
};

// Creates the about box, showing the version of the running program, and shows it (not modally).
void OpenAboutBox();

} // namespace tarvik
