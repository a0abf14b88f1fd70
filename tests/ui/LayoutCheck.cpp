#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include "ui/STPanel.h"

namespace tarvik::test {

namespace {

QString Name(const QWidget* widget)
{
    const QString name = widget->objectName();
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name.isEmpty() ? QStringLiteral("?") : name);
}

// The children that the check looks at: shown widgets inside the window, not windows of their own.
QList<const QWidget*> ShownChildren(const QWidget* parent)
{
    QList<const QWidget*> shown;
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && !widget->isWindow() && widget->isVisible() && !widget->geometry().isEmpty())
            shown << widget;
    }
    return shown;
}

// A picture that covers its whole parent, under the parent's other controls (the about box's).
bool IsBackdrop(const QWidget* widget)
{
    const auto* picture = qobject_cast<const QLabel*>(widget);
    return picture && !picture->pixmap().isNull() && widget->geometry() == widget->parentWidget()->rect();
}

// The room the text takes in `font`: the widest line's advance; the height of the lines, or of the
// ink for one line (the Arabic fonts' line height leaves room that no glyph uses).
QSize TextSize(const QFont& font, QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    const QFontMetrics metrics(font);
    const QSize lines = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text).size();
    if (text.contains(QChar('\n')))
        return lines;
    return {lines.width(), metrics.tightBoundingRect(text).height()};
}

QString Fault(const QWidget* widget, const QString& text, QSize needed, QSize room)
{
    return QStringLiteral("%1: text \"%2\" needs %3x%4 but has %5x%6")
        .arg(Name(widget), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

void CheckLabel(const QLabel* label, QStringList& problems)
{
    // A rich text is measured by the text it shows, in the label's font.
    const QString text = label->textFormat() == Qt::RichText
                             ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                             : label->text();
    if (text.isEmpty())
        return;
    const int inset = 2 * label->margin() + std::max(label->indent(), 0);
    const QRect room = label->contentsRect().adjusted(0, 0, -inset, -inset);
    if (label->wordWrap()) {
        // Every wrapped line shows, the last one too, and no word is wider than the label.
        const QRect wrapped = QFontMetrics(label->font())
                                  .boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX), Qt::TextWordWrap,
                                                QString(text).replace(QChar('\r'), QChar('\n')));
        const int height = label->heightForWidth(label->width());
        if (height > label->height() || wrapped.width() > room.width())
            problems << Fault(label, text, {wrapped.width(), height}, label->size());
        return;
    }
    const QSize needed = TextSize(label->font(), text);
    if (needed.width() > room.width() || needed.height() > room.height())
        problems << Fault(label, text, needed, room.size());
}

void CheckButton(const QAbstractButton* button, QStringList& problems)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    if (const auto* tool = qobject_cast<const QToolButton*>(button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QSize needed = TextSize(button->font(), text);
    QRect room;
    if (qobject_cast<const QCheckBox*>(button))
        room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    else if (qobject_cast<const QRadioButton*>(button))
        room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    else if (qobject_cast<const QPushButton*>(button)) {
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (!option.icon.isNull())
            needed.rwidth() += option.iconSize.width() + 4;
    } else
        room = button->rect();
    if (needed.width() > room.width() || needed.height() > room.height())
        problems << Fault(button, text, needed, room.size());
}

void CheckCaption(const TSTPanel* panel, QStringList& problems)
{
    const QString caption = panel->caption();
    if (caption.isEmpty())
        return;
    const QSize needed = TextSize(panel->font(), caption);
    const QRect room = panel->contentsRect();
    if (needed.width() > room.width() || needed.height() > room.height())
        problems << Fault(panel, caption, needed, room.size());
}

void CheckText(const QWidget* widget, QStringList& problems)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        CheckLabel(label, problems);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        CheckButton(button, problems);
    else if (const auto* panel = qobject_cast<const TSTPanel*>(widget))
        CheckCaption(panel, problems);
}

// Qt's own parts that lie over their neighbours by design: a size grip in its corner, a splitter's
// handle along the panes.
bool OverlapsByDesign(const QWidget* widget)
{
    return IsBackdrop(widget) || qobject_cast<const QSizeGrip*>(widget) || qobject_cast<const QSplitterHandle*>(widget);
}

void CheckOverlaps(const QList<const QWidget*>& siblings, QStringList& problems)
{
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        for (qsizetype j = i + 1; j < siblings.size(); ++j) {
            const QWidget* a = siblings[i];
            const QWidget* b = siblings[j];
            if (OverlapsByDesign(a) || OverlapsByDesign(b))
                continue;
            const QRect both = a->geometry() & b->geometry();
            if (!both.isEmpty())
                problems << QStringLiteral("%1 overlaps %2 by %3x%4")
                                .arg(Name(a), Name(b))
                                .arg(both.width())
                                .arg(both.height());
        }
    }
}

void CheckTree(const QWidget* parent, QStringList& problems)
{
    const QList<const QWidget*> children = ShownChildren(parent);
    // The parts of a scroll area (viewport, bars, corner) are the style's business.
    if (!qobject_cast<const QAbstractScrollArea*>(parent))
        CheckOverlaps(children, problems);
    for (const QWidget* child : children) {
        CheckText(child, problems);
        CheckTree(child, problems);
    }
}

} // namespace

QStringList LayoutProblems(const QWidget* window)
{
    QStringList problems;
    CheckText(window, problems);
    CheckTree(window, problems);
    return problems;
}

} // namespace tarvik::test
