// The compass stage: its palette rows rebuilt and uploaded, the needle turned toward the heading
// of the actor the camera follows, the dial's matrices (the camera's pitch left for the model
// instances), and, while the compass is shown, its pieces projected into the overlay table; the
// stage always closes with the compass's draw mode and the scene's projection put back.
#include "field/actors/actors.h"
#include "field/frame/drawing.h"
#include "field/view/view.h"
#include "gte/gte.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace field_drawing;

namespace {

constexpr s32 kCompassProjection = 128;
constexpr s32 kCompassCentreX = 266;
constexpr s32 kCompassCentreY = 166;
constexpr s32 kSceneCentreX = 160;
constexpr s32 kSceneCentreY = 112;
constexpr s32 kDialDistance = 128;
constexpr s32 kPieceDistance = 4096;
constexpr s16 kNeedleQuarterTurn = 1024;
constexpr s32 kNeedleStep = 64;
constexpr s16 kStandingTilt = 1024;
constexpr s16 kPaletteWidth = 128;

// An offset in the dial's own plane; link_dial always passes zero for the height.
struct LetterOffset {
  s16 x, z;
};

// A heading-block byte that shares a bit with a row's bits makes that row transparent.
void update_palette() {
  const u32 blocks = field::view().heading_blocks[1];
  for (u32 r = 0; r < kCompassRows; ++r) {
    const bool hidden = (blocks & at<u16>(kCompassRowOctantBits + 2 * r)) != 0;
    for (u32 e = 0; e < kCompassRowEntries; ++e) {
      // Every row is rebuilt from the source colours on each call, so a cleared row returns as
      // soon as its bits no longer match.
      at<u16>(kCompassPalette + 2 * (kCompassRowEntries * r + e)) =
          hidden ? 0 : at<u16>(field_frame::kCompassColors + 2 * e);
    }
  }
  at<RECT>(field_frame::kCompassPaletteRect).w = kPaletteWidth;
  LoadImage(field_frame::kCompassPaletteRect, kCompassPalette);
}

bool compass_shown() {
  return field::work().script_control[1] == 0 && at<s32>(globals::kFieldCameraCutTimer) == 0 &&
         at<s32>(kModeDebugHideCompass) == 0;
}

// The goal is the actor's heading seen from the camera: a heading of 512 and a view angle of 256
// give 512 + 256 + 1024 = 1792. The heading is kept between frames, so this should run once per
// frame; the stage calls it even while the compass is hidden.
s16 turn_needle() {
  const FieldView& v = field::view();
  const FieldActor& a = actor_of(descriptor(field::work().camera_actor));
  const s16 goal = static_cast<s16>(a.heading_goal + v.view_angle + kNeedleQuarterTurn);
  at<s16>(kCompassNeedleGoal) = goal;
  s16& heading = at<s16>(kCompassNeedleHeading);
  heading = static_cast<s16>(field_turn_angle_or_cut(heading, goal, kNeedleStep));
  return heading;
}

// The compass seen from the camera's height and distance, but always from the same side.
void build_lookat(MATRIX& lookat) {
  const FieldView& v = field::view();
  const s32 distance =
      field_compute_planar_length((v.eye.vx - v.target.vx) >> 16, (v.eye.vz - v.target.vz) >> 16);
  // The length is in whole units and is shifted back to 16.16 to match the height. An eye 3 units
  // away in x and 4 in z gives a distance of 5, placed at z = -5 with x = 0, which removes the
  // camera's heading and keeps its pitch.
  VECTOR eye = {0, v.eye.vy - v.target.vy, -static_cast<s32>(static_cast<u32>(distance) << 16), 0};
  VECTOR origin = {0, 0, 0, 0};
  field_camera_build_lookat_matrix(address_of(&lookat), address_of(&eye), address_of(&origin));
}

void set_translation(MATRIX& m, s32 x, s32 y, s32 z) {
  m.t[0] = x;
  m.t[1] = y;
  m.t[2] = z;
}

void link(u32 marker, const MATRIX& m) {
  field_marker_project_and_link(field::overlay_entry(0),
                                field::kCompassMarkers + sizeof(FieldMarker) * marker,
                                address_of(&m), field::draw_buffer_index());
}

void link_dial(const MATRIX& base) {
  // A quarter turn about x, the same for every letter, so it is built once.
  const MATRIX standing_rotation = [] {
    MATRIX s = {};
    SVECTOR tilt = {kStandingTilt, 0, 0, 0};
    RotMatrix(address_of(&tilt), address_of(&s));
    return s;
  }();
  for (u32 k = 0; k < kCompassLetters; ++k) {
    const LetterOffset& offset = at<LetterOffset>(kCompassLetterOffsets + sizeof(LetterOffset) * k);
    MATRIX place = {}, letter = {};
    field_matrix_set_identity(address_of(&place));
    set_translation(place, offset.x, 0, offset.z);
    CompMatrix(address_of(&base), address_of(&place), address_of(&letter));
    // CompMatrix has carried the letter round with the dial; replacing only the rotation keeps
    // that place but leaves the letter upright instead of turning with the dial.
    field_matrix_copy_rotation(address_of(&letter), address_of(&standing_rotation));
    field_marker_link_standing_sprite(
        field::overlay_entry(0),
        field::kCompassMarkers + sizeof(FieldMarker) * (kCompassFirstLetter + k),
        address_of(&letter), field::draw_buffer_index());
    qel_loop_poll();
  }
  for (u32 k = 0; k < kCompassRingMarkers; ++k) {
    link(k, base);
    qel_loop_poll();
  }
  for (u32 k = 0; k < kCompassPieces; ++k) {
    link(kCompassFirstPiece + k, base);
    qel_loop_poll();
  }
}

void link_closing_mode() {
  const u32 mode = field::kTextureWindowModes +
                   kTextureWindowModeSetBytes * static_cast<u32>(field::draw_buffer_index()) +
                   kCompassClosingMode;
  // AddPrim puts a primitive at the head of its entry, so the GPU meets this mode before whatever
  // was linked into overlay entry 0 earlier, although it is added last.
  AddPrim(field::overlay_entry(0), mode);
}

}  // namespace

extern "C" {

// The needle, the dial and the view for the model instances are all worked out whether or not the
// compass is shown; only the linking of the pieces depends on that. Returning early would leave
// the instances with an old matrix and the needle standing still.
void field_run_compass_stage() {
  FieldView& v = field::view();
  update_palette();
  SetGeomScreen(kCompassProjection);
  SetGeomOffset(kCompassCentreX, kCompassCentreY);
  MATRIX lookat = {}, work = {}, base = {}, draw = {};
  build_lookat(lookat);
  field_matrix_set_identity(address_of(&base));
  set_translation(base, 0, 0, kDialDistance);
  load_matrix(address_of(&base));

  SVECTOR needle_angles = {0, turn_needle(), 0, 0};
  RotMatrix(address_of(&needle_angles), address_of(&work));
  // The product replaces the second matrix, so work becomes the needle's turn followed by the
  // camera's pitch.
  MulMatrix2(address_of(&lookat), address_of(&work));
  set_translation(work, 0, 0, kPieceDistance);
  // base has no rotation yet and only adds its distance, giving a depth of 128 + 4096 = 4224. With
  // a projection of 128, a point 330 units to the side at that depth lands 10 pixels from the
  // centre.
  CompMatrix(address_of(&base), address_of(&work), address_of(&draw));
  const bool shown = compass_shown();
  if (shown) link(kCompassNeedle, draw);

  field_matrix_set_identity(address_of(&work));
  field_matrix_copy_rotation(address_of(&work), address_of(&lookat));
  set_translation(work, 0, 0, kPieceDistance);
  // Has to happen while base is still unrotated, so that model_view receives the lookat rotation
  // alone.
  MulMatrix0(address_of(&base), address_of(&work), address_of(&v.model_view));
  load_matrix(address_of(&base));
  field_matrix_set_identity(address_of(&work));
  field_matrix_copy_rotation(address_of(&work), address_of(&v.previous_view));
  set_translation(work, 0, 0, kPieceDistance);
  CompMatrix(address_of(&base), address_of(&work), address_of(&draw));
  // From here base carries the camera's full rotation and the combined distance, which link_dial
  // uses for the ring, pieces and letter places. The needle and model_view need the earlier base,
  // so this cannot move up.
  field_matrix_copy(address_of(&base), address_of(&draw));
  if (shown) link_dial(base);

  link_closing_mode();
  // Later stages of the frame project with these same GTE registers; without this, actor sprites
  // would be centred on the compass at (266, 166).
  SetGeomOffset(kSceneCentreX, kSceneCentreY);
  SetGeomScreen(v.projection);
}

}  // extern "C"
