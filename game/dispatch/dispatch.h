// The dispatchers of indirect calls that the kernel uses: each calls the game routine standing
// at a console code address. Their maps come with the dispatch; an address no routine answers
// is reported through `bad_call` with the dispatcher's number and stops the game.
#pragma once

#include "runtime/types.h"

extern "C" {
// Number 0: a () -> i32 routine; its result is dropped (event handlers).
void qel_icall_i32_6bba4b70(u32 address) __asm__("qel.icall.i32_.6bba4b70");
// Number 3: an (i32, i32) -> i32 routine; its result is dropped (the GPU queue's workers).
void qel_icall_i32_i32i32_e9f5178f(u32 address, u32 a,
                                   u32 b) __asm__("qel.icall.i32_i32i32.e9f5178f");
// Number 9: a () -> void routine (interrupt callbacks, qel_call).
void qel_icall_void_aa9e61f5(u32 address) __asm__("qel.icall.void_.aa9e61f5");
// Number 10: an (i32) -> void routine (the arena coroutine's entry).
void qel_icall_void_i32_67cb7ab2(u32 address, u32 a) __asm__("qel.icall.void_i32.67cb7ab2");
}

namespace dispatch {
enum Number : u32 { kI32 = 0, kI32I32I32 = 3, kVoid = 9, kVoidI32 = 10 };
}
