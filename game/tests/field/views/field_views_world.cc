// The field views test module's doubles: the sprite routines (the whole-sprite drawer links a
// textured quad projected through the geometry unit and a flat triangle from the sprite queue,
// and writes the sprite, its renderer, its parts and the corner tables as a drawer does), the
// camera's octant, the model replay, and saved ranges as the host hooks keep them, refusing the
// save the test names.
#include "field/frame/drawing.h"
#include "field_views_entries.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "sprite/sprite.h"
#include "tests/shared/module/call_log_append.h"
#include "tests/shared/module/console_capture.h"

using namespace field_views_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0,
              u32 g = 0) {
  const u32 words[kCallWords] = {tag, a, b, c, d, e, f, g};
  append_call(kCalls, kCallCapacity, words);
}

constexpr u32 kLinkEnd = 0xFFFFFF;

// Links a primitive of `words` words after its tag at the head of an ordering-table entry.
void link_at(u32 entry, u32 primitive, u32 words) {
  u32& head = folded<u32>(entry);
  folded<u32>(primitive) = words << 24 | (head & kLinkEnd);
  head = (head & 0xFF000000) | (primitive & kLinkEnd);
}

// What a part drawer leaves in the sprite's own records.
void touch_sprite(u32 sprite) {
  Sprite& s = folded<Sprite>(sprite);
  s.x += 1;
  folded<u32>(s.renderer + __builtin_offsetof(SpriteRenderer, word40)) += 1;
  const u32 parts = (s.flags >> 2) & 63;
  const u32 table = folded<u32>(s.renderer + __builtin_offsetof(SpriteRenderer, parts) + 4);
  for (u32 k = 0; k < 6 * parts; ++k) folded<u32>(table + 4 * k) += 1;
  for (u32 k = 0; k < 8; ++k) at<u32>(sprite::kShadowCorners + 4 * k) += 1;
}

void draw_quad(u32 entry) {
  constexpr s16 w = kQuadHalfWidth, h = kQuadHeight;
  const SVECTOR corners[4] = {{-w, -h, 0, 0}, {w, -h, 0, 0}, {-w, 0, 0, 0}, {w, 0, 0, 0}};
  for (u32 k = 0; k < 4; ++k) at<SVECTOR>(sprite::kQuadCorners + 8 * k) = corners[k];
  if (!sprite::queue_has_room(40 + 16)) return;
  const u32 quad = sprite::queue_take(40);
  folded<u32>(quad + 4) = kQuadCommand;
  for (u32 k = 0; k < 4; ++k)
    folded<u32>(quad + 12 + 8 * k) = k | 0x10u << 8 | (k == 0 ? 0x7800u << 16 : 0);
  s32 cue = 0;
  u32 flag = 0;
  const u32 c = sprite::kQuadCorners;
  RotTransPers4(c, c + 8, c + 16, c + 24, quad + 8, quad + 16, quad + 24, quad + 32,
                address_of(&cue), address_of(&flag));
  link_at(entry, quad, 9);
  const u32 triangle = sprite::queue_take(16);
  folded<u32>(triangle + 4) = kTriangleCommand;
  for (u32 k = 0; k < 3; ++k) folded<u32>(triangle + 8 + 4 * k) = folded<u32>(quad + 8 + 8 * k);
  link_at(entry, triangle, 3);
}

}  // namespace

extern "C" {

void sprite_draw(u32 sprite, u32 entry) {
  log_call(kCallSpriteDraw, sprite, entry, folded<u8>(sprite + 61));
  touch_sprite(sprite);
  draw_quad(entry);
}
void sprite_draw_cut_above(u32 sprite, u32 entry, s32 cut) {
  log_call(kCallSpriteDrawCutAbove, sprite, entry, static_cast<u32>(cut));
}
void sprite_draw_cut_below(u32 sprite, u32 entry, s32 cut) {
  log_call(kCallSpriteDrawCutBelow, sprite, entry, static_cast<u32>(cut));
}
void sprite_set_part_color(u32 sprite, s32 r, s32 g, s32 b) {
  log_call(kCallSetPartColor, sprite, static_cast<u32>(r), static_cast<u32>(g),
           static_cast<u32>(b));
}

s32 field_camera_get_octant() { return at<s32>(kOctant); }

void qel_reveal_model(u32 model, u32 work, u32 c, u32 d, u32 saved_gte) {
  log_call(kCallRevealModel, model, work, c, d, at<u32>(scene::kCaptureFlag));
  for (u32 k = 0; k < 64; ++k) at<u32>(kRevealRegisters + 4 * k) = at<u32>(saved_gte + 4 * k);
}

// Saved ranges as the hooks keep them (eight ranges, a pool of 65,536 words), with the refusal
// the test asks for.
u32 qel_save(u32 ranges, u32 address, u32 bytes) {
  const u32 call = ++at<u32>(kSaveCalls);
  log_call(kCallSave, address, bytes);
  SavedRanges& saved = at<SavedRanges>(ranges);
  const u32 words = (bytes + 3) / 4;
  if (call == at<u32>(kSaveFailsAt) || saved.count >= scene::kSavedRangeSlots ||
      saved.used + words > scene::kSaveAreaWords) {
    return 0;
  }
  for (u32 i = 0; i < words; ++i) {
    at<u32>(scene::kSaveArea + 4 * (saved.used + i)) = folded<u32>(address + 4 * i);
  }
  saved.addresses[saved.count] = address;
  saved.word_counts[saved.count] = words;
  saved.starts[saved.count] = saved.used;
  saved.count += 1;
  saved.used += words;
  return 1;
}
void qel_restore(u32 ranges, u32 from) {
  SavedRanges& saved = at<SavedRanges>(ranges);
  if (from >= saved.count) return;
  for (u32 i = from; i < saved.count; ++i) {
    for (u32 k = 0; k < saved.word_counts[i]; ++k) {
      folded<u32>(saved.addresses[i] + 4 * k) =
          at<u32>(scene::kSaveArea + 4 * (saved.starts[i] + k));
    }
  }
  saved.used = saved.starts[from];
  saved.count = from;
}

// What the landed routines of these sources reach and the steps never call.
void console_output_char(s32 code) {
  capture_console_char(kCalls + 0x8000, kCalls + 0x8004, 0x100, code);
}
void console_set_external_block(u32) {}

}  // extern "C"
