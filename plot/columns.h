// Periods consolidated into columns, as RRDtool does: with more periods
// than the chart has pixels, each pixel is one column of the periods that
// fall in it, showing their average per period and, apart, the busiest of
// them, so that neither a spike nor a dip is lost to aliasing or hidden by
// the average. With fewer periods, a column is a period.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orven {

// Periods [first, first + count) make one column.
struct ColumnSpan {
  std::size_t first = 0;
  std::size_t count = 1;
  friend bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};

// At most `pixels` columns over `periods` periods, every period in exactly
// one, in order, their counts differing by at most one.
std::vector<ColumnSpan> plan_columns(std::size_t periods, std::size_t pixels);

// One panel's values by column: values holds series values per period at
// [period * series + s], as ChartData does.
struct Columns {
  std::vector<ColumnSpan> spans;
  std::size_t series = 0;
  std::vector<double> average;         // per period, at [column * series + s]
  std::vector<std::uint64_t> busiest;  // the largest period total of each column
  std::uint64_t top = 0;               // the largest of busiest

  double average_at(std::size_t column, std::size_t s) const {
    return average[column * series + s];
  }
};
Columns consolidate(const std::vector<std::uint64_t>& values, std::size_t series,
                    std::vector<ColumnSpan> spans);

}  // namespace orven
