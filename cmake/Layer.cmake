# Every app/ folder is one static library built from all of its sources and
# forms; a new file is picked up without touching any CMakeLists.
#
# orvik_layer(<target> <folder> [<libraries beneath it>...])
#
# Sources include headers as "<folder>/<file>.h". No target sees app/ itself:
# each gets an include folder of its own in the build tree holding one link,
# <folder> -> app/<folder>, and hands it on to whoever links it. A library
# therefore sees its own folder and those of the libraries it links, and an
# include of a higher layer's header fails to compile ("No such file or
# directory"); one that climbs out with "../" is refused when the build is
# configured. The forms' generated headers are handed on the same way.
function(orvik_layer target folder)
  set(dir ${PROJECT_SOURCE_DIR}/app/${folder})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
  # One look at every file: a path that climbs out of the folder would step
  # round the include folders; forms and Qt objects need uic and moc.
  set(_qt OFF)
  foreach(f ${_src})
    if(f MATCHES "\\.ui$")
      set(_qt ON)
      continue()
    endif()
    file(STRINGS ${f} _marks REGEX "Q_OBJECT|^[ \t]*#[ \t]*include[ \t]*[\"<]\\.\\.")
    foreach(m IN LISTS _marks)
      if(m MATCHES "Q_OBJECT")
        set(_qt ON)
      else()
        message(FATAL_ERROR "${f}: include by a path that leaves its folder: ${m}")
      endif()
    endforeach()
  endforeach()
  add_library(${target} STATIC ${_src})

  set(_root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${_root})
  # Made once: a configure running beside another must not remove the link
  # the other has just made and fail on the one it then finds.
  if(NOT IS_SYMLINK ${_root}/${folder})
    file(CREATE_LINK ${dir} ${_root}/${folder} SYMBOLIC RESULT _linked)
    if(NOT IS_SYMLINK ${_root}/${folder})
      message(FATAL_ERROR "${_root}/${folder}: ${_linked}")
    endif()
  endif()
  target_include_directories(${target} PUBLIC ${_root})
  target_link_libraries(${target} PUBLIC ${ARGN})

  # A folder without forms and Qt objects (the link) needs neither.
  if(NOT _qt)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    orvik_precompile(${target} std)
    return()
  endif()
  orvik_precompile(${target} widgets)
  target_include_directories(${target} PUBLIC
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
endfunction()
