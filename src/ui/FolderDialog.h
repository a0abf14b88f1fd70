#pragma once
// The folder choice of the settings window: the desktop's own folder dialog where the platform
// offers one, Qt's otherwise (in Arabic, right to left, its paths reading left to right). Folders
// only; no title and no starting folder are given.

#include <QFileDialog>

namespace tarvik {

class TFolderDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TFolderDialog(QWidget* parent = nullptr);

    void setVisible(bool visible) override;
};

// Shows the folder dialog modally: the chosen folder's full path, or nothing when it was cancelled.
QString ChooseFolder(QWidget* parent);

} // namespace tarvik
