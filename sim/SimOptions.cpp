#include "SimOptions.h"

#include <utility>

namespace tarvik::sim {

namespace {

constexpr std::pair<Fault, const char*> kFaultNames[] = {
    {Fault::kNone, "none"},
    {Fault::kSilent, "silent"},
    {Fault::kCloseMidTransfer, "close-mid-transfer"},
    {Fault::kGarbage, "garbage"},
    {Fault::kWrongReplyNumber, "wrong-reply-number"},
    {Fault::kAbsurdSize, "absurd-size"},
    {Fault::kSlow, "slow"},
};

} // namespace

std::optional<SendMode> ParseSendMode(const std::string& text)
{
    if (text == "direct")
        return SendMode::kDirect;
    if (text == "chunked")
        return SendMode::kChunked;
    return std::nullopt;
}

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
    return "none";
}

} // namespace tarvik::sim
