#pragma once

#include "core/EnrollDevice.h"
#include "device/LogReaders.h"

// The import steps of a device whose terminal sends its own records: the records come from the
// device's spool in the receiver's folder instead of a terminal, with the same lines as the
// standard reader, and leave the spool only once the operation holding them is saved.
namespace tarvik {

// Settles what a crashed import left, then "connects" to the spool: the lines name it.
TEnrollDevConnectResult ConnectPushSpool(TEnrollDevice& device);

// Reads the records after the spool's taken mark into the operation and notes what it takes:
// Whole. A record that cannot become a movement (its PIN is not an employee number, its moment
// does not exist, its line is not a record) goes to the device's held-records file, with an error
// line naming how many and where, and is taken with the others. TooFew, with the spool untouched,
// when there are fewer than kFewestRecordsToImport records; an exception, with the spool
// untouched, when the spool cannot be read or the held records cannot be written.
TLogRead ReadPushSpool(TEnrollDevice& device);

// After the operation is saved: the records read are taken, so that no later import writes them
// again, when the device writes each record once (WritesEachRecordOnce), and stay untaken
// otherwise; the spool is then compacted. True when the device's setting is to empty its log.
bool EmptyPushSpool(TEnrollDevice& device);

} // namespace tarvik
