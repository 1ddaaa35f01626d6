// The kept records in their new order, and how they reach the work file.
// Usually only their sort keys are held, and the records are read again
// from ORVEN.STA itself (still open and locked) in the sorted order, each
// given its new date, and its tag upper-cased when masks were given, as it
// is written. Where even the keys and the file cannot be had in memory, a
// record store (the swap file) holds the records as loaded and sorts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/stat_rec.h"
#include "common/worker_pool.h"
#include "maint/record_sort.h"
#include "maint/store/record_store.h"
#include "platform/env.h"

namespace orven {

// Bytes written to the work file at a time.
inline constexpr std::size_t WRITE_BLOCK_BYTES = 1 << 20;

// Records read from the file at a time, and how many such blocks are kept
// at once: the sorted order mostly stays within a few blocks, the records
// of one day coming out in an order of the sort's own.
inline constexpr std::uint32_t VIEW_BLOCK_RECORDS = 400;
inline constexpr std::size_t VIEW_BLOCKS = 32;
inline constexpr std::size_t VIEW_SCRATCH_BYTES = VIEW_BLOCKS * VIEW_BLOCK_RECORDS * STAT_REC_SIZE;

// The records of a file at any position, through a view (FileView) of its
// first `length` bytes, a block at a time: in place where the file is
// mapped, else read into blocks of scratch space of its own. A view that
// maps every page at once takes a while to make: that of a large file is
// made on a thread of its own while the file is read for the keys.
class FileRecords {
 public:
  FileRecords(ReadableFile& file, std::uint64_t length);
  ~FileRecords();
  FileRecords(const FileRecords&) = delete;
  FileRecords& operator=(const FileRecords&) = delete;

  // Takes the scratch blocks and starts making the view; ENOMEM without
  // the blocks.
  Status open();
  // Waits for the view: the reason when it could not be made (status()
  // says so from then on).
  Status ready();
  // The 82 bytes of record `index`, valid until the next call; nullptr when
  // they cannot be had (status() says why).
  const std::uint8_t* record(std::uint32_t index) {
    const std::uint32_t block = index / VIEW_BLOCK_RECORDS;
    Slot& slot = slots_[block % VIEW_BLOCKS];
    if (slot.block != block && !load(block, slot)) return nullptr;
    return slot.data + std::size_t{index - block * VIEW_BLOCK_RECORDS} * STAT_REC_SIZE;
  }
  // Ok while every byte handed out was the file's (a file cut meanwhile
  // gives zeros and an error here): asked after the bytes were used.
  Status status();
  // Gives back the view and the blocks (Windows may not rename over a file
  // that is still open).
  void close();

 private:
  struct Slot {
    std::uint32_t block = UINT32_MAX;
    const std::uint8_t* data = nullptr;
  };

  bool load(std::uint32_t block, Slot& slot);
  void make_view();

  ReadableFile& file_;
  std::uint64_t length_;
  std::unique_ptr<FileView> view_;
  std::unique_ptr<std::uint8_t[]> scratch_;
  Slot slots_[VIEW_BLOCKS];
  Status status_;
  // While the view is made on a thread of its own; stopped before the rest goes.
  std::unique_ptr<WorkerPool> maker_;
};

// A record's share of the check that the records read back are those the
// keys were made from, at the same places: the shares are summed, in any
// order. Its words are weighed apart and mixed, so that a record changed
// anywhere, zeros, or records that changed places change the sum.
inline std::uint64_t record_check(const std::uint8_t* record, std::uint32_t index) {
  constexpr std::uint64_t WEIGHTS[11] = {0x9e3779b97f4a7c15, 0xc2b2ae3d27d4eb4f, 0x165667b19e3779f9,
                                         0xd6e8feb86659fd93, 0xff51afd7ed558ccd, 0xc4ceb9fe1a85ec53,
                                         0x94d049bb133111eb, 0xbf58476d1ce4e5b9, 0x27d4eb2f165667c5,
                                         0x85ebca77c2b2ae63, 0xa0761d6478bd642f};
  std::uint64_t sum = WEIGHTS[10] * (index + std::uint64_t{load_u16(record + 80)} * 0x100000000);
  for (std::size_t k = 0; k < 10; ++k) {
    std::uint64_t word = 0;
    std::memcpy(&word, record + 8 * k, sizeof word);
    sum += word * WEIGHTS[k];
  }
  sum ^= sum >> 31;
  sum *= 0x7fb5d329728ea185;
  return sum ^ (sum >> 27);
}

struct SortedRecords {
  std::uint32_t count = 0;
  // Either the keys (their dates the ones to write, their indices the
  // records' places in the file), with the file to read them back from and
  // the sum of their record_check() as loaded...
  std::unique_ptr<DateKey[]> keys;
  std::unique_ptr<FileRecords> file;
  std::uint64_t check = 0;
  bool upper_case_tags = false;  // as the removal masks see them
  // ...or the store with the records, sorted, as they are to be written.
  std::unique_ptr<record_store> store;

  // Writes the records in their order to `work` through `buffer`
  // (WRITE_BLOCK_BYTES): the write's failure. A record that cannot be read
  // back ends the writing early; read_back() says so.
  Status write(WritableFile& work, std::uint8_t* buffer);

  // After write(): whether every record was read back as it was loaded.
  // The file's view is given back either way.
  enum class ReadBack {
    same,
    unreadable,  // status says why (EIO for a cut file's zeros)
    changed,     // read, but not the records loaded
  };
  ReadBack read_back(Status& status);
  // True when the store lost contents (a swap-file page that failed).
  bool damaged() const { return store != nullptr && store->last_error() != 0; }

 private:
  std::uint64_t read_check_ = 0;  // of the records read back so far
  bool read_all_ = false;
};

}  // namespace orven
