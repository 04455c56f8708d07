/* Shaped like the translator's output: the bounds check and accessors of the prelude, a module
   set-up that allocates its one memory at 32,800 pages, its maximum too, and a function that
   moves a word. */
#define RANGE_CHECK(mem, offset, len)               \
  if (UNLIKELY(offset + (uint64_t)len > mem->size)) \
    TRAP(OOB);

DEFINE_LOAD(i32_load, u32, u32, u32)
DEFINE_STORE(i32_store, u32, u32)

static u32 func_types[1];

static void init_memories(Z_game_instance_t* instance) {
  wasm_rt_allocate_memory(&instance->w2c_memory, 32800, 32800);
}

static void w2c_move(Z_game_instance_t*, u32);

static void w2c_move(Z_game_instance_t* instance, u32 w2c_p0) {
  u32 w2c_i0, w2c_i1;
  w2c_i0 = w2c_p0;
  w2c_i1 = i32_load(&instance->w2c_memory, (u64)(w2c_i0));
  i32_store(&instance->w2c_memory, (u64)(w2c_i0) + 4u, w2c_i1);
}
