#include "maint/damaged_tail.h"

#include <cerrno>
#include <memory>

namespace orven {

namespace {

std::string cut_file_name(int variant) {
  if (variant == 0) return CUT_FILE_NAME;
  const std::string number = std::to_string(variant);
  return std::string("ORVEN.C") + (variant < 10 ? "0" : "") + number;
}

}  // namespace

void report_read_failure(Messages& messages, const std::string& file, const RecordReader& reader,
                         std::uint64_t length, ToolMode mode) {
  switch (reader.failure()) {
    case RecordReader::Failure::read_error:
      messages.failure(file, "cannot read", reader.status());
      return;
    case RecordReader::Failure::ended_early:
      messages.note(file, "ended after " + with_thousands(reader.bytes_read()) +
                              " bytes, before the " + with_thousands(length) +
                              " it had when the tool started (another program cut it short)");
      return;
    case RecordReader::Failure::partial_record:
    case RecordReader::Failure::none:
      break;
  }
  const std::uint64_t tail = length % STAT_REC_SIZE;
  std::string text = "the last " + count_of(tail, "byte", "bytes") + " of its " +
                     with_thousands(length) + " are not a whole record (an append that was cut " +
                     "short); ";
  if (mode == ToolMode::rearrange) text += "nothing was changed; ";
  text += "'orvenmnt -R -C' cuts them off, saving them in " + std::string(CUT_FILE_NAME) + " first";
  messages.note(file, text);
}

Result<std::string> save_cut_bytes(Directory& directory, const std::string& directory_path,
                                   std::string_view bytes, const FileAccess& access,
                                   ReadableFile& original, OwnTemporary& saved) {
  for (int variant = 0; variant <= CUT_FILE_VARIANTS; ++variant) {
    const std::string name = cut_file_name(variant);
    Result<std::unique_ptr<NewFile>> created =
        directory.create_new(name, FileMode::binary, NewFilePermissions::owner_only);
    if (!created) {
      if (created.status().number() == EEXIST) continue;
      return created.status();
    }
    saved.arm(name);
    NewFile& file = *created.value();
    // The owner is kept where the tool may give it; a copy owned by whoever
    // ran the tool serves as well.
    static_cast<void>(file.take_access(access));
    static_cast<void>(file.take_attributes(original));
    Status status = file.write(bytes.data(), bytes.size());
    if (status) status = file.sync();
    const Status closed = file.close();
    if (status) status = closed;
    if (!status) return status;  // saved removes it
    return directory_path + name;
  }
  return Status::error(EEXIST);
}

}  // namespace orven
