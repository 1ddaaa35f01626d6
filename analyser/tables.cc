#include "analyser/tables.h"

#include "analyser/run_state.h"

namespace orven {

std::uint32_t add_to_areas(RunState& state, const stat_rec& rec, std::size_t tag_length) {
  const Settings& s = state.settings;
  return state.area_table.add(rec,
                              s.total_days != 0  ? Keep::nothing
                              : s.idle_days != 0 ? Keep::last_file
                                                 : Keep::every_file,
                              tag_length);
}

void add_to_uplinks(RunState& state, const stat_rec& rec, std::size_t tag_length) {
  state.uplink_table.add(rec, state.settings.total_days == 0, tag_length);
}

void add_to_uplinks(RunState& state, const stat_rec& rec, std::size_t tag_length,
                    std::uint32_t area) {
  if (state.settings.total_days == 0) {
    state.uplink_table.add(rec, state.area_table, area);
  } else {
    state.uplink_table.add(rec, false, tag_length);
  }
}

void free_tables(RunState& state) {
  state.area_table.clear();
  state.uplink_table.clear();
  if (!state.settings.out_name.empty()) state.out_stream.close();
}

}  // namespace orven
