// The date a kept record is written with by the rearrangement.
#pragma once

#include "maint/tool_calendar.h"

namespace orven {

class DateRepair {
 public:
  // today is taken once per run by the caller, so that every record dated
  // in the future gets the same day, the one it was judged against.
  DateRepair(bool keep_dates, date_number earliest_date, date_number today)
      : keep_dates_(keep_dates), previous_(earliest_date), today_(today) {}

  // The date for a record dated cur (BAD_DATE when invalid):
  //   keep_dates:                   cur itself (BAD_DATE is written as 0.0.0)
  //   invalid, or before previous:  previous (earliest_date at first)
  //   after today:                  today, previous unchanged
  //   otherwise:                    cur, which becomes previous
  date_number choose(date_number cur) {
    if (keep_dates_) return cur;
    if (cur == BAD_DATE || cur < previous_) return previous_;
    if (cur > today_) return today_;
    previous_ = cur;
    return cur;
  }

 private:
  bool keep_dates_;
  date_number previous_;
  date_number today_;
};

}  // namespace orven
