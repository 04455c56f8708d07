// The layer lighting commands: the back colour, a light's colour column and direction row of the
// layer models' matrices, and the three light emitters, each a point in the map whose light
// colour the frame sets from one actor's distance to it.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "runtime/runtime.h"

using field_actors::selected;
using field_script::advance;
using field_script::operand_byte;

namespace {

constexpr u32 kLights = 3;
constexpr s16 kEmitterOff = -1;

s32 value(u32 offset) { return field_event_read_imm_or_var(offset); }

// A light, row, column or emitter number names one of the three; any other changes nothing.
struct LightTriple {
  u32 light;
  s16 a, b, c;
  bool valid() const { return light < kLights; }
};

// The four operands of the colour-column and light-row forms: the light, then three words.
LightTriple light_triple() {
  const u32 f = operand_byte(9);
  return {static_cast<u32>(selected(0x80, 1, f)), static_cast<s16>(selected(0x40, 3, f)),
          static_cast<s16>(selected(0x20, 5, f)), static_cast<s16>(selected(0x10, 7, f))};
}

}  // namespace

extern "C" {

void field_event_set_layer_back_color() {
  u8* c = field::work().layer_back_color;
  c[0] = static_cast<u8>(value(1));
  c[1] = static_cast<u8>(value(3));
  c[2] = static_cast<u8>(value(5));
  advance(7);
}

void field_event_set_layer_color_column() {
  const LightTriple t = light_triple();
  if (t.valid()) {
    MATRIX& m = field::work().layer_color_matrix;
    m.m[0][t.light] = t.a;
    m.m[1][t.light] = t.b;
    m.m[2][t.light] = t.c;
  }
  advance(10);
}

void field_event_set_layer_light_row() {
  const LightTriple t = light_triple();
  if (t.valid()) {
    MATRIX& m = field::work().layer_light_matrix;
    m.m[t.light][0] = t.a;
    m.m[t.light][1] = t.b;
    m.m[t.light][2] = t.c;
  }
  advance(10);
}

// The operands come as x, z, y; an empty party slot switches the emitter off.
void field_event_place_emitter() {
  const LightTriple t = light_triple();
  const s32 actor = field_event_read_actor_index(10);
  if (t.valid()) {
    FieldWork& w = field::work();
    w.emitter_position[t.light][0] = t.a;
    w.emitter_position[t.light][1] = t.c;
    w.emitter_position[t.light][2] = t.b;
    w.emitter_descriptor[t.light] =
        actor == field::kNoActor ? kEmitterOff : static_cast<s16>(actor);
  }
  advance(11);
}

void field_event_set_emitter_path() {
  const u32 f = operand_byte(17);
  const u32 emitter = static_cast<u32>(selected(0x80, 1, f));
  constexpr u32 kStartBits[3] = {0x40, 0x20, 0x10};
  constexpr u32 kEndBits[3] = {0x08, 0x04, 0x02};
  s16 start[3], end[3];
  for (u32 k = 0; k < 3; ++k) {
    start[k] = static_cast<s16>(selected(kStartBits[k], 3 + 2 * k, f));
    end[k] = static_cast<s16>(selected(kEndBits[k], 9 + 2 * k, f));
  }
  const s32 range = selected(0x01, 15, f);
  if (emitter < kLights) {
    FieldWork& w = field::work();
    for (u32 k = 0; k < 3; ++k) {
      w.emitter_start_colors[emitter][k] = start[k];
      w.emitter_end_colors[emitter][k] = end[k];
    }
    w.emitter_ranges[emitter] = range;
  }
  advance(18);
}

}  // extern "C"
