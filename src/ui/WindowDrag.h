#pragma once
// Borderless windows move with the mouse: pressing any mouse button on a drag handle (a tool bar,
// a message label) hands the move to the window system, as dragging a caption would. Where the
// platform has no system move (offscreen, some X11 window managers) the window follows the mouse
// by its own deltas until the button is released.

class QWidget;

namespace tarvik {

// Makes `handle` drag its top-level window; a mouse press on the handle itself (not on the
// controls it holds) starts the drag and goes no further.
void EnableWindowDrag(QWidget* handle);

} // namespace tarvik
