# The battle test's names build step on files of the test's own: what it writes for a good
# one, and that it stops, naming the file, for bad ones.
# -DWORK=dir -DPARTY_MODULE=party_members.cmake
include(${PARTY_MODULE})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/../../support/expect_contains.cmake)

# Comments and empty lines skipped, the names trimmed, a quote and a backslash escaped.
set(nine "Ann\nBo\n  Cyd  \nDee\nEve\nFay\nGus\nHal\n")
file(WRITE ${WORK}/good.txt "# the party\n\n${nine}I\"v\\o\n")
qel_party_members(${WORK}/good.txt ${WORK}/good.h)
expect_contains(${WORK}/good.h "    \"Ann\",\n    \"Bo\",\n    \"Cyd\",\n")
expect_contains(${WORK}/good.h "    \"I\\\"v\\\\o\",\n};")

# Bad files stop a configure; each is tried in a configure of its own.
string(REPEAT "x" 41 long)
string(REPEAT "# padding line of a comment, long enough to pass the bound\n" 80 large)
foreach(bad "${nine}" "${nine}Ivo\nJo\n" "${nine}${long}\n" "${nine}I\tvo\n" "${large}${nine}Ivo\n")
  file(WRITE ${WORK}/bad.txt "${bad}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DNAMES=${WORK}/bad.txt -DOUT=${WORK}/bad.h
                  -DPARTY_MODULE=${PARTY_MODULE} -P ${CMAKE_CURRENT_LIST_DIR}/party_one.cmake
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(result EQUAL 0 OR NOT error MATCHES "bad.txt")
    message(FATAL_ERROR "the file \"${bad}\" was taken: ${error}")
  endif()
endforeach()
