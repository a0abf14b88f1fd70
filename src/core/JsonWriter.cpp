#include "core/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace tarvik {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, uint32_t unit)
{
    const char buf[6] = {
        '\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
    out.append(buf, sizeof buf);
}

bool AppendShortEscape(std::string& out, unsigned char c)
{
    switch (c) {
    case '"':
        out += "\\\"";
        return true;
    case '\\':
        out += "\\\\";
        return true;
    case '\b':
        out += "\\b";
        return true;
    case '\t':
        out += "\\t";
        return true;
    case '\n':
        out += "\\n";
        return true;
    case '\f':
        out += "\\f";
        return true;
    case '\r':
        out += "\\r";
        return true;
    default:
        return false;
    }
}

// A character that the ASCII form writes as it is.
bool IsPlainAscii(unsigned char c)
{
    // '/' is excluded so that the Ascii form can write it as "\/"; DEL (0x7F) counts as plain.
    return c >= 0x20 && c <= 0x7F && c != '"' && c != '\\' && c != '/';
}

// Decodes one UTF-8 sequence at text[i]; a malformed byte stands for itself (as Latin-1).
uint32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // Lead bytes C0, C1 and F5 to FF never start a sequence, so extra stays 0 and the byte stands
    // for itself.
    const int extra = lead >= 0xF0 && lead <= 0xF4  ? 3
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                                                    : 0;
    // A sequence cut short by the end of the text is taken as its lead byte alone.
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return lead;
    }
    // The mask keeps the lead's payload bits: 0x1F for one continuation byte, 0x0F for two, 0x07
    // for three.
    uint32_t cp = lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto cont = static_cast<unsigned char>(text[i + k]);
        // Only the lead byte is consumed, so the byte that broke the sequence is examined afresh
        // on the next call.
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return lead;
        }
        cp = (cp << 6) | (cont & 0x3F);
    }
    // Two-byte overlongs are already ruled out by the C2 lower bound; E0 80 80 decodes to 0, below
    // 0x800, and is refused here.
    const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    // F4 90 80 80 lies past U+10FFFF, and ED A0 80 is a surrogate, so both are refused.
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return lead;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

} // namespace

JsonWriter::JsonWriter(Escaping escaping) : escaping_(escaping) {}

void JsonWriter::BeforeValue()
{
    // A value that follows a key takes no comma, because Key already wrote the separator before
    // the name.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasValue_.empty()) {
        if (hasValue_.back())
            out_ += ',';
        // Marks the container as holding a value, so the next sibling gets a comma.
        hasValue_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    out_ += '{';
    hasValue_.push_back(false);
    return *this;
}

// No BeforeValue call here: BeginObject already set the enclosing container's flag.
JsonWriter& JsonWriter::EndObject()
{
    out_ += '}';
    hasValue_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    out_ += '[';
    hasValue_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    out_ += ']';
    hasValue_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    BeforeValue();
    AppendEscaped(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    AppendEscaped(text);
    return *this;
}

JsonWriter& JsonWriter::Integer(int64_t value)
{
    BeforeValue();
    char buf[24];
    // 24 bytes hold any int64, which takes at most 20 characters with its sign.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, res.ptr);
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    BeforeValue();
    AppendJsonNumber(out_, value);
    return *this;
}

JsonWriter& JsonWriter::Boolean(bool value)
{
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view json)
{
    BeforeValue();
    // The text is neither checked nor escaped, so it must be one complete JSON value.
    out_ += json;
    return *this;
}

void JsonWriter::AppendEscaped(std::string_view text)
{
    out_ += '"';
    if (escaping_ == Escaping::Document) {
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // Bytes 0x80 and above pass unchanged here, which keeps UTF-8 intact.
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            out_.append(text.data() + plain, i - plain);
            if (!AppendShortEscape(out_, c))
                AppendUnicodeEscape(out_, c);
            plain = i + 1;
        }
        out_.append(text.data() + plain, text.size() - plain);
    } else {
        for (std::size_t i = 0; i < text.size();) {
            // Characters that stay as they are go in whole runs.
            std::size_t plain = i;
            while (plain < text.size() && IsPlainAscii(static_cast<unsigned char>(text[plain])))
                ++plain;
            out_.append(text.data() + i, plain - i);
            i = plain;
            if (i == text.size())
                break;
            const uint32_t cp = DecodeUtf8(text, i);
            if (cp == '/')
                out_ += "\\/";
            else if (cp < 0x80 && AppendShortEscape(out_, static_cast<unsigned char>(cp)))
                ;
            else if (cp >= 0x20 && cp <= 0x7F)
                out_ += static_cast<char>(cp);
            else if (cp > 0xFFFF) {
                const uint32_t v = cp - 0x10000;
                AppendUnicodeEscape(out_, 0xD800 + (v >> 10));
                AppendUnicodeEscape(out_, 0xDC00 + (v & 0x3FF));
            } else
                AppendUnicodeEscape(out_, cp);
        }
    }
    out_ += '"';
}

void AppendJsonNumber(std::string& out, double value)
{
    // NaN and infinities are written as 0.
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    // This also catches -0.0, which is written as "0" without a sign.
    if (value == 0) {
        out += '0';
        return;
    }
    // A whole number of at most 15 digits is its own 15-digit form; day counts are, and the
    // general path below is far slower.
    if (std::abs(value) < 1e15 && value == std::trunc(value)) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
        out.append(buf, r.ptr);
        return;
    }
    // The 15 significant digits and the decimal exponent, rounded once.
    char sci[32];
    // Precision 14 after the point gives 15 significant digits: 0.3541666666666666 becomes
    // "3.54166666666667e-01".
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    std::string_view s(sci, static_cast<std::size_t>(res.ptr - sci));
    const bool negative = s.front() == '-';
    if (negative)
        s.remove_prefix(1);
    const std::size_t e = s.find('e');
    int exponent = 0;
    // The '+' of the exponent is skipped because from_chars refuses it; "-01" reads as -1.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
    std::string digits;
    digits.reserve(15);
    for (std::size_t k = 0; k < e; ++k)
        if (s[k] != '.')
            digits += s[k];
    // Trailing zeros go: 1.5e-6 prints as "1.50000000000000e-06", which leaves the digits "15".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    if (negative)
        out += '-';
    const int n = static_cast<int>(digits.size());
    // 1.5e-6 has exponent -6 and is written as "1.5E-6".
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        char buf[8];
        const auto r = std::to_chars(buf, buf + sizeof buf, exponent);
        out.append(buf, r.ptr);
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else if (n <= exponent + 1) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
}

std::string FormatJsonNumber(double value)
{
    std::string out;
    AppendJsonNumber(out, value);
    return out;
}

} // namespace tarvik
