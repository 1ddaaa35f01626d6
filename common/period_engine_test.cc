/*
 * Feeds lists of record dates to a PeriodEngine and compares the periods it makes, written as
 * text, with the lines expected. periods_of plays the caller's part: it offers each record's day
 * to take_day, on closes_period writes the period out and calls roll_over, and only then files the
 * record under the period now open. The cases sit in one table, and each runs with both
 * EmptyPeriods values on a new engine. TODAY is a constant, so the results do not depend on the
 * clock.
 */
#include "common/period_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orven {
namespace {

// Periods are clipped to the day after this one, 18/8/1997: with 7 days, a start of 14/8/1997 is
// expected to end there and not on 21/8/1997.
constexpr rec_date TODAY{17, 8, 1997};

// Prints the fields as they stand, without turning them into a calendar date, so that 36/2/1997
// stays visible in the expected lines.
std::string text(rec_date d) {
  return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
}

// The periods the records pass through, one line each as the engine shows
// it when it closes (the open one last): "start-end:" and its records, "-"
// before one that lies before the start.
std::string periods_of(PeriodEngine& engine, const std::vector<rec_date>& records) {
  std::string out;
  std::string taken;
  // Start and end are read at the moment of the call. In the year 0 case the record 0/0/0 is taken
  // first, yet the line shows the start that 5/3/1997 set afterwards.
  const auto close = [&] {
    out += text(engine.start) + "-" + text(engine.end) + ":" + taken + "\n";
    taken.clear();
  };
  for (const rec_date received : records) {
    const day_number day = to_day_number(received);
    // The date goes along with its day number because the number alone does not tell how the date
    // was written: 36/2/1997 is the same day as 8/3/1997, but must not close a period that ends on
    // 8/3/1997.
    if (engine.take_day(day, [&] { return received; }) == DayTaken::closes_period) {
      // The line has to be written before roll_over moves start and end. One record rolls over
      // once at most: 20/3/1997 closes 1/3-8/3 and is then listed under 8/3-15/3, although it lies
      // past that end too.
      close();
      engine.roll_over();
    }
    // Tested after a possible roll-over, so the mark refers to the start of the period that the
    // record is listed under.
    taken += (engine.not_before_start(day) ? " " : " -") + text(received);
  }
  // The last period has met no record that closes it, so its line is added here, without a
  // roll-over.
  if (engine.opened()) close();
  return out;
}

struct Case {
  const char* what;
  // Wider than 16 bits, so that a case can show the upper bits being dropped: 65536 + 7 acts as 7.
  // 65536 gives periods of no length, unlike a plain 0, which gives one period up to the day after
  // today.
  std::int32_t days;
  rec_date preset_start{};  // year 0: none
  std::vector<rec_date> records;
  // Expected with EmptyPeriods::one_per_record. With 65536 days the first record already closes a
  // period without records, and each later one closes another, so three records give four lines.
  std::string one_per_record;
  std::string merged{};  // empty: as one_per_record
};

TEST(PeriodEngine, PeriodsAndTheirRecords) {
  const Case cases[] = {
      {.what = "the first record starts; a record at the end starts the next period",
       .days = 7,
       .records = {{1, 3, 1997}, {7, 3, 1997}, {8, 3, 1997}, {9, 3, 1997}},
       .one_per_record = "1/3/1997-8/3/1997: 1/3/1997 7/3/1997\n"
                         "8/3/1997-15/3/1997: 8/3/1997 9/3/1997\n"},
      {.what = "the end's day written otherwise (36 February) is not the end",
       .days = 7,
       .records = {{1, 3, 1997}, {36, 2, 1997}, {8, 3, 1997}},
       .one_per_record = "1/3/1997-8/3/1997: 1/3/1997 36/2/1997\n"
                         "8/3/1997-15/3/1997: 8/3/1997\n"},
      {.what = "one step per record, whatever its date",
       .days = 7,
       .records = {{1, 3, 1997}, {20, 3, 1997}, {20, 3, 1997}, {21, 3, 1997}},
       .one_per_record = "1/3/1997-8/3/1997: 1/3/1997\n"
                         "8/3/1997-15/3/1997: 20/3/1997\n"
                         "15/3/1997-22/3/1997: 20/3/1997 21/3/1997\n"},
      {.what = "records before the start belong to no period and move nothing",
       .days = 7,
       .records = {{10, 3, 1997}, {2, 3, 1997}, {17, 3, 1997}, {16, 3, 1997}},
       .one_per_record = "10/3/1997-17/3/1997: 10/3/1997 -2/3/1997\n"
                         "17/3/1997-24/3/1997: 17/3/1997 -16/3/1997\n"},
      {.what = "a preset start, and the end clipped to the day after today",
       .days = 7,
       .preset_start = {14, 8, 1997},
       .records = {{1, 8, 1997}, {15, 8, 1997}, {17, 8, 1997}},
       .one_per_record = "14/8/1997-18/8/1997: -1/8/1997 15/8/1997 17/8/1997\n"},
      {.what = "after today only the end itself rolls over; later dates count in the open period",
       .days = 7,
       .records = {{14, 8, 1997},
                   {25, 8, 1997},
                   {18, 8, 1997},
                   {1, 1, 2000},
                   {18, 8, 1997},
                   {17, 8, 1997}},
       .one_per_record = "14/8/1997-18/8/1997: 14/8/1997 25/8/1997\n"
                         "18/8/1997-18/8/1997: 18/8/1997 1/1/2000\n"
                         "18/8/1997-18/8/1997: 18/8/1997 -17/8/1997\n",
       .merged = "14/8/1997-18/8/1997: 14/8/1997 25/8/1997\n"
                 "18/8/1997-18/8/1997: 18/8/1997 1/1/2000 18/8/1997 -17/8/1997\n"},
      {.what = "a record dated the day after today, past an earlier end, rolls nothing",
       .days = 7,
       .records = {{1, 8, 1997}, {18, 8, 1997}, {9, 8, 1997}},
       .one_per_record = "1/8/1997-8/8/1997: 1/8/1997 18/8/1997\n"
                         "8/8/1997-15/8/1997: 9/8/1997\n"},
      {.what = "no days: one period up to the day after today",
       .days = 0,
       .records = {{1, 3, 1997}, {17, 8, 1997}, {18, 8, 1997}, {18, 8, 1997}},
       .one_per_record = "1/3/1997-18/8/1997: 1/3/1997 17/8/1997\n"
                         "18/8/1997-18/8/1997: 18/8/1997\n"
                         "18/8/1997-18/8/1997: 18/8/1997\n",
       .merged = "1/3/1997-18/8/1997: 1/3/1997 17/8/1997\n"
                 "18/8/1997-18/8/1997: 18/8/1997 18/8/1997\n"},
      {.what = "no days and a start after today: the end is still the day after today",
       .days = 0,
       .preset_start = {20, 8, 1997},
       .records = {{19, 8, 1997}, {20, 8, 1997}},
       .one_per_record = "20/8/1997-18/8/1997: -19/8/1997 20/8/1997\n"},
      {.what = "only the low 16 bits of the count",
       .days = 65536 + 7,
       .records = {{1, 3, 1997}, {8, 3, 1997}},
       .one_per_record = "1/3/1997-8/3/1997: 1/3/1997\n"
                         "8/3/1997-15/3/1997: 8/3/1997\n"},
      {.what = "low bits 0: periods of no days, and no way out of them",
       .days = 65536,
       .records = {{1, 3, 1997}, {1, 3, 1997}, {5, 3, 1997}},
       .one_per_record = "1/3/1997-1/3/1997:\n"
                         "1/3/1997-1/3/1997: 1/3/1997\n"
                         "1/3/1997-1/3/1997: 1/3/1997\n"
                         "1/3/1997-1/3/1997: 5/3/1997\n",
       .merged = "1/3/1997-1/3/1997: 1/3/1997 1/3/1997 5/3/1997\n"},
      {.what = "a record of year 0 leaves the start to the next record; the end stays",
       .days = 0,
       .records = {{0, 0, 0}, {5, 3, 1997}, {4, 3, 1997}},
       .one_per_record = "5/3/1997-18/8/1997: 0/0/0 5/3/1997 -4/3/1997\n"},
  };
  for (const Case& c : cases) {
    for (const EmptyPeriods empty : {EmptyPeriods::one_per_record, EmptyPeriods::merged}) {
      const bool merged = empty == EmptyPeriods::merged;
      PeriodEngine engine(empty, c.days, TODAY);
      // Set before the first record is offered; a start of year 0 leaves it to the records to set
      // one.
      engine.start = c.preset_start;
      // An empty merged text means that both ways must give the same lines. The case's own words
      // are printed on a mismatch, as the loop runs them all inside one test.
      EXPECT_EQ(periods_of(engine, c.records),
                merged && !c.merged.empty() ? c.merged : c.one_per_record)
          << c.what << (merged ? " (merged)" : "");
    }
  }
}

}  // namespace
}  // namespace orven
