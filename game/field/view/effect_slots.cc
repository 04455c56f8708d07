// The effect slots and templates: the templates reset to their defaults, an effect started into
// the lowest free of 64 slots as a copy of all eight templates with a particle pool per used
// template (their quads prepared for both draw buffers), stopped by owner, and released; with the
// random draw and the clamped colour add the effect stage uses.
#include "field/draw.h"
#include "field/view/effects.h"
#include "field/view/screen.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_effects;

namespace {

// Where the particle pictures lie in video memory: 4-bit texture page (960, 320), palette
// (256, 247).
constexpr s32 kTexturePageX = 960;
constexpr s32 kTexturePageY = 320;
constexpr s32 kPaletteX = 256;
constexpr s32 kPaletteY = 247;
constexpr s32 kFourBitColour = 0;
constexpr s16 kSpriteRow = 64;  // the pictures' v within the page
constexpr u8 kNeutralShade = 128;
constexpr s32 kCornerScale = 16;

void reset_template(EffectTemplate& t, s32 actor) {
  t.unused_00 = 0;
  t.start_delay = 0;
  t.emit_frames = 128;
  t.count = 0;
  t.speed = 0x8000;
  t.spawn_offset = {0, 0, 0, t.spawn_offset.pad};
  t.aim_point = {0, -1000, 0, t.aim_point.pad};
  t.acceleration = {0, 0, 0, t.acceleration.pad};
  t.speed_factor = 1;
  t.spawn_radius = 0;
  t.aim_spread = 256;
  t.flags = 0;
  for (auto& o : t.facing_offsets) o[0] = o[1] = 0;
  t.draw_scale = 2048;
  t.actor = static_cast<s16>(actor);
  t.sprite = 0;
  t.spawn_interval = 1;
  t.life = 28;
  t.particle_scale = {456, 456, 456, t.particle_scale.pad};
  t.scale_step = {32, 32, 32, t.scale_step.pad};
  t.color[0] = 128, t.color[1] = 32, t.color[2] = 0;
  t.color_step[0] = -4, t.color_step[1] = -1, t.color_step[2] = 0;
  t.angle = 0;
}

// The first quad as the picture of sprite `s`, then copied into the second.
void prepare_particle(Particle& p, const ParticleSprite& s, u16 flags) {
  p.in_use = 0;
  const u32 quad = address_of(&p.quads[0]);
  SetPolyFT4(quad);
  const s16 left = static_cast<s16>((s.x - s.half_w) * kCornerScale);
  const s16 right = static_cast<s16>((s.x + s.half_w) * kCornerScale);
  const s16 top = static_cast<s16>((s.y - s.half_h) * kCornerScale);
  const s16 bottom = static_cast<s16>((s.y + s.half_h) * kCornerScale);
  p.corners[0] = {left, top, 0, p.corners[0].pad};
  p.corners[1] = {right, top, 0, p.corners[1].pad};
  p.corners[2] = {left, bottom, 0, p.corners[2].pad};
  p.corners[3] = {right, bottom, 0, p.corners[3].pad};
  POLY_FT4& q = p.quads[0];
  q.r0 = q.g0 = q.b0 = kNeutralShade;
  const auto uv = [&s](u32 k) { return static_cast<s16>(s.uv[k]); };
  field_set_quad_uvs_clamped(quad, uv(0), static_cast<s16>(uv(1) + kSpriteRow),
                             static_cast<s16>(uv(2) - 1), static_cast<s16>(uv(3) + kSpriteRow),
                             uv(4), static_cast<s16>(uv(5) + kSpriteRow - 1),
                             static_cast<s16>(uv(6) - 1), static_cast<s16>(uv(7) + kSpriteRow - 1));
  SetSemiTrans(quad, 1);
  const s32 rate = static_cast<s32>(((flags >> EffectTemplate::kBlendShift) + 1) & 3);
  q.tpage = GetTPage(kFourBitColour, rate, kTexturePageX, kTexturePageY);
  q.clut = GetClut(kPaletteX, kPaletteY);
  p.quads[1] = p.quads[0];
}

void allocate_particles(EffectTemplate& t) {
  t.particles = heap_alloc(static_cast<u32>(t.count) * sizeof(Particle), 0);
  const ParticleSprite& s =
      at<ParticleSprite>(kParticleSprites + sizeof(ParticleSprite) * static_cast<u32>(t.sprite));
  for (s32 p = 0; p < t.count; ++p) {
    prepare_particle(particle(t, static_cast<u32>(p)), s, t.flags);
    qel_loop_poll();
  }
}

s32 free_slot() {
  for (u32 s = 0; s < kSlotCount; ++s) {
    qel_loop_poll();
    if (slot_state(s) == kSlotFree) return static_cast<s32>(s);
  }
  return -1;
}

}  // namespace

extern "C" {

void field_effect_reset_templates(s32 actor) {
  at<s32>(kEditedTemplate) = 0;
  for (u32 k = 0; k < kTemplateCount; ++k) {
    reset_template(edited_template(k), actor);
    qel_loop_poll();
  }
}

void field_effect_start(s32 owner) {
  const s32 found = free_slot();
  if (found < 0) return;
  const u32 s = static_cast<u32>(found);
  heap_select_owner_tag(kEffectOwnerTag, 0);
  at<s32>(field::kUnreadEffectLastOwner) = owner;
  slot_state(s) = kSlotActive;
  slot_owner(s) = static_cast<s16>(owner);
  slot_block(s) = heap_alloc(kBlockBytes, 0);
  libc_memcpy(slot_block(s), kTemplates, static_cast<s32>(kBlockBytes));
  for (u32 k = 0; k < kTemplateCount; ++k) {
    EffectTemplate& t = slot_copy(s, k);
    if (t.count != 0) allocate_particles(t);
    qel_loop_poll();
  }
}

// Only active slots are touched: a free slot's block pointer is stale (or was never set), and
// a stop for owner -1 would otherwise write into freed memory.
void field_effect_stop_by_owner(s32 owner, s32 kill) {
  for (u32 s = 0; s < kSlotCount; ++s) {
    qel_loop_poll();
    if (slot_owner(s) != owner || slot_state(s) != kSlotActive) continue;
    EffectTemplate& first = slot_copy(s, 0);
    first.emit_frames = 0;
    first.start_delay = 0;
    for (u32 k = 0; k < kTemplateCount; ++k) {
      EffectTemplate& t = slot_copy(s, k);
      qel_loop_poll();
      if (t.count == 0) continue;
      t.emit_frames = 0;
      if (kill == 0) continue;
      for (s32 p = 0; p < t.count; ++p) {
        particle(t, static_cast<u32>(p)).life = 1;
        qel_loop_poll();
      }
    }
  }
}

void field_effect_release_slot(s32 slot) {
  const u32 s = static_cast<u32>(slot);
  if (slot_state(s) == kSlotActive) {
    for (u32 k = 0; k < kTemplateCount; ++k) {
      const EffectTemplate& t = slot_copy(s, k);
      if (t.count != 0) heap_free(t.particles);
      qel_loop_poll();
    }
    heap_free(slot_block(s));
  }
  slot_state(s) = kSlotFree;
  slot_owner(s) = kNoOwner;
}

void field_effect_release_all_slots() {
  for (u32 s = 0; s < kSlotCount; ++s) {
    field_effect_release_slot(static_cast<s32>(s));
    qel_loop_poll();
  }
  field_sync_draw_and_vsync();
}

s32 field_effect_get_random(s32 range) { return (range * libc_rand() + 1) >> 15; }

s32 field_effect_add_clamped_u8(s32 value, s32 delta) {
  const s32 sum = value + delta;
  if (delta < 0) return sum < 0 ? 0 : sum;
  return sum > 255 ? 255 : sum;
}

}  // extern "C"
