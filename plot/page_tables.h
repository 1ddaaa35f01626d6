// The tables of the web page: the busiest groups of the last 7 days, the
// last 30 days and all time, each with its trend, and the areas that have
// been quiet for 30 days.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/stat_rec.h"
#include "plot/page_traffic.h"

namespace orven {

inline constexpr std::size_t TOP_ROWS = 10;
// A page that lists every quiet area of a large file would bury the rest.
inline constexpr std::size_t QUIET_SHOWN = 100;
inline constexpr std::uint32_t QUIET_DAYS = 30;

enum class TableSpan { last_7_days, last_30_days, all_time };
inline constexpr std::array<TableSpan, 3> TABLE_SPANS = {
    TableSpan::last_7_days, TableSpan::last_30_days, TableSpan::all_time};

struct TableRow {
  std::string name;  // the records' bytes, in their code page
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  // Bytes in each of the last TREND_WEEKS weeks, oldest first.
  std::array<std::uint64_t, TREND_WEEKS> trend{};
};

struct TopTable {
  TableSpan span;
  std::vector<TableRow> rows;  // the busiest by bytes, at most TOP_ROWS
  std::size_t groups = 0;      // with traffic in the span
  std::uint64_t files = 0;     // of every group in the span
  std::uint64_t bytes = 0;
};

// The three tables of one grouping, by TABLE_SPANS.
std::array<TopTable, 3> top_tables(const GroupTables& traffic, rec_date today);

struct QuietArea {
  std::string name;
  rec_date last;  // its latest file's date
};
struct QuietAreas {
  std::vector<QuietArea> shown;  // the most recently quiet first
  std::size_t more = 0;          // beyond QUIET_SHOWN
};

// The areas of all (every month, by area) without a file in the last
// QUIET_DAYS days.
QuietAreas quiet_areas(const Traffic& all, rec_date today);

}  // namespace orven
