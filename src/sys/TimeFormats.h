#pragma once

#include <ctime>
#include <string>

// Dates and times of day as text in the process locale's LC_TIME, which each system describes its
// own way: strftime's conversions are the common language of both.
namespace tarvik::sys {

// The locale's formats of a date and of a time of day, in strftime's conversions.
std::string LocaleDateFormat();
std::string LocaleTimeFormat();

// Reads `text` from its start with `format` (strptime's conversions %d %m %y %Y %H %I %M %S %p %b
// %B %a %A %e %n %t %%; a blank in the format takes any number of blanks) into `tm`. Gives the
// place where reading stopped, or nullptr when the text does not match the format.
const char* ParseTime(const char* text, const char* format, std::tm& tm);

} // namespace tarvik::sys
