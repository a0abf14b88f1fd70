// The simulator program: its options, and the records it serves on the port it prints.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "SimTestSupport.h"

namespace tarvik::test {
namespace {

// ---- the program ----

// tarvik-terminal-sim with `args`.
ChildProcess SimProgram(std::vector<std::string> args)
{
    // TARVIK_SIM_PROGRAM goes in front so that the vector reads as a whole command line with the
    // program first, which is what ChildProcess is handed.
    args.insert(args.begin(), TARVIK_SIM_PROGRAM);
    return ChildProcess(args);
}

using SimProgramTest = SimFolderTest;

TEST_F(SimProgramTest, ServesItsRecordsOnThePortItPrints)
{
    // The second user id, 4000000000, is beyond the int32 range; the check below expects it back
    // as the same text, not as a number.
    const auto csv = Write("log.csv", "17,1,1,2024-05-07 14:30:59\n4000000000,0,15,2024-05-08 07:00:00\n");
    // Port 0 lets the system pick a free port, which the program prints as its first line; the key
    // given here must equal the one set with SetCommPassword below, or the connect is expected to
    // fail.
    ChildProcess program = SimProgram({"--port", "0", "--csv", csv, "--record-size", "16", "--key", "4711", "--serial",
                                       "SN-1", "--send", "direct", "--tcp", "split"});
    // An empty text means the program printed no line before its output ended, so there is no port
    // to connect to.
    const std::string port = program.ReadLine().value_or("");
    ASSERT_FALSE(port.empty());

    auto sdk = CreateNetworkSdk(GenerousTimeouts());
    sdk->SetCommPassword(4711);
    ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", std::stoi(port)));
    std::string serial;
    EXPECT_TRUE(sdk->GetSerialNumber(1, serial));
    EXPECT_EQ(serial, "SN-1");
    const auto all = FetchAll(*sdk);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].enrollNumber, "17");
    EXPECT_EQ(all[1].enrollNumber, "4000000000");
    EXPECT_EQ(std::vector({all[0].year, all[0].month, all[0].day, all[0].hour, all[0].minute, all[0].second}),
              std::vector({2024, 5, 7, 14, 30, 59}));
}

TEST_F(SimProgramTest, PlaysTheNewerRecordLayoutsAndAFreeSizesAnswerThatCountsNone)
{
    for (const auto& [size, layout] :
         {std::pair{"8b", protocol::RecordLayout::k8TimeAt4}, std::pair{"49", protocol::RecordLayout::k49}}) {
        // The zero-count fault makes the status answer count none; the check below expects the SDK
        // to still report all 30 records.
        ChildProcess program =
            SimProgram({"--port", "0", "--records", "30", "--record-size", size, "--fault", "zero-count"});
        const std::string port = program.ReadLine().value_or("");
        ASSERT_FALSE(port.empty()) << size;
        auto sdk = CreateNetworkSdk(GenerousTimeouts());
        ASSERT_TRUE(sdk->Connect_Net("127.0.0.1", std::stoi(port)));
        int32_t count = -1;
        EXPECT_TRUE(sdk->GetDeviceStatus(1, 6, count));
        EXPECT_EQ(count, 30) << size << ": counted from the log itself";
        EXPECT_EQ(FetchAll(*sdk), Expected(Generated(30), layout)) << size;
    }
}

TEST_F(SimProgramTest, RefusesOptionsItCannotServe)
{
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--record-size", "12"}, std::vector<std::string>{"--record-size", "8c"},
          std::vector<std::string>{"--fault", "fire"}, std::vector<std::string>{"--send", "pigeon"},
          std::vector<std::string>{"--tcp", "bulk"}, std::vector<std::string>{"--records"},
          std::vector<std::string>{"--no-such-option"}}) {
        ChildProcess program = SimProgram(args);
        // An option the program cannot serve must stop it before it prints a port line, whatever
        // the option is.
        EXPECT_EQ(program.ReadLine().value_or(""), "");
        EXPECT_EQ(program.Wait(), 2) << ::testing::PrintToString(args); // a usage error
    }
}

} // namespace
} // namespace tarvik::test
