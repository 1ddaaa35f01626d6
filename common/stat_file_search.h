// Where the statistics file may lie, in the order tried: the directory
// named by the environment variable ORVEN, the directory of the program
// itself, the current directory; and whether a name reaches it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace orven {

inline constexpr const char* STAT_FILE_NAME = "ORVEN.STA";

// The directory part of path, up to and including its last separator
// ("" for a bare name).
std::string directory_part(const std::string& path);

// The candidate paths, in order. A candidate longer than max_path is left
// out (a path is never cut); so is the ORVEN candidate when the variable is
// unset or empty.
std::vector<std::string> stat_file_candidates(const std::optional<std::string>& orven_value,
                                              const std::string& program_path,
                                              std::size_t max_path);

// The analyser's and the chart's search: the first candidate that exists (any
// kind of file, as the DOS access test), or nothing. The tool has a search
// of its own, with other rules (maint/stat_file_search.h).
std::optional<std::string> find_stat_path(Env& env, const char* argv0, std::size_t max_path);

// The statistics file found at path, opened for reading; null and the line
// to print when it cannot be read as one: the system's text, or
// "<path>: not a regular file" for a FIFO, socket or device, whose reads
// would wait for a writer or never end.
struct OpenedStatFile {
  std::unique_ptr<ReadableFile> file;
  std::string failure;
};
OpenedStatFile open_stat_file(Env& env, const std::string& path, Sharing sharing);

// True when name reaches the open statistics file under any name, so that
// an output written there would cut the user's data. Nothing there yet is
// not the file; a file whose identity cannot be had counts as the file, to
// keep the data safe.
bool names_stat_file(Env& env, const std::string& name, ReadableFile& stat_file);

// True when an output opened (not yet cut) is the open statistics file, or
// either identity cannot be had: the check by the open descriptor, which no
// link switched after a look at the name can get around.
bool is_stat_file(WritableFile& output, ReadableFile& stat_file);

}  // namespace orven
