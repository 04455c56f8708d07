// The game's own C library over game memory. Its routines differ from the standard ones in
// arguments and results, so they carry the prefix `libc_`: the compiler's implicit calls to
// memcpy, memset and memmove can never reach them.
#pragma once

#include "runtime/types.h"
#include "system/global_addresses.h"

namespace clib {
constexpr u32 kRandSeed = game_globals::system_rand_seed;  // libc_rand_seed
}

extern "C" {
u32 libc_memcpy(u32 destination, u32 source, s32 count);
void libc_memmove(u32 destination, u32 source, s32 count);
void libc_memset(u32 destination, s32 count);
void libc_strcpy(u32 destination, u32 source);
void libc_strcat(u32 destination, u32 source);
s32 libc_strlen(u32 text);
s32 libc_rand();
void libc_sprintf(u32 out, u32 format, u32 arguments);
}
