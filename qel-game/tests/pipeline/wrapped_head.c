/* Shaped like the translator's output: a routine of many parameters has its head wrapped. */
static u32 func_types[1];

static void init_func_types(void) {
  func_types[0] = 0;
}

static u32 w2c_wide(Z_game_instance_t*, u32, u32, u32, u32, u32, u32, u32, u32,
    u32);

static u32 w2c_wide(Z_game_instance_t* instance, u32 w2c_p0, u32 w2c_p1, u32 w2c_p2,
    u32 w2c_p3, u32 w2c_p4, u32 w2c_p5, u32 w2c_p6, u32 w2c_p7, u32 w2c_p8) {
  return w2c_p8;
}
