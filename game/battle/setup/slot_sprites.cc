// A slot's sprite task: built from one of the slot sources, placed at the slot, turned to face
// its side of the field and registered in the slot tables.
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/task.h"

namespace {

using namespace battle;

constexpr u32 kTaskBytes = 412;  // the sprite task and the battle sprite handlers' 176 bytes
constexpr u32 kSpriteTaskUpdate = 0x800BAC50;
constexpr u32 kSpriteTaskDraw = 0x800BAB0C;
constexpr u32 kSpriteTaskDestroy = 0x800BABDC;
constexpr s16 kFirstSlotTag = 448;
constexpr s16 kBattleScale = 8192;
constexpr s16 kHalfTurn = 2048;
constexpr u32 kRenderBit2 = 1u << 2;
constexpr s32 kHomeAnimation = 1;
constexpr u32 kFrameBitsSlot = 30, kLowTwo = 3;

}  // namespace

extern "C" void battle_setup_create_slot_sprite(s32 slot, s32 source) {
  // The unsigned casts let one comparison reject negative numbers too: slot -1 becomes 0xFFFFFFFF.
  // A refused call allocates nothing and leaves the slot tables as they were.
  if (static_cast<u32>(slot) >= kSlotCount || static_cast<u32>(source) >= kSlotCount) return;
  const SlotSource from = area().sources[source];
  const u32 block = task_alloc_two_node_task(kTaskBytes, 0, kSpriteTaskUpdate, kSpriteTaskDraw,
                                             kSpriteTaskDestroy);
  // The sprite lies inside the task's block, so one allocation holds both; the slot tables keep
  // the two addresses separately.
  const u32 sprite = block + __builtin_offsetof(SpriteTask, sprite);
  SpriteTask& t = at<SpriteTask>(block);
  t.task.data = sprite;
  t.auxiliary.data = sprite;
  t.auxiliary.owner = 0;

  // The bank is a global set only around the construct call, and it goes back to 0, not to its
  // former value.
  at<s32>(sprite::kPaletteBank) = from.variant;
  sprite_construct(sprite, from.data, 0, static_cast<s16>(kFirstSlotTag + slot), from.x, from.y);
  at<s32>(sprite::kPaletteBank) = 0;

  Sprite& s = at<Sprite>(sprite);
  s.block = block;
  s.x = s.y = s.z = 0;
  s.b0 = (s.b0 & ~0xFFu) | 1;
  s.render |= kRenderBit2;
  s.direction = 0;
  sprite_set_scale(sprite, kBattleScale);
  s.gravity_scale = kBattleScale;  // the animation header's size factor
  s.ground_triangle = 0;
  sprite_start_animation(sprite, kHomeAnimation);

  SpriteImage& image = at<SpriteImage>(s.image);
  image.texture_y = from.y;
  image.texture_x = from.x;
  SpriteSequencer& sequencer = at<SpriteSequencer>(s.sequencer);
  // The home position is copied from the image, so the image's texture position must be written
  // first.
  sequencer.home_x = image.texture_x;
  sequencer.home_y = image.texture_y;

  area().sprites[slot] = sprite;
  area().tasks[slot] = block;
  const u32 n = static_cast<u32>(slot);
  // The slot number is split over two fields: its low two bits go to bits 30 and 31 here, the next
  // two to bits 0 and 1 of motion. Slot 9 (binary 1001) stores 1 here and 2 there.
  s.frame_bits = (s.frame_bits & ~(kLowTwo << kFrameBitsSlot)) | ((n & kLowTwo) << kFrameBitsSlot);
  s.motion = (s.motion & ~kLowTwo) | ((n >> 2) & kLowTwo);

  const BattleSlot& place = slot_record(n);
  // Places are whole units and sprite positions 16.16 fixed point: -3 becomes 0xFFFD0000. Shifting
  // as unsigned avoids a left shift of a negative value.
  s.x = static_cast<s32>(static_cast<u32>(static_cast<s32>(place.x)) << 16);
  s.z = static_cast<s32>(static_cast<u32>(static_cast<s32>(place.z)) << 16);
  // The slot's targetCode must already be set when the sprite is built, since it alone decides the
  // half turn (2048 of 4096).
  const s16 facing = place.targetCode != 0 ? kHalfTurn : 0;
  sprite_set_facing(sprite, facing);
  sprite_set_direction(sprite, facing);
  if (place.hidden != 0) s.countdown = 0;
}
