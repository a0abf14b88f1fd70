#include "ui/FolderDialog.h"

#include <QDir>

namespace tarvik {

TFolderDialog::TFolderDialog(QWidget* parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("FolderDialog"));
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
}

void TFolderDialog::setVisible(bool visible)
{
    // Qt's own dialog has its controls once it is shown; a desktop dialog has none of them. The
    // folder's path is typed and read left to right.
    QFileDialog::setVisible(visible);
    if (auto* path = findChild<QWidget*>(QStringLiteral("fileNameEdit")))
        path->setLayoutDirection(Qt::LeftToRight);
}

QString ChooseFolder(QWidget* parent)
{
    TFolderDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace tarvik
