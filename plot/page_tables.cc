/*
 * Builds the page's tables from traffic already summed into periods. top_tables adds up each group
 * over a span, ranks the groups, and then fills the trends of the ranked rows from the weekly
 * traffic. That step comes last because it writes through pointers into the finished rows.
 * quiet_areas needs no cells, only each group's latest day.
 */
#include "plot/page_tables.h"

#include <algorithm>
#include <numeric>

#include "plot/calendar.h"

namespace orven {
namespace {

// Both are indexed by the group_id of the traffic they were summed from, and mean nothing for
// another.
struct Sums {
  std::vector<std::uint64_t> files;
  std::vector<std::uint64_t> bytes;
};

// Each group's files and bytes in the periods of traffic that start on
// first_day or later.
Sums sums_from(const Traffic& traffic, civil_day first_day) {
  Sums sums;
  sums.files.assign(traffic.group_names.size(), 0);
  sums.bytes.assign(traffic.group_names.size(), 0);
  for (std::size_t p = 0; p < traffic.periods.size(); ++p) {
    // A period counts wholly or not at all, by its first day.
    if (civil_day_of(traffic.periods[p].start) < first_day) continue;
    traffic.cells.for_each(p, [&](const TrafficCell& cell) {
      sums.files[cell.group] += cell.files;
      sums.bytes[cell.group] += cell.bytes;
    });
  }
  return sums;
}

// The rows of the busiest groups with traffic, by bytes; of two alike the
// one that appeared first.
TopTable rank(TableSpan span, const Traffic& traffic, const Sums& sums) {
  TopTable table{span, {}, 0, 0, 0};
  std::vector<group_id> order;
  for (group_id g = 0; g < sums.files.size(); ++g) {
    // Groups without files are left out of the rows and of the count.
    if (sums.files[g] == 0) continue;
    order.push_back(g);
    ++table.groups;
    table.files += sums.files[g];
    table.bytes += sums.bytes[g];
  }
  // order is ascending by group_id here, so a stable sort keeps ties in that order. The totals
  // above already include the groups cut off below.
  std::stable_sort(order.begin(), order.end(),
                   [&](group_id a, group_id b) { return sums.bytes[a] > sums.bytes[b]; });
  order.resize(std::min(order.size(), TOP_ROWS));
  for (const group_id g : order) {
    table.rows.push_back({traffic.group_names[g], sums.files[g], sums.bytes[g], {}});
  }
  return table;
}

// Each row's bytes in the last TREND_WEEKS periods of weeks, found by name
// (each traffic numbers its groups itself).
void fill_trends(std::array<TopTable, 3>& tables, const Traffic& weeks) {
  // One group can be in several tables, hence a list of rows for each. The pointers hold only
  // while no table's rows grow.
  std::vector<std::vector<TableRow*>> rows_of(weeks.group_names.size());
  for (TopTable& table : tables) {
    for (TableRow& row : table.rows) {
      const auto found = std::find(weeks.group_names.begin(), weeks.group_names.end(), row.name);
      if (found != weeks.group_names.end()) {
        rows_of[static_cast<std::size_t>(found - weeks.group_names.begin())].push_back(&row);
      }
    }
  }
  const std::size_t periods = weeks.periods.size();
  const std::size_t first = periods > TREND_WEEKS ? periods - TREND_WEEKS : 0;
  for (std::size_t p = first; p < periods; ++p) {
    // The newest week goes into the last slot. With three periods fewer than TREND_WEEKS the first
    // goes into slot 3, and slots 0 to 2 stay 0.
    const std::size_t slot = TREND_WEEKS - (periods - p);
    weeks.cells.for_each(p, [&](const TrafficCell& cell) {
      for (TableRow* row : rows_of[cell.group]) row->trend[slot] = cell.bytes;
    });
  }
}

}  // namespace

std::array<TopTable, 3> top_tables(const GroupTables& traffic, rec_date today) {
  // Today is part of each span: on 17 August the last 7 days begin on the 11th, today_day - 6.
  const civil_day today_day = civil_day_of(today);
  Sums all{traffic.all->group_files, traffic.all->group_bytes};
  std::array<TopTable, 3> tables = {
      rank(TableSpan::last_7_days, *traffic.days, sums_from(*traffic.days, today_day - 6)),
      rank(TableSpan::last_30_days, *traffic.days,
           sums_from(*traffic.days, today_day - static_cast<civil_day>(TABLE_DAYS) + 1)),
      rank(TableSpan::all_time, *traffic.all, all)};
  fill_trends(tables, *traffic.weeks);
  return tables;
}

QuietAreas quiet_areas(const Traffic& all, rec_date today) {
  // The first day that still counts as recent: on 31 August it is the 2nd, so an area whose last
  // file is of the 1st is quiet.
  const civil_day quiet_from = civil_day_of(today) - static_cast<civil_day>(QUIET_DAYS) + 1;
  std::vector<group_id> quiet;
  for (group_id g = 0; g < all.group_names.size(); ++g) {
    if (all.group_last_day[g] < quiet_from) quiet.push_back(g);
  }
  std::stable_sort(quiet.begin(), quiet.end(), [&](group_id a, group_id b) {
    return all.group_last_day[a] > all.group_last_day[b];
  });
  QuietAreas areas;
  // Taken before the list is cut: of 130 quiet areas 100 are shown and more is 30.
  areas.more = quiet.size() > QUIET_SHOWN ? quiet.size() - QUIET_SHOWN : 0;
  quiet.resize(std::min(quiet.size(), QUIET_SHOWN));
  for (const group_id g : quiet) {
    areas.shown.push_back({all.group_names[g], date_of_civil_day(all.group_last_day[g])});
  }
  return areas;
}

}  // namespace orven
