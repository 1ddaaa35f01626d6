// The 32-bit Win32 console build, orvenstn.
#include "analyser/profile.h"

namespace orven {

// Returns a reference to one static constant that callers share; it differs from the OS/2 profile
// only in program, build, banner and sharing.
const Profile& build_profile() {
  static const Profile profile{
      .program = "orvenstn",
      .build = "Win32",
      .banner = "Orven statistics analyser v1.1  Aug 17 1997",
      .setting_bits = 32,
      .max_path = 259,
      .sharing = Sharing::share_read_write,
      .handles_critical_errors = false,
  };
  return profile;
}

}  // namespace orven
