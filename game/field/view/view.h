// The field camera: the view routines the script commands and the field frame share (blends,
// turns, the look-at matrix, octants, point rotation, a descriptor's screen point and matrix), and
// the camera phase of the field frame with the actors' facing. The camera's script commands are
// dispatch routines (dispatch/routines.h). Pointers are console addresses (MATRIX*, VECTOR*,
// s32*).
#pragma once

#include "field/field.h"
#include "runtime/types.h"

extern "C" {
void field_camera_blend_elevation(u16 target, s32 frames);
void field_camera_blend_projection(s32 target, s32 frames);
void field_camera_build_lookat_matrix(u32 out, u32 eye, u32 target);
s32 field_camera_get_octant();
void field_camera_rotate_point_about_center(u32 point, u32 centre, s16 angle);
// Direction non-zero turns toward lower headings.
void field_camera_turn_one_octant(u32 direction, u32 frames);
void field_camera_turn_to_octant(s32 octant, s32 frames);
void field_descriptor_get_screen_point(s32 index, u32 x_out, u32 y_out);
void field_descriptor_rebuild_matrix(s32 index);

// The field frame's camera phase, run once a frame after the actors have moved: modes, heading,
// goals, blends, easing, shake, the view matrices and every actor's facing.
void field_run_camera_step();

// The screen position of the origin of the actor that the byte at pc + 1 names (or the leader),
// for the on-screen branches; gives the actor's index, and writes nothing for an empty party
// slot (255).
s32 field_event_project_actor_to_screen(u32 x_out, u32 y_out);
}

namespace field_view {

inline FieldView& view() { return field::view(); }
inline FieldWork& work() { return field::work(); }

// Camera point k (0 saved target, 1 point A, 2 saved eye, 3 point B); callers bound k.
inline VECTOR& camera_point(u32 k) {
  return at<VECTOR>(address_of(&view().saved_target) + sizeof(VECTOR) * k);
}
inline void copy_position(VECTOR& to, const VECTOR& from) {
  to.vx = from.vx;
  to.vy = from.vy;
  to.vz = from.vz;
}

// Octant k's heading: octant 0 looks along heading 2048, octant 4 along 0.
inline s32 octant_heading(s32 k) { return ((k & 7) * 512) ^ 0x800; }

// Cut frames that a blend or turn of 0 frames asks for.
inline constexpr s32 kCutFrames = 2;

// The angle of an elevation in degrees, ((e x 91) >> 3) + 3072 (91/8 approximates 4096/360, and
// the quarter turns put 0 degrees level), as its cosine and sine (4096 = 1.0).
struct Elevation {
  s32 cos, sin;
};
Elevation elevation_angle(s32 degrees);

// Turns `point` about `centre` (x and z) by the rotation of `angles`, as the point rotation and
// the eye goal do: the offset from the point to the centre, rotated, is added to the centre.
void rotate_about(VECTOR& point, const VECTOR& centre, const SVECTOR& angles);

// Projects the point (0, height, 0) of a model matrix (MATRIX*) composed with `scaled_world`
// and writes its screen x and y (s32 words).
void project_point(u32 model, s16 height, u32 x_out, u32 y_out);

// Steps of the camera phase, in its order.
void step_heading();         // modes 0 and 2
void step_follow_goals();    // modes 0 and 2
void step_scripted_goals();  // mode 1
void step_view();            // every mode: projection blend, cut, easing, shake, matrices
void step_facing();

}  // namespace field_view
