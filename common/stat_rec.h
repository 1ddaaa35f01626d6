// The record of ORVEN.STA: 82 bytes, little-endian, no header.
//
//   offset  width  field
//        0      8  uplink    zone, net, node, point (u16 each)
//        8      6  received  day, month, year (u16 each, full year)
//       14      4  size      u32, bytes
//       18      4  reserved  not interpreted, copied as found
//       22     20  file_name text, NUL-terminated inside the field
//       42     40  areatag   text, NUL-terminated inside the field
//
// The record is decoded and encoded byte by byte, so nothing depends on the
// host's struct layout or byte order. The text fields are kept as raw bytes:
// whatever follows the NUL survives a rewrite, and a field without a NUL
// simply ends at its width (nothing ever reads past a field).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orven {

inline constexpr std::size_t STAT_REC_SIZE = 82;
inline constexpr std::size_t FILE_NAME_SIZE = 20;
inline constexpr std::size_t AREATAG_SIZE = 40;

struct node_addr {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;  // 0: not a point
  friend bool operator==(const node_addr&, const node_addr&) = default;
};

// The four components in one word, zone lowest: equal words, equal addresses.
inline std::uint64_t addr_word(node_addr a) {
  return std::uint64_t{a.zone} | std::uint64_t{a.net} << 16 | std::uint64_t{a.node} << 32 |
         std::uint64_t{a.point} << 48;
}

// A date as a record stores it: three unsigned 16-bit fields, unchecked.
struct rec_date {
  std::uint16_t day = 0;
  std::uint16_t month = 0;
  std::uint16_t year = 0;  // full year
  friend bool operator==(const rec_date&, const rec_date&) = default;
};

struct stat_rec {
  node_addr uplink;
  rec_date received;
  std::uint32_t size = 0;
  std::array<std::uint8_t, 4> reserved{};
  std::array<char, FILE_NAME_SIZE> file_name{};
  std::array<char, AREATAG_SIZE> areatag{};
};

// Little-endian loads and stores.
inline std::uint16_t load_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void store_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_u32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
// Eight bytes, on a little-endian host in one move.
inline std::uint64_t load_u64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, 8);
  } else {
    for (std::size_t b = 0; b < 8; ++b) v |= std::uint64_t{p[b]} << 8 * b;
  }
  return v;
}
inline void store_u64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    for (std::size_t b = 0; b < 8; ++b) p[b] = static_cast<std::uint8_t>(v >> 8 * b);
  }
}

// Field offsets within the 82 bytes.
namespace stat_rec_offset {
inline constexpr std::size_t uplink = 0;
inline constexpr std::size_t received = 8;
inline constexpr std::size_t size = 14;
inline constexpr std::size_t reserved = 18;
inline constexpr std::size_t file_name = 22;
inline constexpr std::size_t areatag = 42;
}  // namespace stat_rec_offset

inline node_addr decode_node_addr(const std::uint8_t* p) {
  return {load_u16(p), load_u16(p + 2), load_u16(p + 4), load_u16(p + 6)};
}
inline rec_date decode_rec_date(const std::uint8_t* p) {
  return {load_u16(p), load_u16(p + 2), load_u16(p + 4)};
}

// The received date's six bytes of the record at raw as one number: two
// records bear the same date when these are equal.
inline std::uint64_t received_date_bytes(const std::uint8_t* raw) {
  const std::uint8_t* received = raw + stat_rec_offset::received;
  return load_u32(received) | std::uint64_t{load_u16(received + 4)} << 32;
}

// Decodes the 82 bytes at `bytes` into `rec`.
void decode_stat_rec(const std::uint8_t* bytes, stat_rec& rec);
// Encodes `rec` into the 82 bytes at `bytes`.
void encode_stat_rec(const stat_rec& rec, std::uint8_t* bytes);

// The text of a field: up to its first NUL, or the whole field when it has none.
inline std::string_view field_text(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return {field, n};
}
inline std::string_view file_name_text(const stat_rec& rec) {
  return field_text(rec.file_name.data(), rec.file_name.size());
}
inline std::string_view areatag_text(const stat_rec& rec) {
  return field_text(rec.areatag.data(), rec.areatag.size());
}

}  // namespace orven
