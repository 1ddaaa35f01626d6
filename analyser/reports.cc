#include "analyser/reports.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "analyser/run_state.h"
#include "common/address_column.h"
#include "common/day_calendar.h"
#include "common/field_words.h"
#include "common/report_pieces.h"
#include "common/text.h"

namespace orven {
namespace {

// --- sort orders ---

int sign(std::uint64_t a, std::uint64_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

unsigned lower(char c) {
  const unsigned u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

const sorted_by_area& area(const sorted_by_xxx& e) {
  return static_cast<const sorted_by_area&>(e);
}
const sorted_by_node& node(const sorted_by_xxx& e) {
  return static_cast<const sorted_by_node&>(e);
}

int equal(const sorted_by_xxx&, const sorted_by_xxx&) {
  return 0;
}

// Character by character as unsigned bytes, ASCII letters folded to lower
// case (as the C libraries' stricmp folds them); a tag that begins a longer
// one comes first.
int by_areatag(const sorted_by_xxx& a, const sorted_by_xxx& b) {
  const std::string_view x = area(a).tag_text();
  const std::string_view y = area(b).tag_text();
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned cx = lower(x[k]);
    const unsigned cy = lower(y[k]);
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return sign(x.size(), y.size());
}

int by_traffic(const sorted_by_xxx& a, const sorted_by_xxx& b) {
  return sign(a.total, b.total);
}

int by_count(const sorted_by_xxx& a, const sorted_by_xxx& b) {
  return sign(a.count, b.count);
}

// Each component as a signed 16-bit number: 32768 and up sort before 0.
int by_uplink(const sorted_by_xxx& a, const sorted_by_xxx& b) {
  const node_addr& x = node(a).uplink;
  const node_addr& y = node(b).uplink;
  const std::uint16_t xs[4] = {x.zone, x.net, x.node, x.point};
  const std::uint16_t ys[4] = {y.zone, y.net, y.node, y.point};
  for (int k = 0; k < 4; ++k) {
    const auto cx = static_cast<std::int16_t>(xs[k]);
    const auto cy = static_cast<std::int16_t>(ys[k]);
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return 0;
}

template <entry_compare forward>
int reversed(const sorted_by_xxx& a, const sorted_by_xxx& b) {
  return -forward(a, b);
}

// --- printing ---

// The entries of a table in the order to print: first appearance, or
// sorted by compare (stable, so equal entries keep first appearance).
template <class Entries>
auto in_order(Entries&& entries, entry_compare compare, bool sort) {
  using Entry = std::remove_reference_t<decltype(entries[0])>;
  std::vector<Entry*> order;
  order.reserve(entries.size());
  for (Entry& e : entries) order.push_back(&e);
  if (sort) {
    std::stable_sort(order.begin(), order.end(),
                     [&](const Entry* a, const Entry* b) { return compare(*a, *b) < 0; });
  }
  return order;
}

// The entries of a table of that kind in the order the settings ask.
template <class Entries>
auto in_asked_order(EntryTable table, Entries&& entries, const Settings& s) {
  return in_order(entries, comparator(table, s.sort_key, s.sort_reverse != 0),
                  s.sort_key != SortKey::none);
}

// A file name as a column of 20 ("%-20s").
char* write_name(char* p, const std::array<char, FILE_NAME_SIZE>& name) {
  return write_field_left<FILE_NAME_SIZE>(p, name.data(), field_length(name.data(), name.size()));
}

// The first length bytes of an area's tag as a column of 40 ("%-40s").
char* write_tag(char* p, const sorted_by_area& e, std::size_t length) {
  return write_field_left<AREATAG_SIZE>(p, e.tag_text().data(), length);
}

// "\nTime period: %u/%u/%u - %u/%u/%u\n": the first and the last day.
void print_period_line(ReportStream& out, const PeriodEngine& period) {
  const rec_date first = period.start;
  const rec_date last = date_minus_days(period.end, 1);
  char* p = out.begin_line();
  p = write_text(p, "\nTime period: ");
  for (const rec_date d : {first, last}) {
    p = write_decimal(p, d.day);
    *p++ = '/';
    p = write_decimal(p, d.month);
    *p++ = '/';
    p = write_decimal(p, d.year);
    p = write_text(p, " - ");
  }
  p -= 3;  // no " - " after the last day
  *p++ = '\n';
  out.end_line(p);
}

// "Total: %5u files, %10s bytes\n\n" under a listing.
void print_listing_total(ReportStream& out, const sorted_by_xxx& e, std::size_t rule) {
  out.rule(rule);
  char* p = out.begin_line();
  p = write_text(p, "Total: ");
  const std::size_t digits = decimal_length(e.count);
  if (digits < 5) p = write_blanks(p, 5 - digits);
  p = write_decimal(p, e.count);
  p = write_text(p, " files, ");
  p = write_thousands(p, e.total, 10);
  p = write_text(p, " bytes\n\n");
  out.end_line(p);
}

// A chunk of a group's queued files as a piece of a listing: the group's
// heading goes with its first run, its total line with its last.
struct ListingRun {
  const FileChunk* chunk = nullptr;  // none: a group without files
  std::size_t count = 0;
  std::size_t group = 0;  // in the listing's order
  bool heading = false;
  bool total = false;
};

// Runs first[k] to first[k + 1] - 1 make piece k of a listing: some
// thousand lines, enough to make the hand-over between threads cheap.
std::vector<std::size_t> listing_pieces(const std::vector<ListingRun>& runs) {
  constexpr std::size_t PIECE_LINES = 2048;
  std::vector<std::size_t> first;
  std::size_t lines = PIECE_LINES;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (lines >= PIECE_LINES) {
      first.push_back(r);
      lines = 0;
    }
    lines += runs[r].count + 1;
  }
  first.push_back(runs.size());
  return first;
}

// The runs of the files of each group, the groups in order.
template <class Entry, class QueueOf>
std::vector<ListingRun> listing_runs(const std::vector<Entry*>& order, QueueOf queue_of) {
  std::vector<ListingRun> runs;
  for (std::size_t g = 0; g < order.size(); ++g) {
    const std::size_t before = runs.size();
    queue_of(*order[g]).for_each_run([&](const FileChunk* chunk, std::size_t count) {
      runs.push_back({chunk, count, g});
    });
    if (runs.size() == before) runs.push_back({nullptr, 0, g});
    runs[before].heading = true;
    runs.back().total = true;
  }
  return runs;
}

void print_area_heading(ReportStream& out, const sorted_by_area& e) {
  out.put("Area: ");
  out.put(trim_right(e.tag_text()));
  out.put("\n Received       Uplink         File                    Size\n");
}

// The record numbered index, read again; null when it cannot be had (the
// view's status says why, and the driver asks).
const std::uint8_t* record_at(FileView& records, record_index index,
                              std::uint8_t (&scratch)[STAT_REC_SIZE]) {
  return records.bytes(index * STAT_REC_SIZE, STAT_REC_SIZE, scratch);
}

// A record's file name as a column of 20 ("%-20s").
char* write_name_of(char* p, const std::uint8_t* raw) {
  const char* name = reinterpret_cast<const char*>(raw + stat_rec_offset::file_name);
  return write_field_left<FILE_NAME_SIZE>(p, name, field_length(name, FILE_NAME_SIZE));
}

// The files of a listing lie all over the file, each on a page of its own,
// and the tags of a long totals table all over the key directory, so that
// reading one waits for its address translation as well as its memory.
// Each is asked for FETCH_AHEAD lines before it is written, and in bursts
// of FETCH_BURST lines: a processor translates the fetches of one burst
// side by side, where a fetch asked for alone between two lines holds up
// the lines after it until its translation is done (on one core the lines
// of a listing took half the time or less once they came in bursts).
constexpr std::size_t FETCH_AHEAD = 48;
constexpr std::size_t FETCH_BURST = 16;

// The lines whose data is asked for at line k of a run's count lines: all
// of the first FETCH_AHEAD at the first line, then a burst at every
// FETCH_BURST-th, none at the others.
struct DueFetches {
  std::size_t from = 0;
  std::size_t to = 0;
};
DueFetches due_fetches(std::size_t count, std::size_t k) {
  const std::size_t to = std::min(count, k + FETCH_AHEAD + FETCH_BURST);
  if (k == 0) return {k, to};
  if (k % FETCH_BURST != 0 || k + FETCH_AHEAD >= to) return {};
  return {k + FETCH_AHEAD, to};
}

// The numbers of the records of a run's lines, read from its chunk.
class RunFiles {
 public:
  explicit RunFiles(const ListingRun& run) : count_(run.count) {
    run.chunk->read(run.count, files_.data());
  }
  std::size_t count() const { return count_; }
  record_index operator[](std::size_t k) const { return files_[k]; }

  // Asks for the first line_bytes of the records of the lines that are due
  // at line k.
  void fetch_ahead(FileView& records, std::size_t k, std::size_t line_bytes) const {
    const DueFetches due = due_fetches(count_, k);
    if (due.from == due.to) return;
    // Where they are first, so that the fetches follow each other closely.
    std::array<std::uint64_t, FETCH_AHEAD + FETCH_BURST> offsets;
    std::size_t count = 0;
    for (std::size_t j = due.from; j < due.to; ++j) offsets[count++] = files_[j] * STAT_REC_SIZE;
    records.prefetch(std::span(offsets.data(), count), line_bytes);
  }

 private:
  std::array<record_index, CHUNK_FILES> files_;
  std::size_t count_;
};

// Asks for the tags of the totals lines that are due at line k. Inlined:
// the compiler takes a function of fetches alone for one without effects,
// and drops its calls.
[[gnu::always_inline]] inline void fetch_tags_ahead(const std::vector<sorted_by_area*>& order,
                                                    std::size_t k) {
  const DueFetches due = due_fetches(order.size(), k);
  for (std::size_t j = due.from; j < due.to; ++j) {
    const KnownArea* area = order[j]->area;
    __builtin_prefetch(area);
    __builtin_prefetch(reinterpret_cast<const char*>(area + 1) - 1);
  }
}

// The lines of an area listing, "%02u/%02u/%02u  %-16s  %-20s  %10s\n".
class AreaLine {
 public:
  // A line shows the fields before the area tag: at most two cache lines
  // of the record, where all of it may span three.
  static constexpr std::size_t RECORD_BYTES = stat_rec_offset::areatag;

  char* write(char* p, const std::uint8_t* raw) {
    p = write_date(p, decode_rec_date(raw + stat_rec_offset::received));
    p = write_blanks(p, 2);
    p = uplink_.write(p, decode_node_addr(raw + stat_rec_offset::uplink));
    p = write_blanks(p, 2);
    p = write_name_of(p, raw);
    p = write_blanks(p, 2);
    p = write_size_column(p, load_u32(raw + stat_rec_offset::size));
    *p++ = '\n';
    return p;
  }

 private:
  AddressColumn uplink_;
};

// The lines of an uplink listing, "%02u/%02u/%02u  %-20s  %10s  %s\n".
class UplinkLine {
 public:
  static constexpr std::size_t RECORD_BYTES = STAT_REC_SIZE;

  char* write(char* p, const std::uint8_t* raw) {
    p = write_date(p, decode_rec_date(raw + stat_rec_offset::received));
    p = write_blanks(p, 2);
    p = write_name_of(p, raw);
    p = write_blanks(p, 2);
    p = write_size_column(p, load_u32(raw + stat_rec_offset::size));
    p = write_blanks(p, 2);
    // The tag as its area's key has it: upper-cased, without the blanks at
    // its end.
    p = write_upper_tag(p, reinterpret_cast<const char*>(raw + stat_rec_offset::areatag));
    *p++ = '\n';
    return p;
  }
};

// The lines of a run's files, each written by line from its record.
template <class Line>
void print_lines(ReportStream& out, FileView& records, const ListingRun& run, Line& line) {
  std::uint8_t scratch[STAT_REC_SIZE];
  const RunFiles files(run);
  for (std::size_t k = 0; k < files.count(); ++k) {
    files.fetch_ahead(records, k, Line::RECORD_BYTES);
    const std::uint8_t* raw = record_at(records, files[k], scratch);
    if (raw == nullptr) return;
    out.end_line(line.write(out.begin_line(), raw));
  }
}

// A listing of the groups in order, written in pieces on several threads:
// each group's heading (print_heading) over a rule of rule_width, the lines
// of the files in its queue (queue_of) and its total line under another.
template <class Line, class Entry, class QueueOf, class PrintHeading>
void print_listing(ReportStream& out, FileView& records, const std::vector<Entry*>& order,
                   QueueOf queue_of, PrintHeading print_heading, std::size_t rule_width) {
  const std::vector<ListingRun> runs = listing_runs(order, queue_of);
  const std::vector<std::size_t> first = listing_pieces(runs);
  put_pieces(out, first.size() - 1, [&](std::size_t k, ReportStream& piece) {
    Line line;  // what it keeps of the lines before (the uplink columns) lasts from run to run
    for (std::size_t r = first[k]; r < first[k + 1]; ++r) {
      const ListingRun& run = runs[r];
      const Entry& e = *order[run.group];
      if (run.heading) {
        print_heading(piece, e);
        piece.rule(rule_width);
      }
      if (run.chunk != nullptr) print_lines(piece, records, run, line);
      if (run.total) print_listing_total(piece, e, rule_width);
    }
  });
}

void print_area_listings(ReportStream& out, AreaTable& table, FileView& records,
                         const std::vector<sorted_by_area*>& order) {
  print_listing<AreaLine>(
      out, records, order,
      [&](const sorted_by_area& e) -> const file_queue& {
        return table.files_of(e.position()).files;
      },
      print_area_heading, 62);
}

void print_uplink_heading(ReportStream& out, const sorted_by_node& e) {
  out.put("UpLink: ");
  out.put(format_addr(e.uplink));
  out.put("\n Received    File                    Size    Area\n");
}

void print_uplink_listings(ReportStream& out, FileView& records,
                           const std::vector<sorted_by_node*>& order) {
  print_listing<UplinkLine>(
      out, records, order, [](const sorted_by_node& e) -> const file_queue& { return e.files; },
      print_uplink_heading, 60);
}

// A count right-aligned in width columns ("%5u"); the columns are blanked
// first with a few stores.
char* write_count(char* p, std::uint64_t count, std::size_t width) {
  const std::size_t digits = decimal_length(count);
  write_blanks(p, width);
  if (digits < width) p += width - digits;
  write_digits_before(p + digits, count);
  return p + digits;
}

// A totals table's total column of width, as write_thousands() writes it:
// a total of 32 bits, as nearly all are, in a column of 10 to 13 (wider
// than 10 where the table holds a total of nine or ten digits) is put
// together without a branch on its length. In a week's table of many
// areas the loop over its groups of digits was guessed wrong at most
// lines.
char* write_total_column(char* p, std::uint64_t total, std::size_t width) {
  if (width <= 13 && total <= UINT32_MAX) {
    return write_size_column(p, static_cast<std::uint32_t>(total), width);
  }
  return write_thousands(p, total, width);
}

// The count and total columns of a totals table: the historical widths,
// or the widest value of the table where one outgrows them, so that the
// whole column stays aligned.
struct TotalsWidths {
  std::size_t count = 5;
  std::size_t total = 10;

  // How much wider than the historical widths the columns are.
  std::size_t extra() const { return count - 5 + total - 10; }
};

template <typename Entry>
TotalsWidths totals_widths(const std::vector<Entry*>& order) {
  TotalsWidths w;
  for (const Entry* e : order) {
    w.count = std::max(w.count, decimal_length(e->count));
    w.total = std::max(w.total, thousands_length(e->total));
  }
  return w;
}

// The column heads of a totals table, right-aligned over the numbers, and
// the rule under them.
void print_totals_header(ReportStream& out, std::string_view first, std::size_t before_files,
                         std::size_t before_size, const TotalsWidths& w, std::size_t rule) {
  char* p = out.begin_line();
  p = write_text(p, first);
  p = write_blanks(p, before_files + w.count - 5);
  p = write_text(p, "Total files");
  p = write_blanks(p, before_size + w.total - 10);
  p = write_text(p, "Total size\n");
  out.end_line(p);
  out.rule(rule);
}

// "%u <what>, %lu files, %s bytes.\n" under a totals table.
void print_totals_closing(ReportStream& out, std::size_t rule, std::size_t groups,
                          std::string_view what, std::uint64_t files, std::uint64_t bytes) {
  out.rule(rule);
  char* p = out.begin_line();
  p = write_decimal(p, groups);
  p = write_text(p, what);
  p = write_text(p, ", ");
  p = write_decimal(p, files);
  p = write_text(p, " files, ");
  p = write_thousands(p, bytes);
  p = write_text(p, " bytes.\n");
  out.end_line(p);
}

// What the no-traffic report shows of an area's last file, read again.
struct LastFile {
  rec_date received;
  std::array<char, FILE_NAME_SIZE> file_name{};
};

// "%-40s %-20s %02u %s %02u\n" for an area idle longer than idle_days
// before today, its last file read again from records; empties the table.
void print_no_traffic(const Options& options, AreaTable& table, FileView& records,
                      ReportStream& out) {
  const Settings& s = options.settings;
  std::vector<sorted_by_area>& entries = table.entries();
  std::vector<LastFile> last(entries.size());
  std::uint8_t scratch[STAT_REC_SIZE];
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::uint8_t* raw = record_at(records, table.last_file(k), scratch);
    if (raw == nullptr) {
      table.clear();
      return;
    }
    last[k].received = decode_rec_date(raw + stat_rec_offset::received);
    std::memcpy(last[k].file_name.data(), raw + stat_rec_offset::file_name, FILE_NAME_SIZE);
  }
  std::vector<sorted_by_area*> order;
  if (s.sort_key != SortKey::none) {
    order = in_asked_order(EntryTable::areas, entries, s);
  } else {
    // The area whose last file is dated earlier comes first.
    order = in_order(entries, equal, false);
    std::stable_sort(
        order.begin(), order.end(), [&](const sorted_by_area* a, const sorted_by_area* b) {
          return date_before(last[a->position()].received, last[b->position()].received);
        });
  }
  out.put("    Area                                  Last File             Date\n");
  out.rule(73);
  for (const sorted_by_area* e : order) {
    const LastFile& file = last[e->position()];
    const std::int16_t age = days_between(options.today, file.received);
    if (age > s.idle_days) {
      char* p = out.begin_line();
      p = write_tag(p, *e, trim_right(e->tag_text()).size());
      *p++ = ' ';
      p = write_name(p, file.file_name);
      *p++ = ' ';
      p = write_two_digits(p, file.received.day);
      *p++ = ' ';
      p = write_text(p, month_name(file.received.month));
      *p++ = ' ';
      p = write_two_digits(p, file.received.year);
      *p++ = '\n';
      out.end_line(p);
    }
  }
  out.rule(73);
  table.clear();
}

// The totals of a period's areas under its line.
void print_area_totals(const Settings& s, const PeriodEngine& period,
                       std::vector<sorted_by_area>& entries, ReportStream& out) {
  const std::vector<sorted_by_area*> order = in_asked_order(EntryTable::areas, entries, s);
  print_period_line(out, period);
  const TotalsWidths w = s.brief == 0 ? totals_widths(order) : TotalsWidths{};
  if (s.brief == 0) print_totals_header(out, "Area", 33, 4, w, 63 + w.extra());
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const sorted_by_area* e = order[k];
    if (s.brief == 0) {
      fetch_tags_ahead(order, k);
      // "%-40s   %5u    %10s\n", the tag as stored
      char* p = out.begin_line();
      p = write_tag(p, *e, e->tag_text().size());
      p = write_blanks(p, 3);
      p = write_count(p, e->count, w.count);
      p = write_blanks(p, 4);
      p = write_total_column(p, e->total, w.total);
      *p++ = '\n';
      out.end_line(p);
    }
    files += e->count;
    bytes += e->total;
  }
  print_totals_closing(out, 63 + w.extra(), order.size(), " file areas", files, bytes);
}

// The totals of a period's uplinks under its line.
void print_uplink_totals(const Settings& s, const PeriodEngine& period,
                         std::vector<sorted_by_node>& entries, ReportStream& out) {
  const std::vector<sorted_by_node*> order = in_asked_order(EntryTable::uplinks, entries, s);
  print_period_line(out, period);
  const TotalsWidths w = s.brief == 0 ? totals_widths(order) : TotalsWidths{};
  if (s.brief == 0) print_totals_header(out, "Uplink", 14, 2, w, 44 + w.extra());
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  for (const sorted_by_node* e : order) {
    if (s.brief == 0) {
      // "%-24s  %5u  %10s\n"
      char* p = out.begin_line();
      p = write_addr_left(p, e->uplink, 24);
      p = write_blanks(p, 2);
      p = write_count(p, e->count, w.count);
      p = write_blanks(p, 2);
      p = write_total_column(p, e->total, w.total);
      *p++ = '\n';
      out.end_line(p);
    }
    files += e->count;
    bytes += e->total;
  }
  print_totals_closing(out, 44 + w.extra(), order.size(), " uplinks", files, bytes);
}

}  // namespace

entry_compare comparator(EntryTable table, SortKey key, bool reverse) {
  // By direction, table and key, in the enums' order.
  static constexpr entry_compare BY[2][2][5] = {
      {
          {equal, by_areatag, by_traffic, by_count, equal},
          {equal, equal, by_traffic, by_count, by_uplink},
      },
      {
          {reversed<equal>, reversed<by_areatag>, reversed<by_traffic>, reversed<by_count>,
           reversed<equal>},
          {reversed<equal>, reversed<equal>, reversed<by_traffic>, reversed<by_count>,
           reversed<by_uplink>},
      },
  };
  return BY[reverse ? 1 : 0][static_cast<int>(table)][static_cast<int>(key)];
}

void print_period_totals(const Settings& s, const PeriodEngine& period,
                         std::vector<sorted_by_area>& areas, std::vector<sorted_by_node>& uplinks,
                         ReportStream& out) {
  if (groups_by_area(s.report_mode) && !areas.empty()) print_area_totals(s, period, areas, out);
  if (groups_by_uplink(s.report_mode) && !uplinks.empty()) {
    print_uplink_totals(s, period, uplinks, out);
  }
}

void print_report(const Options& options, RunState& run) {
  const Settings& s = options.settings;
  if (s.idle_days != 0 && run.area_table.count() != 0) {
    print_no_traffic(options, run.area_table, *run.stat_file_view, run.out_stream);
    return;
  }
  if (s.total_days != 0) {
    print_period_totals(s, run.period, run.area_table.entries(), run.uplink_table.entries(),
                        run.out_stream);
  } else {
    // The listings, their files read again from records.
    if (groups_by_area(s.report_mode) && run.area_table.count() != 0) {
      print_area_listings(run.out_stream, run.area_table, *run.stat_file_view,
                          in_asked_order(EntryTable::areas, run.area_table.entries(), s));
    }
    if (groups_by_uplink(s.report_mode) && run.uplink_table.count() != 0) {
      print_uplink_listings(run.out_stream, *run.stat_file_view,
                            in_asked_order(EntryTable::uplinks, run.uplink_table.entries(), s));
    }
  }
  run.area_table.clear();
  run.uplink_table.clear();
}

}  // namespace orven
