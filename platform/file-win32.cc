// Files of the Win32 Env, on handles; names are UTF-16 here.
#include "platform/win32-api.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/env.h"
#include "platform/file-win32.h"
#include "platform/win32-error.h"
#include "platform/win32-utf8.h"

namespace orven::win32 {

bool is_directory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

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

namespace {

// ReadFile and WriteFile take a DWORD count: larger transfers go in pieces.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

DWORD piece(std::size_t n) {
  return static_cast<DWORD>(std::min(n, kMaxPiece));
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

}  // namespace

std::unique_ptr<ReadableFile> readable_file(HANDLE h, DWORD share) {
  return std::make_unique<Win32ReadableFile>(h, share);
}

std::unique_ptr<NewFile> writable_file(HANDLE h, FileMode mode, bool owned) {
  return std::make_unique<Win32WritableFile>(h, mode, owned);
}

std::unique_ptr<PagedFile> paged_file(HANDLE h) {
  return std::make_unique<Win32PagedFile>(h);
}

Result<bool> same_file(HANDLE h, const FileIdentity& identity, std::uint64_t length) {
  Result<BY_HANDLE_FILE_INFORMATION> info = handle_information(h);
  if (!info) return info.status();
  const std::uint64_t size =
      (std::uint64_t{info->nFileSizeHigh} << 32) | std::uint64_t{info->nFileSizeLow};
  return identity_of(*info) == identity && size == length;
}

// FILE_RENAME_INFO as FileRenameInfoEx takes it (Flags in place of
// ReplaceIfExists), and the class and flags, which older headers lack.
namespace {

struct RenameInfoEx {
  DWORD Flags;
  HANDLE RootDirectory;
  DWORD FileNameLength;
  WCHAR FileName[1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

}  // namespace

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

}  // namespace orven::win32
