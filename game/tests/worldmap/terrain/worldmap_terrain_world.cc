// The world-map terrain test module's doubles: the CD library's calls the read stream makes,
// each logged (the sector at hand is a buffer the host fills, taken word by word), the file
// table by cells the host sets, and the graphics and kernel waits, which only log; a VSync past
// the host's limit stops the game, so that a wait that never ends fails its test.
#include "runtime/imports.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap_terrain_ids.h"

using namespace worldmap_terrain_test;

namespace {

constexpr u32 kPcNameBytes = 64;
constexpr u32 kFileMask = 63;
constexpr s32 kLeadIn = 150;

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[kLogWords] = {tag, a, b, c};
  append_call(kLog, kLogCapacity, words);
}

u8 bcd(s32 v) { return static_cast<u8>(v / 10 * 16 + v % 10); }
s32 from_bcd(u8 v) { return (v >> 4) * 10 + (v & 15); }

u32 swap(u32 cell, u32 routine) {
  const u32 previous = at<u32>(cell);
  at<u32>(cell) = routine;
  return previous;
}

}  // namespace

extern "C" {

void CdControlF(u8 command, u32 parameter) {
  log_call(kControl, command, parameter == 0 ? 0 : folded<u32>(parameter));
}

u32 CdSyncCallback(u32 routine) {
  log_call(kSyncCallbackSet, routine);
  return swap(kSyncInstalled, routine);
}

u32 CdReadyCallback(u32 routine) {
  log_call(kReadyCallbackSet, routine);
  return swap(kReadyInstalled, routine);
}

void CdGetSector(u32 destination, s32 words) {
  log_call(kGetSector, destination, static_cast<u32>(words));
  for (s32 k = 0; k < words; k++) {
    folded<u32>(destination + 4 * static_cast<u32>(k)) =
        at<u32>(kSectorAtHand + at<u32>(kSectorCursor));
    at<u32>(kSectorCursor) += 4;
  }
}

void CdIntToPos(s32 sector, u32 position) {
  log_call(kIntToPos, static_cast<u32>(sector), position);
  const s32 s = sector + kLeadIn;
  folded<u8>(position) = bcd(s / 4500);
  folded<u8>(position + 1) = bcd(s / 75 % 60);
  folded<u8>(position + 2) = bcd(s % 75);
}

s32 CdPosToInt(u32 position) {
  return (from_bcd(folded<u8>(position)) * 60 + from_bcd(folded<u8>(position + 1))) * 75 +
         from_bcd(folded<u8>(position + 2)) - kLeadIn;
}

u32 cd_get_file_sector(s32 file) {
  return at<u32>(kFileSectors + 4 * (static_cast<u32>(file) & kFileMask));
}

u32 cd_get_pc_file_name(s32 file) {
  if (at<u32>(cd::kPcFileNames) == 0) return 0;
  return kPcNames + kPcNameBytes * (static_cast<u32>(file) & kFileMask);
}

s32 VSync(s32) {
  log_call(kVSync);
  if (at<u32>(kVSyncLimit)-- == 0) qel_missing(0xE1);
  return 0;
}

s32 _sync() {
  log_call(kDrawSync);
  return 0;
}

void EnterCriticalSection() { log_call(kEnterCritical); }
// The heap tells the debug console of its blocks; there is none here.
void console_set_external_block(u32) {}
void ExitCriticalSection() { log_call(kExitCritical); }

}  // extern "C"
