// Records handed to the analyser one at a time instead of read from a file
// (a test's or a fuzzer's): kept here as the file would hold them, so that
// the listings read them again as they read the file.
#pragma once

#include <cstdint>
#include <vector>

#include "common/stat_rec.h"
#include "platform/env.h"

namespace orven {

class HeldRecords final : public FileView {
 public:
  // Keeps rec as the next record; returns its bytes, valid until the next add().
  const std::uint8_t* add(const stat_rec& rec) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + STAT_REC_SIZE);
    encode_stat_rec(rec, bytes_.data() + at);
    return bytes_.data() + at;
  }
  std::uint64_t count() const { return bytes_.size() / STAT_REC_SIZE; }

  const std::uint8_t* bytes(std::uint64_t offset, std::size_t, std::uint8_t*) override {
    return bytes_.data() + offset;
  }
  Status status() override { return Status::ok(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace orven
