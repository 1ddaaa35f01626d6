/*
 * Builds the paths where the statistics file may lie, picks the first that exists, opens it, and
 * tells whether a name or an open output is that same file. The search and the not-found line both
 * draw on stat_file_places, so the message lists places by the same order and length limit as the
 * search. Nothing is kept between calls; the environment is asked afresh each time.
 */
#include "common/stat_file_search.h"

namespace orven {
namespace {

// dir and name joined by the platform's separator, unless dir is empty or
// already ends in one.
std::string joined(const std::string& dir, const char* name) {
  std::string path = dir;
  if (!path.empty() && !is_path_separator(path.back())) path += path_separator();
  path += name;
  return path;
}

}  // namespace

// The separator stays on, so joined adds none: "/opt/bin/prog" gives "/opt/bin/". A bare name
// gives "", and the place beside the program then has the same path as the one in the current
// directory.
std::string directory_part(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !is_path_separator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::vector<StatFilePlace> stat_file_places(const std::optional<std::string>& orven_value,
                                            const std::string& program_path, std::size_t max_path) {
  std::vector<StatFilePlace> places;
  if (orven_value && !orven_value->empty()) {
    places.push_back({joined(*orven_value, STAT_FILE_NAME), "ORVEN"});
  }
  places.push_back({joined(directory_part(program_path), STAT_FILE_NAME), "beside the program"});
  places.push_back({STAT_FILE_NAME, "in the current directory"});
  // Applied after joining, since the limit is on the whole path; one of exactly max_path
  // characters stays. The list can end up empty.
  std::erase_if(places, [&](const StatFilePlace& p) { return p.path.size() > max_path; });
  return places;
}

std::vector<std::string> stat_file_candidates(const std::optional<std::string>& orven_value,
                                              const std::string& program_path,
                                              std::size_t max_path) {
  std::vector<std::string> candidates;
  for (StatFilePlace& place : stat_file_places(orven_value, program_path, max_path)) {
    candidates.push_back(std::move(place.path));
  }
  return candidates;
}

std::string places_text(const std::vector<StatFilePlace>& places, bool orven_set) {
  std::string text;
  for (std::size_t i = 0; i < places.size(); ++i) {
    // The last place gets " and ", the earlier ones a comma: three read "A, B and C", two "A and
    // B", one stands alone.
    if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
    text += places[i].path + " (" + places[i].where + ")";
  }
  if (!orven_set) text += ", ORVEN being unset";
  return text;
}

std::optional<std::string> find_stat_path(Env& env, const char* argv0, std::size_t max_path) {
  for (const std::string& candidate :
       stat_file_candidates(env.variable("ORVEN"), env.program_path(argv0), max_path)) {
    if (env.exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string stat_file_not_found_line(Env& env, const char* argv0, std::size_t max_path) {
  // Read once for both uses below. A variable set to an empty string adds no place and is reported
  // as unset.
  const std::optional<std::string> orven = env.variable("ORVEN");
  return "Looked for ORVEN.STA as " +
         places_text(stat_file_places(orven, env.program_path(argv0), max_path),
                     orven && !orven->empty()) +
         "; " + std::string(SET_ORVEN_ADVICE);
}

std::string cannot_read_stat_file_line(const std::string& path) {
  return "Cannot read the statistics file " + path;
}

OpenedStatFile open_stat_file(Env& env, const std::string& path, Sharing sharing) {
  Result<std::unique_ptr<ReadableFile>> opened = env.open_read(path, sharing);
  if (!opened) return {nullptr, opened.status().text() + "\n" + cannot_read_stat_file_line(path)};
  // The opened file is let go on this return, as opened still owns it.
  if (!(*opened)->is_regular()) return {nullptr, path + ": not a regular file"};
  return {std::move(*opened), std::string()};
}

bool names_stat_file(Env& env, const std::string& name, ReadableFile& stat_file) {
  const Result<FileInfo> info = env.stat(name);
  if (!info) return false;
  const Result<FileIdentity> identity = stat_file.identity();
  // An unknown identity must be tested first: it answers true by itself, and only a known one may
  // be dereferenced.
  return !identity || info->identity == *identity;
}

bool is_stat_file(WritableFile& output, ReadableFile& stat_file) {
  const Result<FileIdentity> mine = output.identity();
  const Result<FileIdentity> its = stat_file.identity();
  return !mine || !its || *mine == *its;
}

}  // namespace orven
