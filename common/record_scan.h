// The records of the statistics file decoded on several threads, block by
// block, and handed over in file order. What a record's decoding yields
// depends on that record alone (its day number, size, group numbers and
// the masks' verdict); what depends on the records before it (the periods,
// first appearances, the order of the files in a listing) is the work of
// the one thread that takes the blocks in order. So the result never
// depends on the number of threads, and one thread runs the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "common/day_calendar.h"
#include "common/group_count.h"
#include "common/key_directory.h"
#include "common/period_engine.h"
#include "common/record_reader.h"
#include "platform/env.h"
#include "platform/status.h"

namespace orven {

// What a record's decoding yields.
struct ScannedRecord {
  std::uint32_t size = 0;
  std::uint32_t area = 0;    // number in the key directory, when areas are asked for
  std::uint32_t uplink = 0;  // the same for uplinks
  day_number day = 0;        // of the date received
  bool masked = false;       // a mask leaves the record out
};

// The totals by group that the decoding adds up for each block, for the
// reports that count records and keep nothing else of them (see
// ScannedBlock):
//   none    only the records;
//   period  the block's, for a block that lies inside one period;
//   dates   each stretch's, for a block whose records fall on few dates.
enum class ScanTotals { none, period, dates };

// The groups a scan numbers. The masks' verdict needs the groups they look
// at: those are numbered whenever the directory has masks for them.
struct ScanGroups {
  bool areas = false;
  bool uplinks = false;
  ScanTotals totals = ScanTotals::none;  // by the groups numbered
};

// With ScanTotals::dates, a stretch of a block: records that, but for the
// stragglers among them, bear the date of its first record; the next
// stretch begins where the records go on from a later date.
struct DateStretch {
  std::uint32_t end = 0;         // one past its last record in the block
  std::uint32_t area_end = 0;    // of its totals, which follow the stretch before's
  std::uint32_t uplink_end = 0;  // the same in the uplinks' totals
};

// Decodes one record at a time; one per thread.
class RecordScanner {
 public:
  RecordScanner(KeyDirectory& directory, ScanGroups groups)
      : keys_(directory),
        areas_(groups.areas || directory.area_masks()),
        uplinks_(groups.uplinks || directory.uplink_masks()),
        area_masks_(directory.area_masks()),
        uplink_masks_(directory.uplink_masks()) {}

  // The count records of STAT_REC_SIZE bytes each at raw, into out; gives
  // how many of them are dated before the record before them, from the
  // second on. Throws std::bad_alloc when a new group cannot be numbered.
  std::uint32_t scan(const std::uint8_t* raw, std::size_t count, ScannedRecord* out);

 private:
  KeyDirectory& keys_;
  DayCache days_;
  // The areas of the records looked up AHEAD records after their keys are
  // made, so that the fetch of each one's slot overlaps the work on those
  // in between.
  static constexpr std::size_t AHEAD = 8;
  struct PendingArea {
    area_key key;
    std::uint32_t hash = 0;
    std::uint8_t length = 0;
  };
  PendingArea pending_[AHEAD];
  bool areas_;
  bool uplinks_;
  bool area_masks_;
  bool uplink_masks_;
};

// Text that the threads write for each record beside its decoding, where
// a report shows every record as it comes (the unsorted listing): the
// taker then only copies the text of the records it keeps.
class RecordText {
 public:
  virtual ~RecordText() = default;
  // Writes the text of the record at raw at out, at most max_bytes of the
  // TextMaker that made this writer, and returns its end.
  virtual char* write(const std::uint8_t* raw, char* out) = 0;
};

struct TextMaker {
  std::size_t max_bytes = 0;  // a record's text at most, with room to spare
  // A writer for each thread.
  std::function<std::unique_ptr<RecordText>()> make;
};

// A block of records and what their decoding yields, valid while its
// taker runs.
struct ScannedBlock {
  std::uint64_t first = 0;  // the index of its first record in the file
  std::size_t count = 0;
  const std::uint8_t* bytes = nullptr;  // count records of STAT_REC_SIZE bytes
  const ScannedRecord* records = nullptr;
  // With a TextMaker: record k's text is text[k == 0 ? 0 : text_ends[k - 1],
  // text_ends[k]).
  const char* text = nullptr;
  const std::uint32_t* text_ends = nullptr;
  // How many records are dated before the record before them in the
  // block, from the second on (what RecordScanner::scan() gives).
  std::uint32_t dated_back = 0;
  // With ScanTotals::period: the first record's day and the latest of the
  // block, and the totals of the groups in the order of their first
  // records in the block (GroupTotal), of every record but the masked ones
  // and the stragglers: those dated before the first (k in stragglers[0,
  // straggler_count)), which may lie before the open period. Nothing where
  // a block has too many of them. The records of a group count in its
  // total by count_record(), as record after record would count in the
  // group's table (common/group_count.h): in a block that lies inside one
  // period, the taker counts them all at once.
  // With ScanTotals::dates: the same totals for each stretch, one after the
  // other, and as stragglers the records of another date (by year, month
  // and day as they stand) that begin no stretch. Nothing where a block has
  // too many of them.
  day_number earliest_day = 0;
  day_number latest_day = 0;
  const std::uint32_t* stragglers = nullptr;
  std::size_t straggler_count = 0;
  const GroupTotal* area_totals = nullptr;
  std::size_t area_groups = 0;
  const GroupTotal* uplink_totals = nullptr;
  std::size_t uplink_groups = 0;
  const DateStretch* stretches = nullptr;
  std::size_t stretch_count = 0;

  std::string_view text_of(std::size_t k) const {
    const std::uint32_t begin = k == 0 ? 0 : text_ends[k - 1];
    return {text + begin, text_ends[k] - begin};
  }
};

// The records dated before the record before them, counted in file order.
// The periods only move forward, so such records may be left out or counted
// in a later period: the user is told how many there were. The decoding
// counts a block's records (RecordScanner::scan()), the taker the blocks
// (take(const ScannedBlock&)), each one's first record against the block
// before.
class DatedBackCount {
 public:
  // The next record, of that day.
  void take(day_number day) {
    count_ += day < last_ ? 1 : 0;
    last_ = day;
  }
  // The next block, not empty, whose records after the first the decoding
  // counted.
  void take(const ScannedBlock& block) {
    take(block.records[0].day);
    count_ += block.dated_back;
    last_ = block.records[block.count - 1].day;
  }

  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
  day_number last_ = 0;  // the last record's; 0 before the first
};

// True when a block with totals can be taken by them in the open period:
// it lies inside the period, none of its records closes it, and each
// straggler that belongs to the period is in a group that counted(record)
// finds counted already, so that taking it after the totals changes no
// order of first appearance.
template <class Counted>
bool takes_totals(const ScannedBlock& block, const PeriodEngine& period, Counted counted) {
  if (!period.holds_all(block.earliest_day, block.latest_day)) return false;
  for (std::size_t s = 0; s < block.straggler_count; ++s) {
    const ScannedRecord& r = block.records[block.stragglers[s]];
    if (period.not_before_start(r.day) && !counted(r)) return false;
  }
  return true;
}

// Takes the next block in file order; false stops the scan after it.
using ScannedBlockTaker = std::function<bool(const ScannedBlock&)>;

// Scans the first count records of file, which is at its start, on up to
// workers threads (more handles of the file come from its reopen(); where
// there are none, or no threads, one thread reads), and hands the blocks
// to take in file order on the calling thread. A short read (the file cut
// meanwhile) ends the records there; a read error ends them with its
// status, which is returned; a std::bad_alloc of the decoding is thrown
// here when its block's turn comes.
// With text, the threads also write each record's text. With reread, the
// view through which the taker reads records again later, each thread
// that reads a block has the view map its pages (FileView::map_ahead()).
Status scan_records(ReadableFile& file, std::uint64_t count, KeyDirectory& directory,
                    ScanGroups groups, std::size_t workers, const ScannedBlockTaker& take,
                    const TextMaker* text = nullptr, FileView* reread = nullptr);

// Threads worth starting for a scan on this machine.
std::size_t scan_workers();

// The groups asked for as they are worth asking on this machine: a block's
// totals only where the decoding threads have processors of their own
// beside the taker. On one or two, adding a block up and then counting its
// totals is more work on the same processors than counting its records one
// by one: without it the totals, the chart and the page were 8 to 25%
// faster there.
ScanGroups fitted_to_processors(ScanGroups groups);

}  // namespace orven
