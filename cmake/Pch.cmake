# Precompiled headers. Parsing the standard library, Qt and GoogleTest takes a
# large share of every source file's compile time. Targets compiled with the
# same flags form a family: its first target precompiles the family's headers
# and the others reuse that result, so each family's headers are parsed once
# per build. Only system headers go in: a project header in a precompiled
# header would let a file compile without including what it uses, and a
# change to it would rebuild everything.
#
# orvik_precompile(<target> <family>), family one of:
#   std      the standard library (the link, the simulator)
#   grafon   std and Qt's core and painting (the library)
#   widgets  grafon and Qt's widgets (the app's layers)
#   tests    widgets, QTest and GoogleTest (the test programs)

set(ORVIK_PCH_std
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <ctime> <deque> <filesystem> <fstream> <functional> <limits> <map> <memory>
    <mutex> <optional> <set> <span> <string> <string_view> <system_error> <thread> <utility>
    <vector>)
set(ORVIK_PCH_grafon ${ORVIK_PCH_std}
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
    <QtGui/QColor> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage> <QtGui/QPainter>
    <QtGui/QPen>)
set(ORVIK_PCH_widgets ${ORVIK_PCH_grafon}
    <QtCore/QPointer> <QtCore/QTimer> <QtGui/QKeyEvent> <QtGui/QMouseEvent>
    <QtWidgets/QApplication> <QtWidgets/QComboBox> <QtWidgets/QDialog>
    <QtWidgets/QHBoxLayout> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
    <QtWidgets/QMessageBox> <QtWidgets/QPushButton> <QtWidgets/QTableWidget>
    <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)
set(ORVIK_PCH_tests ${ORVIK_PCH_widgets} <QtTest/QTest> <gtest/gtest.h>)

# GCC 12 does not keep, for code it takes from a precompiled header, what
# "#pragma GCC diagnostic" turned off in that header. libstdc++ turns
# -Warray-bounds, -Wstringop-overflow and -Wstringop-overread off around
# char_traits' copy, where GCC reports out-of-bounds copies in std::string
# moves that cannot happen; with the standard library precompiled, those
# false reports come back in some files that join strings. The fault is shown
# on a header of four lines when the build is configured. A compiler that
# shows it gets those three warnings turned off only in the files below,
# where it reports the false copies, so that an out-of-bounds index anywhere
# else in the project is still warned of (tests/cmake/test_bounds_warnings.cmake
# checks both). A file that newly shows the fault joins the list.
#
# The sanitizer builds compile no file the normal build does not, and are
# there for what the sanitizers find when the tests run: their -O1 and
# instrumentation move GCC's object-size reports to other files, so they turn
# the three warnings off in every file.
set(ORVIK_PCH_QUIET_FILES
    app/surveycalibration/calibrationbuttons.cpp)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT DEFINED ORVIK_PCH_DROPS_PRAGMAS)
  set(_dir ${CMAKE_BINARY_DIR}/CMakeFiles/orvik_pch_pragmas)
  file(WRITE ${_dir}/quiet.h "#pragma GCC diagnostic push
#pragma GCC diagnostic ignored \"-Warray-bounds\"
inline int At(const int* a, int i) { return a[i]; }
#pragma GCC diagnostic pop
")
  file(WRITE ${_dir}/use.cpp "int Past() { int a[2] = {1, 2}; return At(a, 5); }\n")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -O2 -Warray-bounds -x c++-header quiet.h
                          -o quiet.h.gch
                  WORKING_DIRECTORY ${_dir} RESULT_VARIABLE _made OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -O2 -Werror=array-bounds -include quiet.h
                          -c use.cpp -o use.o
                  WORKING_DIRECTORY ${_dir} RESULT_VARIABLE _used OUTPUT_QUIET ERROR_QUIET)
  if(_made EQUAL 0 AND NOT _used EQUAL 0)
    set(ORVIK_PCH_DROPS_PRAGMAS ON CACHE INTERNAL "The compiler drops diagnostic pragmas of a PCH")
  else()
    set(ORVIK_PCH_DROPS_PRAGMAS OFF CACHE INTERNAL "The compiler drops diagnostic pragmas of a PCH")
  endif()
endif()
set(ORVIK_PCH_QUIET_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
if(ORVIK_PCH_DROPS_PRAGMAS AND ORVIK_SANITIZE)
  add_compile_options(${ORVIK_PCH_QUIET_OPTIONS})
endif()

# Turns the three warnings off in the files of ORVIK_PCH_QUIET_FILES, once
# every folder that builds them has been added.
function(orvik_quiet_pch_files)
  if(NOT ORVIK_PCH_DROPS_PRAGMAS OR ORVIK_SANITIZE)
    return()
  endif()
  foreach(file ${ORVIK_PCH_QUIET_FILES})
    get_filename_component(folder ${PROJECT_SOURCE_DIR}/${file} DIRECTORY)
    # The folder whose CMakeLists.txt names the file: the nearest above it
    # that has one.
    while(NOT EXISTS ${folder}/CMakeLists.txt)
      get_filename_component(folder ${folder} DIRECTORY)
    endwhile()
    set_property(SOURCE ${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${folder}
                 APPEND PROPERTY COMPILE_OPTIONS ${ORVIK_PCH_QUIET_OPTIONS})
  endforeach()
endfunction()

function(orvik_precompile target family)
  get_property(owner GLOBAL PROPERTY ORVIK_PCH_OWNER_${family})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ORVIK_PCH_${family}})
    set_property(GLOBAL PROPERTY ORVIK_PCH_OWNER_${family} ${target})
  endif()
endfunction()
