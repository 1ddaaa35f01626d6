/*
 * Checks info_request against a table of argument lists: the first match wins, and near misses
 * such as a single dash, capitals or a longer word count as no request.
 */
#include "common/program_info.h"

#include <gtest/gtest.h>

namespace orven {
namespace {

TEST(InfoRequest, AskedByItsOwnWordTheFirstOneCounts) {
  const struct {
    std::vector<std::string> args;
    InfoRequest asked;
  } cases[] = {
      {{"--help"}, InfoRequest::help},
      {{"/T7", "--help"}, InfoRequest::help},
      {{"--version"}, InfoRequest::version},
      {{"/A", "--version", "--help"}, InfoRequest::version},
      {{"--help", "--version"}, InfoRequest::help},
      {{"-help"}, InfoRequest::none},
      {{"--HELP"}, InfoRequest::none},
      {{"--versions"}, InfoRequest::none},
      {{"/T7"}, InfoRequest::none},
      {{}, InfoRequest::none},
  };
  for (const auto& c : cases) {
    // The arguments are printed on a mismatch, as the cases have no names.
    EXPECT_EQ(info_request(c.args), c.asked) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace orven
