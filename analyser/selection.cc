#include "analyser/selection.h"

#include "analyser/run_state.h"
#include "analyser/tables.h"

namespace orven {

ScanGroups scan_groups(const Settings& s) {
  const bool by_area = groups_by_area(s.report_mode);
  const bool by_uplink = groups_by_uplink(s.report_mode);
  // The reports that keep no files can take a block's totals.
  const bool keeps_files = (by_area && area_keeps_files(s)) || (by_uplink && uplink_keeps_files(s));
  return {by_area, by_uplink,
          (by_area || by_uplink) && !keeps_files ? ScanTotals::period : ScanTotals::none};
}

namespace {

// count_selected() for the tables that ByArea and ByUplink name. Flat: the
// tables' lookups and the queues' puts are made inside the loop over the
// records, on the one thread that sets the pace of the listings.
template <bool ByArea, bool ByUplink>
[[gnu::flatten]] BlockPlace count_in_tables(const Settings& settings, RunState& run,
                                            const ScannedBlock& block, BlockPlace from) {
  const TableCounter<ByArea, ByUplink> tables(settings, run);
  const GroupTotal* totals = ByArea ? block.area_totals : block.uplink_totals;
  if (from.next == 0 && !from.closes_period && totals != nullptr &&
      takes_totals(block, run.period,
                   [&](const ScannedRecord& record) { return tables.counted(record); })) {
    // Inside one period, and none of the records closes it: the block's
    // totals are what its records would count one by one, but for the
    // stragglers, which follow them.
    tables.count_totals(block);
    for (std::size_t s = 0; s < block.straggler_count; ++s) {
      const std::size_t k = block.stragglers[s];
      if (run.period.not_before_start(block.records[k].day)) {
        tables.count(block.records[k], block.first + k);
      }
    }
    return {block.count, false};
  }
  return take_records(run.period, block, from, [&](const ScannedRecord& record, std::size_t k) {
    tables.count(record, block.first + k);
  });
}

}  // namespace

BlockPlace count_selected(const Settings& settings, RunState& run, const ScannedBlock& block,
                          BlockPlace from) {
  // One loop for each mode, so that the mode is not asked again for every
  // record.
  switch (settings.report_mode) {
    case ReportMode::by_area:
      return count_in_tables<true, false>(settings, run, block, from);
    case ReportMode::by_uplink:
      return count_in_tables<false, true>(settings, run, block, from);
    case ReportMode::by_area_and_uplink:
      return count_in_tables<true, true>(settings, run, block, from);
    case ReportMode::unsorted:
      break;
  }
  // The unsorted listing counts nothing: its lines are put out as the
  // records are selected (list_unsorted()).
  return take_records(run.period, block, from, [](const ScannedRecord&, std::size_t) {});
}

}  // namespace orven
