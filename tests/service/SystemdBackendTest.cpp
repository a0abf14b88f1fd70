/*
 * Tests SystemdServiceBackend against a shell script in a temporary folder that stands in for
 * systemctl and logs every call's arguments, with the backend's unit directory inside the same
 * folder. Each test arranges the script's answers with files (units/<unit> for show output,
 * exit-<verb> for an exit code, hang-<verb> to hang), calls the backend directly or through the
 * service routines and TServiceManager, and then compares the logged calls and the files left on
 * disk. calls() empties the log, so each comparison sees only the calls made since the previous
 * one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "service/ManualServiceTimer.h"
#include "service/ServiceManager.h"
#include "service/ServiceRoutines.h"
#include "service/SystemdServiceBackend.h"
#include "service/SystemdUnit.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::WriteFile;

// Stands in for systemctl: appends each call's arguments, each in brackets, to "calls"; exits
// with the number in "exit-<verb>" when that file exists, or hangs when "hang-<verb>" exists;
// answers "show" from "units/<unit>", or as systemd does for a unit it does not know.
constexpr const char* kStandIn = R"SH(#!/bin/sh
here=$(dirname "$0")
line=""
for argument in "$@"; do line="$line[$argument]"; done
printf '%s\n' "$line" >> "$here/calls"
verb=""
for argument in "$@"; do
  case "$argument" in -*) ;; *) verb="$argument"; break ;; esac
done
unit=""
for argument in "$@"; do unit="$argument"; done
if [ -f "$here/hang-$verb" ]; then exec sleep 60; fi
if [ -f "$here/exit-$verb" ]; then exit "$(cat "$here/exit-$verb")"; fi
if [ "$verb" = show ]; then
  if [ -f "$here/units/$unit" ]; then cat "$here/units/$unit"
  else printf 'LoadState=not-found\nActiveState=inactive\nSubState=dead\nFreezerState=running\n'
  fi
fi
exit 0
)SH";

const std::string kShow = "[show][--property=LoadState,ActiveState,SubState,FreezerState][--][Tarvik.service]";
// Made after the backend writes or removes unit files.
const std::string kReload = "[--no-ask-password][daemon-reload]";

class SystemdBackendTest : public testing::Test {
protected:
    SystemdBackendTest()
    {
        fs::create_directories(dir.path() / "units");
        fs::create_directories(unitDirectory);
        WriteFile(systemctl, kStandIn);
        // Makes the script executable; the backend runs it in place of systemctl.
        fs::permissions(systemctl, fs::perms::owner_all);
        // A 10-second limit per call, and a privilege check that reads the member privileged on
        // every call, so a test can change the answer after construction.
        backend = std::make_shared<SystemdServiceBackend>(
            SystemdBackendConfig{systemctl.string(), unitDirectory, 10s, [this] { return privileged; }});
        control = ServiceControl{backend, nullptr};
    }

    // Makes the stand-in report the unit in these states.
    void setUnit(const std::string& load, const std::string& active, const std::string& sub,
                 const std::string& freezer = "running")
    {
        // The show output for Tarvik.service: a load state, an active state, a sub-state and a
        // freezer state, which default to running (not frozen).
        WriteFile(dir.path() / "units" / "Tarvik.service", "Id=Tarvik.service\nLoadState=" + load +
                                                               "\nActiveState=" + active + "\nSubState=" + sub +
                                                               "\nFreezerState=" + freezer + "\n");
    }
    void setExit(const std::string& verb, int code) { WriteFile(dir.path() / ("exit-" + verb), std::to_string(code)); }
    // The calls since the last look, one line each.
    std::vector<std::string> calls()
    {
        std::vector<std::string> lines;
        // A missing log reads as empty, so calls() also works when no call was made.
        std::istringstream text(ReadFile(dir.path() / "calls"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        // Removing the log is what makes each call to calls() see only newer calls.
        fs::remove(dir.path() / "calls");
        return lines;
    }

    test::TempDir dir;
    fs::path systemctl = dir.path() / "systemctl";
    fs::path unitDirectory = dir.path() / "system";
    fs::path unitFile = unitDirectory / "Tarvik.service";
    bool privileged = true;
    std::shared_ptr<SystemdServiceBackend> backend;
    ServiceControl control;
};

TEST_F(SystemdBackendTest, StatusTextFollowsTheUnitsState)
{
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "service not exist!");
    setUnit("loaded", "active", "running");
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "SERVICE_RUNNING");
    setUnit("loaded", "failed", "failed");
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "SERVICE_STOPPED");
    setUnit("loaded", "active", "running", "frozen");
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "SERVICE_PAUSED");
    setUnit("not-found", "deactivating", "stop-sigterm");
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "SERVICE_STOP_PENDING") << "removed but still stopping";
    // A missing unit costs one show and each present unit two: 1 + 4 × 2 = 9 calls for the five
    // checks above.
    EXPECT_EQ(calls(), std::vector<std::string>(9, kShow)) << "one look for a missing unit, two else";
}

TEST_F(SystemdBackendTest, AStateThatCannotBeReadMeansTheServiceDoesNotExist)
{
    setUnit("loaded", "active", "running");
    // show exits with 1, so even a unit reported as loaded and running counts as not existing.
    setExit("show", 1);
    EXPECT_FALSE(backend->isKnown("Tarvik"));
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "service not exist!");
}

TEST_F(SystemdBackendTest, ASystemctlThatHangsIsStoppedAndCountsAsFailed)
{
    backend =
        std::make_shared<SystemdServiceBackend>(SystemdBackendConfig{systemctl.string(), unitDirectory, 200ms, {}});
    WriteFile(dir.path() / "hang-show", "");
    EXPECT_FALSE(backend->isKnown("Tarvik"));
}

TEST_F(SystemdBackendTest, CreateWritesTheUnitReloadsAndEnables)
{
    // The blank dependency is dropped and the program path keeps its space; the create checks that
    // the unit is absent, reloads and then enables it.
    EXPECT_TRUE(ServiceCreate(control, "Tarvik", "Tarvik", "/var/lib/x y/TarvikService.exe", {"Tcpip", " "}, "", false,
                              nullptr));
    EXPECT_EQ(calls(), (std::vector<std::string>{kShow, kReload, "[--no-ask-password][enable][--][Tarvik.service]"}));
    EXPECT_EQ(ReadFile(unitFile), *UnitFileText({"Tarvik", "Tarvik", "/var/lib/x y/TarvikService.exe", {"Tcpip"}}));
    // The unit file ends up readable by all and writable only by its owner, 0644.
    EXPECT_EQ(fs::status(unitFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(unitDirectory), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

// The folder of imported data is a setting: the sandboxed unit gets a drop-in naming it.
TEST_F(SystemdBackendTest, AllowWritesPutsTheFolderInTheUnitsDropInAndReloadsOnlyWhenItChanged)
{
    const fs::path dropIn = unitDirectory / "Tarvik.service.d" / "imported-data.conf";
    // The first write of a folder reloads systemd; writing the same folder again changes nothing
    // and makes no call.
    EXPECT_TRUE(backend->allowWrites("Tarvik", "/srv/att 100%"));
    EXPECT_EQ(ReadFile(dropIn), *ImportFolderDropInText("/srv/att 100%"));
    EXPECT_EQ(calls(), std::vector<std::string>{kReload});
    EXPECT_TRUE(backend->allowWrites("Tarvik", "/srv/att 100%"));
    EXPECT_TRUE(calls().empty()); // the same folder: nothing to reload

    EXPECT_TRUE(backend->allowWrites("Tarvik", "/home/payroll/in"));
    EXPECT_EQ(ReadFile(dropIn), *ImportFolderDropInText("/home/payroll/in"));
    EXPECT_EQ(calls(), std::vector<std::string>{kReload});
    // Relative or empty folders, folders containing a quote or a newline, and a service name with
    // a path part are all refused, leaving the drop-in as it was without any call.
    for (const char* refused : {"relative/folder", "", "/srv/a\"b", "/srv/a\nExecStartPre=/bin/evil"})
        EXPECT_FALSE(backend->allowWrites("Tarvik", refused)) << refused;
    EXPECT_FALSE(backend->allowWrites("../Tarvik", "/srv/att"));
    EXPECT_EQ(ReadFile(dropIn), *ImportFolderDropInText("/home/payroll/in"));
    EXPECT_TRUE(calls().empty());
}

TEST_F(SystemdBackendTest, CreateNeverReplacesAUnit)
{
    WriteFile(unitFile, "mine");
    // A file already in the unit directory blocks the create before any call is made, and the file
    // keeps its content.
    EXPECT_FALSE(backend->create({"Tarvik", "Tarvik", "/opt/svc", {}}));
    EXPECT_EQ(ReadFile(unitFile), "mine");
    fs::remove(unitFile);
    // With no file in the directory but systemd reporting the unit as loaded, the create is
    // refused after one show and writes nothing.
    setUnit("loaded", "inactive", "dead");
    EXPECT_FALSE(backend->create({"Tarvik", "Tarvik", "/opt/svc", {}})) << "systemd knows the unit from another folder";
    EXPECT_FALSE(fs::exists(unitFile));
    EXPECT_EQ(calls(), std::vector<std::string>{kShow});
}

TEST_F(SystemdBackendTest, ACreateThatCannotBeEnabledTakesItsFileAway)
{
    // When enable fails, the new unit file is removed and systemd is reloaded again so it forgets
    // the file.
    setExit("enable", 1);
    EXPECT_FALSE(backend->create({"Tarvik", "Tarvik", "/opt/svc", {}}));
    EXPECT_FALSE(fs::exists(unitFile));
    EXPECT_EQ(calls(),
              (std::vector<std::string>{kShow, kReload, "[--no-ask-password][enable][--][Tarvik.service]", kReload}));
}

TEST_F(SystemdBackendTest, UnsafeNamesAndPathsReachNeitherSystemctlNorTheDisk)
{
    for (const char* name : {"../evil", "-H", "a b", ""}) {
        EXPECT_FALSE(backend->create({name, "x", "/opt/svc", {}})) << name;
        EXPECT_FALSE(backend->start(name)) << name;
        EXPECT_FALSE(backend->stop(name)) << name;
        EXPECT_FALSE(backend->remove(name)) << name;
        EXPECT_FALSE(backend->isKnown(name)) << name;
    }
    EXPECT_FALSE(backend->create({"Tarvik", "x", "/opt/a\nExecStartPre=/bin/evil", {}}));
    EXPECT_FALSE(backend->create({"Tarvik", "x", "relative", {}}));
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(fs::is_empty(unitDirectory));
    EXPECT_TRUE(fs::is_empty(dir.path() / "units"));
}

TEST_F(SystemdBackendTest, StartAndStopHandTheJobToSystemdWithoutWaiting)
{
    EXPECT_TRUE(backend->start("Tarvik"));
    EXPECT_TRUE(backend->stop("Tarvik"));
    // --no-block makes systemctl return once the job is queued, so the manager's timer, not the
    // call, waits for the change.
    EXPECT_EQ(calls(), (std::vector<std::string>{"[--no-ask-password][--no-block][start][--][Tarvik.service]",
                                                 "[--no-ask-password][--no-block][stop][--][Tarvik.service]"}));
    setExit("start", 5);
    // A nonzero exit from systemctl makes start return false.
    EXPECT_FALSE(backend->start("Tarvik"));
}

TEST_F(SystemdBackendTest, StartRoutineAsksOnlyForAStoppedService)
{
    setUnit("loaded", "active", "running");
    EXPECT_FALSE(ServiceStart(control, "Tarvik", "", false, nullptr));
    // The routine reads the state twice, and a running unit gets no start request.
    EXPECT_EQ(calls(), (std::vector<std::string>{kShow, kShow}));
    setUnit("loaded", "inactive", "dead");
    EXPECT_TRUE(ServiceStart(control, "Tarvik", "", false, nullptr));
    EXPECT_EQ(calls().back(), "[--no-ask-password][--no-block][start][--][Tarvik.service]");
}

TEST_F(SystemdBackendTest, DeleteDisablesRemovesTheFileAndReloads)
{
    EXPECT_FALSE(ServiceDelete(control, "Tarvik", "")) << "missing";
    // A missing unit costs one show and nothing is removed.
    EXPECT_EQ(calls(), std::vector<std::string>{kShow});

    WriteFile(unitFile, "unit");
    setUnit("loaded", "inactive", "dead");
    EXPECT_TRUE(ServiceDelete(control, "Tarvik", ""));
    EXPECT_FALSE(fs::exists(unitFile));
    // For an existing unit: two state reads, then disable, removal of the file, and a reload.
    EXPECT_EQ(calls(),
              (std::vector<std::string>{kShow, kShow, "[--no-ask-password][disable][--][Tarvik.service]", kReload}));
}

TEST_F(SystemdBackendTest, DeleteOfAUnitOutsideTheUnitFolderMasksAndStopsIt)
{
    // The unit is loaded but has no file in the unit directory, so instead of deleting a file the
    // backend disables it, masks it and asks it to stop without waiting.
    setUnit("loaded", "active", "running");
    EXPECT_TRUE(backend->remove("Tarvik"));
    EXPECT_EQ(calls(), (std::vector<std::string>{kShow, "[--no-ask-password][disable][--][Tarvik.service]",
                                                 "[--no-ask-password][mask][--][Tarvik.service]",
                                                 "[--no-ask-password][--no-block][stop][--][Tarvik.service]"}));
    EXPECT_TRUE(fs::is_empty(unitDirectory)) << "the stand-in writes no mask; the backend writes no file either";

    setExit("mask", 1);
    // A failing mask makes the remove false.
    EXPECT_FALSE(backend->remove("Tarvik"));
    setExit("disable", 1);
    WriteFile(unitFile, "unit");
    EXPECT_FALSE(backend->remove("Tarvik"));
    // When disable fails, remove returns false before touching the unit's file.
    EXPECT_TRUE(fs::exists(unitFile)) << "kept when systemd refuses to disable it";
}

TEST_F(SystemdBackendTest, ManagerAccessNeedsPrivilege)
{
    EXPECT_EQ(backend->managerAccessError(), 0);
    privileged = false;
    // The privilege callback alone decides the answer: 0 when privileged, EACCES otherwise.
    EXPECT_EQ(backend->managerAccessError(), EACCES);
}

TEST_F(SystemdBackendTest, ServiceManagerStopsTheServiceAndWaitsForSystemd)
{
    setUnit("loaded", "active", "running");
    auto ownedTimer = std::make_unique<ManualServiceTimer>();
    ManualServiceTimer* timer = ownedTimer.get();
    TServiceManager manager(control, std::move(ownedTimer), "Tarvik", "Tarvik", "/opt/svc");
    std::vector<TServiceAction> finished;
    manager.setOnStopBinding([&](TServiceAction action) { finished.push_back(action); });

    ASSERT_TRUE(manager.stop());
    EXPECT_EQ(calls().back(), "[--no-ask-password][--no-block][stop][--][Tarvik.service]");
    timer->advance(500ms);
    // The first poll still sees active and running, so the stop wait continues.
    EXPECT_TRUE(finished.empty()) << "systemd has not begun the stop";
    setUnit("loaded", "deactivating", "stop-sigterm");
    timer->advance(500ms);
    // deactivating is no longer running, so the next poll ends the stop wait even though the unit
    // is still stopping.
    EXPECT_EQ(finished, std::vector{saStop});
}

} // namespace
} // namespace tarvik
