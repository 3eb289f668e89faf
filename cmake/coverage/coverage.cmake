# A coverage build (the coverage preset): gcc's --coverage on what ships and
# on the tests, every run of the programs counted, and a report of the lines
# and branches of src/ that the tests reach (cmake/coverage/report).
#
# gcov writes a process's counts only when it returns from main or calls
# exit. The programs end by _exit or by an exec, and so do the tests'
# children: in this build, and only here, those calls go through dump.c,
# which writes the counts first. The stand-ins of testbed/ share the
# support library, but they are no tests: their runs write no counts
# (uncounted.c). posix_spawn's children run nothing of ours before their
# exec; a process killed by a signal from outside loses the counts of its
# run.
if(NOT CMAKE_C_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "ORV_COVERAGE needs gcc (gcov)")
endif()
if(ORV_SANITIZE OR ORV_STATIC OR ORV_MUSL OR ORV_FUZZ)
  message(FATAL_ERROR "ORV_COVERAGE goes with none of ORV_SANITIZE, ORV_STATIC, ORV_MUSL, ORV_FUZZ")
endif()
if(NOT BUILD_TESTING OR NOT ORV_BUILD_TESTBED)
  message(FATAL_ERROR "ORV_COVERAGE measures the tests: it needs BUILD_TESTING and ORV_BUILD_TESTBED")
endif()

add_library(orv_coverage_counted OBJECT ${CMAKE_CURRENT_LIST_DIR}/dump.c)
add_library(orv_coverage_uncounted OBJECT ${CMAKE_CURRENT_LIST_DIR}/uncounted.c)

# What ships and the tests (with their drivers) are measured; every
# executable among them writes its counts at each _exit, exec and raise.
set(orv_coverage_test_binaries "")
foreach(dir src/lib src/data src/commands src/helpers tests)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${t} PRIVATE --coverage)
    elseif(type STREQUAL "EXECUTABLE")
      target_compile_options(${t} PRIVATE --coverage)
      target_link_options(${t} PRIVATE --coverage
        -Wl,--wrap=_exit -Wl,--wrap=execve -Wl,--wrap=raise)
      target_link_libraries(${t} PRIVATE orv_coverage_counted)
      set_property(TARGET ${t} PROPERTY RULE_LAUNCH_LINK
        "${CMAKE_CURRENT_LIST_DIR}/fresh-link ${CMAKE_BINARY_DIR}")
      if(t MATCHES "^orv_.*_tests$")
        list(APPEND orv_coverage_test_binaries ${t})
      endif()
    endif()
  endforeach()
endforeach()
get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/testbed PROPERTY BUILDSYSTEM_TARGETS)
foreach(t IN LISTS targets)
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${t} PRIVATE --coverage -Wl,--wrap=__gcov_init)
    target_link_libraries(${t} PRIVATE orv_coverage_uncounted)
  endif()
endforeach()

# Each run of the suite counts from zero: the counts of earlier runs (and of
# the test discovery at build time) go before the first test. A test run of
# a few tests (ctest -R) measures those tests alone.
add_test(NAME coverage_reset COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR}
  -P ${CMAKE_CURRENT_LIST_DIR}/reset.cmake)
set_tests_properties(coverage_reset PROPERTIES FIXTURES_SETUP orv_coverage)
set(include_file ${CMAKE_BINARY_DIR}/tests/coverage.cmake)
set(text "# Read by ctest after the tests are discovered: each needs the counts reset first.\n")
foreach(t IN LISTS orv_coverage_test_binaries)
  string(APPEND text "foreach(t IN LISTS ${t}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES FIXTURES_REQUIRED orv_coverage)\n"
    "endforeach()\n")
endforeach()
file(CONFIGURE OUTPUT ${include_file} CONTENT "${text}" @ONLY)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR}/tests APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})

# The report of the last run of the suite: per folder on the terminal, per
# file with the lines no test reaches in coverage.txt, and as HTML.
find_program(ORV_GCOVR gcovr)
find_program(ORV_PYTHON3 python3)
if(NOT ORV_GCOVR OR NOT ORV_PYTHON3)
  message(FATAL_ERROR "the coverage report needs gcovr and python3 (.ci/deps installs them)")
endif()
add_custom_target(coverage-report
  COMMAND ${ORV_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/report --gcovr ${ORV_GCOVR}
    --list ${CMAKE_SOURCE_DIR}/.ci/coverage-unreached ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
  USES_TERMINAL VERBATIM)
