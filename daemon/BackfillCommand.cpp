#include "BackfillCommand.h"

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "CommandArguments.h"
#include "DevicesFile.h"
#include "ServiceSettings.h"
#include "core/DayTime.h"
#include "env/ProgramFolder.h"
#include "push/PushCommands.h"
#include "push/PushFiles.h"

namespace tarvik::daemon {

namespace {

struct TBackfillArguments {
    int32_t deviceId = 0;
    std::string from; // "YYYY-MM-DD HH:MM:SS"
    std::string to;
};

// The digits of text[at, at + count) as a number; nothing when any is not a digit.
std::optional<int> Digits(const std::string& text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYY-MM-DD" (the day's start, or its end with `endOfDay`) or "YYYY-MM-DD HH:MM:SS" as the
// terminal's "YYYY-MM-DD HH:MM:SS"; nothing for any other text, a day or time that does not exist
// included. The text goes into a command line of the queue, so nothing else passes.
std::optional<std::string> PeriodEnd(const std::string& text, bool endOfDay)
{
    const std::string full = text.size() == 10 ? text + (endOfDay ? " 23:59:59" : " 00:00:00") : text;
    if (full.size() != 19 || full[4] != '-' || full[7] != '-' || full[10] != ' ' || full[13] != ':' ||
        full[16] != ':') {
        return std::nullopt;
    }
    const auto year = Digits(full, 0, 4), month = Digits(full, 5, 2), day = Digits(full, 8, 2);
    const auto hour = Digits(full, 11, 2), minute = Digits(full, 14, 2), second = Digits(full, 17, 2);
    double unused = 0;
    if (!year || !month || !day || !hour || !minute || !second || !TryEncodeDate(*year, *month, *day, unused) ||
        !TryEncodeTime(*hour, *minute, *second, 0, unused)) {
        return std::nullopt;
    }
    return full;
}

bool ParseArguments(const std::vector<std::string>& args, TBackfillArguments& parsed, std::string& problem)
{
    std::array<std::pair<const char*, std::optional<std::string>>, 3> options{
        {{"--device", std::nullopt}, {"--from", std::nullopt}, {"--to", std::nullopt}}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool known = false;
        for (auto& [name, given] : options) {
            std::string value;
            const TOptionMatch match = MatchOption(args, i, name, value);
            if (match == TOptionMatch::Other)
                continue;
            if (match == TOptionMatch::MissingValue || given) {
                problem = std::string(name) + (given ? " is given twice" : " needs a value");
                return false;
            }
            given = value;
            known = true;
            break;
        }
        if (!known) {
            problem = "unknown argument '" + args[i] + "'";
            return false;
        }
    }
    for (const auto& [name, given] : options) {
        if (!given) {
            problem = std::string(name) + " is missing";
            return false;
        }
    }
    const std::string& device = *options[0].second;
    if (!ParseDecimal(device, parsed.deviceId)) {
        problem = "'" + device + "' is not a device number";
        return false;
    }
    const std::string& from = *options[1].second;
    const std::string& to = *options[2].second;
    const auto start = PeriodEnd(from, false);
    const auto end = PeriodEnd(to, true);
    if (!start || !end) {
        problem = "'" + (start ? to : from) + "' is not a date YYYY-MM-DD or a date and time \"YYYY-MM-DD HH:MM:SS\"";
        return false;
    }
    parsed.from = *start;
    parsed.to = *end;
    // Both are in one fixed-width form, which sorts as the times do.
    if (parsed.from > parsed.to) {
        problem = "the period ends (" + parsed.to + ") before it begins (" + parsed.from + ")";
        return false;
    }
    return true;
}

struct TPushTarget {
    std::string name;
    std::string serial;
};

// The push device numbered `id`; nothing, with the reason in `problem`, when there is none.
std::optional<TPushTarget> PushDevice(int32_t id, std::string& problem)
{
    TEnrollDevicesList devices;
    ReadDevicesList(devices);
    for (int32_t i = 0; i < devices.Count(); ++i) {
        const TEnrollDevice& device = devices[i];
        if (device.DeviceId != id)
            continue;
        const std::string named = "device " + std::to_string(id) + " (\"" + device.DeviceName + "\")";
        if (device.DeviceConnSettings.ConnectionType != edcPush)
            problem = named + " is not a push device: its terminal does not send its own records";
        else if (device.DeviceSerialNo.empty())
            problem = named + " has no serial number, so the receiver never hears its terminal";
        else
            return TPushTarget{device.DeviceName, device.DeviceSerialNo};
        return std::nullopt;
    }
    problem = "there is no device numbered " + std::to_string(id) + " in " + GetDevicesFilePath();
    return std::nullopt;
}

} // namespace

BackfillCommand::BackfillCommand()
    : Command("backfill", "--device ID --from DATE --to DATE",
              "Makes the terminal of push device ID send its records of the period again at its next poll "
              "(DATE: YYYY-MM-DD, or \"YYYY-MM-DD HH:MM:SS\"); records already held are not stored twice")
{
}

int BackfillCommand::execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    TBackfillArguments parsed;
    std::string problem;
    if (!ParseArguments(args, parsed, problem)) {
        err << "tarvik-service backfill: " << problem << '\n' << usage() << '\n';
        return kExitUsage;
    }
    std::optional<TPushTarget> device;
    try {
        LoadServiceSettings();
        device = PushDevice(parsed.deviceId, problem);
    } catch (const EServiceFileError& e) {
        err << "tarvik-service backfill: " << e.what() << '\n';
        return kExitUsage;
    }
    if (!device) {
        err << "tarvik-service backfill: " << problem << '\n';
        return kExitFailure;
    }

    const std::filesystem::path folder = push::PushFolderPath();
    try {
        std::filesystem::create_directories(folder);
        push::QueueCommand(folder, parsed.deviceId, push::BackfillCommand(parsed.from, parsed.to));
    } catch (const std::exception& e) {
        err << "tarvik-service backfill: the command could not be queued: " << e.what() << '\n';
        return kExitFailure;
    }
    out << "Queued: terminal \"" << device->serial << "\" of device " << parsed.deviceId << " (\"" << device->name
        << "\") sends its records from " << parsed.from << " to " << parsed.to << " again at its next poll\n";
    if (!push::LastHeard(folder, parsed.deviceId))
        err << "tarvik-service backfill: the receiver has not heard this terminal yet; the command waits for it\n";
    return kExitSuccess;
}

} // namespace tarvik::daemon
