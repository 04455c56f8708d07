/* Shaped like the translator's output: the bounds check of the prelude, and a module set-up
   that allocates its one memory at 32,800 pages, its maximum too. */
#define RANGE_CHECK(mem, offset, len)               \
  if (UNLIKELY(offset + (uint64_t)len > mem->size)) \
    TRAP(OOB);

static u32 func_types[1];

static void init_memories(Z_game_instance_t* instance) {
  wasm_rt_allocate_memory(&instance->w2c_memory, 32800, 32800);
}
