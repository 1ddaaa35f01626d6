/*
 * Turns a set of record fields into the encoded bytes of one record, by filling a stat_rec and
 * passing it to encode_stat_rec.
 */
#include "tests/support/records.h"

#include <algorithm>

namespace orven::testing {

std::string record_bytes(const RecordFields& fields) {
  stat_rec rec;
  rec.uplink = fields.uplink;
  rec.received = fields.received;
  rec.size = fields.size;
  rec.reserved = fields.reserved;
  // Copies at most the field's width, so longer text is cut.
  std::copy_n(fields.file_name.begin(), std::min(fields.file_name.size(), FILE_NAME_SIZE),
              rec.file_name.begin());
  std::copy_n(fields.areatag.begin(), std::min(fields.areatag.size(), AREATAG_SIZE),
              rec.areatag.begin());
  std::string bytes(STAT_REC_SIZE, '\0');
  encode_stat_rec(rec, reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

}  // namespace orven::testing
