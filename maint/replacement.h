// Replacing ORVEN.STA with its rearranged records, so that at every moment
// the file is byte for byte either the old one or the complete new one, and
// no record that another program appends is lost:
//   1. create the work file ORVEN.~TA under a name that nothing has (a
//      stale ORVEN.~TA, or a link of that name, is removed first: the name,
//      never what it points to; only the holder of the lock of the file
//      that ORVEN.STA names now gets here), give it ORVEN.STA's owner,
//      group, permissions and extended attributes (its ACLs), lock it,
//      write it completely and flush it to the disk;
//   2. with ORVEN.STA still open and locked, check that its name still
//      names the file that was loaded, at the length it had, and that the
//      work file's name still names ours, and rename the work file over it
//      in one step (Directory::replace_held);
//   3. whole records that a writer which takes no lock appended to the old
//      file at the last moment are read from it and carried over to the end
//      of the new one; then the directory entry is made durable and the
//      work file (now ORVEN.STA) is closed, which lets the next writer in.
// Every step is taken in the directory opened once (Directory), so a link
// on the way to it that is switched meanwhile changes nothing. Failures
// before step 2 leave ORVEN.STA as it was, and the work file is removed
// (by a signal that ends the tool too) unless it holds the complete new
// contents that could not be put in place (write-protected ORVEN.STA, an
// owner or ACL that cannot be kept, a failed rename).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "maint/messages.h"
#include "maint/sorted_records.h"
#include "maint/stat_file_search.h"
#include "platform/env.h"

namespace orven {

// ORVEN.STA as it was loaded.
struct LoadedFile {
  std::string label;  // how the messages name it
  std::string name;   // its name in its directory
  std::uint64_t length = 0;
  FileIdentity identity;
  FileAccess access;
  std::uint64_t links = 1;  // its names: others than this one keep the old file
  // The damaged end that is cut off (empty unless asked to cut it); it is
  // saved beside the file before the file is replaced.
  std::string cut_bytes;
};

// Ok once the new file is in place (a failure after that, such as making
// the directory entry durable, is a warning on `messages`: the file is
// replaced either way). Otherwise the failure, with original.label and what
// was being done, and its kind (failure.h): Failure::no_memory without a
// write buffer; Failure::nothing_changed and the like when the work file
// cannot be written or ORVEN.STA changed; a kind that keeps the work file
// (a write-protected ORVEN.STA, an owner or ACLs that cannot be kept, a
// failed rename) when the complete new contents could not take ORVEN.STA's
// place. stat_file is ORVEN.STA as opened (Sharing::share_all) in
// `directory` and locked for loading, its read position at
// original.length; names are the paths of it and of the work file, for
// the messages.
Status write_and_replace(Directory& directory, const StatFileNames& names,
                         const LoadedFile& original, SortedRecords& records, Messages& messages,
                         ReadableFile& stat_file);

}  // namespace orven
