// What the parts of the POSIX Env share: the files opened by descriptor
// (file-posix.cc), the directory by descriptor (directory-posix.cc), the
// removals on the ending signals (signals-posix.cc), used by the Env itself
// (env-posix.cc). Only platform/ includes it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"

namespace orven::posix {

// The failure of the system call just made (EIO where errno says none).
Status last_error();
FileInfo info_of(const struct stat& st);

// Opens a name that nothing may have yet, relative to directory (AT_FDCWD
// for a path): O_EXCL refuses an existing name, a symbolic link included,
// so nothing is ever written through a link.
int open_new(int directory, const std::string& path, int flags, mode_t mode);

// path relative to directory, for reading; flags are added to the open's
// (O_NOFOLLOW where the name itself must be the file).
Result<std::unique_ptr<ReadableFile>> open_for_reading(int directory, const std::string& path,
                                                       int flags);
Result<std::unique_ptr<NewFile>> create_new_in(int directory, const std::string& path,
                                               NewFilePermissions permissions);

// Renames from over to while held keeps the old file open and locked;
// see Env::replace_held and Directory::replace_held (env.h).
Result<Replacement> replace_held_at(int directory, const std::string& from,
                                    const FileIdentity* work_identity, const std::string& to,
                                    ReadableFile& held, std::uint64_t length);

// A file written through fd; owned: closed by close() or the destructor
// (the standard streams are not owned and are never closed).
std::unique_ptr<NewFile> writable_file(int fd, bool owned);
std::unique_ptr<PagedFile> paged_file(int fd);

// name relative to directory (AT_FDCWD for a path), removed if one of the
// ending signals comes while the result is armed.
std::unique_ptr<SignalRemoval> signal_removal(int directory, const std::string& name);

Result<std::unique_ptr<Directory>> open_directory(const std::string& path);

}  // namespace orven::posix
