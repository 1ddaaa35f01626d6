// What differs between the three builds of the analyser. Each executable
// links exactly one definition of build_profile() (profile_dos.cc,
// profile_os2.cc, profile_win32.cc); the rest of the analyser reads the
// differences from here and has no build conditionals of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/env.h"

namespace orven {

struct Profile {
  // The program's name and the build's, as --version shows them.
  std::string_view program;
  std::string_view build;
  // The banner line written to standard error at start (without newline).
  std::string_view banner;
  // Width of the numeric settings (/D, /P, /T and the modes): 16 or 32 bits,
  // signed. The 16-bit build keeps the low 16 bits of each number read.
  int setting_bits = 32;
  // Longest path text the build handles, terminator not counted. A longer
  // path is never cut: it counts as a file that is not there.
  std::size_t max_path = 259;
  // Sharing mode of the read-only open of the statistics file.
  Sharing sharing = Sharing::deny_none;
  // The build takes over disk and device errors (the DOS critical-error
  // handler) before anything else happens.
  bool handles_critical_errors = false;
};

// The profile of the executable being built.
const Profile& build_profile();

// A number read from a switch, kept in the build's setting width.
inline std::int32_t to_setting_width(const Profile& profile, std::int32_t value) {
  if (profile.setting_bits == 16) return static_cast<std::int16_t>(value);
  return value;
}

}  // namespace orven
