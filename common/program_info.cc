/*
 * Finds a request for help or version among a program's arguments and builds the version text
 * around the ORVEN_VERSION string set by the build; printing is left to the caller.
 */
#include "common/program_info.h"

#include <algorithm>

#ifndef ORVEN_VERSION
#error "ORVEN_VERSION is set by common/CMakeLists.txt"
#endif

namespace orven {

InfoRequest info_request(const std::vector<std::string>& args) {
  // The search ends at the first match, so "--help" before "--version" gives help.
  const auto asked = std::find_if(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "--help" || arg == "--version";
  });
  if (asked == args.end()) return InfoRequest::none;
  return *asked == "--help" ? InfoRequest::help : InfoRequest::version;
}

std::string_view tools_version() {
  return ORVEN_VERSION;
}

std::string version_text(std::string_view program, std::string_view build) {
  std::string text(program);
  text += " (Orven statistics tools) ";
  text += tools_version();
  text += "\nbuild: ";
  text += build;
  text += '\n';
  return text;
}

}  // namespace orven
