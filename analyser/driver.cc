#include "analyser/driver.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

#include "analyser/options.h"
#include "analyser/reports.h"
#include "analyser/run_state.h"
#include "analyser/selection.h"
#include "common/exception_name.h"
#include "common/record_input.h"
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
// there would cut the user's data.
void open_report(Env& env, RunState& state, ReadableFile& stat_file) {
  std::string& name = state.settings.out_name;
  if (!name.empty() && name.size() <= state.profile.max_path &&
      !names_stat_file(env, name, stat_file)) {
    Result<std::unique_ptr<WritableFile>> file = env.create_write(name, FileMode::text);
    if (file) {
      state.out_stream.attach(std::move(*file));
      return;
    }
  }
  name.clear();
  state.out_stream.attach(env.standard_output());
}

// The way out after a failure while the records are read: the tables go,
// and what the report stream holds is written out.
int give_up(RunState& state) {
  free_tables(state);
  (void)state.out_stream.close();
  return EXIT_FAILED;
}

void say_thrown(Env& env, std::string_view type_name) {
  std::string text = "Thrown ";
  text += type_name;
  say_line(env, text);
}

// Hands each of the first count records of the file to process_record, in
// file order, up to the end of the block in which the report stream fails.
// False after a read error or an exception, with its message.
bool process_records(Env& env, RunState& state, ReadableFile& file, std::uint64_t count) {
  bool thrown = false;
  const Status read = for_each_record(
      file, count,
      [&](stat_rec& rec) {
        try {
          process_record(state, rec);
          return true;
        } catch (const std::exception& e) {
          say_thrown(env, exception_type_name(e));
        } catch (...) {
          say_thrown(env, "unknown");
        }
        thrown = true;
        return false;
      },
      [&] { return !state.out_stream.failed(); });
  if (!read) say_line(env, read.text());
  return read && !thrown;
}

int run(Env& env, const Profile& profile, const std::vector<std::string>& args, const char* argv0) {
  if (profile.handles_critical_errors) env.install_critical_error_handler();
  RunState state(profile);
  say_line(env, profile.banner);
  const CalendarDate today = env.local_date();
  set_today(state, {static_cast<std::uint16_t>(today.day), static_cast<std::uint16_t>(today.month),
                    static_cast<std::uint16_t>(today.year)});

  if (args.empty() || !parse_command_line(state, env, args)) {
    say(env, USAGE);
    return EXIT_FAILED;
  }

  const std::optional<std::string> stat_path = find_stat_file(env, argv0, profile.max_path);
  if (!stat_path) {
    say_line(env, "Fatal : cannot find ORVEN.STA");
    return EXIT_FAILED;
  }
  Result<std::unique_ptr<ReadableFile>> opened = env.open_read(*stat_path, profile.sharing);
  if (!opened) {
    say_line(env, opened.status().text());
    return EXIT_FAILED;
  }
  std::unique_ptr<ReadableFile> stat_file = std::move(*opened);
  Result<std::uint64_t> length = stat_file->length();
  if (!length) {
    say_line(env, length.status().text());
    return EXIT_FAILED;
  }

  open_report(env, state, *stat_file);
  state.out_stream.put("    Orven statistics:\n\n");
  if (state.settings.report_mode == ReportMode::unsorted && state.settings.total_days == 0) {
    print_unsorted_header(state);
  }

  if (!process_records(env, state, *stat_file, *length / STAT_REC_SIZE)) return give_up(state);
  stat_file.reset();

  if (!state.out_stream.failed()) print_report(state);
  const Status written = state.out_stream.close();
  if (!written) {
    say_line(env, "Fatal : cannot write report: " + written.text());
    return EXIT_FAILED;
  }
  return EXIT_COMPLETE;
}

}  // namespace

int run_analyser(Env& env, const Profile& profile, const std::vector<std::string>& args,
                 const char* argv0) {
  // Memory can also run out outside the guard around each record (the
  // last report, the buffers): the same message and exit code.
  try {
    return run(env, profile, args, argv0);
  } catch (const std::exception& e) {
    say_thrown(env, exception_type_name(e));
  } catch (...) {
    say_thrown(env, "unknown");
  }
  return EXIT_FAILED;
}

}  // namespace orven
