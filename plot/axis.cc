/*
 * Computes where the chart's axes have their marks and how the values are written. For values,
 * value_scale() chooses step and top, axis_unit() derives a unit from that scale, and
 * write_scaled() writes numbers in it. For dates, time_ticks() chooses the finest calendar unit
 * with room for its labels, first_tick() finds where to start, and next_tick() goes on from there.
 * The functions share no state.
 */
#include "plot/axis.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>

#include "common/text.h"
#include "plot/calendar.h"

namespace orven {

ValueScale value_scale(std::uint64_t max, std::uint64_t steps) {
  if (steps == 0) steps = 1;
  // Rounded up: max 4200 in 5 steps wants 840, which gives step 1000, count 5 and top 5000. A max
  // of 0 gives step 1 and top 1, so the axis never has zero height.
  const std::uint64_t want = max / steps + (max % steps != 0 ? 1 : 0);  // the smallest step
  ValueScale scale;
  constexpr std::uint64_t LIMIT = std::numeric_limits<std::uint64_t>::max() / 10;
  for (std::uint64_t power = 1;; power *= 10) {
    for (const std::uint64_t m : {1u, 2u, 5u}) {
      if (m * power >= want) {
        scale.step = m * power;
        const std::uint64_t count = max / scale.step + (max % scale.step != 0 ? 1 : 0);
        // A top past 2^64 - 1 cannot be written: the maximum itself then.
        scale.top = count > std::numeric_limits<std::uint64_t>::max() / scale.step
                        ? max
                        : (count == 0 ? 1 : count) * scale.step;
        return scale;
      }
    }
    if (power > LIMIT) break;
  }
  scale.step = want;  // beyond 10^19: no round step fits
  scale.top = max;
  return scale;
}

AxisUnit axis_unit(const ValueScale& scale, std::uint64_t from) {
  AxisUnit unit;
  if (scale.top < from) return unit;
  // Dividing top avoids an overflow in the comparison, and the limit of 6 is needed because 1000^7
  // does not fit in 64 bits.
  while (unit.power < 6 && unit.divisor <= scale.top / 1000) {
    unit.divisor *= 1000;
    ++unit.power;
  }
  // The decimals that make step / divisor exact: divisor / gcd divides a
  // power of ten.
  const std::uint64_t rest = unit.divisor / std::gcd(scale.step % unit.divisor, unit.divisor);
  // Step 50 in units of 1000 has gcd 50 and rest 20; 100 is the first power of ten it divides,
  // hence 2 decimals ("0.05"). A step that is a multiple of the divisor has rest 1 and needs none.
  for (std::uint64_t ten = 1; ten % rest != 0; ten *= 10) ++unit.decimals;
  return unit;
}

char* write_scaled(char* out, std::uint64_t value, const AxisUnit& unit) {
  out = write_thousands(out, value / unit.divisor);
  if (unit.decimals == 0) return out;
  std::uint64_t cut = unit.divisor;
  for (unsigned k = 0; k < unit.decimals; ++k) cut /= 10;
  std::uint64_t fraction = value % unit.divisor / cut;
  if (fraction == 0) return out;  // "1", not "1.0"
  *out++ = '.';
  char* end = out + unit.decimals;
  // Filled from the right so that leading zeros stay: 1050 in thousands with 2 decimals has
  // fraction 5, written "05", for "1.05". The fraction is not 0 here, so the trimming below stops
  // at a digit.
  for (char* p = end; p != out; fraction /= 10) *--p = static_cast<char>('0' + fraction % 10);
  while (end[-1] == '0') --end;
  return end;
}

std::size_t label_every(double slot_width, double label_width) {
  // Written as a negation so that NaN is caught too.
  if (!(slot_width > 0)) return 1;
  const double every = std::ceil(label_width / slot_width);
  return every < 1 ? 1 : static_cast<std::size_t>(every);
}

TimeTicks time_ticks(double span_days, double width, double week_label_width, double label_width) {
  const double per_day = span_days > 0 ? width / span_days : width;
  if (7 * per_day >= week_label_width) return {TickUnit::week, 1};
  if (30 * per_day >= label_width) return {TickUnit::month, 1};
  if (91 * per_day >= label_width) return {TickUnit::quarter, 1};
  std::uint16_t years = 1;
  // Tries 1, 2, 5, 10 and so on up to 5000 years, which is also the answer when even that is too
  // narrow; these values fit in 16 bits.
  for (std::uint16_t power = 1; power <= 1000; power = static_cast<std::uint16_t>(power * 10)) {
    for (const int m : {1, 2, 5}) {
      years = static_cast<std::uint16_t>(m * power);
      if (365 * years * per_day >= label_width) return {TickUnit::year, years};
    }
  }
  return {TickUnit::year, years};
}

rec_date first_tick(rec_date date, const TimeTicks& ticks) {
  switch (ticks.unit) {
    case TickUnit::week: {
      // Day 0, 1 January 1970, was a Thursday: 3 days after a Monday.
      const civil_day day = civil_day_of(date);
      // The second remainder brings a negative one into 0 to 6, Monday being 0. Day 0 gives 3, so
      // the tick is day 4, Monday 5 January 1970; a Monday stays itself.
      const civil_day weekday = ((day + 3) % 7 + 7) % 7;
      return date_of_civil_day(day + (7 - weekday) % 7);
    }
    case TickUnit::month:
    case TickUnit::quarter: {
      const std::uint16_t months = ticks.unit == TickUnit::month ? 1 : 3;
      // Rounds down to the start of the period, then moves on unless date is that start: for
      // quarters, 20 May gives 1 April and so 1 July.
      rec_date tick{1, static_cast<std::uint16_t>((date.month - 1) / months * months + 1),
                    date.year};
      return tick == date ? tick : next_tick(tick, ticks);
    }
    case TickUnit::year: {
      // ticks.years must not be 0. With 5 years, a date in 1987 rounds down to 1985 and yields 1
      // January 1990.
      const rec_date tick{1, 1, static_cast<std::uint16_t>(date.year / ticks.years * ticks.years)};
      return tick == date ? tick : next_tick(tick, ticks);
    }
  }
  return date;
}

rec_date next_tick(rec_date tick, const TimeTicks& ticks) {
  switch (ticks.unit) {
    case TickUnit::week:
      return date_of_civil_day(civil_day_of(tick) + 7);
    case TickUnit::month:
    case TickUnit::quarter: {
      // A quarter after October is month 13, which becomes January of the next year.
      const int month = tick.month + (ticks.unit == TickUnit::month ? 1 : 3);
      return month > 12 ? rec_date{1, static_cast<std::uint16_t>(month - 12),
                                   static_cast<std::uint16_t>(tick.year + 1)}
                        : rec_date{1, static_cast<std::uint16_t>(month), tick.year};
    }
    case TickUnit::year:
      return {1, 1, static_cast<std::uint16_t>(tick.year + ticks.years)};
  }
  return tick;
}

}  // namespace orven
