# _orven_discover_tests(<target> <suffix> <VAR=value>...)
# Registers the GoogleTest cases of <target> with CTest when ctest starts,
# named <case><suffix>, each with the environment given. The environment is
# set by a script of our own that runs after the listing: through
# gtest_discover_tests(PROPERTIES) a list of several variables would arrive
# split, and only the first one would be set.
function(_orven_discover_tests target suffix)
  string(MAKE_C_IDENTIFIER "${target}${suffix}" id)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    TEST_SUFFIX "${suffix}" TEST_LIST orven_cases_${id})
  list(JOIN ARGN ";" environment)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${id}_environment.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"if(orven_cases_${id})
  set_tests_properties(\${orven_cases_${id}} PROPERTIES ENVIRONMENT [==[${environment}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# orven_unit_tests(<name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value>...]
#                  [HOST_ONLY])
# One GoogleTest executable per folder; each test case is registered with CTest.
# In a cross build the cases are listed and run through the target's
# CROSSCOMPILING_EMULATOR (Wine for the Windows build). HOST_ONLY tests use
# the host's test support (temporary directories, fixtures) and are left out
# of a cross build: there the programs are tested end to end instead.
function(orven_unit_tests name)
  cmake_parse_arguments(ARG "HOST_ONLY" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ORVEN_TESTS OR (ARG_HOST_ONLY AND CMAKE_CROSSCOMPILING))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orven_warnings GTest::gtest GTest::gtest_main)
  _orven_discover_tests(${name} "" TZ=UTC ${ARG_ENVIRONMENT})
endfunction()

# orven_e2e_tests(<name> SOURCES <files...> [LIBS <targets...>])
# An end-to-end test executable: it runs the programs under test as child
# processes (tests/support/program_runner.h) and is registered once per
# variant with orven_e2e_variant().
function(orven_e2e_tests name)
  if(NOT ORVEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orven_test_support orven_warnings
                        GTest::gtest GTest::gtest_main)
endfunction()

# orven_e2e_variant(<name> SUFFIX <suffix> ENVIRONMENT <VAR=value>...)
# Registers the cases of e2e executable <name> with CTest, named
# <case><suffix>, with the environment that selects the program under test
# (ORVEN_TEST_ANALYSER, ORVEN_TEST_PROFILE, ORVEN_TEST_TOOL, ORVEN_TEST_RUNNER).
function(orven_e2e_variant name)
  if(NOT ORVEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SUFFIX" "ENVIRONMENT" ${ARGN})
  _orven_discover_tests(${name} "${ARG_SUFFIX}" TZ=UTC ${ARG_ENVIRONMENT})
endfunction()

# The bin folder of the MinGW build (build/mingw/bin), whose Windows programs
# the end-to-end suites run a second time under Wine; empty: no Wine variants.
set(ORVEN_WINDOWS_BIN_DIR "" CACHE PATH "bin folder of the mingw build, for e2e tests under Wine")
set(ORVEN_WINE_RUN "${PROJECT_SOURCE_DIR}/scripts/wine-run" CACHE FILEPATH
    "runs a Windows program under Wine")

# orven_e2e_wine_variant(<name> SUFFIX <suffix> PROGRAM <VAR>=<exe name>
#                        [ENVIRONMENT <VAR=value>...])
# Like orven_e2e_variant, against a Windows program of ORVEN_WINDOWS_BIN_DIR
# run under Wine: <VAR> (ORVEN_TEST_ANALYSER or ORVEN_TEST_TOOL) is set to
# that program's path and ORVEN_TEST_RUNNER to scripts/wine-run. Does nothing
# while ORVEN_WINDOWS_BIN_DIR is empty. Example:
#   orven_e2e_wine_variant(analyser_e2e SUFFIX .orvenstn.wine
#     PROGRAM ORVEN_TEST_ANALYSER=orvenstn.exe ENVIRONMENT ORVEN_TEST_PROFILE=win32)
function(orven_e2e_wine_variant name)
  if(NOT ORVEN_TESTS OR ORVEN_WINDOWS_BIN_DIR STREQUAL "")
    return()
  endif()
  cmake_parse_arguments(ARG "" "SUFFIX;PROGRAM" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_PROGRAM MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.+)$")
    message(FATAL_ERROR "orven_e2e_wine_variant(${name}): PROGRAM <VAR>=<exe name> expected")
  endif()
  set(variable "${CMAKE_MATCH_1}")
  set(program "${ORVEN_WINDOWS_BIN_DIR}/${CMAKE_MATCH_2}")
  if(NOT EXISTS "${program}")
    message(WARNING "${program} does not exist (yet): build the mingw preset first")
  endif()
  orven_e2e_variant(${name} SUFFIX "${ARG_SUFFIX}"
    ENVIRONMENT "${variable}=${program}" "ORVEN_TEST_RUNNER=${ORVEN_WINE_RUN}" ${ARG_ENVIRONMENT})
endfunction()
