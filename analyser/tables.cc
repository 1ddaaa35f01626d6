#include "analyser/tables.h"

#include "analyser/run_state.h"

namespace orven {

void add_to_areas(RunState& state, const ScannedRecord& record, record_index index) {
  add_to_areas(state.area_table, state.keys, area_keeps_files(state.settings), record, index);
}

void add_to_uplinks(RunState& state, const ScannedRecord& record, record_index index) {
  add_to_uplinks(state.uplink_table, state.keys, uplink_keeps_files(state.settings), record, index);
}

void free_tables(RunState& state) {
  state.area_table.clear();
  state.uplink_table.clear();
  if (!state.settings.out_name.empty()) state.out_stream.close();
}

}  // namespace orven
