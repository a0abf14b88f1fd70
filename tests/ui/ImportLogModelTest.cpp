// The import log's model: every line's text and record come back as they went in, across the
// blocks that hold the texts, and views learn of the lines taken at each publication.
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "ui/ImportLogModel.h"

namespace tarvik {
namespace {

using TLines = std::vector<std::pair<std::string, TEnrollLog>>;

TEnrollLog Log(int32_t device, const std::string& text, TEnrollLogType type, double stamp)
{
    TEnrollLog log(device, text, type);
    log.LogTimeStamp = stamp;
    return log;
}

TEST(ImportLogModel, KeepsEveryLineWithItsRecordAcrossBlocks)
{
    TLines first = {{"Connect_to : 127.0.0.1", Log(1, "Connect_to : 127.0.0.1", eltInfo, 46000.25)},
                    {"", Log(1, "", eltNormal, 46000.5)},
                    {"جهاز البوابة الرئيسية", Log(2, "جهاز البوابة الرئيسية", eltOk, 46001.0)},
                    // A record whose text is not its line's.
                    {"Import_done", Log(2, "the record's own text", eltWarn, 46001.5)}};
    TLines second;
    // Lines enough to fill several blocks, and one longer than a block.
    for (int i = 0; i < 60000; ++i) {
        const std::string text = "User " + std::to_string(i) + " 2026-12-10 07:45:00 In";
        second.emplace_back(text, Log(3, text, eltNormal, i));
    }
    const std::string longLine(3 << 20, 'x');
    second.emplace_back(longLine, Log(4, longLine, eltError, 7.0));

    TImportLogModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.Append(first);
    EXPECT_EQ(model.rowCount(), 0) << "shown once published";
    EXPECT_TRUE(model.Publish());
    EXPECT_EQ(model.rowCount(), int(first.size()));
    model.Append(TLines{});
    EXPECT_FALSE(model.Publish());
    model.Append(second);
    EXPECT_TRUE(model.Publish());
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), int(first.size()));
    EXPECT_EQ(inserted[1][2].toInt(), int(first.size() + second.size()) - 1);

    TLines all = first;
    all.insert(all.end(), second.begin(), second.end());
    ASSERT_EQ(model.rowCount(), int(all.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto& [text, log] = all[std::size_t(row)];
        ASSERT_EQ(model.Text(row), text) << row;
        ASSERT_EQ(model.index(row).data().toString(), QString::fromStdString(text)) << row;
        const TEnrollLog record = model.Record(row);
        ASSERT_EQ(record.LogText, log.LogText) << row;
        ASSERT_EQ(record.DeviceId, log.DeviceId) << row;
        ASSERT_EQ(record.LogType, log.LogType) << row;
        ASSERT_EQ(record.LogTimeStamp, log.LogTimeStamp) << row;
    }
}

} // namespace
} // namespace tarvik
