// What the web page (plot/html_page.h) shows, gathered in the pass that
// feeds the chart and the table: one scan, several accumulators, all
// numbering their groups in the one key directory of the scan.
//
// The page's periods are its own, whatever /T and /P say; the masks of /M
// and /N hold for it as for the chart:
//   charts  by the grouping of /A or /L: the days of the last two months,
//           the weeks of the last two years, every month, every year;
//   tables  by area and by uplink: the last 30 days day by day (for the
//           last 7 and 30), the last 12 weeks (the rows' trend lines),
//           every month (all time, and each group's latest day).
// Where the charts' grouping has what a table needs, the table takes it
// from the chart's traffic and no accumulator is run twice.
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
inline constexpr std::uint32_t PAGE_CHART_DAYS = 61;     // two months
inline constexpr std::uint32_t PAGE_CHART_WEEKS = 104;   // two years
inline constexpr std::uint32_t TABLE_DAYS = 30;          // the longest recent span
inline constexpr std::uint32_t TREND_WEEKS = 12;

// The traffic of one grouping that its tables are made of.
struct GroupTables {
  const Traffic* days = nullptr;    // at least TABLE_DAYS periods of a day
  const Traffic* weeks = nullptr;   // at least TREND_WEEKS weeks
  const Traffic* all = nullptr;     // every record's month
};

struct PageTraffic {
  GroupBy charts_by = GroupBy::area;
  std::array<Traffic, PAGE_CHARTS> charts;  // by PageChart
  std::vector<Traffic> own;                 // the tables' traffic that no chart has: days, weeks, months

  GroupTables tables(GroupBy group_by) const {
    if (group_by == charts_by) return {&charts[0], &charts[1], &charts[2]};
    return {&own[0], &own[1], &own[2]};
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
  static ScanGroups scan_groups() { return {.areas = true, .uplinks = true}; }

  void add(const ScannedBlock& block) {
    for (const std::unique_ptr<TrafficAccumulator>& a : accumulators_) a->add(block);
  }
  PageTraffic finish();

 private:
  GroupBy charts_by_;
  // The charts' four by PageChart, then the other grouping's days, weeks
  // and months.
  std::vector<std::unique_ptr<TrafficAccumulator>> accumulators_;
};

}  // namespace orven
