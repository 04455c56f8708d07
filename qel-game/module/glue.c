/* Host glue compiled into every translated module: instance life cycle, entries under a trap
   target, the import forwarders and the forwarding routine. */
#include <stdlib.h>
#include <string.h>

#include "game.h"
#include "module_info.h"
#include "qel_game/module_abi.h"
#include "qel_imports/import_table.h"

enum { kInitialStackPointer = 0x101C1340, kRewinding = 2 };

typedef struct {
  Z_game_instance_t module;
  /* A trap raised while preparing a rewind outside an entry, reported by the next entry. */
  uint32_t pending_trap;
} Instance;

static Z_game_instance_t* module_of(void* instance) { return &((Instance*)instance)->module; }

void* qel_game_new(ImportBridge* bridge) {
  static int initialised;
  if (!initialised) {
    Z_game_init_module();
    initialised = 1;
  }
  Instance* instance = calloc(1, sizeof *instance);
  if (!instance) {
    abort();
  }
  bridge->instance = instance;
#if QEL_MODULE_HAS_IMPORTS
  Z_game_instantiate(&instance->module, bridge);
#else
  Z_game_instantiate(&instance->module);
#endif
  *Z_gameZ___stack_pointer(&instance->module) = kInitialStackPointer;
  return instance;
}

void qel_game_free(void* instance) {
  if (!instance) {
    return;
  }
  Z_game_free(module_of(instance));
  free(instance);
}

uint8_t* qel_game_memory(void* instance, uint64_t* size) {
  wasm_rt_memory_t* memory = Z_gameZ_memory(module_of(instance));
  *size = memory->size;
  return memory->data;
}

uint32_t qel_game_async_state(void* instance) {
  return Z_gameZ_asyncify_get_state(module_of(instance));
}

uint32_t* qel_game_stack_pointer(void* instance) {
  return Z_gameZ___stack_pointer(module_of(instance));
}

typedef struct {
  Instance* instance;
  uint32_t a, b;
} Call;

static void body_stop_unwind(void* c) {
  Z_gameZ_asyncify_stop_unwind(&((Call*)c)->instance->module);
}
static void body_stop_rewind(void* c) {
  Z_gameZ_asyncify_stop_rewind(&((Call*)c)->instance->module);
}
static void body_start_rewind(void* c) {
  Call* call = c;
  Z_gameZ_asyncify_start_rewind(&call->instance->module, call->a);
}

/* After a trap the module may stand half unwound or rewound; the next fresh entry must find it
   normal. The state drops to normal before the area check that could trap again. */
static void settle_after_trap(Instance* instance) {
  Call call = {instance, 0, 0};
  uint32_t state = Z_gameZ_asyncify_get_state(&instance->module);
  if (state == 1) {
    qel_wasm_enter(body_stop_unwind, &call);
  } else if (state == kRewinding) {
    qel_wasm_enter(body_stop_rewind, &call);
  }
}

static uint32_t enter(Instance* instance, void (*body)(void*), Call* call) {
  if (instance->pending_trap) {
    uint32_t code = instance->pending_trap;
    instance->pending_trap = 0;
    settle_after_trap(instance);
    return code;
  }
  uint32_t code = qel_wasm_enter(body, call);
  if (code) {
    settle_after_trap(instance);
  }
  return code;
}

void qel_game_stop_unwind(void* instance) {
  Call call = {instance, 0, 0};
  uint32_t code = qel_wasm_enter(body_stop_unwind, &call);
  if (code && !((Instance*)instance)->pending_trap) {
    ((Instance*)instance)->pending_trap = code;
  }
}

void qel_game_start_rewind(void* instance, uint32_t unwind_area) {
  Call call = {instance, unwind_area, 0};
  uint32_t code = qel_wasm_enter(body_start_rewind, &call);
  if (code && !((Instance*)instance)->pending_trap) {
    ((Instance*)instance)->pending_trap = code;
  }
}

static void body_run(void* c) {
  Call* call = c;
  Z_gameZ_qel_run(&call->instance->module, call->a, call->b);
}
static void body_run_task(void* c) { Z_gameZ_qel_task_run(&((Call*)c)->instance->module); }
static void body_interrupt(void* c) {
  Call* call = c;
  Z_gameZ_qel_interrupt(&call->instance->module, call->a, call->b);
}
static void body_call(void* c) {
  Call* call = c;
  Z_gameZ_qel_call(&call->instance->module, call->a);
}

uint32_t qel_game_run(void* instance, uint32_t start_kind, uint32_t argument) {
  Call call = {instance, start_kind, argument};
  return enter(instance, body_run, &call);
}

uint32_t qel_game_run_task(void* instance) {
  Call call = {instance, 0, 0};
  return enter(instance, body_run_task, &call);
}

uint32_t qel_game_interrupt(void* instance, uint32_t kind, uint32_t argument) {
  Call call = {instance, kind, argument};
  return enter(instance, body_interrupt, &call);
}

uint32_t qel_game_call(void* instance, uint32_t code_address) {
  Call call = {instance, code_address, 0};
  return enter(instance, body_call, &call);
}

/* Whether the frames of the routines now running fit the unwind area handed out. The unwind
   itself checks only after every frame is written, past the area's end if it overflows. */
static int unwind_fits(Z_game_instance_t* module, uint32_t area) {
  const wasm_rt_memory_t* memory = Z_gameZ_memory(module);
  if ((uint64_t)area + 8 > memory->size) {
    return 1; /* the unwind's own reads of the header trap */
  }
  uint32_t current, end;
  memcpy(&current, memory->data + area, 4);
  memcpy(&end, memory->data + area + 4, 4);
  return end < current || qel_unwind_bytes <= end - current;
}

static int suspends(uint32_t index) {
  return index == QEL_IMPORT_YIELD || index == QEL_IMPORT_RESTART ||
         index == QEL_IMPORT_TASK_SWITCH;
}

uint32_t qel_forward(ImportBridge* bridge, uint32_t index, const uint32_t* args, uint32_t count) {
  Z_game_instance_t* module = module_of(bridge->instance);
  uint32_t result = 0;
  if (Z_gameZ_asyncify_get_state(module) == kRewinding) {
    /* The resumed fiber has come back to the import it stood at. */
    Z_gameZ_asyncify_stop_rewind(module);
    return bridge->resume_result;
  }
  uint32_t status = bridge->callback(bridge->host, index, args, count, &result);
  if (status == QEL_IMPORT_SUSPEND && suspends(index)) {
    uint32_t area = Z_gameZ_qel_unwind_area(module);
    bridge->unwind_area = area;
    if (!unwind_fits(module, area)) {
      wasm_rt_trap(WASM_RT_TRAP_UNREACHABLE);
    }
    Z_gameZ_asyncify_start_unwind(module, area);
    return result;
  }
  /* Only the suspending imports are instrumented to unwind; a suspension anywhere else would
     leave the module's stack torn, so it stops the game instead. */
  if (status != QEL_IMPORT_DONE) {
    wasm_rt_trap(WASM_RT_TRAP_UNREACHABLE);
  }
  return result;
}

/* Forwarders: the translator names each import Z_qelZ_<name>; each passes its arguments on. */
#define QEL_PARAMS_0
#define QEL_PARAMS_1 , u32 a0
#define QEL_PARAMS_2 , u32 a0, u32 a1
#define QEL_PARAMS_3 , u32 a0, u32 a1, u32 a2
#define QEL_PARAMS_4 , u32 a0, u32 a1, u32 a2, u32 a3
#define QEL_ARGS_0 0
#define QEL_ARGS_1 a0
#define QEL_ARGS_2 a0, a1
#define QEL_ARGS_3 a0, a1, a2
#define QEL_ARGS_4 a0, a1, a2, a3
#define QEL_RESULT_0 void
#define QEL_RESULT_1 u32
#define QEL_RETURN_0 (void)
#define QEL_RETURN_1 return
#define QEL_IMPORT(index, name, argc, returns)                                            \
  QEL_RESULT_##returns Z_qelZ_##name(struct Z_qel_instance_t* bridge QEL_PARAMS_##argc) { \
    u32 args[(argc) > 0 ? (argc) : 1] = {QEL_ARGS_##argc};                                \
    QEL_RETURN_##returns qel_forward(bridge, (index), args, (argc));                      \
  }
QEL_IMPORT_TABLE(QEL_IMPORT)
#undef QEL_IMPORT
