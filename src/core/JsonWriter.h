#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// A compact JSON writer whose output is exact to the byte: members in the order they are put,
// no blanks between tokens, integers in decimal, numbers in the form of FormatJsonNumber.
class JsonWriter {
public:
    enum class Escaping {
        // The system's documents: the quote, the backslash and every character below U+0020 are
        // escaped; everything else (Arabic included) stays UTF-8 as it is.
        Document,
        // The command-line result file: plain ASCII. Below 32 and above 127 as "\u" with four
        // lower-case hex digits (UTF-16 units), the short escapes \b \t \n \f \r, and \" \\ \/.
        Ascii,
    };

    explicit JsonWriter(Escaping escaping = Escaping::Document);

    void Reserve(std::size_t bytes) { out_.reserve(bytes); }

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();

    // A member's name; the next value written is its value.
    JsonWriter& Key(std::string_view name);

    JsonWriter& String(std::string_view text);
    JsonWriter& Integer(int64_t value);
    JsonWriter& Number(double value);
    JsonWriter& Boolean(bool value);
    // An already written JSON value (a nested document), copied as it stands.
    JsonWriter& Raw(std::string_view json);

    const std::string& Text() const { return out_; }
    // The text written since it was last emptied; a caller taking the text in pieces empties it
    // (or swaps it for an empty string) after each piece.
    std::string& Buffer() { return out_; }
    std::string TakeText() { return std::move(out_); }

private:
    void BeforeValue();
    void AppendEscaped(std::string_view text);

    Escaping escaping_;
    std::string out_;
    // Per open object or array: whether a value has been written in it yet.
    std::vector<bool> hasValue_;
    bool afterKey_ = false;
};

// A day count or other number as general decimal text: at most 15 significant digits, "." as the
// decimal point whatever the locale, no grouping, no fraction when whole (45413, 0.354166666666667);
// scientific form ("1.5E-6") only below 0.00001 or past 15 integer digits.
std::string FormatJsonNumber(double value);
void AppendJsonNumber(std::string& out, double value);

} // namespace tarvik
