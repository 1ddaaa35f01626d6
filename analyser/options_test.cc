/*
 * Runs argument lists through parse_command_line with an in-memory environment and a fixed current
 * day, then compares what is left in the options. Most cases go through parse, which builds fresh
 * options and copies the results into a Parsed; the tables narrow that further to an Outcome.
 * Option files are plain strings placed in MemEnv::files under the name that follows the "@".
 * settle_report_mode is not called here, so expected modes are those the parser itself leaves. A
 * last table checks read_number directly.
 */
#include "analyser/options.h"

#include <gtest/gtest.h>

#include "common/read_number.h"
#include "tests/support/analyser_profile.h"
#include "tests/support/mem_env.h"

namespace orven {
namespace {

using testing::MemEnv;
using testing::test_profile;

// The year must not be 0, since a period_start with year 0 is how the tests recognize that /P was
// not given.
constexpr rec_date TODAY{17, 8, 1997};

struct Parsed {
  bool valid;
  Settings settings;
  rec_date period_start;
  std::vector<std::string> area_masks;
  std::vector<std::string> uplink_masks;
};

// Copies just the first mask_count entries, so unused slots of the list never reach a comparison.
std::vector<std::string> masks_of(const MaskInfo& list) {
  return {list.masks.begin(), list.masks.begin() + static_cast<std::ptrdiff_t>(list.mask_count)};
}

// Results are returned for an invalid command line too, so a test can see which switches took
// effect before the failure. Without an env the private, empty one is used, which has no option
// files.
Parsed parse(std::vector<std::string> args, int setting_bits = 32, MemEnv* env = nullptr) {
  MemEnv own;
  const Profile profile = test_profile(setting_bits);
  Options options;
  // Has to come before parsing: /P subtracts from this day while its switch is being applied.
  options.today = TODAY;
  const bool valid = parse_command_line(options, profile, env ? *env : own, args);
  return {valid, options.settings, options.period_start, masks_of(options.area_masks),
          masks_of(options.uplink_masks)};
}

// The settings a valid command line leaves, as one comparable value.
struct Outcome {
  // The defaults match those of Settings, so {} in a table means a valid line that changed none of
  // these fields. Output name, period and masks are left out and have tests of their own.
  bool valid = true;
  ReportMode report_mode = ReportMode::unsorted;
  SortKey sort_key = SortKey::none;
  std::int32_t sort_reverse = 0;
  std::int32_t total_days = 0;
  std::int32_t brief = 0;
  std::int32_t idle_days = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// GoogleTest uses this to print a mismatch. The modes and keys are cast because scoped enums have
// no stream output.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{valid " << o.valid << ", mode " << static_cast<int>(o.report_mode) << ", key "
            << static_cast<int>(o.sort_key) << ", reverse " << o.sort_reverse << ", total "
            << o.total_days << ", brief " << o.brief << ", idle " << o.idle_days << "}";
}

Outcome outcome_of(const Parsed& p) {
  // Drops leftover settings of an invalid line: /A followed by /X has already set by_area, yet
  // must equal the plain invalid outcome.
  if (!p.valid) return {.valid = false};
  const Settings& s = p.settings;
  return {true, s.report_mode, s.sort_key, s.sort_reverse, s.total_days, s.brief, s.idle_days};
}

// Expected modes are those before settling, which is why /T7 alone still shows unsorted. Because
// whole outcomes are compared, each row also checks that the fields it does not name kept their
// defaults.
TEST(ParseCommandLine, SwitchTable) {
  const Outcome invalid{.valid = false};
  const struct {
    std::vector<std::string> args;
    Outcome expected;
  } cases[] = {
      // modes; "-" and "/" alike, either letter case, trailing text ignored
      {{"/U"}, {}},
      {{"/A"}, {.report_mode = ReportMode::by_area}},
      {{"-a"}, {.report_mode = ReportMode::by_area}},
      {{"/Axyz"}, {.report_mode = ReportMode::by_area}},
      {{"/L"}, {.report_mode = ReportMode::by_uplink}},
      {{"/A", "/L"}, {.report_mode = ReportMode::by_area_and_uplink}},
      {{"/L", "/A"}, {.report_mode = ReportMode::by_area_and_uplink}},
      {{"/A", "/A"}, {.report_mode = ReportMode::by_area}},
      {{"/A", "/U"}, {.report_mode = ReportMode::unsorted}},
      {{"/U", "/A"}, {.report_mode = ReportMode::by_area}},
      {{"/L", "/L", "/A"}, {.report_mode = ReportMode::by_area_and_uplink}},
      // /T: 0 or no digits give 10000; numbers as C reads them
      {{"/T7"}, {.total_days = 7}},
      {{"/t7days"}, {.total_days = 7}},
      {{"/T"}, {.total_days = 10000}},
      {{"/T0"}, {.total_days = 10000}},
      {{"/T+12"}, {.total_days = 12}},
      {{"/T  3"}, {.total_days = 3}},
      {{"/T-5"}, {.total_days = -5}},
      {{"/B"}, {.brief = 1}},
      // /D: no digits or 0 invalid; negative kept; it forces areas, no totals
      {{"/D30"}, {.report_mode = ReportMode::by_area, .idle_days = 30}},
      {{"/D30", "/L", "/T7"}, {.report_mode = ReportMode::by_area, .idle_days = 30}},
      {{"/D-5"}, {.report_mode = ReportMode::by_area, .idle_days = -5}},
      {{"/D"}, invalid},
      {{"/D0"}, invalid},
      {{"/D-0"}, invalid},
      {{"/Dx"}, invalid},
      // /S: the letter after S picks the key, R after it reverses a key
      {{"/SA"}, {.sort_key = SortKey::area_tag}},
      {{"/st"}, {.sort_key = SortKey::traffic}},
      {{"/SC"}, {.sort_key = SortKey::file_count}},
      {{"/SN"}, {.sort_key = SortKey::uplink}},
      {{"/STR"}, {.sort_key = SortKey::traffic, .sort_reverse = 1}},
      {{"/snr"}, {.sort_key = SortKey::uplink, .sort_reverse = 1}},
      {{"/SR"}, {}},
      {{"/SX"}, {}},
      {{"/S"}, {}},
      {{"/SA", "/SXR"}, {.sort_key = SortKey::area_tag, .sort_reverse = 1}},
      {{"/SAR", "/ST"}, {.sort_key = SortKey::traffic, .sort_reverse = 1}},
      {{"/SA", "/SX"}, {.sort_key = SortKey::area_tag}},
      {{"/SRA"}, {}},
      // invalid letters, bare words, empty arguments
      {{"/C"}, invalid},
      {{"/E"}, invalid},
      {{"/K"}, invalid},
      {{"/Q"}, invalid},
      {{"/R"}, invalid},
      {{"/V"}, invalid},
      {{"/Z"}, invalid},
      {{"/1"}, invalid},
      {{"/-"}, invalid},
      {{"/"}, invalid},
      {{"-"}, invalid},
      {{"A"}, invalid},
      {{"ORVEN.STA"}, invalid},
      {{""}, invalid},
      {{"/A", "/X"}, invalid},
  };
  for (const auto& c : cases) {
    // Brackets keep the arguments apart in a failure message and make an empty one visible as [].
    std::string line;
    for (const auto& a : c.args) line += "[" + a + "]";
    EXPECT_EQ(outcome_of(parse(c.args)), c.expected) << line;
  }
}

// With 16 bits the value wraps into the signed range before it is tested or stored: 40000 - 65536
// = -25536, and 65543 - 65536 = 7. A multiple of 65536 becomes 0, which /D rejects and /T turns
// into 10000.
TEST(ParseCommandLine, NumbersInTheSettingWidth) {
  const struct {
    std::string arg;
    int bits;
    Outcome expected;
  } cases[] = {
      {"/D40000", 16, {.report_mode = ReportMode::by_area, .idle_days = -25536}},
      {"/D40000", 32, {.report_mode = ReportMode::by_area, .idle_days = 40000}},
      {"/D65536", 16, {.valid = false}},
      {"/D65536", 32, {.report_mode = ReportMode::by_area, .idle_days = 65536}},
      {"/T65536", 16, {.total_days = 10000}},
      {"/T65536", 32, {.total_days = 65536}},
      {"/T131072", 16, {.total_days = 10000}},
      {"/T65543", 16, {.total_days = 7}},
      {"/T32767", 16, {.total_days = 32767}},
      {"/T32768", 16, {.total_days = -32768}},
      {"/T4294967303", 32, {.total_days = 7}},  // read modulo 2^32
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome_of(parse({c.arg}, c.bits)), c.expected) << c.arg << " " << c.bits;
  }
}

// A missing number reads as 0 and gives today. -1 becomes 65535 in the low 16 bits, which the
// calendar takes as one day forward, from the 17th to the 18th.
TEST(ParseCommandLine, PeriodStartCountsBackFromToday) {
  EXPECT_EQ(parse({"/P7"}).period_start, (rec_date{10, 8, 1997}));
  EXPECT_EQ(parse({"/P"}).period_start, TODAY);
  EXPECT_EQ(parse({"/P0"}).period_start, TODAY);
  EXPECT_EQ(parse({"/P-1"}).period_start, (rec_date{18, 8, 1997}));
  // The calendar takes the low 16 bits: 65543 days back is 7 days back, in every build.
  EXPECT_EQ(parse({"/P65543"}, 16).period_start, (rec_date{10, 8, 1997}));
  EXPECT_EQ(parse({"/P65543"}, 32).period_start, (rec_date{10, 8, 1997}));
  // The stored count differs by width although the date does not: 16 bits keep 7, 32 bits keep the
  // full number.
  EXPECT_EQ(parse({"/P65543"}, 16).settings.period_days, 7);
  EXPECT_EQ(parse({"/P65543"}, 32).settings.period_days, 65543);
  EXPECT_EQ(parse({"/A"}).period_start.year, 0) << "unset without /P";
}

// The last /O wins, and one without a name goes back to standard output. Case and spaces survive
// because the argument arrives here as one string.
TEST(ParseCommandLine, OutputName) {
  EXPECT_EQ(parse({"/Oreport.txt"}).settings.out_name, "report.txt");
  EXPECT_EQ(parse({"/Oa.txt", "/O"}).settings.out_name, "");
  EXPECT_EQ(parse({"-oRep ort"}).settings.out_name, "Rep ort");
}

// Empty parts between commas are dropped, masks are stored in upper case, and a repeated /M adds
// to its list instead of replacing it.
TEST(ParseCommandLine, MasksSplitAtCommasIntoSeparateLists) {
  const Parsed p = parse({"/Mnet*,,*.loc,", "/N2:450/*", "/m,x"});
  EXPECT_EQ(p.area_masks, (std::vector<std::string>{"NET*", "*.LOC", "X"}));
  EXPECT_EQ(p.uplink_masks, (std::vector<std::string>{"2:450/*"}));
  EXPECT_TRUE(parse({"/M", "/M,,,"}).area_masks.empty());

  // Of 25 masks the first 20 are kept and A21 to A25 are dropped. The size is asserted first
  // because front() and back() need a non-empty vector.
  std::string many = "/M";
  for (int k = 1; k <= 25; ++k) many += "a" + std::to_string(k) + ",";
  const Parsed full = parse({many});
  ASSERT_EQ(full.area_masks.size(), MASK_CAPACITY);
  EXPECT_EQ(full.area_masks.front(), "A1");
  EXPECT_EQ(full.area_masks.back(), "A20");
}

TEST(OptionFile, AppliedBeforeTheCommandLine) {
  MemEnv env;
  env.files["opts"] = "/A /ST ; sorted by traffic\n-L\n";
  const Parsed p = parse({"@opts"}, 32, &env);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.settings.report_mode, ReportMode::by_area_and_uplink);
  EXPECT_EQ(p.settings.sort_key, SortKey::traffic);

  // The /U stands before "@opts" but still acts after the file's /A; applied in argument order,
  // the result would be by_area.
  env.files["opts"] = "/A\n";
  EXPECT_EQ(parse({"/U", "@opts"}, 32, &env).settings.report_mode, ReportMode::unsorted)
      << "command line last";
  // The reader looks one character past a CR. Here it finds b, steps back and keeps the CR as
  // data, while the later CR LF pair becomes a single line end.
  env.files["opts"] = "/Oa\rb\r\n";
  EXPECT_EQ(parse({"@opts"}, 32, &env).settings.out_name, "a\rb") << "a lone CR is no line end";
  env.files["opts"] = "/Oin-file\n";
  EXPECT_EQ(parse({"/Oon-line", "@opts"}, 32, &env).settings.out_name, "on-line");
}

// Each row gets new options, so no mode carries over. The row with a NUL passes its length, 6,
// since otherwise the string would stop after /A and never contain /L.
TEST(OptionFile, Tokens) {
  const struct {
    std::string text;
    bool valid;
    // ReportMode as a number: 0 unsorted, 1 by area, 3 by area and uplink.
    std::int32_t report_mode;
  } cases[] = {
      {"", true, 0},
      {"; only a comment\n\n   \n\t;another\n", true, 0},
      {"\t/A\t\t-l  \n", true, 3},
      {"/A;/L\n", true, 1},
      {"/A\r\n-L\r\n", true, 3},   // DOS line ends
      {"/A", true, 1},             // no line end at the end
      {"A\n", false, 0},           // not a switch
      {"/A\n/X\n/L\n", false, 1},  // an invalid switch stops, what was applied stays
      {"/A\n@other\n", false, 1},  // no "@" inside the file
      {"/A /D0\n", false, 1},
      {std::string("/A\0/L\n", 6), true, 1},  // a NUL ends the line's text
  };
  for (const auto& c : cases) {
    MemEnv env;
    env.files["o.ini"] = c.text;
    const Profile profile = test_profile();
    Options options;
    options.today = TODAY;
    EXPECT_EQ(parse_command_line(options, profile, env, {"@o.ini"}), c.valid) << c.text;
    EXPECT_EQ(static_cast<int>(options.settings.report_mode), c.report_mode) << c.text;
  }
}

// OptionFileReader::next returns a full piece without waiting for the line end, and a comment does
// not carry over into the following piece. "/A ;" plus 127 characters fills 131 exactly, so /L
// comes next; with 125, the piece is 4 + 125 + 2 = 131 and still includes /L.
TEST(OptionFile, LongLinesAreReadIn131CharacterPieces) {
  MemEnv env;
  // A comment of 131 characters with /L behind it: /L starts a new piece.
  env.files["long"] = "/A ;" + std::string(127, 'x') + "/L\n";
  EXPECT_EQ(parse({"@long"}, 32, &env).settings.report_mode, ReportMode::by_area_and_uplink);
  // Two characters less: /L is still inside the comment.
  env.files["long"] = "/A ;" + std::string(125, 'x') + "/L\n";
  EXPECT_EQ(parse({"@long"}, 32, &env).settings.report_mode, ReportMode::by_area);
  // A switch cut at the piece boundary becomes two tokens.
  env.files["long"] = std::string(128, ' ') + "/Mabc\n";
  // 128 spaces leave room for "/Ma" only. That switch is applied before "bc" fails, so mask A
  // remains.
  const Parsed cut = parse({"@long"}, 32, &env);
  EXPECT_FALSE(cut.valid) << "\"bc\" is no switch";
  EXPECT_EQ(cut.area_masks, (std::vector<std::string>{"A"}));
}

// A missing first file makes the command line invalid even when a later "@" names an existing one.
TEST(OptionFile, OnlyTheFirstIsReadAndItMustExist) {
  MemEnv env;
  env.files["first"] = "/L\n";
  EXPECT_FALSE(parse({"@missing"}, 32, &env).valid);
  const Parsed p = parse({"/A", "@first", "@missing"}, 32, &env);
  EXPECT_TRUE(p.valid) << "the second \"@\" is never opened";
  EXPECT_EQ(p.settings.report_mode, ReportMode::by_area_and_uplink);
  EXPECT_FALSE(parse({"@missing", "@first"}, 32, &env).valid);
}

// /X would make the line invalid, so a valid result shows that it was never reached. It starts at
// offset 5003, beyond what one read of at most 4096 bytes can deliver.
TEST(OptionFile, ReadErrorEndsTheFileKeepingItsSwitches) {
  MemEnv env;
  env.files["o"] = "/A\n" + std::string(5000, ' ') + "/X\n";
  env.read_chunk = 4096;
  env.fail_read = 2;  // the second read of the file fails
  const Parsed p = parse({"@o"}, 32, &env);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.settings.report_mode, ReportMode::by_area);
}

// A sign must touch its digits, so "- 3" has none. Values wrap modulo 2^32: 2147483648 becomes the
// lowest 32-bit value and 4294967296 becomes 0, where only the digits flag tells it from a missing
// number.
TEST(ReadNumber, AsCReadsIt) {
  const struct {
    std::string_view text;
    std::int32_t value;
    bool digits;
  } cases[] = {
      {"", 0, false},
      {"x", 0, false},
      {"+", 0, false},
      {"-", 0, false},
      {"7", 7, true},
      {"007", 7, true},
      {" \t12x", 12, true},
      {"-12", -12, true},
      {"+3", 3, true},
      {"- 3", 0, false},
      {"2147483647", 2147483647, true},
      {"2147483648", -2147483647 - 1, true},
      {"4294967296", 0, true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so a call that left it unwritten would fail the
    // check.
    bool digits = !c.digits;
    EXPECT_EQ(read_number(c.text, digits), c.value) << c.text;
    EXPECT_EQ(digits, c.digits) << c.text;
  }
}

}  // namespace
}  // namespace orven
