// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes out of scope.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orven::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(std::string_view name) const;
  // The names in the directory itself, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace orven::testing
