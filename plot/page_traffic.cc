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

GroupBy other_grouping(GroupBy g) {
  return g == GroupBy::area ? GroupBy::uplink : GroupBy::area;
}

}  // namespace

PlotSettings page_chart_settings(const PlotSettings& settings, PageChart chart, rec_date today) {
  switch (chart) {
    case PageChart::days:
      return unit_settings(settings, settings.group_by, PeriodUnit::days,
                           start_back(PeriodUnit::days, PAGE_CHART_DAYS - 1, today));
    case PageChart::weeks:
      return unit_settings(settings, settings.group_by, PeriodUnit::week,
                           start_back(PeriodUnit::week, PAGE_CHART_WEEKS - 1, today));
    case PageChart::months:
      return unit_settings(settings, settings.group_by, PeriodUnit::month, {});
    case PageChart::years:
      break;
  }
  return unit_settings(settings, settings.group_by, PeriodUnit::year, {});
}

PageAccumulator::PageAccumulator(const PlotSettings& settings, rec_date today, KeyDirectory& keys)
    : charts_by_(settings.group_by) {
  for (std::size_t c = 0; c < PAGE_CHARTS; ++c) {
    accumulators_.push_back(std::make_unique<TrafficAccumulator>(
        page_chart_settings(settings, static_cast<PageChart>(c), today), today, keys));
  }
  const GroupBy other = other_grouping(charts_by_);
  const PlotSettings own[] = {
      unit_settings(settings, other, PeriodUnit::days,
                    start_back(PeriodUnit::days, TABLE_DAYS - 1, today)),
      unit_settings(settings, other, PeriodUnit::week,
                    start_back(PeriodUnit::week, TREND_WEEKS - 1, today)),
      unit_settings(settings, other, PeriodUnit::month, {})};
  for (const PlotSettings& s : own) {
    accumulators_.push_back(std::make_unique<TrafficAccumulator>(s, today, keys));
  }
}

PageTraffic PageAccumulator::finish() {
  PageTraffic page;
  page.charts_by = charts_by_;
  for (std::size_t c = 0; c < PAGE_CHARTS; ++c) page.charts[c] = accumulators_[c]->finish();
  for (std::size_t k = PAGE_CHARTS; k < accumulators_.size(); ++k) {
    page.own.push_back(accumulators_[k]->finish());
  }
  accumulators_.clear();
  return page;
}

}  // namespace orven
