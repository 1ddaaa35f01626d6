// The statistics analyser. Which build this is (DOS, OS/2, Win32) comes from
// the profile definition linked with it.
#include "analyser/driver.h"
#include "analyser/profile.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  return orven::run_analyser(orven::Env::system(), orven::build_profile(),
                             orven::program_arguments(argc, argv), argc > 0 ? argv[0] : nullptr);
}
