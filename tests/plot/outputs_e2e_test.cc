// The chart's outputs against what the world does to them: links and
// devices written through, never replaced; a link switched by another
// program; the signals that end a run; a file size limit; a FIFO where the
// statistics file was expected; closed standard streams.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/plot/fixture.h"
#include "tests/plot/plot_run.h"
#include "tests/support/background_shell.h"
#include "tests/support/held_program.h"

namespace orven::testing {
namespace {

namespace fs = std::filesystem;

// The chart and the table of the fixture as a plain run writes them.
struct Outputs {
  std::string svg;
  std::string csv;
};

const Outputs& plain_outputs() {
  static const Outputs outputs = [] {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), plot_fixture());
    const RunResult r = run_plot(dir.path(), {"/Ochart.svg", "/Ctable.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    return Outputs{read_file(dir.file("chart.svg")), read_file(dir.file("table.csv"))};
  }();
  return outputs;
}

// A link to standard output and a link to another file are written through;
// both links stay links.
TEST(PlotOutputs, LinksAreWrittenThroughNeverReplaced) {
  if (under_runner()) GTEST_SKIP() << "symbolic links";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  write_file(dir.file("real.csv"), std::string(10000, 'x'));  // longer than the table
  fs::create_symlink("/proc/self/fd/1", dir.file("out"));
  fs::create_symlink("real.csv", dir.file("table"));
  RunOptions to_chart;
  to_chart.stdout_path = dir.file("chart.svg");
  const RunResult r = run_plot(dir.path(), {"/Oout", "/Ctable"}, to_chart);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("chart.svg")), plain_outputs().svg);
  EXPECT_TRUE(read_file(dir.file("real.csv")) == plain_outputs().csv) << "cut and written";
  EXPECT_TRUE(fs::is_symlink(dir.file("out")));
  EXPECT_TRUE(fs::is_symlink(dir.file("table")));
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"ORVEN.STA", "chart.svg", "out", "real.csv", "table"}));
}

// out keeps turning between a link to /dev/null and one to ORVEN.STA, each
// turn one rename: a look at the name followed by an open that cuts would
// cut ORVEN.STA whenever the turn falls between the two.
TEST(PlotOutputs, LinkSwitchedToTheStatisticsFileNeverCutsIt) {
  if (under_runner()) GTEST_SKIP() << "symbolic links and a native second program";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  // perl: a turn in microseconds, where ln and mv would take milliseconds.
  BackgroundShell flipper(dir.path(),
                          "exec perl -e 'for (1 .. 1000000) {"
                          " symlink(\"ORVEN.STA\", \"l\") && rename(\"l\", \"out\") or exit 1;"
                          " symlink(\"/dev/null\", \"n\") && rename(\"n\", \"out\") or exit 1 }'");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int runs = 0;
  int refused = 0;
  while (runs < 200 && std::chrono::steady_clock::now() < deadline) {
    const RunResult r = run_plot(dir.path(), {"/Oout"});
    ++runs;
    if (r.status == 99) {
      ++refused;
      ASSERT_EQ(r.err, "Fatal : out is the statistics file\n");
    } else {
      ASSERT_EQ(r.status, 0) << r.err;
    }
    ASSERT_TRUE(read_file(dir.file("ORVEN.STA")) == plot_fixture()) << "cut in run " << runs;
    ASSERT_FALSE(file_exists(dir.file("out.tmp"))) << "run " << runs;
  }
  EXPECT_TRUE(flipper.running()) << "the loop that switches the link failed";
  RecordProperty("runs", runs);
  RecordProperty("refused", refused);
}

// The fsync of the table's temporary in dir.
HeldSyscalls table_fsync(const std::string& dir) {
  return {"fsync", {SYS_fsync}, {dir + "/table.csv.tmp", "table.csv.tmp"}};
}

// Held at the fsync of the table, both temporaries exist and neither is in place:
// a signal that ends the run takes both with it and leaves the old outputs.
// The signal has to come while the run is held; should it come later, the
// round proves nothing and runs again with a longer hold.
TEST(PlotOutputs, EndingSignalsRemoveTheTemporaries) {
  if (under_runner()) GTEST_SKIP() << "signals and strace of a native program";
  if (::access(STRACE_PATH, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // One that whoever started the tests ignores (nohup) stays ignored.
    struct sigaction action {};
    if (::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
      continue;
    }
    bool signalled_while_held = false;
    for (const char* delay : {"500ms", "2s", "8s"}) {
      TempDir dir;
      write_file(dir.file("ORVEN.STA"), plot_fixture());
      write_file(dir.file("orven.svg"), "old chart");
      write_file(dir.file("table.csv"), "old table");
      RunOptions options;
      options.cwd = dir.path();
      options.args = {"/Ctable.csv"};
      options.today = TODAY;
      options.env["ORVEN"] = std::nullopt;
      HeldProgram plot(program_from_env("ORVEN_TEST_PLOT"), options, table_fsync(dir.path()),
                       delay);
      ASSERT_TRUE(plot.wait_until_held([&] { return file_exists(dir.file("table.csv.tmp")); }))
          << plot.finish().err;
      EXPECT_TRUE(file_exists(dir.file("orven.svg.tmp")));
      ASSERT_EQ(::kill(plot.pid(), signal_number), 0);
      if (!plot.held()) continue;
      signalled_while_held = true;
      const RunResult r = plot.finish();
      EXPECT_EQ(r.status, 128 + signal_number) << r.err;
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ORVEN.STA", "orven.svg", "table.csv"}))
          << signal_number;
      EXPECT_EQ(read_file(dir.file("orven.svg")), "old chart") << signal_number;
      EXPECT_EQ(read_file(dir.file("table.csv")), "old table") << signal_number;
      break;
    }
    if (!signalled_while_held) ADD_FAILURE() << "never signalled while held: " << signal_number;
  }
}

// A signal that comes the moment the chart's temporary is made, before the
// run has gone on, removes it too.
TEST(PlotOutputs, ATemporaryJustMadeGoesWithTheSignal) {
  if (under_runner()) GTEST_SKIP() << "signals and strace of a native program";
  if (::access(STRACE_PATH, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  write_file(dir.file("orven.svg"), "old chart");
  RunOptions options;
  options.cwd = dir.path();
  options.today = TODAY;
  options.env["ORVEN"] = std::nullopt;
  const HeldSyscalls creation{
      "openat", {SYS_openat}, {dir.file("orven.svg.tmp"), "orven.svg.tmp"}, true};
  HeldProgram plot(program_from_env("ORVEN_TEST_PLOT"), options, creation, "3s");
  ASSERT_TRUE(plot.wait_until_held([&] { return file_exists(dir.file("orven.svg.tmp")); }))
      << plot.finish().err;
  ASSERT_EQ(::kill(plot.pid(), SIGTERM), 0);
  const RunResult r = plot.finish();
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ORVEN.STA", "orven.svg"}));
  EXPECT_EQ(read_file(dir.file("orven.svg")), "old chart");
}

// SIGXFSZ would end the run with 153 and leave the temporary: the write
// fails instead, is reported, and the temporary goes.
TEST(PlotOutputs, FileSizeLimitEndsWith99AndLeavesNoTemporary) {
  if (under_runner()) GTEST_SKIP() << "ulimit";
  ASSERT_GT(plain_outputs().svg.size(), 4096u);
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), plot_fixture());
  RunOptions limited;
  limited.prefix = {"/bin/bash", "-c", "ulimit -f 1; exec \"$0\" \"$@\""};
  const RunResult r = run_plot(dir.path(), {"/Ctable.csv"}, limited);
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.err, "Fatal : cannot write orven.svg: File too large\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"ORVEN.STA"});
}

// Reading a FIFO would wait for a writer: it is refused at once.
TEST(PlotOutputs, FifoAsTheStatisticsFileIsRefusedAtOnce) {
  if (under_runner()) GTEST_SKIP() << "FIFOs";
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("ORVEN.STA").c_str(), 0644), 0);
  RunOptions bounded;
  bounded.prefix = {"timeout", "10"};
  const RunResult r = run_plot(dir.path(), {"/Ctable.csv"}, bounded);
  EXPECT_EQ(r.status, 99) << (r.status == 124 ? "it waited" : "");
  EXPECT_EQ(r.err, "ORVEN.STA: not a regular file\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"ORVEN.STA"});
}

// A standard descriptor closed by whoever started the program must not be
// taken by an output: a message written to it would land in the chart.
TEST(PlotOutputs, ClosedStandardStreamsNeverReachTheOutputs) {
  if (under_runner()) GTEST_SKIP() << "a native shell closes the descriptors";
  for (const char* closing : {"0<&-", "1>&-", "2>&-", "0<&- 1>&- 2>&-"}) {
    TempDir dir;
    write_file(dir.file("ORVEN.STA"), plot_fixture());
    RunOptions closed;
    closed.prefix = {"/bin/bash", "-c", std::string("exec \"$0\" \"$@\" ") + closing};
    const RunResult r = run_plot(dir.path(), {"/Ochart.svg", "/Ctable.csv"}, closed);
    EXPECT_EQ(r.status, 0) << closing;
    EXPECT_EQ(read_file(dir.file("chart.svg")), plain_outputs().svg) << closing;
    EXPECT_EQ(read_file(dir.file("table.csv")), plain_outputs().csv) << closing;
    EXPECT_EQ(r.out, "") << closing;
  }
}

}  // namespace
}  // namespace orven::testing
