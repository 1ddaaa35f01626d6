// Building statistics files for tests, one record at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/stat_rec.h"

namespace orven::testing {

struct RecordFields {
  node_addr uplink{2, 5020, 960, 0};
  rec_date received{17, 8, 1997};
  std::uint32_t size = 1000;
  std::string_view file_name = "FILE.ZIP";
  std::string_view areatag = "AREA";
  std::array<std::uint8_t, 4> reserved{};
};

// The 82 bytes of one record; text fields are NUL-padded (a text of the
// field's full width has no NUL).
std::string record_bytes(const RecordFields& fields);

// Appends records to a statistics file image:
//   StatFile f; f.add({.received = {1, 3, 1997}, .areatag = "NODELIST"}); f.bytes()
class StatFile {
 public:
  StatFile& add(const RecordFields& fields) {
    bytes_ += record_bytes(fields);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }
  std::size_t count() const { return bytes_.size() / STAT_REC_SIZE; }

 private:
  std::string bytes_;
};

}  // namespace orven::testing
