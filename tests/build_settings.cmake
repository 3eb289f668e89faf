# The two build settings whose empty default follows BUILD_TESTING, each
# left empty and set ON and OFF (or to a path) with BUILD_TESTING both ON and
# OFF, configured one after another into one folder below WORK, as an
# administrator reconfigures a build: every configure must give what its own
# settings say, whatever the ones before it cached. Configuring only; what a
# configure gives is read from the definitions the sources are compiled with
# and from the install script.
cmake_minimum_required(VERSION 3.25)
# A folder of this run's own, so that two runs of the suite at once do not
# configure into each other's.
string(RANDOM LENGTH 12 run)
set(WORK "${WORK}/${run}")
file(REMOVE_RECURSE ${WORK})

set(build_helpers "${WORK}/bin/orvctl-helper-echo")
set(installed_helpers "/usr/local/libexec/orvctl-helper-echo")
set(shipped_path "/usr/local/bin:/usr/bin:/bin")
set(testbed_path "${WORK}/testbed/bin:${shipped_path}")
set(own_path "/opt/tools/bin:/bin")
set(build_folder_path "${WORK}/testbed/bin:/bin")

# The definitions spawn.cc and the commands are compiled with, read from the
# compile commands with their quotes and escapes dropped.
function(definitions out_path out_echo)
  file(READ ${WORK}/compile_commands.json commands)
  string(REPLACE "\\" "" commands "${commands}")
  string(REPLACE "\"" "" commands "${commands}")
  string(REGEX MATCH "-DORV_DEFAULT_PATH=([^ ]*) [^\n]*/src/lib/spawn\\.cc" found "${commands}")
  set(${out_path} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX MATCH "-DORV_HELPER_ECHO=([^ ]*)" found "${commands}")
  set(${out_echo} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(failures "")
# row(NAME <name> [TESTING ON|OFF] [HELPERS ON|OFF|EMPTY] [PATH <path>|EMPTY]
#     then HELPERS_FROM <echo helper> SEARCH <default path>, or FAILS <regex>)
# A setting not given is not passed: the cache keeps what the row before
# left. EMPTY passes it empty, which is also its default.
function(row)
  cmake_parse_arguments(R "" "NAME;TESTING;HELPERS;PATH;HELPERS_FROM;SEARCH;FAILS" "" ${ARGN})
  set(args "")
  if(DEFINED R_TESTING)
    list(APPEND args "-DBUILD_TESTING=${R_TESTING}")
  endif()
  foreach(setting HELPERS PATH)
    set(variable ORV_HELPERS_IN_BUILD_TREE)
    if(setting STREQUAL "PATH")
      set(variable ORV_DEFAULT_PATH)
    endif()
    if(R_${setting} STREQUAL "EMPTY")
      list(APPEND args "-D${variable}=")
    elseif(DEFINED R_${setting})
      list(APPEND args "-D${variable}=${R_${setting}}")
    endif()
  endforeach()
  file(REMOVE ${WORK}/compile_commands.json ${WORK}/cmake_install.cmake)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} ${args}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  set(what "${R_NAME} (${args})")
  string(REGEX REPLACE "[ \n]+" " " err "${err}")  # CMake wraps its messages
  if(DEFINED R_FAILS)
    if(rc EQUAL 0 OR NOT err MATCHES "${R_FAILS}")
      set(failures "${failures}\n  ${what}: should stop with \"${R_FAILS}\"; exit ${rc}: ${err}"
        PARENT_SCOPE)
    endif()
    return()
  endif()
  if(NOT rc EQUAL 0)
    set(failures "${failures}\n  ${what}: configure failed: ${err}" PARENT_SCOPE)
    return()
  endif()
  definitions(path echo)
  file(READ ${WORK}/cmake_install.cmake install_script)
  set(refuses OFF)
  if(install_script MATCHES "FATAL_ERROR[^)]*configure with -DBUILD_TESTING=OFF to install")
    set(refuses ON)
  endif()
  # A build that runs the helpers from its own folder refuses to install.
  set(should_refuse OFF)
  if(R_HELPERS_FROM STREQUAL "build_helpers")
    set(should_refuse ON)
  endif()
  if(NOT echo STREQUAL "${${R_HELPERS_FROM}}" OR NOT path STREQUAL "${${R_SEARCH}}"
     OR NOT refuses STREQUAL should_refuse)
    set(failures "${failures}\n  ${what}: echo helper '${echo}' (want ${R_HELPERS_FROM}), search \
path '${path}' (want ${R_SEARCH}), install refuses: ${refuses}" PARENT_SCOPE)
  endif()
endfunction()

# No settings at all, then only -DBUILD_TESTING=OFF: the cached empty
# defaults follow it.
row(NAME "defaults" HELPERS_FROM build_helpers SEARCH testbed_path)
row(NAME "defaults, then to install" TESTING OFF HELPERS_FROM installed_helpers SEARCH shipped_path)
row(NAME "defaults, back to tests" TESTING ON HELPERS_FROM build_helpers SEARCH testbed_path)

# Helpers: empty, ON and OFF, under each BUILD_TESTING. The tests need the
# helpers they test, so OFF with tests stops.
row(NAME "helpers empty, tests" TESTING ON HELPERS EMPTY PATH EMPTY
  HELPERS_FROM build_helpers SEARCH testbed_path)
row(NAME "helpers empty, no tests" TESTING OFF HELPERS EMPTY PATH EMPTY
  HELPERS_FROM installed_helpers SEARCH shipped_path)
row(NAME "helpers ON, tests" TESTING ON HELPERS ON HELPERS_FROM build_helpers SEARCH testbed_path)
row(NAME "helpers ON, no tests" TESTING OFF HELPERS ON
  HELPERS_FROM build_helpers SEARCH shipped_path)
row(NAME "helpers OFF, tests" TESTING ON HELPERS OFF
  FAILS "ORV_HELPERS_IN_BUILD_TREE=OFF goes with BUILD_TESTING=OFF")
row(NAME "helpers OFF, no tests" TESTING OFF HELPERS OFF
  HELPERS_FROM installed_helpers SEARCH shipped_path)
# Other spellings of the two: any false value is OFF, any true one ON.
row(NAME "helpers NO, tests" TESTING ON HELPERS NO
  FAILS "ORV_HELPERS_IN_BUILD_TREE=OFF goes with BUILD_TESTING=OFF")
row(NAME "helpers 0, no tests" TESTING OFF HELPERS 0
  HELPERS_FROM installed_helpers SEARCH shipped_path)
row(NAME "helpers YES, no tests" TESTING OFF HELPERS YES
  HELPERS_FROM build_helpers SEARCH shipped_path)

# Search path: empty, a path of one's own, and one in the build folder,
# under each BUILD_TESTING. What ships never searches its build folder.
row(NAME "path empty, tests" TESTING ON HELPERS EMPTY PATH EMPTY
  HELPERS_FROM build_helpers SEARCH testbed_path)
row(NAME "path empty, no tests" TESTING OFF PATH EMPTY
  HELPERS_FROM installed_helpers SEARCH shipped_path)
row(NAME "own path, tests" TESTING ON PATH "${own_path}"
  HELPERS_FROM build_helpers SEARCH own_path)
row(NAME "own path, no tests" TESTING OFF PATH "${own_path}"
  HELPERS_FROM installed_helpers SEARCH own_path)
row(NAME "build folder path, tests" TESTING ON PATH "${build_folder_path}"
  HELPERS_FROM build_helpers SEARCH build_folder_path)
row(NAME "build folder path, no tests" TESTING OFF PATH "${build_folder_path}"
  FAILS "names this build folder")

if(failures)
  message(FATAL_ERROR "build settings:${failures}")
endif()
file(REMOVE_RECURSE ${WORK})
