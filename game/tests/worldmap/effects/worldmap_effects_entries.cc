// The world-map effects test module's entry: the emitters, particles, billboards and script
// runner as the mode, the frame drawers and the actor slots call them, over a heap and a sound
// driver that note their calls.
#include "sound/sound.h"
#include "system/system.h"
#include "worldmap/effects.h"
#include "worldmap_effects_ids.h"

using namespace worldmap_effects_test;

namespace {
// The count word comes first and each call then takes 16 bytes, so the third call (count 2) starts
// at 0x8007F000 + 4 + 32 = 0x8007F024.
void note(u32 kind, u32 a, u32 b, u32 c) {
  u32& count = at<u32>(kCallLog);
  // A full log drops further calls and its count stays at 64.
  if (count >= kCallLogCalls) return;
  const u32 entry = kCallLog + 4 + 16 * count;
  at<u32>(entry) = kind, at<u32>(entry + 4) = a, at<u32>(entry + 8) = b, at<u32>(entry + 12) = c;
  count += 1;
}
// Set once per module instance and only ever raised, so the first block of a new instance is at
// kHeapBase, which the tests expect.
u32 next_block = kHeapBase;
}  // namespace

extern "C" {
u32 heap_alloc(u32 size, s32 policy) {
  const u32 block = next_block;
  // Sizes round up to 16 bytes, so a request for 20 moves the next block on by 32.
  next_block += (size + 15) & ~15u;
  note(kHeapAlloc, size, static_cast<u32>(policy), block);
  return block;
}
// The block is not reclaimed; a later allocation still gets a new address.
void heap_free(u32 block) { note(kHeapFree, block, 0, 0); }
u32 worldmap_area_section_bytes(u32) { return at<u32>(kSectionBytes); }
// The loop guard: counts the passes, and stops a loop that never ends.
void qel_loop_poll() {
  u32& polls = at<u32>(kPollCount);
  polls += 1;
  // The trap ends the entry's call, which the host records as a failure.
  if (polls > kPollLimit) __builtin_trap();
}
void sound_play_effect(s32 effect) { note(kPlayEffect, static_cast<u32>(effect), 0, 0); }
void sound_slide_effect_volume(s32 effect, s32 target, s32 ticks) {
  note(kSlideVolume, static_cast<u32>(effect), static_cast<u32>(target), static_cast<u32>(ticks));
}
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  note(kSeqFade, seq, static_cast<u32>(level), static_cast<u32>(ticks));
}
s32 worldmap_actor_request(s32 slot, s32 code) {
  note(kActorRequest, static_cast<u32>(slot), static_cast<u32>(code), 0);
  return 1;
}
}

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  // The guard's budget starts again for each entry, so one call's passes don't count against the
  // next.
  at<u32>(kPollCount) = 0;
  switch (entry) {
    case kAllocSlots:
      worldmap_effects_alloc_slots();
      return 0;
    case kFreeSlots:
      worldmap_effects_free_slots();
      return 0;
    case kStartEmitters:
      return worldmap_effects_start_emitters(static_cast<s32>(a), b, c);
    case kStopEmitters:
      return worldmap_effects_stop_emitters(static_cast<s32>(a));
    case kStopParticles:
      worldmap_effects_stop_particles(static_cast<s32>(a));
      return 0;
    case kRunEmitters:
      worldmap_effects_run_emitters();
      return 0;
    case kDrawParticles:
      worldmap_effects_draw_particles();
      return 0;
    case kResolveLists:
      worldmap_billboards_resolve_lists();
      return 0;
    case kDrawBillboards:
      worldmap_billboards_draw();
      return 0;
    case kRunScript:
      return worldmap_actor_script_run(a);
    case kAllocQuads:
      worldmap_billboards_alloc_quads();
      worldmap_effects_alloc_quads();
      return 0;
    case kBenchFrames:
      // The frames of a bench share one poll budget, since the count is cleared only on entry.
      for (u32 f = 0; f < a; f++) {
        worldmap_billboards_draw();
        worldmap_effects_run_emitters();
        worldmap_effects_draw_particles();
      }
      return 0;
  }
  // An entry number without a case gives a value that the void entries, which return 0, can't
  // give.
  return 0xFFFFFFFF;
}
