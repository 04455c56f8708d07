// Animation resources: resolving a resource into the sprite's image record, binding it, the
// animation header, and the animation start every mode uses.
#include "runtime/arithmetic.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"

namespace {

using namespace sprite;

// The image record's texture position as one word: x low, y high.
u32& texture_word(const Sprite& s) { return folded<u32>(s.image + 4); }
// Starting an animation or binding a cell directory in battle copies this word over the image
// record's texture position.
u32 home_texture_word(const Sprite& s) { return folded<u32>(s.sequencer + 14); }

// Bits 11 to 13 of an animation header. Around them, bits 0 and 1 hold the phase, 2 to 7 the
// gravity, and 8 to 10 with 14 the kind.
constexpr u32 kKeepVelocity = 1u << 11;
constexpr u32 kKeepAngles = 1u << 12;
constexpr u32 kKeepBattleScale = 1u << 13;

// The header's gravity (a signed 6-bit count of 1024s), scaled by the squared step count and
// the gravity scale, then by the square of the time divisor's speed-up.
s32 header_gravity(const Sprite& s, u32 header) {
  // Shifting bit 7 up to the sign bit and back extends the sign: 0x0C gives 3 and 0xFC gives -1.
  const s32 units = static_cast<s32>(header << 24) >> 26;
  const s32 steps = at<s32>(kFrameSkip) + 1;
  s32 gravity = units * 1024 * ((steps * steps * s.gravity_scale) / 4096);
  // A divisor of 256 leaves gravity unchanged. At 128, w is 512 and gravity grows fourfold, which
  // matches script delays of half the length.
  const s32 w = mips_quotient(65536, static_cast<s32>(divisor(s)));
  return (((w * w) / 256) * gravity) / 256;
}

void reset_renderer_state(u32 sprite, u32 header) {
  Sprite& s = sprite_at(sprite);
  SpriteRenderer& r = folded<SpriteRenderer>(s.renderer);
  if ((header & kKeepAngles) == 0) {
    r.angle_z = 0;
    r.angle_x = 0;
    r.angle_y = 0;
    sprite_rebuild_orientation(sprite);
  }
  if ((header & kKeepBattleScale) != 0) {
    if (in_battle()) sprite_rebuild_orientation(sprite);
  } else if (in_battle()) {
    // Without the keep bit, a battle animation starts at the default scale again; outside battle
    // the scale is left alone.
    sprite_set_scale(sprite, static_cast<s16>(at<s32>(kDefaultScale)));
    sprite_rebuild_orientation(sprite);
  }
  if ((s.render & kRenderSidesMask) == kRenderSidesParts) {
    r.offset_x = 0;
    r.offset_y = 0;
    if ((s.flags & kFlagsStarted) == 0 && r.entries != 0) sprite_clear_group_entries(sprite);
  }
}

void reset_script_state(Sprite& s) {
  s.stack_top = kStackEmpty;
  // One, not zero: the next step counts it down to 0 and runs the first command, whereas a step
  // that finds 0 does nothing.
  s.countdown = 1;
  u32 bits = with_field(s.frame_bits, kBounceMask, kBounceShift, 0);
  bits = with_field(bits, kFrameIndexMask, kFrameIndexShift, kFrameIndexNone);
  bits = with_field(bits, kCountMask, kCountShift, 0);
  s.frame_bits = with_field(bits, kStateMask, kStateShift, kStateStarted);
  s.depth_bias = 0;
}

}  // namespace

extern "C" {

void sprite_resolve_resource(u32 image, u32 resource, u32 texture_word, u32 palette_word) {
  folded<u32>(image + 4) = texture_word;
  folded<u32>(image + 8) = palette_word;
  SpriteImage& i = folded<SpriteImage>(image);
  // The three offsets count from the start of the resource, not from the word that holds them.
  i.palettes = resource + folded<u32>(resource + 12);
  i.cells = resource + folded<u32>(resource + 8);
  i.animation_table = resource + folded<u32>(resource + 4);
  at<u8>(kBattleModuleLoaded) = 0;
  if (in_battle()) {
    // The animation table's header holds the module in bits 6 to 11 above the animation count:
    // 0x00C5 means module 3 and 5 animations. Module 0 requests nothing.
    const u32 module = (folded<u16>(i.animation_table) >> 6) & 63;
    if (module != 0) at<u8>(kRequestedBattleModule) = static_cast<u8>(module);
  }
}

void sprite_bind_resource(u32 sprite, u32 resource) {
  if (resource == 0) return;
  Sprite& s = sprite_at(sprite);
  // `resource_block` remembers what the image record was resolved from, so binding the same
  // resource again skips the work and the palette upload.
  if (resource != s.resource_block) {
    // The current texture and palette words are passed back in, so a change of resource keeps
    // both.
    sprite_resolve_resource(s.image, resource, texture_word(s), folded<u32>(s.image + 8));
    s.resource_block = resource;
    s.render |= kRenderPaletteUpload;
  }
  if (in_battle()) {
    texture_word(s) =
        sprite_is_cell_directory(image_of(s).cells) ? home_texture_word(s) : kBattleTextureWord;
  }
}

u32 sprite_is_cell_directory(u32 frame_table) { return folded<u16>(frame_table) >> 15; }

u32 sprite_get_header_kind(u32 entry) {
  const u32 header = folded<u16>(entry);
  // Bit 14 becomes bit 3 above bits 8 to 10: 0x4300 gives 8 + 3 = 11.
  return ((header >> 11) & 8) | ((header >> 8) & 7);
}

void sprite_apply_animation_header(u32 sprite, u32 entry) {
  Sprite& s = sprite_at(sprite);
  const u32 header = folded<u16>(entry);
  s.animation = entry;
  // Each offset counts from its own address: for an entry at 0x1000 with 6 stored at + 2, the
  // script starts at 0x1008.
  s.script = entry + 2 + folded<u16>(entry + 2);
  s.frame_bits = with_field(s.frame_bits, kPhaseMask, kPhaseShift, header & 3);
  s.frame_table = entry + 4 + folded<u16>(entry + 4);
  s.gravity = header_gravity(s, header);
  if ((header & kKeepVelocity) == 0) {
    s.speed_z = 0;
    s.speed_y = 0;
    s.speed_x = 0;
    s.speed = 0;
  }
  if (s.renderer != 0) reset_renderer_state(sprite, header);
  reset_script_state(s);
  if (s.sequencer != 0 && (s.frame_bits & kSequencerOwned) != 0) {
    SpriteSequencer& q = folded<SpriteSequencer>(s.sequencer);
    q.gravity = 0;
    q.vertical_speed = 0;
    q.value = 0;
  }
}

u32 sprite_start_animation(u32 sprite, s32 animation) {
  Sprite& s = sprite_at(sprite);
  if (s.animations == 0) {
    s.script = 0;
    return 0;
  }
  // Compared before the bind below changes `resource_block`, so the bit tells whether another
  // resource was bound on entry.
  s.b0 = s.animations != s.resource_block ? s.b0 | kBoundAlternate : s.b0 & ~kBoundAlternate;
  if (animation < 0) {
    sprite_bind_resource(sprite, s.resource);
    if (in_battle() && !sprite_is_cell_directory(image_of(s).cells)) {
      texture_word(s) = kBattleTextureWord;
    }
  } else {
    sprite_bind_resource(sprite, s.animations);
    // Overrides the battle texture word that the bind may have chosen for a resource without a
    // cell directory.
    if (in_battle()) texture_word(s) = home_texture_word(s);
  }
  s.motion = (s.motion & 0x00FFFFFF) | static_cast<u32>(animation) << kAnimationShift;
  const u32 table = image_of(s).animation_table;
  // Negative numbers select from the alternate resource: -1 is its entry 0 and -2 its entry 1. The
  // index is not checked against the table's count, so the caller must keep it in range.
  const u32 index = static_cast<u32>(animation >= 0 ? animation : -animation - 1);
  const u32 entry = table + folded<u16>(table + 2 + 2 * index);
  s.flags |= kFlagsStarted;
  s.animation = entry;
  sprite_apply_animation_header(sprite, entry);
  sprite_set_facing(sprite, s.facing);
  return 0;
}

void sprite_set_alternate_resource(u32 sprite, u32 resource) {
  // Takes effect when a negative animation is next started; nothing is bound here.
  sprite_at(sprite).resource = resource;
}

void sprite_set_completion_callback(u32 sprite, u32 callback) {
  sprite_at(sprite).callback = callback;
}

}  // extern "C"
