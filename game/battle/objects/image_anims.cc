// Image animations: a video-memory rectangle (its pixels saved, darkened or cross-faded and
// uploaded when the level changes) or a block of colour-matrix rows, the level from a frame
// curve on the animation's own clock, the results optionally fed into another animation; and the
// four frame curves the dispatch reaches by their overlay addresses.
#include "battle/objects/objects.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace battle_objects;

namespace {

// The flags pack two fill kinds and three allocations: bits 0 to 3 fill the first source, bits 4
// to 7 the second, and bits 8 to 10 say which buffers to allocate.
constexpr u32 kAllocWork = 0x100;
constexpr u32 kAllocPixels2 = 0x200;
constexpr u32 kAllocPixels = 0x400;
constexpr u32 kSource2Bits = 0xF0;
constexpr u32 kFillCopy = 1;
constexpr u32 kFillConstant = 2;
constexpr s32 kFullLevel = 32;
constexpr s32 kWholeSide = 256;
constexpr u16 kNoFrame = 0xFFFF;
constexpr u32 kMatrixRow = 6;  // a ColorRow: three u16 values

ImageAnim& anim_at(u32 a) { return folded<ImageAnim>(a); }
u32 rect_of(u32 a) { return a + __builtin_offsetof(ImageAnim, rect); }

// Modes 0 and 1 work on video memory, 4 and 5 on colour rows; the odd one of each pair blends two
// sources.
bool video_mode(u32 mode) { return mode <= 1; }
bool matrix_mode(u32 mode) { return mode == 4 || mode == 5; }

// The values a record's rectangle holds; `size` keeps only 16 bits of it (256 x 256 is 65536).
u32 value_count(const ImageAnim& m) {
  if (m.rect.w <= 0 || m.rect.h <= 0) return 0;
  return static_cast<u32>(m.rect.w) * static_cast<u32>(m.rect.h);
}

// A row takes 6 bytes and a value 2, so row 2, column 1 lies 14 bytes in.
u32 matrix_value(u32 colors, s32 row, s32 column) {
  return colors + kMatrixRow * static_cast<u32>(row) + 2 * static_cast<u32>(column);
}

u32 alloc_values(u32 count) { return heap_alloc(2 * count, heap::kFirstFit); }

void fill(const ImageAnim& m, u32 buffer, u32 kind, s32 p1, s32 p2, s32 p3) {
  if (buffer == 0) return;  // a source the flags did not allocate is not written
  const u32 w = static_cast<u32>(m.rect.w), count = value_count(m);
  if (video_mode(m.mode)) {
    if (kind == kFillCopy) {
      RECT from = {static_cast<s16>(p1), static_cast<s16>(p2), m.rect.w, m.rect.h};
      StoreImage(address_of(&from), buffer);
      // StoreImage only queues the transfer, so the wait is what makes the pixels present in the
      // buffer before a blend reads them.
      _sync();
    } else if (kind == kFillConstant) {
      // Red sits in the low five bits: 31, 0, 1 gives 1055. The third value is not masked, so its
      // bit 5 would land in bit 15.
      const u16 v = static_cast<u16>((p1 & 0x1F) | ((p2 << 5) & 0x3E0) | (p3 << 10));
      for (u32 i = 0; i < count; i++) folded<u16>(buffer + 2 * i) = v;
    }
    return;
  }
  // A width of zero or less gives count 0, so the division by w below is not reached with it.
  for (u32 i = 0; i < count; i++) {
    const s32 r = static_cast<s32>(i / w), k = static_cast<s32>(i % w);
    if (kind == kFillCopy) {
      folded<u16>(buffer + 2 * i) = folded<u16>(matrix_value(m.colors, p2 + r, p1 + k));
    } else if (kind == kFillConstant) {
      // The row within its 3 x 3 matrix picks the value. The second remainder keeps rows below
      // zero in range: row -1 gives 2.
      const s32 pick = ((m.rect.y + r) % 3 + 3) % 3;
      const s32 v = pick == 0 ? p1 : (pick == 1 ? p2 : p3);
      folded<u16>(buffer + 2 * i) = static_cast<u16>(v);
    }
  }
}

// Each 5-bit channel from c2 (level 0) to c1 (level 32), rounded down; bit 15 clear.
u16 cross_faded(u16 c1, u16 c2, s32 level) {
  if (level >= kFullLevel) return static_cast<u16>(c1 & 0x7FFF);
  u32 out = 0;
  for (u32 shift = 0; shift < 15; shift += 5) {
    const s32 a = (c1 >> shift) & 0x1F, b = (c2 >> shift) & 0x1F;
    // The shift rounds down for negative differences too: at level 16, from 0 to 31 gives 15, and
    // from 31 to 0 gives 31 - 16 = 15.
    out |= static_cast<u32>(b + (((a - b) * level) >> 5)) << shift;
  }
  return static_cast<u16>(out);
}

// Video modes write to the work buffer, which the caller uploads or feeds on; matrix modes write
// straight into the colour rows. A missing buffer skips the blend.
void blend(const ImageAnim& m, s32 level) {
  const u32 count = value_count(m), w = static_cast<u32>(m.rect.w);
  switch (m.mode) {
    case 0:
      if (m.work != 0 && m.pixels != 0)
        sprite_darken_pixels(static_cast<s32>(count), level, m.work, m.pixels);
      return;
    case 1:
      if (m.work == 0 || m.pixels == 0 || m.pixels2 == 0) return;
      for (u32 i = 0; i < count; i++) {
        folded<u16>(m.work + 2 * i) =
            cross_faded(folded<u16>(m.pixels + 2 * i), folded<u16>(m.pixels2 + 2 * i), level);
        qel_loop_poll();
      }
      return;
    case 4:
    case 5:
      if (m.colors == 0 || m.pixels == 0 || (m.mode == 5 && m.pixels2 == 0)) return;
      for (u32 i = 0; i < count; i++) {
        const s32 p = folded<s16>(m.pixels + 2 * i);
        // With one source the fade starts from 0, so 4096 at level 8 gives 1024. The division
        // rounds towards zero, unlike the shift in cross_faded: -100 at level 1 gives -3.
        const s32 q = m.mode == 5 ? folded<s16>(m.pixels2 + 2 * i) : 0;
        const s32 v = q + (p - q) * level / kFullLevel;
        folded<u16>(matrix_value(m.colors, m.rect.y + static_cast<s32>(i / w),
                                 m.rect.x + static_cast<s32>(i % w))) = static_cast<u16>(v);
        qel_loop_poll();
      }
      return;
  }
}

// The part of this animation's result inside the target's rectangle, into the target's pixels.
void feed(const ImageAnim& m, ImageAnim& t) {
  if (t.pixels == 0) return;
  // Copies only the overlap of the two rectangles. With x 0, width 16 here and x 8, width 16 in
  // the target, columns 8 to 15 go to the target's columns 0 to 7.
  const s32 left = m.rect.x > t.rect.x ? m.rect.x : t.rect.x;
  const s32 top = m.rect.y > t.rect.y ? m.rect.y : t.rect.y;
  const s32 mr = m.rect.x + m.rect.w, tr = t.rect.x + t.rect.w;
  const s32 mb = m.rect.y + m.rect.h, tb = t.rect.y + t.rect.h;
  const s32 right = mr < tr ? mr : tr, bottom = mb < tb ? mb : tb;
  if (right > left && bottom > top) {
    // The target's mode decides which result is read, so the animation feeding it has to be of the
    // same family: colour rows for a matrix target, the work buffer for a video one.
    const bool from_matrix = t.mode > 3;
    if (!from_matrix && m.work == 0) return;
    if (from_matrix && m.colors == 0) return;
    for (s32 r = 0; r < bottom - top; r++) {
      for (s32 k = 0; k < right - left; k++) {
        const s32 mrow = top - m.rect.y + r, mcol = left - m.rect.x + k;
        const u32 from = from_matrix ? matrix_value(m.colors, mrow, mcol)
                                     : m.work + 2 * static_cast<u32>(mrow * m.rect.w + mcol);
        const s32 trow = top - t.rect.y + r, tcol = left - t.rect.x + k;
        folded<u16>(t.pixels + 2 * static_cast<u32>(trow * t.rect.w + tcol)) = folded<u16>(from);
        qel_loop_poll();
      }
    }
  }
  // Set even when the rectangles do not overlap and nothing was copied.
  t.dirty = 1;
}

// Clearing the field keeps a later release from freeing the block twice.
void release(u32& buffer) {
  if (buffer == 0) return;
  heap_free(buffer);
  buffer = 0;
}

s32 level_of(s32 v) { return static_cast<s16>(v); }

}  // namespace

extern "C" {

// The cosine plus 4096 runs from 0 to 8192, so divisor 256 and base 0 give level 32 at time 0 and
// level 0 at time 2048, half a turn later.
u32 battle_frame_curve_cosine(u32 t, u32 divisor, u32 base) {
  const s32 c = gpu_get_cos(static_cast<s16>(t)) + 4096;
  return static_cast<u32>(
      level_of(static_cast<s16>(base) + qel_mips_div(c, static_cast<s16>(divisor))));
}

// Ends the animation once it passes level 32, since battle_step_image_anim stops on a negative
// level. With divisor 4 and base 0, time 128 gives 32 and time 132 gives -1.
u32 battle_frame_curve_rise(u32 t, u32 divisor, u32 base) {
  const s32 c = level_of(static_cast<s16>(base) +
                         qel_mips_div(static_cast<s16>(t), static_cast<s16>(divisor)));
  return static_cast<u32>(c > kFullLevel ? -1 : c);
}

// Ends by running below zero: base 32 and divisor 4 give 0 at time 128 and -1 at time 132.
u32 battle_frame_curve_fall(u32 t, u32 divisor, u32 base) {
  return static_cast<u32>(level_of(static_cast<s16>(base) -
                                   qel_mips_div(static_cast<s16>(t), static_cast<s16>(divisor))));
}

// Falls from 32 and holds at the base. A base of 0 or more keeps the level from going negative, so
// this curve then does not end the animation.
u32 battle_frame_curve_fall_clamped(u32 t, u32 divisor, u32 base) {
  const s32 v = level_of(kFullLevel - qel_mips_div(static_cast<s16>(t), static_cast<s16>(divisor)));
  const s32 b = static_cast<s16>(base);
  return static_cast<u32>(b > v ? b : v);
}

// Index 0 and any unknown index give the cosine. The result is an overlay address for the
// dispatch, not a host function pointer.
u32 battle_get_frame_curve(s32 index) {
  switch (index) {
    case 1:
      return kFrameCurveRise;
    case 2:
      return kFrameCurveFall;
    case 3:
      return kFrameCurveFallClamped;
  }
  return kFrameCurveCosine;
}

void battle_start_image_anim(u32 anim, u32 target, u32 mode, u32 flags, u32 colors, s32 a1, s32 a2,
                             s32 a3, s32 b1, s32 b2, s32 b3, s32 x, s32 y, s32 width, s32 height,
                             s32 speed, s32 divisor, s32 base, u32 curve) {
  ImageAnim& m = anim_at(anim);
  // A running animation is left as it is; it must be stopped before its record can be started
  // again.
  if (m.active != 0) return;
  heap_select_owner_tag(kOwnerTag, 0);
  m.active = 1;
  m.mode = static_cast<u8>(mode);
  m.dirty = 0;
  m.target = target;
  m.time = 0;
  // Differs from every level that is not negative, so the first step cannot be skipped as
  // unchanged.
  m.frame = kNoFrame;
  m.speed = static_cast<u16>(speed);
  m.divisor = static_cast<s16>(divisor);
  m.base = static_cast<s16>(base);
  m.curve = curve;
  m.colors = colors;
  const s32 w = width != 0 ? width : kWholeSide, h = height != 0 ? height : kWholeSide;
  // Even modes have one source, so the second one's flags are dropped. Modes with bit 2 set write
  // into the colour rows and need no work buffer.
  if ((mode & 1) == 0) flags &= ~(kSource2Bits | kAllocPixels2);
  if ((mode & 4) != 0) flags &= ~kAllocWork;
  if (video_mode(m.mode)) {
    // The width is rounded up to even, 15 to 16, so each row of 16-bit pixels fills whole 32-bit
    // words.
    m.rect = {static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>((w + 1) & ~1),
              static_cast<s16>(h)};
  } else if (matrix_mode(m.mode)) {
    m.rect = {static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h)};
  } else {
    return;
  }
  const u32 count = value_count(m);
  m.size = static_cast<s16>(m.rect.w * m.rect.h);
  // A buffer without its flag keeps the field's old value, which must be 0 here: creation clears
  // the three fields and battle_stop_image_anim clears them again.
  if (flags & kAllocWork) m.work = alloc_values(count);
  if (flags & kAllocPixels2) m.pixels2 = alloc_values(count);
  if (flags & kAllocPixels) m.pixels = alloc_values(count);
  fill(m, m.pixels, flags & 0x0F, a1, a2, a3);
  fill(m, m.pixels2, (flags >> 4) & 0x0F, b1, b2, b3);
}

void battle_step_image_anim(u32 anim, s32 elapsed) {
  ImageAnim& m = anim_at(anim);
  if (m.active == 0) return;
  // Even elapsed 0 counts as one step: speed 2 and elapsed 2 add 6. The clock wraps at 16 bits and
  // is read as signed.
  m.time = static_cast<u16>(m.time + static_cast<u32>(elapsed + 1) * m.speed);
  const s32 level = static_cast<s32>(battle_step_image_anim_dispatch(
      m.curve, static_cast<u32>(static_cast<s32>(static_cast<s16>(m.time))),
      static_cast<u32>(static_cast<s32>(m.divisor)), static_cast<u32>(static_cast<s32>(m.base))));
  if (level < 0) {
    battle_stop_image_anim(anim);
    return;
  }
  // An unchanged level skips the blend, the upload and the feed.
  if (static_cast<u16>(level) == m.frame) return;
  m.frame = static_cast<u16>(level);
  blend(m, level);
  // With a target the result goes into the target's pixels instead of video memory.
  if (video_mode(m.mode) && m.target == 0 && m.work != 0) LoadImage(rect_of(anim), m.work);
  if (m.target != 0) {
    ImageAnim& t = anim_at(m.target);
    if (t.active != 0) feed(m, t);
  }
}

void battle_stop_image_anim(u32 anim) {
  ImageAnim& m = anim_at(anim);
  if (m.active == 0) return;
  // Writes the first source back to the rectangle, which restores the picture when that source was
  // copied from there. It has to come before the buffer is released.
  if (m.pixels != 0 && m.mode <= 3) LoadImage(rect_of(anim), m.pixels);
  release(m.pixels);
  release(m.pixels2);
  release(m.work);
  m.active = 0;
}

}  // extern "C"
