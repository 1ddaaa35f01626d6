# GoogleTest for the test programs: the installed package in a native build;
# in a cross build, where no package exists for the target system, compiled
# from the sources that Debian's googletest package puts in /usr/src.
if(CMAKE_CROSSCOMPILING)
  set(ORVEN_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH
      "GoogleTest sources for cross builds (Debian package googletest)")
  if(NOT EXISTS "${ORVEN_GOOGLETEST_SOURCES}/CMakeLists.txt")
    message(FATAL_ERROR "no GoogleTest sources in ${ORVEN_GOOGLETEST_SOURCES}: "
                        "install the Debian package googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ORVEN_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # The names that find_package(GTest) gives (newer sources define them too).
  foreach(lib gtest gtest_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
