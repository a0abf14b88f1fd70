#include "BackfillCommand.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <system_error>

#include "DevicesFile.h"
#include "OptionChecks.h"
#include "ServiceSettings.h"
#include "core/DayTime.h"
#include "env/ProgramFolder.h"
#include "push/PushCommands.h"
#include "push/PushFiles.h"

namespace tarvik::daemon {

namespace {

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

// The value of --from or --to as PeriodEnd gives it.
CLI::Validator PeriodEndOption(bool endOfDay)
{
    return CLI::Validator(
        [endOfDay](std::string& text) -> std::string {
            const auto full = PeriodEnd(text, endOfDay);
            if (!full)
                return "'" + text + "' is not a date YYYY-MM-DD or a date and time \"YYYY-MM-DD HH:MM:SS\"";
            text = *full;
            return {};
        },
        "");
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

BackfillCommand::BackfillCommand(std::ostream& out, std::ostream& err)
    : ProgramFolderCommand("backfill",
                           "Makes the terminal of push device ID send its records of the period\n"
                           "again at its next poll (DATE: YYYY-MM-DD, or \"YYYY-MM-DD HH:MM:SS\");\n"
                           "records already held are not stored twice",
                           out, err)
{
}

void BackfillCommand::declare(CLI::App& app)
{
    app.add_option("--device", FDeviceId)
        ->type_name("ID")
        ->required()
        ->transform(DeviceNumber());
    app.add_option("--from", FFrom)->type_name("DATE")->required()->transform(PeriodEndOption(false));
    app.add_option("--to", FTo)->type_name("DATE")->required()->transform(PeriodEndOption(true));
    app.parse_complete_callback([this] {
        // Both are in one fixed-width form, which sorts as the times do.
        if (FFrom > FTo)
            throw CLI::ValidationError("the period ends (" + FTo + ") before it begins (" + FFrom + ")");
    });
}

void BackfillCommand::report(const std::string& message)
{
    err << "tarvik-service backfill: " << message << '\n';
}

int BackfillCommand::executeInFolder(const TServiceSettings&)
{
    std::string problem;
    std::optional<TPushTarget> device;
    try {
        device = PushDevice(FDeviceId, problem);
    } catch (const EServiceFileError& e) {
        report(e.what());
        return kExitUsage;
    }
    if (!device) {
        report(problem);
        return kExitFailure;
    }

    const std::filesystem::path folder = push::PushFolderPath();
    try {
        std::filesystem::create_directories(folder);
        push::QueueCommand(folder, FDeviceId, push::BackfillCommand(FFrom, FTo));
    } catch (const std::exception& e) {
        report(std::string("the command could not be queued: ") + e.what());
        return kExitFailure;
    }
    out << "Queued: terminal \"" << device->serial << "\" of device " << FDeviceId << " (\"" << device->name
        << "\") sends its records from " << FFrom << " to " << FTo << " again at its next poll\n";
    if (!push::LastHeard(folder, FDeviceId))
        report("the receiver has not heard this terminal yet; the command waits for it");
    return kExitSuccess;
}

} // namespace tarvik::daemon
