/*
 * Builds a run's state from the settled options, with the period's start set last.
 */
#include "analyser/run_state.h"

namespace orven {

RunState::RunState(const Options& options)
    : keys(options.area_masks, options.uplink_masks),
      period(EmptyPeriods::one_per_record, options.settings.total_days, options.today) {
  period.start = options.period_start;
}

}  // namespace orven
