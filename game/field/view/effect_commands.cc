// The effect commands of the running actor (start one from the templates, stop its effects), and
// the emitter light: a colour column of the layer models' colour matrix that fades linearly with
// an actor's distance from the light and reaches zero at the light's radius.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "field/view/effects.h"
#include "runtime/runtime.h"

using field_script::advance;
using field_script::batch_limit;
using field_script::current_index;
using field_script::operand_byte;

namespace {

constexpr s32 kCommandCost = 4;

}  // namespace

extern "C" {

void field_event_start_effect() {
  batch_limit() += kCommandCost;
  if (at<s32>(field::kPartyRebuilding) == 0) field_effect_start(current_index());
  advance(1);
}

void field_event_stop_effects() {
  batch_limit() += kCommandCost;
  field_effect_stop_by_owner(current_index(), operand_byte(1));
  advance(2);
}

// No clamping: beyond the radius the column turns negative.
void field_layer_set_emitter_light_color(s32 light, u32 position) {
  FieldWork& w = field::work();
  const u32 n = static_cast<u32>(light);
  const VECTOR& p = folded<VECTOR>(position);
  const s16* e = w.emitter_position[n];
  const s32 d =
      field_compute_vector_length(e[0] - (p.vx >> 16), e[1] - (p.vy >> 16), e[2] - (p.vz >> 16));
  const s32 radius = w.emitter_ranges[n];
  const s32 g = radius - d;
  for (u32 c = 0; c < 3; ++c) {
    // The colours are signed words: a script may give a colour below zero.
    const s32 difference = w.emitter_start_colors[n][c] - w.emitter_end_colors[n][c];
    const s32 step = qel_mips_div(static_cast<s32>(static_cast<u32>(difference) << 16), radius);
    w.layer_color_matrix.m[c][n] = static_cast<s16>((step * g) >> 16);
  }
}

}  // extern "C"
