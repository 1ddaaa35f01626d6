#include "maint/replacement.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "common/stat_rec.h"
#include "maint/damaged_tail.h"
#include "maint/own_temporary.h"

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

std::string work_lost_text(const std::string& work_name) {
  return "its work file " + work_name +
         " was removed or replaced by another program while it was rearranged";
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
    messages.failure(original.label,
                     records + " appended by another program to the old file at the last " +
                         "moment could not be carried over to the new one",
                     status);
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

}  // namespace

Outcome write_and_replace(Directory& directory, const StatFileNames& names,
                          const LoadedFile& original, SortedRecords& records, Messages& messages,
                          std::unique_ptr<ReadableFile>& stat_file) {
  const std::string& label = original.label;
  const std::string unchanged = "nothing was changed";
  const std::string kept_in =
      "it was left as it was; the rearranged records are in " + names.work_name;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[WRITE_BLOCK_BYTES]);
  if (buffer == nullptr) {
    messages.note(label, "not enough memory to write the new file; " + unchanged);
    return Outcome::result(RESULT_NO_MEMORY);
  }

  // A work file left by a run that was stopped is of no use: its name goes
  // (a link of that name is removed itself, never what it points to).
  // Whatever else holds the name makes the creation fail below.
  static_cast<void>(directory.remove(WORK_FILE_NAME));
  // Destroyed after the file below is closed.
  OwnTemporary work_cleanup(directory);
  Result<std::unique_ptr<NewFile>> created =
      directory.create_new(WORK_FILE_NAME, FileMode::binary, NewFilePermissions::owner_only);
  if (!created) {
    messages.failure(label, "cannot create the work file " + names.work_name, created.status(),
                     unchanged);
    return Outcome::result(RESULT_FILE_ERROR);
  }
  work_cleanup.arm(WORK_FILE_NAME);
  NewFile& work = *created.value();
  // Whoever owns and may use the old file does so with the new one. Whether
  // the owner and the ACLs could be kept is decided once the contents are
  // complete.
  const Status owner = work.take_access(original.access);
  const Status attributes = work.take_attributes(*stat_file);
  // Locked as the old file is: a writer that finds the new file in place
  // waits until the last records have been carried over.
  if (const Status locked = work.lock(); !locked) {
    messages.failure(label, "cannot lock the work file " + names.work_name, locked, unchanged);
    return Outcome::result(RESULT_FILE_ERROR);
  }
  if (Status written = records.write(work, buffer.get()); !written) {
    messages.failure(label, "cannot write the work file " + names.work_name, written, unchanged);
    return Outcome::result(RESULT_FILE_ERROR);
  }
  if (records.damaged()) {
    messages.note(label, "the swap file failed while the records were written (store error " +
                             std::to_string(records.store->last_error()) + "); " + unchanged);
    return Outcome::result(RESULT_FILE_ERROR);
  }
  // The records read back from ORVEN.STA are those the keys were made
  // from, or the work file never takes its place: a file cut meanwhile
  // gives zeros or nothing, one written to meanwhile other records.
  Status read;
  if (const SortedRecords::ReadBack back = records.read_back(read);
      back != SortedRecords::ReadBack::same) {
    const Result<std::uint64_t> now = stat_file->length();
    if (now && now.value() < original.length) {
      messages.note(label, "was cut from " + with_thousands(original.length) + " to " +
                               with_thousands(now.value()) +
                               " bytes while it was rearranged (by another program); " + unchanged);
    } else if (back == SortedRecords::ReadBack::changed) {
      messages.note(label,
                    "changed while it was rearranged (another program wrote to it without "
                    "waiting for the lock); " +
                        unchanged + "; run 'orvenmnt -R' again");
    } else {
      messages.failure(label, "cannot read", read, unchanged);
    }
    return Outcome::result(RESULT_FILE_ERROR);
  }
  if (const Status synced = work.sync(); !synced) {
    messages.failure(label, "cannot flush the work file " + names.work_name + " to the disk",
                     synced, unchanged);
    return Outcome::result(RESULT_FILE_ERROR);
  }

  // The damaged end is kept in a file of its own before it leaves ORVEN.STA;
  // while ORVEN.STA stays as it was, that copy goes again.
  OwnTemporary cut_cleanup(directory);
  std::string cut_name;
  if (!original.cut_bytes.empty()) {
    const Result<std::string> saved =
        save_cut_bytes(directory, directory_part(names.stat_name), original.cut_bytes,
                       original.access, *stat_file, cut_cleanup);
    if (!saved) {
      messages.failure(label, "cannot save its damaged end beside it", saved.status(), unchanged);
      return Outcome::result(RESULT_FILE_ERROR);
    }
    cut_name = saved.value();
  }

  // A write-protected file stays: the protection means it must. So does a
  // file whose owner the new one could not be given (the processor, running
  // as that owner, could no longer append). The complete work file is kept
  // for the operator.
  const Result<FileInfo> now = directory.stat(original.name);
  if (!now) {
    messages.failure(label, "cannot look at it", now.status(), unchanged);
    return Outcome::result(RESULT_FILE_ERROR);
  }
  if (now->read_only) {
    work_cleanup.keep();
    messages.note(label, "is write-protected, so " + kept_in);
    return Outcome::system_error(EACCES);
  }
  if (!owner) {
    work_cleanup.keep();
    messages.failure(label,
                     "the new file cannot be given its owner and group (" +
                         std::to_string(original.access.owner) + ":" +
                         std::to_string(original.access.group) + ") and mode " +
                         octal_mode(original.access.permissions),
                     owner, kept_in + "; run the tool as that owner or as root");
    return Outcome::system_error(EACCES);
  }
  if (!attributes) {
    work_cleanup.keep();
    messages.failure(label,
                     "the new file cannot be given its extended attributes (its access "
                     "control lists among them)",
                     attributes, kept_in + "; run the tool as the file's owner or as root");
    return Outcome::system_error(EACCES);
  }
  if (original.links > 1) {
    messages.note(label, "has " + count_of(original.links - 1, "other name", "other names") +
                             " (hard links); they keep the old records: only this name " +
                             "gets the rearranged file");
  }

  // The rename and the keeping of the new file happen together: a signal
  // that ends the tool waits until both are done.
  const Result<Replacement> replaced = [&] {
    const SignalsHeld held;
    Result<Replacement> done =
        directory.replace_held(WORK_FILE_NAME, work, original.name, *stat_file, original.length);
    if (done && done.value() != Replacement::changed) {
      work_cleanup.keep();  // it is ORVEN.STA now
      cut_cleanup.keep();
    }
    return done;
  }();
  if (!replaced) {
    if (replaced.status().number() == EBUSY) {
      messages.note(label, "another program has it open for writing; " + unchanged +
                               "; try again when it has finished");
      return Outcome::result(RESULT_FILE_ERROR);
    }
    work_cleanup.keep();
    if (!names_work(directory, work)) {
      messages.failure(label, "cannot put the new file in its place", replaced.status(),
                       unchanged + "; " + work_lost_text(names.work_name));
      return Outcome::result(RESULT_FILE_ERROR);
    }
    messages.failure(label, "cannot put the new file in its place", replaced.status(), kept_in);
    return Outcome::system_error(replaced.status().number());
  }
  if (replaced.value() == Replacement::changed) {
    // A work file that is no longer ours is not ours to remove either.
    const bool work_lost = !names_work(directory, work);
    if (work_lost) work_cleanup.keep();
    messages.note(label,
                  (work_lost ? work_lost_text(names.work_name) : change_text(directory, original)) +
                      "; " + unchanged + "; run 'orvenmnt -R' again");
    return Outcome::result(RESULT_FILE_ERROR);
  }
  if (replaced.value() == Replacement::held_still_open) {
    carry_over(original, *stat_file, work, buffer.get(), messages);
  }
  stat_file->close();
  if (!cut_name.empty()) {
    messages.note(label, "its damaged end (" +
                             count_of(original.cut_bytes.size(), "byte", "bytes") +
                             ") was cut off and saved in " + cut_name);
  }
  // The new file is in place; only its survival of a power loss may not be
  // assured. Say so, but do not report a replaced file as unchanged.
  if (const Status synced = directory.sync(); !synced) {
    messages.failure(label,
                     "the new file is in place, but its directory entry may not survive "
                     "a power loss",
                     synced);
  }
  if (const Status closed = work.close(); !closed) {
    messages.failure(label, "the new file is in place, but closing it failed", closed);
  }
  return Outcome::result(RESULT_OK);
}

}  // namespace orven
