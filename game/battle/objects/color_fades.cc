// Colour fade records (the trails the battle frame spawns effect sprites from), allocated
// stopped with each object, and the stage light's four slots applied to a colour.
#include "battle/objects/objects.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/system.h"

using namespace battle_objects;

namespace {

constexpr s16 kStopped = -1;
constexpr u32 kLightSlotCount = 4;

s32 clamped(s32 v) { return v < 1 ? 0 : (v > 254 ? 255 : v); }

}  // namespace

extern "C" {

void battle_alloc_object_color_fades(u32 object) {
  BattleObject& o = folded<BattleObject>(object);
  const u32 n = o.colorFadeCount;
  if (n == 0) return;
  const u32 block = heap_alloc(sizeof(ColorFade) * n, heap::kFirstFit);
  for (u32 k = 0; k < n; k++) {
    ColorFade& f = folded<ColorFade>(block + sizeof(ColorFade) * k);
    f.node = kStopped;
    f.current = 0;
    qel_loop_poll();
  }
  o.colorFades = block;
}

void battle_stop_color_fade(u32 record) { folded<ColorFade>(record).node = kStopped; }

void battle_apply_light_to_color(u32 destination, u32 slot, u32 source) {
  if (slot >= kLightSlotCount) return;
  const LightSlot& l = folded<LightSlot>(kLightSlots + sizeof(LightSlot) * slot);
  const s32 s[3] = {folded<u8>(source), folded<u8>(source + 1), folded<u8>(source + 2)};
  s32 b[3] = {l.red * 8, l.green * 8, l.blue * 8};
  if (l.active != 0) {
    const s32 grey = (s[0] + s[1] + s[2]) / 3;
    for (u32 k = 0; k < 3; k++) {
      switch (l.mode) {
        case 0:
          b[k] += s[k];
          break;
        case 1:
          b[k] += s[k] >> 1;
          break;
        case 2:
          b[k] += s[k] >> 2;
          break;
        case 3:
          b[k] += grey;
          break;
        case 4:
          b[k] = 0;
          break;
      }
    }
  }
  // The source keeps the lit colour too.
  for (u32 k = 0; k < 3; k++) {
    folded<u8>(source + k) = static_cast<u8>(clamped(b[k] + (s[k] - b[k]) * l.amount / 32));
  }
  for (u32 k = 0; k < 3; k++) folded<u8>(destination + k) = folded<u8>(source + k);
}

}  // extern "C"
