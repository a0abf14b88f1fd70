#pragma once
// The folder choice of the settings window: the desktop's own folder dialog where the platform
// offers one, Qt's otherwise (in Arabic, right to left, its paths reading left to right). Folders
// only; no title is given. It opens at the folder chosen before, when that still exists.

#include <QFileDialog>

namespace tarvik {

class TFolderDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TFolderDialog(QWidget* parent = nullptr);

    void setVisible(bool visible) override;
};

// Shows the folder dialog modally at `current` (where it exists): the chosen folder's full path, or
// nothing when it was cancelled.
QString ChooseFolder(QWidget* parent, const QString& current);

} // namespace tarvik
