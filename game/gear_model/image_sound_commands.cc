// Image and sound commands: a video-memory rectangle moved (at absolute places, or within the
// actor's texture area), and a playing sound effect faded out.
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/gpu.h"

using namespace gear_model;

namespace {

constexpr u32 kWithinTextureArea = 1;  // `arg` bit of command 26
constexpr u32 kBankOfTable = 8;        // a sound table's entry 1: its effect bank
constexpr u32 kBankId = 20;            // u16 of an effect bank
constexpr s32 kUnbankedEffects = 2;

// Command 26.
u32 move_image(const Instruction& in) {
  const GearModelActor& a = in.actor();
  s32 dx = 0, dy = 0;
  if (in.arg & kWithinTextureArea) {
    if (a.vram_x < 0) return in.next(14);  // detached copies have no texture area
    dx = a.vram_x;
    dy = a.vram_y;
  }
  const s32 w = in.op(5);
  RECT rect = {static_cast<s16>(in.op(1) + dx), static_cast<s16>(in.op(2) + dy),
               static_cast<s16>((w + 1) / 2 * 2), in.op(6)};
  MoveImage(reinterpret_cast<u32>(&rect), static_cast<s16>(in.op(3) + dx),
            static_cast<s16>(in.op(4) + dy));
  return in.next(14);
}

u32 bank_id(u32 bank) { return folded<u16>(bank + kBankId); }

// The id of effect `number` in the bank `arg` names: the script file's own bank (1), the
// second sound table's (2), the sprite scripts' bank (0); any other `arg` names no bank.
s32 effect_id(const GearModelActor& a, u32 arg, u32 number) {
  switch (arg) {
    case 0:
      return static_cast<s32>(bank_id(folded<u32>(sprite::kScriptSoundBank)) << 16) + number;
    case 1:
      return static_cast<s32>(bank_id(folded<u32>(a.sound_table + kBankOfTable)) << 16) + number;
    case 2:
      return static_cast<s32>(bank_id(folded<u32>(a.alt_sound_table + kBankOfTable)) << 16) +
             number;
  }
  return kUnbankedEffects + static_cast<s32>(number);
}

// Command 60: the effect's volume to 0 over the operand's high byte in ticks.
u32 fade_out_effect(const Instruction& in) {
  const s32 id = effect_id(in.actor(), in.arg, in.op_low(1));
  sound_slide_effect_volume(id, 0, in.op_high(1));
  return in.next(4);
}

}  // namespace

u32 gear_model::run_image_sound_command(const Instruction& in, u32 op) {
  return op == 26 ? move_image(in) : fade_out_effect(in);
}
