// The analyser's whole record path: arbitrary bytes as ORVEN.STA, through
// the driver, take_block and print_report, under settings chosen by the
// first eight bytes (mode, periods, sort key, no-traffic days, time period,
// brief, masks, build width, today), with the report going to memory. A
// run must end with 0 or 99 and nothing else; the sanitizers catch the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyser/driver.h"
#include "common/stat_rec.h"
#include "tests/support/analyser_profile.h"
#include "tests/support/mem_env.h"

using namespace orven;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  static const char* const modes[4][2] = {
      {"/U", nullptr}, {"/A", nullptr}, {"/L", nullptr}, {"/A", "/L"}};
  static const char* const area_masks[8] = {"*",   "NODE*", "*LIST", "?DN*",
                                            "A**", "*E*S*", "",      "pdn*,*diff"};
  static const char* const uplink_masks[4] = {"2:*", "*.1", "1:*/0", "2:5020/*,1:*"};
  static const rec_date todays[4] = {{17, 8, 1997}, {29, 2, 2000}, {31, 12, 2099}, {1, 1, 1980}};

  std::vector<std::string> args;
  for (const char* a : modes[data[0] & 3]) {
    if (a != nullptr) args.emplace_back(a);
  }
  if ((data[1] & 0x80) != 0) args.push_back("/T" + std::to_string(data[1] & 0x3f));
  if ((data[2] & 0x80) != 0) {
    args.push_back(std::string("/S") + "ATCNX"[data[2] % 5] + ((data[2] & 0x40) != 0 ? "R" : ""));
  }
  if ((data[3] & 0x80) != 0) args.push_back("/D" + std::to_string((data[3] & 0x7f) - 8));
  if ((data[4] & 0x80) != 0) args.push_back("/P" + std::to_string(data[4] & 0x7f));
  if ((data[5] & 1) != 0) args.emplace_back("/B");
  if ((data[6] & 0x80) != 0) args.push_back(std::string("/M") + area_masks[data[6] & 7]);
  if ((data[7] & 0x80) != 0) args.push_back(std::string("/N") + uplink_masks[data[7] & 3]);

  testing::MemEnv env;
  const rec_date today = todays[(data[5] >> 1) & 3];
  env.today = {today.day, today.month, today.year};
  env.variables["ORVEN"] = "/data";
  env.files["/data/ORVEN.STA"] = std::string(reinterpret_cast<const char*>(data + 8), size - 8);
  const Profile profile = testing::test_profile((data[0] & 4) != 0 ? 16 : 32);
  const int code = run_analyser(env, profile, args, "OrvenStt");
  if (code != EXIT_COMPLETE && code != EXIT_FAILED) std::abort();
  return 0;
}
