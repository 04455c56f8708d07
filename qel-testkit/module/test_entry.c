/* Host side of a test module's extra export qel_test(entry, a, b, c), entered like the
   module's own exports: under a trap target. */
#include "game.h"
#include "qel_game/module_abi.h"

typedef struct {
  void* instance;
  uint32_t entry, a, b, c;
  uint32_t result;
} TestCall;

static void body_test(void* context) {
  TestCall* call = context;
  /* The glue's instance record begins with the translated instance. */
  call->result =
      Z_gameZ_qel_test((Z_game_instance_t*)call->instance, call->entry, call->a, call->b, call->c);
}

uint32_t qel_testkit_entry(void* instance, uint32_t entry, uint32_t a, uint32_t b, uint32_t c,
                           uint32_t* result) {
  TestCall call = {instance, entry, a, b, c, 0};
  uint32_t code = qel_wasm_enter(body_test, &call);
  *result = call.result;
  return code;
}
