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
