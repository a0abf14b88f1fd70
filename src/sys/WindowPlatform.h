#pragma once

namespace tarvik::sys {

// The window platforms that Qt tries when the environment names none, as QT_QPA_PLATFORM would
// name them (";" between them): on Windows the system's own windows, which are always there;
// elsewhere a display server's, X11's ("xcb") or Wayland's ("wayland").
const char* DefaultWindowPlatforms();

} // namespace tarvik::sys
