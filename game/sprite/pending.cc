// Frame requests and the pending list: a request records the frame and links the sprite once
// into the list that the frame's build pass turns into parts. A request that replaces a pending
// frame replays that frame's group commands, so the group entries end as its build would have
// left them.
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/system.h"

namespace {

using namespace sprite;

// Keeps a singly linked list of sprites waiting for a frame build, its head in one global word and
// its links in the sprites' renderers, with 0 as the end. A request either puts its sprite at the
// head or, if it is already listed, only changes the frame number. The build pass walks the list
// and then empties it, so requests must come before that pass.
u32& pending_list() { return at<u32>(kPendingList); }
u32 next_pending(u32 sprite) { return renderer_of(sprite_at(sprite)).next_pending; }

bool is_pending(u32 sprite) {
  for (u32 e = pending_list(); e != 0; e = next_pending(e)) {
    qel_loop_poll();
    if (e == sprite) return true;
  }
  return false;
}

void link(u32 sprite, u16 frame) {
  Sprite& s = sprite_at(sprite);
  s.frame = frame;
  s.flags |= kFlagsPending;
  // The old head must be saved here before the next line overwrites it.
  renderer_of(s).next_pending = pending_list();
  pending_list() = sprite;
}

// The group commands of frame `replaced`, as its build would have applied them.
void replay_replaced_frame(u32 sprite, u32 replaced) {
  const u32 table = folded<SpriteImage>(sprite_at(sprite).image).cells;
  const u32 head = folded<u16>(table);
  // Frames count from 1, because the table's first halfword is the head, whose low nine bits give
  // the highest frame number.
  if (replaced == 0 || replaced > (head & 0x1FF)) return;
  const u32 frame = table + folded<u16>(table + 2 * replaced);
  const u32 frame_head = folded<u8>(frame);
  const u32 count = frame_head & 63;
  if (count == 0) return;
  const u32 entry_bytes = (frame_head & 0x80) != 0 ? 5 : 3;
  // Skips the frame's header, whose size depends on the table's format bit: with 3 entries the
  // commands start at byte 10 or 18.
  u32 p = (head & 0x8000) != 0 ? frame + 4 + 2 * count : frame + 6 + 4 * count;
  // Only bytes below 0x80 count as passed, so commands placed after the last entry are not
  // applied.
  for (u32 passed = 0; passed < count;) {
    const u32 b = folded<u8>(p);
    if (b < 0x80) {
      p += entry_bytes;
      passed++;
    } else if ((b & 0x40) == 0) {
      // Other commands are stepped over by their length: 0x80 takes one byte, 0x83 three.
      p += 1 + (b & 1) + ((b >> 1) & 1);
    } else {
      p += apply_group_command(sprite, p);
    }
    qel_loop_poll();
  }
}

bool replays_replaced(const Sprite& s) {
  return s.image != kEffectSource && s.image != kSharedSource && (s.flags & kFlagsKeepGroups) == 0;
}

}  // namespace

namespace sprite {

u32 apply_group_command(u32 sprite, u32 command) {
  const u32 op = folded<u8>(command);
  SpriteRenderer& r = renderer_of(sprite_at(sprite));
  // Entries are allocated on first use and cleared at once, since a command writes just one of
  // them.
  if (r.entries == 0) {
    r.entries = heap_alloc(kEntriesBytes, heap::kFirstFit);
    sprite_clear_group_entries(sprite);
  }
  SpriteRendererEntry& e =
      folded<SpriteRendererEntry>(r.entries + (op & 7) * sizeof(SpriteRendererEntry));
  u32 length = 1;
  // Offsets keep their earlier values when this bit is clear, whereas the angle falls back to 0.
  // Command 0xF2 sets both for entry 2 and is 4 bytes long; 0xE2 is 3.
  if ((op & 0x20) != 0) {
    e.dx = folded<s8>(command + 1);
    e.dy = folded<s8>(command + 2);
    length += 2;
  }
  if ((op & 0x10) != 0) {
    e.angle_z = static_cast<s16>(folded<u8>(command + length) * 16);
    length += 1;
  } else {
    e.angle_z = 0;
  }
  return length;
}

}  // namespace sprite

extern "C" {

void sprite_request_frame(u32 sprite, u16 frame) {
  if (sprite != kAlternativeSprite || at<u32>(kAlternativeActive) == 0) {
    qel_original_sprite_request_frame(sprite, frame);
    return;
  }
  // Swaps the alternative list in as the pending list, so the ordinary request code works on it
  // unchanged. The new head must be stored back before the saved one returns.
  const u32 saved = pending_list();
  pending_list() = at<u32>(kAlternativePendingList);
  qel_original_sprite_request_frame(sprite, frame);
  at<u32>(kAlternativePendingList) = pending_list();
  pending_list() = saved;
}

void qel_original_sprite_request_frame(u32 sprite, u16 frame) {
  Sprite& s = sprite_at(sprite);
  if ((s.render & kRenderSidesMask) != kRenderSidesParts) {
    s.frame = 0;
    return;
  }
  // The flag works once: the first request after it is set clears the old group entries, before
  // any replay can write to them.
  if ((s.flags & kFlagsStarted) != 0) {
    s.flags &= ~kFlagsStarted;
    if (renderer_of(s).entries != 0) sprite_clear_group_entries(sprite);
  }
  // The flag alone does not prove membership, since clearing the list or removing a sprite leaves
  // it set; the walk decides. Linking a listed sprite again would corrupt the chain.
  if ((s.flags & kFlagsPending) == 0 || pending_list() == 0 || !is_pending(sprite)) {
    link(sprite, frame);
    return;
  }
  // Must run while s.frame still holds the replaced number.
  if (replays_replaced(s)) replay_replaced_frame(sprite, s.frame);
  sprite_at(sprite).frame = frame;
}

void sprite_show_indexed_frame(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  const u32 entry = folded<u16>(s.frame_table + 2 * frame_index(s));
  const bool flip = (entry & 0x200) != 0;
  const bool mirror = (s.motion & kMirror) != 0;
  s.motion = flip ? s.motion | kFrameFlip : s.motion & ~kFrameFlip;
  // Two flips cancel: entry 0x205 asks for frame 5 flipped, which a mirrored sprite draws
  // unflipped.
  s.render = flip != mirror ? s.render | kRenderFlip : s.render & ~kRenderFlip;
  sprite_request_frame(sprite, static_cast<u16>(entry & 0x1FF));
}

void sprite_build_pending_frames() {
  for (u32 e = pending_list(); e != 0;) {
    Sprite& s = sprite_at(e);
    // Frame 0 has nothing to build, so the sprite is left with no parts.
    if (s.frame == 0) {
      s.flags &= ~kFlagsPartCountMask;
    } else {
      sprite_build_frame(e, s.frame, s.image);
    }
    // The link is read after the build, so it has to survive that call.
    e = next_pending(e);
    qel_loop_poll();
  }
  pending_list() = 0;
}

void sprite_remove_pending(u32 sprite) {
  u32 previous = 0;
  for (u32 e = pending_list(); e != 0;) {
    // Read before unlinking, so the walk can go on past the removed sprite.
    const u32 next = next_pending(e);
    if (e == sprite) {
      if (previous == 0) {
        pending_list() = next;
      } else {
        renderer_of(sprite_at(previous)).next_pending = next;
      }
    } else {
      // Advances only over sprites that stay, so it is always the one whose link needs patching.
      previous = e;
    }
    e = next;
    qel_loop_poll();
  }
}

void sprite_clear_pending_list() { pending_list() = 0; }

}  // extern "C"
