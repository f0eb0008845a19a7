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
#
# A form's header is included by its folder too, "<folder>/ui_<form>.h", and
# made by a build step of its own that uic runs on that one form, so an
# edited form remakes its header and every object that includes it compiles
# again in that same build (Qt's automatic uic makes one step of a layer's
# forms and sources, and each edit there would compile again every object
# that includes any of its forms). A bare "ui_<form>.h" is refused: no step
# makes that name, and one an older build left in the build folder would be
# compiled against.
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
    file(STRINGS ${f} _marks
         REGEX "Q_OBJECT|^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\.|ui_)")
    foreach(m IN LISTS _marks)
      if(m MATCHES "Q_OBJECT")
        set(_qt ON)
      elseif(m MATCHES "ui_")
        message(FATAL_ERROR "${f}: a form's header included without its folder: ${m}")
      else()
        message(FATAL_ERROR "${f}: include by a path that leaves its folder: ${m}")
      endif()
    endforeach()
  endforeach()
  add_library(${target} STATIC ${_src})
  # A build folder made while Qt's automatic uic still made the forms keeps
  # its headers in the layer's autogen include folder, which comes first on
  # the include path: a form would be compiled against a header of its past.
  file(GLOB_RECURSE _stale ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include*/ui_*.h)
  if(_stale)
    file(REMOVE ${_stale})
  endif()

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
  set(_made ${CMAKE_CURRENT_BINARY_DIR}/${target}_forms)
  foreach(form IN LISTS _src)
    if(NOT form MATCHES "\\.ui$")
      continue()
    endif()
    cmake_path(RELATIVE_PATH form BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/app OUTPUT_VARIABLE _rel)
    cmake_path(GET _rel PARENT_PATH _in)
    cmake_path(GET _rel STEM _name)
    set(_header ${_made}/${_in}/ui_${_name}.h)
    add_custom_command(OUTPUT ${_header}
                       COMMAND Qt6::uic -o ${_header} ${form}
                       DEPENDS ${form} $<TARGET_FILE:Qt6::uic>
                       COMMENT "Generating ${_in}/ui_${_name}.h" VERBATIM)
    set_source_files_properties(${_header} PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE ${_header})
  endforeach()
  target_include_directories(${target} PUBLIC ${_made})
  # A source added to an existing build folder must make moc run again, but
  # its stamp only watches the files it saw last time. This list of the
  # folder's files is one of those and changes with the folder.
  list(SORT _src)
  string(JOIN "\n// " _lines ${_src})
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.h)
  file(CONFIGURE OUTPUT ${_list} CONTENT "// Files of ${target}:\n// ${_lines}\n")
  target_sources(${target} PRIVATE ${_list})
endfunction()
