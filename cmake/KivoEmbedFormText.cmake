# Script mode (cmake -P): turns one form-file text into a .cpp that registers it.
# -DINPUT=<text file> -DOUTPUT=<.cpp> -DFUNCTION=<registration function name>
if(NOT INPUT OR NOT OUTPUT OR NOT FUNCTION)
  message(FATAL_ERROR "KivoEmbedFormText: INPUT, OUTPUT and FUNCTION are required")
endif()

# The class is the one named in the root object's header: `object Name: TClass` (or a nameless
# `object TClass`; `inherited` and `inline` headers alike).
file(STRINGS "${INPUT}" header_lines LIMIT_COUNT 50)
set(class_name "")
foreach(line IN LISTS header_lines)
  if(line MATCHES "^[^A-Za-z]*([Oo][Bb][Jj][Ee][Cc][Tt]|[Ii][Nn][Hh][Ee][Rr][Ii][Tt][Ee][Dd]|[Ii][Nn][Ll][Ii][Nn][Ee])[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*(:[ \t]*([A-Za-z_][A-Za-z0-9_]*))?")
    if(CMAKE_MATCH_4)
      set(class_name "${CMAKE_MATCH_4}")
    else()
      set(class_name "${CMAKE_MATCH_2}")
    endif()
    break()
  endif()
endforeach()
if(class_name STREQUAL "")
  message(FATAL_ERROR "${INPUT}: no `object Name: TClass` header found")
endif()

# As bytes, so that no content (quotes, backslashes, a stray delimiter) can break the literal.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
set(row "")
foreach(i RANGE 1 16)
  string(APPEND row "0x[0-9a-f][0-9a-f],")
endforeach()
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"rtl/Streaming.h\"

namespace {
const unsigned char kFormText[] = {
    ${bytes}0x00};
}  // namespace

void ${FUNCTION}() { RegisterFormText(\"${class_name}\", reinterpret_cast<const char*>(kFormText)); }
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
