// The scales of the chart: value axes from 0 in round steps, and how many
// periods lie between two date labels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/stat_rec.h"

namespace orven {

struct ValueScale {
  std::uint64_t step = 1;  // 1, 2 or 5 times a power of ten
  std::uint64_t top = 1;   // a multiple of step, at least max and step
};

// The scale from 0 that reaches max in about `steps` round steps.
ValueScale value_scale(std::uint64_t max, std::uint64_t steps);

// How the labels of a scale are written: in units of 1000^power, from
// `from` up, with the decimals that write every step exactly.
struct AxisUnit {
  std::uint64_t divisor = 1;
  unsigned power = 0;  // divisor is 1000^power, at most 6
  unsigned decimals = 0;
};
AxisUnit axis_unit(const ValueScale& scale, std::uint64_t from);

// value / unit.divisor with at most unit.decimals decimals (cut, not
// rounded; no trailing zeros), thousands separated: "1,500", "2.5", "0".
char* write_scaled(char* out, std::uint64_t value, const AxisUnit& unit);

// Every how many periods a date label goes, so that labels of label_width
// do not overlap on periods of slot_width each (at least 1).
std::size_t label_every(double slot_width, double label_width);

// Calendar ticks on the time axis: Mondays, first days of months, of
// quarters, or of every `years` years (a multiple of 1, 2 or 5 times a power
// of ten).
enum class TickUnit { week, month, quarter, year };
struct TimeTicks {
  TickUnit unit = TickUnit::month;
  std::uint16_t years = 1;
};

// The finest ticks whose labels of label_width (for weeks week_label_width)
// stay apart over span_days on width pixels.
TimeTicks time_ticks(double span_days, double width, double week_label_width, double label_width);

// The first tick on or after date; the tick after tick.
rec_date first_tick(rec_date date, const TimeTicks& ticks);
rec_date next_tick(rec_date tick, const TimeTicks& ticks);

}  // namespace orven
