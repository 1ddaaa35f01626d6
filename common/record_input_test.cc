/*
 * Tests for_each_record on files held in memory. numbered_records writes each record's index into
 * its size field, MemoryReadable serves the bytes and can fail at a chosen read, and records_of
 * gathers the numbers handed out and the final status. Comparing them with first(n) shows a lost,
 * repeated or misplaced record at once. Sizes are built from BLOCK_RECORDS so that the cases cross
 * from one block to the next.
 */
#include "common/record_input.h"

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
    // Counted before the comparison, so the first read is number 1 and the default fail_at of 0
    // lets them all through.
    if (++reads_ == fail_at_) return Status::error(EIO);
    // At the end of the bytes this gives 0, a short read and not an error.
    n = std::min(n, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  Result<std::uint64_t> length() override { return static_cast<std::uint64_t>(bytes_.size()); }
  Result<FileIdentity> identity() override { return FileIdentity{}; }
  Status lock() override { return Status::ok(); }
  void close() override {}

 private:
  std::string bytes_;
  int fail_at_;
  // read() may run on ReadAhead's thread, which is joined before for_each_record returns, so no
  // lock is needed.
  int reads_ = 0;
  std::size_t at_ = 0;
};

struct Outcome {
  std::vector<std::uint32_t> numbers;  // of the records handed out, in order
  int error = 0;
};

// Every record for_each_record hands out, up to stop_after records (the
// last one handed out then stops) and up to blocks blocks.
Outcome records_of(MemoryReadable& file, std::size_t count, std::size_t stop_after = SIZE_MAX,
                   std::size_t blocks = SIZE_MAX) {
  Outcome out;
  // With blocks at 2, the check sees 0 and 1, then refuses at 2, before a third block is taken.
  std::size_t blocks_taken = 0;
  const Status status = for_each_record(
      file, count,
      [&](stat_rec& rec) {
        out.numbers.push_back(rec.size);
        // The record is stored before the test, so a stop_after of 5 keeps the numbers 0 to 4.
        return out.numbers.size() < stop_after;
      },
      [&] { return blocks_taken++ < blocks; });
  out.error = status ? 0 : status.number();
  return out;
}

std::vector<std::uint32_t> first(std::size_t n) {
  std::vector<std::uint32_t> numbers(n);
  for (std::size_t k = 0; k < n; ++k) numbers[k] = static_cast<std::uint32_t>(k);
  return numbers;
}

TEST(ForEachRecord, EveryRecordInFileOrderUpToTheCount) {
  // 3207 records: two full blocks and a last one of 7.
  const std::size_t n = 2 * BLOCK_RECORDS + 7;
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, n}) {
    MemoryReadable file(numbered_records(n));
    const Outcome got = records_of(file, count);
    EXPECT_EQ(got.error, 0) << count;
    EXPECT_EQ(got.numbers, first(count)) << count;
  }
}

TEST(ForEachRecord, AShortReadEndsTheRecordsAtTheLastWholeOne) {
  // The file lost its end (and half a record) after it was sized.
  MemoryReadable file(
      numbered_records(BLOCK_RECORDS + 3).substr(0, (BLOCK_RECORDS + 2) * STAT_REC_SIZE + 40));
  // The second read asks for 3 records and gets 2 and 40 bytes; the division by the record size
  // drops those 40.
  const Outcome got = records_of(file, BLOCK_RECORDS + 3);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(got.numbers, first(BLOCK_RECORDS + 2));
}

TEST(ForEachRecord, AReadErrorEndsWithItsStatusAfterTheBlocksBefore) {
  MemoryReadable file(numbered_records(3 * BLOCK_RECORDS), /*fail_at=*/2);
  const Outcome got = records_of(file, 3 * BLOCK_RECORDS);
  EXPECT_EQ(got.error, EIO);
  EXPECT_EQ(got.numbers, first(BLOCK_RECORDS));
}

TEST(ForEachRecord, TheCallerStopsAtARecordOrBeforeABlock) {
  MemoryReadable at_record(numbered_records(3 * BLOCK_RECORDS));
  EXPECT_EQ(records_of(at_record, 3 * BLOCK_RECORDS, /*stop_after=*/5).numbers, first(5));
  // A new file, because the run before has moved the first one's read position.
  MemoryReadable before_block(numbered_records(3 * BLOCK_RECORDS));
  const Outcome got = records_of(before_block, 3 * BLOCK_RECORDS, SIZE_MAX, /*blocks=*/2);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(got.numbers, first(2 * BLOCK_RECORDS));
}

}  // namespace
}  // namespace orven
