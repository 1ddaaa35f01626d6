/*
 * Hands out whole records, either in order from a block buffer or from a given position into the
 * caller's memory. next() and next_block() go through ready_record(), which calls fill() once the
 * buffer is used up; fill() and read_at() share read_bytes(), which seeks only when the file is
 * not at the wanted offset. Both ways share position_, so a read_at() also moves the place where
 * fill() goes on.
 */
#include "common/record_reader.h"

#include <algorithm>
#include <new>

namespace orven {

namespace {
// A multiple of the record size, so no record is split between two full blocks.
constexpr std::size_t BLOCK_BYTES = BLOCK_RECORDS * STAT_REC_SIZE;
// The system copies a file's data into a buffer that starts on a page
// faster: a tenth of the time of orvenmnt -T, which does little else.
constexpr std::align_val_t BLOCK_ALIGNMENT{4096};
}  // namespace

// Memory from the aligned new[] must go back through delete[] with the same alignment.
void RecordReader::BlockDelete::operator()(std::uint8_t* block) const {
  ::operator delete[](block, BLOCK_ALIGNMENT);
}

RecordReader::RecordReader(ReadableFile& file, std::uint64_t length)
    : file_(file), length_(length) {}

bool RecordReader::ready() {
  // Tried once only: after a failed allocation the reader stays not ready.
  if (!buffer_tried_) {
    buffer_tried_ = true;
    buffer_.reset(
        static_cast<std::uint8_t*>(::operator new[](BLOCK_BYTES, BLOCK_ALIGNMENT, std::nothrow)));
  }
  return buffer_ != nullptr;
}

std::size_t RecordReader::read_bytes(std::uint64_t offset, std::size_t want, std::uint8_t* to) {
  if (position_ != offset) {
    if (const Status moved = file_.seek(offset); !moved) {
      failure_ = Failure::read_error;
      status_ = moved;
      return 0;
    }
    position_ = offset;
  }
  const Result<std::size_t> got = file_.read(to, want);
  if (!got) {
    failure_ = Failure::read_error;
    status_ = got.status();
    return 0;
  }
  const std::size_t n = got.value();
  position_ += n;
  bytes_read_ += n;
  if (n < want) failure_ = Failure::ended_early;
  return n;
}

std::size_t RecordReader::read_at(std::uint64_t first, std::size_t count, std::uint8_t* to) {
  const std::uint64_t offset = first * STAT_REC_SIZE;
  if (offset >= length_) return 0;
  // Cut to whole records: with 200 bytes left and a count of 5, 164 bytes are asked for.
  const auto want = static_cast<std::size_t>(
      std::min<std::uint64_t>(count, (length_ - offset) / STAT_REC_SIZE) * STAT_REC_SIZE);
  const std::size_t n = read_bytes(offset, want, to);
  if (n < want) failed_ = true;
  return n / STAT_REC_SIZE;
}

bool RecordReader::ready_record() {
  if (failed_ || !ready()) return false;
  if (filled_ - offset_ >= STAT_REC_SIZE) return true;
  // The failure shows only now, after the whole records before the cut were handed out.
  if (ends_short_) {
    failed_ = true;
    return false;
  }
  return position_ < length_ && fill();
}

std::uint8_t* RecordReader::next() {
  if (!ready_record()) return nullptr;
  std::uint8_t* record = buffer_.get() + offset_;
  offset_ += STAT_REC_SIZE;
  return record;
}

std::uint8_t* RecordReader::next_block(std::size_t& count) {
  count = 0;
  if (!ready_record()) return nullptr;
  std::uint8_t* first = buffer_.get() + offset_;
  // After three calls of next() on a full block, this is 1597.
  count = (filled_ - offset_) / STAT_REC_SIZE;
  offset_ += count * STAT_REC_SIZE;
  return first;
}

bool RecordReader::fill() {
  const auto want =
      static_cast<std::size_t>(std::min<std::uint64_t>(length_ - position_, BLOCK_BYTES));
  const std::size_t n = read_bytes(position_, want, buffer_.get());
  offset_ = 0;
  filled_ = 0;
  // read_bytes() returns 0 both for an error and at the file's end; failure_ tells them apart.
  if (failure_ == Failure::read_error) {
    failed_ = true;
    return false;
  }
  if (n < want || n % STAT_REC_SIZE != 0) {
    // The file ends before its length or inside a record: the whole records
    // before that point are still handed out, then the reader fails.
    if (n == want) failure_ = Failure::partial_record;
    ends_short_ = true;
    // Of a last block of 200 bytes, 164 are kept.
    filled_ = n - n % STAT_REC_SIZE;
    if (filled_ == 0) failed_ = true;
    return filled_ > 0;
  }
  filled_ = n;
  return true;
}

}  // namespace orven
