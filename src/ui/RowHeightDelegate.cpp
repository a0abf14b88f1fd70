#include "ui/RowHeightDelegate.h"

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

namespace tarvik {

namespace {

// Arabic letters with the marks that reach highest and lowest (shadda with damma above, kasratan
// below), beside Latin capitals and descenders.
const QString kTallestText = QStringLiteral("إِسْتِيرَادُ البَيَانَاتِ بٍّ شُّ Ágjpy");
constexpr int kRowPadding = 4;

} // namespace

TRowHeightDelegate::TRowHeightDelegate(QWidget* list) : QStyledItemDelegate(list), FList(list) {}

int TRowHeightDelegate::RowHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    return std::max(metrics.height(), metrics.boundingRect(kTallestText).height()) + kRowPadding;
}

QSize TRowHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A check box beside the text needs its own height.
    const int indicator = FList->style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, FList);
    size.setHeight(std::max(RowHeight(option.font), indicator + kRowPadding));
    return size;
}

} // namespace tarvik
