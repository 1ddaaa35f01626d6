// An output file that appears whole or not at all: the text goes to a
// temporary file beside the target ("<target>.tmp", or "<target>.1.tmp" and
// so on when that name is taken), created under a name that nothing had
// (never through a link), every write and the
// close are checked, and only then is the temporary renamed over the
// target. On every other way out (a failure, or the object destroyed
// before commit) the temporary is removed and the target stays as it was.
//
// The temporary is renamed into place only over a regular file or a name
// that nothing has. A device, a FIFO or a symbolic link (to anything) is
// written through the descriptor opened on it, and its name stays: renaming
// over /dev/stdout or a link would replace the device or the link, not
// write to what it leads to. The name is looked at without following a
// final link; the file opened through it is checked against the statistics
// file by its descriptor before it is cut.
//
// While the temporary exists, a signal that ends the program (SIGTERM,
// SIGINT, SIGHUP) removes it.
#pragma once

#include <memory>
#include <string>

#include "common/report_stream.h"
#include "platform/env.h"
#include "platform/status.h"

namespace orven {

inline constexpr const char* TEMPORARY_SUFFIX = ".tmp";
inline constexpr int TEMPORARY_VARIANTS = 99;

class AtomicFile {
 public:
  AtomicFile(Env& env, std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary (or opens what the target leads to). A target
  // that leads to stat_file (if given) is refused, having cut nothing:
  // open() fails and is_stat_file() says why.
  Status open(ReadableFile* stat_file = nullptr);
  bool is_stat_file() const { return is_stat_file_; }
  // Where the text goes; failures are remembered until commit.
  ReportStream& stream() { return stream_; }
  // Writes out what the stream holds, syncs and closes the temporary:
  // the first failure of all that, or ok. The target is not touched yet.
  Status finish();
  // Renames the finished temporary over the target.
  Status commit();

  const std::string& target() const { return target_; }
  // The temporary's path; empty when the target is written directly.
  const std::string& temporary() const { return temporary_; }

 private:
  void discard();
  Status open_directly(ReadableFile* stat_file);
  Status create_temporary();
  // The target's name itself, a final link not followed.
  Result<FileInfo> target_itself();

  Env& env_;
  std::string target_;
  std::string temporary_;
  std::unique_ptr<WritableFile> file_;
  std::unique_ptr<SignalRemoval> removal_;
  ReportStream stream_;
  bool finished_ = false;
  bool done_ = false;  // committed, or nothing left to remove
  bool is_stat_file_ = false;
};

}  // namespace orven
