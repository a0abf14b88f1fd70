/*
 * Checks FindSwitch against a table of argument lists, and FindExportSwitches with all six export
 * switches and then with each one left out in turn. The table fixes the lookup rules. A switch
 * starts with one "-" or "/", and its name matches without regard to case. Its value follows the
 * name directly, after at most one ":", or comes as the next argument unless that argument is
 * itself a switch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLineExport.h"
#include "app/FindSwitch.h"

namespace tarvik {
namespace {

TEST(FindSwitch, RulesOfTheSwitchLookup)
{
    struct Case {
        std::vector<std::string> args;
        const char* name;
        bool found;
        std::string value;
    };
    // A "/" argument counts as a switch only when the name is followed by nothing or ":". That is
    // why "/Port4370" finds nothing while "-Port4370" does. "-Port::4370" yields ":4370" because
    // just one colon is dropped.
    const Case cases[] = {
        {{"-IP", "10.0.0.5"}, "IP", true, "10.0.0.5"},
        {{"-Port:4370"}, "Port", true, "4370"},
        {{"-Port4370"}, "Port", true, "4370"},
        {{"/port:4370"}, "Port", true, "4370"},
        {{"/PORT", "4370"}, "Port", true, "4370"},
        {{"-Port::4370"}, "Port", true, ":4370"}, // one ":" is skipped
        {{"-IP=1.2.3.4"}, "IP", true, "=1.2.3.4"},
        {{"-PortX"}, "Port", true, "X"},
        {{"-PW"}, "PW", true, ""},
        {{"-PW", "-ZKType", "1"}, "PW", true, ""},
        {{"-PW", "/x"}, "PW", true, "/x"}, // not a switch name: a value
        {{"-PW", ""}, "PW", true, ""},
        {{"-PW:"}, "PW", true, ""},
        {{"-pw", " 12 "}, "PW", true, " 12 "},
        {{"-ip:1", "-IP:2"}, "IP", true, "1"}, // the first wins
        {{"x", "-File", "out.json", "-CType", "Log"}, "File", true, "out.json"},
        {{"IP", "10.0.0.5"}, "IP", false, ""},
        {{"--IP", "1"}, "IP", false, ""},
        {{"-I"}, "IP", false, ""},
        {{"\\IP", "1"}, "IP", false, ""},
        {{}, "IP", false, ""},
        // Absolute paths begin with "/": only the six names make a switch of such an argument.
        {{"-File", "/srv/att/gate1.json"}, "File", true, "/srv/att/gate1.json"},
        {{"/File", "/srv/att/gate1.json"}, "File", true, "/srv/att/gate1.json"},
        {{"-File", "/ip-logs/x.json"}, "File", true, "/ip-logs/x.json"},
        {{"/ip-logs/x.json", "-IP", "1"}, "IP", true, "1"},
        {{"-File", "/srv/Port4370.json", "/Port", "4370"}, "Port", true, "4370"},
        {{"/Port4370"}, "Port", false, ""},
        {{"/ZKTypes/x", "/zktype:2"}, "ZKType", true, "2"},
        {{"-File", "/Port:4370"}, "File", true, ""},
        {{"-File", "/ctype"}, "File", true, ""},
        {{"-File", "/"}, "File", true, "/"},
    };
    for (const Case& c : cases) {
        // Seeded with text, so the expected "" on a miss shows that the value is cleared rather
        // than left as it was.
        std::string value = "left over";
        EXPECT_EQ(FindSwitch(c.args, c.name, value), c.found) << c.name << " in " << ::testing::PrintToString(c.args);
        EXPECT_EQ(value, c.value) << c.name << " in " << ::testing::PrintToString(c.args);
    }
}

TEST(FindSwitch, ExportRunsOnlyWithAllSixSwitches)
{
    // Slash-and-colon forms in mixed case, where "/pw:" gives an empty password that still counts
    // as present.
    const std::vector<std::string> all = {"/ip:10.0.0.5", "/PORT:4370", "/file:out.json",
                                          "/ctype:Log",   "/pw:",       "/zktype:1"};
    TExportSwitches s;
    ASSERT_TRUE(FindExportSwitches(all, s));
    EXPECT_EQ(s.IP, "10.0.0.5");
    EXPECT_EQ(s.Port, "4370");
    EXPECT_EQ(s.File, "out.json");
    EXPECT_EQ(s.CType, "Log");
    EXPECT_EQ(s.PW, "");
    EXPECT_EQ(s.ZKType, "1");

    // Each pass drops one switch, and the failure message names the one dropped.
    for (std::size_t missing = 0; missing < all.size(); ++missing) {
        std::vector<std::string> args = all;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(missing));
        EXPECT_FALSE(FindExportSwitches(args, s)) << all[missing];
    }
}

} // namespace
} // namespace tarvik
