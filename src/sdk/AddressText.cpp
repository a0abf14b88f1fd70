/*
 * Accepts text that asio parses as a numeric address; otherwise it checks the text label by label
 * as a DNS host name. A single trailing root dot is allowed, the name may have at most 253
 * characters and each label at most 63, and the last label must not be all digits.
 */
#include "sdk/AddressText.h"

#include <algorithm>
#include <asio/ip/address.hpp>
#include <cctype>
#include <string_view>

namespace tarvik::protocol {

namespace {

constexpr std::size_t kLongestName = 253;
constexpr std::size_t kLongestLabel = 63;

bool IsLabel(std::string_view label)
{
    // Empty labels come from doubled or leading dots ("a..b", ".a") and are refused here.
    if (label.empty() || label.size() > kLongestLabel || label.front() == '-' || label.back() == '-')
        return false;
    return std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '-'; });
}

} // namespace

bool IsAddressOrHostName(const std::string& text)
{
    std::error_code error;
    asio::ip::make_address(text, error);
    if (!error)
        return true;
    std::string_view name(text);
    // Only one trailing dot is dropped, so "host.." keeps an empty last label and fails.
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1); // the root's dot
    if (name.empty() || name.size() > kLongestName)
        return false;
    std::string_view last;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        last = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!IsLabel(last))
            return false;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // A dotted number that is no address (a part above 255, too few parts) is a typing error.
    return !std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

} // namespace tarvik::protocol
