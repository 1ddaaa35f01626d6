#include "maint/sorted_records.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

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
      : work_(work), buffers_{buffer, buffer} {
    if (bytes <= WRITE_BLOCK_BYTES) return;
    second_.reset(new (std::nothrow) std::uint8_t[WRITE_BLOCK_BYTES]);
    if (second_ == nullptr) return;
    // Block k is written from buffers_[k % 2] once hand_over() opens it.
    writer_ = std::make_unique<WorkerPool>(
        WorkerPool::Shape{.items = UINT64_MAX, .window = 2, .opened = false},
        [this](std::uint64_t k, std::size_t) {
          written_[k % 2] = work_.write(buffers_[k % 2], used_[k % 2]);
        });
    if (writer_->start(1) == 0) {
      writer_.reset();  // written in this thread instead
      return;
    }
    buffers_[1] = second_.get();
  }
  ~WriteBehind() { static_cast<void>(finish()); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The buffer to fill, WRITE_BLOCK_BYTES long.
  std::uint8_t* buffer() const { return buffers_[handed_ % 2]; }

  // Hands the first `used` bytes of buffer() over to be written, and makes
  // the other buffer buffer(). The failure of a write so far: after one,
  // nothing more is written.
  Status hand_over(std::size_t used) {
    if (writer_ == nullptr) {
      if (status_) status_ = work_.write(buffers_[0], used);
      return status_;
    }
    // The block before is written first: its buffer is filled next.
    take_written();
    if (!status_) return status_;
    used_[handed_ % 2] = used;
    writer_->open(++handed_);
    return Status::ok();
  }

  // Waits until everything handed over is written: the failure, if any.
  Status finish() {
    take_written();
    writer_.reset();
    return status_;
  }

 private:
  // Waits for the block handed over last, and takes its failure.
  void take_written() {
    if (writer_ == nullptr || taken_ == handed_) return;
    writer_->take(taken_);
    if (status_) status_ = written_[taken_ % 2];
    ++taken_;
  }

  WritableFile& work_;
  std::unique_ptr<std::uint8_t[]> second_;
  std::uint8_t* buffers_[2];
  std::size_t used_[2] = {0, 0};
  Status written_[2];
  std::uint64_t handed_ = 0;  // blocks handed over
  std::uint64_t taken_ = 0;   // of those, known to be written
  Status status_;
  std::unique_ptr<WorkerPool> writer_;  // with a second buffer and a thread
};

}  // namespace

FileRecords::FileRecords(ReadableFile& file, std::uint64_t length) : file_(file), length_(length) {}

FileRecords::~FileRecords() {
  maker_.reset();
}

Status FileRecords::open() {
  scratch_.reset(new (std::nothrow) std::uint8_t[VIEW_SCRATCH_BYTES]);
  if (scratch_ == nullptr) return Status::error(ENOMEM);
  if (length_ > VIEW_MADE_HERE_BYTES) {
    maker_ = std::make_unique<WorkerPool>(WorkerPool::Shape{.items = 1},
                                          [this](std::uint64_t, std::size_t) { make_view(); });
    if (maker_->start(1) == 1) return Status::ok();
    maker_.reset();  // made here and now instead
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
  if (maker_ != nullptr) {
    maker_->take(0);
    maker_.reset();
  }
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
