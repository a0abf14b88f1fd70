#pragma once
// TImportLogModel: the import window's log lines behind its list view, kept compact so that a run
// of a million lines stays within a small office computer's memory. The texts lie one after the
// other in large blocks of bytes; each line keeps where its text is and the facts of its record
// (when, which device, what kind). A record's own text is its line's (the device writes one for
// the other); one that differs is kept apart.
//
// Lines are taken as they come and shown when published: views lay out their rows anew at each
// publication, which a run of a million lines cannot afford for every few lines.

#include <QAbstractListModel>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/EnrollLog.h"

namespace tarvik {

class TImportLogModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TImportLogModel(QObject* parent = nullptr);
    ~TImportLogModel() override;

    // Appends lines in order, each with the record it came from; views learn of them when they
    // are published.
    template <class Lines> void Append(const Lines& lines)
    {
        for (const auto& [text, log] : lines)
            Add(text, log);
    }
    // Shows the lines appended since the last publication; false when there were none.
    bool Publish();

    // The lines taken, published or not.
    int Count() const { return int(FLines.size()); }
    std::string_view Text(int row) const;
    TEnrollLog Record(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The text, also as the tool tip; the colour of its kind (errors, warnings and successes have their own); the right
    // end for a line that begins with kRightToLeftLine.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The mark (a right-to-left isolate) that begins a line that reads right to left.
    static constexpr std::string_view kRightToLeftLine = "\u2067";

private:
    struct TLine {
        double LogTimeStamp;
        int32_t DeviceId;
        uint32_t Block;
        uint32_t Offset;
        uint32_t Length : 24;
        uint32_t LogType : 8;
    };

    void Add(const std::string& text, const TEnrollLog& log);
    // Room for `length` bytes in the last block, or a new block.
    char* Reserve(std::size_t length, uint32_t& block, uint32_t& offset);

    std::deque<TLine> FLines;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::size_t FLastBlockSize = 0;
    std::size_t FLastBlockUsed = 0;
    std::unordered_map<int, std::string> FOwnRecordTexts;
    int FPublished = 0;
};

} // namespace tarvik
