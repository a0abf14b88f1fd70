#pragma once
// TSTForm: the form base of the program's own windows. It names the window, frees it when it
// closes, can leave out the window frame (such windows move with the mouse from their drag
// handles, see WindowDrag.h) and can close itself when it loses the focus.
//
// The on-screen keyboard that such forms close on their way out has no counterpart here, and the
// fading of the original form base was never used, so neither is built.

#include <QDialog>

namespace tarvik {

class TSTForm : public QDialog {
    Q_OBJECT

public:
    enum class TFrame { Framed, Borderless };

    TSTForm(const QString& objectName, TFrame frame, QWidget* parent = nullptr);

    // When set, losing the focus to any other window closes the form as cancelled.
    void setCloseOnDeactivate(bool close) { FCloseOnDeactivate = close; }

protected:
    bool event(QEvent* event) override;

private:
    bool FCloseOnDeactivate = false;
};

} // namespace tarvik
