cmake_minimum_required(VERSION 3.25)
# A module's own macros reach the sources that write them, or every source once a header does:
# qel_game_sources_reached on a small tree of its own, made under WORK.
set(PROJECT_SOURCE_DIR ${WORK}/tree)
file(REMOVE_RECURSE ${PROJECT_SOURCE_DIR})
file(WRITE ${PROJECT_SOURCE_DIR}/game/frame.cc "#ifdef QEL_MARKS\nint marked;\n#endif\n")
file(WRITE ${PROJECT_SOURCE_DIR}/game/walk.cc "int QEL_MARKS_SEEN; // QEL_MARKS in a comment\n")
file(WRITE ${PROJECT_SOURCE_DIR}/game/marks.h "// Built with QEL_MARKS, the frame marks.\n")
file(WRITE ${PROJECT_SOURCE_DIR}/game/level.h "#if QEL_LEVEL > 1\n#endif\n")
file(WRITE ${PROJECT_SOURCE_DIR}/game/level.cc "#include \"level.h\"\n")
file(WRITE ${PROJECT_SOURCE_DIR}/elsewhere/made.cc "int made;\n")
file(WRITE ${PROJECT_SOURCE_DIR}/game/heap.cc "#ifdef QEL_COUNTED\nint counted;\n#endif\n")
file(WRITE ${PROJECT_SOURCE_DIR}/game/tests/counted_heap.cc "#include \"heap.cc\"\n")
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/GameMacroReach.cmake)

set(frame ${PROJECT_SOURCE_DIR}/game/frame.cc)
set(walk ${PROJECT_SOURCE_DIR}/game/walk.cc)
set(level ${PROJECT_SOURCE_DIR}/game/level.cc)
set(made ${PROJECT_SOURCE_DIR}/elsewhere/made.cc)
set(heap ${PROJECT_SOURCE_DIR}/game/heap.cc)

function(expect_reached defines expected)
  qel_game_sources_reached(reached "${defines}" "" ${ARGN})
  if(NOT "${reached}" STREQUAL "${expected}")
    message(SEND_ERROR "${defines} over ${ARGN}: reached '${reached}', expected '${expected}'")
  endif()
endfunction()

# Written in one source only (a comment's mention and a longer name are not uses).
expect_reached(QEL_MARKS "${frame}" ${frame} ${walk} ${level})
# Tested in a header: whatever includes it may see it.
expect_reached("QEL_LEVEL=2" "${frame};${walk};${level}" ${frame} ${walk} ${level})
# Written in a source that another includes: the includer sees it too.
expect_reached(QEL_COUNTED "${frame};${heap}" ${frame} ${heap})
# Named nowhere, or no macros at all.
expect_reached(QEL_ELSEWHERE "" ${frame} ${walk})
expect_reached("" "" ${frame} ${walk})
# A source outside the folders searched (a generated one) is not known to be clear.
expect_reached(QEL_MARKS "${frame};${made}" ${frame} ${walk} ${made})
