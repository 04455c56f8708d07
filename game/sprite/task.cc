// Sprite tasks: a sprite in one heap block with its main-list and draw-list nodes and the storage
// its render kind needs, made alone or as a child of another sprite, set up by kind, updated by
// its script and movement once a frame, and destroyed with its children's links.
#include "system/task.h"

#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/system.h"

namespace {

using namespace sprite;

// The render kind of each sprite kind; kind 3 takes its parent's kind before this is read.
constexpr u8 sprite_render_kinds[kKindCount] = {1, 0, 2, 0, 0, 1, 1, 2, 0, 0, 1, 1, 1, 1, 1, 2};

constexpr u32 kCoordinateShiftOfSharedRate = 3;
constexpr u32 kSpriteOffset = __builtin_offsetof(SpriteTask, sprite);
constexpr u32 kAuxiliaryOffset = __builtin_offsetof(SpriteTask, auxiliary);
constexpr u32 kPartTableOffset = kTaskBytes + kShortRendererBytes;

// Kinds with their own setup.
constexpr u32 kKindCounted = 7, kKindPoint = 8, kKindSquare = 9;
constexpr u32 kKindEye = 10, kKindLookAt = 11, kKindEyeAtEye = 12, kKindLookAtAtEye = 13;
constexpr u32 kKindShared = 5, kKindEffect = 6, kKindOfParent = 3;
constexpr u32 kPointCommand = 0x68, kSquareCommand = 0x60;
constexpr u16 kSquareEdge = 3;

SpriteTask& task_at(u32 task) { return folded<SpriteTask>(task); }
u32 kind_of(const Sprite& s) { return field(s.flags, kFlagsKindMask, kKindShift); }
void set_kind(Sprite& s, u32 kind) {
  s.flags = with_field(s.flags, kFlagsKindMask, kKindShift, kind);
}
u32 render_kind_of(const Sprite& s) { return s.render & kRenderSidesMask; }

// Copies the bits of `mask` from `from` into `to`.
void copy_bits(u32& to, u32 from, u32 mask) { to = (to & ~mask) | (from & mask); }

void copy_position(Sprite& s, u32 point) {
  s.x = folded<s32>(point);
  s.y = folded<s32>(point + 4);
  s.z = folded<s32>(point + 8);
}

// Rows a to e: kind, render kind, coordinate shift, flips and hidden groups, flags bit 18.
void inherit_drawing(Sprite& c, const Sprite& p, u32 kind, u32 render_kind) {
  set_kind(c, kind);
  c.render = (c.render & ~kRenderSidesMask) | render_kind;
  copy_bits(c.flags, p.flags, kFlagsShiftMask);
  copy_bits(c.render, p.render, kRenderFlip | kRenderFlipY | 0xFFu << kRenderHiddenShift);
  copy_bits(c.flags, p.flags, kFlagsModelVariant);
  c.render = (c.render & ~kRenderShadow) | kRenderNoGround;
}

// Rows g to n: motion, rate, battle slot, passive children, time divisor, sequencer.
void inherit_motion(Sprite& c, const Sprite& p) {
  c.speed = p.speed;
  c.direction = p.direction;
  c.scale = p.scale;
  c.frame = p.frame;
  copy_bits(c.b0, p.b0, kShareRate);
  if ((p.b0 & kShareRate) != 0) {
    c.rate = p.rate;
    c.flags = with_field(c.flags, kFlagsShiftMask, kFlagsShiftShift, kCoordinateShiftOfSharedRate);
  }
  copy_bits(c.motion, p.motion, kBattleSlotMotion);
  copy_bits(c.frame_bits, p.frame_bits, kBattleSlotFrameBits);
  copy_bits(c.b0, p.b0, kPassiveChildren);
  copy_bits(c.motion, p.motion, kDoubleStep | kDivisorMask);
  c.frame_bits &= ~kSequencerOwned;
  copy_bits(c.motion, p.motion, kMirror);
  c.sequencer = (p.frame_bits & kSequencerOwned) == 0 ? p.sequencer : 0;
}

// Rows o to t: the parent, its resources, the parent-animation byte, ground and position.
void inherit_place(Sprite& c, const Sprite& p, u32 parent) {
  c.parent = parent;
  c.resource_block = p.resource_block;
  c.animations = p.animations;
  c.partner = p.partner;
  c.gravity_scale = p.gravity_scale;
  c.sound_bank = p.sound_bank;
  c.parent_animation = static_cast<u8>(p.motion >> kAnimationShift);
  c.ground_triangle = p.ground_triangle;
  c.x = p.x;
  c.y = p.y;
  c.z = p.z;
  c.speed_x = p.speed_x;
  c.speed_y = p.speed_y;
  c.speed_z = p.speed_z;
}

// Row u. A parent without a renderer has nothing to give: the child keeps its reset angles, and
// its scales, which the reset leaves as the heap held them, become 1.0.
void inherit_orientation(Sprite& c, const Sprite& p) {
  SpriteRenderer& r = renderer_of(c);
  if (p.renderer == 0) {
    r.scale_x = kUnitScale;
    r.scale_y = kUnitScale;
    r.scale_z = kUnitScale;
    return;
  }
  const SpriteRenderer& q = renderer_of(p);
  r.angle_x = q.angle_x;
  r.angle_y = q.angle_y;
  r.angle_z = q.angle_z;
  r.scale_x = q.scale_x;
  r.scale_y = q.scale_y;
  r.scale_z = q.scale_z;
}

// Every main task this one made with sprite_create_child loses its parent.
void release_children(u32 task) {
  const u32 serial = task_at(task).task.id & task::kSerialMask;
  for (u32 t = at<u32>(task::kMainList); t != 0; t = folded<Task>(t).next) {
    const Task& child = folded<Task>(t);
    if (child.owner == task && (child.link & kLinkChild) != 0 &&
        (child.link & task::kSerialMask) == serial) {
      sprite_at(child.data).parent = 0;
    }
    qel_loop_poll();
  }
}

// One script tick and one step; true when the script has ended and the task is gone.
bool tick_ends(u32 task) {
  const u32 sprite = folded<Task>(task).data;
  sprite_vm_tick(sprite);
  sprite_move(sprite);
  if (sprite_at(sprite).script != 0) return false;
  qel_icall_void_i32_6a4c9609(folded<Task>(task).destroy, task);
  return true;
}

}  // namespace

extern "C" {

u32 sprite_task_alloc(u32 owner, u32 extra) {
  const u32 block = heap_alloc(kTaskBytes + extra, at<u8>(task::kAllocMode));
  const u32 sprite = block + kSpriteOffset;
  task_link_main_node(owner, block);
  task_link_draw_node(block, block + kAuxiliaryOffset);
  sprite_reset_defaults(sprite);
  SpriteTask& t = task_at(block);
  t.task.data = sprite;
  t.auxiliary.data = sprite;
  task_set_draw_callback(block, kTaskUpdate);
  task_set_destroy_callback(block, kTaskDestroy);
  return block;
}

u32 sprite_task_create(u32 kind, u32 variant, u32 source, u32 extra, u32 owner) {
  u32 block = 0, size = kTaskBytes, image = source;
  if (variant == kRenderKindParts) {
    if (kind == kKindShared) image = kSharedSource;
    if (kind == kKindEffect) image = kEffectSource;
    const u32 n = sprite_get_part_count(folded<SpriteImage>(image).cells);
    block = sprite_task_alloc(owner, extra + kPartBytes * n + kShortRendererBytes);
    const u32 renderer = block + kTaskBytes;
    task_at(block).sprite.renderer = renderer;
    sprite_reset_renderer(renderer);
    SpriteRenderer& r = folded<SpriteRenderer>(renderer);
    r.parts[1] = block + kPartTableOffset;
    r.entries = 0;
    r.next_pending = 0;
    size = kPartTableOffset + kPartBytes * n;
  } else if (variant == kRenderKindModel) {
    block = sprite_task_alloc(owner, extra + kFullRendererBytes);
    const u32 renderer = block + kTaskBytes;
    task_at(block).sprite.renderer = renderer;
    sprite_reset_renderer(renderer);
    SpriteRenderer& r = folded<SpriteRenderer>(renderer);
    r.entries = 0;
    r.word40 = 0;
    size = kTaskBytes + kFullRendererBytes;
  } else {
    block = sprite_task_alloc(owner, extra);
    task_at(block).sprite.renderer = 0;
  }
  Sprite& s = task_at(block).sprite;
  s.block = block;
  s.size = static_cast<u16>(size);
  s.image = image;
  return block;
}

u32 sprite_create_child(u32 parent, u32 header, u32 source) {
  const u8 active = at<u8>(task::kNewTasksActive);
  Sprite& p = sprite_at(parent);
  p.b0 |= kHasChildren;
  if ((p.b0 & kPassiveChildren) != 0) at<u8>(task::kNewTasksActive) = 0;
  u32 kind = sprite_get_header_kind(header);
  if (kind == kKindOfParent) kind = kind_of(p);
  const u32 render_kind = sprite_get_render_kind(kind);
  const u32 block = sprite_task_create(kind, render_kind, source, 0, p.block);
  SpriteTask& t = task_at(block);
  t.task.link |= kLinkChild;
  Sprite& c = t.sprite;
  inherit_drawing(c, p, kind, render_kind);
  inherit_motion(c, p);
  inherit_place(c, p, parent);
  if (render_kind != kRenderKindNone) inherit_orientation(c, p);
  const u32 child = block + kSpriteOffset;
  sprite_apply_animation_header(child, header);
  sprite_task_init_by_kind(block);
  at<u8>(task::kNewTasksActive) = active;
  return child;
}

void sprite_task_init_by_kind(u32 task) {
  Sprite& s = task_at(task).sprite;
  switch (kind_of(s)) {
    case kKindCounted:
      task_set_draw_callback(task, kTaskUpdateCounted);
      break;
    case kKindPoint:
      s.colour_flags = kPointCommand;
      s.frame = 1;
      break;
    case kKindSquare:
      s.height = kSquareEdge;
      s.colour_flags = kSquareCommand;
      s.frame = 1;
      break;
    case kKindEye:
      s.frame = 0;
      battle_camera_register_sprite(task);
      copy_position(task_at(task).sprite, kCameraEye);
      break;
    case kKindLookAt:
      s.frame = 0;
      battle_camera_register_sprite(task);
      copy_position(task_at(task).sprite, kCameraLookAt);
      break;
    case kKindEyeAtEye:
    case kKindLookAtAtEye:
      s.frame = 1;
      set_kind(s, kind_of(s) == kKindEyeAtEye ? kKindEye : kKindLookAt);
      battle_camera_register_sprite(task);
      copy_position(task_at(task).sprite, kCameraEye);
      break;
    default:
      break;
  }
  const u32 kind = kind_of(task_at(task).sprite);
  task_set_draw_callback(task + kAuxiliaryOffset, at<u32>(kDrawCallbacks + 4 * kind));
}

u32 sprite_get_render_kind(u32 kind) {
  if (kind >= kKindCount) return kRenderKindNone;
  return sprite_render_kinds[kind];
}

void sprite_task_update(u32 task) {
  if (tick_ends(task)) return;
  const u32 sprite = folded<Task>(task).data;
  if ((sprite_at(sprite).motion & kDoubleStep) != 0) tick_ends(task);
}

void sprite_task_update_counted(u32 task) {
  at<s32>(kCountedUpdates) += 1;
  sprite_task_update(task);
}

void sprite_task_destroy(u32 task) {
  const u32 sprite = folded<Task>(task).data;
  Sprite& s = sprite_at(sprite);
  if (s.renderer != 0) {
    SpriteRenderer& r = renderer_of(s);
    if (r.parts[0] != 0) sprite_queue_free_later(r.parts[0]);
    if (render_kind_of(s) == kRenderKindParts && r.entries != 0) heap_free(r.entries);
  }
  if ((sprite_at(sprite).motion & kOwnsChildren) != 0) task_destroy_owned_by(task);
  if ((sprite_at(sprite).b0 & kHasChildren) != 0) release_children(task);
  if (render_kind_of(sprite_at(sprite)) == kRenderKindParts) sprite_remove_pending(sprite);
  task_unlink_main_node(task);
  task_unlink_draw_node(task + kAuxiliaryOffset);
  heap_free(task);
}

}  // extern "C"
