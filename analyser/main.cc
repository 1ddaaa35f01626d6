// The statistics analyser. Which build this is (DOS, OS/2, Win32) comes from
// the profile definition linked with it.
#include <string>
#include <vector>

#include "analyser/driver.h"
#include "analyser/help.h"
#include "analyser/profile.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  orven::Env& env = orven::Env::system();
  const orven::Profile& profile = orven::build_profile();
  const std::vector<std::string> args = orven::program_arguments(argc, argv);
  // Asked as GNU tools are: answered on standard output, with no banner and
  // no run; every other argument keeps the meaning the analyser gives it.
  const orven::InfoRequest asked = orven::info_request(args);
  if (asked != orven::InfoRequest::none) return orven::answer_info_request(env, profile, asked);
  return orven::run_analyser(env, profile, args, argc > 0 ? argv[0] : nullptr);
}
