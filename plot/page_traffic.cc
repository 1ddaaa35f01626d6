/*
 * Derives the page's chart settings from the run's own, and gathers the traffic behind them
 * grouped both by area and by uplink. page_chart_settings() gives each chart its unit and start,
 * and page_units() pins the accumulators to those same values, so what is gathered fits what is
 * drawn. Every scanned block goes to both accumulators; finish() then moves their results into one
 * PageTraffic.
 */
#include "plot/page_traffic.h"

#include <utility>

#include "plot/calendar.h"

namespace orven {
namespace {

// The first day of the period back periods before today's.
rec_date start_back(PeriodUnit unit, std::uint32_t back, rec_date today) {
  const PeriodGrid grid(unit, 1, today);
  return date_of_civil_day(grid.start_of(back));
}

PlotSettings unit_settings(const PlotSettings& settings, GroupBy group_by, PeriodUnit unit,
                           rec_date start) {
  PlotSettings s;
  s.group_by = group_by;
  s.unit_choice = UnitChoice::given;
  s.period_unit = unit;
  s.period_days = 1;
  s.period_start = start;
  s.area_masks = settings.area_masks;
  s.uplink_masks = settings.uplink_masks;
  s.code_page = settings.code_page;
  return s;
}

}  // namespace

PlotSettings page_chart_settings(const PlotSettings& settings, PageChart chart, rec_date today) {
  switch (chart) {
    case PageChart::days:
      // Today's period is one of the 61, so the start lies 60 back: for 17 August 1997 that is 18
      // June.
      return unit_settings(settings, settings.group_by, PeriodUnit::days,
                           start_back(PeriodUnit::days, PAGE_CHART_DAYS - 1, today));
    case PageChart::weeks:
      return unit_settings(settings, settings.group_by, PeriodUnit::week,
                           start_back(PeriodUnit::week, PAGE_CHART_WEEKS - 1, today));
    case PageChart::months:
      // No start is given here or for years: these charts go back over every record.
      return unit_settings(settings, settings.group_by, PeriodUnit::month, {});
    case PageChart::years:
      break;
  }
  return unit_settings(settings, settings.group_by, PeriodUnit::year, {});
}

namespace {

// The page's units, as its charts have them.
std::vector<PinnedUnit> page_units(const PlotSettings& settings, rec_date today) {
  std::vector<PinnedUnit> units;
  // The order of PageChart matters: PageTraffic::tables() takes entries 0, 1 and 2 as days, weeks
  // and months.
  for (std::size_t c = 0; c < PAGE_CHARTS; ++c) {
    const PlotSettings s = page_chart_settings(settings, static_cast<PageChart>(c), today);
    units.push_back({s.period_unit, s.period_days, s.period_start});
  }
  return units;
}

PlotSettings grouped(const PlotSettings& settings, GroupBy group_by) {
  PlotSettings s = settings;
  s.group_by = group_by;
  return s;
}

}  // namespace

PageAccumulator::PageAccumulator(const PlotSettings& settings, rec_date today, KeyDirectory& keys)
    : charts_by_(settings.group_by),
      areas_(grouped(settings, GroupBy::area), today, keys, page_units(settings, today)),
      uplinks_(grouped(settings, GroupBy::uplink), today, keys, page_units(settings, today)) {}

PageTraffic PageAccumulator::finish() {
  PageTraffic page;
  page.charts_by = charts_by_;
  page.areas = areas_.finish_pinned();
  page.uplinks = uplinks_.finish_pinned();
  return page;
}

}  // namespace orven
