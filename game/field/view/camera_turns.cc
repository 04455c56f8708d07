// The heading turns by octants that the camera commands start and the field frame steps: one
// octant either way, or to a given octant by the overlay's turn table. A turn of 0 frames takes
// one and adds two cut frames.
#include "dispatch/routines.h"
#include "field/view/view.h"
#include "runtime/runtime.h"

using namespace field_view;

namespace {

constexpr s32 kOctantTurn = 512;
constexpr s32 kOctantTurnFixed = 0x2000000;  // 512 in 16.16

s32 frames_or_cut(s32 frames) {
  if (frames != 0) return frames;
  work().camera_counter += kCutFrames;
  return 1;
}

}  // namespace

extern "C" {

void field_camera_turn_one_octant(u32 direction, u32 frames) {
  FieldView& v = view();
  const s32 n = frames_or_cut(static_cast<s32>(frames));
  v.heading_velocity = qel_mips_div(direction != 0 ? -kOctantTurnFixed : kOctantTurnFixed, n);
  v.heading += direction != 0 ? static_cast<u32>(-kOctantTurn) : kOctantTurn;
  v.heading_steps = static_cast<s16>(n);
}

// The turn table's entry is a signed count of octants in its low 7 bits.
void field_camera_turn_to_octant(s32 octant, s32 frames) {
  FieldView& v = view();
  const s32 current = field_camera_get_octant();
  const s32 n = frames_or_cut(frames);
  const u16 k = at<u16>(field::kCameraOctantTurnTable + 2 * static_cast<u32>(current * 8 + octant));
  v.heading_velocity = qel_mips_div(static_cast<s32>(static_cast<u32>(k) << 25), n);
  v.heading = static_cast<u32>(octant_heading(octant));
  v.heading_steps = static_cast<s16>(n);
}

}  // extern "C"
