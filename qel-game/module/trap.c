/* Trap handling for translated modules: a per-thread trap target, and descriptions in our own
   numbering (the translator's runtime numbers its traps differently). */
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "qel_game/module_abi.h"
#include "wasm-rt.h"

static _Thread_local jmp_buf* trap_target;

uint32_t qel_unwind_bytes;

static uint32_t code_of(wasm_rt_trap_t trap) {
  switch (trap) {
    case WASM_RT_TRAP_NONE:
      return QEL_TRAP_NONE;
    case WASM_RT_TRAP_OOB:
      return QEL_TRAP_OUT_OF_BOUNDS;
    case WASM_RT_TRAP_INT_OVERFLOW:
      return QEL_TRAP_INTEGER_OVERFLOW;
    case WASM_RT_TRAP_DIV_BY_ZERO:
      return QEL_TRAP_DIVIDE_BY_ZERO;
    case WASM_RT_TRAP_INVALID_CONVERSION:
      return QEL_TRAP_INVALID_CONVERSION;
    case WASM_RT_TRAP_UNREACHABLE:
      return QEL_TRAP_UNREACHABLE;
    case WASM_RT_TRAP_CALL_INDIRECT:
      return QEL_TRAP_CALL_INDIRECT;
    case WASM_RT_TRAP_UNCAUGHT_EXCEPTION:
      return QEL_TRAP_UNCAUGHT_EXCEPTION;
    case WASM_RT_TRAP_EXHAUSTION:
      return QEL_TRAP_CALL_STACK_EXHAUSTED;
  }
  return QEL_TRAP_UNREACHABLE;
}

/* Installed as the translator runtime's trap handler. A trap outside any entry is a host bug. */
void qel_wasm_trap(wasm_rt_trap_t trap) {
  if (!trap_target) {
    fprintf(stderr, "game module trapped outside an entry (trap %u)\n", (unsigned)trap);
    abort();
  }
  longjmp(*trap_target, (int)code_of(trap));
}

uint32_t qel_wasm_enter(void (*body)(void*), void* context) {
  jmp_buf target;
  jmp_buf* volatile saved = trap_target;
  volatile uint32_t depth = wasm_rt_call_stack_depth;
  volatile uint32_t unwind_bytes = qel_unwind_bytes;
  trap_target = &target;
  int code = setjmp(target);
  if (code == 0) {
    body(context);
  }
  trap_target = saved;
  if (code != 0) {
    /* The routines the trap left never reached their epilogues. */
    wasm_rt_call_stack_depth = depth;
    qel_unwind_bytes = unwind_bytes;
  }
  return (uint32_t)code;
}

const char* qel_game_trap_description(uint32_t code) {
  static const char* const descriptions[] = {
      "No error",
      "Out-of-bounds access in linear memory or a table",
      "Integer overflow on divide or truncation",
      "Integer divide by zero",
      "Conversion from NaN to integer",
      "Unreachable instruction executed",
      "Invalid call_indirect or return_call_indirect",
      "Null reference",
      "Uncaught exception",
      "Unaligned atomic memory access",
      "Call stack exhausted",
  };
  return code < sizeof descriptions / sizeof descriptions[0] ? descriptions[code]
                                                             : "invalid trap code";
}
