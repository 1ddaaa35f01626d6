// Records for the micro-benchmarks: a block of the sample generator's
// realistic records (2,000 areas, 300 uplinks), as read from a file.
#pragma once

#include <cstdint>
#include <vector>

#include "common/stat_rec.h"
#include "tools/sample_generator.h"

namespace orven::bench {

inline std::vector<std::uint8_t> sample_block(std::uint64_t records) {
  gen::GeneratorOptions options;
  options.records = records;
  options.areas = 2000;
  options.uplinks = 300;
  options.from = {1, 1, 2015};
  options.to = {31, 12, 2024};
  options.seed = 8;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records * STAT_REC_SIZE);
  gen::generate(options, [&](const std::uint8_t* data, std::size_t n) {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  });
  return bytes;
}

}  // namespace orven::bench
