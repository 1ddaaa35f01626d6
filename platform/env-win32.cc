// Env for the Win32 console. Every call goes through the wide-character API;
// paths, names and arguments are UTF-8 inside the programs and UTF-16 here.
#include "platform/win32-api.h"

// Needs <windows.h> before it.
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/env.h"
#include "platform/file-win32.h"
#include "platform/win32-error.h"
#include "platform/win32-utf8.h"

namespace orven {

namespace {

using win32::handle_information;
using win32::identity_of;
using win32::is_directory;
using win32::kShareAll;
using win32::kShareReadWrite;
using win32::last_error;
using win32::open_failure;
using win32::open_handle;
using win32::OwnedHandle;
using win32::rename_over_open_file;
using win32::same_file;
using win32::to_utf16;
using win32::to_utf8;

class Win32Env final : public Env {
 public:
  Win32Env()
      : stdout_(win32::writable_file(::GetStdHandle(STD_OUTPUT_HANDLE), FileMode::text, false)),
        stderr_(win32::writable_file(::GetStdHandle(STD_ERROR_HANDLE), FileMode::text, false)) {}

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
    return win32::readable_file(h, share);
  }

  Result<std::unique_ptr<WritableFile>> open_write(const std::string& path,
                                                   FileMode mode) override {
    const std::wstring wide = to_utf16(path);
    const HANDLE h =
        open_handle(wide, GENERIC_WRITE, kShareAll, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return open_failure(wide);
    return std::unique_ptr<WritableFile>(win32::writable_file(h, mode, true));
  }

  // CREATE_NEW fails for every name that exists; FILE_FLAG_OPEN_REPARSE_POINT
  // keeps a link that dangles from being followed to create its target.
  Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                              NewFilePermissions) override {
    const std::wstring wide = to_utf16(path);
    const HANDLE h = open_handle(wide, GENERIC_WRITE, kShareAll, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (h == INVALID_HANDLE_VALUE) return open_failure(wide);
    return win32::writable_file(h, mode, true);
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
    return win32::paged_file(h);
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

  WritableFile& standard_output() override { return *stdout_; }
  WritableFile& standard_error() override { return *stderr_; }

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
  std::unique_ptr<NewFile> stdout_;
  std::unique_ptr<NewFile> stderr_;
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

std::string_view system_name() {
  return "Win32";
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
