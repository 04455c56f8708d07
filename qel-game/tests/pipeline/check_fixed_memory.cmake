# Splits a module whose memory cannot grow and one whose memory can: the first's bounds check
# compares with its size in bytes, the second's still reads the size from the memory.
foreach(kind fixed growing)
  execute_process(COMMAND ${PYTHON} ${SPLIT} ${FIXTURES}/${kind}_memory.c ${OUT}/${kind} 1
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "split of the ${kind} memory failed")
  endif()
  file(READ ${OUT}/${kind}/game_part_0.c part)
  string(FIND "${part}" "(uint64_t)len > 2149580800ull))" constant)
  string(FIND "${part}" "(uint64_t)len > mem->size))" read)
  if(kind STREQUAL "fixed" AND (constant EQUAL -1 OR NOT read EQUAL -1))
    message(FATAL_ERROR "the fixed memory's check does not compare with 2149580800")
  endif()
  if(kind STREQUAL "growing" AND (read EQUAL -1 OR NOT constant EQUAL -1))
    message(FATAL_ERROR "the growing memory's check lost its read of the size")
  endif()
endforeach()
