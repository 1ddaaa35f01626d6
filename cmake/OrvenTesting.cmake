# orven_unit_tests(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per folder; each test case is registered with CTest.
function(orven_unit_tests name)
  if(NOT ORVEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orven_warnings GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TZ=UTC")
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_SUFFIX "${ARG_SUFFIX}"
    PROPERTIES ENVIRONMENT "TZ=UTC;${ARG_ENVIRONMENT}")
endfunction()
