/*
 * Holds the usage text and gives it out in two ways: as a view that a caller writes itself, and as
 * a direct answer on standard output, where a version text put together from the profile and the
 * system's name can be asked for instead.
 */
#include "analyser/help.h"

#include <string>

#include "analyser/driver.h"

namespace orven {
namespace {

constexpr std::string_view USAGE =
    "Usage : OrvenStt [Switches] [@inifile]\n"
    "\n"
    "Switches:\n"
    "  /U - unsorted statistics,\n"
    "  /A - sorted by areatag,\n"
    "  /L - sorted by uplink,\n"
    "  /D<nn> - look for fileechoes with no traffic.\n"
    "Additional switches:\n"
    "  /O<filename> - write statistics to file,\n"
    "  /P<nn>   - time period\n"
    "  /M<mask> - areatag mask,\n"
    "  /N<mask> - uplink address mask,\n"
    "  /S[A|T|C|N][R] - sorted by:\n"
    "        A - by areatag,\n"
    "        T - by traffic,\n"
    "        C - by file count,\n"
    "        N - by uplink address,\n"
    "        R - inverse sort order;\n"
    "  /T<nn> - total statistics mode, nn - period,\n"
    "           must be used with /A or /L,\n"
    "  /B     - brief statistics, must be used with /T\n";

}  // namespace

std::string_view analyser_usage() {
  return USAGE;
}

// Any request other than help gets the version text, so a caller has to sort out InfoRequest::none
// first, as main() does.
int answer_info_request(Env& env, const Profile& profile, InfoRequest asked) {
  const std::string text =
      asked == InfoRequest::help
          ? std::string(USAGE)
          : version_text(profile.program,
                         std::string(profile.build) + " profile, " + std::string(system_name()));
  return env.standard_output().write(text.data(), text.size()) ? EXIT_COMPLETE : EXIT_FAILED;
}

}  // namespace orven
