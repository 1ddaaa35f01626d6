// The analyser fed records one at a time instead of reading them from a
// file, for its unit tests: the records are kept as the file would hold
// them, so that the listings read them again as they read the file, and
// each one is decoded and taken as the driver takes the scan's blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analyser/driver.h"
#include "analyser/options.h"
#include "analyser/run_state.h"
#include "analyser/selection.h"
#include "analyser/tables.h"
#include "analyser/unsorted_listing.h"
#include "common/field_words.h"
#include "common/record_scan.h"
#include "common/stat_rec.h"
#include "platform/env.h"

namespace orven::testing {

class HeldRecords final : public FileView {
 public:
  // Keeps rec as the next record; returns its bytes, valid until the next add().
  const std::uint8_t* add(const stat_rec& rec) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + STAT_REC_SIZE);
    encode_stat_rec(rec, bytes_.data() + at);
    return bytes_.data() + at;
  }
  std::uint64_t count() const { return bytes_.size() / STAT_REC_SIZE; }

  const std::uint8_t* bytes(std::uint64_t offset, std::size_t, std::uint8_t*) override {
    return bytes_.data() + offset;
  }
  Status status() override { return Status::ok(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A run of the analyser on held records. The options are set first; the
// run starts at the first call of run(), as the driver starts it once the
// command line is parsed: the options settled, the report going to out, the
// held records as the file that the listings read again.
class HeldRun {
 public:
  explicit HeldRun(WritableFile& out) : out_(out) {}
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  Options options;

  RunState& run() {
    if (!run_) {
      settle_report_mode(options.settings);
      run_.emplace(options);
      run_->out_stream.attach(out_);
      run_->stat_file_view = &records_;
    }
    return *run_;
  }
  HeldRecords& records() { return records_; }

  // The count held records from first on, decoded as the scan decodes a
  // block for the run's reports, with the unsorted listing's lines (but no
  // totals: the block is taken record by record). Valid until the next
  // call.
  ScannedBlock scan(std::uint64_t first, std::size_t count) {
    RunState& state = run();
    if (!scanner_) {
      scanner_.emplace(state.keys, scan_groups(options.settings));
      lines_maker_ = scan_text(options.settings);
      if (lines_maker_ != nullptr) lines_writer_ = lines_maker_->make();
    }
    const std::uint8_t* bytes = records_.bytes(first * STAT_REC_SIZE, 0, nullptr);
    scanned_.resize(count);
    const std::uint32_t dated_back = scanner_->scan(bytes, count, scanned_.data());
    ScannedBlock block{first, count, bytes, scanned_.data()};
    block.dated_back = dated_back;
    if (lines_writer_) {
      lines_.resize(count * lines_maker_->max_bytes);
      line_ends_.resize(count);
      char* end = lines_.data();
      for (std::size_t k = 0; k < count; ++k) {
        end = lines_writer_->write(bytes + k * STAT_REC_SIZE, end);
        line_ends_[k] = static_cast<std::uint32_t>(end - lines_.data());
      }
      block.text = lines_.data();
      block.text_ends = line_ends_.data();
    }
    return block;
  }

 private:
  WritableFile& out_;
  HeldRecords records_;
  std::optional<RunState> run_;
  std::optional<RecordScanner> scanner_;
  const TextMaker* lines_maker_ = nullptr;
  std::unique_ptr<RecordText> lines_writer_;
  std::vector<ScannedRecord> scanned_;
  std::vector<char> lines_;
  std::vector<std::uint32_t> line_ends_;
};

// The driver's step for one record that comes on its own: upper-cases its
// tag in place, keeps it, decodes it as the scan does and takes it as a
// block of its own.
inline void process_record(HeldRun& held, stat_rec& rec) {
  upper_case_tag(rec);
  const std::uint64_t index = held.records().count();
  held.records().add(rec);
  take_block(held.options, held.run(), held.scan(index, 1));
}

// A selected record counted straight into a table of the run, keeping what
// the settings keep of its file, past the period and the masks.
inline void add_to_areas(const Settings& settings, RunState& run, const ScannedRecord& record,
                         record_index index) {
  run.area_table.add(record.area, run.keys, area_keeps_files(settings), record.size, index);
}
inline void add_to_uplinks(const Settings& settings, RunState& run, const ScannedRecord& record,
                           record_index index) {
  run.uplink_table.add(record.uplink, run.keys, uplink_keeps_files(settings), record.size, index);
}

}  // namespace orven::testing
