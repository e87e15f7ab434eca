# Helpers for the project's targets. Sources are found by folder, so a new unit needs no edit here.

function(kivo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KIVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kivo_add_library(NAME FOLDERS dir... [DEPS target...] [PRIVATE_DEPS target...])
# A static library of every .cpp below the given folders (each must exist). Its include root holds
# its own folders and nothing else, so `#include "rtl/Classes.h"` works inside the library and in the
# targets that link it, while an include of a library it does not depend on (model/ from
# platform/rtl) fails to build. DEPS are libraries whose headers its own headers use; PRIVATE_DEPS
# are used by its sources only (Qt, SQLite, zlib), so they stay out of the targets above it. With no
# sources yet it is an interface library, so that targets above it can already depend on it.
function(kivo_add_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_FOLDERS)
    message(FATAL_ERROR "kivo_add_library(${name} FOLDERS dir... [DEPS ...] [PRIVATE_DEPS ...]): bad arguments ${ARGN}")
  endif()
  set(root ${CMAKE_CURRENT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  set(sources)
  set(dirs)
  foreach(folder ${ARG_FOLDERS})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    list(APPEND dirs ${dir})
    if(NOT IS_DIRECTORY ${dir})
      message(FATAL_ERROR "kivo_add_library(${name}): the folder ${dir} does not exist")
    endif()
    file(CREATE_LINK ${dir} ${root}/${folder} SYMBOLIC)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:include/kivo>)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    kivo_target_defaults(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:include/kivo>)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES KIVO_INCLUDE_ROOT ${root} KIVO_FOLDERS "${dirs}")
  set_property(GLOBAL APPEND PROPERTY KIVO_LIBRARIES ${name})
  add_library(kivo::${name} ALIAS ${name})
endfunction()

# kivo_add_test(NAME FOLDER dir DEPS target... [LABELS label...] [SOURCES file...])
# One GoogleTest executable of every .cpp below the folder, run by CTest on the offscreen platform.
# SOURCES adds units compiled straight into the test, so it need not link their whole library.
function(kivo_add_test name)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS;LABELS;SOURCES" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kivo_add_test: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kivo_test_support GTest::gtest GTest::gmock)
  if(TARGET kivo_tests)
    add_dependencies(kivo_tests ${name})
  endif()
  kivo_target_defaults(${name})
  # Every property value must be a single item: discovery at test time flattens list values into
  # the property list, which shifts the pairs and silently drops LABELS and TIMEOUT. The test main
  # selects the offscreen platform itself.
  list(LENGTH ARG_LABELS label_count)
  if(label_count GREATER 1)
    message(FATAL_ERROR "kivo_add_test: one label per test executable")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KIVO_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output"
               LABELS "${ARG_LABELS}"
               TIMEOUT 300)
endfunction()

# kivo_add_bench(NAME SOURCES file... DEPS target...)
function(kivo_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  kivo_target_defaults(${name})
  set_property(GLOBAL APPEND PROPERTY KIVO_BENCHMARKS ${name})
endfunction()

set(KIVO_EMBED_FORM_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KivoEmbedFormText.cmake)

# kivo_embed_form_texts(TARGET target FILES text...)
# Compiles each form-file text into the target. The generated function
# RegisterEmbeddedFormTexts_<target>() (declared in "EmbeddedFormTexts_<target>.h") registers them
# all with RegisterFormText; call it from a unit initialization.
function(kivo_embed_form_texts)
  cmake_parse_arguments(ARG "" "TARGET" "FILES" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_TARGET OR NOT ARG_FILES)
    message(FATAL_ERROR "kivo_embed_form_texts(TARGET target FILES text...): bad arguments ${ARGN}")
  endif()
  if(NOT TARGET ${ARG_TARGET})
    message(FATAL_ERROR "kivo_embed_form_texts: ${ARG_TARGET} is not a target")
  endif()
  string(MAKE_C_IDENTIFIER "${ARG_TARGET}" id)
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/kivo_form_texts/${ARG_TARGET})
  set(declarations "")
  set(calls "")
  set(stems "")
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(input ${file} ABSOLUTE)
    get_filename_component(stem ${file} NAME_WE)
    string(MAKE_C_IDENTIFIER "${stem}" stem)
    if(stem IN_LIST stems)
      message(FATAL_ERROR "kivo_embed_form_texts: two texts named ${stem} in ${ARG_TARGET}")
    endif()
    list(APPEND stems ${stem})
    set(output ${gen_dir}/FormText_${stem}.cpp)
    set(function KivoRegisterFormText_${id}_${stem})
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DFUNCTION=${function}
              -P ${KIVO_EMBED_FORM_TEXT_SCRIPT}
      DEPENDS ${input} ${KIVO_EMBED_FORM_TEXT_SCRIPT}
      COMMENT "Embedding form text ${file}"
      VERBATIM)
    target_sources(${ARG_TARGET} PRIVATE ${output})
    string(APPEND declarations "void ${function}();\n")
    string(APPEND calls "    ${function}();\n")
  endforeach()
  file(CONFIGURE OUTPUT ${gen_dir}/EmbeddedFormTexts_${id}.h CONTENT
"// Generated by kivo_embed_form_texts; do not edit.
#pragma once

// Registers the form-file texts embedded in ${ARG_TARGET}.
void RegisterEmbeddedFormTexts_${id}();
")
  file(CONFIGURE OUTPUT ${gen_dir}/EmbeddedFormTexts_${id}.cpp CONTENT
"// Generated by kivo_embed_form_texts; do not edit.
#include \"EmbeddedFormTexts_${id}.h\"

${declarations}
void RegisterEmbeddedFormTexts_${id}() {
${calls}}
")
  target_sources(${ARG_TARGET} PRIVATE ${gen_dir}/EmbeddedFormTexts_${id}.cpp)
  target_include_directories(${ARG_TARGET} PRIVATE ${gen_dir})
endfunction()
