// The time periods of the analyser's total statistics, which the chart
// draws too, taken one record at a time in file order:
//   - the first period starts at a preset start (as /P sets it), else at
//     the first record's date (any record: the masks come later);
//   - a period that starts on day S ends before the earlier of S + N days
//     (N's low 16 bits, as the calendar takes them) and the day after
//     today; with N = 0 (no /T) the first period ends before the day
//     after today;
//   - a record at the end, or past it but not after today, closes the
//     period, and the next one starts where it ended: one step per record,
//     whatever the record's date;
//   - a record belongs to the open period unless it lies before its start.
// Records come mostly in date order: each one costs a few comparisons of
// day numbers, and the calendar is asked only when a date changes.
#pragma once

#include <cstdint>
#include <utility>

#include "common/day_calendar.h"
#include "common/stat_rec.h"

namespace orven {

// A period of no days (start and end the same day: the day after today,
// or any day under an N whose low 16 bits are 0) would roll over into one
// just like it on every record dated its end.
enum class EmptyPeriods {
  one_per_record,  // it does, once per such record: the analyser reports each
  merged,          // it stays open for all of them: the chart draws one
};

class PeriodEngine {
 public:
  // days: N, as the analyser's /T count (0: none); today: the local date.
  explicit PeriodEngine(EmptyPeriods empty, std::int32_t days = 0, rec_date today = {});

  void set_days(std::int32_t days) { days_ = days; }
  void set_today(rec_date today);

  // The open period: its first day and the first day after it; year 0 is
  // "not set". A preset start goes into start before the first record
  // (afterwards only the engine moves them); a record dated year 0 leaves
  // the start to the record after it.
  rec_date start;
  rec_date end;

  // True once a record has opened the first period.
  bool opened() const { return opened_; }

  // Takes the date of the next record and gives its day number. When the
  // record closes the period, on_close() runs first, with start and end
  // still those of the closing period.
  template <typename OnClose>
  day_number take(const rec_date& received, OnClose&& on_close) {
    return take_day(
        received_day_.of(received), [&received] { return received; },
        std::forward<OnClose>(on_close));
  }

  // The same for a record whose day number is known already; received()
  // gives its date, which is needed only when the record may close the
  // period (a day number is not a date: an invalid date has one too).
  template <typename DateOf, typename OnClose>
  day_number take_day(day_number day, DateOf&& received, OnClose&& on_close) {
    if (!settled_) open_first(received());
    // A record dated the end itself has the end's day number: most records
    // are told by one comparison.
    if (day >= end_day_ && (day != end_day_ || received() == end) &&
        (day == end_day_ || day < tomorrow_day_) &&
        (empty_ == EmptyPeriods::one_per_record || start != end)) {
      on_close();
      roll_over();
    }
    return day;
  }

  // True when every record dated from day earliest to day latest belongs
  // to the open period and none of them closes it: a block of such records
  // can be taken at once.
  bool holds_all(day_number earliest, day_number latest) const {
    return settled_ && earliest >= start_day_ && latest < end_day_;
  }

  // True when a record of that day (as take() gave it) belongs to the open
  // period: it is not before the period's start.
  bool not_before_start(day_number day) const { return day >= start_day_; }

 private:
  void open_first(const rec_date& received);
  void roll_over();
  rec_date end_for(rec_date period_start) const;

  EmptyPeriods empty_;
  std::int32_t days_;
  rec_date tomorrow_;
  bool opened_ = false;
  bool settled_ = false;  // opened, and the start set
  // The day numbers of the dates every record is compared with, taken
  // whenever one changes, and of the last record's date.
  day_number tomorrow_day_ = 0;
  day_number start_day_ = 0;
  day_number end_day_ = 0;
  DayCache received_day_;
};

}  // namespace orven
