#include "ui/FolderDialog.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

namespace tarvik {

namespace {

// Unicode's isolates: the text between keeps its own direction and order inside the right-to-left
// dialog, whatever neutral characters ("/", digits, ":") begin or end it.
constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

// The shown texts of one column, each inside an isolate; everything else as the source has it
// (the dialog navigates by the entries' paths and addresses, never by their shown texts).
class TIsolatedColumn : public QIdentityProxyModel {
public:
    TIsolatedColumn(int column, QChar isolate, QObject* parent)
        : QIdentityProxyModel(parent), FColumn(column), FIsolate(isolate)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || index.column() != FColumn || value.typeId() != QMetaType::QString ||
            value.toString().isEmpty())
            return value;
        return QString(FIsolate + value.toString() + kPopDirectionalIsolate);
    }

private:
    int FColumn;
    QChar FIsolate;
};

// The column of QFileSystemModel with the time of the last change.
constexpr int kDateModifiedColumn = 3;

} // namespace

TFolderDialog::TFolderDialog(QWidget* parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("FolderDialog"));
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
}

void TFolderDialog::setVisible(bool visible)
{
    // Qt's own dialog has its controls once it is shown; a desktop dialog has none of them.
    QFileDialog::setVisible(visible);
    auto* lookIn = findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    if (lookIn == nullptr || proxyModel() != nullptr)
        return;
    // A path reads left to right: the folder's path typed below and the paths of "look in" (the
    // folder shown and those above it, in the closed box and in its list).
    if (auto* path = findChild<QWidget*>(QStringLiteral("fileNameEdit")))
        path->setLayoutDirection(Qt::LeftToRight);
    QAbstractItemModel* paths = lookIn->model();
    auto* shownPaths = new TIsolatedColumn(0, kLeftToRightIsolate, lookIn);
    // The box frees a model of its own when it is given another; the paths stay with the dialog's
    // code, which keeps filling them.
    paths->setParent(shownPaths);
    shownPaths->setSourceModel(paths);
    lookIn->setModel(shownPaths);
    // The times of the folders' last change read in the order of their own language.
    setProxyModel(new TIsolatedColumn(kDateModifiedColumn, kFirstStrongIsolate, this));
    // ... and whole, however long the locale writes them.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView")))
        details->header()->setSectionResizeMode(kDateModifiedColumn, QHeaderView::ResizeToContents);
}

QString ChooseFolder(QWidget* parent, const QString& current)
{
    TFolderDialog dialog(parent);
    if (!current.isEmpty() && QDir(current).exists())
        dialog.setDirectory(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace tarvik
