#include "analyser/driver.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "analyser/help.h"
#include "analyser/options.h"
#include "analyser/period_printer.h"
#include "analyser/reports.h"
#include "analyser/run_state.h"
#include "analyser/selection.h"
#include "analyser/tables.h"
#include "analyser/unsorted_listing.h"
#include "common/exception_name.h"
#include "common/record_scan.h"
#include "common/stat_file_search.h"
#include "common/stat_rec.h"

namespace orven {
namespace {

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

// The /O file named when it can be used, else standard output: true for
// the /O file. A name longer than the build's paths counts as a file that
// cannot be opened, and the statistics file itself, under any name, as one
// that must not be: writing the report there would cut the user's data.
// Which file it is is asked of the open descriptor before anything is cut,
// so that a link switched after a look at the name cannot lead the report
// onto the statistics file.
bool open_report(Env& env, const Profile& profile, const std::string& name, ReadableFile& stat_file,
                 ReportStream& out) {
  if (!name.empty() && name.size() <= profile.max_path) {
    Result<std::unique_ptr<WritableFile>> file = env.open_write(name, FileMode::text);
    if (file && !is_stat_file(**file, stat_file) && (*file)->truncate()) {
      out.attach(std::move(*file));
      return true;
    }
  }
  out.attach(env.standard_output());
  return false;
}

// After the report: records out of date order were reported in the wrong
// period or not at all, which the report itself cannot show. Written in
// pieces, with nothing allocated: it also follows a failed allocation.
void note_dated_back(Env& env, const DatedBackCount& dated_back) {
  if (dated_back.count() == 0) return;
  const bool one = dated_back.count() == 1;
  const std::string_view them = one ? "it" : "them";
  char count[24];
  const std::to_chars_result written =
      std::to_chars(count, count + sizeof count, dated_back.count());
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
void give_up(RunState& run) {
  free_tables(run);
  (void)run.out_stream.close();
}

// The way out after a failure with a message: the message after what the
// report holds, the note after the message.
int fail(Env& env, RunState& run, std::string_view message) {
  give_up(run);
  say_line(env, message);
  note_dated_back(env, run.dated_back);
  return EXIT_FAILED;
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
Status process_records(const Options& options, RunState& run, ReadableFile& file,
                       std::uint64_t count) {
  Status reread = Status::ok();
  std::optional<PeriodPrinter> printer;
  if (PeriodPrinter::pays(options.settings)) printer.emplace(options.settings, run.out_stream);
  PeriodPrinter* const aside = printer ? &*printer : nullptr;
  const Status read = scan_records(
      file, count, run.keys, fitted_to_processors(scan_groups(options.settings)), scan_workers(),
      [&](const ScannedBlock& block) {
        take_block(options, run, block, aside);
        if (run.stat_file_view != nullptr) reread = run.stat_file_view->status();
        return reread && !(aside != nullptr ? aside->failed() : run.out_stream.failed());
      },
      scan_text(options.settings), run.stat_file_view);
  if (aside != nullptr) aside->finish();
  return read ? reread : read;
}

// The listings and the no-traffic report print files they met earlier:
// they read them again from the file, through a view of it.
bool reads_records_again(const Settings& s) {
  return s.total_days == 0 && s.report_mode != ReportMode::unsorted;
}

// The statistics file, found and opened, its length, and the view that the
// listings read it again through; the message where one cannot be had.
struct StatInput {
  std::string path;
  std::unique_ptr<ReadableFile> file;
  std::uint64_t length = 0;
  std::unique_ptr<FileView> view;
  std::string failure;
};

// The system's text of a failure to read the statistics file, and the line
// that names it.
std::string unreadable(const StatInput& input, const Status& status) {
  return status.text() + "\n" + cannot_read_stat_file_line(input.path);
}

StatInput open_stat_input(Env& env, const Profile& profile, const Settings& settings,
                          const char* argv0) {
  StatInput input;
  const std::optional<std::string> stat_path = find_stat_path(env, argv0, profile.max_path);
  if (!stat_path) {
    input.failure =
        "Fatal : cannot find ORVEN.STA\n" + stat_file_not_found_line(env, argv0, profile.max_path);
    return input;
  }
  input.path = *stat_path;
  OpenedStatFile opened = open_stat_file(env, *stat_path, profile.sharing);
  if (!opened.file) {
    input.failure = opened.failure;
    return input;
  }
  Result<std::uint64_t> length = opened.file->length();
  if (!length) {
    input.failure = unreadable(input, length.status());
    return input;
  }
  if (reads_records_again(settings)) {
    // The no-traffic report reads one file of each area.
    Result<std::unique_ptr<FileView>> made =
        opened.file->view(*length, settings.idle_days != 0 ? ViewReads::few : ViewReads::all_over);
    if (!made) {
      input.failure = unreadable(input, made.status());
      return input;
    }
    input.view = std::move(*made);
  }
  input.file = std::move(opened.file);
  input.length = *length;
  return input;
}

// The records read and reported, the last period's report and the report
// file closed: the exit code, with the messages and the note.
int read_and_report(Env& env, const Options& options, RunState& run, StatInput& input) {
  run.stat_file_view = input.view.get();
  run.out_stream.put("    Orven statistics:\n\n");
  if (options.settings.report_mode == ReportMode::unsorted) print_unsorted_header(run.out_stream);

  const Status read = process_records(options, run, *input.file, input.length / STAT_REC_SIZE);
  if (!read) return fail(env, run, unreadable(input, read));
  input.file.reset();

  if (!run.out_stream.failed()) print_report(options, run);
  if (input.view && !input.view->status()) {
    return fail(env, run, unreadable(input, input.view->status()));
  }
  const Status written = run.out_stream.close();
  note_dated_back(env, run.dated_back);
  if (!written) {
    say_line(env, "Fatal : cannot write report: " + written.text());
    return EXIT_FAILED;
  }
  return EXIT_COMPLETE;
}

// The run once the state can be made: the options parsed and settled, the
// statistics file opened, the report written. run is made here, for the
// caller to give up with after an exception.
int run_once(Env& env, const Profile& profile, const std::vector<std::string>& args,
             const char* argv0, Options& options, std::optional<RunState>& run) {
  const CalendarDate today = env.local_date();
  options.today = {static_cast<std::uint16_t>(today.day), static_cast<std::uint16_t>(today.month),
                   static_cast<std::uint16_t>(today.year)};
  if (args.empty() || !parse_command_line(options, profile, env, args)) {
    say(env, analyser_usage());
    return EXIT_FAILED;
  }
  settle_report_mode(options.settings);
  run.emplace(options);

  StatInput input = open_stat_input(env, profile, options.settings, argv0);
  if (!input.file) {
    say_line(env, input.failure);
    return EXIT_FAILED;
  }
  run->report_file_open =
      open_report(env, profile, options.settings.out_name, *input.file, run->out_stream);
  return read_and_report(env, options, *run, input);
}

}  // namespace

void take_block(const Options& options, RunState& run, const ScannedBlock& block,
                PeriodPrinter* printer) {
  if (block.count == 0) return;
  run.dated_back.take(block);
  const Settings& settings = options.settings;
  const auto take = [&](BlockPlace from) {
    return settings.report_mode == ReportMode::unsorted
               ? list_unsorted(run, block, from)
               : count_selected(settings, run, block, from);
  };
  // The report of a period that a record closes comes before that record
  // counts in the next period.
  for (BlockPlace at = take({}); at.closes_period; at = take(at)) {
    if (printer != nullptr) {
      printer->print(run);
    } else {
      print_report(options, run);
    }
  }
}

int run_analyser(Env& env, const Profile& profile, const std::vector<std::string>& args,
                 const char* argv0) {
  if (profile.handles_critical_errors) env.install_critical_error_handler();
  say(env, profile.banner);
  say(env, "\n");
  // Memory can run out anywhere (the tables, the buffers, the last report):
  // what the report holds is written out first, then the message, and the
  // exit code is that of any failure.
  Options options;
  std::optional<RunState> run;
  try {
    return run_once(env, profile, args, argv0, options, run);
  } catch (const std::exception& e) {
    if (run) give_up(*run);
    say_thrown(env, e);
  } catch (...) {
    if (run) give_up(*run);
    say(env, "Thrown unknown\n");
  }
  if (run) note_dated_back(env, run->dated_back);
  return EXIT_FAILED;
}

}  // namespace orven
