#include "maint/sorted_records.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "maint/record_edits.h"

namespace orven {

namespace {

constexpr std::size_t VIEW_BLOCK_BYTES = std::size_t{VIEW_BLOCK_RECORDS} * STAT_REC_SIZE;
// The view of a smaller file is made at once: a thread would cost more.
constexpr std::uint64_t VIEW_MADE_HERE_BYTES = 1 << 20;

Status write_from_store(WritableFile& work, record_store& store, std::uint32_t count,
                        std::uint8_t* buffer) {
  std::size_t used = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (used + STAT_REC_SIZE > WRITE_BLOCK_BYTES) {
      if (Status written = work.write(buffer, used); !written) return written;
      used = 0;
    }
    store.get(k, buffer + used);
    used += STAT_REC_SIZE;
  }
  return used > 0 ? work.write(buffer, used) : Status::ok();
}

// The work file written on a thread of its own, one block behind the one
// being gathered: the system's copy of a block overlaps the reading of the
// next. For a single block, or without a second buffer or a thread, each
// block is written at once.
class WriteBehind {
 public:
  WriteBehind(WritableFile& work, std::uint8_t* buffer, std::uint64_t bytes)
      : work_(work), first_(buffer), filling_(buffer) {
    if (bytes <= WRITE_BLOCK_BYTES) return;
    second_.reset(new (std::nothrow) std::uint8_t[WRITE_BLOCK_BYTES]);
    if (second_ == nullptr) return;
    try {
      writer_ = std::thread(&WriteBehind::write_blocks, this);
    } catch (const std::system_error&) {
      // Written in this thread instead.
    }
  }
  ~WriteBehind() { static_cast<void>(finish()); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The buffer to fill, WRITE_BLOCK_BYTES long.
  std::uint8_t* buffer() const { return filling_; }

  // Hands the first `used` bytes of buffer() over to be written, and makes
  // the other buffer buffer(). The failure of a write so far: after one,
  // nothing more is written.
  Status hand_over(std::size_t used) {
    if (!writer_.joinable()) {
      if (status_) status_ = work_.write(filling_, used);
      return status_;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return pending_ == nullptr; });
      if (!status_) return status_;
      pending_ = filling_;
      pending_used_ = used;
    }
    changed_.notify_all();
    filling_ = filling_ == first_ ? second_.get() : first_;
    return Status::ok();
  }

  // Waits until everything handed over is written: the failure, if any.
  Status finish() {
    if (writer_.joinable()) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return pending_ == nullptr; });
        stop_ = true;
      }
      changed_.notify_all();
      writer_.join();
    }
    return status_;
  }

 private:
  void write_blocks() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return pending_ != nullptr || stop_; });
      if (pending_ == nullptr) return;
      const std::uint8_t* block = pending_;
      const std::size_t used = pending_used_;
      lock.unlock();
      const Status written = status_ ? work_.write(block, used) : Status::ok();
      lock.lock();
      if (!written) status_ = written;
      pending_ = nullptr;
      changed_.notify_all();
    }
  }

  WritableFile& work_;
  std::uint8_t* first_;
  std::unique_ptr<std::uint8_t[]> second_;
  std::uint8_t* filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint8_t* pending_ = nullptr;  // handed over, not yet written
  std::size_t pending_used_ = 0;
  bool stop_ = false;
  Status status_;
  std::thread writer_;
};

}  // namespace

FileRecords::FileRecords(ReadableFile& file, std::uint64_t length) : file_(file), length_(length) {}

FileRecords::~FileRecords() {
  if (maker_.joinable()) maker_.join();
}

Status FileRecords::open() {
  scratch_.reset(new (std::nothrow) std::uint8_t[VIEW_SCRATCH_BYTES]);
  if (scratch_ == nullptr) return Status::error(ENOMEM);
  if (length_ > VIEW_MADE_HERE_BYTES) {
    try {
      maker_ = std::thread(&FileRecords::make_view, this);
      return Status::ok();
    } catch (const std::system_error&) {
      // Made here and now instead.
    }
  }
  make_view();
  return Status::ok();
}

void FileRecords::make_view() {
  Result<std::unique_ptr<FileView>> made = file_.view(length_);
  if (!made) {
    status_ = made.status();
  } else {
    view_ = std::move(made.value());
  }
}

Status FileRecords::ready() {
  if (maker_.joinable()) maker_.join();
  return status_;
}

bool FileRecords::load(std::uint32_t block, Slot& slot) {
  if (!status_ || view_ == nullptr) return false;
  const std::uint64_t offset = std::uint64_t{block} * VIEW_BLOCK_BYTES;
  const auto n =
      static_cast<std::size_t>(std::min<std::uint64_t>(VIEW_BLOCK_BYTES, length_ - offset));
  std::uint8_t* scratch =
      scratch_.get() + static_cast<std::size_t>(&slot - slots_) * VIEW_BLOCK_BYTES;
  const std::uint8_t* data = view_->bytes(offset, n, scratch);
  if (data == nullptr) {
    const Status why = view_->status();
    status_ = why ? Status::error(EIO) : why;
    return false;
  }
  slot.block = block;
  slot.data = data;
  return true;
}

Status FileRecords::status() {
  if (const Status made = ready(); !made) return made;
  if (status_ && view_ != nullptr) status_ = view_->status();
  return status_;
}

void FileRecords::close() {
  static_cast<void>(ready());
  view_.reset();
  scratch_.reset();
  for (Slot& slot : slots_) slot = Slot{};
}

Status SortedRecords::write(WritableFile& work, std::uint8_t* buffer) {
  if (store != nullptr) return write_from_store(work, *store, count, buffer);
  if (keys == nullptr || count == 0) return Status::ok();
  // Nothing is written without the view: read_back() has the reason.
  if (!file->ready()) return Status::ok();
  WriteBehind out(work, buffer, std::uint64_t{count} * STAT_REC_SIZE);
  std::uint8_t* block = out.buffer();
  std::size_t used = 0;
  KeptRecordEdits edits(upper_case_tags);
  read_check_ = 0;
  read_all_ = false;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (used + STAT_REC_SIZE > WRITE_BLOCK_BYTES) {
      if (Status handed = out.hand_over(used); !handed) return handed;
      block = out.buffer();
      used = 0;
    }
    const DateKey key = keys[k];
    const std::uint8_t* from = file->record(key.index);
    // The rest is not written: read_back() has the reason.
    if (from == nullptr) return out.finish();
    read_check_ += record_check(from, key.index);
    std::uint8_t* to = block + used;
    std::memcpy(to, from, STAT_REC_SIZE);
    edits.apply(to, key.date);
    used += STAT_REC_SIZE;
  }
  read_all_ = true;
  if (used > 0) {
    if (Status handed = out.hand_over(used); !handed) return handed;
  }
  return out.finish();
}

SortedRecords::ReadBack SortedRecords::read_back(Status& status) {
  status = Status::ok();
  if (file == nullptr) return ReadBack::same;
  status = count > 0 ? file->status() : Status::ok();
  file->close();
  if (count == 0) return ReadBack::same;
  if (!status) return ReadBack::unreadable;
  if (!read_all_) {
    status = Status::error(EIO);
    return ReadBack::unreadable;
  }
  return read_check_ == check ? ReadBack::same : ReadBack::changed;
}

}  // namespace orven
