// The statistics file behind the golden reports: twelve records from 1 to
// 17 August 1997 (three periods of /T7), three areas whose tags come in
// mixed case, three uplinks, one of them a point. Every sort key puts the
// groups in an order of its own.
#pragma once

#include <string>

#include "tests/support/records.h"

namespace orven::testing {

inline std::string golden_fixture() {
  StatFile f;
  f.add({.uplink = {2, 5020, 960, 0},
         .received = {1, 8, 1997},
         .size = 700000,
         .file_name = "SOFT1.RAR",
         .areatag = "r50.Soft"});
  f.add({.uplink = {1, 100, 7, 0},
         .received = {2, 8, 1997},
         .size = 150000,
         .file_name = "WIN95.ZIP",
         .areatag = "Files.Win"});
  f.add({.uplink = {2, 5020, 52, 1},
         .received = {3, 8, 1997},
         .size = 1200,
         .file_name = "NODELIST.A12",
         .areatag = "NODELIST"});
  f.add({.uplink = {2, 5020, 52, 1},
         .received = {5, 8, 1997},
         .size = 900,
         .file_name = "NODEDIFF.A19",
         .areatag = "NodeList"});
  f.add({.uplink = {2, 5020, 960, 0},
         .received = {8, 8, 1997},
         .size = 12345678,
         .file_name = "SOFT2.ARJ",
         .areatag = "R50.SOFT"});
  f.add({.uplink = {2, 5020, 52, 1},
         .received = {9, 8, 1997},
         .size = 8192,
         .file_name = "VERY_LONG_NAME1.ZIP",
         .areatag = "files.win"});
  f.add({.uplink = {1, 100, 7, 0},
         .received = {11, 8, 1997},
         .size = 4500,
         .file_name = "NODEDIFF.A26",
         .areatag = "nodelist"});
  f.add({.uplink = {2, 5020, 52, 1},
         .received = {14, 8, 1997},
         .size = 65536,
         .file_name = "SOFT3.ZIP",
         .areatag = "r50.soft"});
  f.add({.uplink = {2, 5020, 960, 0},
         .received = {15, 8, 1997},
         .size = 1000,
         .file_name = "NODEDIFF.A33",
         .areatag = "NodeList"});
  f.add({.uplink = {1, 100, 7, 0},
         .received = {16, 8, 1997},
         .size = 31337,
         .file_name = "README.TXT",
         .areatag = "FILES.WIN"});
  f.add({.uplink = {2, 5020, 52, 1},
         .received = {17, 8, 1997},
         .size = 100,
         .file_name = "NODELIST.Z33",
         .areatag = "NODELIST"});
  f.add({.uplink = {2, 5020, 960, 0},
         .received = {17, 8, 1997},
         .size = 999,
         .file_name = "SOFT4.ZIP",
         .areatag = "R50.Soft"});
  return f.bytes();
}

// The golden report of that name (tests/analyser/golden/<name>.txt).
std::string golden(const std::string& name);

}  // namespace orven::testing
