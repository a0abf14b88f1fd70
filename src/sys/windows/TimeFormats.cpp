#include "sys/TimeFormats.h"

#include <array>
#include <cctype>
#include <string_view>

// The C runtime here has no nl_langinfo and no strptime: its locale's formats are read back from
// what its strftime writes for one known moment (%x and %X write the locale's short date and its
// time), and texts are read by the parser below, with the names that strftime writes.
namespace tarvik::sys {
namespace {

std::string Written(const char* format, const std::tm& tm)
{
    char buffer[256];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, length);
}

// 22 November 2033, 13:44:55, a Tuesday: every field has digits that no other field has.
std::tm Probe()
{
    std::tm tm{};
    tm.tm_year = 2033 - 1900;
    tm.tm_mon = 10;
    tm.tm_mday = 22;
    tm.tm_hour = 13;
    tm.tm_min = 44;
    tm.tm_sec = 55;
    tm.tm_wday = 2;
    tm.tm_yday = 325;
    return tm;
}

// The conversions that write the probe as `conversion` writes it in the locale, by reading its
// text from left to right and taking the longest known piece at each place.
std::string FormatOf(const char* conversion)
{
    const std::tm probe = Probe();
    const std::array<std::pair<std::string, const char*>, 14> pieces{{
        {Written("%A", probe), "%A"},
        {Written("%B", probe), "%B"},
        {Written("%a", probe), "%a"},
        {Written("%b", probe), "%b"},
        {Written("%p", probe), "%p"},
        {"2033", "%Y"},
        {"22", "%d"},
        {"11", "%m"},
        {"13", "%H"},
        {"01", "%I"},
        {"44", "%M"},
        {"55", "%S"},
        {"33", "%y"},
        {"1", "%I"},
    }};
    const std::string text = Written(conversion, probe);
    std::string format;
    for (std::size_t i = 0; i < text.size();) {
        bool matched = false;
        for (const auto& [piece, replacement] : pieces) {
            if (!piece.empty() && std::string_view(text).substr(i, piece.size()) == piece) {
                format += replacement;
                i += piece.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (text[i] == '%')
                format += '%';
            format += text[i++];
        }
    }
    return format;
}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

const char* SkipBlanks(const char* text)
{
    while (IsBlank(*text))
        ++text;
    return text;
}

// A number of at most `digits` digits, after any blanks, within [low, high].
const char* Number(const char* text, int digits, int low, int high, int& value)
{
    text = SkipBlanks(text);
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return nullptr;
    value = 0;
    for (int i = 0; i < digits && std::isdigit(static_cast<unsigned char>(*text)); ++i)
        value = value * 10 + (*text++ - '0');
    return value >= low && value <= high ? text : nullptr;
}

bool StartsWithName(const char* text, const std::string& name)
{
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (text[i] == '\0' || std::tolower(static_cast<unsigned char>(text[i])) !=
                                   std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// Which of `count` names (full or abbreviated, as strftime writes them for the i-th moment) the
// text starts with; the longest wins.
template <typename Moment>
const char* Name(const char* text, int count, const char* full, const char* abbreviated, Moment moment, int& index)
{
    std::size_t longest = 0;
    for (int i = 0; i < count; ++i) {
        for (const char* conversion : {full, abbreviated}) {
            const std::string name = Written(conversion, moment(i));
            if (name.size() > longest && StartsWithName(text, name)) {
                longest = name.size();
                index = i;
            }
        }
    }
    return longest == 0 ? nullptr : text + longest;
}

} // namespace

std::string LocaleDateFormat()
{
    return FormatOf("%x");
}

std::string LocaleTimeFormat()
{
    return FormatOf("%X");
}

const char* ParseTime(const char* text, const char* format, std::tm& tm)
{
    bool twelveHour = false;
    bool afternoon = false;
    for (; text != nullptr && *format != '\0'; ++format) {
        if (IsBlank(*format)) {
            text = SkipBlanks(text);
            continue;
        }
        if (*format != '%' || format[1] == '\0') {
            if (*text != *format)
                return nullptr;
            ++text;
            continue;
        }
        int value = 0;
        switch (*++format) {
        case 'd':
        case 'e':
            text = Number(text, 2, 1, 31, tm.tm_mday);
            break;
        case 'm':
            if ((text = Number(text, 2, 1, 12, value)))
                tm.tm_mon = value - 1;
            break;
        case 'Y':
            if ((text = Number(text, 4, 0, 9999, value)))
                tm.tm_year = value - 1900;
            break;
        case 'y':
            // As the C library reads it: 69 to 99 are the 1900s, 00 to 68 the 2000s.
            if ((text = Number(text, 2, 0, 99, value)))
                tm.tm_year = value < 69 ? value + 100 : value;
            break;
        case 'H':
            twelveHour = false;
            text = Number(text, 2, 0, 23, tm.tm_hour);
            break;
        case 'I':
            twelveHour = true;
            if ((text = Number(text, 2, 1, 12, value)))
                tm.tm_hour = value % 12;
            break;
        case 'M':
            text = Number(text, 2, 0, 59, tm.tm_min);
            break;
        case 'S':
            text = Number(text, 2, 0, 61, tm.tm_sec);
            break;
        case 'p': {
            std::tm moment{};
            text = Name(
                text, 2, "%p", "%p",
                [&](int i) {
                    moment.tm_hour = i * 12 + 1;
                    return moment;
                },
                value);
            afternoon = value == 1;
            break;
        }
        case 'b':
        case 'B':
        case 'h': {
            std::tm moment{};
            text = Name(
                text, 12, "%B", "%b",
                [&](int i) {
                    moment.tm_mon = i;
                    return moment;
                },
                tm.tm_mon);
            break;
        }
        case 'a':
        case 'A': {
            std::tm moment{};
            text = Name(
                text, 7, "%A", "%a",
                [&](int i) {
                    moment.tm_wday = i;
                    return moment;
                },
                tm.tm_wday);
            break;
        }
        case 'n':
        case 't':
            text = SkipBlanks(text);
            break;
        case '%':
            text = *text == '%' ? text + 1 : nullptr;
            break;
        default:
            return nullptr;
        }
    }
    if (text != nullptr && twelveHour && afternoon)
        tm.tm_hour += 12;
    return text;
}

} // namespace tarvik::sys
