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
// The engine says where a record closes the period and moves on only when
// told to: its caller reports the closed period first, with the period's
// start and end as they were. Records come mostly in date order: each one
// costs a few comparisons of day numbers.
#pragma once

#include <cstdint>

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

// What a record's date does to the open period.
enum class DayTaken : bool {
  same_period,    // it leaves the period open: the record belongs to it or lies before it
  closes_period,  // it closes the period, and belongs to the next one
};

class PeriodEngine {
 public:
  // days: N, as the analyser's /T count (0: none); today: the local date.
  explicit PeriodEngine(EmptyPeriods empty, std::int32_t days = 0, rec_date today = {});

  // The open period: its first day and the first day after it; year 0 is
  // "not set". A preset start goes into start before the first record
  // (afterwards only the engine moves them); a record dated year 0 leaves
  // the start to the record after it.
  rec_date start;
  rec_date end;

  // True once a record has opened the first period.
  bool opened() const { return opened_; }

  // Takes the next record's day number; received() gives its date, which
  // is needed only when the record may close the period (a day number is
  // not a date: an invalid date has one too). A record that closes the
  // period leaves it as it is, so that the caller can report it with its
  // start and end; roll_over() then opens the next one, to which the
  // record belongs.
  template <typename DateOf>
  [[nodiscard]] DayTaken take_day(day_number day, DateOf&& received) {
    if (!settled_) open_first(received());
    // A record dated the end itself has the end's day number: most records
    // are told by one comparison.
    if (day >= end_day_ && (day != end_day_ || received() == end) &&
        (day == end_day_ || day < tomorrow_day_) &&
        (empty_ == EmptyPeriods::one_per_record || start != end)) {
      return DayTaken::closes_period;
    }
    return DayTaken::same_period;
  }

  // Opens the period after the one a record closed: it starts where that
  // one ended.
  void roll_over();

  // True when every record dated from day earliest to day latest belongs
  // to the open period and none of them closes it: a block of such records
  // can be taken at once.
  bool holds_all(day_number earliest, day_number latest) const {
    return settled_ && earliest >= start_day_ && latest < end_day_;
  }

  // True when a record of that day (as take_day() took it) belongs to the open
  // period: it is not before the period's start.
  bool not_before_start(day_number day) const { return day >= start_day_; }

 private:
  void open_first(const rec_date& received);
  rec_date end_for(rec_date period_start) const;

  EmptyPeriods empty_;
  std::int32_t days_;
  rec_date tomorrow_;
  bool opened_ = false;
  bool settled_ = false;  // opened, and the start set
  // The day numbers of the dates every record is compared with, taken
  // whenever one changes.
  day_number tomorrow_day_ = 0;
  day_number start_day_ = 0;
  day_number end_day_ = 0;
};

}  // namespace orven
