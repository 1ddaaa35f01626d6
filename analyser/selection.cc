#include "analyser/selection.h"

#include <memory>

#include "analyser/reports.h"
#include "analyser/run_state.h"
#include "analyser/tables.h"
#include "common/field_words.h"
#include "common/text.h"

namespace orven {
namespace {

// What the first record fixes besides the first period: the period's
// length, and for total statistics a grouping, by area unless one was
// asked for.
void start_first_period(RunState& state) {
  Settings& settings = state.settings;
  state.period.set_days(settings.total_days);
  if (settings.total_days != 0 && settings.report_mode == ReportMode::unsorted) {
    settings.report_mode = ReportMode::by_area;
  }
}

}  // namespace

void print_unsorted_record(RunState& state, const std::uint8_t* raw) {
  stat_rec rec;
  decode_stat_rec(raw, rec);
  print_unsorted_line(state, rec, upper_case_tag(rec));
}

ScanGroups scan_groups(const Settings& s) {
  ReportMode mode = s.report_mode;
  if (s.total_days != 0 && mode == ReportMode::unsorted) mode = ReportMode::by_area;
  const bool by_area = groups_by_area(mode);
  const bool by_uplink = groups_by_uplink(mode);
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
void take_records(RunState& state, const ScannedBlock& block, Count&& count) {
  PeriodEngine& period = state.period;
  for (std::size_t k = 0; k < block.count; ++k) {
    const ScannedRecord& record = block.records[k];
    const std::uint8_t* raw = block.bytes + k * STAT_REC_SIZE;
    const day_number day = period.take_day(
        record.day, [raw] { return decode_rec_date(raw + stat_rec_offset::received); },
        [&state] { print_report(state); });
    if (record.masked || !period.not_before_start(day)) continue;
    count(record, raw, block.first + k);
  }
}

}  // namespace

void take_block(RunState& state, const ScannedBlock& block) {
  if (block.count == 0) return;
  state.dated_back.take(block);
  // The first record settles the mode, before the mode is asked.
  if (!state.period.opened()) start_first_period(state);
  const KeyDirectory& keys = state.keys;
  const bool area_files = area_keeps_files(state.settings);
  const bool uplink_files = uplink_keeps_files(state.settings);
  AreaTable& areas = state.area_table;
  UplinkTable& uplinks = state.uplink_table;
  const bool by_area = groups_by_area(state.settings.report_mode);
  const bool by_uplink = groups_by_uplink(state.settings.report_mode);
  if ((block.area_totals != nullptr || block.uplink_totals != nullptr) &&
      takes_totals(block, state.period, [&](const ScannedRecord& r) {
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
      if (!state.period.not_before_start(block.records[k].day)) continue;
      if (by_area) add_to_areas(areas, keys, area_files, block.records[k], block.first + k);
      if (by_uplink) add_to_uplinks(uplinks, keys, uplink_files, block.records[k], block.first + k);
    }
    return;
  }
  // One loop for each mode, so that the mode is not asked again for every
  // record.
  switch (state.settings.report_mode) {
    case ReportMode::unsorted:
      if (block.text != nullptr) {
        take_records(state, block,
                     [&](const ScannedRecord&, const std::uint8_t*, record_index index) {
                       state.out_stream.put(block.text_of(index - block.first));
                     });
      } else {
        take_records(state, block,
                     [&](const ScannedRecord&, const std::uint8_t* raw, record_index) {
                       print_unsorted_record(state, raw);
                     });
      }
      break;
    case ReportMode::by_area:
      take_records(state, block,
                   [&](const ScannedRecord& record, const std::uint8_t*, record_index index) {
                     add_to_areas(areas, keys, area_files, record, index);
                   });
      break;
    case ReportMode::by_uplink:
      take_records(state, block,
                   [&](const ScannedRecord& record, const std::uint8_t*, record_index index) {
                     add_to_uplinks(uplinks, keys, uplink_files, record, index);
                   });
      break;
    case ReportMode::by_area_and_uplink:
      take_records(state, block,
                   [&](const ScannedRecord& record, const std::uint8_t*, record_index index) {
                     add_to_areas(areas, keys, area_files, record, index);
                     add_to_uplinks(uplinks, keys, uplink_files, record, index);
                   });
      break;
  }
}

void process_record(RunState& state, stat_rec& rec) {
  if (!state.scanner) {
    state.scanner = std::make_unique<RecordScanner>(state.keys, scan_groups(state.settings));
  }
  if (state.records == nullptr) state.records = &state.held;
  upper_case_tag(rec);
  const record_index index = state.held.count();
  const std::uint8_t* raw = state.held.add(rec);
  ScannedRecord record;
  state.scanner->scan(raw, 1, &record);
  take_block(state, {index, 1, raw, &record});
}

void print_unsorted_header(RunState& state) {
  ReportStream& out = state.out_stream;
  out.put(" Received       Uplink         File                    Size     Area\n");
  out.rule(73);
}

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

void print_unsorted_line(RunState& state, const stat_rec& rec, std::size_t tag_length) {
  char* p = state.out_stream.begin_line();
  p = write_unsorted_line(p, state.unsorted_date, rec, tag_length);
  state.out_stream.end_line(p);
}

namespace {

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
  return settings.report_mode == ReportMode::unsorted && settings.total_days == 0 ? &unsorted
                                                                                  : nullptr;
}

}  // namespace orven
