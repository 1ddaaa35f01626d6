# Cross build of the Windows console programs with MinGW-w64 (Debian package
# g++-mingw-w64-x86-64-posix). The programs are linked statically, so that a
# single .exe runs on Windows (and under Wine) without any DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVEN_MINGW_TRIPLET x86_64-w64-mingw32)
# The -posix flavour: its libstdc++ has std::thread and the rest of the
# threading library, which the -win32 flavour of GCC 12 lacks.
set(CMAKE_C_COMPILER ${ORVEN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVEN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVEN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVEN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs (GoogleTest's listing of the cases included) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
