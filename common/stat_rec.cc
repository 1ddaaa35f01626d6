/*
 * Converts between the 82 raw bytes of a record and a stat_rec. Both directions use the same
 * offsets and copy reserved and the text fields whole, so decoding and then encoding gives back
 * the same bytes. Neither checks a length: the caller provides all 82 bytes.
 */
#include "common/stat_rec.h"

#include <cstring>

namespace orven {

void decode_stat_rec(const std::uint8_t* bytes, stat_rec& rec) {
  namespace off = stat_rec_offset;
  rec.uplink = decode_node_addr(bytes + off::uplink);
  rec.received = decode_rec_date(bytes + off::received);
  rec.size = load_u32(bytes + off::size);
  std::memcpy(rec.reserved.data(), bytes + off::reserved, rec.reserved.size());
  std::memcpy(rec.file_name.data(), bytes + off::file_name, rec.file_name.size());
  std::memcpy(rec.areatag.data(), bytes + off::areatag, rec.areatag.size());
}

void encode_stat_rec(const stat_rec& rec, std::uint8_t* bytes) {
  namespace off = stat_rec_offset;
  std::uint8_t* p = bytes + off::uplink;
  store_u16(p, rec.uplink.zone);
  store_u16(p + 2, rec.uplink.net);
  store_u16(p + 4, rec.uplink.node);
  store_u16(p + 6, rec.uplink.point);
  p = bytes + off::received;
  // Three fields of two bytes fill 8 to 13, right up to size at 14.
  store_u16(p, rec.received.day);
  store_u16(p + 2, rec.received.month);
  store_u16(p + 4, rec.received.year);
  store_u32(bytes + off::size, rec.size);
  std::memcpy(bytes + off::reserved, rec.reserved.data(), rec.reserved.size());
  std::memcpy(bytes + off::file_name, rec.file_name.data(), rec.file_name.size());
  std::memcpy(bytes + off::areatag, rec.areatag.data(), rec.areatag.size());
}

}  // namespace orven
