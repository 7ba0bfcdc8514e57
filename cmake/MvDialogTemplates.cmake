# mv_dialog_templates(<variable> (FUNCTION <name> | REGISTER) SOURCES <dialogs.txt>… OUTPUT <file name>)
# Generates the dialog templates of the sources (format: see
# clientbase/qt/data/framework_dialogs.txt) into a C++ source under
# generated/<folder>/ and sets <variable> to it. FUNCTION makes
# `const DialogTemplateTable& <name>()`; REGISTER makes the templates known
# when the program starts: add the source to the program itself.

set(MV_DIALOG_TEMPLATE_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/../clientbase/qt/generate_dialog_templates.py)

function(mv_dialog_templates variable)
  cmake_parse_arguments(ARG "REGISTER" "FUNCTION;OUTPUT" "SOURCES" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(output ${CMAKE_BINARY_DIR}/generated/${folder}/${ARG_OUTPUT})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_REGISTER)
    set(mode --register)
  else()
    set(mode --function ${ARG_FUNCTION})
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/${folder}
    COMMAND Python3::Interpreter ${MV_DIALOG_TEMPLATE_GENERATOR} ${mode} ${ARG_SOURCES} ${output}
    DEPENDS ${MV_DIALOG_TEMPLATE_GENERATOR} ${MV_TABLE_TEXT_PY} ${ARG_SOURCES}
    COMMENT "Generating the dialog templates ${ARG_OUTPUT}"
    VERBATIM)
  set(${variable} ${output} PARENT_SCOPE)
endfunction()
