#include "common/read_ahead.h"

#include <algorithm>
#include <system_error>

namespace orven {

ReadAhead::ReadAhead(ReadableFile& file, std::uint64_t length, std::size_t block_bytes)
    : file_(file), remaining_(length), block_bytes_(block_bytes) {
  // The buffers are made here, in the caller's thread, so that a lack of
  // memory shows as the caller's std::bad_alloc.
  const std::size_t slots =
      static_cast<std::size_t>(std::min<std::uint64_t>(SLOTS, length / block_bytes + 1));
  slots_.resize(slots);
  for (Slot& slot : slots_) slot.bytes.resize(block_bytes);
  if (slots < 2) return;  // one block: nothing to read ahead of
  try {
    reader_ = std::thread(&ReadAhead::read_ahead, this);
  } catch (const std::system_error&) {
    // No thread to be had: next() reads each block itself.
  }
}

ReadAhead::~ReadAhead() {
  if (!reader_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

bool ReadAhead::read_block(Slot& slot) {
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, block_bytes_));
  Result<std::size_t> got = file_.read(slot.bytes.data(), want);
  if (!got) {
    slot.status = got.status();
    slot.size = 0;
    return false;
  }
  slot.status = Status::ok();
  slot.size = *got;
  slot.short_read = *got < want;
  remaining_ -= *got;
  return !slot.short_read && remaining_ > 0;
}

void ReadAhead::read_ahead() {
  for (;;) {
    std::uint64_t at;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || filled_ - taken_ < slots_.size(); });
      if (stop_) return;
      at = filled_;
    }
    // The slot at filled_ is the reader's until filled_ moves past it.
    const bool more = read_block(slots_[at % slots_.size()]);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++filled_;
      finished_ = !more;
    }
    changed_.notify_all();
    if (!more) return;
  }
}

Result<ReadAhead::Block> ReadAhead::next() {
  if (!reader_.joinable()) {
    if (done_ || remaining_ == 0) return Block{};
    Slot& slot = slots_[0];
    done_ = !read_block(slot);
    if (!slot.status) return slot.status;
    return Block{slot.bytes.data(), slot.size, slot.short_read};
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // The block taken last goes back to the reader.
  if (holding_) {
    ++taken_;
    holding_ = false;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return filled_ > taken_ || finished_; });
  if (filled_ == taken_) return Block{};  // finished, every block taken
  const Slot& slot = slots_[taken_ % slots_.size()];
  holding_ = true;  // the caller's until the next call
  if (!slot.status) return slot.status;
  return Block{slot.bytes.data(), slot.size, slot.short_read};
}

}  // namespace orven
