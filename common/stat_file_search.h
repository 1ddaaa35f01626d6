// Where the statistics file may lie, in the order tried: the directory
// named by the environment variable ORVEN, the directory of the program
// itself, the current directory; and whether a name reaches it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace orven {

inline constexpr const char* STAT_FILE_NAME = "ORVEN.STA";

// The directory part of path, up to and including its last separator
// ("" for a bare name).
std::string directory_part(const std::string& path);

// A place where the statistics file is looked for: its path and, for
// people, where that is ("ORVEN", "beside the program", "in the current
// directory").
struct StatFilePlace {
  std::string path;
  std::string where;
};

// The candidates, in order. A candidate longer than max_path is left out (a
// path is never cut); so is the ORVEN candidate when the variable is unset
// or empty.
std::vector<StatFilePlace> stat_file_places(const std::optional<std::string>& orven_value,
                                            const std::string& program_path, std::size_t max_path);

// The candidate paths alone, in the same order.
std::vector<std::string> stat_file_candidates(const std::optional<std::string>& orven_value,
                                              const std::string& program_path,
                                              std::size_t max_path);

// The places for people, in order: "A (ORVEN), B (beside the program) and
// C (in the current directory)", with ", ORVEN being unset" when orven_set
// is false.
std::string places_text(const std::vector<StatFilePlace>& places, bool orven_set);

// What a sysop does when the file is not found.
inline constexpr std::string_view SET_ORVEN_ADVICE = "set ORVEN to the folder that holds it";

// The analyser's and the chart's line after "Fatal : cannot find
// ORVEN.STA": "Looked for ORVEN.STA as <places>; <advice>".
std::string stat_file_not_found_line(Env& env, const char* argv0, std::size_t max_path);

// The line after the system's text when the statistics file at path cannot
// be opened or read: which file it is.
std::string cannot_read_stat_file_line(const std::string& path);

// The analyser's and the chart's search: the first candidate that exists (any
// kind of file, as the DOS access test), or nothing. The tool has a search
// of its own, with other rules (maint/stat_file_search.h).
std::optional<std::string> find_stat_path(Env& env, const char* argv0, std::size_t max_path);

// The statistics file found at path, opened for reading; null and the lines
// to print (without the last line end) when it cannot be read as one: the
// system's text and the line naming the file, or "<path>: not a regular
// file" for a FIFO, socket or device, whose reads would wait for a writer
// or never end.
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
