#pragma once
// The layout check of a shown window: no visible control overlaps a visible sibling, and every
// visible label's, button's and panel caption's text fits its control in the control's own font.
// A picture that covers its whole parent is a backdrop (the about box's) and may lie under its
// siblings; so may Qt's size grips and splitter handles.

#include <QStringList>

class QWidget;

namespace tarvik::test {

// What is wrong with the window's layout, one line per fault naming the controls; empty when
// nothing is.
QStringList LayoutProblems(const QWidget* window);

} // namespace tarvik::test
