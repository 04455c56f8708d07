/* Shaped like the translator's output: the unwind area's global set by start_unwind, and two
   routines that save frames, one whose advance the optimiser wrote as a subtraction of -64 and
   whose move back as an addition of -64. */
static u32 func_types[1];

static void init_func_types(void) {
  func_types[0] = 0;
}

static void w2c_asyncify_start_unwind(Z_game_instance_t* instance, u32 w2c_p0) {
  FUNC_PROLOGUE;
  u32 w2c_i0;
  w2c_i0 = 1u;
  instance->w2c_g2 = w2c_i0;
  w2c_i0 = w2c_p0;
  instance->w2c_g3 = w2c_i0;
  FUNC_EPILOGUE;
}

static void w2c_plain(Z_game_instance_t* instance) {
  FUNC_PROLOGUE;
  u32 w2c_i0, w2c_i1, w2c_i2;
  w2c_i0 = instance->w2c_g3;
  w2c_i1 = instance->w2c_g3;
  w2c_i1 = i32_load(&instance->w2c_memory, (u64)(w2c_i1));
  w2c_i2 = 4u;
  w2c_i1 -= w2c_i2;
  i32_store(&instance->w2c_memory, (u64)(w2c_i0), w2c_i1);
  w2c_i0 = instance->w2c_g3;
  w2c_i1 = instance->w2c_g3;
  w2c_i1 = i32_load(&instance->w2c_memory, (u64)(w2c_i1));
  w2c_i2 = 8u;
  w2c_i1 += w2c_i2;
  i32_store(&instance->w2c_memory, (u64)(w2c_i0), w2c_i1);
  FUNC_EPILOGUE;
}

static void w2c_negated(Z_game_instance_t* instance) {
  FUNC_PROLOGUE;
  u32 w2c_i0, w2c_i1, w2c_i2;
  w2c_i0 = instance->w2c_g3;
  w2c_i1 = instance->w2c_g3;
  w2c_i1 = i32_load(&instance->w2c_memory, (u64)(w2c_i1));
  w2c_i2 = 4294967232u;
  w2c_i1 += w2c_i2;
  i32_store(&instance->w2c_memory, (u64)(w2c_i0), w2c_i1);
  w2c_i0 = instance->w2c_g3;
  w2c_i1 = instance->w2c_g3;
  w2c_i1 = i32_load(&instance->w2c_memory, (u64)(w2c_i1));
  w2c_i2 = 4294967232u;
  w2c_i1 -= w2c_i2;
  i32_store(&instance->w2c_memory, (u64)(w2c_i0), w2c_i1);
  FUNC_EPILOGUE;
}
