// The reports checked against a plain model of them on random record
// sequences and random settings. The model is written independently of the
// analyser's code: maps, vectors, stable sorts and printf with the report
// formats. Only the record, the calendar and the masks (common/) are shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "analyser/driver.h"
#include "analyser/reports.h"
#include "analyser/run_state.h"
#include "analyser/selection.h"
#include "analyser/unsorted_listing.h"
#include "common/day_calendar.h"
#include "tests/support/held_records.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven {
namespace {

// The settings as plain numbers, which apply_settings() casts to the analyser's enums, so both
// must keep the same numbering. In report_mode 0 is the unsorted listing, bit 1 asks for the
// report by area and bit 2 for the one by uplink, so 3 gives both. sort_key 0 keeps the order in
// which groups were met; 1 sorts by tag, 2 by bytes, 3 by file count and 4 by uplink address.
struct ModelSettings {
  int report_mode = 0;
  int sort_key = 0;
  int sort_reverse = 0;
  int total_days = 0;
  int brief = 0;
  int idle_days = 0;
  std::vector<std::string> area_masks;    // upper-cased
  std::vector<std::string> uplink_masks;  // upper-cased
};

struct ModelFile {
  node_addr uplink;
  rec_date received;
  std::uint32_t size;
  std::string name;
  std::string tag;  // upper-cased
};

// Serves for areas and for uplinks alike. Both tag and uplink are copied from the first record of
// the group, but just the one that the group is keyed by holds for all its records. files is
// filled in listings alone; totals leave it empty.
struct ModelGroup {
  std::string tag;
  node_addr uplink;
  unsigned long long count = 0;
  unsigned long long total = 0;
  std::vector<ModelFile> files;
};

std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char* format, ...) {
  // vsnprintf cuts longer text at 511 characters, so use this for single report lines and not for
  // whole listings.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string thousands(unsigned long long v) {
  std::string digits = std::to_string(v);
  // Commas go in from the right, so the positions still to come do not shift: 1234567 gets one at
  // 4, then one at 1, and becomes 1,234,567. The signed cast makes the start zero or negative for
  // up to three digits, and the loop is not entered.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// A zero point is left out: 2:5020/960, but 2:5020/52.1. The uplink masks are matched against this
// text, so a mask such as *.1 depends on the form.
std::string address(node_addr a) {
  if (a.point != 0) return printf_text("%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
  return printf_text("%u:%u/%u", a.zone, a.net, a.node);
}

// Cuts trailing spaces and control characters. The cast to unsigned matters where char is signed:
// a byte such as 0xE4 would otherwise be negative and be cut as well.
std::string trimmed(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  return s;
}

// Changes a to z and nothing else, whatever the locale, so a byte above 127 stays as it is.
std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

std::string rule(int n) {
  return std::string(static_cast<std::size_t>(n), '=') + "\n";
}

// wild_match() returns 0 for a match. An empty list matches nothing here, while no masks at all
// should let every record pass, so record() tests for an empty list before it calls this.
bool any_match(const std::vector<std::string>& masks, const std::string& text) {
  for (const std::string& m : masks) {
    if (wild_match(m, text) == 0) return true;
  }
  return false;
}

// Works out the expected report: call record() for each file in file order, then report() once for
// the period still open, and read out. Groups are kept in vectors in the order they were first
// met, with maps beside them that give a key's position.
class Model {
 public:
  Model(ModelSettings s, rec_date today, rec_date period_start)
      : s_(std::move(s)), today_(today), start_(period_start) {}

  // The order of the steps matters. The first record sets the period and a later one may close it
  // before the masks are looked at, so a record that the masks reject can still fix the start or
  // end a period without being counted.
  void record(ModelFile f) {
    const rec_date tomorrow = date_plus_days(today_, 1);
    // The end is the first day outside the period and is never later than tomorrow. With today
    // 17/8/1997 and seven days, a start of 1/8 gives 8/8, while a start of 15/8 would give 22/8
    // and is held to 18/8.
    const auto end_from = [&](rec_date start) {
      const rec_date end = date_plus_days(start, static_cast<std::uint16_t>(s_.total_days));
      return to_day_number(tomorrow) < to_day_number(end) ? tomorrow : end;
    };
    if (start_.year == 0) start_ = f.received;
    if (end_.year == 0) {
      if (s_.total_days != 0) {
        end_ = end_from(start_);
        // Totals need groups to add up, so the unsorted mode turns into the report by area once a
        // number of days is set.
        if (s_.report_mode == 0) s_.report_mode = 1;
      } else {
        end_ = tomorrow;
      }
    }
    const int day = to_day_number(f.received);
    // A date equal to the end closes the period, and so does one after it but before tomorrow.
    // Dates beyond tomorrow do not, so a record with a date far ahead counts in the open period
    // instead of ending it.
    if (f.received == end_ || (day > to_day_number(end_) && day < to_day_number(tomorrow))) {
      // The report has to come before start_ and end_ move, because its "Time period" line is
      // printed from them.
      report();
      start_ = end_;
      // One record moves the period on by one step, even across a gap: with seven days and an end
      // of 8/8, a record of 16/8 opens 8/8 to 15/8 and counts there. After a record dated
      // tomorrow, start and end are both tomorrow, and each further record of that date closes a
      // period again.
      end_ = end_from(start_);
    }
    if (!s_.uplink_masks.empty() && !any_match(s_.uplink_masks, address(f.uplink))) return;
    // The area masks are in upper case and areas that differ in case alone are one group, so the
    // tag is folded before both the match and the count.
    f.tag = upper(f.tag);
    if (!s_.area_masks.empty() && !any_match(s_.area_masks, f.tag)) return;
    // Drops records from before the period, whether they precede a preset start or are out of date
    // order. There is no such test against the end.
    if (day < to_day_number(start_)) return;
    // The unsorted listing prints at once and keeps nothing, so report() later finds no groups and
    // adds nothing.
    if (s_.report_mode == 0) {
      out += printf_text("%02u/%02u/%02u  %-16s  %-20s  %10s  %s\n", f.received.day,
                         f.received.month, f.received.year, address(f.uplink).c_str(),
                         f.name.c_str(), thousands(f.size).c_str(), trimmed(f.tag).c_str());
      return;
    }
    if (s_.report_mode & 1) count_in(areas_, area_index_, f.tag, f);
    if (s_.report_mode & 2) {
      const auto key = std::make_tuple(f.uplink.zone, f.uplink.net, f.uplink.node, f.uplink.point);
      count_in(uplinks_, uplink_index_, key, f);
    }
  }

  // Prints the groups of the open period and empties them. The no-traffic report replaces the
  // others; otherwise the area part comes before the uplink part, and an empty set of groups
  // prints nothing.
  void report() {
    if (s_.idle_days != 0 && !areas_.empty()) {
      if (s_.sort_key != 0) {
        sort(areas_, true);
      } else {
        // Without a sort key the areas idle longest come first, and areas with equal dates stay in
        // the order they were met. Taking back() needs each group to have a file, which holds
        // because total_days is 0 with this report.
        std::stable_sort(areas_.begin(), areas_.end(),
                         [](const ModelGroup& a, const ModelGroup& b) {
                           return to_day_number(a.files.back().received) <
                                  to_day_number(b.files.back().received);
                         });
      }
      out += "    Area                                  Last File             Date\n" + rule(73);
      for (const ModelGroup& g : areas_) {
        // This is the last file in the order of the records, not the one with the latest date.
        const ModelFile& last = g.files.back();
        // The comparison is strict: with today 17/8 and a limit of 30, an area last served on
        // 18/7, 30 days back, is left out, and one of 17/7 is listed.
        if (days_between(today_, last.received) > s_.idle_days) {
          static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
          const unsigned m = last.received.month;
          out += printf_text("%-40s %-20s %02u %s %02u\n", trimmed(g.tag).c_str(),
                             last.name.c_str(), last.received.day,
                             m >= 1 && m <= 12 ? months[m - 1] : "???", last.received.year);
        }
      }
      out += rule(73);
      clear();
      return;
    }
    if ((s_.report_mode & 1) && !areas_.empty()) {
      if (s_.sort_key != 0) sort(areas_, true);
      // A brief report prints no rows, so it keeps the least widths and does not measure the
      // groups.
      const auto [cw, tw] = s_.brief ? std::pair{5, 10} : totals_widths(areas_);
      // The columns beyond the least widths lengthen the heading and the rules alike. A total of
      // 4,294,967,295 takes 13 characters, so tw is 13, extra is 3 and the rule has 66 signs
      // instead of 63.
      const int extra = cw - 5 + tw - 10;
      print_totals_head(
          printf_text("Area%*sTotal files%*sTotal size\n", 33 + cw - 5, "", 4 + tw - 10, ""),
          63 + extra);
      unsigned long long files = 0, bytes = 0;
      for (const ModelGroup& g : areas_) {
        if (s_.total_days == 0) {
          out += "Area: " + trimmed(g.tag) + "\n";
          out += " Received       Uplink         File                    Size\n" + rule(62);
          for (const ModelFile& f : g.files) {
            out += printf_text("%02u/%02u/%02u  %-16s  %-20s  %10s\n", f.received.day,
                               f.received.month, f.received.year, address(f.uplink).c_str(),
                               f.name.c_str(), thousands(f.size).c_str());
          }
          out += rule(62) + printf_text("Total: %5llu files, %10s bytes\n\n", g.count,
                                        thousands(g.total).c_str());
        } else if (!s_.brief) {
          out += printf_text("%-40s   %*llu    %*s\n", g.tag.c_str(), cw, g.count, tw,
                             thousands(g.total).c_str());
        }
        files += g.count;
        bytes += g.total;
      }
      // The closing line is printed for brief reports too, where it follows the period line
      // directly.
      if (s_.total_days != 0) {
        out += rule(63 + extra) + printf_text("%zu file areas, %llu files, %s bytes.\n",
                                              areas_.size(), files, thousands(bytes).c_str());
      }
    }
    if ((s_.report_mode & 2) && !uplinks_.empty()) {
      if (s_.sort_key != 0) sort(uplinks_, false);
      const auto [cw, tw] = s_.brief ? std::pair{5, 10} : totals_widths(uplinks_);
      const int extra = cw - 5 + tw - 10;
      print_totals_head(
          printf_text("Uplink%*sTotal files%*sTotal size\n", 14 + cw - 5, "", 2 + tw - 10, ""),
          44 + extra);
      unsigned long long files = 0, bytes = 0;
      for (const ModelGroup& g : uplinks_) {
        if (s_.total_days == 0) {
          out += "UpLink: " + address(g.uplink) + "\n";
          out += " Received    File                    Size    Area\n" + rule(60);
          for (const ModelFile& f : g.files) {
            out += printf_text("%02u/%02u/%02u  %-20s  %10s  %s\n", f.received.day,
                               f.received.month, f.received.year, f.name.c_str(),
                               thousands(f.size).c_str(), trimmed(f.tag).c_str());
          }
          out += rule(60) + printf_text("Total: %5llu files, %10s bytes\n\n", g.count,
                                        thousands(g.total).c_str());
        } else if (!s_.brief) {
          out += printf_text("%-24s  %*llu  %*s\n", address(g.uplink).c_str(), cw, g.count, tw,
                             thousands(g.total).c_str());
        }
        files += g.count;
        bytes += g.total;
      }
      if (s_.total_days != 0) {
        out += rule(44 + extra) + printf_text("%zu uplinks, %llu files, %s bytes.\n",
                                              uplinks_.size(), files, thousands(bytes).c_str());
      }
    }
    // The sorting above may have moved the groups away from the positions held in the maps, so
    // groups and maps have to be emptied together before the next record is counted.
    clear();
  }

  std::string out;

 private:
  template <class Key>
  void count_in(std::vector<ModelGroup>& groups, std::map<Key, std::size_t>& index, const Key& key,
                const ModelFile& f) {
    // emplace() leaves an existing entry alone, so a known key yields its old position and a new
    // one the position about to be filled. A position stays right when the vector grows, which a
    // pointer would not.
    auto [it, fresh] = index.emplace(key, groups.size());
    if (fresh) {
      groups.emplace_back();
      groups.back().tag = f.tag;
      groups.back().uplink = f.uplink;
    }
    ModelGroup& g = groups[it->second];
    ++g.count;
    g.total += f.size;
    // Totals need no list of files; the listings and the no-traffic report do, and both run with
    // total_days 0.
    if (s_.total_days == 0) g.files.push_back(f);
  }

  // A totals table's count and size columns: as wide as the widest value,
  // at least the historical 5 and 10.
  static std::pair<int, int> totals_widths(const std::vector<ModelGroup>& groups) {
    int cw = 5, tw = 10;
    for (const ModelGroup& g : groups) {
      cw = std::max(cw, static_cast<int>(std::to_string(g.count).size()));
      tw = std::max(tw, static_cast<int>(thousands(g.total).size()));
    }
    return {cw, tw};
  }

  void print_totals_head(const std::string& heading, int width) {
    if (s_.total_days == 0) return;
    // end_ lies outside the period, so an end of 8/8 is printed as 7/8.
    const rec_date last = date_minus_days(end_, 1);
    out += printf_text("\nTime period: %u/%u/%u - %u/%u/%u\n", start_.day, start_.month,
                       start_.year, last.day, last.month, last.year);
    if (!s_.brief) out += heading + rule(width);
  }

  // The sort orders as the reports describe them: smallest first, reversed on request.
  void sort(std::vector<ModelGroup>& groups, bool areas) const {
    // Gives a negative number, zero or a positive number. Zero also stands for a key that does not
    // apply to the kind of group, which leaves the groups in the order they were met.
    const auto forward = [&](const ModelGroup& a, const ModelGroup& b) -> int {
      switch (s_.sort_key) {
        case 1: {
          if (!areas) return 0;
          // The tags are in upper case by now, but comparing them in lower case places the
          // underscore differently: it comes before a and after Z, so A_B sorts ahead of AAA here
          // and would sort behind it in upper case.
          const auto lower = [](std::string s) {
            for (char& c : s) {
              if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            }
            return s;
          };
          const std::string x = lower(a.tag), y = lower(b.tag);
          // char_traits compares bytes as unsigned, so a tag that starts with 0xE4 comes after
          // those that start with ASCII letters. Where one tag begins with the whole of the other,
          // the shorter one comes first.
          const int c =
              std::char_traits<char>::compare(x.data(), y.data(), std::min(x.size(), y.size()));
          if (c != 0) return c;
          return x.size() < y.size() ? -1 : x.size() > y.size();
        }
        case 2:
          return a.total < b.total ? -1 : a.total > b.total;
        case 3:
          return a.count < b.count ? -1 : a.count > b.count;
        case 4: {
          if (areas) return 0;
          // The parts are compared as signed 16-bit numbers: zone 32768 becomes -32768 and sorts
          // before zone 1.
          const auto key = [](node_addr n) {
            return std::make_tuple(
                static_cast<std::int16_t>(n.zone), static_cast<std::int16_t>(n.net),
                static_cast<std::int16_t>(n.node), static_cast<std::int16_t>(n.point));
          };
          return key(a.uplink) < key(b.uplink) ? -1 : key(b.uplink) < key(a.uplink);
        }
        default:
          return 0;
      }
    };
    std::stable_sort(groups.begin(), groups.end(), [&](const ModelGroup& a, const ModelGroup& b) {
      const int c = forward(a, b);
      // Asking for c > 0, instead of turning the sorted list round, keeps equal groups in the
      // order they were met in both directions.
      return s_.sort_reverse ? c > 0 : c < 0;
    });
  }

  void clear() {
    areas_.clear();
    uplinks_.clear();
    area_index_.clear();
    uplink_index_.clear();
  }

  ModelSettings s_;
  rec_date today_;
  rec_date start_;
  // Year 0 until the first record sets it; from then on the first day after the period.
  rec_date end_;
  std::vector<ModelGroup> areas_;
  std::vector<ModelGroup> uplinks_;
  std::map<std::string, std::size_t> area_index_;
  std::map<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t>, std::size_t>
      uplink_index_;
};

struct Case {
  ModelSettings settings;
  rec_date period_start;  // year 0: not set
  std::vector<ModelFile> files;
};

// Draws a small case that favours the edges: few records, mixed spellings, odd dates and extreme
// sizes. The draws come from the caller's generator in sequence, so adding or moving one changes
// all later cases of the same seed.
Case random_case(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Case c;
  ModelSettings& s = c.settings;
  s.report_mode = pick(4);
  s.sort_key = pick(3) == 0 ? 0 : pick(5);
  s.sort_reverse = s.sort_key != 0 && pick(2);
  // The repeated 0 makes listings more frequent. 10000 days reach past tomorrow from the dates
  // drawn here, so that value tests an end held to tomorrow.
  const int totals[] = {0, 0, 1, 3, 7, 30, 10000};
  s.total_days = totals[pick(7)];
  s.brief = pick(3) == 0;
  if (pick(5) == 0) {  // the no-traffic report; the command line forces areas, no totals
    // Gives -8 to 41. Zero would switch the no-traffic report off, so it becomes 1; a negative
    // limit also lets through areas whose last file is dated today.
    s.idle_days = pick(50) - 8;
    if (s.idle_days == 0) s.idle_days = 1;
    s.report_mode = 1;
    s.total_days = 0;
  }
  if (pick(6) == 0) s.area_masks = {"*.WIN", "NODE?IST"};
  if (pick(6) == 0) s.uplink_masks = {"2:*", "*.1"};
  if (pick(4) == 0)
    c.period_start = date_minus_days({17, 8, 1997}, static_cast<std::uint16_t>(pick(60)));

  // Three spellings of one area, a tag with a space at its end, one with an underscore and one
  // with a byte above 127 test the folding, the trimming and the sort by tag.
  static const char* const tags[] = {"files.win", "FILES.WIN", "Files.Win", "NODELIST", "nodelist ",
                                     "r50.soft",  "ZZZ",       "a",         "A_B",      "\xe4rger"};
  static const char* const names[] = {"A.ZIP", "NODELIST.Z31", "VERY_LONG_NAME1.ZIP", "x"};
  static const node_addr uplinks[] = {{2, 5020, 960, 0}, {2, 5020, 52, 1}, {1, 100, 7, 0},
                                      {32768, 1, 1, 0},  {1, 2, 3, 1},     {2, 5020, 960, 3}};
  // Zero records are possible, and then both sides should give an empty report.
  const int n = pick(40);
  int day = to_day_number({1, 6, 1997}) + pick(70);
  for (int k = 0; k < n; ++k) {
    // Mostly in date order, sometimes back, sometimes past today.
    day += pick(8) == 0 ? -pick(10) : pick(4);
    ModelFile f;
    f.received = from_day_number(static_cast<day_number>(day));
    if (pick(40) == 0) f.received.month = 13;  // an impossible date
    f.uplink = uplinks[pick(6)];
    // 999 and 1000 lie on either side of the first comma. The largest value takes a sum of two
    // files beyond 32 bits and makes the size column wider than its least 10.
    const std::uint32_t sizes[] = {0, 1, 999, 1000, 65536, 1234567, 4294967295u};
    f.size = sizes[pick(7)];
    f.name = names[pick(4)];
    f.tag = tags[pick(10)];
    c.files.push_back(f);
  }
  return c;
}

// A listing of thousands of files in hundreds of groups: long enough to be
// written in pieces on several threads.
Case large_listing_case(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Case c;
  ModelSettings& s = c.settings;
  // The unsorted mode is left out because it forms no groups, and total_days stays 0 so that each
  // group lists its files.
  s.report_mode = 1 + pick(3);
  s.sort_key = pick(3) == 0 ? 0 : pick(5);
  s.sort_reverse = s.sort_key != 0 && pick(2);
  const int n = 3000 + pick(20000);
  // The date moves on about once in 50 records, some 460 days for the longest case, so the records
  // stay well before the tests' today and no period closes midway.
  int day = to_day_number({1, 1, 1990});
  for (int k = 0; k < n; ++k) {
    day += pick(50) == 0 ? 1 : 0;
    ModelFile f;
    f.received = from_day_number(static_cast<day_number>(day));
    f.uplink = {static_cast<std::uint16_t>(1 + pick(3)), static_cast<std::uint16_t>(pick(40)),
                static_cast<std::uint16_t>(pick(3)), 0};
    f.size = static_cast<std::uint32_t>(random());
    // Each file has a name of its own, so one that is lost, repeated or out of place shows in the
    // comparison.
    f.name = "F" + std::to_string(k) + ".ZIP";
    // A few areas with most of the files, many with a few.
    const int area = pick(2) == 0 ? pick(4) : pick(400);
    f.tag = (area % 3 == 0 ? "area." : "AREA.") + std::to_string(area);
    c.files.push_back(f);
  }
  return c;
}

// Totals over files of thousands of records, many blocks of the file to a
// period: most blocks are taken whole, by their totals.
Case large_totals_case(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Case c;
  ModelSettings& s = c.settings;
  s.report_mode = 1 + pick(3);
  s.sort_key = pick(5);
  const int totals[] = {1, 7, 30};
  s.total_days = totals[pick(3)];
  s.brief = pick(3) == 0;
  if (pick(4) == 0) {
    s.idle_days = 1 + pick(30);
    s.report_mode = 1;
    s.total_days = 0;
  }
  if (pick(4) == 0) s.area_masks = {"AREA.1*"};
  if (pick(4) == 0) s.uplink_masks = {"2:*"};
  // The records begin on 1 July, so with this start the early ones must be dropped even when they
  // come in whole blocks.
  if (pick(3) == 0) c.period_start = {20, 7, 1997};
  const int n = 5000 + pick(30000);
  int day = to_day_number({1, 7, 1997});
  for (int k = 0; k < n; ++k) {
    // A day every few thousand records, sometimes one back or past today.
    if (pick(2500) == 0) day += 1 + pick(3);
    ModelFile f;
    f.received = from_day_number(static_cast<day_number>(pick(3000) == 0 ? day - 2 : day));
    // Closes the period just where its end is already held to 18 August; with an earlier end the
    // record counts in the open period. Once it has closed one, later records with earlier dates
    // fall before the new start and are dropped.
    if (pick(5000) == 0) f.received = {18, 8, 1997};  // the day after today
    f.uplink = {static_cast<std::uint16_t>(1 + pick(3)), static_cast<std::uint16_t>(pick(40)), 1,
                0};
    f.size = static_cast<std::uint32_t>(random());
    f.name = "F" + std::to_string(k) + ".ZIP";
    const int area = pick(2) == 0 ? pick(4) : pick(400);
    f.tag = (area % 3 == 0 ? "area." : "AREA.") + std::to_string(area);
    c.files.push_back(f);
  }
  return c;
}

// The case's settings and preset start, as the command line gives them.
void apply_settings(const Case& c, Options& options) {
  Settings& s = options.settings;
  // A plain cast, with no check that the enum has the value.
  s.report_mode = static_cast<ReportMode>(c.settings.report_mode);
  s.sort_key = static_cast<SortKey>(c.settings.sort_key);
  s.sort_reverse = c.settings.sort_reverse;
  s.total_days = c.settings.total_days;
  s.brief = c.settings.brief;
  s.idle_days = c.settings.idle_days;
  for (const std::string& m : c.settings.area_masks) add_mask(options.area_masks, m);
  for (const std::string& m : c.settings.uplink_masks) add_mask(options.uplink_masks, m);
  options.period_start = c.period_start;
}

stat_rec record_of(const ModelFile& f) {
  return testing::make_record({.uplink = f.uplink,
                               .received = f.received,
                               .size = f.size,
                               .file_name = f.name,
                               .areatag = f.tag});
}

// Block size for the records read as the driver reads a file; and the
// same with the closed periods printed on a thread of their own.
constexpr std::size_t THE_FILE = SIZE_MAX;
// Both names are markers at the top of the range and not sizes, so analyser_output() tests for
// them before it uses block as a step.
constexpr std::size_t THE_FILE_PRINTED_ASIDE = SIZE_MAX - 1;

// The analyser's report of c, the records handed to it one at a time, or
// (block > 0) as the file's blocks come: decoded a block at a time, then
// taken in order, or read from a file by the decoding of the driver.
std::string analyser_output(const Case& c, rec_date today, std::size_t block = 0) {
  testing::StringFile out;
  if (block == THE_FILE || block == THE_FILE_PRINTED_ASIDE) {
    Options options;
    options.today = today;
    apply_settings(c, options);
    settle_report_mode(options.settings);
    // Made after the mode is settled, in the same order as in run_once(), since the state is built
    // from the options.
    RunState run(options);
    run.out_stream.attach(out);
    testing::MemEnv env;
    std::string& stored = env.files["ORVEN.STA"];  // also with no records
    for (const ModelFile& f : c.files) {
      std::string bytes(STAT_REC_SIZE, '\0');
      encode_stat_rec(record_of(f), reinterpret_cast<std::uint8_t*>(bytes.data()));
      stored += bytes;
    }
    Result<std::unique_ptr<ReadableFile>> file = env.open_read("ORVEN.STA", Sharing::share_all);
    Result<std::unique_ptr<FileView>> view = (*file)->view(c.files.size() * STAT_REC_SIZE);
    // Listings read their records again through this view, so it has to be set before the first
    // block is taken.
    run.stat_file_view = view->get();
    std::optional<PeriodPrinter> printer;
    // Made without asking whether the settings suit it; the test that passes this marker checks
    // that first.
    if (block == THE_FILE_PRINTED_ASIDE) printer.emplace(options.settings, run.out_stream);
    // Four workers are asked for here, where the driver lets scan_workers() decide, so the number
    // does not depend on the machine.
    EXPECT_TRUE(scan_records(
        **file, c.files.size(), run.keys, scan_groups(options.settings), 4,
        [&](const ScannedBlock& b) {
          take_block(options, run, b, printer ? &*printer : nullptr);
          return true;
        },
        scan_text(options.settings)));
    // The printer writes to the same stream, so it has to finish before the last period's report
    // is added.
    if (printer) printer->finish();
    print_report(options, run);
    // Closing writes out what the stream still holds, so the text is complete only after it.
    run.out_stream.close();
    return out.text();
  }
  testing::HeldRun held(out);
  held.options.today = today;
  apply_settings(c, held.options);
  if (block == 0) {
    for (const ModelFile& f : c.files) {
      stat_rec rec = record_of(f);
      process_record(held, rec);
    }
  } else {
    for (const ModelFile& f : c.files) held.records().add(record_of(f));
    for (std::size_t first = 0; first < c.files.size(); first += block) {
      // The last step takes what is left: 10 records in blocks of 4 are taken as 4, 4 and 2.
      const std::size_t n = std::min(block, c.files.size() - first);
      take_block(held.options, held.run(), held.scan(first, n));
    }
  }
  print_report(held.options, held.run());
  held.run().out_stream.close();
  return out.text();
}

// The model's report of c.
std::string model_output(const Case& c, rec_date today) {
  Model model(c.settings, today, c.period_start);
  for (const ModelFile& f : c.files) model.record(f);
  // The last period has no record after it to close it, so it is reported here, as print_report()
  // does for the analyser.
  model.report();
  return model.out;
}

TEST(ReportModel, RandomRecordsAndSettingsGiveTheModelsReport) {
  // The seed is fixed, so the round named in a failure message gives the same case on the next
  // run.
  std::mt19937 random(20250817);
  const rec_date today{17, 8, 1997};
  for (int round = 0; round < 4000; ++round) {
    const Case c = random_case(random);
    ASSERT_EQ(analyser_output(c, today), model_output(c, today))
        << "round " << round << ": mode " << c.settings.report_mode << " key "
        << c.settings.sort_key << " reverse " << c.settings.sort_reverse << " total "
        << c.settings.total_days << " brief " << c.settings.brief << " idle "
        << c.settings.idle_days << " records " << c.files.size();
  }
}

TEST(ReportModel, RecordsTakenInBlocksGiveTheModelsReport) {
  std::mt19937 random(19970818);
  const rec_date today{17, 8, 1997};
  for (int round = 0; round < 1000; ++round) {
    const Case c = random_case(random);
    // Gives blocks of 4, 20 and 36 records in turn. It is never 0, which would select the path
    // that takes records one at a time.
    const std::size_t block = std::size_t{1} + static_cast<std::size_t>(round % 3) * 16 + 3;
    ASSERT_EQ(analyser_output(c, today, block), model_output(c, today))
        << "round " << round << ": block " << block << " mode " << c.settings.report_mode
        << " total " << c.settings.total_days << " idle " << c.settings.idle_days << " records "
        << c.files.size();
  }
}

TEST(ReportModel, TotalsOfLargeFilesReadAsTheDriverReadsThem) {
  std::mt19937 random(20261224);
  const rec_date today{17, 8, 1997};
  for (int round = 0; round < 40; ++round) {
    const Case c = large_totals_case(random);
    ASSERT_EQ(analyser_output(c, today, THE_FILE), model_output(c, today))
        << "round " << round << ": mode " << c.settings.report_mode << " total "
        << c.settings.total_days << " idle " << c.settings.idle_days << " records "
        << c.files.size();
  }
}

// The totals of the periods printed on a thread of their own while the
// records of the next are taken: small and large files, every sort order.
TEST(ReportModel, TotalsPrintedAsideGiveTheModelsReport) {
  std::mt19937 random(20261226);
  const rec_date today{17, 8, 1997};
  int printed = 0;
  for (int round = 0; round < 600; ++round) {
    const Case c = round % 20 == 0 ? large_totals_case(random) : random_case(random);
    Options options;
    apply_settings(c, options);
    // suits() is asked after the mode is settled, as analyser_output() settles it too before it
    // makes the printer.
    settle_report_mode(options.settings);
    if (!PeriodPrinter::suits(options.settings)) continue;
    ++printed;
    ASSERT_EQ(analyser_output(c, today, THE_FILE_PRINTED_ASIDE), model_output(c, today))
        << "round " << round << ": mode " << c.settings.report_mode << " key "
        << c.settings.sort_key << " total " << c.settings.total_days << " records "
        << c.files.size();
  }
  // Rounds with unsuitable settings are skipped, so without this check the test would still pass
  // if suits() turned nearly all of them down.
  EXPECT_GT(printed, 100);
}

TEST(ReportModel, LongListingsGiveTheModelsReport) {
  std::mt19937 random(19970817);
  const rec_date today{17, 8, 1997};
  for (int round = 0; round < 12; ++round) {
    const Case c = large_listing_case(random);
    ASSERT_EQ(analyser_output(c, today), model_output(c, today))
        << "round " << round << ": mode " << c.settings.report_mode << " key "
        << c.settings.sort_key << " reverse " << c.settings.sort_reverse << " records "
        << c.files.size();
  }
}

}  // namespace
}  // namespace orven
