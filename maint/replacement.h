// Replacing ORVEN.STA with its rearranged records, so that at every moment
// the file is byte for byte either the old one or the complete new one:
//   1. write the work file ORVEN.~TA completely (created, or cut to 0),
//      flush it to the disk and close it, checking every step;
//   2. check that ORVEN.STA is still the file that was loaded, with the
//      length it had (another program may have appended records: they
//      would be lost) and that it may be written;
//   3. rename the work file over ORVEN.STA in one step and make the
//      directory entry durable.
// Failures before step 3 leave ORVEN.STA as it was, and the work file is
// removed unless it holds the complete new contents that could not be put
// in place (write-protected ORVEN.STA, failed rename).
#pragma once

#include <cstdint>
#include <memory>

#include "analyser/platform/env.h"
#include "maint/console.h"
#include "maint/outcome.h"
#include "maint/sorted_records.h"
#include "maint/stat_file_search.h"

namespace orven {

// ORVEN.STA as it was loaded.
struct LoadedFile {
  std::uint64_t length = 0;
  FileIdentity identity;
  bool read_only = false;
};

// Bytes written to the work file at a time.
inline constexpr std::size_t WRITE_BLOCK_BYTES = 1 << 20;

// RESULT_OK once the new file is in place (a failure to make the directory
// entry durable is printed as a warning: the file is replaced either way);
// RESULT_FILE_ERROR when the work file cannot be written or ORVEN.STA
// changed; RESULT_NO_MEMORY without a write buffer; a system error (EACCES
// for a write-protected ORVEN.STA, the rename's error) when the complete
// work file could not take ORVEN.STA's place. stat_file, ORVEN.STA as
// opened and locked for loading, is closed once the work file is complete.
Outcome write_and_replace(Env& env, const StatFileNames& names, const LoadedFile& original,
                          const SortedRecords& records, Console& out,
                          std::unique_ptr<ReadableFile>& stat_file);

}  // namespace orven
