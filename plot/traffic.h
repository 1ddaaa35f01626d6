// The accumulator: files and bytes per period and group, gathered in one
// pass over the records in file order, as the record scan
// (common/record_scan.h) decodes them with the accumulator's key directory.
//
// The periods are those of the analyser's total statistics mode
// (common/period_engine.h), so that each period holds what the analyser's
// /T report shows for it; the uplink masks, the area masks and the
// period's start select the records. One difference: the analyser reports each record dated the
// day after today in a period of no days of its own; here such periods,
// all alike, are one (EmptyPeriods::merged).
//
// Memory: one cell for each period and group that has traffic, so at most
// groups x periods and never more than one per record, packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/key_directory.h"
#include "common/period_engine.h"
#include "common/record_scan.h"
#include "common/stat_rec.h"
#include "plot/group_index.h"
#include "plot/options.h"

namespace orven {

struct Period {
  rec_date start;
  rec_date end;  // the first day after the period
  friend bool operator==(const Period&, const Period&) = default;
};

struct TrafficCell {
  group_id group = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// The cells of the periods one after the other, packed. Every cell of a
// run is kept until the busiest groups are known, and a long file holds
// many: its numbers are written in 7-bit groups, as few bytes as each one
// needs, the group as the step from the period's previous one, so that a
// cell takes 5 to 8 bytes, not 24.
class PackedCells {
 public:
  // Appends a cell to the open period, whose cells come in ascending
  // group order.
  void put(const TrafficCell& cell) {
    std::uint8_t packed[3 * MAX_NUMBER_BYTES];
    std::uint8_t* end = put_number(packed, cell.group - next_group_);
    end = put_number(end, cell.files);
    end = put_number(end, cell.bytes);
    bytes_.insert(bytes_.end(), packed, end);
    next_group_ = cell.group + 1;
  }
  // Ends the open period; the next cell opens another.
  void end_period() {
    ends_.push_back(bytes_.size());
    next_group_ = 0;
  }
  std::size_t periods() const { return ends_.size(); }

  // Calls take(const TrafficCell&) for each cell of period p, in group order.
  template <typename Take>
  void for_each(std::size_t p, Take&& take) const {
    std::size_t at = p == 0 ? 0 : ends_[p - 1];
    TrafficCell cell;
    group_id next = 0;
    while (at < ends_[p]) {
      cell.group = next + static_cast<group_id>(number(at));
      cell.files = number(at);
      cell.bytes = number(at);
      next = cell.group + 1;
      take(cell);
    }
  }

 private:
  static constexpr std::size_t MAX_NUMBER_BYTES = 10;  // 64 bits, 7 a byte
  static std::uint8_t* put_number(std::uint8_t* to, std::uint64_t n) {
    for (; n >= 0x80; n >>= 7) *to++ = static_cast<std::uint8_t>(n | 0x80);
    *to++ = static_cast<std::uint8_t>(n);
    return to;
  }
  std::uint64_t number(std::size_t& at) const {
    std::uint64_t n = 0;
    for (unsigned shift = 0;; shift += 7) {
      const std::uint8_t byte = bytes_[at++];
      n |= std::uint64_t{byte & 0x7Fu} << shift;
      if (byte < 0x80) return n;
    }
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> ends_;  // of each period's cells in bytes_
  group_id next_group_ = 0;
};

struct Traffic {
  std::vector<Period> periods;
  PackedCells cells;  // as many periods
  // By group id, in the order of first appearance.
  std::vector<std::string> group_names;
  std::vector<std::uint64_t> group_files;
  std::vector<std::uint64_t> group_bytes;
};

class TrafficAccumulator {
 public:
  TrafficAccumulator(PlotSettings settings, rec_date today);

  // The directory that the scan numbers the groups in, with the masks of
  // the settings, and the groups it must number.
  KeyDirectory& keys() { return keys_; }
  ScanGroups scan_groups() const {
    return {.areas = by_area_, .uplinks = !by_area_, .totals = true};
  }

  // Takes the next record in file order: what the scan made of it, and
  // its STAT_REC_SIZE bytes at raw. Inline, as the loop over a block is:
  // the one thread that takes the records in order sets the pace.
  void add(const ScannedRecord& record, const std::uint8_t* raw) {
    const day_number day = period_.take_day(
        record.day, [raw] { return decode_rec_date(raw + stat_rec_offset::received); },
        [this] { close_period(); });
    if (record.masked || !period_.not_before_start(day)) return;
    count(groups_.find(group_of(record)), record.size);
  }
  // Takes the next block in file order: by its totals where it lies inside
  // the open period and none of its records closes it, else record by
  // record.
  void add(const ScannedBlock& block) {
    const GroupTotal* totals = by_area_ ? block.area_totals : block.uplink_totals;
    if (totals != nullptr && takes_totals(block, period_, [this](const ScannedRecord& r) {
          return groups_.known(group_of(r));
        })) {
      const std::size_t groups = by_area_ ? block.area_groups : block.uplink_groups;
      for (std::size_t g = 0; g < groups; ++g) {
        count(groups_.find(totals[g].id), totals[g].bytes, totals[g].files);
      }
      for (std::size_t s = 0; s < block.straggler_count; ++s) {
        const ScannedRecord& r = block.records[block.stragglers[s]];
        if (period_.not_before_start(r.day)) count(groups_.find(group_of(r)), r.size);
      }
      return;
    }
    for (std::size_t k = 0; k < block.count; ++k) {
      add(block.records[k], block.bytes + k * STAT_REC_SIZE);
    }
  }
  // The periods so far, the open one included; the accumulator is spent.
  Traffic finish();

 private:
  [[gnu::noinline]] void close_period();
  std::uint32_t group_of(const ScannedRecord& r) const { return by_area_ ? r.area : r.uplink; }
  void count(GroupIndex::Found group, std::uint64_t bytes, std::uint64_t files = 1) {
    if (group.counts.files == 0) touched_.push_back(group.id);
    group.counts.files += files;
    group.counts.bytes += bytes;
  }

  const PlotSettings settings_;
  const bool by_area_;
  KeyDirectory keys_;  // refers to the masks of settings_
  PeriodEngine period_;

  GroupIndex groups_;
  std::vector<group_id> touched_;  // the groups the open period has counted

  Traffic traffic_;
};

}  // namespace orven
