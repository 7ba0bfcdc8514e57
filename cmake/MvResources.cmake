# mv_add_resources(<target> [RESOURCES <type>:<name>[:<language>]=<file> ...]
#                  [MANIFEST <file>])
# Compiles files into the target as Win32-style resources (FindResource,
# LoadResource, LoadString; see platform/win32/resources.h). A type is a
# number, an RT_ name (RT_RCDATA, RT_HTML…) or a text ("MarkupScheme",
# "REGISTRY"); a name is a number or a text; the language is a number such as
# 1041 or 0x0411, neutral when left out. "STRINGTABLE:<language>=<file>" adds
# a string table: "id<TAB>text" lines in UTF-8. A manifest holds the same
# entries one a line ('#' comments), with files relative to the manifest.
# Files are relative to the calling CMakeLists.txt. Once per target.

set(MV_RESOURCE_COMPILER ${CMAKE_CURRENT_LIST_DIR}/../platform/win32/tools/compile_resources.py)

function(mv_add_resources target)
  cmake_parse_arguments(ARG "" "MANIFEST" "RESOURCES" ${ARGN})
  set(lines "")
  set(depends "")

  macro(_mv_resource_entry entry base)
    if(NOT "${entry}" MATCHES "^([^=]+)=(.+)$")
      message(FATAL_ERROR "mv_add_resources(${target}): expected <type>:<name>[:<language>]=<file>, got '${entry}'")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" _key)
    string(STRIP "${CMAKE_MATCH_2}" _file)
    get_filename_component(_file "${_file}" ABSOLUTE BASE_DIR "${base}")
    string(APPEND lines "${_key}=${_file}\n")
    list(APPEND depends "${_file}")
  endmacro()

  foreach(entry IN LISTS ARG_RESOURCES)
    _mv_resource_entry("${entry}" "${CMAKE_CURRENT_SOURCE_DIR}")
  endforeach()
  if(ARG_MANIFEST)
    get_filename_component(manifest "${ARG_MANIFEST}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(manifest_dir "${manifest}" DIRECTORY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manifest}")
    file(STRINGS "${manifest}" manifest_lines ENCODING UTF-8)
    foreach(line IN LISTS manifest_lines)
      string(STRIP "${line}" line)
      if(line STREQUAL "" OR line MATCHES "^#")
        continue()
      endif()
      _mv_resource_entry("${line}" "${manifest_dir}")
    endforeach()
  endif()

  # Rewritten only when the list changes, so that builds stay incremental.
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.list)
  file(WRITE ${list_file}.new "${lines}")
  configure_file(${list_file}.new ${list_file} COPYONLY)

  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${MV_RESOURCE_COMPILER} --list ${list_file} --output ${output}
    DEPENDS ${MV_RESOURCE_COMPILER} ${list_file} ${depends}
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    # Nothing refers to the generated objects by name, so an archive would
    # drop them: they join every binary that links the library instead.
    add_library(${target}_resources OBJECT ${output})
    target_include_directories(${target}_resources PRIVATE ${CMAKE_SOURCE_DIR})
    target_sources(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
    target_link_libraries(${target}_resources PRIVATE mv_win32)
  else()
    target_sources(${target} PRIVATE ${output})
  endif()
endfunction()

# mv_add_version_block(<program> <description file>)
# Compiles a version description (platform/win32/tools/compile_version_block.py
# gives the format) into the program's version block, which
# GetFileVersionInfoA reads from the program file by its path.
set(MV_VERSION_BLOCK_COMPILER ${CMAKE_CURRENT_LIST_DIR}/../platform/win32/tools/compile_version_block.py)

function(mv_add_version_block target description)
  get_filename_component(description "${description}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${MV_VERSION_BLOCK_COMPILER} ${description} ${output}
    DEPENDS ${MV_VERSION_BLOCK_COMPILER} ${description}
    COMMENT "Compiling the version block of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
