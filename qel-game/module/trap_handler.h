/* Declares the trap handler before the translator's runtime names it. */
#include "wasm-rt.h"
WASM_RT_NO_RETURN void qel_wasm_trap(wasm_rt_trap_t trap);
