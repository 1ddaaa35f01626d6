// Building records and statistics files for tests, one record at a time.
// All in this header, so that the tests of every build can use it.
#pragma once

#include <algorithm>
#include <array>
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

// The record of those fields; text fields are NUL-padded (a text of the
// field's full width has no NUL) and cut at the field's width:
//   make_record({.received = {1, 3, 1997}, .areatag = "NODELIST"})
inline stat_rec make_record(const RecordFields& fields) {
  stat_rec rec;
  rec.uplink = fields.uplink;
  rec.received = fields.received;
  rec.size = fields.size;
  rec.reserved = fields.reserved;
  std::copy_n(fields.file_name.begin(), std::min(fields.file_name.size(), FILE_NAME_SIZE),
              rec.file_name.begin());
  std::copy_n(fields.areatag.begin(), std::min(fields.areatag.size(), AREATAG_SIZE),
              rec.areatag.begin());
  return rec;
}

// The 82 bytes of that record.
inline std::string record_bytes(const RecordFields& fields) {
  std::string bytes(STAT_REC_SIZE, '\0');
  encode_stat_rec(make_record(fields), reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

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
