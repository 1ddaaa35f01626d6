// The analyser's use of the group tables (common/group_tables.h): what a
// selected record is counted in, by report mode, and what the tables keep
// of its file.
#pragma once

#include "analyser/options.h"
#include "analyser/run_state.h"
#include "common/group_tables.h"
#include "common/key_directory.h"
#include "common/record_scan.h"

namespace orven {

// The listings keep every file of a group, to read them again; the totals
// and the no-traffic report keep only the counts (and a group's last file).
inline bool area_keeps_files(const Settings& s) {
  return s.total_days == 0 && s.idle_days == 0;
}
inline bool uplink_keeps_files(const Settings& s) {
  return s.total_days == 0;
}

// Counts the selected records of a run in the tables of the report mode
// that ByArea and ByUplink name, one by one or by a block's totals.
template <bool ByArea, bool ByUplink>
class TableCounter {
 public:
  TableCounter(const Settings& settings, RunState& run)
      : keys_(run.keys),
        areas_(run.area_table),
        uplinks_(run.uplink_table),
        area_files_(area_keeps_files(settings)),
        uplink_files_(uplink_keeps_files(settings)) {}

  // Counts a selected record, numbered index in the file. Throws
  // std::bad_alloc from the tables.
  void count(const ScannedRecord& record, record_index index) const {
    if constexpr (ByArea) areas_.add(record.area, keys_, area_files_, record.size, index);
    if constexpr (ByUplink) {
      uplinks_.add(record.uplink, keys_, uplink_files_, record.size, index);
    }
  }
  // True when every group of the record has an entry already.
  bool counted(const ScannedRecord& record) const {
    return (!ByArea || areas_.contains(record.area)) &&
           (!ByUplink || uplinks_.contains(record.uplink));
  }
  // Counts a block's totals (none keep files): what its records but the
  // stragglers would count one by one.
  void count_totals(const ScannedBlock& block) const {
    if constexpr (ByArea) areas_.add_totals({block.area_totals, block.area_groups}, keys_);
    if constexpr (ByUplink) uplinks_.add_totals({block.uplink_totals, block.uplink_groups}, keys_);
  }

 private:
  const KeyDirectory& keys_;
  AreaTable& areas_;
  UplinkTable& uplinks_;
  const bool area_files_;
  const bool uplink_files_;
};

// After a failure: releases both tables and, when the report goes to the
// file named with /O, closes that file, with what the report stream holds
// written out; standard output is left open.
void free_tables(RunState& run);

}  // namespace orven
