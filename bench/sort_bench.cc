// The maintenance tool's sort of the records by date, over the compact keys
// (date number, position) that -R sorts before it moves any record: dates
// rising with a few records out of order, as real files have them, and
// dates in random order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "maint/record_sort.h"

namespace orven {
namespace {

std::vector<DateKey> keys(std::uint32_t count, bool random_order) {
  std::mt19937 random(8);
  std::vector<DateKey> result(count);
  const date_number first = 735600;  // early 2015; ten years of days follow
  for (std::uint32_t k = 0; k < count; ++k) {
    date_number date = first + static_cast<date_number>(std::uint64_t{k} * 3650 / count);
    if (random_order) {
      date = first + static_cast<date_number>(random() % 3650);
    } else if (random() % 500 == 0) {
      date -= static_cast<date_number>(1 + random() % 30);  // dated back 1 to 30 days
    }
    result[k] = {date, k};
  }
  return result;
}

void BM_SortDateKeys(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  const std::vector<DateKey> input = keys(count, state.range(1) != 0);
  std::vector<DateKey> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = input;
    state.ResumeTiming();
    sort_date_keys(work.data(), count);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_SortDateKeys)
    ->ArgNames({"records", "random"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orven
