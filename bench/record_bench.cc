// The per-record work of the analyser's read loop: decoding a record of a
// read block, and the tag's length and upper-casing that every selected
// record costs.
#include <benchmark/benchmark.h>

#include "bench/sample_records.h"
#include "common/field_words.h"
#include "common/record_input.h"
#include "common/stat_rec.h"

namespace orven {
namespace {

void BM_DecodeRecord(benchmark::State& state) {
  const std::vector<std::uint8_t> block = bench::sample_block(BLOCK_RECORDS);
  stat_rec rec;
  for (auto _ : state) {
    for (std::size_t k = 0; k < BLOCK_RECORDS; ++k) {
      decode_stat_rec(block.data() + k * STAT_REC_SIZE, rec);
      benchmark::DoNotOptimize(rec);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BLOCK_RECORDS));
}
BENCHMARK(BM_DecodeRecord);

void BM_DecodeAndUpperCaseTag(benchmark::State& state) {
  const std::vector<std::uint8_t> block = bench::sample_block(BLOCK_RECORDS);
  stat_rec rec;
  for (auto _ : state) {
    for (std::size_t k = 0; k < BLOCK_RECORDS; ++k) {
      decode_stat_rec(block.data() + k * STAT_REC_SIZE, rec);
      benchmark::DoNotOptimize(upper_case_tag(rec));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BLOCK_RECORDS));
}
BENCHMARK(BM_DecodeAndUpperCaseTag);

}  // namespace
}  // namespace orven
