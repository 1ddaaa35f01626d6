#include "analyser/run_state.h"

namespace orven {

void set_today(RunState& state, rec_date today) {
  state.today = today;
  state.period.set_today(today);
}

}  // namespace orven
