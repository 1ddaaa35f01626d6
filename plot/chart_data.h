// What the chart shows: the periods, and the series drawn in them, the n
// busiest groups and, when more groups had traffic, "other" for the rest.
// The groups rank by bytes over the whole range, ties by first appearance;
// the table (csv_writer.h) lists every group in that order, unfolded. The
// names are the records' bytes, in their code page: each writer converts
// them for its own format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plot/traffic.h"

namespace orven {

inline constexpr std::string_view OTHER_SERIES = "other";

struct Series {
  std::string name;  // the group's text, or OTHER_SERIES
  bool other = false;
  std::uint64_t files = 0;  // over the whole range
  std::uint64_t bytes = 0;
};

struct ChartData {
  std::vector<Period> periods;
  std::vector<Series> series;  // busiest first, "other" last
  // Series s in period p at [p * series.size() + s].
  std::vector<std::uint64_t> files;
  std::vector<std::uint64_t> bytes;

  std::uint64_t files_at(std::size_t period, std::size_t s) const {
    return files[period * series.size() + s];
  }
  std::uint64_t bytes_at(std::size_t period, std::size_t s) const {
    return bytes[period * series.size() + s];
  }

  struct Total {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
  };
  // Every series together, over the whole range.
  Total total() const {
    Total t;
    for (const Series& s : series) {
      t.files += s.files;
      t.bytes += s.bytes;
    }
    return t;
  }
};

// Every group of traffic, busiest first: by bytes over the whole range, of
// two alike the one that appeared first.
std::vector<group_id> rank_groups(const Traffic& traffic);

// Keeps the keep busiest groups of traffic and folds the rest into "other".
ChartData fold_groups(const Traffic& traffic, std::size_t keep);

}  // namespace orven
