/* Shaped like the translator's output: a function that only reaches memory, one that calls it,
   one that calls the host, and one that calls itself. */
static u32 func_types[1];

static u32 w2c_leaf(Z_game_instance_t*, u32);
static u32 w2c_caller(Z_game_instance_t*, u32);
static void w2c_host(Z_game_instance_t*, u32);
static u32 w2c_nest(Z_game_instance_t*, u32);

static u32 w2c_leaf(Z_game_instance_t* instance, u32 w2c_p0) {
  FUNC_PROLOGUE;
  u32 w2c_i0;
  w2c_i0 = i32_load(&instance->w2c_memory, (u64)(w2c_p0));
  FUNC_EPILOGUE;
  return w2c_i0;
}

static u32 w2c_caller(Z_game_instance_t* instance, u32 w2c_p0) {
  FUNC_PROLOGUE;
  u32 w2c_i0;
  w2c_i0 = w2c_leaf(instance, w2c_p0);
  FUNC_EPILOGUE;
  return w2c_i0;
}

static void w2c_host(Z_game_instance_t* instance, u32 w2c_p0) {
  FUNC_PROLOGUE;
  (*Z_qelZ_yield)(instance->Z_qel_instance, w2c_p0);
  FUNC_EPILOGUE;
}

static u32 w2c_nest(Z_game_instance_t* instance, u32 w2c_p0) {
  FUNC_PROLOGUE;
  u32 w2c_i0;
  w2c_i0 = w2c_nest(instance, w2c_p0);
  FUNC_EPILOGUE;
  return w2c_i0;
}
