#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarvik::daemon {

// tarvik-service with its arguments (without the program name): a subcommand, --help or
// --version. Gives the exit status.
int ServiceMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tarvik::daemon
