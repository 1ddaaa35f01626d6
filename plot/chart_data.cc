/*
 * Ranks the groups of a Traffic by bytes and adds its cells up into a table of periods by series.
 * fold_groups ranks first, then gives each group id a series number, then reads the cells through
 * that mapping.
 */
#include "plot/chart_data.h"

#include <algorithm>
#include <numeric>

namespace orven {

std::vector<group_id> rank_groups(const Traffic& traffic) {
  std::vector<group_id> order(traffic.group_names.size());
  std::iota(order.begin(), order.end(), group_id{0});
  // Stable: the ids are in the order of first appearance.
  std::stable_sort(order.begin(), order.end(), [&](group_id a, group_id b) {
    return traffic.group_bytes[a] > traffic.group_bytes[b];
  });
  return order;
}

ChartData fold_groups(const Traffic& traffic, std::size_t keep) {
  std::vector<group_id> order = rank_groups(traffic);
  // A group of the page's units may have no traffic in these periods.
  std::erase_if(order, [&](group_id g) { return traffic.group_files[g] == 0; });
  const std::size_t groups = order.size();

  ChartData chart;
  chart.periods = traffic.periods;
  const std::size_t kept = std::min(keep, groups);
  // Indexed by group id, not by rank. The groups dropped above keep 0, the first series, so they
  // must have no cells.
  std::vector<std::size_t> series_of(traffic.group_names.size());
  for (std::size_t rank = 0; rank < groups; ++rank) {
    const group_id g = order[rank];
    if (rank < kept) {
      chart.series.push_back(
          {traffic.group_names[g], false, traffic.group_files[g], traffic.group_bytes[g]});
      series_of[g] = rank;
    } else {
      // Made on reaching the first group past kept, so it exists only when something is folded,
      // and stays last, at index kept. With keep 0 it is the only series.
      if (rank == kept) chart.series.push_back({std::string(OTHER_SERIES), true, 0, 0});
      chart.series.back().files += traffic.group_files[g];
      chart.series.back().bytes += traffic.group_bytes[g];
      series_of[g] = kept;
    }
  }

  const std::size_t width = chart.series.size();
  chart.files.assign(chart.periods.size() * width, 0);
  chart.bytes.assign(chart.periods.size() * width, 0);
  for (std::size_t p = 0; p < chart.periods.size(); ++p) {
    traffic.cells.for_each(p, [&](const TrafficCell& cell) {
      // Folded groups share a slot, hence the += below. With 3 series, period 1 and series 2 land
      // at 1 * 3 + 2 = 5.
      const std::size_t at = p * width + series_of[cell.group];
      chart.files[at] += cell.files;
      chart.bytes[at] += cell.bytes;
    });
  }
  return chart;
}

}  // namespace orven
