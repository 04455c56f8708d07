# Writes the battle test's nine character names as a header: `kPartyMemberNames`, from a file
# of one name a line ("#" lines and empty lines are skipped). A file that is too large, holds a
# tab, a name longer than 40 bytes or other than nine names stops the configure, naming it.
function(qel_party_members names output)
  if(NOT EXISTS ${names})
    message(FATAL_ERROR "${names}: the party members' names are missing")
  endif()
  file(SIZE ${names} size)
  if(size GREATER 4096)
    message(FATAL_ERROR "${names}: a party members' file is at most 4096 bytes")
  endif()
  file(STRINGS ${names} lines ENCODING UTF-8)
  set(entries "")
  set(count 0)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" name)
    if(name MATCHES "^#" OR name STREQUAL "")
      continue()
    endif()
    string(FIND "${name}" "\t" tab)
    if(NOT tab EQUAL -1)
      message(FATAL_ERROR "${names}: a tab in \"${name}\"")
    endif()
    string(LENGTH "${name}" length)
    if(length GREATER 40)
      message(FATAL_ERROR "${names}: \"${name}\" is longer than 40 bytes")
    endif()
    math(EXPR count "${count} + 1")
    if(count GREATER 9)
      message(FATAL_ERROR "${names}: more than nine names")
    endif()
    string(REPLACE "\\" "\\\\" name "${name}")
    string(REPLACE "\"" "\\\"" name "${name}")
    string(APPEND entries "    \"${name}\",\n")
  endforeach()
  if(NOT count EQUAL 9)
    message(FATAL_ERROR "${names}: ${count} names where the party has nine")
  endif()
  file(CONFIGURE OUTPUT ${output} CONTENT "// Generated from ${names}; do not edit.
#pragma once

#include <array>
#include <string_view>

namespace qel_ui::cards {

inline constexpr std::array<std::string_view, 9> kPartyMemberNames = {
${entries}};

}  // namespace qel_ui::cards
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${names})
endfunction()
