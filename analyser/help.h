// The analyser's answers to --help and --version: the usage text or the
// program's name, version and build, on standard output, before the banner
// and anything else the run does.
#pragma once

#include <string_view>

#include "analyser/profile.h"
#include "common/program_info.h"
#include "platform/env.h"

namespace orven {

// The usage text, as an invalid command line shows it on standard error
// after the banner (every build names the program OrvenStt). The driver
// still holds a copy of its own; the end-to-end tests hold both to one
// golden text.
std::string_view analyser_usage();

// Writes what `asked` asks for (help or version) to standard output:
// EXIT_COMPLETE, or EXIT_FAILED when standard output fails.
int answer_info_request(Env& env, const Profile& profile, InfoRequest asked);

}  // namespace orven
