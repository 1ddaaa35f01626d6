// Everything the programs do to files, the console, the process and the
// clock goes through Env, so that the rest of the code includes no system
// header and tests can replace any single operation (fail the Nth write, a
// fixed clock). Env::system() is the running platform's implementation:
// env-posix.cc or env-win32.cc.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace orven {

// How a read-only open shares the file with other programs. Each system
// grants "no restriction" in its own way.
enum class Sharing {
  compatibility,     // DOS compatibility mode
  deny_none,         // OS/2 deny-none
  share_read_write,  // Win32 FILE_SHARE_READ | FILE_SHARE_WRITE
  // Others may also rename the file, or replace it, while it is open (Win32
  // FILE_SHARE_DELETE too): the file that a rearrangement replaces.
  share_all,
};

// Text files get the platform's line ends (CR LF on Windows); binary files
// are written byte for byte.
enum class FileMode { text, binary };

// Identifies a file whatever name it is reached by (device and inode, or
// volume serial number and file index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Who owns a file and who may use it: the owner, group and permission bits
// on POSIX. Windows files take their access rights from their directory and
// have nothing of the kind to carry over (known is false there).
struct FileAccess {
  bool known = false;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t permissions = 0;  // the rwx bits of owner, group, others
  friend bool operator==(const FileAccess&, const FileAccess&) = default;
};

struct FileInfo {
  bool is_directory = false;
  bool is_regular = false;
  // The name is a symbolic link itself (only where the name was looked at
  // without following a final link: Directory::stat).
  bool is_link = false;
  // The names the file has (hard links); 1 where the system cannot say.
  std::uint64_t links = 1;
  // No write permission at all (no write bit on POSIX, the read-only
  // attribute on Windows). The owner's privileges do not matter.
  bool read_only = false;
  std::uint64_t size = 0;
  FileIdentity identity;
  FileAccess access;
};

// Today as the system's clock gives it, in the local time zone; the
// programs turn it into the dates of their own calendars.
struct CalendarDate {
  int day = 0;    // 1 to 31
  int month = 0;  // 1 to 12
  int year = 0;   // full year
};

// How much of a view is read: a mapping read all over is best made whole at
// once, one read in a few places is not.
enum class ViewReads { few, all_over };

// The bytes of an open file at any position, for reports that print the
// records again in an order of their own. Its calls may be made on several
// threads at once.
class FileView {
 public:
  virtual ~FileView() = default;
  // The n bytes at offset, which lie inside the length the view was made
  // for: in place where the file is mapped, else read into scratch (n
  // bytes). Null when they cannot be had (status() says why).
  virtual const std::uint8_t* bytes(std::uint64_t offset, std::size_t n, std::uint8_t* scratch) = 0;
  // A hint that the n bytes at each of the offsets are asked for soon: a
  // mapped view has the processor fetch them meanwhile, all of them at once.
  virtual void prefetch(std::span<const std::uint64_t>, std::size_t) {}
  // A hint that the n bytes at offset are read soon, from any thread: a
  // view read all over but mapped page by page maps them now, on the
  // thread that asks.
  virtual void map_ahead(std::uint64_t, std::size_t) {}
  // Ok while every byte handed out was the file's. A mapped file that was
  // cut meanwhile hands out zeros where it ended: the caller asks here
  // after using them, and the failure (EIO) stays.
  virtual Status status() = 0;
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to n bytes; fewer only at the end of the file, 0 there.
  virtual Result<std::size_t> read(void* buffer, std::size_t n) = 0;
  // Moves the position of read() to offset. ENOTSUP where the file has no
  // positions.
  virtual Status seek(std::uint64_t) { return Status::error(ENOTSUP); }
  // The same open file once more (whatever its name names now), with a
  // position of its own, so that threads can read it side by side.
  // ENOTSUP where the system cannot open it again so.
  virtual Result<std::unique_ptr<ReadableFile>> reopen() { return Status::error(ENOTSUP); }
  // Access to the first length bytes at any position, for as long as the
  // view lives (closing the file does not end it).
  virtual Result<std::unique_ptr<FileView>> view(std::uint64_t, ViewReads) {
    return Status::error(ENOTSUP);
  }
  Result<std::unique_ptr<FileView>> view(std::uint64_t length) {
    return view(length, ViewReads::all_over);
  }
  // The length of the file now.
  virtual Result<std::uint64_t> length() = 0;
  virtual Result<FileIdentity> identity() = 0;
  // A regular file, not a FIFO, socket or device: only such a file is read
  // as a statistics file.
  virtual bool is_regular() const { return true; }
  // An exclusive advisory lock for as long as the file is open; fails at
  // once (does not wait) when another program holds one.
  virtual Status lock() = 0;
  // Closes the file now, and its lock goes with it; later calls fail with
  // EBADF. Destroying the object closes it too.
  virtual void close() = 0;
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all n bytes or fails.
  virtual Status write(const void* data, std::size_t n) = 0;
  // Flushes the file's data to the disk.
  virtual Status sync() = 0;
  // Closes the file; a failure here is a failed write. Destroying an open
  // file closes it and ignores the result.
  virtual Status close() = 0;
  virtual Result<FileIdentity> identity() = 0;
  // Cuts a regular file to length 0; a device or FIFO has nothing to cut.
  virtual Status truncate() { return Status::error(ENOTSUP); }
};

// A file that this program created under a name that nothing had (the work
// file that takes the place of ORVEN.STA, temporaries): it can be locked as
// the file it replaces is, and given that file's owner and permissions.
class NewFile : public WritableFile {
 public:
  // An exclusive advisory lock until the file is closed, as
  // ReadableFile::lock(); fails at once when another program holds one.
  virtual Status lock() = 0;
  // Gives the file the owner, group and permission bits of `access`. The
  // owner and group are changed only where they differ, which needs the
  // privilege to give a file away (EPERM without it); the permissions are
  // set even then. Nothing to do where access is not known.
  virtual Status take_access(const FileAccess& access) = 0;
  // Gives the file the extended attributes of from's file, its access
  // control lists among them, after take_access(). Ok where the system
  // has none.
  virtual Status take_attributes(ReadableFile&) { return Status::ok(); }
};

// The permissions a NewFile starts with.
enum class NewFilePermissions {
  usual,       // those of any new file (less the umask on POSIX)
  owner_only,  // nobody else may open it until take_access() says otherwise
};

// What becomes of a paged file's name.
enum class PagedLifetime {
  kept,              // the file stays when it is closed
  removed_at_close,  // gone when closed or when the program ends, however
                     // it ends (a kill included)
};

// How Env::replace_held ended, when no system call failed.
enum class Replacement {
  // Replaced; held still has the old file open, so records appended to it
  // at the last moment can be read from it.
  held_still_open,
  // Replaced; held was closed first.
  held_closed,
  // Not replaced: the name no longer names held's file, or its length
  // changed (another program appended records).
  changed,
};

// A file read and written at explicit positions (the record store's swap file).
class PagedFile {
 public:
  virtual ~PagedFile() = default;
  // Reads exactly n bytes at offset; a short read is a failure (EIO).
  virtual Status read_at(std::uint64_t offset, void* buffer, std::size_t n) = 0;
  virtual Status write_at(std::uint64_t offset, const void* data, std::size_t n) = 0;
  virtual Status sync() = 0;
  virtual Status close() = 0;
};

// Removes a temporary file of this program's when a signal that ends the
// program (SIGTERM, SIGINT, SIGHUP on POSIX) arrives while it is armed;
// the program then ends with that signal's status, as it would have without
// it. Destroying it disarms it. A no-op where the system has no such
// signals.
class SignalRemoval {
 public:
  virtual ~SignalRemoval() = default;
  virtual void disarm() = 0;
};

// While it lives, the signals that end the program wait: a step that makes
// a temporary permanent (a rename) and the disarming of its removal happen
// together or not at all. A waiting signal takes effect when it ends.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// A directory opened once: on POSIX every name below is looked up in it by
// its descriptor, whatever its path names later (a link on the way that is
// switched meanwhile changes nothing); elsewhere the names are joined to
// its path. Names are single names, without a separator.
class Directory {
 public:
  virtual ~Directory() = default;
  // The name itself: a final symbolic link is not followed (is_link) where
  // the system has them.
  virtual Result<FileInfo> stat(const std::string& name) = 0;
  // Env::open_read in this directory; a final symbolic link is not followed
  // (ELOOP) where the system has them.
  virtual Result<std::unique_ptr<ReadableFile>> open_read(const std::string& name,
                                                          Sharing sharing) = 0;
  // Env::create_new in this directory.
  virtual Result<std::unique_ptr<NewFile>> create_new(const std::string& name, FileMode mode,
                                                      NewFilePermissions permissions) = 0;
  // Env::replace_held in this directory, where from must also still name
  // the file that `work` has open (Replacement::changed otherwise).
  virtual Result<Replacement> replace_held(const std::string& from, WritableFile& work,
                                           const std::string& to, ReadableFile& held,
                                           std::uint64_t length) = 0;
  // Removes the name (a link itself, never what it points to).
  virtual Status remove(const std::string& name) = 0;
  // Makes the changes of its entries durable (a no-op where the system does
  // that itself).
  virtual Status sync() = 0;
  // A SignalRemoval of the name in this directory.
  virtual std::unique_ptr<SignalRemoval> remove_on_signal(const std::string& name) = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The running platform.
  static Env& system();

  // --- files ---
  // The access test of the file search: passes for every name that exists,
  // directories included, as the DOS access test for reading does; a missing
  // permission is reported by the open that follows.
  virtual bool exists(const std::string& path) = 0;
  // True for an existing directory that the program may enter.
  virtual bool can_enter_directory(const std::string& path) = 0;
  virtual Result<FileInfo> stat(const std::string& path) = 0;
  // Opens an existing file for reading in binary mode. A directory fails
  // with EISDIR.
  virtual Result<std::unique_ptr<ReadableFile>> open_read(const std::string& path,
                                                          Sharing sharing) = 0;
  // Opens the file for writing, creating it where it is missing, without
  // cutting it: the caller first checks what it is by identity(), then
  // truncate()s it. Links are followed.
  virtual Result<std::unique_ptr<WritableFile>> open_write(const std::string& path,
                                                           FileMode mode) = 0;
  // Creates a file under a name that nothing has, not even a symbolic link
  // (EEXIST otherwise), for writing, with the permissions that `permissions`
  // asks for (POSIX; Windows files take their directory's).
  virtual Result<std::unique_ptr<NewFile>> create_new(const std::string& path, FileMode mode,
                                                      NewFilePermissions permissions) = 0;
  // Creates a file for reading and writing at positions, under a name that
  // nothing has (EEXIST otherwise, a symbolic link included).
  virtual Result<std::unique_ptr<PagedFile>> create_paged(const std::string& path,
                                                          PagedLifetime lifetime) = 0;
  // The path of the file itself when path is a symbolic link (or another
  // kind of link the system follows), else path unchanged.
  virtual Result<std::string> resolve_links(const std::string& path) = 0;
  // Renames from to to, replacing an existing to in one step: at every
  // moment to names either the old or the new file. Windows refuses (EACCES)
  // while to is open anywhere, in this process too: close it first.
  virtual Status replace(const std::string& from, const std::string& to) = 0;
  // Renames from over to in one step, as replace(), where `held` is the file
  // that to names, opened with Sharing::share_all and locked by this
  // program, and not to be replaced if it changed: right before the rename,
  // to must still name the file that held has open, `length` bytes long.
  // from and to lie in one directory. POSIX keeps held open and
  // locked through the check and the rename. Windows does so where the file
  // system renames over an open file (NTFS, Windows 10 1709 and later);
  // elsewhere (Wine, FAT) it shuts out writers for the check, closes held
  // and renames at once: a writer that has the file open fails it with
  // EBUSY.
  virtual Result<Replacement> replace_held(const std::string& from, const std::string& to,
                                           ReadableFile& held, std::uint64_t length) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Makes the directory entry changes of the directory that holds path
  // durable (a no-op where the system does that itself).
  virtual Status sync_directory_of(const std::string& path) = 0;
  // The directory at path ("" the current one), opened once for the steps
  // that follow. By default its names are joined to path and handed to the
  // calls above.
  virtual Result<std::unique_ptr<Directory>> open_directory(const std::string& path);
  // A SignalRemoval of the file at path; by default one that does nothing.
  virtual std::unique_ptr<SignalRemoval> remove_on_signal(const std::string& path);

  // --- console ---
  // Standard output and standard error as text streams (unbuffered here:
  // callers buffer).
  virtual WritableFile& standard_output() = 0;
  virtual WritableFile& standard_error() = 0;

  // --- process ---
  // The value of an environment variable, or nothing when it is not set.
  virtual std::optional<std::string> variable(const char* name) = 0;
  // The full path of the running program; argv0 where the system cannot say.
  virtual std::string program_path(const char* argv0) = 0;

  // Bytes of memory the program can still allocate: the smaller of what the
  // system has available and what the process's address-space limit leaves;
  // nothing when neither can be learnt.
  virtual std::optional<std::uint64_t> available_memory() = 0;

  // --- clock ---
  virtual CalendarDate local_date() = 0;

  // Makes disk and device errors fail the call that met them instead of
  // asking the operator (the DOS critical-error prompt).
  virtual void install_critical_error_handler() = 0;
};

// Creates name in place (an Env or a Directory: create_new()) and arms its
// removal by a signal that ends the program in removal, with the signals
// held in between: one that came after the creation and before the arming
// would leave the file behind.
template <class Place>
Result<std::unique_ptr<NewFile>> create_removed_on_signal(Place& place, const std::string& name,
                                                          FileMode mode,
                                                          NewFilePermissions permissions,
                                                          std::unique_ptr<SignalRemoval>& removal) {
  const SignalsHeld held;
  Result<std::unique_ptr<NewFile>> created = place.create_new(name, mode, permissions);
  if (created) removal = place.remove_on_signal(name);
  return created;
}

// The processors this program may run on (its affinity, where the system
// has one), at least 1.
std::size_t usable_processors();

// The system the programs were built for, as --version names it: "POSIX"
// or "Win32".
std::string_view system_name();

// --- path conventions of the platform ---
// The separator that joins a directory and a name ("/" on POSIX, "\" on Windows).
char path_separator();
// True for every character that ends a directory part of a path.
bool is_path_separator(char c);

// The program's arguments after its name, as UTF-8 texts on every system.
std::vector<std::string> program_arguments(int argc, char** argv);

// An argument's text as the bytes that ORVEN.STA holds: the area tags are
// in the node's DOS code page, so on Windows a mask from the command line
// (UTF-8, from the wide arguments) is converted to the console's OEM code
// page (GetOEMCP), a character it lacks becoming "?". POSIX arguments are
// bytes already and stay as they are. Paths are never converted.
std::string argument_in_record_bytes(std::string_view utf8);

}  // namespace orven
