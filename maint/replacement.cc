#include "maint/replacement.h"

#include <cerrno>
#include <memory>
#include <new>

#include "common/stat_rec.h"

namespace orven {

namespace {

// Removes the work file on the ways out where it is of no use to anyone.
class WorkFileCleanup {
 public:
  WorkFileCleanup(Env& env, const std::string& name) : env_(env), name_(name) {}
  ~WorkFileCleanup() {
    if (armed_) static_cast<void>(env_.remove(name_));
  }
  WorkFileCleanup(const WorkFileCleanup&) = delete;
  WorkFileCleanup& operator=(const WorkFileCleanup&) = delete;
  void keep() { armed_ = false; }

 private:
  Env& env_;
  const std::string& name_;
  bool armed_ = true;
};

Status write_records(WritableFile& work, const SortedRecords& records, std::uint8_t* buffer) {
  std::size_t used = 0;
  for (std::uint32_t k = 0; k < records.count; ++k) {
    if (used + STAT_REC_SIZE > WRITE_BLOCK_BYTES) {
      if (Status written = work.write(buffer, used); !written) return written;
      used = 0;
    }
    records.copy(k, buffer + used);
    used += STAT_REC_SIZE;
  }
  return used > 0 ? work.write(buffer, used) : Status::ok();
}

// ORVEN.STA is still the file that was loaded, unchanged in length.
bool unchanged_since_loading(Env& env, const std::string& stat_name, const LoadedFile& original,
                             FileInfo& now) {
  Result<FileInfo> info = env.stat(stat_name);
  if (!info) return false;
  now = info.value();
  return now.identity == original.identity && now.size == original.length;
}

}  // namespace

Outcome write_and_replace(Env& env, const StatFileNames& names, const LoadedFile& original,
                          const SortedRecords& records, Console& out,
                          std::unique_ptr<ReadableFile>& stat_file) {
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[WRITE_BLOCK_BYTES]);
  if (buffer == nullptr) return Outcome::result(RESULT_NO_MEMORY);

  Result<std::unique_ptr<WritableFile>> created =
      env.create_write(names.work_name, FileMode::binary);
  if (!created) return Outcome::result(RESULT_FILE_ERROR);
  WorkFileCleanup cleanup(env, names.work_name);
  WritableFile& work = *created.value();
  // Whoever may read or write the old file may do so with the new one. A
  // write-protected file keeps the default: it is not replaced anyway.
  if (!original.read_only && !env.copy_permissions(names.stat_name, names.work_name)) {
    return Outcome::result(RESULT_FILE_ERROR);
  }
  if (!write_records(work, records, buffer.get()) || records.damaged() || !work.sync() ||
      !work.close()) {
    return Outcome::result(RESULT_FILE_ERROR);
  }

  // Windows refuses to rename over a file that is open anywhere, this
  // process included: close ORVEN.STA (dropping the lock) only now, and look
  // at it once more right before the rename.
  stat_file.reset();
  FileInfo now;
  if (!unchanged_since_loading(env, names.stat_name, original, now)) {
    return Outcome::result(RESULT_FILE_ERROR);
  }
  // Renaming would replace a write-protected file too; the protection means
  // it must stay. The complete work file is kept for the operator.
  if (now.read_only) {
    cleanup.keep();
    return Outcome::system_error(EACCES);
  }
  if (const Status replaced = env.replace(names.work_name, names.stat_name); !replaced) {
    cleanup.keep();
    return Outcome::system_error(replaced.number());
  }
  cleanup.keep();  // it is ORVEN.STA now
  if (const Status synced = env.sync_directory_of(names.stat_name); !synced) {
    // The new file is in place; only its survival of a power loss is not
    // assured. Say so, but do not report a replaced file as unchanged.
    out.line(synced.text());
  }
  return Outcome::result(RESULT_OK);
}

}  // namespace orven
