/* The C-level boundary between the translated game module and the host. */
#ifndef QEL_GAME_MODULE_ABI_H
#define QEL_GAME_MODULE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QEL_IMPORT_COUNT = 66,
  QEL_IMPORT_RESTART = 53,
  QEL_IMPORT_TASK_SWITCH = 63,
  QEL_IMPORT_YIELD = 65,
};

/* Import statuses returned by the host callback. */
enum { QEL_IMPORT_DONE = 0, QEL_IMPORT_SUSPEND = 1, QEL_IMPORT_TRAP = 2 };

/* Trap codes as the host reports them (0: the export returned). */
enum {
  QEL_TRAP_NONE = 0,
  QEL_TRAP_OUT_OF_BOUNDS = 1,
  QEL_TRAP_INTEGER_OVERFLOW = 2,
  QEL_TRAP_DIVIDE_BY_ZERO = 3,
  QEL_TRAP_INVALID_CONVERSION = 4,
  QEL_TRAP_UNREACHABLE = 5,
  QEL_TRAP_CALL_INDIRECT = 6,
  QEL_TRAP_NULL_REFERENCE = 7,
  QEL_TRAP_UNCAUGHT_EXCEPTION = 8,
  QEL_TRAP_UNALIGNED_ATOMIC = 9,
  QEL_TRAP_CALL_STACK_EXHAUSTED = 10,
};

typedef uint32_t (*QelImportCallback)(void* host, uint32_t index, const uint32_t* args,
                                      uint32_t count, uint32_t* result);

/* Every import of module "qel" receives this record; the translator fixes its tag name. */
struct Z_qel_instance_t {
  void* host;
  QelImportCallback callback;
  void* instance;
  uint32_t resume_result;
  uint32_t unwind_area;
};
typedef struct Z_qel_instance_t ImportBridge;

void* qel_game_new(ImportBridge* bridge);
void qel_game_free(void* instance);
uint8_t* qel_game_memory(void* instance, uint64_t* size);
uint32_t qel_game_run(void* instance, uint32_t start_kind, uint32_t argument);
uint32_t qel_game_run_task(void* instance);
uint32_t qel_game_interrupt(void* instance, uint32_t kind, uint32_t argument);
uint32_t qel_game_call(void* instance, uint32_t code_address);
uint32_t qel_game_async_state(void* instance);
uint32_t* qel_game_stack_pointer(void* instance);
void qel_game_start_rewind(void* instance, uint32_t unwind_area);
void qel_game_stop_unwind(void* instance);
const char* qel_game_trap_description(uint32_t code);
const char* qel_game_content_id(void);

/* The single path from every import to the host. */
uint32_t qel_forward(ImportBridge* bridge, uint32_t index, const uint32_t* args, uint32_t count);

/* Runs body(context) with a trap target armed on this thread; returns the trap code or 0. */
uint32_t qel_wasm_enter(void (*body)(void*), void* context);

/* The bytes that the module's routines now running would save in an unwind area if the module
   unwound: each routine adds its frame while it runs (the translation step inserts this). */
extern uint32_t qel_unwind_bytes;

#ifdef __cplusplus
}
#endif

#endif
