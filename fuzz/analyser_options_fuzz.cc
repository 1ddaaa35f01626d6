// The analyser's command line and option file. Input: the option file's
// contents up to the first NUL byte, then the arguments, separated by NULs;
// the option file is named "@opt" in front of them when the first byte is
// odd. Checks what a valid command line promises: /D forces the area
// grouping and turns total statistics off, a list holds at most 20 masks,
// and the DOS build keeps its numbers within 16 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyser/options.h"
#include "tests/support/analyser_profile.h"
#include "tests/support/mem_env.h"

using namespace orven;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool fits_16_bits(std::int32_t v) {
  return v >= INT16_MIN && v <= INT16_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool named = (data[0] & 1) != 0;
  const bool dos = (data[0] & 2) != 0;
  std::size_t pos = 1;
  std::string option_file;
  while (pos < size && data[pos] != 0) option_file += static_cast<char>(data[pos++]);
  std::vector<std::string> args;
  if (named) args.emplace_back("@opt");
  if (pos < size) {
    args.emplace_back();
    for (++pos; pos < size && args.size() < 16; ++pos) {
      if (data[pos] == 0) {
        args.emplace_back();
      } else {
        args.back() += static_cast<char>(data[pos]);
      }
    }
  }

  testing::MemEnv env;
  env.files["opt"] = option_file;
  const Profile profile = testing::test_profile(dos ? 16 : 32);
  Options options;
  options.today = {17, 8, 1997};
  if (!parse_command_line(options, profile, env, args)) return 0;
  const Settings& s = options.settings;
  if (s.idle_days != 0) check(s.report_mode == ReportMode::by_area && s.total_days == 0);
  check(static_cast<int>(s.report_mode) <= static_cast<int>(ReportMode::by_area_and_uplink));
  check(static_cast<int>(s.sort_key) <= static_cast<int>(SortKey::uplink));
  check(options.area_masks.mask_count <= MASK_CAPACITY);
  check(options.uplink_masks.mask_count <= MASK_CAPACITY);
  if (dos) {
    for (std::int32_t v : {s.total_days, s.idle_days, s.period_days}) check(fits_16_bits(v));
  }
  return 0;
}
