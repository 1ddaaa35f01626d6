#include "maint/stat_file_search.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/fault_env.h"
#include "tests/support/temp_dir.h"

namespace orven {
namespace {

using testing::FaultEnv;
using testing::TempDir;
using testing::write_file;

// Three places, each a directory of its own; the current directory is the
// test's and never holds ORVEN.STA, so the third place is found empty.
class StatFileSearch : public ::testing::Test {
 protected:
  StatFileSearch() {
    env_.set_variable("ORVEN", std::nullopt);
    env_.set_program_path(program_dir_.path() + "/orvenmnt");
  }
  static void make_stat_file(const TempDir& dir) { write_file(dir.file("ORVEN.STA"), ""); }

  FaultEnv env_;
  Messages messages_{env_.standard_error()};
  TempDir variable_dir_;
  TempDir program_dir_;
};

TEST_F(StatFileSearch, VariableComesFirstWithOrWithoutTrailingSeparator) {
  make_stat_file(variable_dir_);
  make_stat_file(program_dir_);
  for (const std::string& value : {variable_dir_.path(), variable_dir_.path() + "/"}) {
    env_.set_variable("ORVEN", value);
    const auto names = find_stat_file(env_, "orvenmnt", messages_);
    ASSERT_TRUE(names) << value;
    EXPECT_EQ(names->stat_name, variable_dir_.path() + "/ORVEN.STA");
    EXPECT_EQ(names->work_name, variable_dir_.path() + "/ORVEN.~TA");
  }
}

TEST_F(StatFileSearch, ProgramDirectoryWhenTheVariableDoesNotLead) {
  make_stat_file(program_dir_);
  const std::string expected = program_dir_.path() + "/ORVEN.STA";
  // Unset, empty, a directory without the file, a file instead of a
  // directory, nothing: only a directory that cannot be used is noted.
  write_file(variable_dir_.file("plain"), "");
  const struct {
    std::optional<std::string> value;
    std::string note;
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {variable_dir_.path(), ""},
      {variable_dir_.file("plain"),
       "orvenmnt: " + variable_dir_.file("plain") + ": is not a directory, so it is skipped"},
      {variable_dir_.file("missing"), "orvenmnt: " + variable_dir_.file("missing") +
                                          ": cannot be used (No such file or directory), so it "
                                          "is skipped"},
  };
  for (const auto& c : cases) {
    env_.set_variable("ORVEN", c.value);
    const std::size_t before = env_.error_text().size();
    const auto names = find_stat_file(env_, "orvenmnt", messages_);
    ASSERT_TRUE(names) << c.value.value_or("(unset)");
    EXPECT_EQ(names->stat_name, expected);
    EXPECT_EQ(names->work_name, program_dir_.path() + "/ORVEN.~TA");
    const std::string said = env_.error_text().substr(before);
    if (c.note.empty()) {
      EXPECT_EQ(said, "") << *c.value;
    } else {
      EXPECT_EQ(said.rfind(c.note, 0), 0u) << said;
    }
  }
}

// What "not found" lists: the places looked at, in order; an ORVEN folder
// that cannot be used was skipped (and said), so it is not among them.
TEST_F(StatFileSearch, PlacesLookedInAreListedInOrder) {
  std::vector<StatFilePlace> looked_in;
  env_.set_variable("ORVEN", variable_dir_.path());
  EXPECT_FALSE(find_stat_file(env_, "orvenmnt", messages_, &looked_in));
  ASSERT_EQ(looked_in.size(), 3u);
  EXPECT_EQ(looked_in[0].path, variable_dir_.path() + "/ORVEN.STA");
  EXPECT_EQ(looked_in[0].where, "ORVEN");
  EXPECT_EQ(looked_in[1].path, program_dir_.path() + "/ORVEN.STA");
  EXPECT_EQ(looked_in[1].where, "beside the program");
  EXPECT_EQ(looked_in[2].path, "ORVEN.STA");
  EXPECT_EQ(looked_in[2].where, "in the current directory");

  looked_in.clear();
  env_.set_variable("ORVEN", variable_dir_.file("missing"));
  EXPECT_FALSE(find_stat_file(env_, "orvenmnt", messages_, &looked_in));
  ASSERT_EQ(looked_in.size(), 2u);
  EXPECT_EQ(looked_in[0].where, "beside the program");
}

TEST_F(StatFileSearch, CurrentDirectoryLast) {
  // Without a program path the name as started gives no directory.
  env_.set_program_path("orvenmnt");
  EXPECT_FALSE(find_stat_file(env_, "orvenmnt", messages_));
  const std::optional<StatFileNames> here = names_in("");
  ASSERT_TRUE(here);
  EXPECT_EQ(here->stat_name, "ORVEN.STA");
  EXPECT_EQ(here->work_name, "ORVEN.~TA");
}

TEST_F(StatFileSearch, DirectoryNamedLikeTheFileIsNotTheFile) {
  ASSERT_EQ(::mkdir(variable_dir_.file("ORVEN.STA").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(program_dir_.file("ORVEN.STA").c_str(), 0755), 0);
  env_.set_variable("ORVEN", variable_dir_.path());
  EXPECT_FALSE(find_stat_file(env_, "orvenmnt", messages_));
}

TEST_F(StatFileSearch, PlaceWhosePathDoesNotFitIsSkippedNotCut) {
  // A directory whose names would need 80 characters.
  std::string deep = variable_dir_.path() + "/";
  deep += std::string(80 - deep.size() - std::string("/ORVEN.STA").size(), 'd');
  ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  write_file(deep + "/ORVEN.STA", "");
  make_stat_file(program_dir_);
  env_.set_variable("ORVEN", deep);
  auto names = find_stat_file(env_, "orvenmnt", messages_);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->stat_name, program_dir_.path() + "/ORVEN.STA");
  EXPECT_NE(env_.error_text().find("orvenmnt: " + deep + ": is too long a path for the tool"),
            std::string::npos)
      << env_.error_text();

  // One character less fits exactly.
  std::string fits = deep.substr(0, deep.size() - 1);
  ASSERT_EQ(::mkdir(fits.c_str(), 0755), 0);
  write_file(fits + "/ORVEN.STA", "");
  env_.set_variable("ORVEN", fits);
  names = find_stat_file(env_, "orvenmnt", messages_);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->stat_name.size(), PATH_BOUND);
  EXPECT_EQ(names->stat_name, fits + "/ORVEN.STA");
}

}  // namespace
}  // namespace orven
