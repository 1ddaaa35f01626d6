// What the web page (plot/html_page.h) shows, gathered in the pass that
// feeds the chart and the table: one scan, and beside the chart's
// accumulator one for areas and one for uplinks, each filling all the
// page's units at once and numbering its groups in the scan's directory.
//
// The page's periods are its own, whatever /T and /P say; the masks of /M
// and /N hold for it as for the chart:
//   charts  by the grouping of /A or /L: the days of the last two months,
//           the weeks of the last two years, every month, every year;
//   tables  by area and by uplink, from the same units: the days (for the
//           last 7 and 30), the weeks (the last 12 for the rows' trend
//           lines), the months (all time, and each group's latest day).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/key_directory.h"
#include "common/record_scan.h"
#include "plot/options.h"
#include "plot/traffic.h"

namespace orven {

enum class PageChart { days, weeks, months, years };
inline constexpr std::size_t PAGE_CHARTS = 4;
inline constexpr std::uint32_t PAGE_CHART_DAYS = 61;    // two months
inline constexpr std::uint32_t PAGE_CHART_WEEKS = 104;  // two years
inline constexpr std::uint32_t TABLE_DAYS = 30;         // the longest recent span
static_assert(TABLE_DAYS <= PAGE_CHART_DAYS);
inline constexpr std::uint32_t TREND_WEEKS = 12;

// The traffic of one grouping that its tables are made of.
struct GroupTables {
  const Traffic* days = nullptr;   // at least TABLE_DAYS periods of a day
  const Traffic* weeks = nullptr;  // at least TREND_WEEKS weeks
  const Traffic* all = nullptr;    // every record's month
};

struct PageTraffic {
  GroupBy charts_by = GroupBy::area;
  // By PageChart, each in a grouping.
  std::vector<Traffic> areas;
  std::vector<Traffic> uplinks;

  const std::vector<Traffic>& of(GroupBy group_by) const {
    return group_by == GroupBy::area ? areas : uplinks;
  }
  const Traffic& chart(PageChart c) const { return of(charts_by)[static_cast<std::size_t>(c)]; }
  GroupTables tables(GroupBy group_by) const {
    const std::vector<Traffic>& t = of(group_by);
    return {&t[0], &t[1], &t[2]};
  }
};

// The settings of a page's chart: the grouping and masks of settings, the
// chart's unit and start.
PlotSettings page_chart_settings(const PlotSettings& settings, PageChart chart, rec_date today);

class PageAccumulator {
 public:
  // keys: the scan's directory, made with the masks of settings; it
  // outlives the accumulator.
  PageAccumulator(const PlotSettings& settings, rec_date today, KeyDirectory& keys);

  // The page groups by both: the scan numbers areas and uplinks.
  static ScanGroups scan_groups() {
    return {.areas = true, .uplinks = true, .totals = ScanTotals::dates};
  }

  void add(const ScannedBlock& block) {
    areas_.add(block);
    uplinks_.add(block);
  }
  PageTraffic finish();

 private:
  GroupBy charts_by_;
  TrafficAccumulator areas_;
  TrafficAccumulator uplinks_;
};

}  // namespace orven
