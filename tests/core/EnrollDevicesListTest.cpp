/*
 * Tests the enrolled-device list: how it picks a new id, that each add, edit and delete raises
 * exactly one change notification while a failed call raises none, that its JSON text reads back
 * through LoadFromJson, and what a bad document or a bad device entry leaves behind. AddNumbered
 * seeds a list by id alone. Where a test counts notifications, its handler is set after the
 * seeding so the count starts at zero.
 */
#include "core/EnrollDevicesList.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tarvik {
namespace {

// Adds an Ethernet fingerprint device whose guid is built from its id (id 2 gives "{G2}") and
// returns the list's own entry, so a test can change the stored device afterwards.
TEnrollDevice& AddNumbered(TEnrollDevicesList& list, int32_t id, const std::string& name = "d")
{
    return list.AddDevice(id, "{G" + std::to_string(id) + "}", name, "e", "loc", "note", edtFingerPrint, emtAuto, 0,
                          true, false, 0, edcEtherNet, "", 0, "127.0.0.1", 4370, "");
}

TEST(EnrollDevicesList, AnEmptyListIsAThirtyOneCharacterDocument)
{
    const std::string text = TEnrollDevicesList().GetJSonText();
    EXPECT_EQ(text, R"({"last_update":"","devices":[]})");
    // The exact text and its 31 characters show that an empty list writes both keys, an empty
    // last_update and an empty devices array, with no whitespace.
    EXPECT_EQ(text.size(), 31u);
}

TEST(EnrollDevicesList, NewIdIsOneMoreThanTheHighest)
{
    TEnrollDevicesList list;
    EXPECT_EQ(list.getNewId(), 1);
    AddNumbered(list, 3);
    AddNumbered(list, 7);
    AddNumbered(list, 5);
    // The ids are added as 3, 7, 5, so the new id comes from the highest (7 + 1 = 8), not from the
    // last one added.
    EXPECT_EQ(list.getNewId(), 8);
    // DeleteDevice takes a position, not an id: index 1 removes id 7 and leaves 3 and 5, so the
    // new id falls to 6.
    ASSERT_TRUE(list.DeleteDevice(1));
    EXPECT_EQ(list.getNewId(), 6);

    TEnrollDevicesList negatives;
    AddNumbered(negatives, -4);
    AddNumbered(negatives, 0);
    // The ids -4 and 0 are both below 1, so the result is the same as for an empty list.
    EXPECT_EQ(negatives.getNewId(), 1);
}

TEST(EnrollDevicesList, EachChangeRaisesOneNotificationAndFailuresNone)
{
    TEnrollDevicesList list;
    int changes = 0;
    // The handler checks that the sender is the list itself and counts the calls.
    list.SetOnDataChange([&](TEnrollDevicesList& sender) {
        EXPECT_EQ(&sender, &list);
        ++changes;
    });
    TEnrollDevice& added = AddNumbered(list, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(added.EnrollOperation.DeviceID, 0); // listed devices are constructed with 0
    // The guid given to AddDevice is also stored in the device's EnrollOperation.
    EXPECT_EQ(added.EnrollOperation.DeviceGuid, "{G2}");
    list.AddDevice();
    EXPECT_EQ(changes, 2);

    // EditDevice addresses the device by position 0; the id it had (2) is kept while the name and
    // the other fields change.
    EXPECT_TRUE(list.EditDevice(0, "renamed", "", "", "", edtHandPunch, 0, 0, false, false, 0, edcSerial, "COM1", 9600,
                                "", 0, "", ""));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list[0].DeviceName, "renamed");
    EXPECT_EQ(list[0].DeviceId, 2);

    // -1 is below the range and 2 is past the two devices. Both calls return false and raise no
    // notification, so the count stays at 3.
    for (int32_t bad : {-1, 2}) {
        EXPECT_FALSE(list.EditDevice(bad, "x", "", "", "", 0, 0, 0, false, false, 0, 0, "", 0, "", 0, "", ""));
        EXPECT_FALSE(list.DeleteDevice(bad));
    }
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(list.DeleteDevice(0));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(list.Count(), 1);
}

// The change notification writes the device list file: a push device's serial number is in the
// document by then, when it is added and when it is changed.
TEST(EnrollDevicesList, APushDevicesSerialNumberIsInTheDocumentItsChangeNotifies)
{
    TEnrollDevicesList list;
    std::vector<std::string> notified;
    // Each notification records the whole document as it stands at that moment.
    list.SetOnDataChange([&](TEnrollDevicesList& sender) { notified.push_back(sender.GetJSonText()); });
    list.AddDevice(4, "{G4}", "Push", "", "", "", edtFingerPrint, emtAuto, 0, true, false, 1, edcPush, "", 0,
                   "10.0.0.7", 0, "", "CQZ7");
    EXPECT_TRUE(list.EditDevice(0, "Push", "", "", "", edtFingerPrint, emtAuto, 0, true, false, 1, edcPush, "", 0,
                                "10.0.0.7", 0, "", "CQZ8"));
    ASSERT_EQ(notified.size(), 2u);
    // edcPush is written as ConnectionType 3.
    EXPECT_NE(notified[0].find(R"("ConnectionType":3,)"), std::string::npos);
    EXPECT_NE(notified[0].find(R"("DeviceSerialNo":"CQZ7")"), std::string::npos);
    EXPECT_NE(notified[1].find(R"("DeviceSerialNo":"CQZ8")"), std::string::npos);

    TEnrollDevicesList read;
    // Reading the second document back restores both the serial number and the connection type.
    ASSERT_TRUE(read.LoadFromJson(notified[1]));
    EXPECT_EQ(read[0].DeviceSerialNo, "CQZ8");
    EXPECT_EQ(read[0].DeviceConnSettings.ConnectionType, edcPush);
}

TEST(EnrollDevicesList, LoadingRaisesOneNotificationPerDevice)
{
    TEnrollDevicesList source;
    AddNumbered(source, 1, "الأول");
    AddNumbered(source, 2, "الثاني");
    AddNumbered(source, 3, "الثالث");
    // Set directly on the entry, so no notification is raised. The load below shows that operation
    // totals survive the round trip.
    source[1].EnrollOperation.OperTotalEnrolls = 44;

    TEnrollDevicesList list;
    AddNumbered(list, 9); // replaced by the load
    int changes = 0;
    list.SetOnDataChange([&](TEnrollDevicesList&) { ++changes; });
    ASSERT_TRUE(list.LoadFromJson(source.GetJSonText()));
    // Three devices give three notifications, one per device rather than one for the load. Count()
    // then shows that the device that was there before is gone.
    EXPECT_EQ(changes, 3);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1].DeviceName, "الثاني");
    EXPECT_EQ(list[1].EnrollOperation.OperTotalEnrolls, 44);
    // Equal texts show that the load loses nothing that is written, including the non-ASCII names.
    EXPECT_EQ(list.GetJSonText(), source.GetJSonText());
}

TEST(EnrollDevicesList, UnreadableDocumentsLeaveTheListEmpty)
{
    // Covers text that is not JSON, a document without devices, devices as an object, a top-level
    // array and devices as a number; each load fails and also clears the device seeded before it.
    for (const char* text : {"garbage", "{}", R"({"devices":{}})", "[]", R"({"devices":7})"}) {
        TEnrollDevicesList list;
        AddNumbered(list, 1);
        EXPECT_FALSE(list.LoadFromJson(text)) << text;
        EXPECT_EQ(list.Count(), 0) << text;
    }
}

TEST(EnrollDevicesList, AnUnreadableDeviceStaysBlank)
{
    TEnrollDevicesList list;
    // Entries that are not objects still take a place in the list, with blank fields.
    ASSERT_TRUE(list.LoadFromJson(R"({"devices":[{"DeviceId":4,"DeviceName":"a"},7,"x"]})"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0].DeviceName, "a");
    EXPECT_EQ(list[1].DeviceId, 0);
    EXPECT_EQ(list[2].DeviceName, "");
}

} // namespace
} // namespace tarvik
