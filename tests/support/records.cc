#include "tests/support/records.h"

#include <algorithm>

namespace orven::testing {

std::string record_bytes(const RecordSpec& spec) {
  stat_rec rec;
  rec.uplink = spec.uplink;
  rec.received = spec.received;
  rec.size = spec.size;
  rec.reserved = spec.reserved;
  std::copy_n(spec.file_name.begin(), std::min(spec.file_name.size(), FILE_NAME_SIZE),
              rec.file_name.begin());
  std::copy_n(spec.areatag.begin(), std::min(spec.areatag.size(), AREATAG_SIZE),
              rec.areatag.begin());
  std::string bytes(STAT_REC_SIZE, '\0');
  encode_stat_rec(rec, reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

}  // namespace orven::testing
