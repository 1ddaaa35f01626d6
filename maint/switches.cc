/*
 * Turns the program's arguments into ToolSettings, or refuses the whole line at the first argument
 * that breaks a rule. parse_tool_switches goes through the arguments once and keeps in
 * SeenSwitches what it has met, so that a conflict is found whichever switch comes first. The
 * values of -P and -S go to take_masks and take_earliest_date, which write straight into the
 * settings; after a refusal these may be half filled and must not be used.
 */
#include "maint/switches.h"

#include <string_view>

#include "common/ascii.h"
#include "platform/env.h"

namespace orven {

namespace {

constexpr std::string_view DATE_PICTURE = "dd.mm.yyyy";
constexpr unsigned char NATIONAL_FIRST = 128;
constexpr unsigned char NATIONAL_LAST = 165;

// Which switches came before, for the refusal rules.
struct SeenSwitches {
  bool test = false;
  bool rearrange = false;
  bool keep = false;
  bool masks = false;
  bool cut = false;
};

// Splits at each comma and keeps empty pieces, since every piece takes a place of its own:
// "foo,,bar" fills three masks, the second one empty, and "," fills two.
bool take_masks(std::string_view value, MaskInfo& list) {
  list = MaskInfo{};
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    const std::string_view piece = value.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (list.mask_count == MASK_CAPACITY) return false;
    std::string& mask = list.masks[list.mask_count++];
    mask.assign(piece);
    national_upper_case(mask);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

bool take_earliest_date(std::string_view value, const picture_defaults& start,
                        ToolSettings& settings) {
  if (value.empty() || value.size() != DATE_PICTURE.size()) return false;
  // -S has no flag in SeenSwitches: a date already moved off the default marks it as used. After
  // -S01.01.1980 the value still equals the default, so a second -S passes.
  if (settings.earliest_date != DEFAULT_EARLIEST_DATE) return false;
  const date_number date = date_from_picture(DATE_PICTURE, value, start);
  if (date == BAD_DATE) return false;
  settings.earliest_date = date;
  return true;
}

}  // namespace

const std::array<unsigned char, 38>& national_case_table() {
  static constexpr std::array<unsigned char, 38> table = {
      128, 154, 69, 65, 142, 65, 143, 128, 69,  69,  69,  73,  73,  73, 142, 143, 144, 146, 146,
      79,  153, 79, 85, 85,  89, 153, 154, 155, 156, 157, 158, 159, 65, 73,  79,  85,  165, 165,
  };
  return table;
}

void national_upper_case(std::string& text) {
  const auto& table = national_case_table();
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Subtracting 128 puts bytes 128 to 165 on entries 0 to 37, the whole table; byte 132 takes
    // entry 4, which is 142.
    if (byte >= NATIONAL_FIRST && byte <= NATIONAL_LAST) {
      c = static_cast<char>(table[byte - NATIONAL_FIRST]);
    } else {
      c = ascii_upper(c);
    }
  }
}

bool parse_tool_switches(const std::vector<std::string>& args, const picture_defaults& start,
                         ToolSettings& settings) {
  if (args.empty()) return false;
  // Clears whatever the caller left there, but only after an empty list is refused, so that
  // refusal leaves `settings` untouched.
  settings = ToolSettings{};
  SeenSwitches seen;
  for (const std::string& arg : args) {
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) return false;
    const std::string_view value = std::string_view(arg).substr(2);
    switch (ascii_upper(arg[1])) {
      case 'T':
        if (seen.test || seen.rearrange || seen.keep || seen.masks || seen.cut) return false;
        seen.test = true;
        settings.tool_mode = ToolMode::test;
        break;
      case 'R':
        if (seen.test || seen.rearrange) return false;
        seen.rearrange = true;
        settings.tool_mode = ToolMode::rearrange;
        break;
      case 'K':
        if (seen.keep || seen.test) return false;
        seen.keep = true;
        settings.keep_dates = true;
        break;
      case 'P':
        if (seen.masks || seen.test || value.empty()) return false;
        seen.masks = true;
        // In the code page of the tags they are matched against.
        if (!take_masks(argument_in_record_bytes(value), settings.removal_masks)) return false;
        break;
      case 'S':
        if (!take_earliest_date(value, start, settings)) return false;
        break;
      case 'C':
        if (seen.cut || seen.test) return false;
        seen.cut = true;
        settings.cut_damaged_tail = true;
        break;
      default:
        break;  // unknown letters are accepted and ignored
    }
  }
  // Still none for a line such as -K alone, which is legal switch by switch but names no work to
  // do.
  return settings.tool_mode != ToolMode::none;
}

}  // namespace orven
