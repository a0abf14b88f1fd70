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

Verdict Verify(const fs::path& unitFile)
{
    Verdict verdict;
    // The unit file's own path is a plain temporary name, safe on a command line.
    FILE* pipe = ::popen((std::string(kSystemdAnalyze) + " verify '" + unitFile.string() + "' 2>&1").c_str(), "r");
    if (!pipe)
        return verdict;
    char buffer[512];
    while (const size_t count = fread(buffer, 1, sizeof buffer, pipe))
        verdict.messages.append(buffer, count);
    verdict.status = ::pclose(pipe);
    return verdict;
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

} // namespace
} // namespace tarvik
