#include "common/record_scan.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "common/worker_pool.h"

namespace orven {

std::uint32_t RecordScanner::scan(const std::uint8_t* raw, std::size_t count, ScannedRecord* out) {
  // A count of its own: the first record, compared with none, is the
  // taker's to compare with the block before.
  DatedBackCount dated_back;
  for (std::size_t k = 0; k < count + (areas_ ? AHEAD : 0); ++k) {
    // The area of record k - AHEAD first: its pending slot is record k's.
    if (areas_ && k >= AHEAD) {
      const PendingArea& due = pending_[(k - AHEAD) % AHEAD];
      const std::uint32_t id = keys_.area_id(due.key, due.length, due.hash);
      ScannedRecord& r = out[k - AHEAD];
      r.area = id;
      // The verdict lies with the key in the directory: a look there costs
      // a fetch of its own, made only where there are masks.
      if (area_masks_) r.masked = r.masked || keys_.area(id).masked;
    }
    if (k >= count) continue;
    const std::uint8_t* rec = raw + k * STAT_REC_SIZE;
    ScannedRecord& r = out[k];
    r.size = load_u32(rec + stat_rec_offset::size);
    r.day = days_.of(decode_rec_date(rec + stat_rec_offset::received));
    dated_back.take(r.day);
    r.masked = false;
    if (uplinks_) {
      const node_addr addr = decode_node_addr(rec + stat_rec_offset::uplink);
      r.uplink = keys_.uplink_id(addr, hash_of(addr));
      if (uplink_masks_) r.masked = keys_.uplink(r.uplink).masked;
    }
    if (areas_) {
      PendingArea& next = pending_[k % AHEAD];
      std::size_t length;
      upper_key_of(rec + stat_rec_offset::areatag, next.key, length, next.hash);
      next.length = static_cast<std::uint8_t>(length);
      keys_.prefetch_area(next.hash);
    }
  }
  return static_cast<std::uint32_t>(dated_back.count());
}

namespace {

// A thread reads this many blocks in a row: a seek for every run, not for
// every block, and a small file is read by one thread as it would be
// without threads. A thread ahead of the taker waits for its next run, and
// waking it costs the taker, who sets the pace, a system call that takes
// as long as a block on a virtual machine: runs of four blocks, not two,
// made the totals on many processors a tenth to a fifth faster.
constexpr std::uint64_t RUN_BLOCKS = 4;

// A block's place in the ring of blocks being read, decoded or taken.
struct Slot {
  std::vector<std::uint8_t> bytes;
  std::vector<ScannedRecord> records;
  std::vector<char> text;  // with a TextMaker
  std::vector<std::uint32_t> text_ends;
  std::vector<GroupTotal> area_totals;  // with totals
  std::vector<GroupTotal> uplink_totals;
  std::vector<std::uint32_t> stragglers;
  std::vector<DateStretch> stretches;  // with date totals
  bool totals_usable = false;
  day_number earliest_day = 0;
  day_number latest_day = 0;
  std::uint32_t dated_back = 0;
  // Set by the block's read.
  std::size_t count = 0;
  bool last = false;  // the read fell short: no block follows
  Status status = Status::ok();
};

// A block with more records dated before its first is taken record by record.
constexpr std::size_t MAX_STRAGGLERS = 64;

// Adds up a block's records by group, on the thread that decoded them, as
// the taker would count them one by one.
class BlockTotals {
 public:
  void add_up(const ScannedRecord* records, std::size_t count, std::uint64_t first, bool areas,
              bool uplinks, Slot& slot) {
    slot.earliest_day = records[0].day;
    slot.latest_day = records[0].day;
    area_counts_.clear();
    uplink_counts_.clear();
    slot.stragglers.clear();
    slot.totals_usable = true;
    for (std::size_t k = 0; k < count; ++k) {
      const ScannedRecord& r = records[k];
      slot.latest_day = std::max(slot.latest_day, r.day);
      if (r.masked) continue;
      if (r.day < slot.earliest_day) {
        // Dated before the block's first record, perhaps before the period:
        // left to the taker, which knows.
        if (slot.stragglers.size() == MAX_STRAGGLERS) slot.totals_usable = false;
        if (slot.totals_usable) slot.stragglers.push_back(static_cast<std::uint32_t>(k));
        continue;
      }
      if (areas) count_record(area_counts_.of(r.area), r.size, first + k);
      if (uplinks) count_record(uplink_counts_.of(r.uplink), r.size, first + k);
    }
    // In the order of the groups' first records in the block.
    area_counts_.move_into(slot.area_totals);
    uplink_counts_.move_into(slot.uplink_totals);
  }

 private:
  GroupCounts area_counts_;
  GroupCounts uplink_counts_;
};

// Adds up a block's records by group for each stretch of dates, on the
// thread that decoded them. A stretch ends where the records go on from a
// later date than its first; any other record of another date is a
// straggler, left to the taker.
class DateTotals {
 public:
  void add_up(const std::uint8_t* bytes, const ScannedRecord* records, std::size_t count,
              std::uint64_t first, bool areas, bool uplinks, Slot& slot) {
    slot.stretches.clear();
    slot.stragglers.clear();
    area_counts_.clear();
    uplink_counts_.clear();
    slot.totals_usable = true;
    std::uint64_t stretch_bytes = received_date_bytes(bytes);
    std::uint64_t stretch_date = date_order(bytes);
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint8_t* raw = bytes + k * STAT_REC_SIZE;
      if (received_date_bytes(raw) != stretch_bytes) [[unlikely]] {
        const std::uint64_t date = date_order(raw);
        // A later date begins a stretch where the next record is not dated
        // before it: a lone record dated later (a wrong clock) does not.
        const bool begins = date > stretch_date &&
                            (k + 1 == count || date_order(bytes + (k + 1) * STAT_REC_SIZE) >= date);
        if (!begins) {
          if (slot.stragglers.size() == MAX_STRAGGLERS) {
            slot.totals_usable = false;
            return;
          }
          slot.stragglers.push_back(static_cast<std::uint32_t>(k));
          continue;
        }
        end_stretch(k, slot);
        area_counts_.forget_places();
        uplink_counts_.forget_places();
        stretch_bytes = received_date_bytes(raw);
        stretch_date = date;
      }
      const ScannedRecord& r = records[k];
      if (r.masked) continue;
      if (areas) count_record(area_counts_.of(r.area), r.size, first + k);
      if (uplinks) count_record(uplink_counts_.of(r.uplink), r.size, first + k);
    }
    end_stretch(count, slot);
    area_counts_.move_into(slot.area_totals);
    uplink_counts_.move_into(slot.uplink_totals);
  }

 private:
  // The received date of the record at raw as one number in the order of
  // year, month and day, whatever their values.
  static std::uint64_t date_order(const std::uint8_t* raw) {
    const rec_date d = decode_rec_date(raw + stat_rec_offset::received);
    return std::uint64_t{d.year} << 32 | std::uint64_t{d.month} << 16 | d.day;
  }

  // The counts of the stretches so far lie one after the other.
  void end_stretch(std::size_t end, Slot& slot) {
    slot.stretches.push_back({static_cast<std::uint32_t>(end),
                              static_cast<std::uint32_t>(area_counts_.size()),
                              static_cast<std::uint32_t>(uplink_counts_.size())});
  }

  GroupCounts area_counts_;
  GroupCounts uplink_counts_;
};

// What a thread needs of its own to read and decode blocks.
struct ScanWorker {
  ScanWorker(ReadableFile& file, std::uint64_t count, KeyDirectory& directory, ScanGroups groups,
             const TextMaker* maker)
      : reader(file, count * STAT_REC_SIZE),
        scanner(directory, groups),
        text(maker != nullptr ? maker->make() : nullptr) {}
  RecordReader reader;
  RecordScanner scanner;
  std::unique_ptr<RecordText> text;
  BlockTotals totals;
  DateTotals date_totals;
};

class Scan {
 public:
  // Reads with a thread for each of files, or on this thread where none
  // can be started; with caller_decodes, this thread reads with the last.
  Scan(std::uint64_t count, KeyDirectory& directory, ScanGroups groups,
       const std::vector<ReadableFile*>& files, const TextMaker* text, FileView* reread,
       bool caller_decodes)
      : count_(count),
        caller_decodes_(caller_decodes),
        reread_(reread),
        blocks_((count + BLOCK_RECORDS - 1) / BLOCK_RECORDS),
        groups_(groups),
        text_(text),
        // Room for every thread's run and one run more, so that none waits
        // for the taker while it keeps up.
        slots_(files.size() == 1 ? 1 : RUN_BLOCKS * (files.size() + 1)) {
    // A small file needs no room for a whole block.
    const auto block_records =
        static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK_RECORDS, count));
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      slots_[k].bytes.resize(block_records * STAT_REC_SIZE);
      slots_[k].records.resize(block_records);
      if (text_ != nullptr) {
        slots_[k].text.resize(block_records * text_->max_bytes);
        slots_[k].text_ends.resize(block_records);
      }
      if (groups_.totals != ScanTotals::none) {
        slots_[k].area_totals.reserve(block_records);
        slots_[k].uplink_totals.reserve(block_records);
        slots_[k].stragglers.reserve(MAX_STRAGGLERS);
      }
      if (groups_.totals == ScanTotals::dates) slots_[k].stretches.reserve(block_records);
    }
    for (ReadableFile* file : files) {
      workers_.push_back(std::make_unique<ScanWorker>(*file, count, directory, groups, text));
    }
  }

  Status take_all(const ScannedBlockTaker& take) {
    WorkerPool pool({.items = blocks_, .window = slots_.size(), .run = RUN_BLOCKS},
                    [this](std::uint64_t k, std::size_t worker) {
                      fill(slots_[k % slots_.size()], k, *workers_[worker]);
                    });
    // On one or two processors this thread decodes too, with the last
    // worker's file and scanner, while the block it takes next is not
    // ready: there a thread more than processors would only take turns.
    const std::size_t threads = workers_.size() - (caller_decodes_ ? 1 : 0);
    std::size_t started = 0;
    if (workers_.size() > 1) {
      try {
        started = pool.start(threads);
      } catch (const std::bad_alloc&) {
        // The threads started, or this one, read the blocks.
      }
    }
    const bool helps = caller_decodes_ && started != 0;
    for (std::uint64_t k = 0; k < blocks_; ++k) {
      if (helps) {
        pool.take_helping(k, workers_.size() - 1);
      } else {
        pool.take(k);
      }
      const Slot& slot = slots_[k % slots_.size()];
      if (!slot.status) return slot.status;
      if (slot.count != 0 && !take(block_of(slot, k))) break;
      if (slot.last) break;
    }
    return Status::ok();
  }

 private:
  ScannedBlock block_of(const Slot& slot, std::uint64_t k) const {
    ScannedBlock block{k * BLOCK_RECORDS, slot.count, slot.bytes.data(), slot.records.data()};
    block.dated_back = slot.dated_back;
    if (text_ != nullptr) {
      block.text = slot.text.data();
      block.text_ends = slot.text_ends.data();
    }
    if (groups_.totals != ScanTotals::none && slot.totals_usable) {
      block.stragglers = slot.stragglers.data();
      block.straggler_count = slot.stragglers.size();
      block.earliest_day = slot.earliest_day;
      block.latest_day = slot.latest_day;
      if (groups_.areas) {
        block.area_totals = slot.area_totals.data();
        block.area_groups = slot.area_totals.size();
      }
      if (groups_.uplinks) {
        block.uplink_totals = slot.uplink_totals.data();
        block.uplink_groups = slot.uplink_totals.size();
      }
      if (groups_.totals == ScanTotals::dates) {
        block.stretches = slot.stretches.data();
        block.stretch_count = slot.stretches.size();
      }
    }
    return block;
  }

  // Reads and decodes block k into slot with worker's reader and scanner,
  // and writes its text with worker's writer. Throws std::bad_alloc when a
  // new group cannot be numbered.
  void fill(Slot& slot, std::uint64_t k, ScanWorker& worker) {
    RecordText* text = worker.text.get();
    slot.status = Status::ok();
    const std::uint64_t first = k * BLOCK_RECORDS;
    const std::size_t records =
        static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK_RECORDS, count_ - first));
    slot.count = worker.reader.read_at(first, records, slot.bytes.data());
    slot.last = slot.count < records;
    if (worker.reader.failure() == RecordReader::Failure::read_error) {
      slot.status = worker.reader.status();
      return;
    }
    if (reread_ != nullptr) reread_->map_ahead(first * STAT_REC_SIZE, slot.count * STAT_REC_SIZE);
    slot.dated_back = worker.scanner.scan(slot.bytes.data(), slot.count, slot.records.data());
    if (slot.count != 0 && groups_.totals == ScanTotals::period) {
      worker.totals.add_up(slot.records.data(), slot.count, first, groups_.areas, groups_.uplinks,
                           slot);
    }
    if (slot.count != 0 && groups_.totals == ScanTotals::dates) {
      worker.date_totals.add_up(slot.bytes.data(), slot.records.data(), slot.count, first,
                                groups_.areas, groups_.uplinks, slot);
    }
    if (text != nullptr) {
      char* const begin = slot.text.data();
      char* end = begin;
      for (std::size_t r = 0; r < slot.count; ++r) {
        end = text->write(slot.bytes.data() + r * STAT_REC_SIZE, end);
        slot.text_ends[r] = static_cast<std::uint32_t>(end - begin);
      }
    }
  }

  const std::uint64_t count_;
  const bool caller_decodes_;
  // Mapped ahead block by block, while the threads wait for the taker: the
  // listings that read it again then meet no pages left to map.
  FileView* const reread_;
  const std::uint64_t blocks_;
  const ScanGroups groups_;
  const TextMaker* text_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<ScanWorker>> workers_;
};

}  // namespace

std::size_t scan_workers() {
  // One processor is left to the thread that takes the blocks, which sets
  // the pace; on two, both decode, one worker and the taker between its
  // blocks (measured faster than one decoder, and than two workers beside
  // the taker). Past eight threads the copies from the system's cache are
  // the bound, and each thread's blocks are memory.
  const std::size_t processors = usable_processors();
  return processors <= 2 ? processors : std::min<std::size_t>(processors - 1, 8);
}

ScanGroups fitted_to_processors(ScanGroups groups) {
  if (usable_processors() <= 2) groups.totals = ScanTotals::none;
  return groups;
}

Status scan_records(ReadableFile& file, std::uint64_t count, KeyDirectory& directory,
                    ScanGroups groups, std::size_t workers, const ScannedBlockTaker& take,
                    const TextMaker* text, FileView* reread) {
  if (count == 0) return Status::ok();
  std::vector<std::unique_ptr<ReadableFile>> more;
  if (workers > 1 && count > BLOCK_RECORDS) {
    for (std::size_t w = 1; w < workers; ++w) {
      Result<std::unique_ptr<ReadableFile>> again = file.reopen();
      if (!again) break;
      more.push_back(std::move(*again));
    }
  }
  std::vector<ReadableFile*> files{&file};
  for (auto& f : more) files.push_back(f.get());
  Scan scan(count, directory, groups, files, text, files.size() > 1 ? reread : nullptr,
            files.size() == 2 && usable_processors() <= 2);
  return scan.take_all(take);
}

}  // namespace orven
