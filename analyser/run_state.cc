#include "analyser/run_state.h"

#include "common/day_calendar.h"

namespace orven {

void set_today(RunState& state, rec_date today) {
  state.today = today;
  state.today_plus_one = date_plus_days(today, 1);
}

}  // namespace orven
