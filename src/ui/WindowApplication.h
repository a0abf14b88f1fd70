#pragma once
// The start of the window program: the administrator check (a warning only), the settings, the
// refusal while the background service imports or another window program has the program folder
// open, then the main window and the event loop until the main window closes.

#include "service/ServiceRoutines.h"

namespace tarvik {

class TEndRequests;

inline constexpr const char* kAccessDeniedMessage = "Access denied, Please run program as administrator";
inline constexpr const char* kImportUnderWayMessage = "تتم عملية الإستيراد حاليا. الرجاء المحاولة لاحقا";
inline constexpr const char* kAlreadyOpenMessage = "البرنامج مفتوح حاليا. الرجاء إستخدام النافذة المفتوحة";

// Runs the window program on an existing QApplication with the program's style, reaching the
// system's services through `control`; returns the exit code, 0, once it has ended, by the main
// window's closing or at a request of `ends` (one made during the start-up ends it before the main
// window opens).
int RunWindowApplication(const ServiceControl& control, const TEndRequests& ends);

} // namespace tarvik
