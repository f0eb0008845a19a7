# A form edited in a layer makes the very next build compile again every
# object that includes its header, in that layer and in a layer over it; a
# header of a form included without its folder is refused when the build is
# configured, and one an older build left in a layer's autogen folder is
# removed then. Run as a script by ctest on a scratch project of two layers made
# with cmake/Layer.cmake:
#   cmake -DORVIK_ROOT=<source tree> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -DCXX=<compiler> -P test_form_rebuild.cmake
#
# The program prints the size of the form's class as each layer's object was
# compiled; the form gains a widget (one pointer), and after one build both
# objects must see the new size.

foreach(v ORVIK_ROOT WORK GENERATOR CXX)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
set(src ${WORK}/src)
set(bin ${WORK}/build)

file(WRITE ${src}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(form_rebuild LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
function(orvik_precompile target family)
endfunction()
include(${ORVIK_ROOT}/cmake/Layer.cmake)
orvik_layer(scratch_lower lower Qt6::Widgets)
orvik_layer(scratch_upper upper scratch_lower)
add_executable(probe main.cpp)
target_link_libraries(probe PRIVATE scratch_upper)
")

function(write_form labels)
  set(widgets "")
  foreach(l ${labels})
    string(APPEND widgets "  <widget class=\"QLabel\" name=\"${l}\"/>\n")
  endforeach()
  file(WRITE ${src}/app/lower/window.ui "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<ui version=\"4.0\">
 <class>Window</class>
 <widget class=\"QWidget\" name=\"Window\">
${widgets} </widget>
</ui>
")
endfunction()
write_form("one")

file(WRITE ${src}/app/lower/window.h "#pragma once
#include \"lower/ui_window.h\"
struct Window : Ui::Window {};
int LowerSees();
")
file(WRITE ${src}/app/lower/window.cpp
     "#include \"lower/window.h\"\nint LowerSees() { return sizeof(Window); }\n")
file(WRITE ${src}/app/upper/user.h "#pragma once\nint UpperSees();\n")
file(WRITE ${src}/app/upper/user.cpp "#include \"upper/user.h\"
#include \"lower/window.h\"
int UpperSees() { return sizeof(Window); }
")
file(WRITE ${src}/main.cpp "#include <cstdio>
int LowerSees();
int UpperSees();
int main() { std::printf(\"%d %d\", LowerSees(), UpperSees()); }
")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(configure)
  run(${CMAKE_COMMAND} -S ${src} -B ${bin} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX})
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(build_and_probe result)
  run(${CMAKE_COMMAND} --build ${bin})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "build failed:\n${out}")
  endif()
  run(${bin}/probe)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "probe failed: ${out}")
  endif()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

configure()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${out}")
endif()
build_and_probe(before)
if(NOT before MATCHES "^([0-9]+) ([0-9]+)$" OR NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "the layers disagree on the form before any edit: ${before}")
endif()
set(old ${CMAKE_MATCH_1})

write_form("one;two")
build_and_probe(after)
if(NOT after MATCHES "^([0-9]+) ([0-9]+)$")
  message(FATAL_ERROR "unexpected probe output: ${after}")
endif()
if(CMAKE_MATCH_1 EQUAL old OR NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "after one build the lower and upper layers see a form of "
                      "${CMAKE_MATCH_1} and ${CMAKE_MATCH_2} bytes; ${old} before the edit")
endif()

# A form's header that Qt's automatic uic left in a layer's autogen include
# folder (a build folder made before the forms had steps of their own) is
# removed when the build is configured, so no object compiles against it.
set(stale_header "#pragma once\nnamespace Ui { struct Window { char stale[4096]; }; }\n")
foreach(stale lower/ui_window.h ui_window.h)
  file(WRITE ${bin}/scratch_lower_autogen/include/${stale} "${stale_header}")
  file(WRITE ${bin}/scratch_upper_autogen/include/${stale} "${stale_header}")
endforeach()
configure()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${out}")
endif()
file(TOUCH ${src}/app/lower/window.cpp ${src}/app/upper/user.cpp)
build_and_probe(fresh)
if(NOT fresh STREQUAL after)
  message(FATAL_ERROR "after a configure over stale form headers the layers see forms of "
                      "${fresh} bytes; ${after} before")
endif()

# A bare include of a form's header is refused, naming the file.
file(WRITE ${src}/app/upper/bare.cpp "#include \"ui_window.h\"\n")
configure()
string(REGEX REPLACE "[ \n]+" " " out "${out}")  # CMake wraps its messages
if(rc EQUAL 0 OR NOT out MATCHES "upper/bare.cpp: a form's header included without its folder")
  message(FATAL_ERROR "a bare include of a form's header was not refused:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
