#include "maint/tool_driver.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/program_info.h"
#include "maint/console.h"
#include "maint/date_order.h"
#include "maint/messages.h"
#include "maint/outcome.h"
#include "maint/rearrange.h"
#include "maint/stat_file_search.h"
#include "maint/switches.h"

namespace orven {

namespace {

constexpr std::string_view USAGE =
    "Switches : -T test, -R rearrange.\n"
    "           -K - throw records with invalid dates,\n"
    "           -Sdd.mm.yyyy - dates before dd.mm.yyyy are considered invalid.\n"
    "           -P<mask1>[,mask2]..[,maskN] - remove areas that match masks\n"
    "           -C - cut a damaged last record (saved in ORVEN.CUT first)\n"
    "\n";

std::string_view result_line(int code) {
  switch (code) {
    case RESULT_OK:
      return "OK";
    case RESULT_FILE_ERROR:
      return "File I/O error";
    case RESULT_DATE_ORDER:
      return "Invalid date order";
    default:
      return "Not enough memory.";
  }
}

// Standard output failed: there is nowhere left for the tool's own text, so
// a note goes to standard error (whether or not that works) and the tool ends.
int console_failed(Env& env, const Console& out) {
  const std::string note =
      "orvenmnt: cannot write to standard output: " + out.failure().text() + "\n";
  static_cast<void>(env.standard_error().write(note.data(), note.size()));
  return EXIT_CONSOLE_FAILED;
}

// Writes out what is left and ends with `status`, unless the output fails.
int finish(Env& env, Console& out, int status) {
  return out.flush() ? status : console_failed(env, out);
}

// The system's error number is the exit status when ORVEN.STA could not be
// replaced, unless it is one of the tool's own statuses (EPERM is 1, "not
// found"; ENOENT is 2): a script could not tell them apart, so those end
// as the file error they are (ORVEN.STA is as it was either way).
bool is_own_status(int number) {
  return number == EXIT_NOT_FOUND || number == RESULT_FILE_ERROR || number == RESULT_DATE_ORDER ||
         number == RESULT_NO_MEMORY || number == EXIT_USAGE || number <= 0 || number > 255;
}

// Memory ran out where the tool cannot go on (an allocation that throws,
// a thread that cannot be started): written in pieces, allocating nothing.
// Whatever the run made is gone with the unwinding; ORVEN.STA is as it was.
int out_of_memory(Env& env, Console* out) {
  WritableFile& err = env.standard_error();
  for (const std::string_view piece : {std::string_view("orvenmnt: not enough memory to go on; "),
                                       NOTHING_CHANGED, std::string_view("\n")}) {
    static_cast<void>(err.write(piece.data(), piece.size()));
  }
  if (out != nullptr) {
    out->line(result_line(RESULT_NO_MEMORY));
    return finish(env, *out, RESULT_NO_MEMORY);
  }
  const std::string_view line = "Not enough memory.\n";
  return env.standard_output().write(line.data(), line.size()) ? RESULT_NO_MEMORY
                                                               : EXIT_CONSOLE_FAILED;
}

int run(Env& env, Console& out, const char* argv0, const std::vector<std::string>& args) {
  const CalendarDate start = env.local_date();
  ToolSettings settings;
  // Asked as GNU tools are: answered on standard output, nothing else done.
  if (const InfoRequest asked = info_request(args); asked != InfoRequest::none) {
    out.put(asked == InfoRequest::help ? std::string(USAGE)
                                       : version_text("orvenmnt", system_name()));
    return finish(env, out, RESULT_OK);
  }
  if (!parse_tool_switches(
          args, {static_cast<std::int16_t>(start.month), static_cast<std::int16_t>(start.year)},
          settings)) {
    out.put(USAGE);
    return finish(env, out, EXIT_USAGE);
  }
  Messages messages(env.standard_error());
  std::vector<StatFilePlace> looked_in;
  const std::optional<StatFileNames> names = find_stat_file(env, argv0, messages, &looked_in);
  if (!names) {
    out.line("File ORVEN.STA not found.");
    // The result line first, then where it was looked for.
    if (!out.flush()) return console_failed(env, out);
    const std::optional<std::string> orven = env.variable("ORVEN");
    messages.note(STAT_FILE_NAME, "looked for as " +
                                      places_text(looked_in, orven && !orven->empty()) + "; " +
                                      std::string(SET_ORVEN_ADVICE));
    return EXIT_NOT_FOUND;
  }

  const Outcome outcome =
      settings.tool_mode == ToolMode::test
          ? Outcome::result(test_date_order(env, settings, names->stat_name, messages))
          : rearrange(env, settings, *names, SWAP_FILE_NAME, out, messages);
  switch (outcome.kind) {
    case Outcome::Kind::console_failure:
      return console_failed(env, out);
    case Outcome::Kind::system_error:
      // No result line: the reason is on standard error already.
      if (!is_own_status(outcome.code)) return finish(env, out, outcome.code);
      out.line(result_line(RESULT_FILE_ERROR));
      return finish(env, out, RESULT_FILE_ERROR);
    case Outcome::Kind::result:
      out.line(result_line(outcome.code));
      break;
  }
  return finish(env, out, outcome.code);
}

}  // namespace

int run_tool(Env& env, const char* argv0, const std::vector<std::string>& args) {
  std::optional<Console> out;
  try {
    out.emplace(env.standard_output());
    return run(env, *out, argv0, args);
  } catch (const std::bad_alloc&) {
    return out_of_memory(env, out ? &*out : nullptr);
  } catch (const std::system_error& e) {
    // A thread that could not be started.
    if (e.code() != std::errc::resource_unavailable_try_again &&
        e.code() != std::errc::not_enough_memory) {
      throw;
    }
    return out_of_memory(env, out ? &*out : nullptr);
  }
}

int tool_out_of_memory(Env& env) {
  return out_of_memory(env, nullptr);
}

}  // namespace orven
