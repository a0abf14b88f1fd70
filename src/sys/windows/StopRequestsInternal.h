#pragma once

namespace tarvik::sys {

// A request to stop for every TStopRequests there is, as a console's Ctrl+C brings (the service
// control manager's stop comes this way too); false when there is none.
bool RequestStopOfEveryWatch();

} // namespace tarvik::sys
