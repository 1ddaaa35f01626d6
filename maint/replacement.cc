#include "maint/replacement.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "common/stat_rec.h"
#include "maint/damaged_tail.h"
#include "maint/own_temporary.h"
#include "maint/store_failure.h"

namespace orven {

namespace {

// 0640 and the like.
std::string octal_mode(std::uint32_t permissions) {
  std::string text;
  for (int shift = 9; shift >= 0; shift -= 3) {
    text += static_cast<char>('0' + ((permissions >> shift) & 7));
  }
  return text;
}

// How ORVEN.STA differs from the file that was loaded.
std::string change_text(Directory& directory, const LoadedFile& original) {
  const Result<FileInfo> now = directory.stat(original.name);
  if (!now) return "was removed or renamed while it was rearranged";
  if (!(now->identity == original.identity)) {
    return "was replaced by another file while it was rearranged";
  }
  return "changed from " + with_thousands(original.length) + " to " + with_thousands(now->size) +
         " bytes while it was rearranged (another program wrote to it without waiting for the "
         "lock)";
}

// Whether the work file's name still names the file we wrote.
bool names_work(Directory& directory, NewFile& work) {
  const Result<FileInfo> named = directory.stat(WORK_FILE_NAME);
  const Result<FileIdentity> own = work.identity();
  return named && own && named->identity == own.value();
}

// After the rename, the old file may have grown: a writer that takes no
// lock appended records between the last check and the rename. Its whole
// records go to the end of the new file, bytes as written.
void carry_over(const LoadedFile& original, ReadableFile& old_file, NewFile& work,
                std::uint8_t* buffer, Messages& messages) {
  const Result<std::uint64_t> length = old_file.length();
  if (!length || length.value() <= original.length) return;
  const std::uint64_t extra = length.value() - original.length;
  const std::uint64_t whole = extra / STAT_REC_SIZE;
  const std::uint64_t part = extra % STAT_REC_SIZE;
  Status status;
  for (std::uint64_t left = whole * STAT_REC_SIZE; left > 0 && status;) {
    const auto want = static_cast<std::size_t>(
        std::min<std::uint64_t>(left, WRITE_BLOCK_BYTES / STAT_REC_SIZE * STAT_REC_SIZE));
    const Result<std::size_t> got = old_file.read(buffer, want);
    if (!got) {
      status = got.status();
    } else if (got.value() != want) {
      status = Status::error(EIO);
    } else {
      status = work.write(buffer, want);
      left -= want;
    }
  }
  if (status && whole > 0) status = work.sync();
  const std::string records = count_of(whole, "record", "records");
  if (!status) {
    messages.failure(status.in_context(
        original.label, records + " appended by another program to the old file " +
                            "at the last moment could not be carried over to " + "the new one"));
  } else if (whole > 0) {
    messages.note(original.label,
                  records + " appended by another program to the old file at the last moment " +
                      "were carried over to the new one");
  }
  if (part > 0) {
    messages.note(original.label,
                  count_of(part, "byte", "bytes") + " that another program was still appending " +
                      "to the old file at the last moment are not a whole record; they were " +
                      "not carried over");
  }
}

// One replacement of ORVEN.STA, step by step; every failure is made here
// with the file's label and what was being done.
class Replacing {
 public:
  Replacing(Directory& directory, const StatFileNames& names, const LoadedFile& original,
            Messages& messages, ReadableFile& stat_file)
      : directory_(directory),
        names_(names),
        original_(original),
        messages_(messages),
        stat_file_(stat_file) {}

  Status run(SortedRecords& records);

 private:
  Status write_work(NewFile& work, SortedRecords& records);
  Status records_read_back(SortedRecords& records);
  Result<std::string> save_damaged_end(OwnTemporary& cut_cleanup);
  Status may_replace(const Status& owner, const Status& attributes, OwnTemporary& work_cleanup);
  Result<Replacement> rename_over(NewFile& work, OwnTemporary& work_cleanup,
                                  OwnTemporary& cut_cleanup);
  Status rename_failure(const Status& why, NewFile& work, OwnTemporary& work_cleanup);
  void finish(NewFile& work, Replacement replaced, const std::string& cut_name);

  Status failed(const Status& why, Failure kind, std::string what) const {
    return failure_in(why, kind, original_.label, std::move(what));
  }
  Status own(Failure kind, std::string what) const {
    return own_failure(kind, original_.label, std::move(what));
  }

  Directory& directory_;
  const StatFileNames& names_;
  const LoadedFile& original_;
  Messages& messages_;
  ReadableFile& stat_file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

Status Replacing::run(SortedRecords& records) {
  buffer_.reset(new (std::nothrow) std::uint8_t[WRITE_BLOCK_BYTES]);
  if (buffer_ == nullptr) return own(Failure::no_memory, "not enough memory to write the new file");

  // A work file left by a run that was stopped is of no use: its name goes
  // (a link of that name is removed itself, never what it points to).
  // Whatever else holds the name makes the creation fail below.
  static_cast<void>(directory_.remove(WORK_FILE_NAME));
  // Destroyed after the file below is closed.
  OwnTemporary work_cleanup(directory_);
  Result<std::unique_ptr<NewFile>> created =
      work_cleanup.create(WORK_FILE_NAME, FileMode::binary, NewFilePermissions::owner_only);
  if (!created) {
    return failed(created.status(), Failure::nothing_changed,
                  "cannot create the work file " + names_.work_name);
  }
  NewFile& work = *created.value();
  // Whoever owns and may use the old file does so with the new one. Whether
  // the owner and the ACLs could be kept is decided once the contents are
  // complete.
  const Status owner = work.take_access(original_.access);
  const Status attributes = work.take_attributes(stat_file_);
  if (Status written = write_work(work, records); !written) return written;

  OwnTemporary cut_cleanup(directory_);
  const Result<std::string> cut_name = save_damaged_end(cut_cleanup);
  if (!cut_name) return cut_name.status();
  if (Status may = may_replace(owner, attributes, work_cleanup); !may) return may;
  const Result<Replacement> replaced = rename_over(work, work_cleanup, cut_cleanup);
  if (!replaced) return replaced.status();
  finish(work, replaced.value(), cut_name.value());
  return Status::ok();
}

// The work file locked as ORVEN.STA is, so that a writer that finds the new
// file in place waits until the last records have been carried over; then
// written completely, its records those that were loaded, and flushed.
Status Replacing::write_work(NewFile& work, SortedRecords& records) {
  const std::string& work_name = names_.work_name;
  if (const Status locked = work.lock(); !locked) {
    return failed(locked, Failure::nothing_changed, "cannot lock the work file " + work_name);
  }
  if (Status written = records.write(work, buffer_.get()); !written) {
    return failed(written, Failure::nothing_changed, "cannot write the work file " + work_name);
  }
  if (records.damaged()) {
    return store_damage(*records.store, original_.label, "while the records were written");
  }
  if (Status back = records_read_back(records); !back) return back;
  if (const Status synced = work.sync(); !synced) {
    return failed(synced, Failure::nothing_changed,
                  "cannot flush the work file " + work_name + " to the disk");
  }
  return Status::ok();
}

// The records read back from ORVEN.STA are those the keys were made from,
// or the work file never takes its place: a file cut meanwhile gives zeros
// or nothing, one written to meanwhile other records.
Status Replacing::records_read_back(SortedRecords& records) {
  Status read;
  const SortedRecords::ReadBack back = records.read_back(read);
  if (back == SortedRecords::ReadBack::same) return Status::ok();
  const Result<std::uint64_t> now = stat_file_.length();
  if (now && now.value() < original_.length) {
    return own(Failure::nothing_changed, "was cut from " + with_thousands(original_.length) +
                                             " to " + with_thousands(now.value()) +
                                             " bytes while it was rearranged (by another program)");
  }
  if (back == SortedRecords::ReadBack::changed) {
    return own(Failure::changed_meanwhile,
               "changed while it was rearranged (another program wrote to it without waiting "
               "for the lock)");
  }
  return failed(read, Failure::nothing_changed, "cannot read");
}

// The damaged end is kept in a file of its own before it leaves ORVEN.STA;
// while ORVEN.STA stays as it was, that copy goes again. Its name, or ""
// when nothing is cut.
Result<std::string> Replacing::save_damaged_end(OwnTemporary& cut_cleanup) {
  if (original_.cut_bytes.empty()) return std::string();
  Result<std::string> saved = save_cut_bytes(directory_part(names_.stat_name), original_.cut_bytes,
                                             original_.access, stat_file_, cut_cleanup);
  if (!saved) {
    return failed(saved.status(), Failure::nothing_changed,
                  "cannot save its damaged end beside it");
  }
  return saved;
}

// A write-protected file stays: the protection means it must. So does a
// file whose owner the new one could not be given (the processor, running
// as that owner, could no longer append). The complete work file is kept
// for the operator.
Status Replacing::may_replace(const Status& owner, const Status& attributes,
                              OwnTemporary& work_cleanup) {
  const Result<FileInfo> now = directory_.stat(original_.name);
  if (!now) return failed(now.status(), Failure::nothing_changed, "cannot look at it");
  Status refused;
  if (now->read_only) {
    refused =
        own(Failure::write_protected, "is write-protected, so " + std::string(LEFT_AS_IT_WAS));
  } else if (!owner) {
    const FileAccess& access = original_.access;
    refused = failed(owner, Failure::owner_not_kept,
                     "the new file cannot be given its owner and group (" +
                         std::to_string(access.owner) + ":" + std::to_string(access.group) +
                         ") and mode " + octal_mode(access.permissions));
  } else if (!attributes) {
    refused = failed(attributes, Failure::attributes_not_kept,
                     "the new file cannot be given its extended attributes (its access control "
                     "lists among them)");
  }
  if (!refused) {
    work_cleanup.keep();
    return refused;
  }
  if (original_.links > 1) {
    messages_.note(original_.label,
                   "has " + count_of(original_.links - 1, "other name", "other names") +
                       " (hard links); they keep the old records: only this name gets the " +
                       "rearranged file");
  }
  return Status::ok();
}

// The rename and the keeping of the new file happen together: a signal
// that ends the tool waits until both are done.
Result<Replacement> Replacing::rename_over(NewFile& work, OwnTemporary& work_cleanup,
                                           OwnTemporary& cut_cleanup) {
  const Result<Replacement> replaced = [&] {
    const SignalsHeld held;
    Result<Replacement> done =
        directory_.replace_held(WORK_FILE_NAME, work, original_.name, stat_file_, original_.length);
    if (done && done.value() != Replacement::changed) {
      work_cleanup.keep();  // it is ORVEN.STA now
      cut_cleanup.keep();
    }
    return done;
  }();
  if (!replaced) return rename_failure(replaced.status(), work, work_cleanup);
  if (replaced.value() != Replacement::changed) return replaced;
  // A work file that is no longer ours is not ours to remove either.
  if (!names_work(directory_, work)) {
    work_cleanup.keep();
    return own(Failure::changed_meanwhile, work_file_lost_text(names_.work_name));
  }
  return own(Failure::changed_meanwhile, change_text(directory_, original_));
}

Status Replacing::rename_failure(const Status& why, NewFile& work, OwnTemporary& work_cleanup) {
  if (why.number() == EBUSY) return own(Failure::in_use, "another program has it open for writing");
  work_cleanup.keep();
  const std::string what = "cannot put the new file in its place";
  if (!names_work(directory_, work)) return failed(why, Failure::work_file_lost, what);
  return failed(why, Failure::not_put_in_place, what);
}

// The new file is in place: what was appended to the old one at the last
// moment follows. Only its survival of a power loss may not be assured
// after that: that is said, but a replaced file is not reported as
// unchanged.
void Replacing::finish(NewFile& work, Replacement replaced, const std::string& cut_name) {
  if (replaced == Replacement::held_still_open) {
    carry_over(original_, stat_file_, work, buffer_.get(), messages_);
  }
  stat_file_.close();
  const std::string& label = original_.label;
  if (!cut_name.empty()) {
    messages_.note(label, "its damaged end (" +
                              count_of(original_.cut_bytes.size(), "byte", "bytes") +
                              ") was cut off and saved in " + cut_name);
  }
  if (const Status synced = directory_.sync(); !synced) {
    messages_.failure(synced.in_context(label,
                                        "the new file is in place, but its directory entry may "
                                        "not survive a power loss"));
  }
  if (const Status closed = work.close(); !closed) {
    messages_.failure(closed.in_context(label, "the new file is in place, but closing it failed"));
  }
}

}  // namespace

Status write_and_replace(Directory& directory, const StatFileNames& names,
                         const LoadedFile& original, SortedRecords& records, Messages& messages,
                         ReadableFile& stat_file) {
  return Replacing(directory, names, original, messages, stat_file).run(records);
}

}  // namespace orven
