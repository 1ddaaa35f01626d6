#include "analyser/unsorted_listing.h"

#include <memory>

#include "analyser/run_state.h"
#include "common/address_column.h"
#include "common/date_column.h"
#include "common/field_words.h"
#include "common/text.h"

namespace orven {
namespace {

// A line for each record with the tag upper-cased (upper_case_tag()), on
// one of the scan's threads: the date and uplink columns are kept from one
// of its lines to the next. The fields are read from the record as stored,
// not from a decoded copy: the texts would be copied there and read back at
// once.
class UnsortedLine final : public RecordText {
 public:
  // "%02u/%02u/%02u  %-16s  %-20s  %10s  %s\n" at out; returns its end.
  char* write(const std::uint8_t* raw, char* out) override {
    const char* text = reinterpret_cast<const char*>(raw);
    char* p = date_.write(out, decode_rec_date(raw + stat_rec_offset::received));
    p = write_blanks(p, 2);
    p = uplink_.write(p, decode_node_addr(raw + stat_rec_offset::uplink));
    p = write_blanks(p, 2);
    const char* name = text + stat_rec_offset::file_name;
    p = write_field_left<FILE_NAME_SIZE>(p, name, field_length(name, FILE_NAME_SIZE));
    p = write_blanks(p, 2);
    p = write_size_column(p, load_u32(raw + stat_rec_offset::size));
    p = write_blanks(p, 2);
    p = write_upper_tag(p, text + stat_rec_offset::areatag);
    *p++ = '\n';
    return p;
  }

 private:
  DateColumn date_;
  AddressColumn uplink_;
};

}  // namespace

void print_unsorted_header(ReportStream& out) {
  out.put(" Received       Uplink         File                    Size     Area\n");
  out.rule(73);
}

const TextMaker* scan_text(const Settings& settings) {
  // The longest line is some 130 characters, with what the writers store
  // past its end.
  static const TextMaker unsorted{192, [] { return std::make_unique<UnsortedLine>(); }};
  return settings.report_mode == ReportMode::unsorted ? &unsorted : nullptr;
}

BlockPlace list_unsorted(RunState& run, const ScannedBlock& block, BlockPlace from) {
  // The lines of records taken one after the other lie one after the other
  // in the block's text: each such stretch is put at once, not line by line.
  const char* begin = block.text;
  const char* end = block.text;
  const auto put = [&] { run.out_stream.put({begin, static_cast<std::size_t>(end - begin)}); };
  const BlockPlace at =
      take_records(run.period, block, from, [&](const ScannedRecord&, std::size_t k) {
        const std::string_view line = block.text_of(k);
        if (line.data() != end) {
          put();
          begin = line.data();
        }
        end = line.data() + line.size();
      });
  put();
  return at;
}

}  // namespace orven
