/*
 * Checks the settings that live in globals and are stored in the Public section of the settings
 * file in the program folder. LoadSettings fills the globals from the file, and a missing or
 * unreadable value leaves what memory held, with exceptions for some keys. SaveSettings writes the
 * keys it handles and keeps the rest of the file, while values the service owns are read back from
 * the file, not overwritten. Times and dates are written in the current time locale.
 * TakeNextOperationId and IsImportRunning read the file on every call, so separate processes and
 * threads see each other's changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EnvTestSupport.h"
#include "core/DayTime.h"
#include "env/IniFile.h"
#include "env/LocaleTime.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public testing::Test {
protected:
    // Every test goes through this path inside the fixture's folder, so no test touches the real
    // settings.
    fs::path settingsFile() const { return fixture.programFolder() / "Tarvik.ini"; }
    void writeSettings(const std::string& text)
    {
        fs::create_directories(fixture.programFolder());
        test::WriteFile(settingsFile(), text);
    }
    std::optional<std::string> stored(const char* key) const
    {
        // Reads the raw stored text of a Public key, bypassing the globals, to see what a save
        // actually wrote.
        return ReadIniFile(settingsFile().string()).Value("Public", key);
    }

    test::ProgramFolderFixture fixture;
};

TEST_F(SettingsTest, WithoutAFileTheInitialValuesStayAndASaveWritesTheSixKeys)
{
    // The German locale fixes the written form of the time and date checked below.
    test::ScopedTimeLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.ok());
    LoadSettings();
    EXPECT_TRUE(AutoImport);
    EXPECT_EQ(ImportedDataDir, (fixture.programFolder() / "Imported" / "").string());
    // 0.5 of a day is noon, which the save below writes as 12:00:00.
    EXPECT_EQ(ImportTime, 0.5);
    // Day 0 is 30 December 1899; since its time is midnight, the save writes the date only.
    EXPECT_EQ(LastImportDate, 0.0);
    EXPECT_EQ(LastOperationId, 0);
    EXPECT_FALSE(IsImporting);
    EXPECT_EQ(PackKey, "Zepdul");

    // The save writes these six keys in a fixed order, without PackKey, and also makes the import
    // folder.
    EXPECT_TRUE(SaveSettings(""));
    EXPECT_EQ(test::ReadFile(settingsFile()), "[Public]\n"
                                              "setAutoImport=1\n"
                                              "setImportedDataDir=" +
                                                  ImportedDataDir +
                                                  "\n"
                                                  "_ImportTime=12:00:00\n"
                                                  "_LastImportDate=30.12.1899\n"
                                                  "setLastEmportId=0\n"
                                                  "set_IsImporting=0\n");
    EXPECT_TRUE(fs::is_directory(ImportedDataDir));
}

TEST_F(SettingsTest, StoredValuesFollowTheReadingRules)
{
    // Section and key names match in any case. 2 counts as true, a 0x prefix is read as
    // hexadecimal, and "yes" is no number.
    writeSettings("[public]\n"
                  "SETAUTOIMPORT=2\n"
                  "setImportedDataDir=/srv/att\n"
                  "setLastEmportId=0x1F\n"
                  "set_IsImporting=yes\n"
                  "PackKey=Other\n");
    IsImporting = true;
    LoadSettings();
    EXPECT_TRUE(AutoImport);
    EXPECT_EQ(ImportedDataDir, "/srv/att");
    EXPECT_EQ(LastOperationId, 31);
    // Not a number: the value in memory before the load stays.
    EXPECT_TRUE(IsImporting);
    EXPECT_EQ(PackKey, "Other");

    writeSettings("[Public]\nsetAutoImport=yes\nsetLastEmportId=x\n");
    AutoImport = false;
    LoadSettings();
    EXPECT_FALSE(AutoImport);
    EXPECT_EQ(LastOperationId, 31);
    // "yes" again leaves AutoImport as memory held it, and x leaves the id, but the absent PackKey
    // goes back to its default rather than keeping Other.
    EXPECT_EQ(PackKey, "Zepdul");
}

TEST_F(SettingsTest, TimesReadBackInTheLocaleTheyWereWrittenIn)
{
    const double importTime = EncodeTime(14, 30, 15);
    const double lastImport = EncodeDate(2024, 5, 7) + EncodeTime(9, 5, 0);
    // The C locale and locales with different date forms are each checked for a round trip.
    for (const char* name : {"C", "de_DE.UTF-8", "ar_EG.UTF-8", "en_US.UTF-8"}) {
        test::ScopedTimeLocale locale(name);
        ASSERT_TRUE(locale.ok()) << name;
        ImportTime = importTime;
        LastImportDate = lastImport;
        SaveSettings("");
        ImportTime = 0;
        LastImportDate = 0;
        LoadSettings();
        // 1e-9 of a day is under a tenth of a millisecond, so whole seconds must survive the round
        // trip exactly.
        EXPECT_NEAR(ImportTime, importTime, 1e-9) << name << ": " << *stored("_ImportTime");
        EXPECT_NEAR(LastImportDate, lastImport, 1e-9) << name << ": " << *stored("_LastImportDate");

        // Midnight leaves the time out, and such a date reads back too.
        LastImportDate = EncodeDate(1899, 12, 30);
        SaveSettings("");
        // A non-zero value set beforehand shows that the date-only text really was read back as
        // day 0.
        LastImportDate = 5;
        LoadSettings();
        EXPECT_EQ(LastImportDate, 0.0) << name << ": " << *stored("_LastImportDate");
    }
}

TEST_F(SettingsTest, ATimeWrittenUnderAnotherLocaleReadsAsNoon)
{
    {
        test::ScopedTimeLocale german("de_DE.UTF-8");
        ASSERT_TRUE(german.ok());
        ImportTime = EncodeTime(14, 30, 0);
        LastImportDate = EncodeDate(2024, 5, 7);
        SaveSettings("");
    }
    test::ScopedTimeLocale american("en_US.UTF-8");
    ASSERT_TRUE(american.ok());
    LastImportDate = 3;
    LoadSettings();
    // A time that cannot be read falls back to noon, unlike the date, which keeps the value in
    // memory.
    EXPECT_EQ(ImportTime, 0.5);
    // "07.05.2024" is no date in the American form: the value in memory stays.
    EXPECT_EQ(LastImportDate, 3.0);
}

TEST_F(SettingsTest, ASaveKeepsOtherKeysAndNeverTakesOverWhatTheServiceOwns)
{
    writeSettings("; written by the service\n"
                  "[Public]\n"
                  "set_IsImporting=1\n"
                  "setLastEmportId=50\n"
                  "set_appPath=/opt/old\n"
                  "PackKey=Secret\n"
                  "[Service]\n"
                  "pid=77\n");
    LoadSettings();
    IsImporting = false;
    LastOperationId = 3;
    PackKey = "Changed";
    SaveSettings("");
    // The save leaves the stored text of the service's keys as it was and reads the stored id back
    // into memory.
    EXPECT_EQ(stored("set_IsImporting"), "1");
    EXPECT_EQ(stored("setLastEmportId"), "50");
    EXPECT_EQ(LastOperationId, 50);
    EXPECT_EQ(stored("set_appPath"), "/opt/old");
    // A save never writes PackKey.
    EXPECT_EQ(stored("PackKey"), "Secret");
    EXPECT_EQ(ReadIniFile(settingsFile().string()).Value("Service", "pid"), "77");
    // Comments and other sections survive a save.
    EXPECT_THAT(test::ReadFile(settingsFile()), testing::StartsWith("; written by the service\n"));

    LastOperationId = 60;
    // The id 60, above the stored 50, is written, where the earlier 3 was not. A non-empty app
    // path is stored and also taken into AppPath.
    SaveSettings("/opt/tarvik");
    EXPECT_EQ(stored("setLastEmportId"), "60");
    EXPECT_EQ(stored("set_appPath"), "/opt/tarvik");
    EXPECT_EQ(AppPath, "/opt/tarvik");
}

TEST_F(SettingsTest, TheImportingFlagIsReadAfresh)
{
    writeSettings("[Public]\nset_IsImporting=0\n");
    LoadSettings();
    EXPECT_FALSE(IsImportRunning());
    writeSettings("[Public]\nset_IsImporting=1\nother=0\n");
    // IsImportRunning reads the file on each call and leaves IsImporting unchanged.
    EXPECT_TRUE(IsImportRunning());
    EXPECT_FALSE(IsImporting);
    // ReadSettingBool gives the stored value when the key exists and the default only when it is
    // missing.
    EXPECT_FALSE(ReadSettingBool("other", true));
    EXPECT_TRUE(ReadSettingBool("missing", true));
    // Without the key the value of the last load counts.
    writeSettings("[Public]\n");
    IsImporting = true;
    EXPECT_TRUE(IsImportRunning());
}

TEST_F(SettingsTest, OperationNumbersAreWrittenAtOnceAndNeverRepeat)
{
    LoadSettings();
    // Each number is stored in the file before it is returned.
    EXPECT_EQ(TakeNextOperationId(), 1);
    EXPECT_EQ(TakeNextOperationId(), 2);
    EXPECT_EQ(stored("setLastEmportId"), "2");

    // Another process handed out numbers up to 40 meanwhile.
    writeSettings("[Public]\nsetLastEmportId=40\n");
    // The next number follows on from the file, not from memory, so numbers handed out by another
    // process are never handed out again.
    EXPECT_EQ(TakeNextOperationId(), 41);
    EXPECT_EQ(LastOperationId, 41);
    EXPECT_EQ(stored("setLastEmportId"), "41");
}

TEST_F(SettingsTest, OperationNumbersNeverRepeatAcrossThreads)
{
    LoadSettings();
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::vector<std::vector<int32_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (auto& numbers : taken)
        threads.emplace_back([&numbers] {
            for (int i = 0; i < kEach; ++i)
                numbers.push_back(TakeNextOperationId());
        });
    for (auto& thread : threads)
        thread.join();
    std::set<int32_t> all;
    for (const auto& numbers : taken)
        all.insert(numbers.begin(), numbers.end());
    // 200 distinct numbers ending at 200 show that concurrent calls lost or repeated none.
    EXPECT_EQ(all.size(), std::size_t{kThreads * kEach});
    EXPECT_EQ(*all.rbegin(), kThreads * kEach);
    EXPECT_EQ(stored("setLastEmportId"), std::to_string(kThreads * kEach));
}

TEST_F(SettingsTest, AnUnwritableFileRaisesWithItsName)
{
    // A folder in the file's place makes the write fail whatever the rights.
    fs::create_directories(settingsFile() / "inside");
    try {
        SaveSettings("");
        FAIL() << "no error";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + settingsFile().string());
    }
    // Taking an id needs a write, so it fails in the same way.
    EXPECT_THROW(TakeNextOperationId(), EIniFileException);
}

} // namespace
} // namespace tarvik
