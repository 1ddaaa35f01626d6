// The 16-bit DOS build, OrvenStt.
#include "analyser/profile.h"

namespace orven {

// Returns one constant profile, shared by all calls; the OS/2 and Win32 files define this same
// function, so a program links one.
const Profile& build_profile() {
  static const Profile profile{
      .program = "OrvenStt",
      .build = "DOS",
      .banner = "Orven statistics analyser v1.1  Aug 17 1997",
      .setting_bits = 16,
      .max_path = 79,
      .sharing = Sharing::compatibility,
      .handles_critical_errors = true,
  };
  return profile;
}

}  // namespace orven
