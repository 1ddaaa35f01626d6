// The analyser as a whole: arguments, the search for ORVEN.STA, the report
// stream, and every way the run can end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/analyser/analyser_run.h"

namespace orven::testing {
namespace {

namespace fs = std::filesystem;

// For people, after the system's text of a failed read of the file found.
const std::string CANNOT_READ = "Cannot read the statistics file ORVEN.STA\n";
const std::string HEADING = "    Orven statistics:\n\n";
const std::string UNSORTED_HEADER =
    " Received       Uplink         File                    Size     Area\n" +
    std::string(73, '=') + "\n";

// "%02u/%02u/%02u  %-16s  %-20s  %10s  %s\n" of the default RecordFields with a tag.
std::string line_of(const std::string& tag) {
  return "17/08/1997  2:5020/960" + std::string(6 + 2, ' ') + "FILE.ZIP" +
         std::string(12 + 2 + 5, ' ') + "1,000  " + tag + "\n";
}

std::string one_record(const std::string& tag) {
  return record_bytes({.areatag = tag});
}

std::string banner_line() {
  return analyser().banner() + "\n";
}

TEST(Run, NoArgumentsGiveTheUsageText) {
  TempDir dir;
  const RunResult r = run_analyser(dir.path(), {});
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(without_carriage_returns(r.err), banner_line() + usage_text());
}

TEST(Run, InvalidCommandLinesGiveTheUsageText) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), "");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/X"}, {"/A", "report.txt"}, {"/D0"}, {"@missing.ini"}, {""}}) {
    const RunResult r = run_analyser(dir.path(), args);
    EXPECT_EQ(r.status, 99) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(without_carriage_returns(r.err), banner_line() + usage_text());
  }
}

// Asked as GNU tools are: on standard output, no banner, exit 0, whatever
// else the command line holds; a near miss is still an invalid switch.
TEST(Run, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  const std::string version = analyser().name() + " (Orven statistics tools) " + ORVEN_VERSION +
                              "\nbuild: " + analyser().build() + " profile, " +
                              (under_runner() ? "Win32" : "POSIX") + "\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, usage_text()},
      {{"/A", "--help", "/X"}, usage_text()},
      {{"--version"}, version},
      {{"/D0", "--version", "--help"}, version},
  };
  for (const auto& c : cases) {
    const RunResult r = run_analyser(dir.path(), c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(without_carriage_returns(r.out), c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
  for (const char* near_miss : {"-help", "--HELP", "--versions"}) {
    const RunResult r = run_analyser(dir.path(), {near_miss});
    EXPECT_EQ(r.status, 99) << near_miss;
    EXPECT_EQ(r.out, "") << near_miss;
    EXPECT_EQ(without_carriage_returns(r.err), banner_line() + usage_text()) << near_miss;
  }
  // An answer that cannot be written is no success.
  if (!under_runner()) {
    for (const char* asked : {"--help", "--version"}) {
      const UnwritableOutputStatuses s =
          run_with_unwritable_output(analyser().program, dir.path(), {asked});
      EXPECT_EQ(s.full, 99) << asked;
      EXPECT_EQ(s.closed, 99) << asked;
    }
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Run, WholeRecordsOnly) {
  const struct {
    std::size_t bytes;
    std::size_t lines;
  } cases[] = {{0, 0}, {81, 0}, {100, 1}, {200, 2}};
  for (const auto& c : cases) {
    TempDir dir;
    StatFile file;
    file.add({.areatag = "FIRST"}).add({.areatag = "SECOND"}).add({.areatag = "THIRD"});
    write_file(dir.file("ORVEN.STA"), file.bytes().substr(0, c.bytes));
    const RunResult r = run_analyser(dir.path(), {"/U"});
    EXPECT_EQ(r.status, 0);
    std::string expected = HEADING + UNSORTED_HEADER;
    const char* tags[] = {"FIRST", "SECOND"};
    for (std::size_t k = 0; k < c.lines; ++k) expected += line_of(tags[k]);
    EXPECT_EQ(report_of(r), expected) << c.bytes << " bytes";
    EXPECT_EQ(without_carriage_returns(r.err), banner_line());
  }
}

TEST(Run, TotalModeHasNoUnsortedHeader) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), "");
  EXPECT_EQ(report_of(run_analyser(dir.path(), {"/U", "/T7"})), HEADING);
}

// Records out of date order may be left out of a period or counted in a
// later one; the report stays as it is, and one note after it says so.
TEST(Run, RecordsOutOfDateOrderGetOneNoteAfterTheReport) {
  const std::string advice =
      " in a later period; 'orvenmnt -T' lists them, 'orvenmnt -R' puts the file in order\n";
  const struct {
    std::vector<std::uint8_t> days;
    std::string note;
  } cases[] = {
      {{1, 2, 2, 17}, ""},
      {{10, 3, 12},
       "Note : 1 record is dated before the one before it: the report may leave it "
       "out or count it" +
           advice},
      {{5, 1, 5, 2, 17},
       "Note : 2 records are dated before the one before them: the report may "
       "leave them out or count them" +
           advice},
  };
  for (const auto& c : cases) {
    TempDir dir;
    StatFile file;
    for (const std::uint8_t day : c.days) file.add({.received = {day, 8, 1997}});
    write_file(dir.file("ORVEN.STA"), file.bytes());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/U"}, {"/A", "/T7"}, {"/U", "/Oreport.txt"}}) {
      const RunResult r = run_analyser(dir.path(), args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(without_carriage_returns(r.err), banner_line() + c.note) << args[0];
      EXPECT_EQ(r.out.find("Note"), std::string::npos);
    }
  }
}

// A tag holds the node's DOS code page (437 here: 0x8E is "Ä"). Natively
// the mask is those bytes; the Windows build takes its arguments as
// Unicode, so there the mask is typed as "Ä" and must still match.
TEST(Run, MaskWithANationalLetterMatchesTheTagsCodePage) {
  TempDir dir;
  StatFile file;
  file.add({.areatag = "\x8eRGER"}).add({.areatag = "ARGER"});
  write_file(dir.file("ORVEN.STA"), file.bytes());
  const std::string mask = under_runner() ? "/M\xc3\x84RGER*" : "/M\x8eRGER*";
  const RunResult r = run_analyser(dir.path(), {"/U", mask});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(report_of(r), HEADING + UNSORTED_HEADER + line_of("\x8eRGER"));
}

// Each place the statistics file can be found, tried in order.
TEST(Search, OrvenThenProgramDirectoryThenCurrentDirectory) {
  TempDir dir;
  fs::create_directories(dir.file("data"));
  fs::create_directories(dir.file("empty"));
  fs::create_directories(dir.file("bin"));
  write_file(dir.file("data/ORVEN.STA"), one_record("FROM_ORVEN"));
  write_file(dir.file("ORVEN.STA"), one_record("FROM_CURRENT"));
  // A copy of the program (not a link: the program's own path is the real one).
  const std::string copy = dir.file("bin/" + fs::path(analyser().program).filename().string());
  fs::copy_file(analyser().program, copy);

  // The tag of the one record listed, or what went wrong.
  const auto found = [&](std::optional<std::string> orven, const std::string& program) {
    RunOptions options;
    options.env["ORVEN"] = orven;
    options.prefix = runner_prefix();
    options.args = {"/U"};
    options.cwd = dir.path();
    options.today = TODAY;
    const RunResult r = run_program(program, options);
    if (r.status != 0) return "status " + std::to_string(r.status) + ": " + r.err;
    const std::string out = report_of(r);
    const std::size_t tag = out.rfind("  ") + 2;
    return out.substr(tag, out.size() - tag - 1);
  };
  EXPECT_EQ(found("data", analyser().program), "FROM_ORVEN");
  EXPECT_EQ(found("data/", analyser().program), "FROM_ORVEN");
  EXPECT_EQ(found(dir.file("data"), analyser().program), "FROM_ORVEN");
  EXPECT_EQ(found(std::nullopt, analyser().program), "FROM_CURRENT");
  EXPECT_EQ(found("", analyser().program), "FROM_CURRENT");
  EXPECT_EQ(found("empty", analyser().program), "FROM_CURRENT");
  EXPECT_EQ(found("missing", copy), "FROM_CURRENT");
  write_file(dir.file("bin/ORVEN.STA"), one_record("FROM_PROGRAM"));
  EXPECT_EQ(found("empty", copy), "FROM_PROGRAM");
  EXPECT_EQ(found("data", copy), "FROM_ORVEN");
  fs::remove(dir.file("ORVEN.STA"));
  fs::remove(dir.file("bin/ORVEN.STA"));
  RunOptions orven_empty;
  orven_empty.env["ORVEN"] = "empty";
  const RunResult none = run_analyser(dir.path(), {"/U"}, orven_empty);
  EXPECT_EQ(none.status, 99);
  EXPECT_EQ(none.out, "");
  // The line scripts know, then for people where it looked, in order.
  const std::string err = without_carriage_returns(none.err);
  const std::string known = banner_line() + "Fatal : cannot find ORVEN.STA\n";
  ASSERT_EQ(err.substr(0, known.size()), known);
  const std::string places = err.substr(known.size());
  const std::string last =
      " and ORVEN.STA (in the current directory); set ORVEN to the folder that holds it\n";
  EXPECT_EQ(places.rfind("Looked for ORVEN.STA as empty", 0), 0u) << places;
  EXPECT_NE(places.find("ORVEN.STA (ORVEN), "), std::string::npos) << places;
  EXPECT_NE(places.find("ORVEN.STA (beside the program)"), std::string::npos) << places;
  ASSERT_GE(places.size(), last.size());
  EXPECT_EQ(places.substr(places.size() - last.size()), last);
}

TEST(Search, DirectoryNamedOrvenStaFailsAsAnOpen) {
  TempDir dir;
  fs::create_directories(dir.file("ORVEN.STA"));
  const RunResult r = run_analyser(dir.path(), {"/U"});
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.out, "");
  if (!under_runner()) {
    EXPECT_EQ(r.err, banner_line() + "Is a directory\nCannot read the statistics file ORVEN.STA\n");
  } else {
    EXPECT_GT(r.err.size(), banner_line().size() + 1);
  }
}

// As a user who may not read the file (root reads every file), on the real
// clock: libfaketime loaded into setpriv as root leaves a semaphore that
// nobody may not open.
TEST(Search, UnreadableFileGivesTheSystemTextThenTheFile) {
  if (under_runner()) GTEST_SKIP() << "POSIX permissions";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  write_file(dir.file("ORVEN.STA"), one_record("X"));
  RunOptions options;
  options.args = {"/U"};
  options.cwd = dir.path();
  options.env["ORVEN"] = dir.path();
  deny_reading(dir.file("ORVEN.STA"), options);
  const RunResult r = run_program(analyser().program, options);
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, banner_line() + "Permission denied\nCannot read the statistics file " +
                       dir.file("ORVEN.STA") + "\n");
}

TEST(Report, FileNamedWithO) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), one_record("AREA"));
  write_file(dir.file("report.txt"),
             "old text that is cut away, longer than the report "
             "....................................................................................."
             "......................");
  const RunResult r = run_analyser(dir.path(), {"/U", "/Oreport.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(without_carriage_returns(read_file(dir.file("report.txt"))),
            HEADING + UNSORTED_HEADER + line_of("AREA"));
}

TEST(Report, FileThatCannotBeOpenedMeansStandardOutput) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), one_record("AREA"));
  const RunResult r = run_analyser(dir.path(), {"/U", "/Onowhere/report.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(report_of(r), HEADING + UNSORTED_HEADER + line_of("AREA"));
  EXPECT_FALSE(file_exists(dir.file("nowhere")));
}

TEST(Report, StatisticsFileIsNeverTheReport) {
  TempDir dir;
  const std::string data = one_record("AREA");
  write_file(dir.file("ORVEN.STA"), data);
  std::vector<std::string> names = {"ORVEN.STA", "./ORVEN.STA"};
  if (!under_runner()) {
    fs::create_symlink("ORVEN.STA", dir.file("link.sta"));
    fs::create_hard_link(dir.file("ORVEN.STA"), dir.file("hard.sta"));
    names.push_back("link.sta");
    names.push_back("hard.sta");
    names.push_back(dir.file("ORVEN.STA"));
  }
  for (const std::string& name : names) {
    const RunResult r = run_analyser(dir.path(), {"/U", "/O" + name});
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(report_of(r), HEADING + UNSORTED_HEADER + line_of("AREA")) << name;
    EXPECT_EQ(read_file(dir.file("ORVEN.STA")), data) << name;
  }
}

TEST(Report, FailedWritesEndWith99) {
  if (under_runner()) GTEST_SKIP() << "/dev/full and closed descriptors";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), one_record("AREA"));
  const RunResult to_file = run_analyser(dir.path(), {"/U", "/O/dev/full"});
  EXPECT_EQ(to_file.status, 99);
  EXPECT_EQ(to_file.err, banner_line() + "Fatal : cannot write report: No space left on device\n");
  RunOptions full;
  full.stdout_path = "/dev/full";
  const RunResult to_stdout = run_analyser(dir.path(), {"/A"}, full);
  EXPECT_EQ(to_stdout.status, 99);
  EXPECT_EQ(to_stdout.err,
            banner_line() + "Fatal : cannot write report: No space left on device\n");
  // Closed standard output, on the real clock: libfaketime would take the
  // free descriptor 1 for its shared memory.
  RunOptions no_stdout;
  no_stdout.close_stdout = true;
  no_stdout.cwd = dir.path();
  no_stdout.args = {"/U"};
  const RunResult closed = run_program(analyser().program, no_stdout);
  EXPECT_EQ(closed.status, 99);
  EXPECT_EQ(closed.err, banner_line() + "Fatal : cannot write report: Bad file descriptor\n");
}

TEST(Report, ReadErrorEndsWith99AndTheSystemText) {
  if (under_runner()) GTEST_SKIP() << "strace";
  TempDir dir;
  StatFile file;
  for (int k = 0; k < 3000; ++k) file.add({.areatag = "AREA"});  // more than one read
  write_file(dir.file("ORVEN.STA"), file.bytes());
  for (const char* when : {"1", "2"}) {
    RunOptions traced;
    traced.prefix = {"strace", "-f",
                     "-o",     "/dev/null",
                     "-P",     dir.file("ORVEN.STA"),
                     "-e",     "trace=read",
                     "-e",     std::string("inject=read:error=EIO:when=") + when};
    // LeakSanitizer cannot work under ptrace; the unit tests look for leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    traced.env["ASAN_OPTIONS"] =
        std::string(asan != nullptr ? asan : "") + ":detect_leaks=0:verify_asan_link_order=0";
    const RunResult r = run_analyser(dir.path(), {"/U"}, traced);
    EXPECT_EQ(r.status, 99) << when;
    EXPECT_EQ(r.err, banner_line() + "Input/output error\n" + CANNOT_READ) << when;
    // What was listed before the failure still reaches the report.
    EXPECT_EQ(r.out.substr(0, HEADING.size() + UNSORTED_HEADER.size()), HEADING + UNSORTED_HEADER);
  }
}

TEST(Report, MemoryRunningOutEndsWith99AndTheExceptionType) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  if (under_runner()) GTEST_SKIP() << "ulimit";
  TempDir dir;
  StatFile file;
  for (int k = 0; k < 400000; ++k) {
    file.add({.areatag = "AREA" + std::to_string(k)});
  }
  write_file(dir.file("ORVEN.STA"), file.bytes());
  RunOptions limited;
  limited.prefix = {"/bin/sh", "-c", "ulimit -v 60000; exec \"$0\" \"$@\""};
  const RunResult r = run_analyser(dir.path(), {"/A", "/L"}, limited);
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.err, banner_line() + "Thrown std::bad_alloc\n");
  EXPECT_EQ(r.out, HEADING) << "what was gathered is not printed";
}

// Whatever the limit, a run that runs out of memory still writes out what
// it had reported: the heading, and the periods closed before the failure,
// as the run without a limit wrote them. The lowest limits leave no room
// for the report stream's buffer or the blocks read ahead.
TEST(Report, MemoryRunningOutKeepsWhatWasReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  if (under_runner()) GTEST_SKIP() << "ulimit";
  TempDir dir;
  StatFile file;
  for (std::uint16_t day = 1; day < 17; ++day) {
    file.add({.received = {day, 8, 1997}, .areatag = "ONE"})
        .add({.received = {day, 8, 1997}, .areatag = "TWO"});
  }
  for (int k = 0; k < 200000; ++k) file.add({.areatag = "AREA" + std::to_string(k)});
  write_file(dir.file("ORVEN.STA"), file.bytes());
  const std::string full = run_analyser(dir.path(), {"/A", "/T1"}).out;
  int thrown = 0;
  for (const int kib : {6000, 6500, 7000, 8000, 10000, 20000, 40000}) {
    RunOptions limited;
    limited.prefix = {"/bin/sh", "-c", "ulimit -v " + std::to_string(kib) + "; exec \"$0\" \"$@\""};
    const RunResult r = run_analyser(dir.path(), {"/A", "/T1"}, limited);
    // Too low a limit may keep the program from starting at all.
    if (r.err != banner_line() + "Thrown std::bad_alloc\n") continue;
    ++thrown;
    EXPECT_EQ(r.status, 99) << kib;
    EXPECT_EQ(r.out.substr(0, HEADING.size()), HEADING) << kib;
    EXPECT_EQ(full.substr(0, r.out.size()), r.out) << kib;
    EXPECT_EQ(r.out.back(), '\n') << kib;
  }
  EXPECT_GT(thrown, 0);
}

TEST(OptionFile, SwitchesCommentsAndLongLines) {
  TempDir dir;
  StatFile file;
  file.add({.uplink = {1, 1, 1, 0}, .areatag = "ONE"})
      .add({.uplink = {2, 2, 2, 0}, .areatag = "TWO"});
  write_file(dir.file("ORVEN.STA"), file.bytes());
  // DOS line ends; the comment of the first line runs past 131 characters, so
  // /MTWO behind it is read as a switch of its own line.
  write_file(dir.file("opts.ini"),
             "; totals\r\n/t30 /A ;" + std::string(131 - 9, '-') + "/MTWO\r\n\r\n-b\r\n");
  const RunResult r = run_analyser(dir.path(), {"@opts.ini", "/L", "@never-read.ini"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string period = "\nTime period: 17/8/1997 - 17/8/1997\n";
  EXPECT_EQ(report_of(r), HEADING + period + std::string(63, '=') +
                              "\n1 file areas, 1 files, 1,000 bytes.\n" + period +
                              std::string(44, '=') + "\n1 uplinks, 1 files, 1,000 bytes.\n");
}

// An option file must end within 1 MiB: an endless one (a device) would
// keep the program reading for ever, so it is refused like a missing one.
// Wine reaches /dev/zero through its drive Z:.
TEST(OptionFile, EndlessFileGivesTheUsageText) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), "");
  const RunResult r = run_analyser(dir.path(), {"@/dev/zero", "/U"});
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(without_carriage_returns(r.err), banner_line() + usage_text());
}

TEST(OptionFile, OneMebibyteIsTheLimit) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), one_record("AREA"));
  const std::string tail = "\n/U\n";
  for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    // Comment lines up to the switch at the very end.
    std::string text(size - tail.size(), ';');
    for (std::size_t k = 100; k < text.size(); k += 100) text[k] = '\n';
    write_file(dir.file("opts.ini"), text + tail);
    const RunResult r = run_analyser(dir.path(), {"@opts.ini"});
    if (size == std::size_t{1} << 20) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(report_of(r), HEADING + UNSORTED_HEADER + line_of("AREA"));
    } else {
      EXPECT_EQ(r.status, 99);
      EXPECT_EQ(without_carriage_returns(r.err), banner_line() + usage_text());
    }
  }
}

// Records of many areas and uplinks over some weeks (up to 24 March 1997
// for 60,000), more blocks than the threads that read them.
std::string many_records(int n) {
  StatFile file;
  for (int k = 0; k < n; ++k) {
    file.add({.uplink = {2, static_cast<std::uint16_t>(5000 + k % 17), 1, 0},
              .received = {static_cast<std::uint16_t>(1 + k / 2500), 3, 1997},
              .size = static_cast<std::uint32_t>(k * 7919 % 100000),
              .file_name = "F" + std::to_string(k) + ".ZIP",
              .areatag = (k % 5 == 0 ? "area." : "AREA.") + std::to_string(k * 37 % 701)});
  }
  return file.bytes();
}

// The threads that decode the file and write the listings change nothing
// in any report: one core (where this thread does it all alone) and two
// (where it works beside one worker, and the blocks come without totals)
// give what all of them give (on many, with the periods printed aside).
TEST(Report, FewCoresGiveWhatAllCoresGive) {
  if (under_runner()) GTEST_SKIP() << "taskset";
  const std::vector<std::string> cores = few_cpu_lists();
  if (cores.empty()) GTEST_SKIP() << "one processor";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), many_records(60000));
  const std::vector<std::vector<std::string>> switch_sets = {
      {"/U"},
      {"/A", "/L"},
      {"/L", "/SC"},
      {"/T7", "/A", "/L"},
      {"/T1", "/B", "/MAREA.1*"},
      {"/D30", "/N2:500?/*"},
      {"/A", "/T30", "/SAR"},
      {"/L", "/T7", "/ST"},
  };
  for (const std::vector<std::string>& args : switch_sets) {
    const RunResult all = run_analyser(dir.path(), args);
    EXPECT_EQ(all.status, 0) << args[0];
    for (const std::string& cpus : cores) {
      RunOptions pinned;
      pinned.prefix = {"taskset", "-c", cpus};
      const RunResult few = run_analyser(dir.path(), args, pinned);
      EXPECT_EQ(few.status, all.status) << args[0] << " on " << cpus;
      EXPECT_EQ(few.out, all.out) << args[0] << " on " << cpus;
      EXPECT_EQ(few.err, all.err) << args[0] << " on " << cpus;
    }
  }
}

// A stack limit as small as 64 KB (ulimit -s), which also bounds the stack
// of every thread, changes no listing: what a listing's lines keep from line
// to line is not kept on the stack.
TEST(Report, SmallStackLimitChangesNoListing) {
  if (under_runner()) GTEST_SKIP() << "a shell between runner and program";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), many_records(60000));
  std::vector<std::vector<std::string>> pins = {{}};
  for (const std::string& cpus : few_cpu_lists()) pins.push_back({"taskset", "-c", cpus});
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/A", "/L"}, {"/U"}}) {
    const RunResult unlimited = run_analyser(dir.path(), args);
    ASSERT_EQ(unlimited.status, 0) << args[0];
    for (const std::vector<std::string>& pin : pins) {
      RunOptions limited;
      limited.prefix = {"sh", "-c", "ulimit -s 64 && exec \"$@\"", "sh"};
      limited.prefix.insert(limited.prefix.end(), pin.begin(), pin.end());
      const RunResult r = run_analyser(dir.path(), args, limited);
      const std::string where = pin.empty() ? "all cores" : pin.back();
      EXPECT_EQ(r.status, 0) << args[0] << " on " << where << ": " << r.err;
      EXPECT_EQ(r.out, unlimited.out) << args[0] << " on " << where;
    }
  }
}

// A listing reads its files again when it prints them: a file cut after
// they were counted ends the run with the read error, never with a crash.
TEST(Report, FileCutBeforeTheListingIsPrintedEndsWith99) {
  if (under_runner()) GTEST_SKIP() << "a shell between runner and program";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), many_records(60000));
  // The listing is written into a pipe that is read only once its first
  // bytes came, that is, once every record was taken: then the file is cut.
  RunOptions cut;
  cut.prefix = {"sh", "-c",
                "mkfifo out && { \"$@\" > out 2> err & } && exec 3< out && "
                "head -c 4096 <&3 > /dev/null && truncate -s 8200 ORVEN.STA && "
                "cat <&3 > /dev/null; wait $!; status=$?; cat err >&2; exit $status",
                "sh"};
  const RunResult r = run_analyser(dir.path(), {"/A", "/L"}, cut);
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.err, banner_line() + "Input/output error\n" + CANNOT_READ);
}

}  // namespace
}  // namespace orven::testing
