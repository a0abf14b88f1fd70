#pragma once
// TRowHeightDelegate: list rows of one height, whatever they hold and whenever they are laid out,
// tall enough for the list's font with Arabic and its marks above and below the letters.

#include <QStyledItemDelegate>

namespace tarvik {

class TRowHeightDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TRowHeightDelegate(QWidget* list);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of every row of a list in `font`.
    static int RowHeight(const QFont& font);

private:
    QWidget* FList;
};

} // namespace tarvik
