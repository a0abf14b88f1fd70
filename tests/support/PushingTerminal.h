#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ChildProcess.h"

namespace tarvik::test {

// The terminal simulator as a terminal with serial number `serial` that pushes `records` records to
// the receiver on loopback `port`, playing the push fault `fault` ("none" for none) and trying
// again soon after a failure; it reports each step on its standard output and, with
// `untilDelivered`, ends once every record is answered OK.
std::unique_ptr<ChildProcess> StartPushingTerminal(int port, const std::string& serial, std::size_t records,
                                                   const std::string& fault, bool untilDelivered);

} // namespace tarvik::test
