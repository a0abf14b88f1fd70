// Qt's own folder dialog as the settings window shows it on a desktop without a dialog of its own:
// every text Qt puts in it is Arabic, and paths and times read in their own order inside the
// right-to-left dialog, while the dialog still goes where its entries say.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "ui/FolderDialog.h"

namespace tarvik {
namespace {

// Whether `text` reads left to right and in order when drawn in `direction` and `font`: going
// from its left end to its right end, one meets its characters in their order.
bool ReadsLeftToRight(const QString& text, Qt::LayoutDirection direction, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QRectF drawn = line.naturalTextRect();
    int last = -1;
    // The ends themselves belong to the paragraph's ends, whatever is drawn there.
    for (double x = drawn.left() + 1; x < drawn.right() - 1; x += 1) {
        const int at = line.xToCursor(x);
        if (at < last)
            return false;
        last = at;
    }
    return last > 0;
}

QString Bare(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}\\x{200E}\\x{200F}]")));
}

// The dialog shown on a folder in a temporary place, with a folder inside, once its entries have
// been read.
class FolderDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        ASSERT_TRUE(QDir().mkpath(shown() + QStringLiteral("/sub")));
        FDialog = std::make_unique<TFolderDialog>();
        FDialog->setDirectory(shown());
        FDialog->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return subRow().isValid(); }, 10000)) << "the folder was not read";
    }

    QString shown() const { return FRoot.path() + QStringLiteral("/share/doc"); }
    QComboBox* lookIn() const { return FDialog->findChild<QComboBox*>(QStringLiteral("lookInCombo")); }
    QTreeView* details() const { return FDialog->findChild<QTreeView*>(QStringLiteral("treeView")); }

    // The row of the folder inside, in the details view.
    QModelIndex subRow() const
    {
        const QAbstractItemModel* model = details()->model();
        const QModelIndex root = details()->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            if (model->index(row, 0, root).data().toString() == QStringLiteral("sub"))
                return model->index(row, 0, root);
        return {};
    }

    QTemporaryDir FRoot;
    std::unique_ptr<TFolderDialog> FDialog;
};

TEST_F(FolderDialogTest, EveryTextQtShowsIsArabic)
{
    QStringList texts;
    for (const QLabel* label : FDialog->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    for (const QAbstractButton* button : FDialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        if (!button->text().isEmpty())
            texts << button->text();
        if (!button->toolTip().isEmpty())
            texts << button->toolTip();
    }
    // The list's menu: new folder, rename, delete, hidden files.
    for (const QAction* action : FDialog->findChildren<QAction*>())
        if (!action->text().isEmpty())
            texts << action->text();
    const QAbstractItemModel* model = details()->model();
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->headerData(column, Qt::Horizontal).toString();
    // The kind of the entry.
    texts << model->index(subRow().row(), 2, subRow().parent()).data().toString();
    texts << FDialog->windowTitle();

    const QRegularExpression arabic(QStringLiteral("\\p{Arabic}"));
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const QString& text : texts)
        EXPECT_TRUE(text.contains(arabic) && !text.contains(latin)) << text.toStdString();
}

TEST_F(FolderDialogTest, PathsReadLeftToRightInTheRightToLeftDialog)
{
    ASSERT_EQ(FDialog->layoutDirection(), Qt::RightToLeft);
    ASSERT_EQ(lookIn()->layoutDirection(), Qt::RightToLeft) << "the box keeps the dialog's arrangement";
    const QString path = QDir::toNativeSeparators(shown());
    EXPECT_EQ(Bare(lookIn()->currentText()), path);
    EXPECT_TRUE(ReadsLeftToRight(lookIn()->currentText(), Qt::RightToLeft, lookIn()->font()))
        << lookIn()->currentText().toStdString();

    // So do the folders above it in the box's list, which a path that ends in "/" is among.
    lookIn()->showPopup();
    int entries = 0;
    for (int row = 0; row < lookIn()->count(); ++row) {
        const QString entry = lookIn()->itemText(row);
        if (!Bare(entry).startsWith(QChar('/')) || Bare(entry).size() < 2)
            continue;
        ++entries;
        EXPECT_TRUE(ReadsLeftToRight(entry, Qt::RightToLeft, lookIn()->font())) << entry.toStdString();
    }
    lookIn()->hidePopup();
    EXPECT_GE(entries, 3);

    // The time of the last change reads in the order of its own language (the system's formats).
    const QString time = subRow().siblingAtColumn(3).data().toString();
    ASSERT_FALSE(Bare(time).isEmpty());
    if (!Bare(time).isRightToLeft()) {
        EXPECT_TRUE(ReadsLeftToRight(time, Qt::RightToLeft, details()->font())) << time.toStdString();
    }
    // ... and whole, once the view has laid out its columns anew.
    const int width = details()->fontMetrics().horizontalAdvance(time);
    EXPECT_TRUE(QTest::qWaitFor([&] { return details()->header()->sectionSize(3) >= width; }, 5000))
        << details()->header()->sectionSize(3) << " < " << width;
}

TEST_F(FolderDialogTest, TheLookInListStillGoesToTheFolderChosen)
{
    lookIn()->showPopup();
    const QString parent = QDir::cleanPath(shown() + QStringLiteral("/.."));
    int row = -1;
    for (int i = 0; i < lookIn()->count(); ++i)
        if (Bare(lookIn()->itemText(i)) == QDir::toNativeSeparators(parent))
            row = i;
    ASSERT_GE(row, 0);
    QAbstractItemView* list = lookIn()->view();
    const QModelIndex entry = list->model()->index(row, 0);
    list->scrollTo(entry);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return FDialog->directory().absolutePath() == parent; }, 5000))
        << FDialog->directory().absolutePath().toStdString();
    EXPECT_EQ(Bare(lookIn()->currentText()), QDir::toNativeSeparators(parent));

    // The folder gone to is the dialog's answer, without marks.
    static_cast<QDialog*>(FDialog.get())->accept(); // as its button does
    ASSERT_FALSE(FDialog->selectedFiles().isEmpty());
    EXPECT_EQ(FDialog->selectedFiles().constFirst(), parent);
}

} // namespace
} // namespace tarvik
