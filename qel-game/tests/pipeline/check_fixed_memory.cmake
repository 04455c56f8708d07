# Splits a module whose memory cannot grow, one whose memory can, and one whose memory cannot
# grow but whose code asks it to. The first two's bounds checks compare with the size in bytes,
# the growing one's still reads the size from the memory. Only the first reaches its memory
# through the data pointer read at the function's entry: growing moves the data.
set(through_base "i32_load_at(qel_memory, (u64)(w2c_i0))"
  "i32_store_at(qel_memory, (u64)(w2c_i0) + 4u, w2c_i1)"
  "u8* const qel_memory = instance->w2c_memory.data;"
  "DEFINE_LOAD_AT(i32_load, u32, u32, u32)" "DEFINE_STORE_AT(i32_store, u32, u32)"
  "(uint64_t)sizeof(t1) > 2149580800ull")
set(through_record "i32_load(&instance->w2c_memory, (u64)(w2c_i0))"
  "i32_store(&instance->w2c_memory, (u64)(w2c_i0) + 4u, w2c_i1)")
foreach(kind fixed growing grown_fixed)
  execute_process(COMMAND ${PYTHON} ${SPLIT} ${FIXTURES}/${kind}_memory.c ${OUT}/${kind} 1
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "split of the ${kind} memory failed")
  endif()
  file(READ ${OUT}/${kind}/game_core.c core)
  file(READ ${OUT}/${kind}/game_part_0.c part)
  set(all "${core}${part}")
  string(FIND "${part}" "(uint64_t)len > 2149580800ull))" constant)
  string(FIND "${part}" "(uint64_t)len > mem->size))" read)
  if(NOT kind STREQUAL "growing" AND (constant EQUAL -1 OR NOT read EQUAL -1))
    message(FATAL_ERROR "the ${kind} memory's check does not compare with 2149580800")
  endif()
  if(kind STREQUAL "growing" AND (read EQUAL -1 OR NOT constant EQUAL -1))
    message(FATAL_ERROR "the growing memory's check lost its read of the size")
  endif()
  if(kind STREQUAL "fixed")
    set(present ${through_base})
    set(absent ${through_record})
  else()
    set(present ${through_record})
    set(absent ${through_base})
  endif()
  foreach(text ${present})
    string(FIND "${all}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the ${kind} memory's units lack \"${text}\"")
    endif()
  endforeach()
  foreach(text ${absent})
    string(FIND "${all}" "${text}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "the ${kind} memory's units have \"${text}\"")
    endif()
  endforeach()
endforeach()
