// The field camera handed to the host while it asks for projection records: the camera target's
// view depth for the widened view (kind 4), the camera markers, and in the first-person view
// where the controlled actor stands in view space (kind 7). The game's own state is untouched.
#include "field/frame/drawing.h"
#include "hooks/scene.h"

using namespace field_drawing;

namespace {

constexpr u32 kKindCameraTarget = 4;
constexpr u32 kKindFirstPerson = 7;
constexpr s32 kFieldCameraMode = 1;

// A point of the scene turned into view space by the scene's view matrix, the products summed
// wide so large positions do not overflow.
struct ViewPoint {
  s32 x, y, z;
};
s32 view_row(const MATRIX& w, u32 row, s32 x, s32 y, s32 z) {
  const s64 sum = static_cast<s64>(w.m[row][0]) * x + static_cast<s64>(w.m[row][1]) * y +
                  static_cast<s64>(w.m[row][2]) * z;
  return static_cast<s32>(static_cast<u32>(w.t[row]) + static_cast<u32>(sum >> 12));
}

// The target's depth as the game's 32-bit arithmetic gives it.
s32 target_depth(const MATRIX& w, s32 x, s32 y, s32 z) {
  const u32 sum = static_cast<u32>(x) * static_cast<u32>(w.m[2][0]) +
                  static_cast<u32>(y) * static_cast<u32>(w.m[2][1]) +
                  static_cast<u32>(z) * static_cast<u32>(w.m[2][2]);
  return static_cast<s32>(static_cast<u32>(w.t[2]) + static_cast<u32>(static_cast<s32>(sum) >> 12));
}

void write_view_record(u32 kind, u32 word24, s32 x, s32 y, s32 depth) {
  scene::write_marker(scene::depth_slot(depth), kind, word24, x, y, depth);
}

void write_first_person(const MATRIX& w) {
  const s32 controlled = field::work().controlled;
  if (controlled < 0 || controlled >= actor_count()) return;
  const FieldDescriptor& d = descriptor(controlled);
  const s32 px = d.matrix.t[0], py = d.matrix.t[1], pz = d.matrix.t[2];
  const ViewPoint v = {view_row(w, 0, px, py, pz), view_row(w, 1, px, py, pz),
                       view_row(w, 2, px, py, pz)};
  write_view_record(kKindFirstPerson, d.model, v.x, v.y, v.z);
}

}  // namespace

extern "C" {

void field_run_host_camera_stage() {
  if (at<s32>(scene::kRecordingFlag) == 0 || scene::capturing()) return;
  const FieldView& view = field::view();
  const s32 x = view.target.vx >> 16, y = view.target.vy >> 16, z = view.target.vz >> 16;
  const MATRIX& w = view.scaled_world;
  const WideViewSettings& settings = scene::wide_view();
  if (settings.reach != 0) write_view_record(kKindCameraTarget, 0, 0, 0, target_depth(w, x, y, z));
  qel_present_camera(field::kView + __builtin_offsetof(FieldView, scaled_world), x, y, z,
                     kFieldCameraMode);
  if (settings.around != 0) write_first_person(w);
}

}  // extern "C"
