// Compatibility: the names that the analyser's tests used before the test
// doubles were shared. New tests include mem_env.h, records.h and
// analyser_profile.h; this header goes once nothing includes it.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/analyser_profile.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven::testing {

// MemEnv as the analyser's tests knew it: the program is OrvenStt, the only
// file create_write() hands out is `report` (once), and stat_read_fails_at
// is MemEnv::fail_read.
class MemoryEnv final : public MemEnv {
 public:
  MemoryEnv() { program = "/opt/orven/OrvenStt"; }
  MemoryEnv(const MemoryEnv&) = delete;
  MemoryEnv& operator=(const MemoryEnv&) = delete;

  int& stat_read_fails_at = fail_read;
  StringFile* report = nullptr;

  Result<std::unique_ptr<WritableFile>> create_write(const std::string&, FileMode) override {
    if (report == nullptr) return Status::error(ENOENT);
    return std::unique_ptr<WritableFile>(new ForwardFile(*std::exchange(report, nullptr)));
  }
};

inline stat_rec make_record(node_addr uplink, rec_date received, std::uint32_t size,
                            std::string_view file_name, std::string_view areatag) {
  return make_record(RecordFields{uplink, received, size, file_name, areatag});
}

}  // namespace orven::testing
