#include "maint/tool_driver.h"

#include <string_view>

#include "maint/console.h"
#include "maint/date_test.h"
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

}  // namespace

int run_tool(Env& env, const char* argv0, const std::vector<std::string>& args) {
  Console out(env.standard_output());
  const CalendarDate start = env.local_date();
  ToolSettings settings;
  if (!parse_tool_switches(
          args, {static_cast<std::int16_t>(start.month), static_cast<std::int16_t>(start.year)},
          settings)) {
    out.put(USAGE);
    return finish(env, out, EXIT_USAGE);
  }
  const std::optional<StatFileNames> names = find_stat_file(env, argv0);
  if (!names) {
    out.line("File ORVEN.STA not found.");
    return finish(env, out, EXIT_NOT_FOUND);
  }

  Messages messages(env.standard_error());
  const Outcome outcome =
      settings.tool_mode == ToolMode::test
          ? Outcome::result(test_date_order(env, settings, names->stat_name, messages))
          : rearrange(env, settings, *names, SWAP_FILE_NAME, out, messages);
  switch (outcome.kind) {
    case Outcome::Kind::console_failure:
      return console_failed(env, out);
    case Outcome::Kind::system_error:
      out.line(Status::error(outcome.code).text());
      break;
    case Outcome::Kind::result:
      out.line(result_line(outcome.code));
      break;
  }
  return finish(env, out, outcome.code);
}

}  // namespace orven
