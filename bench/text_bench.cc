// The number formatting of the report lines: byte counts with thousands
// separators, as a value (format_thousands) and written into a line
// (write_thousands, right-aligned in ten columns).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "common/text.h"

namespace orven {
namespace {

// Sizes of every magnitude, from a few bytes to past 4 GB.
constexpr std::array<std::uint64_t, 8> VALUES = {
    7, 316, 6636, 949760, 14029867, 166640352, 4294967295u, 72057594037927936u};

void BM_FormatThousands(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::uint64_t value : VALUES) benchmark::DoNotOptimize(format_thousands(value));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(VALUES.size()));
}
BENCHMARK(BM_FormatThousands);

void BM_WriteThousands(benchmark::State& state) {
  char line[64];
  for (auto _ : state) {
    for (const std::uint64_t value : VALUES) {
      benchmark::DoNotOptimize(write_thousands(line, value, 10));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(VALUES.size()));
}
BENCHMARK(BM_WriteThousands);

}  // namespace
}  // namespace orven
