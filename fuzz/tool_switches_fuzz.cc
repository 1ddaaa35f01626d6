// The tool's command line and date pictures. Input: arguments separated by
// NUL bytes; the first argument also serves as a picture and the second as
// a date text. Checks the promises of the parser: an accepted command line
// has a mode, -T goes with neither -K nor -P, at most 20 masks, and a valid
// earliest date; every date_from_picture result is a valid date or BAD_DATE.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "maint/switches.h"
#include "maint/tool_calendar.h"

using namespace orven;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_date(date_number n) {
  if (n == BAD_DATE) return;
  check(n >= 0 && n <= 876581);
  const date_fields d = from_date_number(n);
  check(is_valid_date(d));
  check(to_date_number(d) == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t k = 0; k < size && args.size() <= 12; ++k) {
    if (data[k] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[k]);
    }
  }
  const picture_defaults start{8, 1997};
  ToolSettings settings;
  if (parse_tool_switches(args, start, settings)) {
    check(settings.tool_mode != ToolMode::none);
    if (settings.tool_mode == ToolMode::test) {
      check(!settings.keep_dates && settings.removal_masks.mask_count == 0);
    }
    check(settings.removal_masks.mask_count <= MASK_CAPACITY);
    check(settings.earliest_date != BAD_DATE);
    check_date(settings.earliest_date);
  }
  if (args.size() >= 2) check_date(date_from_picture(args[0], args[1], start));
  check_date(date_from_picture("dd.mm.yyyy", args[0], start));
  return 0;
}
