// The CD test module's world: logging stand-ins for the graphics and console routines of the
// read error screen and the streamed image loader.
#include "cd_log.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "system/cd.h"

using namespace cd_test;

namespace {

void log_routine(Routine routine) { log(kTagRoutine | static_cast<u32>(routine)); }

}  // namespace

namespace cd_test {
// Nothing past the CD library is called through the dispatch here.
bool world_void_call(u32) { return false; }
}  // namespace cd_test

extern "C" {

void ResetCallback() { log_routine(kResetCallback); }

void ResetGraph(s32 mode) {
  log_routine(kResetGraph);
  log(static_cast<u32>(mode));
}

void ClearImage(u32 rect, u32 r, u32 g, u32 b) {
  log_routine(kClearImage);
  // The rectangle is four signed halfwords in game memory; each is sign-extended, so -1 is logged
  // as 0xFFFFFFFF.
  for (u32 i = 0; i < 4; i++) log(static_cast<u32>(folded<s16>(rect + 2 * i)));
  log(r);
  log(g);
  log(b);
}

s32 _sync() {
  log_routine(kSync);
  return 0;
}

void SetDefDrawEnv(u32 env, s32 y, s32 w, s32 h) {
  log_routine(kSetDefDrawEnv);
  log(static_cast<u32>(y));
  log(static_cast<u32>(w));
  log(static_cast<u32>(h));
  // Fills bytes 20 to 91 with a marker. PutDrawEnv logs bytes 22 to 24, so a field the caller did
  // not set afterwards shows as 0xEE.
  for (u32 i = 20; i < 92; i++) folded<u8>(env + i) = 0xEE;
}

void SetDefDispEnv(u32 env, s32 y, s32 w, s32 h) {
  log_routine(kSetDefDispEnv);
  log(static_cast<u32>(y));
  log(static_cast<u32>(w));
  log(static_cast<u32>(h));
  // The same marker over bytes 0 to 19, which covers byte 16 that PutDispEnv logs.
  for (u32 i = 0; i < 20; i++) folded<u8>(env + i) = 0xEE;
}

void PutDrawEnv(u32 env) {
  log_routine(kPutDrawEnv);
  log(folded<u8>(env + 22));
  log(folded<u8>(env + 23));
  log(folded<u8>(env + 24));
}

void PutDispEnv(u32 env) {
  log_routine(kPutDispEnv);
  log(folded<u8>(env + 16));
}

void SetDispMask(s32 on) {
  log_routine(kSetDispMask);
  log(static_cast<u32>(on));
}

// Only the address and length are logged; the table in memory is left untouched.
void ClearOTagR(u32 ot, s32 n) {
  log_routine(kClearOTagR);
  log(ot);
  log(static_cast<u32>(n));
}

void DrawOTag(u32 list) {
  log_routine(kDrawOTag);
  log(list);
}

void console_open(s32 x, s32 y, s32 w, s32 h, s32 capacity, u32 flags, s32 tex_x, s32 tex_y,
                  s32 clut_x, s32 clut_y) {
  log_routine(kConsoleOpen);
  // The flags pass through s32 to share the array, and the cast back to u32 in the loop restores
  // the same bits.
  const s32 values[] = {x,     y,     w,      h,     capacity, static_cast<s32>(flags),
                        tex_x, tex_y, clut_x, clut_y};
  for (s32 value : values) log(static_cast<u32>(value));
}

s32 console_printf(u32 format, u32 arguments) {
  log_routine(kConsolePrintf);
  // Packs the first four characters with the lowest address in the low byte, so "ABCD" logs
  // 0x44434241. The format is not expanded, and only the first argument word is read.
  log(folded<u8>(format) | folded<u8>(format + 1) << 8 | folded<u8>(format + 2) << 16 |
      folded<u8>(format + 3) << 24);
  log(folded<u32>(arguments));
  return 0;
}

void console_flush(u32 target) {
  log_routine(kConsoleFlush);
  log(target);
}

s32 LoadImage(u32 rect, u32 pixels) {
  log_routine(kLoadImage);
  for (u32 i = 0; i < 4; i++) log(static_cast<u32>(folded<s16>(rect + 2 * i)));
  log(pixels);
  // The first pixel word is logged beside its address, so the log also shows what the buffer held
  // at the time of the call.
  log(folded<u32>(pixels));
  return 0;
}

}  // extern "C"

// Declared by the geometry library with C++ linkage.
void InitGeom() { log_routine(kInitGeom); }
