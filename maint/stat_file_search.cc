#include "maint/stat_file_search.h"

namespace orven {

namespace {

// Whether the search stops at path: a regular file is there. A directory
// of that name does not count; neither does a FIFO, socket or device,
// which is said, since a file is there that is not one to read. (Not
// common's is_stat_file, which asks whether an output is the open file.)
bool search_finds(Env& env, const std::string& path, Messages& messages) {
  const Result<FileInfo> info = env.stat(path);
  if (!info || info->is_directory) return false;
  if (!info->is_regular) {
    messages.note(path, "is not a regular file (a FIFO, socket or device), so it is passed by");
  }
  return info->is_regular;
}

// Place 1: the directory that ORVEN names, with one trailing separator of
// its value removed; skipped when unset, empty or not a directory that can
// be entered.
std::optional<StatFileNames> from_variable(Env& env, Messages& messages) {
  const std::optional<std::string> value = env.variable("ORVEN");
  if (!value || value->empty()) return std::nullopt;
  std::string directory = *value;
  if (is_path_separator(directory.back())) directory.pop_back();
  // A value that was only a separator names the root.
  const std::string checked = directory.empty() ? *value : directory;
  const std::string skipped =
      "skipped (ORVEN); looking beside the program and in the current "
      "directory instead";
  if (!env.can_enter_directory(checked)) {
    const Result<FileInfo> info = env.stat(checked);
    const std::string why = !info                ? "cannot be used (" + info.status().text() + ")"
                            : info->is_directory ? std::string("cannot be entered")
                                                 : std::string("is not a directory");
    messages.note(checked, why + ", so it is " + skipped);
    return std::nullopt;
  }
  std::optional<StatFileNames> names = names_in(directory + path_separator());
  if (!names) {
    messages.note(checked, "is too long a path for the tool (" + std::to_string(PATH_BOUND) +
                               " characters with the file's name), so it is " + skipped);
  }
  return names;
}

// Place 2: the directory of the program file, with its trailing separator.
std::optional<StatFileNames> from_program_directory(Env& env, const char* argv0) {
  return names_in(directory_part(env.program_path(argv0)));
}

}  // namespace

std::optional<StatFileNames> names_in(const std::string& directory) {
  StatFileNames names{directory + STAT_FILE_NAME, directory + WORK_FILE_NAME};
  if (names.stat_name.size() > PATH_BOUND || names.work_name.size() > PATH_BOUND) {
    return std::nullopt;
  }
  return names;
}

std::optional<StatFileNames> find_stat_file(Env& env, const char* argv0, Messages& messages,
                                            std::vector<StatFilePlace>* looked_in) {
  const auto finds = [&](const std::optional<StatFileNames>& names, const char* where) {
    if (!names) return false;
    if (looked_in != nullptr) looked_in->push_back({names->stat_name, where});
    return search_finds(env, names->stat_name, messages);
  };
  if (auto names = from_variable(env, messages); finds(names, "ORVEN")) return names;
  if (auto names = from_program_directory(env, argv0); finds(names, "beside the program")) {
    return names;
  }
  if (auto names = names_in(""); finds(names, "in the current directory")) return names;
  return std::nullopt;
}

}  // namespace orven
