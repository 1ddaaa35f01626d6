// What the parts of the Win32 Env share: handles and the files opened
// through them (file-win32.cc), used by the Env itself (env-win32.cc).
// Only platform/ includes it.
#pragma once

#include "platform/win32-api.h"

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/win32-error.h"

namespace orven::win32 {

// The sharing of a read-only open: other programs may go on reading and
// writing the file (the processor appends to the statistics file).
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Files that we create may also be renamed while open, as on POSIX: a work
// file can be moved into place before it is closed.
constexpr DWORD kShareAll = kShareReadWrite | FILE_SHARE_DELETE;

bool is_directory(const std::wstring& path);
// CreateFileW refuses a directory with ERROR_ACCESS_DENIED; report it as POSIX
// does, so that both builds print "Is a directory".
Status open_failure(const std::wstring& path);
HANDLE open_handle(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags);
Result<BY_HANDLE_FILE_INFORMATION> handle_information(HANDLE h);
FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info);

// A handle closed once: by close() with its result, else by the destructor.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE h) : h_(h) {}
  ~OwnedHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return h_; }
  bool is_open() const { return h_ != INVALID_HANDLE_VALUE; }
  Status close() {
    if (!is_open()) return Status::error(EBADF);
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(h) ? Status::ok() : last_error();
  }

 private:
  HANDLE h_;
};

// Whether the open file h is the one with that identity and length.
Result<bool> same_file(HANDLE h, const FileIdentity& identity, std::uint64_t length);
// Renames from over to (both in one directory) by handle, with POSIX
// semantics; fails (EINVAL, EACCES) where the system or file system lacks them.
Status rename_over_open_file(const std::string& from, const std::string& to);

// The files on an open handle, which they own from then on (but for a
// standard stream's: owned false, never closed, maybe null: no such stream).
std::unique_ptr<ReadableFile> readable_file(HANDLE h, DWORD share);
std::unique_ptr<NewFile> writable_file(HANDLE h, FileMode mode, bool owned);
std::unique_ptr<PagedFile> paged_file(HANDLE h);

}  // namespace orven::win32
