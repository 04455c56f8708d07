// The timed events of a battle object's animation track: sprite effects at a point of the model,
// the two scene light trackers, screen- and world-space trails, sound effects, the pending
// results, a part shown or hidden, the targets' hit reactions and image animations. Each event
// tells the track where the next one begins.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/task.h"

namespace {

using namespace battle;
using battle_objects::element;
using battle_objects::object_address;

// Each sprite_place call for a part other than 0 overwrites this matrix, so nothing can be kept
// here from one event to the next.
constexpr u32 kScratchMatrix = 0x1F800000;
constexpr u32 kSlotCount = 11;
// Two more than the battle slots: in hit_reactions the passes for 11 and 12 start nothing and only
// poll.
constexpr u32 kReactionSlots = 13;
constexpr u32 kVariantCount = 3;
// One bit carried on top of another value: in a sprite event's filter and height mode, and in an
// image event's mode. Readers of the height and image modes mask it off with 0x7F.
constexpr u8 kHighBit = 0x80;
constexpr u16 kOwnReactionFlag = 0x02;
// The scene file's sound byte and its fixed point.
constexpr u32 kSceneSound = 863;
constexpr u32 kSceneFixedPoint = 1244;
constexpr u8 kLoudScene = 3;
constexpr s32 kSceneEffect = 10;
constexpr s32 kLoudSceneShift = 8;
// Integer scaling of the volume in a loud scene: 128 becomes 128 * 60 / 107 = 71.
constexpr s32 kQuietNumerator = 60, kQuietDenominator = 107;
constexpr u32 kFollowingSpriteUpdate = 0x800AFC68;
constexpr u32 kTaskInBattle = 1u << 29;
constexpr s16 kHeadingQuarter = 1024;
constexpr u8 kMostTrailPeriod = 7;
constexpr u32 kTrailBytes = sizeof(ObjectTrail);
constexpr u32 kImageAnimBytes = 48;

// Sizes of the kinds' events, and of a stop.
constexpr u32 kSpriteSize = 20, kTrackerSize = 18, kTrailSize = 28, kSoundSize = 8;
// Handlers add these sizes even when the event does nothing, because the track reads its next
// event at the returned address. The short stop form belongs to light, trail and image events
// whose byte 4 is 0.
constexpr u32 kResultsSize = 4, kPartSize = 6, kReactionSize = 10, kImageSize = 28, kStopSize = 6;

// Offsets count from the event's start; byte 2 is the kind and the handlers' own data begins at
// byte 3.
u8 byte(u32 event, u32 k) { return folded<u8>(event + k); }
s16 half(u32 event, u32 k) { return folded<s16>(event + k); }
u16 uhalf(u32 event, u32 k) { return folded<u16>(event + k); }

// The filter by the first selected slot; a non-zero filter fails for a slot past the eleven.
bool filter_passes(u8 filter) {
  // Filter 0 is still passed on when no valid slot is selected. Only a result of exactly 1 passes
  // here, whereas hit_reactions accepts any non-zero result.
  const u32 slot = battle_get_first_selected_slot();
  if (filter != 0 && slot >= kSlotCount) return false;
  return battle_can_animation_event_run_for_slot(slot, filter) == 1;
}

// The point of the event's offset in the space of part p of the origin: x and z from the
// transform, y from the height mode.
struct SpritePlace {
  s16 x, y, z;
};

// Builds a rotation and translation for the chosen part, then has the GTE turn and move the
// event's offset by it. With at_stand the rotation stays the origin's, but the translation becomes
// the place of stand_slot on the battle ground.
SpritePlace sprite_place(const BattleObject& o, const BattleObject& origin, u32 event,
                         bool at_stand, u32 stand_slot) {
  const u32 root = origin.hierarchy;
  const u8 p = byte(event, 5);
  // Part 0 is the root, whose local matrix is enough; any other part needs the root's matrix
  // combined with its own.
  u32 m = root + __builtin_offsetof(ModelPart, localMatrix);
  if (p != 0) {
    CompMatrix(m, element(root, p) + __builtin_offsetof(ModelPart, worldMatrix), kScratchMatrix);
    m = kScratchMatrix;
  }
  // A copy, so that replacing the translation below leaves the model's matrix untouched.
  MATRIX place = folded<MATRIX>(m);
  if (at_stand) {
    const BattleSlot& stand = area().slots[stand_slot];
    // The unsigned reading does no harm, as only the low 16 bits survive: x = -100 is loaded as
    // 65436, a turned offset of 30 gives 65466, and the cast to s16 gives -70.
    place.t[0] = static_cast<u16>(stand.x);
    place.t[1] = static_cast<u16>(stand.y);
    place.t[2] = static_cast<u16>(stand.z);
  }
  set_rotation(address_of(&place));
  qel_gte_SetTransMatrix(address_of(&place));
  SVECTOR offset{half(event, 6), half(event, 8), half(event, 10), 0};
  qel_gte_ldv0(address_of(&offset));
  qel_gte_rt();
  s32 moved[3];
  qel_gte_stlvnl(address_of(&moved[0]));
  SpritePlace out{static_cast<s16>(moved[0]), static_cast<s16>(moved[1]),
                  static_cast<s16>(moved[2])};
  switch (byte(event, 12) & 0x7F) {
    // The ground height is that of the object running the event, even when the origin is another
    // object.
    case 1:
      out.y = o.groundHeight;
      break;
    case 2: {
      // Mode 2 discards the transformed point altogether: x, y and z come from the scene's fixed
      // point after it is put on its triangle. The normal is only there to receive an output and
      // is not used.
      const u32 scene = at<u32>(kSceneData) + kSceneFixedPoint;
      SVECTOR point{folded<s16>(scene), folded<s16>(scene + 2), folded<s16>(scene + 4), 0};
      SVECTOR normal{};
      battle_put_point_on_scene_triangle(
          address_of(&point), battle_find_scene_triangle(address_of(&point)), address_of(&normal));
      out = {point.vx, point.vy, point.vz};
      break;
    }
    default:
      break;
  }
  return out;
}

// The fields an effect sprite takes from the acting combatant's sprite.
void take_from_actor(Sprite& a, const Sprite& x) {
  // Each mask names the bits copied from the actor; the bits outside it keep the values the new
  // sprite already had.
  constexpr u32 kFlagsTaken = 0x1F00;
  constexpr u32 kRenderTaken = 0xFF18;
  constexpr u32 kMotionTaken = 0x7FF87;
  constexpr u32 kFrameBitsTaken = 0xC0000000;
  a.partner = x.partner;
  a.speed = x.speed;
  a.direction = x.direction;
  a.flags = (a.flags & ~kFlagsTaken) | (x.flags & kFlagsTaken);
  a.render = (a.render & ~kRenderTaken) | (x.render & kRenderTaken);
  a.scale = x.scale;
  a.sequencer = x.sequencer;
  a.motion = (a.motion & ~kMotionTaken) | (x.motion & kMotionTaken);
  a.frame_bits = (a.frame_bits & ~kFrameBitsTaken) | (x.frame_bits & kFrameBitsTaken);
  a.sound_bank = x.sound_bank;
  // The top byte of the actor's motion lies outside kMotionTaken, so it is carried over separately
  // here.
  a.parent_animation = static_cast<u8>(x.motion >> 24);
  a.flags = (a.flags | 1u << 26) & ~(1u << 2);
}

// Works out sprite number, origin, place, facing and scale first, and creates the task only after
// the filter and the number are accepted. Every early return therefore leaves no half-built sprite
// behind.
u32 sprite_effect(u32 object, u32 event) {
  const BattleObject& o = folded<BattleObject>(object);
  const u8 filter = byte(event, 4);
  s32 n = byte(event, 3);
  if ((filter & kHighBit) != 0) {
    // Past the three variants or the eleven records: no variant.
    if (n < static_cast<s32>(kVariantCount) && o.index < kSlotCount) {
      // The gear's variant counts from 1: number 1 with variant 3 gives 1 + 3 - 1 = 3. Number 0
      // with variant 0 gives -1, which the test for negative numbers below turns into no sprite.
      n += area().work.records[o.index].gear.spriteVariants[n] - 1;
    }
  }
  const BattleObject* origin = &o;
  bool at_stand = false;
  u32 stand_slot = 0;
  // Either high bit moves the origin to the first selected slot. If that slot has no object, its
  // stand position is used with this object's own rotation.
  if ((filter & kHighBit) != 0 || (byte(event, 12) & kHighBit) != 0) {
    const u32 s = battle_get_first_selected_slot();
    if (object_address(s) != 0) {
      origin = &folded<BattleObject>(object_address(s));
    } else if (s < kSlotCount) {  // past the eleven: the origin's own matrix
      at_stand = true;
      stand_slot = s;
    }
  }
  if (n < 0) return event + kSpriteSize;
  const SpritePlace p = sprite_place(o, *origin, event, at_stand, stand_slot);
  s16 facing = half(event, 14);
  // Byte 13 chooses between a facing relative to the object and an absolute one. Relative adds the
  // root's heading and a quarter turn: event facing 0 with heading 512 gives 1536.
  if (byte(event, 13) == 0) {
    facing =
        static_cast<s16>(facing + battle_objects::part(o.hierarchy).rotation.vy + kHeadingQuarter);
  }
  // The object's scale is a factor in 256ths: an event scale of 4096 on an object of scale 128
  // gives 2048.
  const s16 scale = static_cast<s16>((half(event, 16) * o.scale) >> 8);
  if (!filter_passes(filter)) return event + kSpriteSize;

  const u32 source = byte(event, 18) == 0 ? sprite::kSharedSource : sprite::kEffectSource;
  const u32 file = folded<u32>(source + 16);
  if (static_cast<u32>(n) >= folded<u16>(file)) return event + kSpriteSize;  // no such sprite
  // The file opens with a 16-bit count, followed by 16-bit offsets from the file's start: the
  // offset of sprite 3 is read at byte 8.
  const u32 header = file + folded<u16>(file + 2 + 2 * static_cast<u32>(n));
  const u32 kind = sprite_get_header_kind(header);
  const u32 render = sprite_get_render_kind(kind);
  const u32 task = sprite_task_create(kind, render, source, 24, 0);
  SpriteTask& t = folded<SpriteTask>(task);
  t.task.link |= kTaskInBattle;
  Sprite& a = t.sprite;
  const u32 image = a.image;
  a.parent = 0;
  a.partner = 0;
  const u32 actor = at<u32>(kActingSprite);
  // With no acting sprite, or outside battle, the sprite keeps the values its creation gave it.
  // The fields assigned below come after this copy and have the last word.
  if (sprite::in_battle() && actor != 0) take_from_actor(a, folded<Sprite>(actor));
  a.resource_block = 0;
  a.animations = 0;
  a.frame = 0;
  a.image = image;
  // The kind goes into bits 13 to 16 and the render kind into the low two bits of render, so kind
  // 3 is stored as 0x6000.
  a.flags = (a.flags & ~(0xFu << 13)) | (kind & 0xF) << 13;
  a.render = (a.render & ~3u) | (render & 3);
  a.gravity_scale = static_cast<s16>(at<s32>(sprite::kDefaultScale));
  // Positions are 16.16 fixed point. Multiplying a 16-bit coordinate by 65536 still fits 32 bits,
  // at -32768 as well.
  a.x = p.x * 65536;
  a.y = p.y * 65536;
  a.z = p.z * 65536;
  const u32 sprite = address_of(&a);
  sprite_apply_animation_header(sprite, header);
  sprite_task_init_by_kind(task);
  sprite_set_direction(sprite, facing);
  sprite_set_facing(sprite, facing);
  sprite_set_scale(sprite, scale);

  // The block behind the sprite ties it to its object and part. A following sprite also needs the
  // raw offset and the height mode there, because its place has to be worked out again later.
  const u32 block = task + a.size;
  folded<u32>(block + 8) = object;
  folded<s16>(block + 12) = byte(event, 5);
  if (byte(event, 19) != 0) {
    // The task's present update is stored before the following callback is installed.
    folded<u32>(block + 4) = t.task.update;
    task_set_draw_callback(task, kFollowingSpriteUpdate);
    for (u32 k = 0; k < 3; k++) folded<s16>(block + 16 + 2 * k) = half(event, 6 + 2 * k);
    folded<s16>(block + 14) = byte(event, 12);
  }
  return event + kSpriteSize;
}

// Stopping clears only the active field; starting fills in the object, part, colour and offset
// before setting it. A number past the trackers touches nothing but still skips the right length.
u32 light_tracker(const BattleObject& o, u32 event) {
  const u8 t = byte(event, 3);
  if (t >= battle_draw::kTrackerCount)
    return event + (byte(event, 4) == 0 ? kStopSize : kTrackerSize);
  Tracker& tracker = at<Tracker>(battle_draw::kLightTrackers + sizeof(Tracker) * t);
  if (byte(event, 4) == 0) {
    tracker.active = 0;
    return event + kStopSize;
  }
  // A non-zero byte 5 ties the tracker to no object, marked by -1.
  tracker.object = byte(event, 5) != 0 ? static_cast<s16>(-1) : o.index;
  tracker.part = byte(event, 6);
  MATRIX& colors = folded<MATRIX>(at<u32>(battle_draw::kStageColorMatrix));
  for (u32 row = 0; row < 3; row++)
    colors.m[row][t + 1] = static_cast<s16>(byte(event, 7 + row) * 16);
  tracker.offset.vx = half(event, 10);
  tracker.offset.vy = half(event, 12);
  tracker.offset.vz = half(event, 14);
  tracker.active = static_cast<s16>(uhalf(event, 16));
  return event + kTrackerSize;
}

// The old fade is stopped before the record is refilled, so a start on a running trail begins
// afresh. A missing trail is skipped by the length its on byte implies.
u32 trail(const BattleObject& o, u32 event, u8 kind) {
  const u8 i = byte(event, 3);
  const bool on = byte(event, 4) != 0;
  if (i >= o.colorFadeCount || o.colorFades == 0) return event + (on ? kTrailSize : kStopSize);
  const u32 record = o.colorFades + kTrailBytes * i;
  battle_stop_color_fade(record);
  if (!on) return event + kStopSize;
  ObjectTrail& r = folded<ObjectTrail>(record);
  r.part = byte(event, 5);
  // Kind 3 gives 0, a screen-space trail, and kind 4 gives 1, a world-space one.
  r.world_space = static_cast<u8>(kind - 3);
  r.semi = byte(event, 26);
  r.pool = kEffectSpritePool;
  r.open = 0;
  r.point_a = {half(event, 14), half(event, 16), half(event, 18), r.point_a.pad};
  r.point_b = {static_cast<s16>(uhalf(event, 20)), static_cast<s16>(uhalf(event, 22)),
               static_cast<s16>(uhalf(event, 24)), r.point_b.pad};
  r.history_index = 0;
  r.frames = 0xFFFF;
  r.period = byte(event, 6) < kMostTrailPeriod ? byte(event, 6) : kMostTrailPeriod;
  r.lifetime = byte(event, 7);
  for (u32 c = 0; c < 3; c++) {
    const s32 colour = byte(event, 8 + c) * 64;
    r.color[c] = static_cast<s16>(colour);
    // Colours are held in 64ths and lose this amount per step: from 128 to 0 with lifetime 16 is
    // 8192 / 16 = 512. The lifetime is not tested for 0, so the division must stay in
    // qel_mips_div; a plain C++ division by zero is undefined.
    r.fade[c] = static_cast<s16>(qel_mips_div(colour - byte(event, 11 + c) * 64, byte(event, 7)));
  }
  return event + kTrailSize;
}

// Plays one or two effects from the bank that byte 5 selects, then sets their volumes. The scene's
// sound byte can add a further effect, shift the numbers or lower the volume, depending on the
// variant in byte 7.
u32 sound_effects(u32 object, u32 event) {
  const BattleObject& o = folded<BattleObject>(object);
  if (!filter_passes(byte(event, 4))) return event + kSoundSize;
  const u8 q = folded<u8>(at<u32>(kSceneData) + kSceneSound);
  const u8 variant = byte(event, 7);
  if (variant == 1 && q != 0) {
    const u32 bank = folded<u16>(folded<u32>(o.soundTable + 8) + 20);
    // An effect id holds the bank number in its high half: bank 2 with scene byte 3 gives 131072 +
    // 3 + 10 = 131085.
    sound_play_effect(static_cast<s32>((bank << 16) + q + kSceneEffect));
  }
  const s32 b = static_cast<s32>(battle_get_sound_bank_id(object, byte(event, 5)));
  const s32 v = q == kLoudScene && variant == 2 ? kLoudSceneShift : 0;
  const s32 first = b + v + byte(event, 3);
  const s32 second = b + v + byte(event, 6);
  sound_play_effect(first);
  // The event's byte decides, not the sum: second already contains the bank and would rarely be 0.
  if (byte(event, 6) != 0) sound_play_effect(second);
  s32 volume = folded<u8>(object + battle_draw::object::kShade);
  // Variant 2 is exempt because it has already moved to the effects eight numbers higher for the
  // loud scene.
  if (q == kLoudScene && variant != 2) volume = volume * kQuietNumerator / kQuietDenominator;
  sound_set_effect_volume(first, volume);
  if (byte(event, 6) != 0) sound_set_effect_volume(second, volume);
  return event + kSoundSize;
}

u32 part_shown(const BattleObject& o, u32 event) {
  // Only bit 0 of byte 5 counts, so a value of 2 hides the part.
  battle_objects::part(element(o.hierarchy, byte(event, 4))).visible = byte(event, 5) & 1;
  return event + kPartSize;
}

// The script number a target's result code picks; -1 for codes of 6 and up.
s32 reaction_script(u32 event, u8 code, bool own_flag) {
  switch (code) {
    case 0:
    case 1:
      // The own-reaction flag matters for codes 0 and 1 alone; the other codes pick the same
      // script either way. A script number of 0 makes the caller skip the target.
      return own_flag ? byte(event, 6) : byte(event, 5);
    case 2:
    case 3:
      return byte(event, 9);
    case 4:
      return byte(event, 8);
    case 5:
      return byte(event, 7);
    default:
      return -1;
  }
}

// Goes through the object's targets and starts on each the script its result code picks, either
// the target's own or one from this object. The selection globals are borrowed for the second case
// and must be restored before returning.
u32 hit_reactions(u32 object, u32 event) {
  const BattleObject& o = folded<BattleObject>(object);
  u16& selected = at<u16>(battle_objects::kSelectedObjectIndex);
  u16& mask = at<u16>(kSelectedSlotMask);
  const u16 saved_selected = selected;
  const u16 saved_mask = mask;
  // The bit of the object selected on entry: index 4 gives 16. Narrowing to 16 bits leaves 0 for
  // an index of 16 or more.
  const u16 bit = static_cast<u16>(1u << (saved_selected & 31));
  // The global counts from 1, so 0 means no event; it becomes -1 and the range test below rejects
  // it.
  const s32 event_index = at<s32>(kAreaEventIndex) - 1;
  for (u32 s = 0; s < kReactionSlots; s++) {
    if ((static_cast<u16>(o.targetMask) >> s & 1) != 0 && s < kSlotCount && event_index >= 0 &&
        event_index < 32) {
      const u32 target = object_address(s);
      const bool own_flag =
          target != 0 && (folded<BattleObject>(target).flags & kOwnReactionFlag) != 0;
      // A target with the own-reaction flag always runs its own script, whatever source the event
      // names.
      const u8 src = own_flag ? 0 : byte(event, 4);
      const s32 g = reaction_script(event, area().events[event_index].codes[s], own_flag);
      if (target != 0 && g > 0 && battle_can_animation_event_run_for_slot(s, byte(event, 3)) != 0) {
        if (src == 0) {
          battle_start_slot_object_own_script(s, bit, static_cast<u32>(g));
        } else {
          selected = static_cast<u16>(s);
          // The target becomes the selected object while the mask names the one selected on entry.
          // Both are set before the first selected slot is asked for, and a target that turns out
          // to be that slot gets no effect script.
          mask = bit;
          folded<BattleObject>(target).notifyEventThread = 0;
          if (battle_get_first_selected_slot() != s) {
            battle_start_effect_script(target, object, battle_objects::kEffectPool,
                                       static_cast<u32>(g));
          }
        }
      }
    }
    qel_loop_poll();
  }
  // Without this, later steps would take the last target for the selected object.
  selected = saved_selected;
  mask = saved_mask;
  return event + kReactionSize;
}

u32 image_animation(const BattleObject& o, u32 event) {
  const u8 a = byte(event, 3);
  const u32 count = o.imageAnimCount;
  if (byte(event, 4) == 0) {
    if (a < count) battle_stop_image_anim(o.imageAnims + kImageAnimBytes * a);
    return event + kStopSize;
  }
  if (a >= count) return event + kImageSize;
  const u8 t = byte(event, 5);
  // A number past the object's animations means no target animation, passed as 0.
  const u32 target = t < count ? o.imageAnims + kImageAnimBytes * t : 0;
  const u8 mode = byte(event, 6);
  const u32 colors = (mode & 0x7C) != 0 ? at<u32>(battle_draw::kStageColorMatrix) : 0;
  // The cosine curve also serves every value of byte 7 above 3.
  u32 curve = battle_objects::kFrameCurveCosine;
  if (byte(event, 7) == 1) curve = battle_objects::kFrameCurveRise;
  if (byte(event, 7) == 2) curve = battle_objects::kFrameCurveFall;
  if (byte(event, 7) == 3) curve = battle_objects::kFrameCurveFallClamped;
  u16 x = uhalf(event, 8), y = uhalf(event, 10), x2 = uhalf(event, 12), y2 = uhalf(event, 14);
  const u8 flags = byte(event, 18);
  if ((mode & kHighBit) != 0) {
    if (o.imageX < 0) return event;  // no image place: the track stays here
    const u16 px = static_cast<u16>(o.clutX), py = static_cast<u16>(o.clutY);  // its x and y
    // The sum wraps at 16 bits, so an event can hold a negative distance: 65535 added to 5 gives
    // 4. The second point moves along only when the high half of the flags is 1.
    x = static_cast<u16>(x + px);
    y = static_cast<u16>(y + py);
    if ((flags >> 4) == 1) {
      x2 = static_cast<u16>(x2 + px);
      y2 = static_cast<u16>(y2 + py);
    }
  }
  const s32 sx = static_cast<s16>(x), sy = static_cast<s16>(y);
  battle_start_image_anim(o.imageAnims + kImageAnimBytes * a, target, mode & 0x7F, 0x700 + flags,
                          colors, sx, sy, 0, static_cast<s16>(x2), static_cast<s16>(y2),
                          half(event, 16), sx, sy, byte(event, 19), byte(event, 20),
                          half(event, 22), half(event, 24), half(event, 26), curve);
  return event + kImageSize;
}

}  // namespace

// Hands the event to its kind's handler and returns where the next one begins. An unknown kind
// returns the same address, so the track does not move past it.
extern "C" u32 battle_run_object_animation_event(u32 object, u32 event) {
  const BattleObject& o = folded<BattleObject>(object);
  switch (byte(event, 2)) {
    case 1:
      return sprite_effect(object, event);
    case 2:
      return light_tracker(o, event);
    case 3:
    case 4:
      return trail(o, event, byte(event, 2));
    case 5:
      return sound_effects(object, event);
    case 6:
      battle_show_results_if_menu_open();
      return event + kResultsSize;
    case 7:
      return part_shown(o, event);
    case 8:
      return hit_reactions(object, event);
    case 9:
      return image_animation(o, event);
    default:
      return event;
  }
}
