# Helpers shared by every module's CMakeLists.txt.

set(MV_WARNINGS -Wall -Wextra)
# GCC 12 with optimisation reports overlapping copies inside libstdc++'s own
# "literal" + std::string&& (a known false positive of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND MV_WARNINGS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-restrict>)
endif()
if(MV_WERROR)
  list(APPEND MV_WARNINGS -Werror)
endif()

if(MV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(MV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT MV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "MV_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Fuzz builds instrument every library for libFuzzer's coverage feedback;
# only the fuzz targets themselves link the fuzzer's main.
if(MV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MV_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(mv_add_module dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# mv_library(<name> SOURCES ... [DEPS ...] [SHARED])
# A module library; every header is included from the repository root
# ("platform/win32/types.h").
function(mv_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${MV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# mv_program(<name> SOURCES ... [DEPS ...]): a program in <build>/bin.
function(mv_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${MV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# mv_use_program_allocator(<program>): links the program against jemalloc,
# which keeps the engine's many short-lived parse buffers cheaper than the C
# library's allocator. Only programs take it: the engine libraries are also
# loaded into other hosts and must leave the allocator to them. The sanitizers
# bring their own allocator, so those builds keep it.
find_library(MV_JEMALLOC NAMES jemalloc)
function(mv_use_program_allocator program)
  if(NOT MV_JEMALLOC OR NOT MV_SANITIZE STREQUAL "" OR MV_FUZZ)
    return()
  endif()
  # First among the program's libraries, and kept although the program calls
  # none of its functions by name.
  target_link_options(${program} BEFORE PRIVATE
    "LINKER:--push-state,--no-as-needed" ${MV_JEMALLOC} "LINKER:--pop-state")
  # How long it keeps pages freed (program_allocator_options.cpp).
  target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/program_allocator_options.cpp)
endfunction()

# mv_test(<name> [TEST_PREFIX <prefix>] [OUTSIDE_PROGRAM <program>] [DESKTOP] SOURCES ... [DEPS ...]): one GoogleTest
# program per module. Each test case runs in its own process with its own
# temporary folder and registry (see testsupport/), so ctest -j runs them side
# by side. A prefix keeps apart the CTest names of two programs built from the
# same test sources.
function(mv_test name)
  cmake_parse_arguments(ARG "DESKTOP" "TEST_PREFIX;OUTSIDE_PROGRAM;DESKTOP_TESTS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests that start a heavy outside program (an office) take a slot of that
  # program: tools/test lets as many run at once as the machine has room for.
  # They carry the label "outside" (such a program can die under them for
  # reasons of its own, so the test run gives their failures a second try) and
  # a high cost, so that they start first and the quick tests fill the gaps.
  # DESKTOP: the program shows its windows on a display of the test's own and
  # the test clicks them as a user does; such tests also carry "desktop".
  # DESKTOP_TESTS <regex>: only the tests whose names match do.
  set(lock_property "")
  if(ARG_OUTSIDE_PROGRAM)
    set(lock_property RESOURCE_GROUPS "${ARG_OUTSIDE_PROGRAM}:1" LABELS outside COST 1000)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${MV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} mv_testsupport GTest::gmock)
  file(RELATIVE_PATH source_rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  mv_use_build_folders(${name} "${source_rel}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_TEST_PREFIX}" TEST_LIST ${name}_TESTS
                       PROPERTIES ENVIRONMENT "MV_BINARY_DIR=${CMAKE_BINARY_DIR}" ${lock_property})
  if(ARG_DESKTOP OR ARG_DESKTOP_TESTS)
    if(NOT ARG_DESKTOP_TESTS)
      set(ARG_DESKTOP_TESTS ".")
    endif()
    # Read after the discovered tests (a list value cannot pass through the
    # discovery's properties).
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_desktop_labels.cmake)
    file(WRITE ${labels_file}
         "foreach(test IN LISTS ${name}_TESTS)\n"
         "  if(test MATCHES \"${ARG_DESKTOP_TESTS}\")\n"
         "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"outside;desktop\")\n"
         "  endif()\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# mv_use_build_folders(<target> <test folder relative to the root>): MV_BINARY_DIR,
# MV_SOURCE_DIR and MV_TEST_SOURCE_DIR found at run time (testsupport/build_folders.h),
# so that the compile commands are the same in every clone.
function(mv_use_build_folders target source_rel)
  target_compile_definitions(${target} PRIVATE MV_TEST_SOURCE_REL="${source_rel}")
  target_compile_options(${target} PRIVATE -include testsupport/build_folders.h)
  target_link_libraries(${target} PRIVATE mv_testsupport_tools)
endfunction()

# mv_benchmark(<name> SOURCES ... [DEPS ...])
function(mv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${MV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

include(GoogleTest)

# Adds every sub-folder of the current folder that has a CMakeLists.txt.
function(mv_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/MvResources.cmake)

# The module every table generator imports: its changes regenerate the tables.
set(MV_TABLE_TEXT_PY ${CMAKE_SOURCE_DIR}/tools/tables/table_text.py)

# mv_generate_table(<variable> SCRIPT <script.py> [ARGS <words…>] DATA <table files…> OUTPUT <file name>
#                   COMMENT <text>)
# Runs a table generator (a path from this folder) as "script args… data…
# output" at build time and sets <variable> to the generated source under
# generated/<folder>/.
function(mv_generate_table variable)
  cmake_parse_arguments(ARG "" "SCRIPT;OUTPUT;COMMENT" "DATA;ARGS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(output ${CMAKE_BINARY_DIR}/generated/${folder}/${ARG_OUTPUT})
  list(TRANSFORM ARG_DATA PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/${folder}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SCRIPT} ${ARG_ARGS} ${ARG_DATA} ${output}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SCRIPT} ${MV_TABLE_TEXT_PY} ${ARG_DATA}
    COMMENT ${ARG_COMMENT}
    VERBATIM)
  set(${variable} ${output} PARENT_SCOPE)
endfunction()

# mv_compile_grammar(<variable> FUNCTION <C++ function> SOURCE <grammar file>)
# Compiles a parse grammar source (data/grammar/README.md) at build time into
# a C++ source defining `const mv::GrammarTables& <function>()`, and sets
# <variable> to it. The rule listing for the generation grammar is written
# beside it as <function>.rules.tsv.
function(mv_compile_grammar variable)
  cmake_parse_arguments(ARG "" "FUNCTION;SOURCE" "" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(dir ${CMAKE_BINARY_DIR}/generated/${folder})
  set(output ${dir}/${ARG_FUNCTION}.cpp)
  set(compiler ${CMAKE_SOURCE_DIR}/data/grammar/compile_grammar.py)
  set(features ${CMAKE_SOURCE_DIR}/engine/analysis/data)
  set(pos ${features}/pos_names.txt)
  set(atoms ${CMAKE_SOURCE_DIR}/engine/dictionary/data/semantic_atoms.txt)
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  add_custom_command(
    OUTPUT ${output} ${dir}/${ARG_FUNCTION}.rules.tsv
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND Python3::Interpreter ${compiler} ${ARG_FUNCTION} ${source} ${features} ${pos} ${atoms} ${output}
            ${dir}/${ARG_FUNCTION}.rules.tsv
    DEPENDS ${compiler} ${MV_TABLE_TEXT_PY} ${source} ${features}/feature_segment_types.txt
            ${features}/feature_records.txt ${features}/free_values.txt ${pos} ${atoms}
    COMMENT "Compiling the grammar ${ARG_SOURCE}"
    VERBATIM)
  set(${variable} ${output} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/MvRuleTables.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/MvDialogTemplates.cmake)
