// A statistics file that does not end with a whole record: the processor
// was stopped in the middle of an append. The tool refuses such a file
// unless told to cut the damaged end off (-C), and then keeps the cut bytes
// in a file of their own beside it, so that nothing is thrown away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/record_reader.h"
#include "maint/failure.h"
#include "maint/own_temporary.h"
#include "platform/env.h"

namespace orven {

// Where the cut bytes go: the first of these names that nothing has.
inline constexpr const char* CUT_FILE_NAME = "ORVEN.CUT";
inline constexpr int CUT_FILE_VARIANTS = 99;  // ORVEN.C01 to ORVEN.C99

// Why a reader failed on `file` of `length` bytes: the system's reason, a
// file that shrank (Failure::ended_early), or the damaged end
// (Failure::damaged_end).
Status read_failure(const RecordReader& reader, const std::string& file, std::uint64_t length);
// That `file` of `length` bytes ends inside a record (Failure::damaged_end).
Status damaged_end_failure(const std::string& file, std::uint64_t length);

// Saves `bytes` in a new file made by `saved` in its directory (the
// statistics file's; its path, for the name returned, is
// `directory_path`), with the permissions, the extended attributes and
// where allowed the owner of `original` (whose access is `access`),
// flushed to the disk. The name written, armed in `saved` (so that it goes
// unless kept), or the failure (and no file is left then).
Result<std::string> save_cut_bytes(const std::string& directory_path, std::string_view bytes,
                                   const FileAccess& access, ReadableFile& original,
                                   OwnTemporary& saved);

}  // namespace orven
