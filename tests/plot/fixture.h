// The statistics file behind the golden chart and table: twelve records
// from 1 to 17 August 1997 (three periods of /T7 with "today" 17 August),
// five areas whose tags come in mixed case and hold the characters that
// CSV and XML must quote (a comma, quotes, "&", a byte above 127), three
// uplinks. With /K4 the area with the most files but the fewest bytes is
// folded into "other".
#pragma once

#include <string>

#include "tests/support/records.h"

namespace orven::testing {

inline std::string plot_fixture() {
  StatFile f;
  const node_addr point{2, 5020, 52, 1}, node{2, 5020, 960, 0}, other{1, 100, 7, 0};
  f.add({.uplink = point, .received = {1, 8, 1997}, .size = 1200, .areatag = "NodeList"});
  f.add({.uplink = node, .received = {2, 8, 1997}, .size = 700000, .areatag = "R50.SOFT"});
  f.add({.uplink = other, .received = {3, 8, 1997}, .size = 150000, .areatag = "FILES,\"WIN\""});
  f.add({.uplink = node, .received = {5, 8, 1997}, .size = 30000, .areatag = "Q&A"});
  f.add({.uplink = point, .received = {6, 8, 1997}, .size = 900, .areatag = "NODELIST"});
  f.add({.uplink = node, .received = {8, 8, 1997}, .size = 12345678, .areatag = "r50.soft"});
  f.add({.uplink = other, .received = {9, 8, 1997}, .size = 8192, .areatag = "CAF\xC9"});
  f.add({.uplink = other, .received = {11, 8, 1997}, .size = 4500, .areatag = "nodelist"});
  f.add({.uplink = point, .received = {14, 8, 1997}, .size = 65536, .areatag = "files,\"win\""});
  f.add({.uplink = node, .received = {15, 8, 1997}, .size = 1000, .areatag = "NodeList"});
  f.add({.uplink = other, .received = {16, 8, 1997}, .size = 31337, .areatag = "q&a"});
  f.add({.uplink = point, .received = {17, 8, 1997}, .size = 100, .areatag = "NODELIST"});
  return f.bytes();
}

}  // namespace orven::testing
