#include "common/record_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orven {

void RecordScanner::scan(const std::uint8_t* raw, std::size_t count, ScannedRecord* out) {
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
    r.masked = false;
    if (uplinks_) {
      const node_addr addr = decode_node_addr(rec + stat_rec_offset::uplink);
      r.uplink = keys_.uplink_id(addr, hash_of(addr));
      if (uplink_masks_) r.masked = keys_.uplink(r.uplink).masked;
    }
    if (areas_) {
      PendingArea& next = pending_[k % AHEAD];
      std::size_t length;
      next.key = upper_key_of(rec + stat_rec_offset::areatag, length, next.hash);
      next.length = static_cast<std::uint8_t>(length);
      keys_.prefetch_area(next.hash);
    }
  }
}

namespace {

// A thread reads this many blocks in a row: a seek for every run, not for
// every block, and a small file is read by one thread as it would be
// without threads.
constexpr std::uint64_t RUN_BLOCKS = 2;

// A block's place in the ring of blocks being read, decoded or taken.
struct Slot {
  std::vector<std::uint8_t> bytes;
  std::vector<ScannedRecord> records;
  std::vector<char> text;  // with a TextMaker
  std::vector<std::uint32_t> text_ends;
  std::vector<GroupTotal> area_totals;  // with totals
  std::vector<GroupTotal> uplink_totals;
  std::vector<std::uint32_t> stragglers;
  bool totals_usable = false;
  day_number earliest_day = 0;
  day_number latest_day = 0;
  std::uint32_t dated_back = 0;
  // Under mutex: the block the slot is for, and whether it is done.
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t block = 0;
  bool ready = false;
  // Set with ready.
  std::size_t count = 0;
  bool last = false;  // the read fell short: no block follows
  Status status = Status::ok();
  std::exception_ptr error;
};

// A block with more records dated before its first is taken record by record.
constexpr std::size_t MAX_STRAGGLERS = 64;

// Adds up a block's records by group, on the thread that decoded them.
class BlockTotals {
 public:
  void add_up(const ScannedRecord* records, std::size_t count, std::uint64_t first, bool areas,
              bool uplinks, Slot& slot) {
    slot.earliest_day = records[0].day;
    slot.latest_day = records[0].day;
    slot.dated_back = 0;
    slot.area_totals.clear();
    slot.uplink_totals.clear();
    if (++generation_ == 0) {  // a new count of blocks: no place is of this one
      std::fill(area_seen_.begin(), area_seen_.end(), 0);
      std::fill(uplink_seen_.begin(), uplink_seen_.end(), 0);
      generation_ = 1;
    }
    slot.stragglers.clear();
    slot.totals_usable = true;
    for (std::size_t k = 0; k < count; ++k) {
      const ScannedRecord& r = records[k];
      slot.latest_day = std::max(slot.latest_day, r.day);
      if (k > 0 && r.day < records[k - 1].day) ++slot.dated_back;
      if (r.masked) continue;
      if (r.day < slot.earliest_day) {
        // Dated before the block's first record, perhaps before the period:
        // left to the taker, which knows.
        if (slot.stragglers.size() == MAX_STRAGGLERS) slot.totals_usable = false;
        if (slot.totals_usable) slot.stragglers.push_back(static_cast<std::uint32_t>(k));
        continue;
      }
      if (areas) add(r.area, r.size, first + k, area_seen_, area_place_, slot.area_totals);
      if (uplinks) {
        add(r.uplink, r.size, first + k, uplink_seen_, uplink_place_, slot.uplink_totals);
      }
    }
  }

 private:
  void add(std::uint32_t id, std::uint32_t size, std::uint64_t index,
           std::vector<std::uint32_t>& seen, std::vector<std::uint32_t>& place,
           std::vector<GroupTotal>& totals) {
    if (id >= seen.size()) {
      seen.resize(std::max<std::size_t>(2 * seen.size(), id + 256), 0);
      place.resize(seen.size());
    }
    if (seen[id] != generation_) {
      seen[id] = generation_;
      place[id] = static_cast<std::uint32_t>(totals.size());
      totals.push_back({id, 0, 0, 0});
    }
    GroupTotal& total = totals[place[id]];
    ++total.files;
    total.bytes += size;
    total.last = index;
  }

  std::uint32_t generation_ = 0;
  std::vector<std::uint32_t> area_seen_;  // generation_ for the groups of this block
  std::vector<std::uint32_t> area_place_;
  std::vector<std::uint32_t> uplink_seen_;
  std::vector<std::uint32_t> uplink_place_;
};

class Scan {
 public:
  Scan(std::uint64_t count, KeyDirectory& directory, ScanGroups groups, std::size_t slots,
       const TextMaker* text)
      : count_(count),
        blocks_((count + BLOCK_RECORDS - 1) / BLOCK_RECORDS),
        directory_(directory),
        groups_(groups),
        text_(text),
        slots_(slots) {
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
      if (groups_.totals) {
        slots_[k].area_totals.reserve(block_records);
        slots_[k].uplink_totals.reserve(block_records);
        slots_[k].stragglers.reserve(MAX_STRAGGLERS);
      }
      slots_[k].block = k;
    }
  }
  ~Scan() { stop(); }

  // Starts a thread for each file; false when none could be started.
  bool start(std::vector<std::unique_ptr<ReadableFile>>& owned, ReadableFile& first) {
    std::vector<ReadableFile*> files{&first};
    for (auto& f : owned) files.push_back(f.get());
    for (ReadableFile* f : files) {
      try {
        threads_.emplace_back(&Scan::work, this, f);
      } catch (...) {
        break;
      }
    }
    return !threads_.empty();
  }

  Status take_all(const ScannedBlockTaker& take) {
    Status result = Status::ok();
    std::exception_ptr error;
    for (std::uint64_t k = 0; k < blocks_; ++k) {
      Slot& slot = slots_[k % slots_.size()];
      {
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.changed.wait(lock, [&] { return slot.ready; });
      }
      if (slot.error) {
        error = slot.error;
        break;
      }
      if (!slot.status) {
        result = slot.status;
        break;
      }
      bool more = true;
      if (slot.count != 0) {
        try {
          more = take(block_of(slot, k));
        } catch (...) {
          error = std::current_exception();
          break;
        }
      }
      if (!more || slot.last) break;
      {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.ready = false;
        slot.block = k + slots_.size();
      }
      slot.changed.notify_all();
    }
    stop();
    if (error) std::rethrow_exception(error);
    return result;
  }

  // Without threads: each block read and decoded here, then taken.
  Status take_in_turn(ReadableFile& file, const ScannedBlockTaker& take) {
    RecordScanner scanner(directory_, groups_);
    std::unique_ptr<RecordText> text = text_ != nullptr ? text_->make() : nullptr;
    BlockTotals totals;
    Slot& slot = slots_[0];
    std::uint64_t position = 0;
    for (std::uint64_t k = 0; k < blocks_; ++k) {
      fill(slot, k, file, position, scanner, text.get(), totals);
      if (slot.error) std::rethrow_exception(slot.error);
      if (!slot.status) return slot.status;
      if (slot.count != 0 && !take(block_of(slot, k))) break;
      if (slot.last) break;
    }
    return Status::ok();
  }

 private:
  void stop() {
    stop_ = true;
    for (Slot& slot : slots_) {
      { std::lock_guard<std::mutex> lock(slot.mutex); }  // a waiter sees stop_ at its next check
      slot.changed.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  void work(ReadableFile* file) {
    std::uint64_t position = 0;
    std::unique_ptr<RecordScanner> scanner;
    std::unique_ptr<RecordText> text;
    std::unique_ptr<BlockTotals> totals;
    try {
      scanner = std::make_unique<RecordScanner>(directory_, groups_);
      if (text_ != nullptr) text = text_->make();
      totals = std::make_unique<BlockTotals>();
    } catch (...) {
      return;  // the others read its blocks
    }
    for (;;) {
      const std::uint64_t run = next_.fetch_add(1);
      if (run >= (blocks_ + RUN_BLOCKS - 1) / RUN_BLOCKS) return;
      const std::uint64_t end = std::min(blocks_, (run + 1) * RUN_BLOCKS);
      for (std::uint64_t k = run * RUN_BLOCKS; k < end; ++k) {
        Slot& slot = slots_[k % slots_.size()];
        {
          std::unique_lock<std::mutex> lock(slot.mutex);
          slot.changed.wait(lock, [&] { return stop_ || (slot.block == k && !slot.ready); });
          if (stop_) return;
        }
        fill(slot, k, *file, position, *scanner, text.get(), *totals);
        // Once ready, the slot is the taker's, and then another thread's.
        const bool ends = !slot.status || slot.error || slot.last;
        {
          std::lock_guard<std::mutex> lock(slot.mutex);
          slot.ready = true;
        }
        slot.changed.notify_all();
        if (ends) return;
      }
    }
  }

  ScannedBlock block_of(const Slot& slot, std::uint64_t k) const {
    ScannedBlock block{k * BLOCK_RECORDS, slot.count, slot.bytes.data(), slot.records.data()};
    if (text_ != nullptr) {
      block.text = slot.text.data();
      block.text_ends = slot.text_ends.data();
    }
    if (groups_.totals && slot.totals_usable) {
      block.stragglers = slot.stragglers.data();
      block.straggler_count = slot.stragglers.size();
      block.earliest_day = slot.earliest_day;
      block.latest_day = slot.latest_day;
      block.dated_back = slot.dated_back;
      if (groups_.areas) {
        block.area_totals = slot.area_totals.data();
        block.area_groups = slot.area_totals.size();
      }
      if (groups_.uplinks) {
        block.uplink_totals = slot.uplink_totals.data();
        block.uplink_groups = slot.uplink_totals.size();
      }
    }
    return block;
  }

  // Reads and decodes block k into slot, and writes its text with text;
  // position is where file's reads go on.
  void fill(Slot& slot, std::uint64_t k, ReadableFile& file, std::uint64_t& position,
            RecordScanner& scanner, RecordText* text, BlockTotals& totals) {
    slot.count = 0;
    slot.last = false;
    slot.status = Status::ok();
    slot.error = nullptr;
    const std::uint64_t first = k * BLOCK_RECORDS;
    const std::size_t records =
        static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK_RECORDS, count_ - first));
    const std::uint64_t offset = first * STAT_REC_SIZE;
    if (position != offset) {
      slot.status = file.seek(offset);
      if (!slot.status) return;
      position = offset;
    }
    Result<std::size_t> got = file.read(slot.bytes.data(), records * STAT_REC_SIZE);
    if (!got) {
      slot.status = got.status();
      return;
    }
    position += *got;
    slot.count = *got / STAT_REC_SIZE;
    slot.last = slot.count < records;
    try {
      scanner.scan(slot.bytes.data(), slot.count, slot.records.data());
      if (groups_.totals && slot.count != 0) {
        totals.add_up(slot.records.data(), slot.count, k * BLOCK_RECORDS, groups_.areas,
                      groups_.uplinks, slot);
      }
      if (text != nullptr) {
        char* const begin = slot.text.data();
        char* end = begin;
        for (std::size_t r = 0; r < slot.count; ++r) {
          end = text->write(slot.bytes.data() + r * STAT_REC_SIZE, end);
          slot.text_ends[r] = static_cast<std::uint32_t>(end - begin);
        }
      }
    } catch (...) {
      slot.error = std::current_exception();
    }
  }

  const std::uint64_t count_;
  const std::uint64_t blocks_;
  KeyDirectory& directory_;
  const ScanGroups groups_;
  const TextMaker* text_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace

std::size_t scan_workers() {
  // One processor is left to the thread that takes the blocks, which sets
  // the pace; on two, both decode (measured faster than one). Past eight
  // threads the copies from the system's cache are the bound, and each
  // thread's blocks are memory.
  const std::size_t processors = usable_processors();
  return processors <= 2 ? processors : std::min<std::size_t>(processors - 1, 8);
}

Status scan_records(ReadableFile& file, std::uint64_t count, KeyDirectory& directory,
                    ScanGroups groups, std::size_t workers, const ScannedBlockTaker& take,
                    const TextMaker* text) {
  if (count == 0) return Status::ok();
  std::vector<std::unique_ptr<ReadableFile>> more;
  if (workers > 1 && count > BLOCK_RECORDS) {
    for (std::size_t w = 1; w < workers; ++w) {
      Result<std::unique_ptr<ReadableFile>> again = file.reopen();
      if (!again) break;
      more.push_back(std::move(*again));
    }
  }
  const std::size_t threads = more.size() + 1;
  if (threads == 1) {
    Scan scan(count, directory, groups, 1, text);
    return scan.take_in_turn(file, take);
  }
  // Room for every thread's run and one run more, so that none waits for
  // the taker while it keeps up.
  Scan scan(count, directory, groups, RUN_BLOCKS * (threads + 1), text);
  if (!scan.start(more, file)) return scan.take_in_turn(file, take);
  return scan.take_all(take);
}

}  // namespace orven
