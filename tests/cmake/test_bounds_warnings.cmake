# An out-of-bounds index in the project's own code is warned of: a file of
# the project, compiled with the very command the build compiles one of its
# files with (its flags, its precompiled header), gets -Warray-bounds for an
# index past the end of an array. The files where the compiler's fault with
# precompiled headers has the warning turned off are only those the build
# names (cmake/Pch.cmake), and no other file of the build has it off.
#   cmake -DBUILD=<build folder> -DSOURCE=<source tree> -DQUIET=<names> -P test_bounds_warnings.cmake

cmake_policy(VERSION 3.25)

foreach(v BUILD SOURCE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not given")
  endif()
endforeach()

file(READ ${BUILD}/compile_commands.json json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(quieted "")
set(probe_command "")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  string(JSON command GET "${json}" ${i} command)
  file(RELATIVE_PATH name ${SOURCE} ${file})
  if(command MATCHES "-Wno-array-bounds")
    list(APPEND quieted ${name})
  endif()
  # The link layer's exchanges: code of the project's own, compiled -O2 with
  # the standard library precompiled.
  if(name STREQUAL "app/link/deviceexchanges.cpp")
    string(JSON probe_dir GET "${json}" ${i} directory)
    set(probe_command "${command}")
    set(probe_file "${file}")
  endif()
endforeach()

foreach(name ${quieted})
  if(NOT name IN_LIST QUIET)
    message(FATAL_ERROR "${name} is compiled without -Warray-bounds, and is not named in cmake/Pch.cmake")
  endif()
endforeach()

if(probe_command STREQUAL "")
  message(FATAL_ERROR "app/link/deviceexchanges.cpp is not in ${BUILD}/compile_commands.json")
endif()
set(work ${BUILD}/tests/bounds_warnings)
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/past.cpp "int PastTheEnd() {
    int a[2] = {1, 2};
    return a[5];
}
")
separate_arguments(args UNIX_COMMAND "${probe_command}")
list(FIND args "${probe_file}" at)
if(at LESS 0)
  message(FATAL_ERROR "the command of ${probe_file} does not name it: ${probe_command}")
endif()
list(REMOVE_AT args ${at})
list(INSERT args ${at} ${work}/past.cpp)
list(FIND args "-o" out)
math(EXPR out "${out} + 1")
list(REMOVE_AT args ${out})
list(INSERT args ${out} ${work}/past.o)
# GCC looks for an index past an array's end only when it optimises (-O2 and
# above, or -Os): a build configured without (Debug, -Og, -O1) has the probe
# compiled at -O2, the last -O of a command being the one that counts.
set(level -O0)
foreach(arg ${args})
  if(arg MATCHES "^-O")
    set(level "${arg}")
  endif()
endforeach()
if(NOT level MATCHES "^-O([2-9]|s|fast)$")
  message(STATUS "the build compiles at ${level}, where GCC looks for no index past an "
                 "array's end: the probe is compiled at -O2")
  list(APPEND args -O2)
endif()
execute_process(COMMAND ${args} WORKING_DIRECTORY ${probe_dir}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the probe did not compile:\n${err}")
endif()
if(NOT err MATCHES "-Warray-bounds")
  message(FATAL_ERROR "an index past the end of an array was not warned of:\n${args}\n${err}")
endif()
