/*
 * Words the reason a record reader stopped early, and puts the bytes cut from a damaged end into a
 * new file. The two failure functions only build a Status; save_cut_bytes() does the writing,
 * under the first free name, and leaves the created file in the hands of the caller's
 * OwnTemporary.
 */
#include "maint/damaged_tail.h"

#include <cerrno>
#include <memory>

#include "common/stat_rec.h"
#include "maint/messages.h"

namespace orven {

namespace {

// Variant 0 is the plain name; 7 gives ORVEN.C07 and 42 gives ORVEN.C42.
std::string cut_file_name(int variant) {
  if (variant == 0) return CUT_FILE_NAME;
  const std::string number = std::to_string(variant);
  return std::string("ORVEN.C") + (variant < 10 ? "0" : "") + number;
}

}  // namespace

Status read_failure(const RecordReader& reader, const std::string& file, std::uint64_t length) {
  switch (reader.failure()) {
    case RecordReader::Failure::read_error:
      return failure_in(reader.status(), Failure::none, file, "cannot read");
    case RecordReader::Failure::ended_early:
      return own_failure(Failure::ended_early, file,
                         "ended after " + with_thousands(reader.bytes_read()) +
                             " bytes, before the " + with_thousands(length) +
                             " it had when the tool started (another program cut it short)");
    case RecordReader::Failure::partial_record:
    case RecordReader::Failure::none:
      break;
  }
  return damaged_end_failure(file, length);
}

Status damaged_end_failure(const std::string& file, std::uint64_t length) {
  // With 82-byte records a length of 168 leaves 168 - 2 * 82 = 4 bytes.
  const std::uint64_t tail = length % STAT_REC_SIZE;
  return own_failure(Failure::damaged_end, file,
                     "the last " + count_of(tail, "byte", "bytes") + " of its " +
                         with_thousands(length) +
                         " are not a whole record (an append that was cut short)");
}

Result<std::string> save_cut_bytes(const std::string& directory_path, std::string_view bytes,
                                   const FileAccess& access, ReadableFile& original,
                                   OwnTemporary& saved) {
  for (int variant = 0; variant <= CUT_FILE_VARIANTS; ++variant) {
    const std::string name = cut_file_name(variant);
    Result<std::unique_ptr<NewFile>> created =
        saved.create(name, FileMode::binary, NewFilePermissions::owner_only);
    if (!created) {
      // Only a name already taken leads to the next one; another failure ends the search.
      if (created.status().number() == EEXIST) continue;
      return created.status();
    }
    NewFile& file = *created.value();
    // The owner is kept where the tool may give it; a copy owned by whoever
    // ran the tool serves as well.
    static_cast<void>(file.take_access(access));
    static_cast<void>(file.take_attributes(original));
    Status status = file.write(bytes.data(), bytes.size());
    if (status) status = file.sync();
    // Closed even after a failed write or sync, but the earlier failure is the one returned.
    const Status closed = file.close();
    if (status) status = closed;
    if (!status) return status;  // saved removes it
    return directory_path + name;
  }
  // Reached when all 100 names, variants 0 to 99, are taken.
  return Status::error(EEXIST);
}

}  // namespace orven
