// The scales of the chart: value axes from 0 in round steps, and how many
// periods lie between two date labels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orven {

struct ValueScale {
  std::uint64_t step = 1;  // 1, 2 or 5 times a power of ten
  std::uint64_t top = 1;   // a multiple of step, at least max and step
};

// The scale from 0 that reaches max in about `steps` round steps.
ValueScale value_scale(std::uint64_t max, std::uint64_t steps);

// Every how many periods a date label goes, so that labels of label_width
// do not overlap on periods of slot_width each (at least 1).
std::size_t label_every(double slot_width, double label_width);

}  // namespace orven
