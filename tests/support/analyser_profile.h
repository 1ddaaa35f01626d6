// The build profile that the analyser's unit tests and fuzz targets run
// under: one of 32-bit settings (the OS/2 and Win32 builds) or of 16-bit
// ones (the DOS build, which handles critical errors itself).
#pragma once

#include "analyser/profile.h"

namespace orven::testing {

inline Profile test_profile(int setting_bits = 32) {
  Profile p;
  p.banner = "banner";
  p.setting_bits = setting_bits;
  p.max_path = setting_bits == 16 ? 79 : 259;
  p.sharing = Sharing::deny_none;
  p.handles_critical_errors = setting_bits == 16;
  return p;
}

}  // namespace orven::testing
