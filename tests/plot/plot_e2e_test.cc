// orvenplt as a whole: the command line, the search for ORVEN.STA, the
// golden chart and table, and every way a run can fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/plot/fixture.h"
#include "tests/plot/plot_run.h"

namespace orven::testing {
namespace {

namespace fs = std::filesystem;

TEST(PlotRun, UsageOnInvalidSwitchesAfterTheProblem) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"/X"}, "/X: no such switch"},
      {{"/T7", "/B"}, "/B: no such switch"},
      {{"/K0"}, "/K0: keep 1 to 20 series"},
      {{"/K21"}, "/K21: keep 1 to 20 series"},
      {{"/Kx"}, "/Kx: keep 1 to 20 series"},
      {{"/E999"}, "/E999: the code page 437, 850 or 866"},
      {{"/E1252"}, "/E1252: the code page 437, 850 or 866"},
      {{"/T-1"}, "/T-1: periods of 1 to 32767 days, or W, M or Y"},
      {{"/Tabc"}, "/Tabc: periods of 1 to 32767 days, or W, M or Y"},
      {{"/O"}, "/O: a file name must follow"},
      {{"chart.svg"}, "chart.svg: not a switch (switches start with / or -)"},
      {{"@missing.ini"}, "@missing.ini: cannot read the option file: "},
  };
  for (const auto& c : cases) {
    const RunResult r = run_plot(dir.path(), c.args);
    EXPECT_EQ(r.status, 99) << c.args[0];
    EXPECT_EQ(r.out, "");
    const std::string err = without_carriage_returns(r.err);
    const std::size_t line_end = err.find('\n') + 1;
    EXPECT_EQ(err.rfind("orvenplt: " + c.problem, 0), 0u) << err;
    EXPECT_EQ(err.substr(line_end), plot_usage_text()) << c.args[0];
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"ORVEN.STA"});
  }
}

TEST(PlotRun, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  const std::string version = std::string("orvenplt (Orven statistics tools) ") + ORVEN_VERSION +
                              "\nbuild: " + (under_runner() ? "Win32" : "POSIX") + "\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, plot_usage_text()},
      {{"/K99", "--help", "--version"}, plot_usage_text()},
      {{"--version"}, version},
      {{"/X", "--version"}, version},
  };
  for (const auto& c : cases) {
    const RunResult r = run_plot(dir.path(), c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(without_carriage_returns(r.out), c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
  // An answer that cannot be written is no success.
  if (!under_runner()) {
    for (const char* asked : {"--help", "--version"}) {
      const UnwritableOutputStatuses s =
          run_with_unwritable_output(program_from_env("ORVEN_TEST_PLOT"), dir.path(), {asked});
      EXPECT_EQ(s.full, 99) << asked;
      EXPECT_EQ(s.closed, 99) << asked;
    }
  }
  EXPECT_TRUE(files_in(dir.path()).empty());
}

// Without arguments: the chart of the defaults (17 days from the first
// record to today: days), and the line that says so.
TEST(PlotRun, RunsOnItsDefaults) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  const RunResult r = run_plot(dir.path(), {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(without_carriage_returns(r.err),
            "orvenplt: wrote orven.svg: 17 periods of 1 day, 5 groups\n");
  EXPECT_EQ(read_file(dir.file("orven.svg")).rfind("<?xml", 0), 0u);
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"ORVEN.STA", "orven.svg"}));
}

// The golden run, once with its switches given and once from an option
// file whose period length the command line overrides.
TEST(PlotRun, GoldenChartAndTable) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  write_file(dir.file("opts.ini"), "; the golden run\r\n/T30 /K4\r\n/Ctable.csv\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/T7", "/K4", "/Ctable.csv"}, {"@opts.ini", "/T7"}}) {
    const RunResult r = run_plot(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(without_carriage_returns(r.err),
              "orvenplt: wrote orven.svg and table.csv: 3 periods of 7 days, 5 groups\n");
    EXPECT_EQ(read_file(dir.file("orven.svg")), plot_golden("t7k4.svg")) << args[0];
    EXPECT_EQ(read_file(dir.file("table.csv")), plot_golden("t7k4.csv")) << args[0];
    EXPECT_EQ(files_in(dir.path()),
              (std::vector<std::string>{"ORVEN.STA", "opts.ini", "orven.svg", "table.csv"}));
  }
}

// A tag holds the node's DOS code page (437 here: 0x8E is "Ä"). Natively
// the mask is those bytes; the Windows build takes its arguments as
// Unicode, so there the mask is typed as "Ä" and must still match.
TEST(PlotRun, MaskWithANationalLetterMatchesTheTagsCodePage) {
  TempDir dir;
  StatFile file;
  file.add({.received = {1, 8, 1997}, .size = 10, .areatag = "\x8eRGER"});
  file.add({.received = {2, 8, 1997}, .size = 20, .areatag = "OTHER"});
  write_file(dir.file("ORVEN.STA"), file.bytes());
  const std::string mask = under_runner() ? "/M\xc3\x84RGER*" : "/M\x8eRGER*";
  const RunResult r = run_plot(dir.path(), {mask, "/Ctable.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = read_file(dir.file("table.csv"));
  EXPECT_NE(table.find(",\xc3\x84RGER,1,10,"), std::string::npos) << table;
  EXPECT_EQ(table.find("OTHER"), std::string::npos) << table;
}

TEST(PlotRun, EmptyFileGivesAChartWithoutTraffic) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), "");
  const RunResult r = run_plot(dir.path(), {"/Ochart.svg", "/Ctable.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(dir.file("chart.svg")).find("No traffic"), std::string::npos);
  EXPECT_EQ(read_file(dir.file("table.csv")),
            "period_start,period_end,group,files,bytes,running\r\n");
}

// A file of many blocks, which several threads read: every record counts
// in its period and its group, and the groups (equal in bytes, so the
// chart keeps their order) come in the order of their first records,
// which lie in different blocks.
TEST(PlotRun, AFileOfManyBlocks) {
  constexpr int RECORDS = 16000, GROUPS = 8, RUN = 1000;
  const struct {
    int first, last;  // days of August 1997, as the table shows the periods of /T7
  } periods[] = {{1, 3}, {4, 10}, {11, 17}};
  std::uint64_t files[3][GROUPS] = {};
  StatFile file;
  for (int k = 0; k < RECORDS; ++k) {
    const int group = (k / RUN) % GROUPS;
    const auto day = static_cast<std::uint16_t>(1 + k * 16 / RECORDS);
    const std::string tag = std::string(k % 2 ? "g" : "G") + std::to_string(group);
    file.add({.received = {day, 8, 1997}, .size = 1000, .areatag = tag});
    ++files[day < 4 ? 0 : day < 11 ? 1 : 2][group];
  }
  const auto date = [](int day) {
    return "1997-08-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
  };
  // The last period holds today (17 August): running.
  std::string expected = "period_start,period_end,group,files,bytes,running\r\n";
  for (int p = 0; p < 3; ++p) {
    for (int g = 0; g < GROUPS; ++g) {
      if (files[p][g] == 0) continue;
      expected += date(periods[p].first) + "," + date(periods[p].last) + ",G" + std::to_string(g) +
                  "," + std::to_string(files[p][g]) + "," + std::to_string(1000 * files[p][g]) +
                  (p == 2 ? ",1" : ",0") + "\r\n";
    }
  }
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), file.bytes());
  const RunResult r = run_plot(dir.path(), {"/T7", "/K9", "/Ctable.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("table.csv")), expected);
}

// The threads that decode the file change nothing in the chart, the table
// or the page: one core and two give what all of them give.
TEST(PlotRun, FewCoresGiveWhatAllCoresGive) {
  if (under_runner()) GTEST_SKIP() << "taskset";
  const std::vector<std::string> cores = few_cpu_lists();
  if (cores.empty()) GTEST_SKIP() << "one processor";
  StatFile file;
  for (int k = 0; k < 30000; ++k) {
    // From March to August, some out of order, areas new all along.
    const int day = 60 + k * 168 / 30000 - (k % 97 == 0 ? k % 40 : 0);
    const rec_date date{static_cast<std::uint16_t>(1 + day % 28),
                        static_cast<std::uint16_t>(1 + day / 28), 1997};
    file.add({.uplink = {2, static_cast<std::uint16_t>(5020 + k % 5), 1, 0},
              .received = date,
              .size = static_cast<std::uint32_t>(k * 7919 % 100000),
              .areatag = "AREA." + std::to_string(k * 37 % (50 + k / 300))});
  }
  const std::vector<std::string> args = {"/T7", "/Hpage.html", "/Ctable.csv", "/Ochart.svg"};
  const auto outputs = [&](const RunOptions& options) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), file.bytes());
    const RunResult r = run_plot(dir.path(), args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.err + read_file(dir.file("page.html")) + read_file(dir.file("table.csv")) +
           read_file(dir.file("chart.svg"));
  };
  const std::string all = outputs({});
  for (const std::string& cpus : cores) {
    RunOptions pinned;
    pinned.prefix = {"taskset", "-c", cpus};
    EXPECT_EQ(outputs(pinned), all) << cpus;
  }
}

TEST(PlotSearch, TheAnalysersOrderAndMessages) {
  TempDir dir;
  fs::create_directories(dir.file("data"));
  write_file(dir.file("data/ORVEN.STA"), record_bytes({.areatag = "FROM_ORVEN"}));
  write_file(dir.file("ORVEN.STA"), record_bytes({.areatag = "FROM_CURRENT"}));
  const auto charted = [&](std::optional<std::string> orven) {
    RunOptions options;
    options.env["ORVEN"] = orven;
    const RunResult r = run_plot(dir.path(), {"/Ctable.csv"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    // The group of the one row, the second line: the tag of the one record.
    const std::string table = read_file(dir.file("table.csv"));
    const std::string row = "1997-08-17,1997-08-17,";
    const std::size_t at = table.find(row);
    if (at == std::string::npos) return table;
    const std::size_t start = at + row.size();
    return table.substr(start, table.find(',', start) - start);
  };
  EXPECT_EQ(charted("data"), "FROM_ORVEN");
  EXPECT_EQ(charted(std::nullopt), "FROM_CURRENT");
  EXPECT_EQ(charted("missing"), "FROM_CURRENT");

  for (const char* name : {"ORVEN.STA", "table.csv", "orven.svg"}) fs::remove(dir.file(name));
  // After the line of old, the places looked in, in order.
  RunOptions orven_missing;
  orven_missing.env["ORVEN"] = "missing";
  const RunResult none = run_plot(dir.path(), {"/A"}, orven_missing);
  EXPECT_EQ(none.status, 99);
  const std::string beside =
      under_runner() ? std::string("")
                     : fs::path(program_from_env("ORVEN_TEST_PLOT")).parent_path().string() +
                           "/ORVEN.STA (beside the program) and ";
  const std::string looked_for = "Fatal : cannot find ORVEN.STA\nLooked for ORVEN.STA as missing" +
                                 std::string(under_runner() ? "\\" : "/") + "ORVEN.STA (ORVEN), " +
                                 beside;
  const std::string err = without_carriage_returns(none.err);
  EXPECT_EQ(err.rfind(looked_for, 0), 0u) << err;
  EXPECT_TRUE(
      err.ends_with("ORVEN.STA (in the current directory); set ORVEN to the folder that "
                    "holds it\n"))
      << err;
  const RunResult unset = run_plot(dir.path(), {"/A"});
  EXPECT_NE(unset.err.find("(in the current directory), ORVEN being unset; set ORVEN"),
            std::string::npos)
      << unset.err;
  fs::create_directories(dir.file("ORVEN.STA"));
  const RunResult directory = run_plot(dir.path(), {"/A"});
  EXPECT_EQ(directory.status, 99);
  if (!under_runner()) {
    EXPECT_EQ(directory.err, "Is a directory\nCannot read the statistics file ORVEN.STA\n");
  }
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"ORVEN.STA", "data"}));
}

// As a user who may not read the file (root reads every file), on the real
// clock: libfaketime loaded into setpriv as root leaves a semaphore that
// nobody may not open.
TEST(PlotSearch, UnreadableFileGivesTheSystemTextThenTheFile) {
  if (under_runner()) GTEST_SKIP() << "POSIX permissions";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_all);
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  RunOptions options;
  options.args = {"/A"};
  options.cwd = dir.path();
  options.env["ORVEN"] = dir.path();
  deny_reading(dir.file("ORVEN.STA"), options);
  const RunResult r = run_program(program_from_env("ORVEN_TEST_PLOT"), options);
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.err,
            "Permission denied\nCannot read the statistics file " + dir.file("ORVEN.STA") + "\n");
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"ORVEN.STA"});
}

TEST(PlotFailure, TheStatisticsFileIsNeverAnOutput) {
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  for (const char* arg : {"/OORVEN.STA", "/C./ORVEN.STA"}) {
    const RunResult r = run_plot(dir.path(), {arg});
    EXPECT_EQ(r.status, 99) << arg;
    EXPECT_EQ(read_file(dir.file("ORVEN.STA")), plot_fixture()) << arg;
    EXPECT_FALSE(file_exists(dir.file("orven.svg"))) << arg;
  }
}

// Someone else's file, and a link to a victim, under the temporaries' names:
// both are left alone and the chart still appears whole.
TEST(PlotRun, TemporariesNeverTakeAnExistingName) {
  if (under_runner()) GTEST_SKIP() << "symbolic links";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  write_file(dir.file("victim"), "victim");
  write_file(dir.file("chart.svg.tmp"), "another run's");
  fs::create_symlink(dir.file("victim"), dir.file("chart.svg.1.tmp"));
  const RunResult r = run_plot(dir.path(), {"/Ochart.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("victim")), "victim");
  EXPECT_EQ(read_file(dir.file("chart.svg.tmp")), "another run's");
  EXPECT_TRUE(fs::is_symlink(dir.file("chart.svg.1.tmp")));
  EXPECT_EQ(read_file(dir.file("chart.svg")).substr(0, 5), "<?xml");
  EXPECT_EQ(files_in(dir.path()),
            (std::vector<std::string>{"ORVEN.STA", "chart.svg", "chart.svg.1.tmp", "chart.svg.tmp",
                                      "victim"}));
}

TEST(PlotFailure, AFullDeviceIsAFailureAndLeavesNoFile) {
  if (under_runner()) GTEST_SKIP() << "/dev/full";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/O/dev/full"}, {"/Ochart.svg", "/C/dev/full"}}) {
    const RunResult r = run_plot(dir.path(), args);
    EXPECT_EQ(r.status, 99);
    EXPECT_EQ(r.err, "Fatal : cannot write /dev/full: No space left on device\n");
    EXPECT_FALSE(file_exists("/dev/full.tmp"));
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"ORVEN.STA"});
  }
}

// Runs orvenplt in dir with the system call failing on the file name (in
// dir) as strace injects it. strace matches a descriptor by its full path
// and the name argument of a file made later as written: both are given
// then (an existing file is found either way).
RunResult injected(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& name, const std::string& call, const std::string& error) {
  RunOptions traced;
  traced.prefix = {"strace", "-f", "-o", "/dev/null", "-P", dir + "/" + name};
  if (!file_exists(dir + "/" + name)) traced.prefix.insert(traced.prefix.end(), {"-P", name});
  traced.prefix.insert(traced.prefix.end(),
                       {"-e", "trace=" + call, "-e", "inject=" + call + ":error=" + error});
  // LeakSanitizer cannot work under ptrace; the unit tests look for leaks.
  const char* asan = std::getenv("ASAN_OPTIONS");
  traced.env["ASAN_OPTIONS"] =
      std::string(asan != nullptr ? asan : "") + ":detect_leaks=0:verify_asan_link_order=0";
  return run_plot(dir, args, traced);
}

TEST(PlotFailure, FailedWritesKeepTheOldOutputs) {
  if (under_runner()) GTEST_SKIP() << "strace";
  const struct {
    const char* call;
    const char* error;
    const char* path;  // in the run's directory
    const char* text;
  } cases[] = {
      {"write", "ENOSPC", "table.csv.tmp", "table.csv: No space left on device"},
      {"fsync", "EIO", "orven.svg.tmp", "orven.svg: Input/output error"},
      {"rename", "EACCES", "orven.svg.tmp", "orven.svg: Permission denied"},
      // The page is written last, and the others wait for it.
      {"write", "ENOSPC", "orven.html.tmp", "orven.html: No space left on device"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), plot_fixture());
    write_file(dir.file("orven.svg"), "old chart");
    write_file(dir.file("table.csv"), "old table");
    write_file(dir.file("orven.html"), "old page");
    const RunResult r =
        injected(dir.path(), {"/Oorven.svg", "/Ctable.csv", "/H"}, c.path, c.call, c.error);
    EXPECT_EQ(r.status, 99) << c.call;
    EXPECT_EQ(r.err, std::string("Fatal : cannot write ") + c.text + "\n") << c.call;
    EXPECT_EQ(read_file(dir.file("orven.svg")), "old chart") << c.call;
    EXPECT_EQ(read_file(dir.file("table.csv")), "old table") << c.call;
    EXPECT_EQ(read_file(dir.file("orven.html")), "old page") << c.call;
    EXPECT_EQ(files_in(dir.path()),
              (std::vector<std::string>{"ORVEN.STA", "orven.html", "orven.svg", "table.csv"}))
        << c.call;
  }
}

TEST(PlotFailure, ReadErrorEndsWith99AndWritesNothing) {
  if (under_runner()) GTEST_SKIP() << "strace";
  TempDir dir;
  StatFile file;
  for (int k = 0; k < 3000; ++k) file.add({.areatag = "AREA"});  // more than one read
  write_file(dir.file("ORVEN.STA"), file.bytes());
  for (const char* when : {"1", "2"}) {
    const RunResult r =
        injected(dir.path(), {"/Ctable.csv"}, "ORVEN.STA", "read", std::string("EIO:when=") + when);
    EXPECT_EQ(r.status, 99) << when;
    EXPECT_EQ(r.err, "Input/output error\nCannot read the statistics file ORVEN.STA\n") << when;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"ORVEN.STA"}) << when;
  }
}

}  // namespace
}  // namespace orven::testing
