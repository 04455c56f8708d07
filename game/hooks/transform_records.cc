// The transforms behind the projections, for the host's rebuilt scene: the coprocessor's
// transform copied into a presentation record, and camera and placement markers written into
// the projection ring between the projections they explain.
#include "gte/gte.h"
#include "hooks/scene.h"
#include "runtime/memory.h"

namespace {

using gte::control;

constexpr u32 kKindColumn = 6;
constexpr u32 kKindFocus = 8;
constexpr u32 kKindPlacement = 11;
constexpr u32 kTranslationColumn = 3;
constexpr u32 kCommitSlot = 3;

// A console MATRIX: rows of s16, padding, then the translation words.
struct Matrix {
  s16 m[3][3];
  s16 pad;
  s32 t[3];
};
static_assert(sizeof(Matrix) == 32);

s32 low_half(u32 reg) { return static_cast<s16>(control(reg) & 0xFFFF); }
s32 high_half(u32 reg) { return static_cast<s16>(static_cast<u32>(control(reg)) >> 16); }

}  // namespace

namespace scene {

void write_marker(u32 slot, u32 kind, u32 word24, s32 a, s32 b, s32 c, u32 word8, u32 word12) {
  const u32 count = at<u32>(scene::kProjectionCount);
  const u32 record = scene::kProjections + (count & scene::kRingMask) * scene::kProjectionBytes;
  at<u32>(record) = 0;
  at<u32>(record + 4) = (slot & 0xFFFF) | kind << 16;
  at<u32>(record + 8) = word8;
  at<u32>(record + 12) = word12;
  at<u32>(record + 16) = ((static_cast<u32>(control(gte::OFX)) >> 16) & 0xFFFF) |
                         (static_cast<u32>(control(gte::OFY)) >> 16) << 16;
  at<u32>(record + 20) = static_cast<u32>(control(gte::H)) & 0xFFFF;
  at<u32>(record + 24) = word24;
  at<s32>(record + 28) = a;
  at<s32>(record + 32) = b;
  at<s32>(record + 36) = c;
  at<u32>(scene::kProjectionCount) = count + 1;
}

}  // namespace scene

extern "C" {

void qel_capture_transform(u32 out) {
  constexpr u8 kRegisters[] = {0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27, 28};
  u32 n = 0;
  for (const u32 reg : kRegisters) folded<u32>(out + 4 * n++) = static_cast<u32>(control(reg));
}

void qel_present_camera(u32 matrix, s32 focus_x, s32 focus_y, s32 focus_z, s32 mode) {
  const Matrix& camera = folded<Matrix>(matrix);
  for (u32 c = 0; c < 3; c++)
    scene::write_marker(0, kKindColumn, c, camera.m[0][c], camera.m[1][c], camera.m[2][c]);
  scene::write_marker(0, kKindColumn, kTranslationColumn, camera.t[0], camera.t[1], camera.t[2]);
  const u32 sum = static_cast<u32>(focus_x) * static_cast<u32>(camera.m[2][0]) +
                  static_cast<u32>(focus_y) * static_cast<u32>(camera.m[2][1]) +
                  static_cast<u32>(focus_z) * static_cast<u32>(camera.m[2][2]);
  const s32 depth = static_cast<s32>(static_cast<u32>(camera.t[2]) +
                                     static_cast<u32>(static_cast<s32>(sum) >> 12));
  const u32 word24 = static_cast<u32>(mode) | (scene::wide_view().around & 0xFF) << 8;
  scene::write_marker(scene::depth_slot(depth), kKindFocus, word24, focus_x, focus_y, focus_z);
}

void qel_record_placement(u32 owner, u32 first, u32 second) {
  if (at<u32>(scene::kRecordingFlag) != 1 || at<u32>(scene::kCaptureFlag) != 0) return;
  // Columns: R11 R21 R31, R12 R22 R32, R13 R23 R33, from the registers' packed halves.
  scene::write_marker(0, kKindPlacement, owner, low_half(0), high_half(1), low_half(3));
  scene::write_marker(1, kKindPlacement, owner, high_half(0), low_half(2), high_half(3));
  scene::write_marker(2, kKindPlacement, owner, low_half(1), high_half(2), low_half(4));
  scene::write_marker(kCommitSlot, kKindPlacement, owner, control(gte::TRX), control(gte::TRY),
                      control(gte::TRZ), first, second);
}

}  // extern "C"
