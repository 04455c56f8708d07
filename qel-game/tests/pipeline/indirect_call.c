/* Shaped like the translator's output: one function calling through the table. */
static u32 func_types[1];

static void init_func_types(void) {
  func_types[0] = 0;
}

static void w2c_f0(Z_game_instance_t*);
static void w2c_f1(Z_game_instance_t*);

static void w2c_f0(Z_game_instance_t* instance) {
  CALL_INDIRECT(instance->w2c_T0, void (*)(void*), 0, 0, instance);
}

static void w2c_f1(Z_game_instance_t* instance) {
  w2c_f0(instance);
}
