// <windows.h> as the platform layer includes it: without the min and max
// macros and the rarely used parts. (libstdc++ for MinGW may define NOMINMAX.)
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
