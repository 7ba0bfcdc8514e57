# Compiling the rule sources of data/ into the tables the engine loads.

set(MV_TRANSFER_RULE_COMPILER ${CMAKE_SOURCE_DIR}/data/transfer/compile_transfer_rules.py)
set(MV_TRANSFER_RULE_INPUTS
  ${CMAKE_SOURCE_DIR}/engine/analysis/data/pos_names.txt
  ${CMAKE_SOURCE_DIR}/engine/dictionary/data/japanese_categories.txt
  ${CMAKE_SOURCE_DIR}/engine/generation/transfer/data/transfer_option_bits.txt)

# mv_compile_transfer_rules(<variable> OUTPUT <file name> SOURCES <rule files…> [CPP <function>])
# Compiles the rule files (paths relative to this folder) into <build folder>/<file name>:
# the compiled table, or with CPP a C++ source whose <function>() returns its bytes.
# Sets <variable> to the output's path.
function(mv_compile_transfer_rules variable)
  cmake_parse_arguments(ARG "" "OUTPUT;CPP" "SOURCES" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT})
  set(cpp_option)
  if(ARG_CPP)
    set(cpp_option --cpp ${ARG_CPP})
  endif()
  list(GET MV_TRANSFER_RULE_INPUTS 0 categories)
  list(GET MV_TRANSFER_RULE_INPUTS 1 japanese)
  list(GET MV_TRANSFER_RULE_INPUTS 2 options)
  add_custom_command(
    OUTPUT ${output}
    COMMAND Python3::Interpreter ${MV_TRANSFER_RULE_COMPILER} --categories ${categories} --japanese ${japanese}
            --options ${options} ${cpp_option} -o ${output} ${ARG_SOURCES}
    DEPENDS ${MV_TRANSFER_RULE_COMPILER} ${MV_TABLE_TEXT_PY} ${MV_TRANSFER_RULE_INPUTS} ${ARG_SOURCES}
    COMMENT "Compiling transfer rules into ${ARG_OUTPUT}"
    VERBATIM)
  set(${variable} ${output} PARENT_SCOPE)
endfunction()

set(MV_GENERATION_COMPILER ${CMAKE_SOURCE_DIR}/data/grammar/compile_generation.py)

# mv_compile_generation_grammar(<variable> OUTPUT <file name> LISTING <rules.tsv> [CPP <function>])
# Compiles the gen/conv lines of a grammar's rule listing (written by mv_compile_grammar) into
# the generation grammar: <build folder>/<file name>, a table or with CPP a C++ source.
function(mv_compile_generation_grammar variable)
  cmake_parse_arguments(ARG "" "OUTPUT;LISTING;CPP" "" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT})
  set(cpp_option)
  if(ARG_CPP)
    set(cpp_option --cpp ${ARG_CPP})
  endif()
  set(categories ${CMAKE_SOURCE_DIR}/engine/analysis/data/pos_names.txt)
  set(codes ${CMAKE_SOURCE_DIR}/engine/generation/transfer/data/conversion_codes.txt)
  add_custom_command(
    OUTPUT ${output}
    COMMAND Python3::Interpreter ${MV_GENERATION_COMPILER} --categories ${categories} --codes ${codes}
            ${cpp_option} -o ${output} ${ARG_LISTING}
    DEPENDS ${MV_GENERATION_COMPILER} ${MV_TABLE_TEXT_PY} ${categories} ${codes} ${ARG_LISTING}
    COMMENT "Compiling generation lines into ${ARG_OUTPUT}"
    VERBATIM)
  set(${variable} ${output} PARENT_SCOPE)
endfunction()
