// Win32 error codes in the errno numbering that Status carries, so that the
// Windows build prints the same texts and ends with the same numbers as the
// POSIX builds.
#pragma once

#include "platform/status.h"

namespace orven::win32 {

// The errno number for a Win32 error code (a DWORD); EIO for a code that
// has no closer meaning.
int errno_from_win32(unsigned long code);

// The Status of the Win32 call that just failed (GetLastError()).
Status last_error();

}  // namespace orven::win32
