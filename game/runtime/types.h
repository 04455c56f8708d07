// Fixed-width types for the freestanding game program.
#pragma once

typedef unsigned char u8;
typedef signed char s8;
typedef unsigned short u16;
typedef short s16;
typedef unsigned int u32;
typedef int s32;
typedef unsigned long long u64;
typedef long long s64;

static_assert(sizeof(u16) == 2 && sizeof(u32) == 4 && sizeof(u64) == 8);

// Host tests read the game's constants and register numbers from its headers; only the module
// holds game pointers.
#if defined(__wasm32__)
static_assert(sizeof(void*) == 4);

// The module address of a record the game program holds (its pointers are 32-bit addresses).
inline u32 address_of(const void* p) { return reinterpret_cast<u32>(p); }
#endif

// Typed access to memory at a module address (console globals, runtime cells).
template <class T>
inline T& at(u32 address) {
  return *reinterpret_cast<T*>(address);
}
