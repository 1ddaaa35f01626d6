// Env for the Win32 console. Every call goes through the wide-character API;
// paths, names and arguments are UTF-8 inside the programs and UTF-16 here.
#include "platform/win32-api.h"

// Needs <windows.h> before it.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/env.h"
#include "platform/win32-error.h"
#include "platform/win32-utf8.h"

namespace orven {

namespace {

using win32::last_error;
using win32::to_utf16;
using win32::to_utf8;

// ReadFile and WriteFile take a DWORD count: larger transfers go in pieces.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

DWORD piece(std::size_t n) {
  return static_cast<DWORD>(std::min(n, kMaxPiece));
}

// The sharing of a read-only open: other programs may go on reading and
// writing the file (the processor appends to the statistics file).
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Files that we create may also be renamed while open, as on POSIX: a work
// file can be moved into place before it is closed.
constexpr DWORD kShareAll = kShareReadWrite | FILE_SHARE_DELETE;

bool is_directory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// CreateFileW refuses a directory with ERROR_ACCESS_DENIED; report it as POSIX
// does, so that both builds print "Is a directory".
Status open_failure(const std::wstring& path) {
  const Status failure = last_error();
  if (failure.number() == EACCES && is_directory(path)) return Status::error(EISDIR);
  return failure;
}

HANDLE open_handle(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
  return ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

Result<BY_HANDLE_FILE_INFORMATION> handle_information(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return last_error();
  return info;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | std::uint64_t{info.nFileIndexLow}};
}

Result<FileIdentity> handle_identity(HANDLE h) {
  Result<BY_HANDLE_FILE_INFORMATION> info = handle_information(h);
  if (!info) return info.status();
  return identity_of(*info);
}

Status write_all(HANDLE h, const char* p, std::size_t n) {
  while (n > 0) {
    DWORD put = 0;
    if (!::WriteFile(h, p, piece(n), &put, nullptr)) return last_error();
    if (put == 0) return Status::error(ENOSPC);
    p += put;
    n -= put;
  }
  return Status::ok();
}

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

// Windows locks are mandatory byte ranges: a lock on the file's data would
// make every other reader fail. The lock covers one byte far beyond any
// real data instead, so it only excludes other lockers, like flock().
class FarByteLock {
 public:
  Status lock(HANDLE h) {
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      position())) {
      const DWORD code = ::GetLastError();
      // Held elsewhere: the number flock() gives, so that both builds agree.
      if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Status::error(EAGAIN);
      return last_error();
    }
    locked_ = true;
    return Status::ok();
  }
  // Before the handle closes: the system may release a lock of a closed
  // handle only some time later.
  void unlock(HANDLE h) {
    if (locked_) ::UnlockFileEx(h, 0, 1, 0, position());
    locked_ = false;
  }

 private:
  OVERLAPPED* position() {
    at_ = OVERLAPPED{};
    at_.Offset = 0xFFFFFFFE;
    at_.OffsetHigh = 0x7FFFFFFF;
    return &at_;
  }

  OVERLAPPED at_{};
  bool locked_ = false;
};

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Reads exactly n bytes at offset; a file that ends first fails with EIO.
Status read_all_at(HANDLE h, void* buffer, std::size_t n, std::uint64_t offset) {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    OVERLAPPED at = at_offset(offset);
    DWORD got = 0;
    if (!::ReadFile(h, p, piece(n), &got, &at)) {
      // Reading at or past the end of the file is a short read.
      if (::GetLastError() == ERROR_HANDLE_EOF) return Status::error(EIO);
      return last_error();
    }
    if (got == 0) return Status::error(EIO);
    p += got;
    n -= got;
    offset += got;
  }
  return Status::ok();
}

// A view by positioned reads of a handle of its own. (A mapping would be
// faster, but nothing could guard it against a disk that fails under it.)
class Win32FileView final : public FileView {
 public:
  explicit Win32FileView(HANDLE h) : h_(h) {}

  const std::uint8_t* bytes(std::uint64_t offset, std::size_t n, std::uint8_t* scratch) override {
    if (const Status read = read_all_at(h_.get(), scratch, n, offset); !read) {
      int expected = 0;
      error_.compare_exchange_strong(expected, read.number());
      return nullptr;
    }
    return scratch;
  }

  Status status() override {
    const int error = error_.load();
    return error == 0 ? Status::ok() : Status::error(error);
  }

 private:
  OwnedHandle h_;
  std::atomic<int> error_{0};
};

class Win32ReadableFile final : public ReadableFile {
 public:
  Win32ReadableFile(HANDLE h, DWORD share) : h_(h), share_(share) {}
  ~Win32ReadableFile() override { close(); }

  Status seek(std::uint64_t offset) override {
    if (!h_.is_open()) return Status::error(EBADF);
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(h_.get(), to, nullptr, FILE_BEGIN)) return last_error();
    return Status::ok();
  }

  // The file itself, with a file pointer of its own, whatever its name
  // names now.
  Result<std::unique_ptr<ReadableFile>> reopen() override {
    if (!h_.is_open()) return Status::error(EBADF);
    const HANDLE again = ::ReOpenFile(h_.get(), GENERIC_READ, share_, FILE_FLAG_SEQUENTIAL_SCAN);
    if (again == INVALID_HANDLE_VALUE) return last_error();
    return std::unique_ptr<ReadableFile>(new Win32ReadableFile(again, share_));
  }

  Result<std::unique_ptr<FileView>> view(std::uint64_t, ViewReads) override {
    if (!h_.is_open()) return Status::error(EBADF);
    const HANDLE again = ::ReOpenFile(h_.get(), GENERIC_READ, share_, FILE_FLAG_RANDOM_ACCESS);
    if (again == INVALID_HANDLE_VALUE) return last_error();
    return std::unique_ptr<FileView>(new Win32FileView(again));
  }

  Result<std::size_t> read(void* buffer, std::size_t n) override {
    if (!h_.is_open()) return Status::error(EBADF);
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      DWORD got = 0;
      if (!::ReadFile(h_.get(), p + done, piece(n - done), &got, nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        return last_error();
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  Result<std::uint64_t> length() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(h_.get(), &size)) return last_error();
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  Result<FileIdentity> identity() override {
    if (!h_.is_open()) return Status::error(EBADF);
    return handle_identity(h_.get());
  }

  Status lock() override {
    if (!h_.is_open()) return Status::error(EBADF);
    return lock_.lock(h_.get());
  }

  void close() override {
    if (!h_.is_open()) return;
    lock_.unlock(h_.get());
    static_cast<void>(h_.close());
  }

 private:
  OwnedHandle h_;
  DWORD share_;
  FarByteLock lock_;
};

// Text files and the standard streams get CR LF for every LF, as a C runtime
// text stream writes them; binary files get the bytes as they are.
class Win32WritableFile final : public NewFile {
 public:
  // owned: closed by close() or the destructor. The standard streams are not
  // owned and are never closed; theirs may be null (no such stream).
  Win32WritableFile(HANDLE h, FileMode mode, bool owned)
      : h_(h), owned_(owned), text_(mode == FileMode::text) {}
  ~Win32WritableFile() override {
    if (owned_ && usable()) {
      lock_.unlock(h_);
      ::CloseHandle(h_);
    }
  }

  Status write(const void* data, std::size_t n) override {
    if (!usable()) return Status::error(EBADF);
    const auto* p = static_cast<const char*>(data);
    if (!text_) return write_all(h_, p, n);
    // Translated in blocks: one WriteFile per block, not per line.
    char block[16384];
    std::size_t used = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (used + 2 > sizeof block) {
        if (Status s = write_all(h_, block, used); !s) return s;
        used = 0;
      }
      if (p[k] == '\n') block[used++] = '\r';
      block[used++] = p[k];
    }
    return write_all(h_, block, used);
  }

  Status sync() override {
    if (!usable()) return Status::error(EBADF);
    return ::FlushFileBuffers(h_) ? Status::ok() : last_error();
  }

  Status close() override {
    if (!owned_) return Status::ok();
    if (!usable()) return Status::error(EBADF);
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    lock_.unlock(h);
    return ::CloseHandle(h) ? Status::ok() : last_error();
  }

  Result<FileIdentity> identity() override {
    if (!usable()) return Status::error(EBADF);
    return handle_identity(h_);
  }

  Status lock() override {
    if (!usable()) return Status::error(EBADF);
    return lock_.lock(h_);
  }

  Status truncate() override {
    if (!usable()) return Status::error(EBADF);
    if (::GetFileType(h_) != FILE_TYPE_DISK) return Status::ok();
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(h_, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(h_)) {
      return last_error();
    }
    return Status::ok();
  }

  // A new file takes its access rights from its directory's inherited ACL,
  // as the file it replaces did: there is nothing to carry over.
  Status take_access(const FileAccess&) override {
    return usable() ? Status::ok() : Status::error(EBADF);
  }

 private:
  bool usable() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

  HANDLE h_;
  bool owned_;
  bool text_;
  FarByteLock lock_;
};

class Win32PagedFile final : public PagedFile {
 public:
  explicit Win32PagedFile(HANDLE h) : h_(h) {}

  Status read_at(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (!h_.is_open()) return Status::error(EBADF);
    return read_all_at(h_.get(), buffer, n, offset);
  }

  Status write_at(std::uint64_t offset, const void* data, std::size_t n) override {
    if (!h_.is_open()) return Status::error(EBADF);
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
      OVERLAPPED at = at_offset(offset);
      DWORD put = 0;
      if (!::WriteFile(h_.get(), p, piece(n), &put, &at)) return last_error();
      if (put == 0) return Status::error(ENOSPC);
      p += put;
      n -= put;
      offset += put;
    }
    return Status::ok();
  }

  Status sync() override {
    if (!h_.is_open()) return Status::error(EBADF);
    return ::FlushFileBuffers(h_.get()) ? Status::ok() : last_error();
  }

  Status close() override { return h_.close(); }

 private:
  OwnedHandle h_;
};

// Whether the open file h is the one with that identity and length.
Result<bool> same_file(HANDLE h, const FileIdentity& identity, std::uint64_t length) {
  Result<BY_HANDLE_FILE_INFORMATION> info = handle_information(h);
  if (!info) return info.status();
  const std::uint64_t size =
      (std::uint64_t{info->nFileSizeHigh} << 32) | std::uint64_t{info->nFileSizeLow};
  return identity_of(*info) == identity && size == length;
}

// FILE_RENAME_INFO as FileRenameInfoEx takes it (Flags in place of
// ReplaceIfExists), and the class and flags, which older headers lack.
struct RenameInfoEx {
  DWORD Flags;
  HANDLE RootDirectory;
  DWORD FileNameLength;
  WCHAR FileName[1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames from over to (both in one directory) by handle, with POSIX
// semantics; fails (EINVAL, EACCES) where the system or file system lacks them.
Status rename_over_open_file(const std::string& from, const std::string& to) {
  OwnedHandle h(open_handle(to_utf16(from), DELETE | SYNCHRONIZE, kShareAll, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT));
  if (!h.is_open()) return last_error();
  // The new name within the same directory: the last part of to.
  std::size_t start = to.size();
  while (start > 0 && !is_path_separator(to[start - 1]) && to[start - 1] != ':') --start;
  const std::wstring name = to_utf16(to.substr(start));
  const std::size_t name_bytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(RenameInfoEx) + name_bytes);
  auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
  info->Flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, name.data(), name_bytes);
  if (!::SetFileInformationByHandle(h.get(), kFileRenameInfoEx, info,
                                    static_cast<DWORD>(buffer.size()))) {
    return last_error();
  }
  return Status::ok();
}

class Win32Env final : public Env {
 public:
  Win32Env()
      : stdout_(::GetStdHandle(STD_OUTPUT_HANDLE), FileMode::text, false),
        stderr_(::GetStdHandle(STD_ERROR_HANDLE), FileMode::text, false) {}

  bool exists(const std::string& path) override {
    return ::GetFileAttributesW(to_utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // Entering needs the right to traverse the directory, which opening it for
  // FILE_TRAVERSE checks without changing any current directory.
  bool can_enter_directory(const std::string& path) override {
    const std::wstring wide = to_utf16(path);
    if (!is_directory(wide)) return false;
    OwnedHandle dir(
        open_handle(wide, FILE_TRAVERSE, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    return dir.is_open();
  }

  Result<FileInfo> stat(const std::string& path) override {
    // Reading attributes is not subject to sharing modes: this works on a
    // file that another program holds open exclusively.
    OwnedHandle h(open_handle(to_utf16(path), FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS));
    if (!h.is_open()) return last_error();
    Result<BY_HANDLE_FILE_INFORMATION> info = handle_information(h.get());
    if (!info) return info.status();
    FileInfo out;
    out.is_directory = (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.is_regular = !out.is_directory && ::GetFileType(h.get()) == FILE_TYPE_DISK;
    out.read_only = (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    out.size = (std::uint64_t{info->nFileSizeHigh} << 32) | std::uint64_t{info->nFileSizeLow};
    out.identity = identity_of(*info);
    return out;
  }

  // Every sharing mode grants "no restriction" here: the analyser's
  // compatibility and deny-none modes have no closer Win32 equivalent.
  Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path,
                                                  Sharing sharing) override {
    const std::wstring wide = to_utf16(path);
    const DWORD share = sharing == Sharing::share_all ? kShareAll : kShareReadWrite;
    const HANDLE h = open_handle(wide, GENERIC_READ, share, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (h == INVALID_HANDLE_VALUE) return open_failure(wide);
    return std::unique_ptr<ReadableFile>(new Win32ReadableFile(h, share));
  }

  Result<std::unique_ptr<WritableFile>> open_write(const std::string& path,
                                                   FileMode mode) override {
    const std::wstring wide = to_utf16(path);
    const HANDLE h =
        open_handle(wide, GENERIC_WRITE, kShareAll, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return open_failure(wide);
    return std::unique_ptr<WritableFile>(new Win32WritableFile(h, mode, true));
  }

  // CREATE_NEW fails for every name that exists; FILE_FLAG_OPEN_REPARSE_POINT
  // keeps a link that dangles from being followed to create its target.
  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                              NewFilePermissions) override {
    const std::wstring wide = to_utf16(path);
    const HANDLE h = open_handle(wide, GENERIC_WRITE, kShareAll, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (h == INVALID_HANDLE_VALUE) return open_failure(wide);
    return std::unique_ptr<NewFile>(new Win32WritableFile(h, mode, true));
  }

  Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path,
                                                  PagedLifetime lifetime) override {
    const std::wstring wide = to_utf16(path);
    DWORD flags = FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_OPEN_REPARSE_POINT;
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    // The system deletes the file when its last handle closes, which it does
    // itself when the program ends in any way.
    if (lifetime == PagedLifetime::removed_at_close) {
      flags |= FILE_FLAG_DELETE_ON_CLOSE;
      access |= DELETE;
    }
    const HANDLE h = open_handle(wide, access, kShareAll, CREATE_NEW, flags);
    if (h == INVALID_HANDLE_VALUE) return open_failure(wide);
    return std::unique_ptr<PagedFile>(new Win32PagedFile(h));
  }

  Result<std::string> resolve_links(const std::string& path) override {
    const std::wstring wide = to_utf16(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
    OwnedHandle h(open_handle(wide, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS));
    if (!h.is_open()) return last_error();
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = ::GetFinalPathNameByHandleW(h.get(), final_path.data(),
                                                  static_cast<DWORD>(final_path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n == 0) return last_error();
      if (n < final_path.size()) {
        final_path.resize(n);
        break;
      }
      final_path.resize(n + 1);
    }
    // "\\?\C:\dir\file" or "\\?\UNC\server\share\file".
    const std::wstring unc = L"\\\\?\\UNC\\";
    const std::wstring local = L"\\\\?\\";
    if (final_path.compare(0, unc.size(), unc) == 0) {
      final_path = L"\\\\" + final_path.substr(unc.size());
    } else if (final_path.compare(0, local.size(), local) == 0) {
      final_path = final_path.substr(local.size());
    }
    return to_utf8(final_path);
  }

  // Unlike rename(2), this fails (EACCES) while the file named to is open
  // anywhere, in this process too: close it before replacing it.
  Status replace(const std::string& from, const std::string& to) override {
    return ::MoveFileExW(to_utf16(from).c_str(), to_utf16(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? Status::ok()
               : last_error();
  }

  // First, where the file system can (NTFS, Windows 10 1709 and later): a
  // rename by handle with POSIX semantics, which replaces the file while held
  // keeps it open and locked. Otherwise (Wine, FAT, older systems refuse to
  // rename over any open file): writers are shut out by an open that denies
  // them, the file is checked through it, held is closed and the rename
  // follows at once.
  Result<Replacement> replace_held(const std::string& from, const std::string& to,
                                   ReadableFile& held, std::uint64_t length) override {
    const Result<FileIdentity> identity = held.identity();
    if (!identity) return identity.status();
    {
      OwnedHandle named(open_handle(to_utf16(to), FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS));
      if (!named.is_open()) return last_error();
      const Result<bool> same = same_file(named.get(), identity.value(), length);
      if (!same) return same.status();
      if (!same.value()) return Replacement::changed;
    }
    const Status posix = rename_over_open_file(from, to);
    if (posix) return Replacement::held_still_open;
    // Whatever the reason (no POSIX semantics here, a target that is open),
    // the plain rename below fails with the system's own reason if it must.
    if (posix.number() == ENOENT) return posix;

    OwnedHandle denying(open_handle(to_utf16(to), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL));
    if (!denying.is_open()) {
      // ERROR_SHARING_VIOLATION: another program has it open for writing.
      return ::GetLastError() == ERROR_SHARING_VIOLATION ? Status::error(EBUSY) : last_error();
    }
    const Result<bool> same = same_file(denying.get(), identity.value(), length);
    if (!same) return same.status();
    if (!same.value()) return Replacement::changed;
    held.close();
    static_cast<void>(denying.close());
    if (const Status replaced = replace(from, to); !replaced) return replaced;
    return Replacement::held_closed;
  }

  Status remove(const std::string& path) override {
    return ::DeleteFileW(to_utf16(path).c_str()) ? Status::ok() : last_error();
  }

  // Win32 offers no handle through which a directory's entries could be
  // flushed; NTFS journals them itself, and replace() asks MoveFileExW to
  // return only once the rename is on the disk (MOVEFILE_WRITE_THROUGH).
  Status sync_directory_of(const std::string&) override { return Status::ok(); }

  WritableFile& standard_output() override { return stdout_; }
  WritableFile& standard_error() override { return stderr_; }

  std::optional<std::string> variable(const char* name) override {
    const std::wstring wide = to_utf16(name);
    std::wstring value(256, L'\0');
    for (;;) {
      ::SetLastError(ERROR_SUCCESS);
      const DWORD n =
          ::GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (n == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      // A value that did not fit: n is the size needed, terminator included.
      if (n >= value.size()) {
        value.resize(n);
        continue;
      }
      value.resize(n);
      return to_utf8(value);
    }
  }

  std::string program_path(const char* argv0) override {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (n == 0) return argv0 != nullptr ? argv0 : "";
      // A path that filled the buffer may have been cut: try a larger one.
      if (n < path.size()) {
        path.resize(n);
        return to_utf8(path);
      }
      if (path.size() >= 32768) return argv0 != nullptr ? argv0 : "";
      path.resize(path.size() * 2);
    }
  }

  // The smaller of the physical memory available and the address space this
  // process has left.
  std::optional<std::uint64_t> available_memory() override {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return std::nullopt;
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
  }

  CalendarDate local_date() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return {now.wDay, now.wMonth, now.wYear};
  }

  // What the DOS build's handler does, on a system that has the notion: a
  // drive that is not ready fails the call instead of showing a dialog.
  void install_critical_error_handler() override {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  }

 private:
  Win32WritableFile stdout_;
  Win32WritableFile stderr_;
};

}  // namespace

// Console programs here end on Ctrl+C without signals to hold.
SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;

Env& Env::system() {
  static Win32Env env;
  return env;
}

std::size_t usable_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  std::size_t count = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
    for (; process != 0; process &= process - 1) ++count;
  }
  if (count == 0) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    count = info.dwNumberOfProcessors;
  }
  return count > 0 ? count : 1;
}

char path_separator() {
  return '\\';
}
bool is_path_separator(char c) {
  return c == '\\' || c == '/';
}

// The C runtime's argv is in the ANSI code page and loses every character
// outside it; the command line itself is UTF-16.
std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
    return args;
  }
  for (int k = 1; k < count; ++k) args.push_back(to_utf8(wide[k]));
  ::LocalFree(wide);
  return args;
}

std::string argument_in_record_bytes(std::string_view utf8) {
  const std::wstring wide = to_utf16(utf8);
  if (wide.empty()) return {};
  const UINT page = ::GetOEMCP();
  const int size = ::WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string(utf8);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                        nullptr, nullptr);
  return bytes;
}

}  // namespace orven
