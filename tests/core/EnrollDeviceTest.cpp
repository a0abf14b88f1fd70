/*
 * Tests TEnrollDevice, which holds a device's settings, its connection settings and a summary of
 * its last operation, and writes them as one JSON text in a fixed member order. The tests cover
 * the default state, the exact output, a round trip, editing, lenient and failed reads, the serial
 * number of push devices, and logging.
 */
#include "core/EnrollDevice.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvik {
namespace {

// Fills every setting, with names that need JSON escapes (newline, quote, backslash) and with
// non-ASCII text. OperUser, OperHostName and the first-move fields keep their defaults, which the
// expected text shows as 0 and "".
void Describe(TEnrollDevice& d)
{
    d.SetDeviceData(5, "{G-5}", "البوابة\n\"1\"", "Gate \\1", "المبنى أ", "", edtZKVer3, emtCheckOut, 3, true, false, 1,
                    edcEtherNet, "COM3", 9600, "192.168.1.20", 4370, "1234");
    d.EnrollOperation.OperId = 8;
    d.EnrollOperation.OperDate = 45413;
    d.EnrollOperation.OperTime = 0.5;
    d.EnrollOperation.OperTotalEnrolls = 12;
    d.EnrollOperation.OperLastMoveTime = 0.25;
    d.EnrollOperation.OperNote = "ok";
}

TEST(EnrollDevice, StartsBlankWithAnEmptyOperation)
{
    TEnrollDevice d(4);
    EXPECT_EQ(d.DeviceId, 4);
    EXPECT_EQ(d.EnrollOperation.DeviceID, 4);
    EXPECT_EQ(d.EnrollOperation.DeviceName, "");
    EXPECT_EQ(d.DeviceType, edtFingerPrint);
    EXPECT_EQ(d.DeviceConnSettings.ConnectionType, edcSerial);
    EXPECT_EQ(d.LastConnectStatus, ecrUnknown);
    EXPECT_FALSE(d.DeviceActive);
    EXPECT_EQ(d.LogStrings, nullptr);
}

TEST(EnrollDevice, WritesItsDocumentExactly)
{
    TEnrollDevice d(0);
    Describe(d);
    // Control characters, quotes and backslashes are escaped, while non-ASCII text is written as
    // it is. Whole-number doubles such as OperDate appear without a fraction.
    EXPECT_EQ(d.getJSonText(),
              "{\"DeviceId\":5,\"DeviceGuid\":\"{G-5}\",\"DeviceName\":\"البوابة\\n\\\"1\\\"\","
              "\"DeviceEName\":\"Gate \\\\1\",\"DeviceLocation\":\"المبنى أ\",\"DeviceNote\":\"\",\"DeviceType\":3,"
              "\"DeviceMoveType\":3,\"DeviceDiscardMins\":3,\"DeviceActive\":true,\"DeviceSaveEnrollData\":false,"
              "\"DeviceEmptySetting\":1,\"ConnectionType\":1,\"ComPort\":\"COM3\",\"BaudRate\":9600,"
              "\"IpAddress\":\"192.168.1.20\",\"IpPort\":4370,\"CommPassword\":\"1234\",\"OperId\":8,"
              "\"OperDate\":45413,\"OperTime\":0.5,\"OperUser\":0,\"OperHostName\":\"\",\"OperTotalEnrolls\":12,"
              "\"OperFirstMoveDate\":0,\"OperFirstMoveTime\":0,\"OperLastMoveDate\":0,\"OperLastMoveTime\":0.25,"
              "\"OperNote\":\"ok\"}");
    EXPECT_TRUE(nlohmann::json::accept(d.getJSonText()));
}

TEST(EnrollDevice, RoundTripsSettingsAndSummaryButNotTheOperationsIdentity)
{
    TEnrollDevice first(0);
    Describe(first);
    EXPECT_EQ(first.EnrollOperation.DeviceGuid, "{G-5}");

    TEnrollDevice second(0);
    // Equal texts after the round trip mean each written member is read back. Yet the operation's
    // DeviceGuid, which SetDeviceData filled, stays empty on the loaded device.
    ASSERT_TRUE(second.LoadFromJson(first.getJSonText()));
    EXPECT_EQ(second.getJSonText(), first.getJSonText());
    EXPECT_EQ(second.EnrollOperation.DeviceGuid, "");
    EXPECT_EQ(second.DeviceConnSettings.CommPassword, "1234");
}

TEST(EnrollDevice, EditChangesSettingsOnly)
{
    TEnrollDevice d(0);
    Describe(d);
    // EditDeviceData takes no id or guid, so these and the operation summary survive the edit.
    d.EditDeviceData("new", "", "", "", edtFingerPrint, emtAuto, 0, false, true, 0, edcUSB, "2", 0, "", 0, "", "");
    EXPECT_EQ(d.DeviceId, 5);
    EXPECT_EQ(d.DeviceGuid, "{G-5}");
    EXPECT_EQ(d.DeviceName, "new");
    EXPECT_EQ(d.DeviceConnSettings.ConnectionType, edcUSB);
    EXPECT_EQ(d.EnrollOperation.OperId, 8);
}

TEST(EnrollDevice, ReadsLeniently)
{
    TEnrollDevice d(0);
    // Strings holding numbers, numbers given for strings, integers for booleans and fractions for
    // integers are all converted. 9600.5 becomes 9600 and the number 3 becomes "3", while a
    // missing IpPort or an unreadable OperDate gives 0.
    ASSERT_TRUE(d.LoadFromJson(R"({"DeviceId":"9","DeviceType":263,"ConnectionType":7,"DeviceActive":2,
                                   "DeviceSaveEnrollData":0,"BaudRate":9600.5,"ComPort":3,"OperDate":"x"})"));
    EXPECT_EQ(d.DeviceId, 9);
    EXPECT_EQ(static_cast<int>(d.DeviceType), 7); // lowest byte of 263, unchecked
    EXPECT_EQ(static_cast<int>(d.DeviceConnSettings.ConnectionType), 7);
    EXPECT_TRUE(d.DeviceActive);
    EXPECT_FALSE(d.DeviceSaveEnrollData);
    EXPECT_EQ(d.DeviceConnSettings.BaudRate, 9600);
    EXPECT_EQ(d.DeviceConnSettings.ComPort, "3");
    EXPECT_EQ(d.DeviceConnSettings.IpPort, 0);
    EXPECT_EQ(d.EnrollOperation.OperDate, 0);
}

TEST(EnrollDevice, UnreadableTextLeavesTheDeviceUnchanged)
{
    TEnrollDevice d(0);
    Describe(d);
    const std::string before = d.getJSonText();
    // On truncated text LoadFromJson returns false, and every member written before stays as it
    // was.
    EXPECT_FALSE(d.LoadFromJson("{\"DeviceId\":"));
    EXPECT_EQ(d.getJSonText(), before);
}

TEST(EnrollDevice, PushDeviceKeepsItsSerialNumberAfterTheOtherMembers)
{
    TEnrollDevice first(0);
    Describe(first);
    const std::string withoutSerial = first.getJSonText();
    // The serial number holds a backslash and quotes, so its written form checks the escaping of
    // the last member.
    first.EditDeviceData("Push", "", "", "", edtFingerPrint, emtAuto, 0, true, false, 1, edcPush, "", 0, "", 0, "",
                         "CQZ7\\\"2\"");
    const std::string text = first.getJSonText();
    EXPECT_NE(text.find("\"ConnectionType\":3,"), std::string::npos);
    EXPECT_EQ(text.substr(text.find("\"OperNote\":\"ok\"")), R"("OperNote":"ok","DeviceSerialNo":"CQZ7\\\"2\""})");

    TEnrollDevice second(0);
    ASSERT_TRUE(second.LoadFromJson(text));
    EXPECT_EQ(second.DeviceConnSettings.ConnectionType, edcPush);
    EXPECT_EQ(second.DeviceSerialNo, first.DeviceSerialNo);
    EXPECT_EQ(second.getJSonText(), text);

    // A document from before push devices reads as before, and a device without a serial number
    // writes exactly the members it always did.
    TEnrollDevice older(0);
    // The stale value shows that a document without DeviceSerialNo clears it instead of keeping
    // the old one.
    older.DeviceSerialNo = "stale";
    ASSERT_TRUE(older.LoadFromJson(withoutSerial));
    EXPECT_EQ(older.DeviceSerialNo, "");
    EXPECT_EQ(older.getJSonText(), withoutSerial);
}

TEST(EnrollDevice, AddLogGoesToTheAttachedListAndTellsTheRefreshHandler)
{
    TEnrollDevice d(6);
    d.AddLog("dropped", eltInfo); // no list attached

    TLogStrings log;
    int refreshed = 0;
    d.LogStrings = &log;
    // The handler runs after each line is appended, so the count it sees is one more than the
    // number of calls before it.
    d.FOnRefreshLog = [&](TEnrollDevice& sender) {
        EXPECT_EQ(&sender, &d);
        EXPECT_EQ(log.Count(), static_cast<std::size_t>(refreshed + 1)); // the line is there already
        ++refreshed;
    };
    d.AddLog(" Connection successfully with : x", eltOk);
    d.AddLog("Disconnect_from : x", eltNormal);

    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(log[0].Text, " Connection successfully with : x");
    // Each entry carries its text and a log record with the type, the device's id and a timestamp.
    // The timestamp is only checked to be a day count above 40000.
    EXPECT_EQ(log[0].Log->LogText, log[0].Text);
    EXPECT_EQ(log[0].Log->LogType, eltOk);
    EXPECT_EQ(log[0].Log->DeviceId, 6);
    EXPECT_GT(log[0].Log->LogTimeStamp, 40000);
    EXPECT_EQ(log[1].Log->LogType, eltNormal);
}

} // namespace
} // namespace tarvik
