#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvik {

// The tarvik-pack program: `args` without the program's name; text to pack comes from `in`,
// unpacked text and information go to `out`, a failure's one-line reason to `err`. Returns the
// exit code: 0, or 1 for a file that cannot be read or written, 2 for bad arguments.
int RunPackTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace tarvik
