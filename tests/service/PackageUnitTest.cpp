#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "service/ManualServiceTimer.h"
#include "service/ServiceManager.h"
#include "service/SystemdServiceBackend.h"
#include "service/SystemdUnit.h"
#include "sys/ProcessRunner.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::WriteFile;

// Stands in for systemctl with the state systemd keeps: unit files in "vendor" (where a package
// installs them) and in "system" (the unit folder, where a mask is a link to /dev/null), the
// enablement in "enabled-<unit>", a running unit in "running-<unit>". Jobs finish at once;
// refusals are systemd's (a masked unit cannot be enabled or started, a unit file in the unit
// folder cannot be masked). "show" answers with the properties that `systemctl show` reports.
constexpr const char* kSystemd = R"SH(#!/bin/sh
here=$(dirname "$0")
verb=""
for argument in "$@"; do
  case "$argument" in -*) ;; *) verb="$argument"; break ;; esac
done
unit=""
for argument in "$@"; do unit="$argument"; done
own="$here/system/$unit"
load=not-found
if [ -L "$own" ] && [ "$(readlink "$own")" = /dev/null ]; then load=masked
elif [ -f "$own" ] || [ -f "$here/vendor/$unit" ]; then load=loaded
fi
case "$verb" in
show)
  active=inactive; sub=dead
  if [ -f "$here/running-$unit" ]; then active=active; sub=running; fi
  filestate=disabled
  [ -f "$here/enabled-$unit" ] && filestate=enabled
  [ "$load" = masked ] && filestate=masked
  [ "$load" = not-found ] && filestate=""
  printf 'LoadState=%s\nActiveState=%s\nSubState=%s\nFreezerState=running\nUnitFileState=%s\n' \
    "$load" "$active" "$sub" "$filestate" ;;
daemon-reload) ;;
enable) [ "$load" = loaded ] || exit 1; touch "$here/enabled-$unit" ;;
disable) [ "$load" = not-found ] && exit 1; rm -f "$here/enabled-$unit" ;;
mask) [ -f "$own" ] && exit 1; ln -sf /dev/null "$own" ;;
unmask) [ "$load" = masked ] && rm -f "$own" ;;
start) [ "$load" = loaded ] || exit 5; touch "$here/running-$unit" ;;
stop) [ "$load" = not-found ] && [ ! -f "$here/running-$unit" ] && exit 5; rm -f "$here/running-$unit" ;;
*) exit 1 ;;
esac
exit 0
)SH";

constexpr const char* kPackageUnit = "[Unit]\nDescription=Tarvik\n\n[Service]\nExecStart=/usr/bin/tarvik-service run\n";
const std::string kUnit = "Tarvik.service";

// The window program's service control, as the main window builds it, over systemd with the
// unit that the package installed and enabled.
class PackageUnitTest : public testing::Test {
protected:
    PackageUnitTest()
    {
        fs::create_directories(dir.path() / "vendor");
        fs::create_directories(unitDirectory);
        WriteFile(systemctl, kSystemd);
        fs::permissions(systemctl, fs::perms::owner_all);
        WriteFile(packageUnit, kPackageUnit);
        ranSystemctl("enable");
        ranSystemctl("start");
        auto backend = std::make_shared<SystemdServiceBackend>(
            SystemdBackendConfig{systemctl.string(), unitDirectory, 10s, [] { return true; }});
        auto ownedTimer = std::make_unique<ManualServiceTimer>();
        timer = ownedTimer.get();
        manager = std::make_unique<TServiceManager>(ServiceControl{backend, nullptr}, std::move(ownedTimer), "Tarvik",
                                                    "Tarvik", "/usr/bin/tarvik-service");
        manager->setOnStopBinding([this](TServiceAction action) { finished.push_back(action); });
    }

    // Runs the stand-in as an administrator would; true when it succeeded.
    bool ranSystemctl(const std::string& verb)
    {
        const sys::ProcessOutcome outcome = sys::RunProcess({systemctl.string(), verb, "--", kUnit}, 10s);
        return outcome.exited && outcome.exitCode == 0;
    }
    // What `systemctl show` says of the unit: its load state, active state and unit file state.
    std::string systemctlSays()
    {
        const sys::ProcessOutcome outcome = sys::RunProcess({systemctl.string(), "show", "--", kUnit}, 10s);
        const SystemdUnitStatus status = ParseUnitStatus(outcome.output);
        const auto fileState = outcome.output.substr(outcome.output.find("UnitFileState=") + 14);
        return status.loadState + " " + status.activeState + " " + fileState.substr(0, fileState.find('\n'));
    }
    // The wait for the action's end after the poll; the timer is idle afterwards.
    void poll()
    {
        timer->advance(TServiceManager::kPollInterval);
        EXPECT_FALSE(timer->isEnabled()) << "the wait is over";
    }

    test::TempDir dir;
    fs::path systemctl = dir.path() / "systemctl";
    fs::path unitDirectory = dir.path() / "system";
    fs::path packageUnit = dir.path() / "vendor" / kUnit;
    ManualServiceTimer* timer = nullptr;
    std::unique_ptr<TServiceManager> manager;
    std::vector<TServiceAction> finished;
};

TEST_F(PackageUnitTest, TheWindowStopsAndStartsThePackagesService)
{
    EXPECT_EQ(manager->getServiceStatus(), stRunning);
    ASSERT_TRUE(manager->stop());
    poll();
    EXPECT_EQ(manager->getServiceStatus(), stStopped);
    EXPECT_EQ(systemctlSays(), "loaded inactive enabled");
    ASSERT_TRUE(manager->start());
    poll();
    EXPECT_EQ(manager->getServiceStatus(), stRunning);
    EXPECT_EQ(systemctlSays(), "loaded active enabled");
    EXPECT_EQ(finished, (std::vector{saStop, saStart}));
}

// "uninstall service" from any state: the package's file stays, the unit is stopped, disabled
// and masked, and both the window and systemctl report it absent from then on, also after the
// window is gone: another service control (a new window) sees the same.
TEST_F(PackageUnitTest, UninstallStopsDisablesAndMasksButKeepsThePackagesFile)
{
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        if (!running) {
            ASSERT_TRUE(ranSystemctl("stop"));
        }
        ASSERT_TRUE(manager->uninstall());
        poll();
        EXPECT_EQ(finished.back(), saUninstall);
        EXPECT_EQ(ReadFile(packageUnit), kPackageUnit);
        EXPECT_EQ(fs::read_symlink(unitDirectory / kUnit), "/dev/null") << "masked";
        EXPECT_EQ(systemctlSays(), "masked inactive masked");
        EXPECT_EQ(manager->getServiceStatus(), stNotInstalled);
        EXPECT_FALSE(manager->isInstalled());
        EXPECT_FALSE(manager->start()) << "the window's close with the automatic import on";
        EXPECT_FALSE(ranSystemctl("start")) << "nor does anyone else start it";
        EXPECT_TRUE(manager->uninstall()) << "absent already";
        EXPECT_FALSE(timer->isEnabled());

        // Installing it again brings the package's unit back, enabled, with no file of its own.
        ASSERT_TRUE(manager->install());
        poll();
        EXPECT_EQ(finished.back(), saInstall);
        EXPECT_FALSE(fs::exists(fs::symlink_status(unitDirectory / kUnit)));
        EXPECT_EQ(systemctlSays(), "loaded inactive enabled");
        EXPECT_EQ(manager->getServiceStatus(), stStopped);
        ASSERT_TRUE(ranSystemctl("start"));
    }
}

// Without the package, the unit that the window installed is deleted by its uninstall, not masked.
TEST_F(PackageUnitTest, AUnitInTheUnitFolderIsDeletedNotMasked)
{
    fs::remove(packageUnit);
    ASSERT_TRUE(ranSystemctl("stop"));
    EXPECT_EQ(manager->getServiceStatus(), stNotInstalled);
    ASSERT_TRUE(manager->install());
    poll();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(unitDirectory / kUnit)));
    EXPECT_EQ(systemctlSays(), "loaded inactive enabled");

    ASSERT_TRUE(manager->uninstall());
    poll();
    EXPECT_FALSE(fs::exists(fs::symlink_status(unitDirectory / kUnit)));
    EXPECT_EQ(systemctlSays(), "not-found inactive ");
    EXPECT_EQ(manager->getServiceStatus(), stNotInstalled);
    EXPECT_EQ(finished, (std::vector{saInstall, saUninstall}));
}

} // namespace
} // namespace tarvik
