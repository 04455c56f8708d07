// The effect template commands: an effect begun for an actor (the templates reset and the launch
// record set), a template selected for editing and its fields set, and the sound effect channels
// the field's emitter clearing keeps. Effects already running keep the copies they started with.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "field/view/effects.h"

using namespace field_effects;
using field_script::advance;
using field_script::batch_limit;
using field_script::operand_byte;

namespace {

constexpr s32 kCommandCost = 4;
constexpr s32 kActorZeroAlias = 255;
constexpr u32 kAttachModes = 4;  // launch frames 0 to 3 become attach-mode bits
constexpr s32 kFlagFlatCircle = 2;
constexpr s32 kFlagExactRadius = 1;

s32 value(u32 offset) { return field_event_read_imm_or_var(offset); }
s16 low16(u32 v) { return static_cast<s16>(v); }

void finish(u32 length) {
  batch_limit() += kCommandCost;
  advance(length);
}

// The template the editing commands write; none when the selection lies outside the table, so
// a script's stray index edits nothing past it.
EffectTemplate* selected_template() {
  const u32 k = static_cast<u32>(launch().record);
  return k < kTemplateCount ? &edited_template(k) : nullptr;
}

// The attach mode, gear actor and gear node are the values at `first`, `first` + 2 and + 4.
void begin(s32 actor, u32 first, u32 length) {
  FieldLaunch& l = launch();
  l.actor = actor == kActorZeroAlias ? 0 : actor;
  l.frame = value(first);
  l.layer_actor = value(first + 2);
  l.layer_node = value(first + 4);
  advance(length);
  field_effect_reset_templates(l.actor);
  if (static_cast<u32>(l.frame) < kAttachModes) {
    l.frame = static_cast<s32>(static_cast<u32>(l.frame) << EffectTemplate::kAttachShift);
  }
  batch_limit() += kCommandCost;
}

// The six selected operands at 1, 3, ... 11 under the flags byte at 13.
struct SixWords {
  u32 w[6];
};
SixWords six_words() {
  const u32 f = operand_byte(13);
  return {{field_event_read_selected_operand_80(1, f), field_event_read_selected_operand_40(3, f),
           field_event_read_selected_operand_20(5, f), field_event_read_selected_operand_10(7, f),
           field_event_read_selected_operand_08(9, f),
           field_event_read_selected_operand_04(11, f)}};
}

SVECTOR svector(u32 x, u32 y, u32 z, const SVECTOR& kept) {
  return {low16(x), low16(y), low16(z), kept.pad};
}

}  // namespace

extern "C" {

void field_event_begin_effect() {
  const s32 actor = value(1);
  begin(actor, 3, 9);
}

void field_event_begin_effect_actor() {
  const s32 actor = field_event_read_actor_index(1);
  begin(actor, 2, 8);
}

void field_event_select_emitter_template() {
  FieldLaunch& l = launch();
  l.record = value(1);
  if (EffectTemplate* t = selected_template()) {
    t->speed_factor = 1;
    t->actor = static_cast<s16>(l.actor);
    at<s32>(kTemplateActor) = l.actor;
    t->unused_00 = 0;
    t->angle = 0;
    t->count = static_cast<s16>(value(3));
    t->start_delay = static_cast<u16>(value(5));
    t->emit_frames = static_cast<u16>(value(7));
    for (auto& o : t->facing_offsets) o[0] = o[1] = 0;
  }
  finish(9);
}

void field_event_set_template_08() {
  if (EffectTemplate* t = selected_template()) {
    const SixWords p = six_words();
    t->speed = static_cast<s32>(p.w[0]);
    t->acceleration = svector(p.w[1], p.w[2], p.w[3], t->acceleration);
    t->spawn_radius = static_cast<u16>(p.w[4]);
    t->aim_spread = static_cast<u16>(p.w[5]);
  }
  finish(14);
}

void field_event_set_template_vectors() {
  if (EffectTemplate* t = selected_template()) {
    const SixWords p = six_words();
    t->spawn_offset = svector(p.w[0], p.w[1], p.w[2], t->spawn_offset);
    t->aim_point = svector(p.w[3], p.w[4], p.w[5], t->aim_point);
  }
  finish(14);
}

void field_event_set_template_24() {
  if (EffectTemplate* t = selected_template()) {
    t->speed_factor = static_cast<s16>(value(1));
    t->flags = static_cast<u16>(t->flags | (value(3) << EffectTemplate::kBlendShift));
    t->angle = static_cast<u16>(value(5));
  }
  finish(7);
}

// The whole flags word is assigned: bits set earlier (the blend selector, the spawn flags) go.
void field_event_set_template_56() {
  if (EffectTemplate* t = selected_template()) {
    const FieldLaunch& l = launch();
    t->spawn_interval = static_cast<u16>(value(1));
    t->life = static_cast<u16>(value(3));
    t->sprite = static_cast<s16>(value(5));
    t->flags = static_cast<u16>(value(7) | l.frame | (value(9) << EffectTemplate::kDepthModeShift));
    t->gear_actor = static_cast<s16>(l.layer_actor);
    t->gear_node = static_cast<s16>(l.layer_node);
  }
  finish(11);
}

void field_event_set_template_5a() {
  if (EffectTemplate* t = selected_template()) {
    const u32 f = operand_byte(9);
    const u32 a = field_event_read_selected_operand_80(1, f);
    const u32 b = field_event_read_selected_operand_40(3, f);
    const u32 c = field_event_read_selected_operand_20(5, f);
    const u32 d = field_event_read_selected_operand_10(7, f);
    t->particle_scale = svector(a, b, 0, t->particle_scale);
    t->scale_step = svector(c, d, 0, t->scale_step);
  }
  finish(10);
}

void field_event_set_template_6a() {
  if (EffectTemplate* t = selected_template()) {
    const SixWords p = six_words();
    for (u32 c = 0; c < 3; ++c) {
      t->color[c] = static_cast<u8>(p.w[c]);
      t->color_step[c] = static_cast<s8>(p.w[3 + c]);
    }
  }
  finish(14);
}

void field_event_set_template_flag() {
  if (EffectTemplate* t = selected_template()) {
    const s32 v = value(1);
    if (v == kFlagFlatCircle) t->flags |= EffectTemplate::kFlatCircle;
    if (v == kFlagExactRadius) t->flags |= EffectTemplate::kExactRadius;
  }
  finish(7);
}

// Pairs `first` to `first` + 3 of the facing offsets (two forms: first 0 and first 4).
void field_event_set_template_pairs(u32 first) {
  if (EffectTemplate* t = selected_template()) {
    const u32 f = operand_byte(17);
    const u32 w[8] = {
        field_event_read_selected_operand_80(1, f),  field_event_read_selected_operand_40(3, f),
        field_event_read_selected_operand_20(5, f),  field_event_read_selected_operand_10(7, f),
        field_event_read_selected_operand_08(9, f),  field_event_read_selected_operand_04(11, f),
        field_event_read_selected_operand_02(13, f), field_event_read_selected_operand_01(15, f)};
    for (u32 k = 0; k < 4; ++k) {
      s16* pair = t->facing_offsets[(first + k) & (EffectTemplate::kFacingOffsets - 1)];
      pair[0] = low16(w[2 * k]);
      pair[1] = low16(w[2 * k + 1]);
    }
  }
  finish(18);
}

void field_event_set_effects_kept() {
  field::work().effects_kept = static_cast<u16>(value(1));
  advance(3);
}

}  // extern "C"
