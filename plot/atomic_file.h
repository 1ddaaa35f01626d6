// An output file that appears whole or not at all: the text goes to a
// temporary file beside the target ("<target>.tmp", or "<target>.1.tmp" and
// so on when that name is taken), created under a name that nothing had
// (never through a link), every write and the
// close are checked, and only then is the temporary renamed over the
// target. On every other way out (a failure, or the object destroyed
// before commit) the temporary is removed and the target stays as it was.
//
// A target that exists and is not a regular file or a directory (a device
// such as /dev/null or /dev/stdout) is written directly: renaming over a
// device would replace the device, not write to it.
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

  // Creates the temporary (or opens the device).
  Status open();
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

  Env& env_;
  std::string target_;
  std::string temporary_;
  std::unique_ptr<WritableFile> file_;
  ReportStream stream_;
  bool finished_ = false;
  bool done_ = false;  // committed, or nothing left to remove
};

}  // namespace orven
