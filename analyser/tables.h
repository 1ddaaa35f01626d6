// The analyser's use of the group tables (common/group_tables.h): what a
// selected record is counted in, by report mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analyser/options.h"
#include "analyser/run_state.h"
#include "common/group_tables.h"
#include "common/key_directory.h"
#include "common/record_scan.h"
#include "common/stat_rec.h"

namespace orven {

// The listings keep every file of a group, to read them again; the totals
// and the no-traffic report keep only the counts (and a group's last file).
inline bool area_keeps_files(const Settings& s) {
  return s.total_days == 0 && s.idle_days == 0;
}
inline bool uplink_keeps_files(const Settings& s) {
  return s.total_days == 0;
}

// Counts a selected record, numbered index in the file, in its area, and
// keeps the file for a listing (keep_files: area_keeps_files()).
inline void add_to_areas(AreaTable& table, const KeyDirectory& keys, bool keep_files,
                         const ScannedRecord& record, record_index index) {
  table.add(record.area, keys, keep_files, record.size, index);
}
// The same in its uplink (keep_files: uplink_keeps_files()); the uplink
// listing names each file's area by the record's area number.
inline void add_to_uplinks(UplinkTable& table, const KeyDirectory& keys, bool keep_files,
                           const ScannedRecord& record, record_index index) {
  table.add(record.uplink, keys, keep_files, record.size, index, record.area);
}
// After a failure: releases both tables and, when the report goes to the
// file named with /O, closes that file, with what the report stream holds
// written out; standard output is left open.
void free_tables(RunState& run);

}  // namespace orven
