/*
 * Carries a failed Win32 call to a Status and a Status to its text. last_error() reads the calling
 * thread's error code, errno_from_win32() folds it into an errno number, and text() later words
 * that number from its own table without asking the system. The folding loses detail: several
 * codes share a number, and the Win32 code itself is not kept. The next Win32 call may overwrite
 * the thread's code, so last_error() has to come directly after the call that failed.
 */
#include "platform/win32-error.h"

#include "platform/win32-api.h"

#include <cerrno>

namespace orven {

// MinGW's errno.h agrees with glibc's numbering from 1 to 34, and only those
// numbers are produced here; a message or exit status built from them is the
// same in every build.
static_assert(ENOENT == 2 && EIO == 5 && EBADF == 9 && EAGAIN == 11 && ENOMEM == 12 &&
              EACCES == 13 && EEXIST == 17 && EXDEV == 18 && ENOTDIR == 20 && EISDIR == 21 &&
              EINVAL == 22 && EMFILE == 24 && ENOSPC == 28 && EROFS == 30 && EPIPE == 32);

// The C runtime's strerror words several of these differently ("I/O error",
// "Not enough space"); the programs print glibc's texts on every system.
std::string Status::text() const {
  switch (number_) {
    // A failure made by Status::own() has number 0 as well and would read "Success" here;
    // has_reason() tells whether this text applies.
    case 0:
      return "Success";
    case EPERM:
      return "Operation not permitted";
    case ENOENT:
      return "No such file or directory";
    case EINTR:
      return "Interrupted system call";
    case EIO:
      return "Input/output error";
    case ENXIO:
      return "No such device or address";
    case E2BIG:
      return "Argument list too long";
    case ENOEXEC:
      return "Exec format error";
    case EBADF:
      return "Bad file descriptor";
    case ECHILD:
      return "No child processes";
    case EAGAIN:
      return "Resource temporarily unavailable";
    case ENOMEM:
      return "Cannot allocate memory";
    case EACCES:
      return "Permission denied";
    case EBUSY:
      return "Device or resource busy";
    case EEXIST:
      return "File exists";
    case EXDEV:
      return "Invalid cross-device link";
    case ENODEV:
      return "No such device";
    case ENOTDIR:
      return "Not a directory";
    case EISDIR:
      return "Is a directory";
    case EINVAL:
      return "Invalid argument";
    case ENFILE:
      return "Too many open files in system";
    case EMFILE:
      return "Too many open files";
    case EFBIG:
      return "File too large";
    case ENOSPC:
      return "No space left on device";
    case ESPIPE:
      return "Illegal seek";
    case EROFS:
      return "Read-only file system";
    case EPIPE:
      return "Broken pipe";
    default:
      return "Unknown error " + std::to_string(number_);
  }
}

namespace win32 {

// The parameter is the plain type behind DWORD, which keeps <windows.h> out of the header.
int errno_from_win32(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    // The end of a directory listing becomes ENOENT too, so code that must tell it from a missing
    // directory has to look at the Win32 code before converting.
    case ERROR_NO_MORE_FILES:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    // A file that another process holds open thus reads "Permission denied", the same as one whose
    // access rights refuse the caller.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_CANNOT_MAKE:
    case ERROR_DRIVE_LOCKED:
    case ERROR_NOT_LOCKED:
    case ERROR_LOCK_FAILED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FAIL_I24:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_TARGET_HANDLE:
    case ERROR_DIRECT_ACCESS_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NOT_ENOUGH_QUOTA:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_BROKEN_PIPE:
    // Despite its name, this is the code for a pipe that is being closed.
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    default:
      return EIO;
  }
}

Status last_error() {
  const DWORD code = ::GetLastError();
  // Number 0 with kind 0 would count as success, so a call that failed without setting a code is
  // reported as EIO.
  return Status::error(code == ERROR_SUCCESS ? EIO : errno_from_win32(code));
}

}  // namespace win32
}  // namespace orven
