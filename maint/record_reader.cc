#include "maint/record_reader.h"

#include <algorithm>
#include <new>

#include "common/stat_rec.h"

namespace orven {

namespace {
constexpr std::size_t BLOCK_BYTES = BLOCK_RECORDS * STAT_REC_SIZE;
// The system copies a file's data into a buffer that starts on a page
// faster: a tenth of the time of -T, which does little else.
constexpr std::align_val_t BLOCK_ALIGNMENT{4096};
}  // namespace

void RecordReader::BlockDelete::operator()(std::uint8_t* block) const {
  ::operator delete[](block, BLOCK_ALIGNMENT);
}

RecordReader::RecordReader(ReadableFile& file, std::uint64_t length)
    : file_(file),
      remaining_(length),
      buffer_(static_cast<std::uint8_t*>(
          ::operator new[](BLOCK_BYTES, BLOCK_ALIGNMENT, std::nothrow))) {}

bool RecordReader::ready_record() {
  if (failed_ || buffer_ == nullptr) return false;
  if (filled_ - offset_ >= STAT_REC_SIZE) return true;
  if (ends_short_) {
    failed_ = true;
    return false;
  }
  return remaining_ > 0 && fill();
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
  count = (filled_ - offset_) / STAT_REC_SIZE;
  offset_ += count * STAT_REC_SIZE;
  return first;
}

bool RecordReader::fill() {
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, BLOCK_BYTES));
  const Result<std::size_t> got = file_.read(buffer_.get(), want);
  offset_ = 0;
  filled_ = 0;
  if (!got) {
    failed_ = true;
    failure_ = Failure::read_error;
    status_ = got.status();
    return false;
  }
  const std::size_t n = got.value();
  bytes_read_ += n;
  if (n < want || n % STAT_REC_SIZE != 0) {
    // The file ends before its length or inside a record: the whole records
    // before that point are still handed out, then the reader fails.
    failure_ = n < want ? Failure::ended_early : Failure::partial_record;
    ends_short_ = true;
    remaining_ = 0;
    filled_ = n - n % STAT_REC_SIZE;
    if (filled_ == 0) failed_ = true;
    return filled_ > 0;
  }
  remaining_ -= n;
  filled_ = n;
  return true;
}

}  // namespace orven
