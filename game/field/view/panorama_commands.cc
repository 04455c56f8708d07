// The panorama commands: the parameter block the field mode creates the backdrop from when the
// map starts (the colours command turns it on), the scene entry it is linked at, and whether a
// return from another mode hides it.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "runtime/runtime.h"

using field_script::advance;
using field_script::operand_byte;

namespace {

// `field_panorama_parameters` (52 bytes), as the field mode's creation reads it.
struct PanoramaParameters {
  s16 texture_x, texture_y, width, height, palette_x, palette_y, mode, turn;
  s32 position[3];  // x, y, z
  u8 unread_1c[4];
  u8 colors[3][4];  // R, G, B and a pad byte each
  s16 fill_scale, fade_range, fade_start;
  s16 enabled;
};
static_assert(sizeof(PanoramaParameters) == 52);

// The backdrop links at entry depth - 1 of the backdrop table and the scene table at entry
// depth: the depth stays inside both tables.
constexpr s32 kMinDepth = 1;
constexpr s32 kMaxDepth = 4096;

PanoramaParameters& parameters() { return at<PanoramaParameters>(field::kPanoramaParameters); }
s16 word(u32 offset) { return static_cast<s16>(field_event_read_u16(offset)); }
s32 value(u32 offset) { return field_event_read_imm_or_var(offset); }

}  // namespace

extern "C" {

void field_event_set_panorama() {
  PanoramaParameters& p = parameters();
  p.texture_x = word(1);
  p.texture_y = word(3);
  p.width = word(5) == 0 ? 1 : word(5);
  p.height = word(7);
  p.palette_x = 0;
  p.palette_y = word(9);
  p.mode = word(11);
  p.turn = word(13);
  advance(15);
}

// Turns the panorama on for the map's start.
void field_event_set_panorama_colors() {
  PanoramaParameters& p = parameters();
  for (u32 c = 0; c < 3; ++c) {
    for (u32 k = 0; k < 3; ++k) p.colors[c][k] = static_cast<u8>(value(1 + 6 * c + 2 * k));
  }
  p.fill_scale = static_cast<s16>(value(19));
  p.fade_range = static_cast<s16>(value(21));
  p.fade_start = static_cast<s16>(value(23));
  advance(25);
  p.enabled = 1;
}

// The operands come in the order x, z, y.
void field_event_set_panorama_position() {
  const u32 f = operand_byte(7);
  PanoramaParameters& p = parameters();
  p.position[0] = field_actors::selected(0x80, 1, f);
  p.position[2] = field_actors::selected(0x40, 3, f);
  p.position[1] = field_actors::selected(0x20, 5, f);
  advance(8);
}

void field_event_set_panorama_depth() {
  const s32 d = value(1);
  field::work().panorama_depth = static_cast<s16>(d < kMinDepth   ? kMinDepth
                                                  : d > kMaxDepth ? kMaxDepth
                                                                  : d);
  advance(3);
}

void field_event_set_no_panorama() {
  at<s32>(field::kNoPanoramaAfterReturn) = operand_byte(1);
  advance(2);
}

}  // extern "C"
