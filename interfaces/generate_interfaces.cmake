# mv_generate_interfaces(<sources-var> LINE <line> OUTPUT_DIR <dir> DESCRIPTIONS <file.itf>...)
# Runs the interface generator at build time for one product line. For each
# description <stem>.itf it writes <dir>/interfaces/<stem>.h, <stem>_dispatch.h
# and <stem>_dispatch.cpp, and returns their paths in <sources-var>; a target
# that lists them adds <dir> to its include path and includes
# "interfaces/<stem>.h".
include_guard(GLOBAL)

set(MV_INTERFACE_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate_interfaces.py CACHE INTERNAL "The interface generator")

function(mv_generate_interfaces out_var)
  cmake_parse_arguments(ARG "" "LINE;OUTPUT_DIR" "DESCRIPTIONS" ${ARGN})
  set(outputs)
  # A description may import another family's, so every description of the
  # folder is an input.
  get_filename_component(descriptions_dir ${MV_INTERFACE_GENERATOR} DIRECTORY)
  file(GLOB all_descriptions ${descriptions_dir}/*.itf)
  foreach(description IN LISTS ARG_DESCRIPTIONS)
    get_filename_component(description ${description} ABSOLUTE)
    get_filename_component(stem ${description} NAME_WE)
    set(files
      ${ARG_OUTPUT_DIR}/interfaces/${stem}.h
      ${ARG_OUTPUT_DIR}/interfaces/${stem}_dispatch.h
      ${ARG_OUTPUT_DIR}/interfaces/${stem}_dispatch.cpp)
    add_custom_command(
      OUTPUT ${files}
      COMMAND ${Python3_EXECUTABLE} ${MV_INTERFACE_GENERATOR}
              --line ${ARG_LINE} --out ${ARG_OUTPUT_DIR} ${description}
      DEPENDS ${description} ${all_descriptions} ${MV_INTERFACE_GENERATOR}
      COMMENT "Generating the ${stem} interfaces of the ${ARG_LINE} line"
      VERBATIM)
    list(APPEND outputs ${files})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
