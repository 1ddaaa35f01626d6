// The per-record work of the programs' read loop: reading the blocks,
// decoding a record of a read block, and the tag's length and upper-casing
// that every selected record costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "bench/sample_records.h"
#include "common/field_words.h"
#include "common/record_reader.h"
#include "common/stat_rec.h"

namespace orven {
namespace {

// A file held in memory, as the system's cache holds ORVEN.STA.
class MemoryFile final : public ReadableFile {
 public:
  // Keeps a reference, not a copy: bytes must outlive the file.
  explicit MemoryFile(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  Result<std::size_t> read(void* buffer, std::size_t n) override {
    // at_ never passes the size, so the subtraction cannot wrap. Once all bytes are read, n
    // becomes 0 and at_ stays where it is.
    n = std::min(n, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  Result<std::uint64_t> length() override { return std::uint64_t{bytes_.size()}; }
  Result<FileIdentity> identity() override { return FileIdentity{}; }
  Status lock() override { return Status::ok(); }
  void close() override {}

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

void BM_ReadBlocks(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = bench::sample_block(64 * BLOCK_RECORDS);
  for (auto _ : state) {
    // The file's position only moves forward, so each pass needs a new file at position 0 and a
    // new reader on it. The sample bytes are made once, outside the timed loop.
    MemoryFile file(bytes);
    RecordReader reader(file, bytes.size());
    std::size_t records = 0;
    std::size_t count = 0;
    // A null block ends the pass; count is set anew by each call and summed, so that the number of
    // records is used as well.
    while (const std::uint8_t* block = reader.next_block(count)) {
      benchmark::DoNotOptimize(block);
      records += count;
    }
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadBlocks);

void BM_DecodeRecord(benchmark::State& state) {
  const std::vector<std::uint8_t> block = bench::sample_block(BLOCK_RECORDS);
  stat_rec rec;
  for (auto _ : state) {
    for (std::size_t k = 0; k < BLOCK_RECORDS; ++k) {
      decode_stat_rec(block.data() + k * STAT_REC_SIZE, rec);
      benchmark::DoNotOptimize(rec);
    }
  }
  // One item is one record, so the rate is in records per second and compares directly with the
  // benchmark below.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BLOCK_RECORDS));
}
BENCHMARK(BM_DecodeRecord);

void BM_DecodeAndUpperCaseTag(benchmark::State& state) {
  const std::vector<std::uint8_t> block = bench::sample_block(BLOCK_RECORDS);
  stat_rec rec;
  for (auto _ : state) {
    for (std::size_t k = 0; k < BLOCK_RECORDS; ++k) {
      decode_stat_rec(block.data() + k * STAT_REC_SIZE, rec);
      // Only the tag's result is kept from the optimizer here. The time beyond that of
      // BM_DecodeRecord is roughly what the upper-casing adds.
      benchmark::DoNotOptimize(upper_case_tag(rec));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BLOCK_RECORDS));
}
BENCHMARK(BM_DecodeAndUpperCaseTag);

}  // namespace
}  // namespace orven
