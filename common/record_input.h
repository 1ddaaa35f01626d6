// The records of the statistics file, decoded one at a time in file order
// from blocks read ahead (read_ahead.h): the read loop of the analyser, the
// chart and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/read_ahead.h"
#include "common/stat_rec.h"
#include "platform/env.h"
#include "platform/status.h"

namespace orven {

// Records read at a time: about 128 KiB a read, few enough system calls not
// to count, and a buffer that stays in the processor's cache, into which
// the system copies the data (a 1 MiB buffer read a file held in memory
// about 40% slower).
inline constexpr std::size_t BLOCK_RECORDS = 1600;

// Reads every block.
struct EveryBlock {
  bool operator()() const { return true; }
};

// Hands each of the first count records of file to take(stat_rec&), which
// gives false to stop there; go_on() is asked before each block is taken,
// and false stops before it. A short read (the file cut while it is read)
// ends the records there: what is left of a record is not a record, and
// the rest is gone. The failed read's status after a read error, else ok.
template <typename Take, typename GoOn = EveryBlock>
Status for_each_record(ReadableFile& file, std::uint64_t count, Take&& take, GoOn&& go_on = {}) {
  ReadAhead blocks(file, count * STAT_REC_SIZE, BLOCK_RECORDS * STAT_REC_SIZE);
  stat_rec rec;
  while (go_on()) {
    Result<ReadAhead::Block> block = blocks.next();
    if (!block) return block.status();
    const std::size_t records = block->size / STAT_REC_SIZE;
    if (records == 0) break;
    for (std::size_t k = 0; k < records; ++k) {
      decode_stat_rec(block->data + k * STAT_REC_SIZE, rec);
      if (!take(rec)) return Status::ok();
    }
  }
  return Status::ok();
}

}  // namespace orven
