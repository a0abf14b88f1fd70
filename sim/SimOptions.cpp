/*
 * Maps the simulator's option names to enum values and back. Each parse function and its matching
 * name function search the same table, so a name that is parsed in comes back out unchanged. An
 * unknown name gives nullopt or false, and a value missing from a table gives the field's default
 * name.
 */
#include "SimOptions.h"

#include <utility>

namespace tarvik::sim {

namespace {

// "refuse-tcp" is not listed because it sets a separate flag rather than a Fault; SelectFault
// handles it first.
constexpr std::pair<Fault, const char*> kFaultNames[] = {
    {Fault::kNone, "none"},
    {Fault::kSilent, "silent"},
    {Fault::kCloseMidTransfer, "close-mid-transfer"},
    {Fault::kGarbage, "garbage"},
    {Fault::kWrongReplyNumber, "wrong-reply-number"},
    {Fault::kAbsurdSize, "absurd-size"},
    {Fault::kSlow, "slow"},
    {Fault::kShortCount, "short-count"},
    {Fault::kRefuseClear, "refuse-clear"},
    {Fault::kZeroCount, "zero-count"},
};

constexpr std::pair<protocol::RecordLayout, const char*> kRecordLayoutNames[] = {
    {protocol::RecordLayout::k8, "8"},   {protocol::RecordLayout::k8TimeAt4, "8b"}, {protocol::RecordLayout::k16, "16"},
    {protocol::RecordLayout::k40, "40"}, {protocol::RecordLayout::k49, "49"},
};

constexpr std::pair<TcpWrites, const char*> kTcpWritesNames[] = {
    {TcpWrites::kSeparate, "separate"},
    {TcpWrites::kCoalesce, "coalesce"},
    {TcpWrites::kSplit, "split"},
};

} // namespace

// Only "direct" and "chunked" are accepted, matched exactly and case-sensitively.
std::optional<SendMode> ParseSendMode(const std::string& text)
{
    if (text == "direct")
        return SendMode::kDirect;
    if (text == "chunked")
        return SendMode::kChunked;
    return std::nullopt;
}

std::optional<protocol::RecordLayout> ParseRecordLayout(const std::string& text)
{
    for (const auto& [layout, name] : kRecordLayoutNames) {
        if (text == name)
            return layout;
    }
    return std::nullopt;
}

const char* RecordLayoutName(protocol::RecordLayout layout)
{
    for (const auto& [l, name] : kRecordLayoutNames) {
        if (l == layout)
            return name;
    }
    // An unlisted layout is named "40", the default layout of TerminalSimOptions.
    return "40";
}

std::optional<TcpWrites> ParseTcpWrites(const std::string& text)
{
    for (const auto& [writes, name] : kTcpWritesNames) {
        if (text == name)
            return writes;
    }
    return std::nullopt;
}

const char* TcpWritesName(TcpWrites writes)
{
    for (const auto& [w, name] : kTcpWritesNames) {
        if (w == writes)
            return name;
    }
    // An unlisted value is named "separate", the default of TerminalSimOptions.
    return "separate";
}

// "refuse-tcp" sets refuseTcp and leaves fault alone, while every other name sets fault and leaves
// refuseTcp alone. Selecting both therefore takes two calls.
bool SelectFault(const std::string& text, TerminalSimOptions& options)
{
    if (text == "refuse-tcp") {
        options.refuseTcp = true;
        return true;
    }
    for (const auto& [fault, name] : kFaultNames) {
        if (text == name) {
            options.fault = fault;
            return true;
        }
    }
    return false;
}

const char* FaultName(Fault fault)
{
    for (const auto& [f, name] : kFaultNames) {
        if (f == fault)
            return name;
    }
    // An unlisted fault is named "none".
    return "none";
}

} // namespace tarvik::sim
