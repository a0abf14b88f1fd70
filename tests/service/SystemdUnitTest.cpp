/*
 * Checks the text that the systemd routines build for units, and how systemd's reported state is
 * read back. Each builder gives back an optional: it holds the unit text, or is empty when an
 * input is refused. The valid-name and ExecStart checks come first because the unit builders rely
 * on them. A path or display name is refused when it could add or join a line. The later tests
 * parse key=value status output into SystemdUnitStatus, then map it to a known or unknown unit and
 * to a service state text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TempFiles.h"
#include "service/ServiceRoutines.h"
#include "service/SystemdUnit.h"

namespace tarvik {
namespace {

TEST(SystemdUnit, ServiceNamesThatCouldLeaveTheUnitFolderOrPassAsOptionsAreInvalid)
{
    // Dots, colons, underscores and a leading digit are all allowed.
    for (const char* name : {"Tarvik", "tarvik-import", "a_b.c:d", "9lives"}) {
        EXPECT_TRUE(IsValidServiceName(name)) << name;
    }
    // Refused: empty; anything with a slash that could leave the unit folder; a leading dash that
    // would read as an option; a leading dot; blanks, newlines and shell characters; a backslash
    // escape; '@', which marks a systemd template instance; and bytes outside ASCII.
    for (const char* name : {"", "../evil", "a/b", "-H", "--root=/", ".hidden", "a b", "a;b", "a$b", "a\\x2fb", "a@b",
                             "Tar\nvik", "\xd8\xaa"}) {
        EXPECT_FALSE(IsValidServiceName(name)) << name;
    }
    // 247 characters plus the eight of ".service" make 255, the longest unit name systemd takes;
    // one more is refused.
    EXPECT_TRUE(IsValidServiceName(std::string(247, 'a')));
    EXPECT_FALSE(IsValidServiceName(std::string(248, 'a'))) << "longer than a unit name may be";
}

TEST(SystemdUnit, NamesUnits)
{
    EXPECT_EQ(UnitName("Tarvik"), "Tarvik.service");
    // A bare name gets ".service"; a name that already ends in a unit type such as .target,
    // .socket or .service is kept as given.
    EXPECT_EQ(DependencyUnitName("Tcpip"), "Tcpip.service");
    EXPECT_EQ(DependencyUnitName("network-online.target"), "network-online.target");
    EXPECT_EQ(DependencyUnitName("dbus.socket"), "dbus.socket");
    EXPECT_EQ(DependencyUnitName("nginx.service"), "nginx.service");
}

TEST(SystemdUnit, ExecStartQuotesThePathSoSystemdRunsItAsGiven)
{
    // Each pair is a path and its expected ExecStart value. The value is always in double quotes,
    // and '%' is doubled because systemd reads a single '%' as a specifier. ';' and '$' are
    // expected back unchanged inside the quotes.
    const std::pair<const char*, const char*> accepted[] = {
        {"/var/lib/{C57FE420-6939-4E16-A1BD-CAA50C9F1884}/TarvikService.exe",
         "\"/var/lib/{C57FE420-6939-4E16-A1BD-CAA50C9F1884}/TarvikService.exe\""},
        {"/opt/my programs/svc", "\"/opt/my programs/svc\""},
        {"/opt/100%/svc", "\"/opt/100%%/svc\""},
        {"/opt/a;b/$HOME/svc", "\"/opt/a;b/$HOME/svc\""},
        {"/opt/\xd8\xaa\xd8\xb1/svc", "\"/opt/\xd8\xaa\xd8\xb1/svc\""},
    };
    for (const auto& [path, value] : accepted)
        EXPECT_EQ(ExecStartValue(path), value) << path;

    // Refused: empty or relative paths, a path ending in a slash, quotes, apostrophes,
    // backslashes, a newline that would start another directive, a tab, and two of the byte
    // sequences.
    for (const char* path : {"", "TarvikService.exe", "relative/svc", "/opt/dir/", "/opt/a\"b", "/opt/a'b", "/opt/a\\b",
                             "/opt/a\nExecStartPre=/bin/evil", "/opt/a\tb", "/opt/\xff/svc", "/opt/\xc0\xaf/svc"}) {
        EXPECT_FALSE(ExecStartValue(path)) << path;
    }
}

// The lines of a unit's text that begin with `key`.
std::vector<std::string> LinesOf(const std::string& text, const std::string& key)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Prefix match, so a key given with its '=' matches only that directive. Every match is kept
    // in order, so comparing with a one-element vector also proves that the key appears exactly
    // once.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key))
            lines.push_back(line);
    return lines;
}

TEST(SystemdUnit, UnitFileRunsTheProgramAtBootAfterItsDependenciesSandboxedWritingTheProgramFolder)
{
    // The common data folder holds a blank and a '%'. It shows up below in ReadWritePaths, quoted
    // and with the '%' doubled.
    const test::ScopedEnv appData{"TARVIK_COMMON_APPDATA", "/srv/tarvik 100%"};
    // Name, display name, program path and dependencies, in that order.
    const ServiceDefinition definition{
        "Tarvik", "Tarvik 100%", "/var/lib/tarvik/TarvikService.exe", {"Tcpip", "network-online.target"}};
    const auto text = UnitFileText(definition);
    ASSERT_TRUE(text);
    // Each dependency gets both Requires= and After=, in the order given. The program runs with
    // the "run" argument, and Type=notify means systemd waits for the program's ready notice.
    EXPECT_TRUE(text->starts_with("[Unit]\n"
                                  "Description=Tarvik 100%%\n"
                                  "Requires=Tcpip.service\n"
                                  "After=Tcpip.service\n"
                                  "Requires=network-online.target\n"
                                  "After=network-online.target\n"
                                  "\n"
                                  "[Service]\n"
                                  "Type=notify\n"
                                  "ExecStart=\"/var/lib/tarvik/TarvikService.exe\" run\n"
                                  "Restart=on-failure\n"))
        << *text;
    EXPECT_EQ(LinesOf(*text, "TimeoutStopSec="), std::vector<std::string>{"TimeoutStopSec=120"});
    // An allow list first: a filter that began with a deny list would allow everything else.
    EXPECT_EQ(LinesOf(*text, "SystemCallFilter="), std::vector<std::string>{"SystemCallFilter=@system-service"});
    EXPECT_TRUE(text->ends_with("\n\n[Install]\nWantedBy=multi-user.target\n")) << *text;
    EXPECT_TRUE(LinesOf(*text, "User=").empty()); // root, for files whoever owns them
    // Running as root, the service keeps only the capabilities to change owners and to bypass file
    // permission checks.
    EXPECT_EQ(LinesOf(*text, "CapabilityBoundingSet="),
              std::vector<std::string>{"CapabilityBoundingSet=CAP_CHOWN CAP_DAC_OVERRIDE"});
    // The leading "-" makes systemd skip a path that does not exist instead of failing the start.
    EXPECT_EQ(LinesOf(*text, "ReadWritePaths="),
              std::vector<std::string>{"ReadWritePaths=\"-/srv/tarvik 100%%/{C57FE420-6939-4E16-A1BD-CAA50C9F1884}\""});
    // With ProtectSystem=strict the whole file system is read-only, except the ReadWritePaths.
    EXPECT_EQ(LinesOf(*text, "ProtectSystem="), std::vector<std::string>{"ProtectSystem=strict"});
    // Files the service creates are readable and writable by their owner alone.
    EXPECT_EQ(LinesOf(*text, "UMask="), std::vector<std::string>{"UMask=0077"});
    EXPECT_TRUE(LinesOf(*text, "MemoryMax=").empty()); // an import holds what a terminal holds
}

TEST(SystemdUnit, PushUnitRunsTheReceiverOnceTheNetworkIsUpAsItsOwnUserWritingItsFolderAlone)
{
    // With an empty value, the Push folder is expected under /var/lib instead of a common data
    // folder.
    const test::ScopedEnv appData{"TARVIK_COMMON_APPDATA", ""};
    const auto text = PushUnitFileText("/usr/bin/tarvik-service");
    ASSERT_TRUE(text);
    // Wants= rather than Requires=: the network target is waited for, but its failure does not
    // stop the receiver.
    EXPECT_TRUE(text->starts_with("[Unit]\n"
                                  "Description=Tarvik receiver of pushed attendance records\n"
                                  "Wants=network-online.target\n"
                                  "After=network-online.target\n"
                                  "\n"
                                  "[Service]\n"
                                  "Type=notify\n"
                                  "ExecStart=\"/usr/bin/tarvik-service\" receive\n"
                                  "Restart=on-failure\n"))
        << *text;
    // The key is each line up to and including its '=', and each line must appear exactly once.
    // The empty CapabilityBoundingSet= drops every capability.
    for (const std::string line : {"RestartSec=5", "TimeoutStopSec=30", "User=tarvik-push", "Group=tarvik-push",
                                   "CapabilityBoundingSet=", "PrivateUsers=yes"})
        EXPECT_EQ(LinesOf(*text, line.substr(0, line.find('=') + 1)), std::vector<std::string>{line});
    // Two filter lines: the allow list, then a deny list that takes the privileged and resource
    // calls back out of it.
    EXPECT_EQ(LinesOf(*text, "SystemCallFilter="),
              (std::vector<std::string>{"SystemCallFilter=@system-service", "SystemCallFilter=~@privileged @resources"}));
    EXPECT_EQ(LinesOf(*text, "ReadWritePaths="),
              std::vector<std::string>{"ReadWritePaths=\"-/var/lib/{C57FE420-6939-4E16-A1BD-CAA50C9F1884}/Push\""});
    EXPECT_EQ(LinesOf(*text, "MemoryMax="), std::vector<std::string>{"MemoryMax=1G"});
    EXPECT_TRUE(text->ends_with("\n\n[Install]\nWantedBy=multi-user.target\n")) << *text;
    EXPECT_EQ(UnitName(kPushServiceName), "Tarvik-push.service");
    // A relative path, a newline and a quote each make the push unit refused.
    for (const char* path : {"tarvik-service", "/opt/a\nExecStartPre=/bin/evil", "/opt/a\"b"})
        EXPECT_FALSE(PushUnitFileText(path)) << path;
}

TEST(SystemdUnit, ImportFolderDropInLetsTheServiceWriteTheFolderWhereverItLies)
{
    const char* const head = "# Made by Tarvik from the setting setImportedDataDir: the import service writes its "
                             "operation\n# files there.\n[Service]\n";
    struct Case {
        const char* folder;
        std::optional<std::string> rest;
    };
    // A folder under /home or /root also gets ProtectHome=read-only. "/homework" shows that the
    // match is on the whole path component, not the string prefix. Relative, empty, quoted,
    // backslashed, multi-line and non-ASCII folders are refused.
    const Case cases[] = {
        {"/srv/att", "ReadWritePaths=\"-/srv/att\"\n"},
        {"/srv/100% \xd8\xaa", "ReadWritePaths=\"-/srv/100%% \xd8\xaa\"\n"},
        {"/home/payroll/in", "ReadWritePaths=\"-/home/payroll/in\"\nProtectHome=read-only\n"},
        {"/root", "ReadWritePaths=\"-/root\"\nProtectHome=read-only\n"},
        {"/homework", "ReadWritePaths=\"-/homework\"\n"},
        {"relative", std::nullopt},
        {"", std::nullopt},
        {"/srv/a\"b", std::nullopt},
        {"/srv/a\\b", std::nullopt},
        {"/srv/a\n[Service]", std::nullopt},
        {"/srv/\xff", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto text = ImportFolderDropInText(c.folder);
        // Compares the whole optional, so a refusal must give back nothing at all, not an empty
        // text.
        EXPECT_EQ(text, c.rest ? std::optional<std::string>(head + *c.rest) : std::nullopt) << c.folder;
    }
}

TEST(SystemdUnit, UnitFileRefusesWhatWouldInjectLines)
{
    const ServiceDefinition good{"Tarvik", "Tarvik", "/opt/svc", {}};
    // Each lambda copies the good definition and changes one field, so every refusal below comes
    // from that field alone.
    auto withDisplay = [&](std::string display) {
        ServiceDefinition d = good;
        d.displayName = std::move(display);
        return d;
    };
    auto withDependency = [&](std::string dependency) {
        ServiceDefinition d = good;
        d.dependencies = {std::move(dependency)};
        return d;
    };
    EXPECT_TRUE(UnitFileText(good));
    EXPECT_FALSE(UnitFileText(withDisplay("Tarvik\nExecStartPre=/bin/evil")));
    // In a unit file, a trailing backslash carries a line on to the next.
    EXPECT_FALSE(UnitFileText(withDisplay("Tarvik\\"))) << "would join the next line";
    EXPECT_FALSE(UnitFileText(withDependency(" B"))) << "a unit name holds no blank";
    EXPECT_FALSE(UnitFileText(withDependency("a.service b.service")));
    EXPECT_FALSE(UnitFileText(withDependency("../x")));
    ServiceDefinition relative = good;
    relative.programPath = "TarvikService.exe";
    EXPECT_FALSE(UnitFileText(relative));
}

TEST(SystemdUnit, ParsesShowOutputWhateverTheOrder)
{
    // Keys come in any order, and unknown keys such as Extra are ignored. "x=y" checks that a
    // value is split only at its first '='.
    const SystemdUnitStatus status =
        ParseUnitStatus("SubState=running\nFreezerState=running\nExtra=x=y\nActiveState=active\nLoadState=loaded");
    EXPECT_EQ(status.loadState, "loaded");
    EXPECT_EQ(status.activeState, "active");
    EXPECT_EQ(status.subState, "running");
    EXPECT_EQ(status.freezerState, "running");
    // Empty output leaves every field empty.
    EXPECT_EQ(ParseUnitStatus("").loadState, "");
}

TEST(SystemdUnit, KnowsUnitsWithAFileAndUnitsStillRunningWithoutOrMasked)
{
    struct Case {
        const char* load;
        const char* active;
        bool known;
    };
    // A unit is known when its file loaded, even with bad settings. A masked or not-found unit
    // counts only while it is still active or deactivating. Empty states are not known.
    const Case cases[] = {
        {"loaded", "inactive", true},      {"masked", "inactive", false},       {"masked", "deactivating", true},
        {"bad-setting", "inactive", true}, {"not-found", "inactive", false},    {"not-found", "failed", false},
        {"not-found", "active", true},     {"not-found", "deactivating", true}, {"", "", false},
    };
    for (const Case& c : cases) {
        // The fields are load, active, sub and freezer state.
        EXPECT_EQ(IsKnownUnit({c.load, c.active, "", ""}), c.known) << c.load << " " << c.active;
    }
}

TEST(SystemdUnit, StatusTextOfEverySystemdState)
{
    struct Case {
        const char* active;
        const char* sub;
        const char* freezer;
        const char* text;
    };
    // The freezer state decides the result first: frozen gives paused, freezing gives pause
    // pending, and thawing gives running. An active unit that is not in the running sub-state, and
    // any unknown active state, gives an empty text.
    const Case cases[] = {
        {"active", "running", "running", "SERVICE_RUNNING"},
        {"active", "exited", "running", ""},
        {"active", "reload", "", ""},
        {"inactive", "dead", "running", "SERVICE_STOPPED"},
        {"failed", "failed", "running", "SERVICE_STOPPED"},
        {"activating", "start-pre", "running", "SERVICE_START_PENDING"},
        {"activating", "auto-restart", "running", "SERVICE_START_PENDING"},
        {"deactivating", "stop-sigterm", "running", "SERVICE_STOP_PENDING"},
        {"reloading", "reload", "running", "SERVICE_CONTINUE_PENDING"},
        {"active", "running", "frozen", "SERVICE_PAUSED"},
        {"active", "running", "freezing", "SERVICE_PAUSE_PENDING"},
        {"active", "running", "thawing", "SERVICE_RUNNING"},
        {"maintenance", "", "running", ""},
    };
    for (const Case& c : cases) {
        // The state is built from the parsed fields first, then turned into its text.
        EXPECT_EQ(ServiceStateText(ServiceStateOf({"loaded", c.active, c.sub, c.freezer})), c.text)
            << c.active << "/" << c.sub << "/" << c.freezer;
    }
}

} // namespace
} // namespace tarvik
