// The 32-bit OS/2 build, orvenst2.
#include "analyser/profile.h"

namespace orven {

// Returns the same constant object on each call, so the reference stays valid; here
// handles_critical_errors is false, unlike in the DOS profile.
const Profile& build_profile() {
  static const Profile profile{
      .program = "orvenst2",
      .build = "OS/2",
      .banner = "Orven statistics analyser v1.1  Aug 18 1997",
      .setting_bits = 32,
      .max_path = 259,
      .sharing = Sharing::deny_none,
      .handles_critical_errors = false,
  };
  return profile;
}

}  // namespace orven
