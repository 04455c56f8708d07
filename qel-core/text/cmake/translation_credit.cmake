# Writes the fan retranslation's credit record as a header: `kQuillmarkTeam` and
# `kQuillmarkRepository`, from the record's "name=" and "repository=" lines ("#" lines are
# comments). A record that is too large, holds an unknown line or a tab, or gives
# a value longer than 100 characters stops the configure, naming the file.
function(qel_translation_credit record output)
  if(NOT EXISTS ${record})
    message(FATAL_ERROR "${record}: the translation credit record is missing")
  endif()
  file(SIZE ${record} size)
  if(size GREATER 4096)
    message(FATAL_ERROR "${record}: a translation credit record is at most 4096 bytes")
  endif()
  file(STRINGS ${record} lines ENCODING UTF-8)
  set(name "")
  set(repository "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    # Reading splits at other control characters; a tab stays in the line.
    string(FIND "${line}" "\t" tab)
    if(NOT tab EQUAL -1)
      message(FATAL_ERROR "${record}: a tab in \"${line}\"")
    endif()
    if(line MATCHES "^(name|repository)=(.*)$")
      string(STRIP "${CMAKE_MATCH_2}" value)
      string(LENGTH "${value}" length)
      if(length GREATER 100)
        message(FATAL_ERROR "${record}: ${CMAKE_MATCH_1} is longer than 100 characters")
      endif()
      set(${CMAKE_MATCH_1} "${value}")
    else()
      message(FATAL_ERROR "${record}: \"${line}\" is neither name= nor repository=")
    endif()
  endforeach()
  foreach(value name repository)
    string(REPLACE "\\" "\\\\" ${value} "${${value}}")
    string(REPLACE "\"" "\\\"" ${value} "${${value}}")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "// Generated from ${record}; do not edit.
#pragma once

#include <string_view>

namespace qel_core::locale {

// Empty while the record gives none.
inline constexpr std::string_view kQuillmarkTeam = \"${name}\";
inline constexpr std::string_view kQuillmarkRepository = \"${repository}\";

}  // namespace qel_core::locale
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${record})
endfunction()
