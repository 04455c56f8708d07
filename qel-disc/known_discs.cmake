# The known-disc table from a values file (see tools/known_discs.py for its form): checked when
# the build is configured, so a malformed file fails the configure, and compiled into a library
# that a program links beside qel_disc.
set(QEL_KNOWN_DISCS_TOOL ${CMAKE_CURRENT_LIST_DIR}/tools/known_discs.py)
set(QEL_KNOWN_DISCS_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include)

# qel_known_discs_check(VALUES): stops the configure with the file's fault.
function(qel_known_discs_check values)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${QEL_KNOWN_DISCS_TOOL} --check ${values}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(status)
    string(STRIP "${errors}" errors)
    message(FATAL_ERROR "${errors}")
  endif()
endfunction()

# qel_known_discs_library(NAME VALUES [DEPENDS target]): a library defining
# built_in_known_table from VALUES ("-": the empty table), written at build time so that the
# values of a file the build makes itself can be used.
function(qel_known_discs_library name values)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cc)
  set(inputs ${QEL_KNOWN_DISCS_TOOL})
  if(NOT values STREQUAL "-")
    list(APPEND inputs ${values})
  endif()
  add_custom_command(OUTPUT ${source}
    COMMAND ${Python3_EXECUTABLE} ${QEL_KNOWN_DISCS_TOOL} ${values} ${source}
    DEPENDS ${inputs} ${arg_DEPENDS}
    COMMENT "known-disc table: ${name}"
    VERBATIM)
  add_library(${name} ${source})
  target_include_directories(${name} PUBLIC ${QEL_KNOWN_DISCS_INCLUDE})
  qel_host_warnings(${name})
endfunction()
