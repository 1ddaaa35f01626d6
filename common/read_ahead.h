// The statistics file read in blocks on a thread of its own, a few blocks
// ahead of the records' processing: the system's copy of the next blocks
// overlaps the work on this one. The reads are exactly those a loop in the
// caller's thread would make (same sizes, same order, the same stop at a
// failed or short read); where no thread can be started, they are made in
// the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"

namespace orven {

class ReadAhead {
 public:
  // Reads the next length bytes of file, in blocks of block_bytes.
  ReadAhead(ReadableFile& file, std::uint64_t length, std::size_t block_bytes);
  // Stops the reading and waits for a read in progress to end.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  struct Block {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;     // bytes read: 0 at the end
    bool short_read = false;  // the file ended early: no block follows
  };
  // The next block, valid until the next call; the failed read's status
  // after a read error (no block follows).
  Result<Block> next();

 private:
  static constexpr std::size_t SLOTS = 8;

  struct Slot {
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    bool short_read = false;
    Status status = Status::ok();
  };

  // Reads the block after the last one into slot; false when no block
  // follows it.
  bool read_block(Slot& slot);
  void read_ahead();

  ReadableFile& file_;
  std::uint64_t remaining_;  // bytes not yet asked for
  std::size_t block_bytes_;
  bool done_ = false;     // without a thread: the last block has been read
  bool holding_ = false;  // with one: the caller holds the block at taken_
  std::vector<Slot> slots_;

  // Shared with the reader thread, under mutex_: slots [taken_, filled_)
  // hold blocks ready to be taken, modulo SLOTS.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t filled_ = 0;
  std::uint64_t taken_ = 0;
  bool finished_ = false;  // no block is put after filled_
  bool stop_ = false;
  std::thread reader_;  // not joinable when the reads are made in the caller's thread
};

}  // namespace orven
