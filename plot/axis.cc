#include "plot/axis.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace orven {

ValueScale value_scale(std::uint64_t max, std::uint64_t steps) {
  if (steps == 0) steps = 1;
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

std::size_t label_every(double slot_width, double label_width) {
  if (!(slot_width > 0)) return 1;
  const double every = std::ceil(label_width / slot_width);
  return every < 1 ? 1 : static_cast<std::size_t>(every);
}

}  // namespace orven
