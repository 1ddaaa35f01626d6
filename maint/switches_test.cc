/*
 * Feeds whole command lines to parse_tool_switches and compares the outcome with a table. A row
 * holds the arguments and either the settings they must give, built with accept() and cutting(),
 * or nothing when the line must be refused. The loop gives each row a fresh ToolSettings, so rows
 * do not depend on one another. A second test runs the case table by itself over its full range
 * and the bytes just outside it.
 */
#include "maint/switches.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orven {
namespace {

// What an accepted row demands of the settings. The defaults equal those of ToolSettings, so a row
// names only what its switches change.
struct Expected {
  ToolMode mode = ToolMode::none;
  bool keep = false;
  std::vector<std::string> masks;
  date_number earliest = DEFAULT_EARLIEST_DATE;
  bool cut = false;
};

// Leaves `cut` at false by giving one initializer fewer than there are members; cutting() sets it
// afterwards.
Expected accept(ToolMode mode, bool keep = false, std::vector<std::string> masks = {},
                date_number earliest = DEFAULT_EARLIEST_DATE) {
  return {mode, keep, std::move(masks), earliest};
}

Expected cutting(Expected e) {
  e.cut = true;
  return e;
}

struct Case {
  std::vector<std::string> args;
  std::optional<Expected> accepted;  // nothing: refused
};

// The brackets keep an empty argument visible in a failure message: "-R" followed by "" prints as
// [-R][].
std::string joined(const std::vector<std::string>& args) {
  std::ostringstream s;
  for (const std::string& a : args) s << '[' << a << ']';
  return s.str();
}

TEST(ToolSwitches, CommandLines) {
  constexpr ToolMode T = ToolMode::test;
  constexpr ToolMode R = ToolMode::rearrange;
  const date_number aug15 = to_date_number(15, 8, 1997);
  const date_number aug16 = to_date_number(16, 8, 1997);
  const std::vector<std::string> twenty(20, "M");
  std::string twenty_masks = "m";
  for (int k = 1; k < 20; ++k) twenty_masks += ",m";

  // Each switch that conflicts with -T stands in both orders, because each has its own check of
  // the flags set before it, and one order alone would leave the other check untried. The mask row
  // with high bytes expects 0x84, 0x94 and 0xA4 to come out as 0x8E, 0x99 and 0xA5.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"-T"}, accept(T)},
      {{"-R"}, accept(R)},
      {{"-K"}, std::nullopt},  // no mode
      {{"-P*"}, std::nullopt},
      {{"-T", "-R"}, std::nullopt},
      {{"-R", "-T"}, std::nullopt},
      {{"-T", "-K"}, std::nullopt},
      {{"-K", "-T"}, std::nullopt},
      {{"-T", "-P*"}, std::nullopt},
      {{"-P*", "-T"}, std::nullopt},
      {{"-T", "-T"}, std::nullopt},
      {{"-R", "-K", "-P*"}, accept(R, true, {"*"})},
      {{"-K", "-P*", "-R"}, accept(R, true, {"*"})},
      {{"-R", "-R"}, std::nullopt},
      {{"-K", "-K", "-R"}, std::nullopt},
      {{"-P*", "-Pa", "-R"}, std::nullopt},
      {{"/r", "/s15.08.1997"}, accept(R, false, {}, aug15)},
      {{"-Rxyz"}, accept(R)},
      {{"-Kfoo", "-r"}, accept(R, true)},
      {{"-R", "-X"}, accept(R)},
      {{"-R", "-1"}, accept(R)},
      {{"-R", "x"}, std::nullopt},
      {{"-R", "-"}, std::nullopt},
      {{"-R", "/"}, std::nullopt},
      {{"-R", ""}, std::nullopt},
      {{"-S15.08.1997", "-T"}, accept(T, false, {}, aug15)},
      {{"-T", "-S15.08.1997"}, accept(T, false, {}, aug15)},
      {{"-S15/08/1997", "-T"}, accept(T, false, {}, aug15)},
      {{"-S15.08.  97", "-T"}, accept(T, false, {}, aug15)},
      {{"-S1.8.1997", "-T"}, std::nullopt},  // not 10 characters: refused
      {{"-S15.08.19970", "-T"}, std::nullopt},
      {{"-S32.01.1997", "-R"}, std::nullopt},
      {{"-Sab.cd.efgh", "-R"}, std::nullopt},
      {{"-S15.08.-097", "-R"}, std::nullopt},
      {{"-S", "-R"}, std::nullopt},
      {{"-S15.08.1997", "-S16.08.1997", "-R"}, std::nullopt},
      {{"-S01.01.1980", "-S16.08.1997", "-R"}, accept(R, false, {}, aug16)},
      {{"-Pfoo,,bar", "-R"}, accept(R, false, {"FOO", "", "BAR"})},
      {{"-P,", "-R"}, accept(R, false, {"", ""})},
      {{"-P", "-R"}, std::nullopt},
      {{"-P" + twenty_masks, "-R"}, accept(R, false, twenty)},
      {{"-P" + twenty_masks + ",m", "-R"}, std::nullopt},  // 21 masks: refused
      {{"-Pnews*,*test", "-R"}, accept(R, false, {"NEWS*", "*TEST"})},
      {{"-P\x84\x94x,\xa4", "-R"}, accept(R, false, {"\x8e\x99X", "\xa5"})},
      // -C cuts a damaged end: a rearrangement only, once.
      {{"-R", "-C"}, cutting(accept(R))},
      {{"-c", "-K", "-R"}, cutting(accept(R, true))},
      {{"-C"}, std::nullopt},
      {{"-T", "-C"}, std::nullopt},
      {{"-C", "-T"}, std::nullopt},
      {{"-R", "-C", "-C"}, std::nullopt},
  };

  for (const Case& c : cases) {
    ToolSettings settings;
    settings.keep_dates = true;  // the parse starts from nothing
    settings.cut_damaged_tail = true;
    const bool ok = parse_tool_switches(c.args, {5, 2024}, settings);
    // Has to end the test on a mismatch: a line accepted against the table would otherwise go on
    // to read *c.accepted with nothing in it.
    ASSERT_EQ(ok, c.accepted.has_value()) << joined(c.args);
    if (!ok) continue;
    const Expected& e = *c.accepted;
    EXPECT_EQ(settings.tool_mode, e.mode) << joined(c.args);
    EXPECT_EQ(settings.keep_dates, e.keep) << joined(c.args);
    EXPECT_EQ(settings.earliest_date, e.earliest) << joined(c.args);
    EXPECT_EQ(settings.cut_damaged_tail, e.cut) << joined(c.args);
    // The counts must agree before the loop, which runs over the expected masks and would not
    // notice surplus ones.
    ASSERT_EQ(settings.removal_masks.mask_count, e.masks.size()) << joined(c.args);
    for (std::size_t k = 0; k < e.masks.size(); ++k) {
      EXPECT_EQ(settings.removal_masks.masks[k], e.masks[k]) << joined(c.args);
    }
  }
}

TEST(ToolSwitches, NationalTableIsCodePage437) {
  std::string all;
  for (int b = 128; b <= 165; ++b) all += static_cast<char>(b);
  national_upper_case(all);
  // Written out a second time instead of read from national_case_table(), so that a changed entry
  // there fails here.
  const unsigned char expected[] = {128, 154, 69,  65,  142, 65,  143, 128, 69, 69, 69,  73, 73,
                                    73,  142, 143, 144, 146, 146, 79,  153, 79, 85, 85,  89, 153,
                                    154, 155, 156, 157, 158, 159, 65,  73,  79, 85, 165, 165};
  ASSERT_EQ(all.size(), sizeof expected);
  for (std::size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(static_cast<unsigned char>(all[k]), expected[k]) << "byte " << 128 + k;
  }
  // 0x7F and 0xA6 are 127 and 166, the neighbours of the table's range, and must stay as they are;
  // a and z are the ends of the ASCII letters.
  std::string other = "az\x7f\xa6\xff";
  national_upper_case(other);
  EXPECT_EQ(other, "AZ\x7f\xa6\xff");
}

}  // namespace
}  // namespace orven
