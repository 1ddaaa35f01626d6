// Realistic, deterministic statistics files for demos, tests and benchmarks:
// a few busy infrastructure areas and a long tail of program areas, each fed
// mostly by one uplink, dates rising over a range with a few records out of
// order, file names and sizes of the kinds the network carries. An even
// spread instead gives every area and uplink the same share of the records,
// for measurements that must not hinge on a few hot areas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/stat_rec.h"

namespace orven::gen {

enum class Spread {
  skewed,  // Zipf-like areas, each fed mostly by one uplink
  even,    // areas and uplinks drawn uniformly, each area in every run of 2 x areas records
};

struct GeneratorOptions {
  std::uint64_t records = 1000;
  std::uint32_t areas = 40;
  std::uint32_t uplinks = 8;
  rec_date from{1, 1, 1996};
  rec_date to{17, 8, 1997};
  std::uint64_t seed = 1;
  double out_of_order = 0.002;           // share of records dated back 1 to 30 days
  double mixed_case = 0.03;              // share of records whose tag is not stored in capitals
  std::uint32_t max_size = 300'000'000;  // largest file of a program area, bytes
  Spread spread = Spread::skewed;
};

// Calls emit(bytes) with the records in file order, in blocks of whole
// 82-byte records. Returns false when the options are unusable.
bool generate(const GeneratorOptions& options,
              const std::function<bool(const std::uint8_t* bytes, std::size_t n)>& emit);

// Parses dd.mm.yyyy.
bool parse_date(const std::string& text, rec_date& date);

}  // namespace orven::gen
