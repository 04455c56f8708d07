# Turns the built-in text files (INPUTS, separated by "|", named by their path below ROOT) into
# a C++ source that holds their bytes, for src/embedded.h.
string(REPLACE "|" ";" inputs "${INPUTS}")
set(arrays "")
set(entries "")
set(n 0)
foreach(input IN LISTS inputs)
  file(RELATIVE_PATH name "${ROOT}" "${input}")
  file(READ "${input}" content HEX)
  string(LENGTH "${content}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
  if(size EQUAL 0)
    set(bytes "0")
  endif()
  string(APPEND arrays "constexpr unsigned char k${n}[] = {${bytes}};\n")
  string(APPEND entries "      {\"${name}\", text(k${n}, ${size})},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from the built-in text files; do not edit.
#include \"embedded.h\"

namespace qel_core::embedded {

namespace {

std::string_view text(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

${arrays}
}  // namespace

std::span<const Text> texts() {
  static const Text all[] = {
${entries}  };
  return all;
}

}  // namespace qel_core::embedded
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
