/*
 * Splits periods into pixel columns, then goes through each column summing every series for its
 * average and keeping the largest period total. The spans that plan_columns makes are handed to
 * consolidate, which relies on their lying inside values.
 */
#include "plot/columns.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace orven {

std::vector<ColumnSpan> plan_columns(std::size_t periods, std::size_t pixels) {
  const std::size_t count = std::min(periods, pixels);
  std::vector<ColumnSpan> spans(count);
  // With no periods or no pixels, count is 0 and the divisions below are never reached.
  for (std::size_t c = 0; c < count; ++c) {
    // Column c holds [c * periods / count, (c + 1) * periods / count).
    const std::size_t first = c * periods / count;
    // 5 periods on 2 pixels have the bounds 0, 5 / 2 = 2 and 10 / 2 = 5, so the spans are {0, 2}
    // and {2, 3}.
    spans[c] = {first, (c + 1) * periods / count - first};
  }
  return spans;
}

Columns consolidate(const std::vector<std::uint64_t>& values, std::size_t series,
                    std::vector<ColumnSpan> spans) {
  Columns columns;
  columns.series = series;
  columns.spans = std::move(spans);
  columns.average.assign(columns.spans.size() * series, 0.0);
  columns.busiest.assign(columns.spans.size(), 0);
  // The sums only place pixels: doubles, which no total of a file overflows.
  std::vector<double> sums(series);
  for (std::size_t c = 0; c < columns.spans.size(); ++c) {
    const ColumnSpan& span = columns.spans[c];
    std::fill(sums.begin(), sums.end(), 0);
    for (std::size_t p = span.first; p < span.first + span.count; ++p) {
      std::uint64_t total = 0;
      for (std::size_t s = 0; s < series; ++s) {
        const std::uint64_t v = values[p * series + s];
        sums[s] += static_cast<double>(v);
        total = v > UINT64_MAX - total ? UINT64_MAX : total + v;  // saturated: still the top
      }
      columns.busiest[c] = std::max(columns.busiest[c], total);
    }
    for (std::size_t s = 0; s < series; ++s) {
      // A span must hold a period, or this divides by zero; plan_columns ensures it, as count
      // never exceeds periods.
      columns.average[c * series + s] = sums[s] / static_cast<double>(span.count);
    }
    columns.top = std::max(columns.top, columns.busiest[c]);
  }
  return columns;
}

}  // namespace orven
