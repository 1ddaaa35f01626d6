/*
 * Empties both tables before closing a named report file's stream.
 */
#include "analyser/tables.h"

namespace orven {

void free_tables(RunState& run) {
  run.area_table.clear();
  run.uplink_table.clear();
  if (run.report_file_open) run.out_stream.close();
}

}  // namespace orven
