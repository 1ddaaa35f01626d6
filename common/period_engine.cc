/*
 * Sets the bounds of the first period and of each one after it, keeping the day numbers in step
 * with the dates.
 */
#include "common/period_engine.h"

namespace orven {

PeriodEngine::PeriodEngine(EmptyPeriods empty, std::int32_t days, rec_date today)
    : empty_(empty),
      days_(days),
      tomorrow_(date_plus_days(today, 1)),
      tomorrow_day_(to_day_number(tomorrow_)) {}

void PeriodEngine::open_first(const rec_date& received) {
  if (start.year == 0) start = received;
  start_day_ = to_day_number(start);
  settled_ = start.year != 0;
  // Reached when an earlier record was dated year 0: this one supplies the start, but the end
  // already set stays.
  if (opened_) return;
  if (end.year == 0) end = days_ == 0 ? tomorrow_ : end_for(start);
  end_day_ = to_day_number(end);
  opened_ = true;
}

void PeriodEngine::roll_over() {
  start = end;
  start_day_ = end_day_;
  end = end_for(start);
  end_day_ = to_day_number(end);
}

rec_date PeriodEngine::end_for(rec_date period_start) const {
  const rec_date limit = date_plus_days(period_start, static_cast<std::uint16_t>(days_));
  // With 7 days and a start 5 days before today, tomorrow is only 6 days on and becomes the end.
  return date_before(tomorrow_, limit) ? tomorrow_ : limit;
}

}  // namespace orven
