#include "common/record_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orven {
namespace {

// Records numbered 0, 1, ... in their size field.
std::string numbered_records(std::size_t n) {
  std::string bytes(n * STAT_REC_SIZE, '\0');
  for (std::size_t k = 0; k < n; ++k) {
    stat_rec rec;
    rec.size = static_cast<std::uint32_t>(k);
    rec.received = {1, 8, 1997};
    encode_stat_rec(rec, reinterpret_cast<std::uint8_t*>(bytes.data() + k * STAT_REC_SIZE));
  }
  return bytes;
}

// Bytes in memory; the read numbered fail_at (1 for the first) fails.
class MemoryReadable final : public ReadableFile {
 public:
  explicit MemoryReadable(std::string bytes, int fail_at = 0)
      : bytes_(std::move(bytes)), fail_at_(fail_at) {}
  Result<std::size_t> read(void* buffer, std::size_t n) override {
    if (++reads_ == fail_at_) return Status::error(EIO);
    if (at_ > bytes_.size()) return std::size_t{0};
    n = std::min(n, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  Status seek(std::uint64_t offset) override {
    ++seeks_;
    at_ = static_cast<std::size_t>(offset);
    return Status::ok();
  }
  Result<std::uint64_t> length() override { return static_cast<std::uint64_t>(bytes_.size()); }
  Result<FileIdentity> identity() override { return FileIdentity{}; }
  Status lock() override { return Status::ok(); }
  void close() override {}
  int seeks() const { return seeks_; }

 private:
  std::string bytes_;
  int fail_at_;
  int reads_ = 0;
  int seeks_ = 0;
  std::size_t at_ = 0;
};

struct Outcome {
  std::vector<std::uint32_t> numbers;  // of the records handed out, in order
  RecordReader::Failure failure = RecordReader::Failure::none;
  int error = 0;
  std::uint64_t bytes_read = 0;
};

// Every record that the reader hands out of the first `length` bytes, block
// after block.
Outcome records_of(MemoryReadable& file, std::uint64_t length) {
  Outcome out;
  RecordReader reader(file, length);
  EXPECT_TRUE(reader.ready());
  std::size_t count = 0;
  while (const std::uint8_t* block = reader.next_block(count)) {
    for (std::size_t k = 0; k < count; ++k) {
      out.numbers.push_back(load_u32(block + k * STAT_REC_SIZE + stat_rec_offset::size));
    }
  }
  EXPECT_EQ(reader.failed(), reader.failure() != RecordReader::Failure::none);
  out.failure = reader.failure();
  out.error = reader.status() ? 0 : reader.status().number();
  out.bytes_read = reader.bytes_read();
  return out;
}

std::vector<std::uint32_t> first(std::size_t n, std::size_t from = 0) {
  std::vector<std::uint32_t> numbers(n);
  for (std::size_t k = 0; k < n; ++k) numbers[k] = static_cast<std::uint32_t>(from + k);
  return numbers;
}

TEST(RecordReader, EveryRecordInFileOrderUpToTheLength) {
  const std::size_t n = 2 * BLOCK_RECORDS + 7;
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, n}) {
    MemoryReadable file(numbered_records(n));
    const Outcome got = records_of(file, count * STAT_REC_SIZE);
    EXPECT_EQ(got.failure, RecordReader::Failure::none) << count;
    EXPECT_EQ(got.numbers, first(count)) << count;
  }
}

// How a read falls short: each ends the records at the last whole one, and
// says why, as the tool reports it.
TEST(RecordReader, AShortReadOrAPartialRecordEndsAtTheLastWholeOne) {
  using Failure = RecordReader::Failure;
  const std::string whole = numbered_records(BLOCK_RECORDS + 3);
  struct Case {
    const char* name;
    std::size_t file_bytes;  // of whole, what the file still has
    std::uint64_t length;    // when it was sized
    Failure failure;
    std::size_t records;
  };
  for (const Case c : {
           // It lost its end, and half a record, after it was sized.
           Case{"cut", (BLOCK_RECORDS + 2) * STAT_REC_SIZE + 40, whole.size(), Failure::ended_early,
                BLOCK_RECORDS + 2},
           Case{"cut in the first block", 40, whole.size(), Failure::ended_early, 0},
           // It ends inside a record as it was sized.
           Case{"partial", whole.size() - 30, whole.size() - 30, Failure::partial_record,
                BLOCK_RECORDS + 2},
           Case{"only a partial record", 30, 30, Failure::partial_record, 0},
       }) {
    MemoryReadable file(whole.substr(0, c.file_bytes));
    const Outcome got = records_of(file, c.length);
    EXPECT_EQ(got.failure, c.failure) << c.name;
    EXPECT_EQ(got.numbers, first(c.records)) << c.name;
    EXPECT_EQ(got.bytes_read, c.file_bytes) << c.name;
  }
}

TEST(RecordReader, AReadErrorEndsWithItsStatusAfterTheBlocksBefore) {
  MemoryReadable file(numbered_records(3 * BLOCK_RECORDS), /*fail_at=*/2);
  const Outcome got = records_of(file, 3 * BLOCK_RECORDS * STAT_REC_SIZE);
  EXPECT_EQ(got.failure, RecordReader::Failure::read_error);
  EXPECT_EQ(got.error, EIO);
  EXPECT_EQ(got.numbers, first(BLOCK_RECORDS));
}

// Reads at any position: the records asked for, up to the length and the
// file's end; reads that follow each other make no seek.
TEST(RecordReader, ReadsAtAnyPosition) {
  const std::size_t n = 100;
  MemoryReadable file(numbered_records(n).substr(0, 90 * STAT_REC_SIZE + 10));
  RecordReader reader(file, 95 * STAT_REC_SIZE);
  std::vector<std::uint8_t> to(20 * STAT_REC_SIZE);
  const auto numbers = [&](std::size_t count) {
    std::vector<std::uint32_t> got;
    for (std::size_t k = 0; k < count; ++k) {
      got.push_back(load_u32(to.data() + k * STAT_REC_SIZE + stat_rec_offset::size));
    }
    return got;
  };
  struct Case {
    std::uint64_t first;
    std::size_t count;
    std::size_t read;
    int seeks;  // so far
  };
  for (const Case c : {Case{0, 10, 10, 0}, Case{10, 10, 10, 0}, Case{50, 20, 20, 1},
                       Case{30, 5, 5, 2}, Case{35, 5, 5, 2},
                       // The file was cut inside record 90.
                       Case{85, 20, 5, 3}, Case{95, 5, 0, 3}}) {
    EXPECT_EQ(reader.read_at(c.first, c.count, to.data()), c.read) << c.first;
    EXPECT_EQ(numbers(c.read), first(c.read, c.first)) << c.first;
    EXPECT_EQ(file.seeks(), c.seeks) << c.first;
  }
  EXPECT_EQ(reader.failure(), RecordReader::Failure::ended_early);
}

}  // namespace
}  // namespace orven
