# The translated program keeps no memory accessor out of line: each would be a call and a
# return around one bounds test, in the functions the game spends its time in.
execute_process(COMMAND ${NM} --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]* [tT] [if](32|64)_(load|store)[a-z0-9_]*_at[.a-z0-9_]*\n" kept
  "${symbols}")
if(kept)
  string(REPLACE ";" "" kept "${kept}")
  message(FATAL_ERROR "accessors left out of line:\n${kept}")
endif()
string(FIND "${symbols}" "w2c_" translated)
if(translated EQUAL -1)
  message(FATAL_ERROR "${LIBRARY} holds no translated function")
endif()
