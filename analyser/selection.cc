#include "analyser/selection.h"

#include <memory>

#include "analyser/reports.h"
#include "analyser/run_state.h"
#include "analyser/tables.h"
#include "common/date_column.h"
#include "common/field_words.h"
#include "common/text.h"

namespace orven {

ScanGroups scan_groups(const Settings& s) {
  const bool by_area = groups_by_area(s.report_mode);
  const bool by_uplink = groups_by_uplink(s.report_mode);
  // The uplink listing names each file's area: totals by uplink alone are
  // the one grouped report that needs no tag.
  const bool areas = by_area || (by_uplink && s.total_days == 0);
  // The reports that keep no files can take a block's totals.
  const bool keeps_files = (by_area && area_keeps_files(s)) || (by_uplink && uplink_keeps_files(s));
  return {areas, by_uplink, (by_area || by_uplink) && !keeps_files};
}

namespace {

// Takes the records of the block, counting each selected one with
// count(record, raw, index): the period and its roll-over, the masks'
// verdict and the period's start, in file order.
template <class Count>
void take_records(const Options& options, RunState& run, const ScannedBlock& block, Count&& count) {
  PeriodEngine& period = run.period;
  for (std::size_t k = 0; k < block.count; ++k) {
    const ScannedRecord& record = block.records[k];
    const std::uint8_t* raw = block.bytes + k * STAT_REC_SIZE;
    const day_number day = period.take_day(
        record.day, [raw] { return decode_rec_date(raw + stat_rec_offset::received); },
        [&] { print_report(options, run); });
    if (record.masked || !period.not_before_start(day)) continue;
    count(record, raw, block.first + k);
  }
}

}  // namespace

void take_block(const Options& options, RunState& run, const ScannedBlock& block) {
  if (block.count == 0) return;
  run.dated_back.take(block);
  const Settings& settings = options.settings;
  const KeyDirectory& keys = run.keys;
  const bool area_files = area_keeps_files(settings);
  const bool uplink_files = uplink_keeps_files(settings);
  AreaTable& areas = run.area_table;
  UplinkTable& uplinks = run.uplink_table;
  const bool by_area = groups_by_area(settings.report_mode);
  const bool by_uplink = groups_by_uplink(settings.report_mode);
  if ((block.area_totals != nullptr || block.uplink_totals != nullptr) &&
      takes_totals(block, run.period, [&](const ScannedRecord& r) {
        return (!by_area || areas.contains(r.area)) && (!by_uplink || uplinks.contains(r.uplink));
      })) {
    // Inside one period, and none of the records closes it: the block's
    // totals are what its records would add one by one.
    if (by_area) {
      for (std::size_t g = 0; g < block.area_groups; ++g) {
        const GroupTotal& t = block.area_totals[g];
        areas.add_total(t.id, keys, t);
      }
    }
    if (by_uplink) {
      for (std::size_t g = 0; g < block.uplink_groups; ++g) {
        const GroupTotal& t = block.uplink_totals[g];
        uplinks.add_total(t.id, keys, t);
      }
    }
    for (std::size_t s = 0; s < block.straggler_count; ++s) {
      const std::size_t k = block.stragglers[s];
      if (!run.period.not_before_start(block.records[k].day)) continue;
      if (by_area) add_to_areas(areas, keys, area_files, block.records[k], block.first + k);
      if (by_uplink) add_to_uplinks(uplinks, keys, uplink_files, block.records[k], block.first + k);
    }
    return;
  }
  // One loop for each mode, so that the mode is not asked again for every
  // record.
  switch (settings.report_mode) {
    case ReportMode::unsorted:
      take_records(options, run, block,
                   [&](const ScannedRecord&, const std::uint8_t*, record_index index) {
                     run.out_stream.put(block.text_of(index - block.first));
                   });
      break;
    case ReportMode::by_area:
      take_records(options, run, block,
                   [&](const ScannedRecord& record, const std::uint8_t*, record_index index) {
                     add_to_areas(areas, keys, area_files, record, index);
                   });
      break;
    case ReportMode::by_uplink:
      take_records(options, run, block,
                   [&](const ScannedRecord& record, const std::uint8_t*, record_index index) {
                     add_to_uplinks(uplinks, keys, uplink_files, record, index);
                   });
      break;
    case ReportMode::by_area_and_uplink:
      take_records(options, run, block,
                   [&](const ScannedRecord& record, const std::uint8_t*, record_index index) {
                     add_to_areas(areas, keys, area_files, record, index);
                     add_to_uplinks(uplinks, keys, uplink_files, record, index);
                   });
      break;
  }
}

void print_unsorted_header(ReportStream& out) {
  out.put(" Received       Uplink         File                    Size     Area\n");
  out.rule(73);
}

namespace {

// "%02u/%02u/%02u  %-16s  %-20s  %10s  %s\n" at p; returns its end.
char* write_unsorted_line(char* p, DateColumn& date, const stat_rec& rec, std::size_t tag_length) {
  p = date.write(p, rec.received);
  p = write_blanks(p, 2);
  p = write_addr_left(p, rec.uplink, 16);
  p = write_blanks(p, 2);
  p = write_field_left<FILE_NAME_SIZE>(p, rec.file_name.data(),
                                       field_length(rec.file_name.data(), FILE_NAME_SIZE));
  p = write_blanks(p, 2);
  p = write_thousands(p, rec.size, 10);
  p = write_blanks(p, 2);
  p = write_field_text<AREATAG_SIZE>(p, rec.areatag.data(),
                                     trim_right({rec.areatag.data(), tag_length}).size());
  *p++ = '\n';
  return p;
}

class UnsortedLine final : public RecordText {
 public:
  char* write(const std::uint8_t* raw, char* out) override {
    decode_stat_rec(raw, rec_);
    return write_unsorted_line(out, date_, rec_, upper_case_tag(rec_));
  }

 private:
  DateColumn date_;
  stat_rec rec_;
};

}  // namespace

const TextMaker* scan_text(const Settings& settings) {
  // The longest line is some 130 characters, with what the writers store
  // past its end.
  static const TextMaker unsorted{192, [] { return std::make_unique<UnsortedLine>(); }};
  return settings.report_mode == ReportMode::unsorted ? &unsorted : nullptr;
}

}  // namespace orven
