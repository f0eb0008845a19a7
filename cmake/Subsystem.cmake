# Every app/ folder is one static library built from all of its sources and
# forms; a new file is picked up without touching any CMakeLists.
function(orvik_subsystem target dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
  if(NOT _src)
    set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${_src})
  # Forms' generated headers are included by the form headers, which other
  # subsystems and the tests include too.
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app
                             ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
  set_target_properties(${target} PROPERTIES AUTOUIC_SEARCH_PATHS ${dir})
  # A form or source added to an existing build folder must make moc and uic
  # run again, but their stamp only watches the files it saw last time. This
  # list of the folder's files is one of those and changes with the folder.
  list(SORT _src)
  string(JOIN "\n// " _lines ${_src})
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.h)
  file(CONFIGURE OUTPUT ${_list} CONTENT "// Files of ${target}:\n// ${_lines}\n")
  target_sources(${target} PRIVATE ${_list})
  target_link_libraries(${target} PUBLIC grafon Qt6::Widgets Qt6::PrintSupport
                        Threads::Threads ${ARGN})
endfunction()
