#include "analyser/driver.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "analyser/options.h"
#include "analyser/reports.h"
#include "analyser/run_state.h"
#include "analyser/selection.h"
#include "common/exception_name.h"
#include "common/record_scan.h"
#include "common/stat_file_search.h"
#include "common/stat_rec.h"

namespace orven {
namespace {

constexpr std::string_view USAGE =
    "Usage : OrvenStt [Switches] [@inifile]\n"
    "\n"
    "Switches:\n"
    "  /U - unsorted statistics,\n"
    "  /A - sorted by areatag,\n"
    "  /L - sorted by uplink,\n"
    "  /D<nn> - look for fileechoes with no traffic.\n"
    "Additional switches:\n"
    "  /O<filename> - write statistics to file,\n"
    "  /P<nn>   - time period\n"
    "  /M<mask> - areatag mask,\n"
    "  /N<mask> - uplink address mask,\n"
    "  /S[A|T|C|N][R] - sorted by:\n"
    "        A - by areatag,\n"
    "        T - by traffic,\n"
    "        C - by file count,\n"
    "        N - by uplink address,\n"
    "        R - inverse sort order;\n"
    "  /T<nn> - total statistics mode, nn - period,\n"
    "           must be used with /A or /L,\n"
    "  /B     - brief statistics, must be used with /T\n";

// Messages go to standard error as they are; a failure to write them
// cannot be reported anywhere.
void say(Env& env, std::string_view text) {
  (void)env.standard_error().write(text.data(), text.size());
}

void say_line(Env& env, std::string_view text) {
  std::string line(text);
  line += '\n';
  say(env, line);
}

// The /O file when it can be used, else standard output (and out_name
// empty, so that nothing closes standard output). A name longer than the
// build's paths counts as a file that cannot be opened, and the statistics
// file itself, under any name, as one that must not be: writing the report
// there would cut the user's data. Which file it is is asked of the open
// descriptor before anything is cut, so that a link switched after a look
// at the name cannot lead the report onto the statistics file.
void open_report(Env& env, RunState& state, ReadableFile& stat_file) {
  std::string& name = state.settings.out_name;
  if (!name.empty() && name.size() <= state.profile.max_path) {
    Result<std::unique_ptr<WritableFile>> file = env.open_write(name, FileMode::text);
    if (file && !is_stat_file(**file, stat_file) && (*file)->truncate()) {
      state.out_stream.attach(std::move(*file));
      return;
    }
  }
  name.clear();
  state.out_stream.attach(env.standard_output());
}

// After the report: records out of date order were reported in the wrong
// period or not at all, which the report itself cannot show. Written in
// pieces, with nothing allocated: it also follows a failed allocation.
void note_dated_back(Env& env, const RunState& state) {
  const std::uint64_t dated_back = state.dated_back.count();
  if (dated_back == 0) return;
  const bool one = dated_back == 1;
  const std::string_view them = one ? "it" : "them";
  char count[24];
  const std::to_chars_result written = std::to_chars(count, count + sizeof count, dated_back);
  say(env, "Note : ");
  say(env, std::string_view(count, static_cast<std::size_t>(written.ptr - count)));
  say(env, one ? " record is" : " records are");
  say(env, " dated before the one before ");
  say(env, them);
  say(env, ": the report may leave ");
  say(env, them);
  say(env, " out or count ");
  say(env, them);
  say(env, " in a later period; 'orvenmnt -T' lists them, 'orvenmnt -R' puts the file in order\n");
}

// The way out after a failure: the tables go, and what the report stream
// holds is written out, before any message about the failure.
void give_up(RunState& state) {
  free_tables(state);
  (void)state.out_stream.close();
}

// "Thrown <type>", without allocating: memory may have run out.
void say_thrown(Env& env, const std::exception& e) {
  say(env, "Thrown ");
  say(env, exception_type_name(e));
  say(env, "\n");
}

// Hands each of the first count records of the file to take_block(), in
// file order, up to the end of the block in which the report stream fails
// or a listing could not read its records again. The failed read's status
// after a read error; an exception goes through.
Status process_records(RunState& state, ReadableFile& file, std::uint64_t count) {
  Status reread = Status::ok();
  const Status read = scan_records(
      file, count, state.keys, scan_groups(state.settings), scan_workers(),
      [&](const ScannedBlock& block) {
        take_block(state, block);
        if (state.records != nullptr) reread = state.records->status();
        return reread && !state.out_stream.failed();
      },
      scan_text(state.settings));
  return read ? reread : read;
}

// The listings and the no-traffic report print files they met earlier:
// they read them again from the file, through a view of it.
bool reads_records_again(const Settings& s) {
  return s.total_days == 0 && s.report_mode != ReportMode::unsorted;
}

int run(Env& env, RunState& state, const std::vector<std::string>& args, const char* argv0) {
  const Profile& profile = state.profile;
  const CalendarDate today = env.local_date();
  set_today(state, {static_cast<std::uint16_t>(today.day), static_cast<std::uint16_t>(today.month),
                    static_cast<std::uint16_t>(today.year)});

  if (args.empty() || !parse_command_line(state, env, args)) {
    say(env, USAGE);
    return EXIT_FAILED;
  }

  const std::optional<std::string> stat_path = find_stat_path(env, argv0, profile.max_path);
  if (!stat_path) {
    say_line(env, "Fatal : cannot find ORVEN.STA");
    return EXIT_FAILED;
  }
  OpenedStatFile opened = open_stat_file(env, *stat_path, profile.sharing);
  if (!opened.file) {
    say_line(env, opened.failure);
    return EXIT_FAILED;
  }
  std::unique_ptr<ReadableFile> stat_file = std::move(opened.file);
  Result<std::uint64_t> length = stat_file->length();
  if (!length) {
    say_line(env, length.status().text());
    return EXIT_FAILED;
  }

  std::unique_ptr<FileView> view;
  if (reads_records_again(state.settings)) {
    // The no-traffic report reads one file of each area.
    Result<std::unique_ptr<FileView>> made = stat_file->view(
        *length, state.settings.idle_days != 0 ? ViewReads::few : ViewReads::all_over);
    if (!made) {
      say_line(env, made.status().text());
      return EXIT_FAILED;
    }
    view = std::move(*made);
    state.records = view.get();
  }

  open_report(env, state, *stat_file);
  state.out_stream.put("    Orven statistics:\n\n");
  if (state.settings.report_mode == ReportMode::unsorted && state.settings.total_days == 0) {
    print_unsorted_header(state);
  }

  const Status read = process_records(state, *stat_file, *length / STAT_REC_SIZE);
  if (!read) {
    give_up(state);
    say_line(env, read.text());
    note_dated_back(env, state);
    return EXIT_FAILED;
  }
  stat_file.reset();

  if (!state.out_stream.failed()) print_report(state);
  if (view && !view->status()) {
    give_up(state);
    say_line(env, view->status().text());
    note_dated_back(env, state);
    return EXIT_FAILED;
  }
  const Status written = state.out_stream.close();
  note_dated_back(env, state);
  if (!written) {
    say_line(env, "Fatal : cannot write report: " + written.text());
    return EXIT_FAILED;
  }
  return EXIT_COMPLETE;
}

}  // namespace

int run_analyser(Env& env, const Profile& profile, const std::vector<std::string>& args,
                 const char* argv0) {
  if (profile.handles_critical_errors) env.install_critical_error_handler();
  say(env, profile.banner);
  say(env, "\n");
  // Memory can run out anywhere (the tables, the buffers, the last report):
  // what the report holds is written out first, then the message, and the
  // exit code is that of any failure.
  std::optional<RunState> state;
  try {
    state.emplace(profile);
    return run(env, *state, args, argv0);
  } catch (const std::exception& e) {
    if (state) give_up(*state);
    say_thrown(env, e);
  } catch (...) {
    if (state) give_up(*state);
    say(env, "Thrown unknown\n");
  }
  if (state) note_dated_back(env, *state);
  return EXIT_FAILED;
}

}  // namespace orven
