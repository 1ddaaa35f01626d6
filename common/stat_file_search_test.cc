/*
 * Checks how ORVEN.STA is located and recognised. stat_file_candidates turns an optional data
 * directory, a program path and a length bound into an ordered list; find_stat_path returns the
 * first entry that exists, and stat_file_not_found_line puts the same places into a message. The
 * last tests match a name or an open output with the stat file by file identity. Files, variables
 * and the program path come from a testing::MemEnv.
 */
#include "common/stat_file_search.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/mem_env.h"

namespace orven {
namespace {

using Candidates = std::vector<std::string>;

TEST(StatFileCandidates, InOrderWithOneSeparator) {
  const std::string sep(1, path_separator());
  const std::string data = sep + "data";
  const std::string prog = sep + "opt" + sep + "OrvenStt";
  const std::string in_prog_dir = sep + "opt" + sep + "ORVEN.STA";
  EXPECT_EQ(stat_file_candidates(data, prog, 259),
            (Candidates{data + sep + "ORVEN.STA", in_prog_dir, "ORVEN.STA"}));
  // A directory that already ends in a separator gets no second one.
  EXPECT_EQ(stat_file_candidates(data + sep, prog, 259),
            (Candidates{data + sep + "ORVEN.STA", in_prog_dir, "ORVEN.STA"}));
  EXPECT_EQ(stat_file_candidates(std::nullopt, prog, 259), (Candidates{in_prog_dir, "ORVEN.STA"}));
  // An empty directory counts as none; joined to the name it would give a path in the root.
  EXPECT_EQ(stat_file_candidates("", prog, 259), (Candidates{in_prog_dir, "ORVEN.STA"}));
  // A program path without a directory gives the current directory, not the root.
  EXPECT_EQ(stat_file_candidates(std::nullopt, "OrvenStt", 259),
            (Candidates{"ORVEN.STA", "ORVEN.STA"}));
  // Here the directory part is the separator alone and has to be kept, or the root would turn into
  // the current directory.
  EXPECT_EQ(stat_file_candidates(std::nullopt, sep + "OrvenStt", 259),
            (Candidates{sep + "ORVEN.STA", "ORVEN.STA"}));
}

TEST(StatFileCandidates, PathsLongerThanTheBoundAreLeftOutNotCut) {
  const std::string sep(1, path_separator());
  const std::string dir69(69, 'd');  // + separator + ORVEN.STA = 79 characters
  const std::string dir70(70, 'd');
  // The bound is inclusive: 69 + 1 + 9 = 79 still fits. "p" has no directory, so its entry is a
  // bare ORVEN.STA, and duplicates are kept.
  EXPECT_EQ(stat_file_candidates(dir69, "p", 79),
            (Candidates{dir69 + sep + "ORVEN.STA", "ORVEN.STA", "ORVEN.STA"}));
  EXPECT_EQ(stat_file_candidates(dir70, "p", 79), (Candidates{"ORVEN.STA", "ORVEN.STA"}));
  EXPECT_EQ(stat_file_candidates(dir70, dir70 + sep + "p", 79), (Candidates{"ORVEN.STA"}));
  EXPECT_EQ(stat_file_candidates(dir70, "p", 80).size(), 3u);
}

TEST(FindStatFile, FirstCandidateThatExists) {
  testing::MemEnv env;
  const std::string sep(1, path_separator());
  env.program = sep + "bin" + sep + "OrvenStt";
  env.variables["ORVEN"] = sep + "data";
  // Files are added from the last candidate to the first, with the earlier ones left in place, so
  // each lookup shows that the new one takes precedence.
  env.files["ORVEN.STA"] = "";
  EXPECT_EQ(find_stat_path(env, "x", 259), "ORVEN.STA");
  env.files[sep + "bin" + sep + "ORVEN.STA"] = "";
  // The directory comes from env.program: "x" has none and would lead to the current directory.
  EXPECT_EQ(find_stat_path(env, "x", 259), sep + "bin" + sep + "ORVEN.STA");
  env.files[sep + "data" + sep + "ORVEN.STA"] = "";
  EXPECT_EQ(find_stat_path(env, "x", 259), sep + "data" + sep + "ORVEN.STA");
  env.files.clear();
  EXPECT_EQ(find_stat_path(env, "x", 259), std::nullopt);
}

TEST(StatFileNotFound, TheLineNamesEveryPlaceInOrder) {
  testing::MemEnv env;
  const std::string sep(1, path_separator());
  env.program = sep + "bin" + sep + "OrvenStt";
  env.variables["ORVEN"] = sep + "data";
  EXPECT_EQ(stat_file_not_found_line(env, "x", 259),
            "Looked for ORVEN.STA as " + sep + "data" + sep + "ORVEN.STA (ORVEN), " + sep + "bin" +
                sep +
                "ORVEN.STA (beside the program) and ORVEN.STA (in the current directory); "
                "set ORVEN to the folder that holds it");
  // A place too long for the build is not one that was looked in.
  env.variables["ORVEN"] = std::string(80, 'd');
  // 80 + 1 + 9 = 90 characters exceed the bound of 79, so the ORVEN place drops out of the text.
  EXPECT_EQ(stat_file_not_found_line(env, "x", 79),
            "Looked for ORVEN.STA as " + sep + "bin" + sep +
                "ORVEN.STA (beside the program) and ORVEN.STA (in the current directory); set "
                "ORVEN to the folder that holds it");
  env.variables.erase("ORVEN");
  EXPECT_NE(stat_file_not_found_line(env, "x", 259)
                .find("(in the current directory), ORVEN being unset; set ORVEN"),
            std::string::npos);
}

// An open file that gives a set identity, or fails to.
class IdentifiedFile final : public ReadableFile {
 public:
  // Taking a Result lets one class stand for both cases: a known identity or the error of a failed
  // query.
  explicit IdentifiedFile(Result<FileIdentity> identity) : identity_(identity) {}
  Result<std::size_t> read(void*, std::size_t) override { return std::size_t{0}; }
  Result<std::uint64_t> length() override { return std::uint64_t{0}; }
  Result<FileIdentity> identity() override { return identity_; }
  Status lock() override { return Status::ok(); }
  void close() override {}

 private:
  Result<FileIdentity> identity_;
};

TEST(NamesStatFile, SameIdentityOrInDoubtIsTheFile) {
  testing::MemEnv env;
  env.files["ORVEN.STA"] = "";
  env.files["other.txt"] = "";
  // The file has to be in env before this, as the result of stat() is dereferenced unchecked.
  IdentifiedFile stat_file(env.stat("ORVEN.STA")->identity);
  IdentifiedFile unknown(Status::error(EBADF));
  const struct {
    const char* name;
    ReadableFile& file;
    bool is_stat_file;
  } cases[] = {
      {"ORVEN.STA", stat_file, true}, {"other.txt", stat_file, false},
      {"missing", stat_file, false},  {"other.txt", unknown, true},  // keep the data safe
      {"missing", unknown, false},                                   // nothing there to lose
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_stat_file(env, c.name, c.file), c.is_stat_file)
        << c.name << (&c.file == &unknown ? " (identity unknown)" : "");
  }
}

// The check by the open output: its identity, not whatever its name names.
TEST(IsStatFile, SameIdentityOrInDoubtIsTheFile) {
  testing::MemEnv env;
  env.files["ORVEN.STA"] = "data";
  IdentifiedFile stat_file(env.stat("ORVEN.STA")->identity);
  IdentifiedFile unknown(Status::error(EBADF));
  std::unique_ptr<WritableFile> same = std::move(*env.open_write("ORVEN.STA", FileMode::text));
  std::unique_ptr<WritableFile> other = std::move(*env.open_write("other.txt", FileMode::text));
  EXPECT_TRUE(is_stat_file(*same, stat_file));
  EXPECT_FALSE(is_stat_file(*other, stat_file));
  EXPECT_TRUE(is_stat_file(*other, unknown));
  // The output has to be open before it can be checked, so an open that truncated would already
  // have lost the data.
  EXPECT_EQ(env.files["ORVEN.STA"], "data");  // opening cut nothing
}

}  // namespace
}  // namespace orven
