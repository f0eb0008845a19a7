# The compiler cache serves a file compiled with a precompiled header in one
# tree from an entry another tree in another folder made, even when the
# second tree precompiled its header anew (GCC's precompiled header then
# differs byte for byte): two trees in a scratch folder, a private cache,
# each tree's header precompiled and a file compiled with it through the
# build's launcher, the second tree's header remade past the cache.
#   cmake -DLAUNCHER=<script> -DCCACHE=<ccache> -DCXX=<compiler> -DWORK=<folder>
#         -P test_compiler_cache.cmake

cmake_policy(VERSION 3.25)

foreach(v LAUNCHER CCACHE CXX WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
set(ENV{CCACHE_DIR} ${WORK}/cache)
unset(ENV{CCACHE_LOGFILE})
unset(ENV{CCACHE_RECACHE})

function(run dir)
  execute_process(COMMAND sh ${LAUNCHER} ${CCACHE} ${ARGN} WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}")
  endif()
endfunction()

function(direct_hits out)
  execute_process(COMMAND ${CCACHE} --print-stats OUTPUT_VARIABLE stats RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT stats MATCHES "direct_cache_hit\t([0-9]+)")
    message(FATAL_ERROR "no statistics from ${CCACHE}:\n${stats}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Trees whose paths differ in length, as clones in other folders do.
foreach(tree first second-tree)
  set(root ${WORK}/${tree})
  file(WRITE ${root}/build/pch.hxx "#include <string>\n#include <vector>\n")
  file(WRITE ${root}/src/use.cpp
       "int Size() { std::vector<std::string> v{\"a\", \"bc\"}; return int(v[1].size()); }\n")
  if(tree STREQUAL "second-tree")
    set(ENV{CCACHE_RECACHE} 1)
  endif()
  run(${root}/build ${root} ${CXX} -O2 -g -std=c++20 -x c++-header -MD -MF pch.hxx.gch.d
      -o pch.hxx.gch -c ${root}/build/pch.hxx)
  unset(ENV{CCACHE_RECACHE})
  execute_process(COMMAND ${CCACHE} --zero-stats OUTPUT_QUIET)
  run(${root}/build ${root} ${CXX} -O2 -g -std=c++20 -Winvalid-pch -include ${root}/build/pch.hxx
      -MD -MF use.o.d -o use.o -c ${root}/src/use.cpp)
  direct_hits(hits)
endforeach()

file(SHA256 ${WORK}/first/build/pch.hxx.gch one)
file(SHA256 ${WORK}/second-tree/build/pch.hxx.gch two)
if(one STREQUAL two)
  message(STATUS "the two precompiled headers came out the same")
endif()
if(NOT hits EQUAL 1)
  message(FATAL_ERROR "the second tree's file was compiled again, not taken from the cache")
endif()
