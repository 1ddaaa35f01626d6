// What every program answers when asked as GNU tools are asked: "--help"
// (its usage) and "--version" (its name, version and build), on standard
// output, with nothing else done.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orven {

enum class InfoRequest { none, help, version };

// The first of "--help" and "--version" among args, whole arguments only;
// none when neither is there.
InfoRequest info_request(const std::vector<std::string>& args);

// The version of the tools, from the build (CMake's project version).
std::string_view tools_version();

// "<program> (Orven statistics tools) <version>\n" and "build: <build>\n",
// where build names the build profile and the system, e.g. "DOS profile,
// POSIX".
std::string version_text(std::string_view program, std::string_view build);

}  // namespace orven
