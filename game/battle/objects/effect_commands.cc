// Effect script commands 1 to 41: waits on steps, tweens and distance; the end-of-script
// report; the extra effect file's load and set-up; effect releases; motion and pose resets;
// animations, image animations and part tweens; video-memory copies; scripts started on
// targets; part copies detached and given back; children attached and detached; showing and
// posing. One table by command number; the machine calls it with the run's record.
#include "battle/battle.h"
#include "battle/objects/effect_command.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "dialogue/dialogue.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_objects;
using namespace effect_script;

namespace {

constexpr u32 kExtraDirectoryGroup = 40, kExtraDirectoryEntry = 2;
constexpr u32 kExtraImageX = 896, kExtraImageY = 256, kExtraPaletteX = 0, kExtraPaletteY = 464;
// Byte 16 of the record, which is the header's unk16.
constexpr u32 kAnimationRadius = 16;  // s16 of an animation record the distance unit comes from
constexpr u8 kMachineReset = 107;
// Entry tags are one byte wide, so this value equals none of them.
constexpr u16 kNoTag = 0xFFFF;
constexpr u32 kChildTargets = 13;  // commands act on objects 0 to 12 of a mask
constexpr u32 kAllTweenSlots = 7, kRotationSlot = 1, kPositionSlot = 2;
constexpr u32 kRelativeToPalettes = 0x8000, kColorMatrixBits = 0x7C00;
constexpr u8 kAnyObject = 255, kNoScript = 255;

u32 root_number(u32 hierarchy) { return part(hierarchy).number; }

// The first run only waits; later ones add the stage steps gone by. For a wait of 10 at 2 steps a
// frame, the script goes on at the fifth run after the first. Steps beyond the limit are dropped.
void wait_steps(Command& c) {
  if (c.first_run()) return c.wait();
  c.o.waitCount = static_cast<u16>(c.o.waitCount + c.run.steps);
  if (static_cast<s16>(c.o.waitCount) < c.w(1)) return c.wait();
  c.o.waitCount = 0;
  c.go_on(2);
}

// With no event thread to notify, the script goes on at once and the menu is signalled if asked.
// Otherwise it waits until no task is active, then clears the task counters before marking the
// thread's effect as done.
void report_end(Command& c, bool signal_menu) {
  if (c.o.notifyEventThread == 0) {
    if (signal_menu) c.run.menu_signal = 1;
    return c.go_on(1);
  }
  if (battle_count_active_tasks() != 0) return c.wait();
  folded<s32>(task::kActiveMainCount) = 0;
  folded<u8>(task::kNewTasksActive) = 0;
  // Cleared so that a later report on this object does not notify the thread again.
  c.o.notifyEventThread = 0;
  battle_mark_event_thread_effect_done(c.o.index);
  c.go_on(1);
}

// Only starts the load and goes on; set_up_extra_file is what waits for the reads to finish. An
// object that already has an extra file keeps it.
void load_extra_file(Command& c) {
  if (c.o.extraFile == 0) {
    u32 group = 0, sub = 0;
    // The selected directory is shared state, so it is remembered here and selected again after
    // the read is requested.
    cd_get_selected_directory(address_of(&group), address_of(&sub));
    cd_select_directory(kExtraDirectoryGroup, kExtraDirectoryEntry);
    // The file number is a base byte picked by word 1 plus the command's own argument.
    const s32 file = folded<u8>(game_globals::battle_extra_file_bases + c.w(1)) + c.a;
    c.o.extraFile = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), heap::kFirstFit);
    cd_read_file(file, c.o.extraFile, 0, 0);
    cd_select_directory(group, sub);
  }
  c.go_on(2);
}

// Runs in two stages. The first waits for the file, sets everything up and leaves extraFileStage
// at 1; the second waits for any reads still pending, then clears the stage and goes on.
void set_up_extra_file(Command& c) {
  BattleObject& o = c.o;
  if (o.extraFileStage != 0) {
    if (cd_get_pending_read_count() != 0) return c.wait();
    o.extraFileStage = 0;
    return c.go_on(1);
  }
  // extraAnimations is set once the tables are relocated, so a file already set up is not
  // relocated a second time.
  if (o.extraFile == 0 || o.extraAnimations != 0) return c.go_on(1);
  if (cd_get_pending_read_count() != 0) return c.wait();
  text_relocate_offset_table(o.extraFile);
  const u32 t = battle_files::entry(o.extraFile, 2);
  text_relocate_offset_table(t);
  o.extraSoundTable = t;
  const auto e = [t](u32 i) { return battle_files::entry(t, i); };
  // Entries mark where sections start, so two equal neighbours mean an empty section with nothing
  // to load.
  if (e(5) != e(6)) {
    model_load_image_list(e(5), 1, kExtraImageX, kExtraImageY, 1, 0, kExtraPaletteY);
  }
  o.hasExtraSoundBank = 0;
  // A bank that is already present is not added again, and the flag records that this object is
  // the one that added it.
  if (e(2) != e(3) && sound_find_effect_bank(e(2)) == 0) {
    sound_add_effect_bank(e(2));
    o.hasExtraSoundBank = 1;
  }
  const u32 scripts = battle_files::entry(o.extraFile, 1);
  text_relocate_offset_table(scripts);
  text_relocate_offset_table(battle_files::entry(scripts, 1));
  // From here on animation numbers 64 and up can be found by battle_get_object_animation.
  o.extraAnimations = battle_files::entry(scripts, 1);
  _sync();
  // Keeps the file up to the start of entry 3, so whatever lies beyond must have been used by now;
  // the image list is loaded earlier for this reason.
  heap_shrink_block(o.extraFile, e(3) - o.extraFile);
  if (e(1) != e(2)) {
    // Each position is packed with y in the high half and x in the low: 256 and 896 give
    // 0x01000380.
    sprite_resolve_resource(sprite::kEffectSource, e(1), kExtraImageY * 65536 + kExtraImageX,
                            kExtraPaletteY * 65536 + kExtraPaletteX);
  }
  o.extraFileStage = 1;
  c.wait();
}

// Zeroes each part but the root, whether or not a held entry drives it, unlike
// battle_apply_animation_frame. Transient entries go first so that they do not move the parts
// again.
void reset_pose(Command& c) {
  battle_release_transient_effects(c.run.pool, c.hierarchy());
  const u32 n = root_number(c.hierarchy());
  for (u32 j = 1; j < n; j++) {
    ModelPart& e = part(element(c.hierarchy(), j));
    e.rotation.vx = e.rotation.vy = e.rotation.vz = 0;
    e.translation[0] = e.translation[1] = e.translation[2] = 0;
    e.transformDirty = 1;
    e.rotationDirty = 1;
    qel_loop_poll();
  }
  c.go_on(1);
}

void stop_motion(BattleObject& o) {
  for (u32 k = 0; k < 3; k++) o.spin[k] = o.spinStep[k] = o.velocity[k] = o.acceleration[k] = 0;
}

// The argument is the animation number and the low byte of word 1 the tag. The high byte serves
// twice: the tracks repeat on its bit 0 alone, while the events loop on any nonzero value.
void start_animation(Command& c, bool with_events) {
  u32 mirrored = 0;
  const u32 r = battle_get_object_animation(c.object(), c.a, address_of(&mirrored));
  // A mirrored idle starts nothing, and the running animation and the radius stay as they were.
  if (mirrored != 0) return c.go_on(2);
  battle_start_animation_tracks(c.run.pool, c.hierarchy(), r, c.hi(1), c.lo(1));
  // Scales are fixed point with 4096 as 1, hence the two shifts by 12. With a part scale of 4096,
  // an object scale of 2048 and a record value of 300, the radius is 150.
  const s32 x =
      ((part(c.hierarchy()).scale[2] * c.o.scale) >> 12) * folded<s16>(r + kAnimationRadius);
  c.o.radius = static_cast<s16>(x >= 0 ? x >> 12 : -(x >> 12));
  if (with_events) battle_start_object_animation(c.object(), r, c.hi(1));
  c.go_on(2);
}

// Target codes resolve two ways: the source is the slot returned, the targets are the bits of the
// mask. A source code of 255 makes each target its own source.
void start_on_targets(Command& c) {
  u16 scratch = 0, mask = 0;
  const u32 s = battle_resolve_target_code(c.object(), c.lo(1), address_of(&scratch));
  battle_resolve_target_code(c.object(), c.a, address_of(&mask));
  const u8 depth = c.o.scriptDepth;
  const bool self = c.a == 253;
  // The depth is zeroed only while the scripts are started, since start nests their first run
  // inside this one.
  if (self) c.o.scriptDepth = 0;
  for (u32 i = 0; i < kChildTargets; i++) {
    if ((mask & (1u << i)) != 0) {
      const u32 target = object_address(i);
      const u32 source = c.lo(1) == kAnyObject ? target : object_address(s);
      c.start(target, source, c.hi(1));
    }
    qel_loop_poll();
  }
  // The object's record may have been replaced by nothing here only through a free, which
  // ends the run itself; the depth is put back on the object the command ran on.
  c.o.scriptDepth = depth;
  // With code 253 this run ends here instead of going on to the next command.
  if (self) return c.leave();
  c.go_on(2);
}

// Makes a new object in the first free copy slot from a byte copy of this one, then resets the
// fields that must not carry over and gives it a hierarchy of its own.
void detach_copy(Command& c) {
  u32 slot = kFirstCopy;
  while (slot <= kLastCopy && object_address(slot) != 0) {
    slot++;
    qel_loop_poll();
  }
  // With every copy slot taken nothing is made.
  if (slot > kLastCopy) return c.go_on(2);
  const u32 copy = heap_alloc(sizeof(BattleObject), heap::kFromTop);
  libc_memcpy(copy, c.object(), sizeof(BattleObject));
  folded<u32>(battle::kObjects + 4 * slot) = copy;
  BattleObject& k = folded<BattleObject>(copy);
  k.animFrame = -1;
  k.tweenTag = kNoTag;
  k.waitCount = 0;
  k.targetCode = 0;
  k.parentIndex = 255;
  // A negative imageX means no image; copy_image_rect and the relative form of start_image_anim
  // then do nothing for the copy.
  k.imageX = -1;
  k.hasSoundBank = 0;
  k.modelGroup = 0;
  k.scriptFile = 0;
  k.machineState = kMachineReset;
  k.scriptPc = 0;
  // give_back uses this to find the object whose parts are shown again.
  k.sourceIndex = c.o.index;
  k.index = static_cast<u8>(slot);
  k.surfaceCount = 0;
  k.imageAnimCount = 0;
  // Must follow the memory copy, which brings colorFadeCount over; the new block takes the place
  // of the source's pointer.
  battle_alloc_object_color_fades(copy);
  const u32 from = c.hierarchy();
  const u32 n = root_number(from);
  const u32 parts = heap_alloc(sizeof(ModelPart) * n, heap::kFromTop);
  k.hierarchy = parts;
  for (u32 j = 0; j < n; j++) {
    libc_memcpy(element(parts, j), element(from, j), sizeof(ModelPart));
    ModelPart& e = part(element(parts, j));
    // Parent links are addresses inside the source's array, so each is turned into an index and
    // rebased: a parent at element 2 of the source becomes element 2 of the copy. A zero link
    // stays zero.
    if (e.parent != 0)
      e.parent = parts + sizeof(ModelPart) * ((e.parent - from) / sizeof(ModelPart));
    // All parts start hidden and without tweens; the entries stay linked to the source's parts
    // alone, so no entry has two owners.
    e.visible = 0;
    e.rotationTween = 0;
    e.positionTween = 0;
    qel_loop_poll();
  }
  battle_detach_part_to_copy(c.run.pool, c.uw(1), from, parts);
  if (c.a != kNoScript) c.start(copy, copy, c.a);
  c.go_on(2);
}

// Parts still visible on the copy are the ones shown again on the source, by the same element
// number. The root is left out.
void give_back(Command& c) {
  const u32 n = root_number(c.hierarchy());
  const BattleObject* source = object_in_slot(c.o.sourceIndex);
  for (u32 j = 1; j < n; j++) {
    ModelPart& e = part(element(c.hierarchy(), j));
    if (e.visible != 0) {
      e.visible = 0;
      if (source != nullptr) part(element(source->hierarchy, j)).visible = 1;
    }
    qel_loop_poll();
  }
  // Read before the free, because the object's record must not be touched after it.
  const u32 s = c.o.sourceIndex;
  battle_free_object(c.o.index);
  if (c.a != kNoScript) {
    const u32 back = object_address(s);
    c.start(back, back, c.a);
  }
  // The object this run worked on is gone, so the run ends instead of going on.
  c.leave();
}

void copy_image_rect(Command& c) {
  // The width is rounded up to an even number: 5 becomes 6, and 6 stays 6.
  RECT rect = {c.w(1), c.w(2), static_cast<s16>(2 * ((c.w(5) + 1) / 2)), c.w(6)};
  s32 x = c.w(3), y = c.w(4);
  // Bit 0 makes both the source and the destination relative to the object's image; with no image
  // nothing is copied.
  if ((c.a & 1) != 0) {
    if (c.o.imageX < 0) return c.go_on(7);
    rect.x = static_cast<s16>(rect.x + c.o.imageX);
    rect.y = static_cast<s16>(rect.y + c.o.imageY);
    x = c.o.imageX + c.w(3);
    y = c.o.imageY + c.w(4);
  }
  MoveImage(address_of(&rect), x, y);
  c.go_on(7);
}

void start_image_anim(Command& c) {
  BattleObject& o = c.o;
  if (c.a >= o.imageAnimCount) return c.go_on(16);
  const u32 anim = o.imageAnims + sizeof(ImageAnim) * c.a;
  // 255 or a number out of range means no source animation, passed as 0.
  const u32 source = (c.lo(1) == 255 || c.lo(1) >= o.imageAnimCount)
                         ? 0
                         : o.imageAnims + sizeof(ImageAnim) * c.lo(1);
  // The words are copied so that the shifts below change the copy and not the script, which may
  // run again.
  s16 v[16];
  for (u32 i = 1; i <= 15; i++) v[i] = c.w(i);
  if ((c.uw(1) & kRelativeToPalettes) != 0) {
    if (o.imageX < 0) return c.go_on(16);
    const auto shift = [&o, &v](u32 i) {
      v[i] = static_cast<s16>(v[i] + o.clutX);
      v[i + 1] = static_cast<s16>(v[i + 1] + o.clutY);
    };
    // The pair at words 9 and 10 is always moved. Words 3 and 4 move only if the low digit of word
    // 2 is 1, words 6 and 7 only if its second digit is 1.
    shift(9);
    if ((c.uw(2) & 0x0F) == 1) shift(3);
    if ((c.uw(2) & 0xF0) == 0x10) shift(6);
  }
  const u32 colors =
      (c.uw(1) & kColorMatrixBits) != 0 ? folded<u32>(game_globals::battle_stage_color_matrix) : 0;
  // The mask strips the relative bit, which is the top bit of word 1 and has done its work above.
  battle_start_image_anim(anim, source, c.hi(1) & 0x7Fu, c.lo(2) | 0x700u, colors, v[3], v[4], v[5],
                          v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15],
                          battle_get_frame_curve(c.hi(2)));
  c.go_on(16);
}

void wait_restarts(Command& c) {
  // On the first run all done_flags are set, which would count as a restart that never happened.
  if (c.first_run()) return c.wait();
  u32 event = kAnyRestarted;
  if (c.a != kAnyObject) {
    // The object's tag decides which entries the next update reports on, so it is set before the
    // flags are tested.
    c.o.tweenTag = c.a;
    event = kTaggedRestarted;
  }
  if ((c.run.done_flags & event) == 0) return c.wait();
  // Counts at most one restart a run, however many steps the frame had.
  c.o.loopCount = static_cast<u16>(c.o.loopCount + 1);
  // The limit is signed with a tag and unsigned without: 0xFFFF ends the wait at the first restart
  // in one case and asks for 65535 in the other.
  const bool done =
      c.a != kAnyObject ? static_cast<s16>(c.o.loopCount) >= c.w(1) : c.o.loopCount >= c.uw(1);
  if (!done) return c.wait();
  c.o.loopCount = 0;
  c.go_on(2);
}

// The child's place in the frame of part p: its offset along p's axes.
void record_child_offset(BattleObject& child, const ModelPart& p, s16 scale) {
  set_rotation(address_of(&p.worldMatrix));
  const s32 zero[3] = {};
  MATRIX m = {};
  // A zero translation leaves only the rotation at work, so each unit vector comes out as one of
  // the part's axes. The rotation and translation set in the GTE stay changed afterwards.
  for (u32 i = 0; i < 3; i++) m.t[i] = zero[i];
  qel_gte_SetTransMatrix(address_of(&m));
  VECTOR axes[3] = {};
  for (u32 i = 0; i < 3; i++) {
    SVECTOR unit = {};
    (&unit.vx)[i] = 4096;
    qel_gte_ldv0(address_of(&unit));
    qel_gte_rt();
    qel_gte_stlvnl(address_of(&axes[i]));
  }
  const ModelPart& root = part(child.hierarchy);
  VECTOR d = {root.translation[0] - p.worldMatrix.t[0], root.translation[1] - p.worldMatrix.t[1],
              root.translation[2] - p.worldMatrix.t[2], 0};
  const u32 at_d = address_of(&d);
  const u32 x = address_of(&axes[0]), y = address_of(&axes[1]), z = address_of(&axes[2]);
  // Each component uses the other two axes in cyclic order, as the cross product of y and z points
  // along x.
  child.childParam1 = static_cast<s16>(battle_dot_with_cross_normal(at_d, y, z, scale));
  child.childParam2 = static_cast<s16>(battle_dot_with_cross_normal(at_d, z, x, scale));
  child.childParam3 = static_cast<s16>(battle_dot_with_cross_normal(at_d, x, y, scale));
}

// Bit 0 of the argument records the child's present offset from the part and bit 1 becomes its
// parentMode. Without bit 0 the child keeps the offset parameters it had.
void attach_children(Command& c) {
  u16 mask = 0;
  battle_resolve_target_code(c.object(), c.lo(1), address_of(&mask));
  const ModelPart& p = part(element(c.hierarchy(), c.hi(1)));
  for (u32 i = 0; i < kChildTargets; i++) {
    BattleObject* child = (mask & (1u << i)) != 0 ? object_in_slot(i) : nullptr;
    if (child != nullptr) {
      child->childParam0 = c.hi(1);
      child->parentIndex = c.o.index;
      child->parentMode = c.a & 2;
      child->childOfFile = 1;
      if ((c.a & 1) != 0) record_child_offset(*child, p, c.o.scale);
    }
    qel_loop_poll();
  }
  c.go_on(5);
}

void detach_children(Command& c) {
  u16 mask = 0;
  battle_resolve_target_code(c.object(), c.a, address_of(&mask));
  for (u32 i = 0; i < kChildTargets; i++) {
    if ((mask & (1u << i)) != 0) {
      // 255 means no parent, as in a fresh copy; the child's other link fields are left as they
      // are.
      if (BattleObject* child = object_in_slot(i)) child->parentIndex = 255;
    }
    qel_loop_poll();
  }
  c.go_on(1);
}

// Distance is measured in whole radii and judged only while the part's tween is at the time given
// in word 1. At distance 900 and radius 300 the ratio is 3: the nearer form passes with an
// argument of 4, the other with 3 or less.
void wait_distance(Command& c, bool nearer) {
  const s32 d = battle_get_distance_to_position(c.object());
  // Stored back in the object, and keeps the division below from having a zero divisor.
  if (c.o.radius == 0) c.o.radius = 1;
  const s32 q = qel_mips_div(d, c.o.radius);
  const ModelPart& e = part(element(c.hierarchy(), c.lo(1)));
  // The rotation entry is preferred; a part with neither entry keeps the script waiting.
  const u32 tween = e.rotationTween != 0 ? e.rotationTween : e.positionTween;
  if (tween == 0 || folded<EffectEntry>(tween).time != c.hi(1)) return c.wait();
  const s32 ratio = c.a;
  if (nearer ? ratio > q : ratio <= q) return c.go_on(2);
  c.wait();
}

// Each case must go on by its own length in words, arguments included, or the machine would read
// arguments as commands. Numbers without a case go to run_from_42.
void run(Command& c, u32 command) {
  const u32 pool = c.run.pool;
  switch (command) {
    case 1:
      return wait_steps(c);
    case 2:
      return report_end(c, true);
    case 3:
      return report_end(c, false);
    case 4:
      return load_extra_file(c);
    case 5:
      return set_up_extra_file(c);
    case 6:
      battle_free_object_extra(c.object());
      return c.go_on(1);
    case 7:
      cd_stop_read();
      return c.go_on(1);
    case 8:
      battle_release_transient_effects(pool, c.hierarchy());
      battle_stop_object_animation(c.object());
      return c.go_on(1);
    case 9:
      battle_release_effects_of_kind(pool, c.hierarchy(), c.a);
      return c.go_on(1);
    case 10:
      battle_release_part_effects(pool, c.hierarchy(), c.a, kAllTweenSlots);
      return c.go_on(1);
    case 11:
      return reset_pose(c);
    case 12:
      stop_motion(c.o);
      return c.go_on(1);
    case 13:
      battle_release_part_effects(pool, c.hierarchy(), c.a, kRotationSlot);
      return c.go_on(1);
    case 14:
      battle_release_part_effects(pool, c.hierarchy(), c.a, kPositionSlot);
      return c.go_on(1);
    case 15:
      // A held camera keeps its mode, though its channels are released either way.
      if (folded<u8>(battle_camera::kHeld) == 0) battle_camera_set_mode(1);
      battle_release_camera_channels(pool);
      folded<u8>(battle::kCameraChannelsActive) = 0;
      return c.go_on(1);
    case 16: {
      u32 scratch = 0;
      // The mirror result is ignored here, so a mirrored idle is posed too, while start_animation
      // would skip it.
      battle_apply_animation_frame(
          c.hierarchy(), battle_get_object_animation(c.object(), c.a, address_of(&scratch)));
      return c.go_on(1);
    }
    case 17:
      return start_animation(c, true);
    case 18:
      return start_animation(c, false);
    case 19: {
      u32 scratch = 0;
      const u32 r = battle_get_object_animation(c.object(), c.lo(1), address_of(&scratch));
      battle_tween_to_animation_frame(pool, c.hierarchy(), r, c.hi(2), c.a, c.lo(2), c.hi(1));
      // The tween replaces the animation, so the events of the old one must not go on firing.
      battle_stop_object_animation(c.object());
      return c.go_on(3);
    }
    case 20:
      return start_on_targets(c);
    case 21:
      return detach_copy(c);
    case 22:
      return give_back(c);
    case 23:
      battle_free_object(c.o.index);
      // Ends the run, since its object has just been freed.
      return c.leave();
    case 24: {
      u32 scratch = 0;
      const u32 r = battle_get_object_animation(c.object(), c.a, address_of(&scratch));
      // Starts the event track alone, leaving poses and tweens as they are; any nonzero word makes
      // it loop.
      battle_start_object_animation(c.object(), r, static_cast<u32>(static_cast<s32>(c.w(1))));
      return c.go_on(2);
    }
    case 25:
      battle_stop_object_animation(c.object());
      return c.go_on(1);
    case 26:
      return copy_image_rect(c);
    case 27:
      return start_image_anim(c);
    case 28:
      if (c.a < c.o.imageAnimCount)
        battle_stop_image_anim(c.o.imageAnims + sizeof(ImageAnim) * c.a);
      return c.go_on(1);
    case 29:
      battle_start_part_tween(c.object(), pool, element(c.hierarchy(), c.a), c.lo(1), c.hi(1),
                              c.lo(2), c.hi(2), c.w(3), c.w(4), c.w(5), c.w(6), c.w(7), c.w(8),
                              c.w(9));
      return c.go_on(10);
    case 30:
      c.o.poseScaled = c.a;
      return c.go_on(1);
    case 31:
      return c.go_on(1);
    case 32:
      // All flags are set on the first run, so this waits at least once, until an update has
      // reported on the tweens.
      if ((c.run.done_flags & kAnyRunning) != 0) return c.wait();
      return c.go_on(1);
    case 33:
      // Stays on the object after the wait and goes to battle_step_part_tweens with each later
      // step.
      c.o.tweenTag = c.a;
      if ((c.run.done_flags & kTaggedRunning) != 0) return c.wait();
      return c.go_on(1);
    case 34:
      return wait_restarts(c);
    case 35:
      battle_show_part(c.object(), c.uw(1), c.a);
      return c.go_on(2);
    case 36:
      c.o.visible = c.a & 1;
      return c.go_on(1);
    case 37:
      return attach_children(c);
    case 38:
      return detach_children(c);
    case 39:
      if (c.o.poseScaled == 0) {
        battle_pose_model_hierarchy(c.hierarchy(), c.o.scale);
      } else {
        battle_pose_model_hierarchy_scaled(c.hierarchy(), c.o.scale);
      }
      return c.go_on(1);
    case 40:
      return wait_distance(c, true);
    case 41:
      return wait_distance(c, false);
  }
  run_from_42(c, command);
}

}  // namespace

extern "C" void battle_run_effect_command(u32 run_record, u32 command) {
  EffectRun& r = at<EffectRun>(run_record);  // a record of the machine's, not game memory
  // The argument byte is the high half of the command word. The object reference is bound once
  // here, so a command that frees its object must leave without using it again.
  Command c = {r, folded<BattleObject>(r.object), r.pc, static_cast<u8>(r.word >> 8)};
  run(c, command);
}
