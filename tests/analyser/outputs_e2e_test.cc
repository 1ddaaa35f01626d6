// The report file and the statistics file against what the world does to
// them: a link switched by another program while the report is opened, a
// file size limit, a FIFO where the statistics file was expected, closed
// standard streams.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "tests/analyser/analyser_run.h"
#include "tests/support/background_shell.h"

namespace orven::testing {
namespace {

namespace fs = std::filesystem;

std::string banner_line() {
  return analyser().banner() + "\n";
}

std::string records(int n) {
  StatFile file;
  for (int k = 0; k < n; ++k) {
    file.add(
        {.file_name = "F" + std::to_string(k) + ".ZIP", .areatag = "AREA" + std::to_string(k)});
  }
  return file.bytes();
}

// rep/r keeps turning from a file of its own into a link to ORVEN.STA and
// back, each turn one rename: a check of the name followed by an open that
// cuts would cut ORVEN.STA whenever the turn falls between the two.
TEST(ReportFile, LinkSwitchedToTheStatisticsFileNeverCutsIt) {
  if (under_runner()) GTEST_SKIP() << "symbolic links and a native shell";
  TempDir dir;
  const std::string data = records(50);
  write_file(dir.file("ORVEN.STA"), data);
  fs::create_directory(dir.file("rep"));
  write_file(dir.file("rep/r"), "plain");
  // perl: a turn in microseconds, where ln and mv would take milliseconds.
  BackgroundShell flipper(dir.path(),
                          "exec perl -e 'for (1 .. 1000000) {"
                          " symlink(\"../ORVEN.STA\", \"rep/l\") && rename(\"rep/l\", \"rep/r\")"
                          " or exit 1; open(F, \">\", \"rep/f\") && close(F)"
                          " && rename(\"rep/f\", \"rep/r\") or exit 1 }'");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int runs = 0;
  while (runs < 200 && std::chrono::steady_clock::now() < deadline) {
    const RunResult r = run_analyser(dir.path(), {"/U", "/Orep/r"});
    ++runs;
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(read_file(dir.file("ORVEN.STA")), data) << "cut in run " << runs;
  }
  EXPECT_TRUE(flipper.running()) << "the loop that switches the link failed";
  RecordProperty("runs", runs);
}

// SIGXFSZ would end the run with 153 and no message: the write fails
// instead, and that is a failed report like any other.
TEST(ReportFile, FileSizeLimitEndsWith99AndTheMessage) {
  if (under_runner()) GTEST_SKIP() << "ulimit";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), records(200));  // a report of some 15 KB
  RunOptions limited;
  limited.prefix = {"/bin/bash", "-c", "ulimit -f 1; exec \"$0\" \"$@\""};
  const RunResult r = run_analyser(dir.path(), {"/U", "/Orep.txt"}, limited);
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.err, banner_line() + "Fatal : cannot write report: File too large\n");
  EXPECT_LE(fs::file_size(dir.file("rep.txt")), 1024u);
}

// Reading a FIFO would wait for a writer, or take whatever one sends as
// records: it is refused at once.
TEST(StatFile, FifoIsRefusedAtOnce) {
  if (under_runner()) GTEST_SKIP() << "FIFOs";
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("ORVEN.STA").c_str(), 0644), 0);
  RunOptions bounded;
  bounded.prefix = {"timeout", "10"};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/U"}, {"/A", "/T7"}, {"/L", "/Orep.txt"}}) {
    const RunResult r = run_analyser(dir.path(), args, bounded);
    EXPECT_EQ(r.status, 99) << args[0] << (r.status == 124 ? ": it waited" : "");
    EXPECT_EQ(r.err, banner_line() + "ORVEN.STA: not a regular file\n") << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
  EXPECT_FALSE(file_exists(dir.file("rep.txt")));
}

// A standard descriptor closed by whoever started the program must not be
// taken by the report file: the banner or a message written to it would
// land in the report.
TEST(ReportFile, ClosedStandardStreamsNeverReachTheReport) {
  if (under_runner()) GTEST_SKIP() << "a native shell closes the descriptors";
  TempDir dir;
  write_file(dir.file("ORVEN.STA"), records(3));
  const RunResult open_streams = run_analyser(dir.path(), {"/U", "/Orep.txt"});
  ASSERT_EQ(open_streams.status, 0) << open_streams.err;
  const std::string report = read_file(dir.file("rep.txt"));
  for (const char* closing : {"0<&-", "1>&-", "2>&-", "0<&- 1>&- 2>&-"}) {
    fs::remove(dir.file("rep.txt"));
    RunOptions closed;
    closed.prefix = {"/bin/bash", "-c", std::string("exec \"$0\" \"$@\" ") + closing};
    const RunResult r = run_analyser(dir.path(), {"/U", "/Orep.txt"}, closed);
    EXPECT_EQ(r.status, 0) << closing;
    EXPECT_EQ(read_file(dir.file("rep.txt")), report) << closing;
    EXPECT_EQ(r.out, "") << closing;
  }
}

}  // namespace
}  // namespace orven::testing
