// The screen distortion's buffers and targets: a grid of 16 x 16 quads per draw buffer that
// samples the finished picture (the bottom three strips from copies of fifteen blocks at x 960),
// the moves that make those copies and lift the picture, the blend of the six parameters toward
// targets, and the two script commands that start, retarget, fade, wait on and stop it.
#include "field/view/distortion.h"

#include "dispatch/routines.h"
#include "field/draw.h"
#include "field/script/script.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/system.h"

using namespace field_distortion;

namespace {

// The neutral brightness for a textured polygon: 128 leaves the texel colours unchanged.
constexpr u8 kGrey = 128;
// The 15-bit texture mode, which reads colours directly, so the quads need no palette.
constexpr s32 kDirectColour = 2;
constexpr s32 kLowerBuffer = 256;
constexpr RECT kPictureBelowLift = {0, kPictureLift, 320, 192};

// An opcode byte and seven two-byte operands at offsets 1 to 13: 1 + 7 * 2.
constexpr u32 kStartLength = 15;
constexpr u32 kFadeLength = 4;
constexpr u32 kShortLength = 2;

// Guards the four buffers: set once they are allocated and cleared when they are freed, so a
// repeated start reuses them and a repeated stop does not free them twice.
s32& buffers_allocated() { return at<s32>(field::kDistortionBuffersAllocated); }

// Corners run top left, top right, bottom left, bottom right. Neighbouring quads share their edge
// coordinates, so the undistorted grid has no gaps.
void set_vertices(POLY_FT4& q, s16 left, s16 top) {
  const s16 right = static_cast<s16>(left + kCell), bottom = static_cast<s16>(top + kCell);
  q.x0 = left, q.y0 = top, q.x1 = right, q.y1 = top;
  q.x2 = left, q.y2 = bottom, q.x3 = right, q.y3 = bottom;
}

// Same corner order as set_vertices. Texture coordinates are single bytes, so callers pass
// positions relative to the texture page.
void set_uvs(POLY_FT4& q, u32 u, u32 v) {
  const u8 u0 = static_cast<u8>(u), u1 = static_cast<u8>(u + kCell);
  const u8 v0 = static_cast<u8>(v), v1 = static_cast<u8>(v + kCell);
  q.u0 = u0, q.v0 = v0, q.u1 = u1, q.v1 = v0;
  q.u2 = u0, q.v2 = v1, q.u3 = u1, q.v3 = v1;
}

// Strips 0 to 13 sample the picture where they lie; 14 to 16 the copied blocks, four quads a
// block, five blocks a strip.
void build_quad(u32 g, u32 c) {
  FieldWork& w = field::work();
  const u32 address = grid_quad(w.effect_buffers[2], g, c);
  POLY_FT4& q = folded<POLY_FT4>(address);
  SetPolyFT4(address);
  SetSemiTrans(address, 0);
  q.r0 = q.g0 = q.b0 = kGrey;
  set_vertices(q, static_cast<s16>(kCell * c), static_cast<s16>(kCell * g));
  if (g < kPictureStrips) {
    // Pages start every 64 pixels, so x splits into a page and a remainder. Column 13 lies at x
    // 208: page 192, u 16.
    set_uvs(q, (kCell * c) & 0x30, kCell * g);
    q.tpage = GetTPage(kDirectColour, 0, static_cast<s32>((kCell * c) & 0x1C0), 0);
  } else {
    // Block (g - 14) * 5 + c / 4 sits at 16 times its number, where build_moves puts it. Strip 15,
    // column 9: 1200 + 160 + 32 = 1392, modulo 256 is 112, which is block 7.
    set_uvs(q, kCell * (c % 4), (80 * g + 160 + kCell * (c / 4)) % 256);
    q.tpage = GetTPage(kDirectColour, 0, kCopyColumnX, 0);
  }
  const u32 copy = grid_quad(w.effect_buffers[3], g, c);
  folded<POLY_FT4>(copy) = q;
  // Only the picture strips differ between the two grids. The copied blocks go to the same place
  // for either draw buffer, so the lower strips keep their page.
  if (g < kPictureStrips) {
    folded<POLY_FT4>(copy).tpage =
        GetTPage(kDirectColour, 0, static_cast<s32>((kCell * c) & 0x1C0), kLowerBuffer);
  }
}

void build_grid() {
  for (u32 g = 0; g < kStrips; ++g) {
    for (u32 c = 0; c < kColumns; ++c) {
      build_quad(g, c);
      qel_loop_poll();
    }
    qel_loop_poll();
  }
}

// Each draw buffer gets its own block of moves: slot 0 lifts the picture to the top of that
// buffer, and slots 1 onward copy the strip blocks.
void build_moves() {
  FieldWork& w = field::work();
  for (u32 b = 0; b < 2; ++b) {
    RECT picture = kPictureBelowLift;
    picture.y = static_cast<s16>(picture.y + kLowerBuffer * static_cast<s32>(b));
    SetDrawMove(w.effect_buffers[b], address_of(&picture), 0, kLowerBuffer * static_cast<s32>(b));
  }
  for (u32 k = 0; k < kStripCopies; ++k) {
    // Each table entry is an x, y pair of 16-bit values, given for the upper buffer; the lower one
    // adds 256 to y.
    const s16* source = &at<s16>(kStripSources + 4 * k);
    for (u32 b = 0; b < 2; ++b) {
      RECT block = {source[0], static_cast<s16>(source[1] + kLowerBuffer * static_cast<s32>(b)),
                    kCopyWidth, kCell};
      SetDrawMove(w.effect_buffers[b] + kMoveBytes * (k + 1), address_of(&block), kCopyColumnX,
                  kCell * static_cast<s32>(k));
    }
    qel_loop_poll();
  }
}

void allocate_buffers() {
  FieldWork& w = field::work();
  w.effect_buffers[0] = heap_alloc(kMoveBlockBytes, 0);
  w.effect_buffers[1] = heap_alloc(kMoveBlockBytes, 0);
  w.effect_buffers[2] = heap_alloc(kGridBytes, 0);
  w.effect_buffers[3] = heap_alloc(kGridBytes, 0);
  buffers_allocated() = 1;
}

s32 value_operand(u32 offset) { return field_event_read_imm_or_var(offset); }

}  // namespace

extern "C" {

void field_distortion_start(s32 from_command) {
  field::work().distortion_active = 1;
  // The grid and moves are built into the new buffers just once per allocation, so a start while
  // they exist only retargets.
  if (buffers_allocated() == 0) {
    allocate_buffers();
    build_grid();
    build_moves();
  }
  // Zero reads the targets and frame count from the running script command; any other value leaves
  // the current blend as it is.
  if (from_command == 0) {
    field_distortion_set_targets(value_operand(1), value_operand(3), value_operand(5),
                                 value_operand(7), value_operand(9), value_operand(11),
                                 value_operand(13));
  }
  field::work().distortion_fading = 0;
}

// Steps are 16.16 and start from the current values, so retargeting midway causes no jump. From 0
// to 10 in 4 frames, the step is 655360 / 4 = 163840, or 2.5 a frame. A count of 0 becomes 1,
// which also avoids dividing by zero.
void field_distortion_set_targets(s32 t0, s32 t1, s32 t2, s32 t3, s32 t4, s32 t5, s32 frames) {
  FieldWork& w = field::work();
  const s32 n = frames == 0 ? 1 : frames;
  const s32 targets[kParameters] = {t0, t1, t2, t3, t4, t5};
  for (u32 i = 0; i < kParameters; ++i) {
    const s32 target = static_cast<s32>(static_cast<u32>(targets[i]) << 16);
    w.effect_step[i] = qel_mips_div(target - w.effect_value[i], n);
  }
  w.effect_steps = static_cast<s16>(n);
}

// The active mark is cleared even when no buffers exist; only the freeing depends on the
// allocation flag.
void field_distortion_stop() {
  FieldWork& w = field::work();
  w.distortion_active = 0;
  if (buffers_allocated() == 0) return;
  for (const u32 block : w.effect_buffers) heap_free(block);
  buffers_allocated() = 0;
}

void field_event_screen_distortion() {
  field_distortion_start(0);
  // The advance comes after the start, which still reads its operands relative to this command.
  field_script::advance(kStartLength);
}

// An extended command: waiting steps back onto the prefix, so the whole instruction runs again.
void field_event_distortion() {
  switch (field_script::operand_byte(1)) {
    case 0:
      // Fading is a blend of all six parameters to 0 over the operand's frames, marked so that a
      // later start can cancel it by clearing the mark.
      field_distortion_set_targets(0, 0, 0, 0, 0, 0, value_operand(2));
      field::work().distortion_fading = 1;
      field_script::advance(kFadeLength);
      break;
    case 1:
      field_script::advance(field::work().distortion_active != 0 ? static_cast<u32>(-1)
                                                                 : kShortLength);
      break;
    case 2:
      // Turns the effect off but keeps the buffers, so the next start skips allocation and
      // building; sub-command 3 also frees them.
      field::work().distortion_active = 0;
      field_script::advance(kShortLength);
      break;
    case 3:
      field_distortion_stop();
      field_script::advance(kShortLength);
      break;
    default:
      break;
  }
  field_script::yield_requested() = 1;
}

}  // extern "C"
