#include <gtest/gtest.h>

#include <stdio.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "TestSupport.h"
#include "service/SystemdUnit.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemdAnalyze = "/usr/bin/systemd-analyze";

// What systemd's own unit parser says of a unit file (no running systemd needed): its exit
// status and messages.
struct Verdict {
    int status = -1;
    std::string messages;
};

Verdict Analyze(const std::string& what, const fs::path& unitFile)
{
    Verdict verdict;
    // The unit file's own path is a plain temporary name, safe on a command line.
    FILE* pipe =
        ::popen((std::string(kSystemdAnalyze) + " " + what + " '" + unitFile.string() + "' 2>&1").c_str(), "r");
    if (!pipe)
        return verdict;
    char buffer[512];
    while (const size_t count = fread(buffer, 1, sizeof buffer, pipe))
        verdict.messages.append(buffer, count);
    verdict.status = ::pclose(pipe);
    return verdict;
}

Verdict Verify(const fs::path& unitFile)
{
    return Analyze("verify", unitFile);
}

// A program path with a blank, a percent sign, a dollar sign and Arabic letters.
class SystemdAnalyzeTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kSystemdAnalyze))
            GTEST_SKIP() << "systemd's tools are not installed";
        fs::create_directories(programFolder);
    }

    test::TempDir dir;
    fs::path programFolder = dir.path() / "my programs" / "100%" / "$HOME" / "\xd8\xaa\xd8\xb1";
};

// Both units: the import service's and the receiver's.
TEST_F(SystemdAnalyzeTest, SystemdReadsTheProgramPathExactlyAsGiven)
{
    const fs::path program = programFolder / "TarvikService.exe";
    const std::pair<std::string, std::optional<std::string>> units[] = {
        {"Tarvik.service", UnitFileText({"Tarvik", "Tarvik 100%", program.string(), {}})},
        {"Tarvik-push.service", PushUnitFileText(program.string())},
    };
    for (const auto& [name, text] : units) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(text);
        const fs::path unitFile = dir.path() / name;
        test::WriteFile(unitFile, *text);
        fs::remove(program);
        // systemd names a missing program with the path it parsed.
        const Verdict missing = Verify(unitFile);
        EXPECT_NE(missing.status, 0);
        EXPECT_NE(missing.messages.find("Command " + program.string() + " is not executable"), std::string::npos)
            << missing.messages;

        test::WriteFile(program, "#!/bin/sh\nexit 0\n");
        fs::permissions(program, fs::perms::owner_all);
        const Verdict ready = Verify(unitFile);
        EXPECT_EQ(ready.status, 0) << ready.messages;
        EXPECT_EQ(ready.messages.find(name), std::string::npos) << "no remark on the unit: " << ready.messages;
    }
}

// systemd's own rating of each unit's exposure, from 0 (sandboxed) to 10 (unprotected): "OK" at
// most, 4.0.
TEST_F(SystemdAnalyzeTest, BothUnitsAreSandboxedWellEnoughForSystemdsRating)
{
    const test::ScopedEnv appData{"TARVIK_COMMON_APPDATA", ""};
    const std::pair<std::string, std::optional<std::string>> units[] = {
        {"Tarvik.service", UnitFileText({"Tarvik", "Tarvik", "/usr/bin/tarvik-service", {}})},
        {"Tarvik-push.service", PushUnitFileText("/usr/bin/tarvik-service")},
    };
    for (const auto& [name, text] : units) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(text);
        const fs::path unitFile = dir.path() / name;
        test::WriteFile(unitFile, *text);
        const Verdict rating = Analyze("security --offline=true --no-pager", unitFile);
        const std::string overall = "Overall exposure level for " + name + ": ";
        const std::size_t at = rating.messages.find(overall);
        ASSERT_NE(at, std::string::npos) << rating.messages;
        const double exposure = std::stod(rating.messages.substr(at + overall.size()));
        EXPECT_LE(exposure, 4.0) << rating.messages;
    }
}

} // namespace
} // namespace tarvik
