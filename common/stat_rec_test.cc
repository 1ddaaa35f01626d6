/*
 * Checks the record's byte layout in both directions. A hand-built record is decoded and compared
 * field by field, then encoded again and compared byte by byte; two further records cover byte
 * order and text fields without a NUL.
 */
#include "common/stat_rec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orven {
namespace {

// One record built byte by byte: 2:5020/960.1, 17 August 1997, 1234567 bytes.
std::array<std::uint8_t, STAT_REC_SIZE> fixture() {
  std::array<std::uint8_t, STAT_REC_SIZE> b{};
  const std::uint8_t head[] = {
      0x02, 0x00, 0x9c, 0x13, 0xc0, 0x03, 0x01, 0x00,  // zone 2, net 5020, node 960, point 1
      0x11, 0x00, 0x08, 0x00, 0xcd, 0x07,              // 17, 8, 1997
      0x87, 0xd6, 0x12, 0x00,                          // 1234567
      0xde, 0xad, 0xbe, 0xef,                          // reserved
  };
  std::memcpy(b.data(), head, sizeof head);
  // 17 bytes: 12 of name, the NUL and 4 behind it, which file_name_text() must not show.
  std::memcpy(b.data() + 22, "NODELIST.Z31\0junk", 17);
  std::memcpy(b.data() + 42, "NodeList\0\x7f\x80", 11);
  return b;
}

TEST(StatRec, DecodesEveryField) {
  const auto bytes = fixture();
  stat_rec r;
  decode_stat_rec(bytes.data(), r);
  EXPECT_EQ(r.uplink, (node_addr{2, 5020, 960, 1}));
  EXPECT_EQ(r.received, (rec_date{17, 8, 1997}));
  EXPECT_EQ(r.size, 1234567u);
  EXPECT_EQ(r.reserved, (std::array<std::uint8_t, 4>{0xde, 0xad, 0xbe, 0xef}));
  EXPECT_EQ(file_name_text(r), "NODELIST.Z31");
  EXPECT_EQ(areatag_text(r), "NodeList");
}

TEST(StatRec, EncodeGivesBackEveryByte) {
  // Bytes behind the NULs and in reserved are not interpreted but survive.
  auto bytes = fixture();
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // Zero bytes from 31 on become their own index, so a lost or misplaced byte shows. This also
    // fills the NULs at 34 and 50, which are put back below.
    if (bytes[k] == 0 && k > 30) bytes[k] = static_cast<std::uint8_t>(k);
  }
  bytes[22 + 12] = 0;  // keep the terminators
  bytes[42 + 8] = 0;
  stat_rec r;
  decode_stat_rec(bytes.data(), r);
  std::array<std::uint8_t, STAT_REC_SIZE> out{};
  encode_stat_rec(r, out.data());
  EXPECT_EQ(out, bytes);
}

TEST(StatRec, NumbersAreLittleEndianWhateverTheHost) {
  stat_rec r;
  // No two bytes are alike, so a swap of bytes or fields changes the output.
  r.uplink = {0x0102, 0x0304, 0x0506, 0x0708};
  r.received = {0x090a, 0x0b0c, 0x0d0e};
  r.size = 0x11223344;
  std::array<std::uint8_t, STAT_REC_SIZE> out{};
  encode_stat_rec(r, out.data());
  const std::uint8_t expected[] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0a,
                                   0x09, 0x0c, 0x0b, 0x0e, 0x0d, 0x44, 0x33, 0x22, 0x11};
  // Compares the first 18 bytes: uplink 8, received 6, size 4.
  EXPECT_EQ(std::memcmp(out.data(), expected, sizeof expected), 0);
}

TEST(StatRec, FieldWithoutTerminatorEndsAtItsWidth) {
  std::array<std::uint8_t, STAT_REC_SIZE> bytes;
  // With no NUL anywhere, only the width ends the text: 20 and 40 characters.
  bytes.fill('x');
  stat_rec r;
  decode_stat_rec(bytes.data(), r);
  EXPECT_EQ(file_name_text(r), std::string(FILE_NAME_SIZE, 'x'));
  EXPECT_EQ(areatag_text(r), std::string(AREATAG_SIZE, 'x'));
}

}  // namespace
}  // namespace orven
