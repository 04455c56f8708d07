# Turns the interpolation table text (one signed value a line, '#' comments) into a C++ source.
file(STRINGS ${INPUT} lines)
set(values "")
set(count 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^-?[0-9]+$")
    message(FATAL_ERROR "${INPUT}: not a number: '${line}'")
  endif()
  string(APPEND values "    ${line},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(NOT count EQUAL 512)
  message(FATAL_ERROR "${INPUT}: expected 512 entries, found ${count}")
endif()
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.
#include \"qel_spu/interpolation.h\"

namespace qel_spu {

const std::array<std::int16_t, 512> kInterpolationTable = {
${values}};

}  // namespace qel_spu
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
