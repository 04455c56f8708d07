// The frame's status panel: the tapes and counters follow the camera's heading and pitch, a
// blinker and a running strip follow the frame count, one light shows for 16 frames in 32, and
// every piece is linked at overlay entry 4 (so piece 0 is drawn last, on top).
#include "field/actors/actors.h"
#include "field/draw.h"
#include "field/view/distortion.h"
#include "field/view/screen.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_status_panel;

namespace {

constexpr u32 kHeadingTape = 0, kPitchTape = 16, kHeadingCounter = 29, kPitchCounter = 34;
constexpr u32 kBlinker = 39, kRunningStrip = 40, kLight = 42, kStatic = 43;
constexpr u32 kCounterDigits = 5;
constexpr s32 kBlinkPhases = 3;

struct CameraAngles {
  s32 heading, pitch;
};

CameraAngles camera_angles() {
  const FieldView& v = field::view();
  const s32 dx = (v.target.vx - v.eye.vx) >> 16;
  const s32 dy = (v.target.vy - v.eye.vy) >> 16;
  const s32 dz = (v.target.vz - v.eye.vz) >> 16;
  const s32 planar = field_compute_planar_length(dx, dz);
  return {v.view_angle, ratan2(planar, dy)};
}

void link(u32 piece) {
  const u32 quads =
      at<u32>(field::kStatusPanelQuads + 4 * static_cast<u32>(field::draw_buffer_index()));
  AddPrim(field::overlay_entry(kOverlayEntry), quads + sizeof(POLY_FT4) * piece);
}

void show(u32 piece, s32 du, s32 dv) {
  field_status_panel_set_piece_uv(static_cast<s32>(piece), du, dv);
  link(piece);
}

// Each digit shows four bits of the angle, two bits on from the digit before.
void show_counter(u32 first, s32 angle) {
  s32 v = angle & 0xFFF;
  for (u32 k = 0; k < kCounterDigits; ++k) {
    show(first + k, (v & 15) * 8, 0);
    v >>= 2;
  }
}

}  // namespace

extern "C" void field_run_status_panel_stage() {
  if (at<s32>(kBuilt) == 0) return;
  const CameraAngles a = camera_angles();
  s32& count = at<s32>(kDrawCount);
  s32& blink = at<s32>(kBlinkPhase);
  for (u32 i = kHeadingTape; i < kPitchTape; ++i) show(i, (a.heading >> 4) & 15, 0);
  for (u32 i = kPitchTape; i < kHeadingCounter; ++i) show(i, 0, (a.pitch >> 4) & 15);
  show_counter(kHeadingCounter, a.heading);
  show_counter(kPitchCounter, a.pitch);
  if ((count & 15) == 0) blink = blink + 1 == kBlinkPhases ? 0 : blink + 1;
  show(kBlinker, 0, blink * 8);
  for (u32 i = kRunningStrip; i < kLight; ++i) show(i, (count >> 2) & 15, 0);
  if ((count & 16) == 0) link(kLight);
  for (u32 i = kStatic; i < kPieces; ++i) link(i);
  count += 1;
}
