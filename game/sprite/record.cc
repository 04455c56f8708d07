// The sprite record's lifecycle: making a sprite in one heap block with its inline renderer,
// sequencer, image record and group entries, its defaults, its buffers, its freeing, and the
// small setters.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/system.h"

namespace {

using namespace sprite;

SpriteSequencer& sequencer_of(const Sprite& s) { return folded<SpriteSequencer>(s.sequencer); }

// Only the offsets and angles are zeroed; whatever else an entry holds keeps its value.
void clear_entry(u32 entry) {
  SpriteRendererEntry& e = folded<SpriteRendererEntry>(entry);
  e.dx = 0;
  e.dy = 0;
  e.angle_x = 0;
  e.angle_y = 0;
  e.angle_z = 0;
}

// The gravity of the reset: the gravity scale times the squared step count, times 4.0.
s32 reset_gravity(s16 gravity_scale) {
  // The frame skip is one less than the number of steps run per game frame, as in sprite_vm_tick.
  // Two steps with a gravity scale of 4096 give 4096 * 4 * 16384 >> 12 = 65536.
  const s32 steps = at<s32>(kFrameSkip) + 1;
  return (gravity_scale * (steps * steps) * 16384) >> 12;
}

}  // namespace

extern "C" {

u32 sprite_create(u32 resource, s16 palette_x, s16 palette_y, s16 texture_x, s16 texture_y) {
  const u32 block = heap_alloc(kBlockBytes, heap::kFirstFit);
  // Stored before construction, since neither the constructor nor the defaults write the size.
  sprite_at(block).size = kBlockBytes;
  return sprite_construct(block, resource, palette_x, palette_y, texture_x, texture_y);
}

u32 sprite_construct(u32 sprite, u32 resource, s16 palette_x, s16 palette_y, s16 texture_x,
                     s16 texture_y) {
  // The order matters: the defaults clear the record, the inline storage gives it a renderer, and
  // only then can the scale be set, because sprite_set_scale does nothing without a renderer.
  sprite_reset_defaults(sprite);
  sprite_attach_inline_storage(sprite);
  sprite_set_scale(sprite, kUnitScale);
  Sprite& s = sprite_at(sprite);
  s.flags &= ~kFlagsKindMask;
  s.render = (s.render & ~kRenderSidesMask) | kRenderSidesParts;
  SpriteSequencer& q = sequencer_of(s);
  // In battle the sequencer is not marked as owned, so sprite_destroy does not take page_positions
  // for a heap block. Outside battle it starts at 0, meaning there is no table to free yet.
  if (at<u8>(kInBattle) != 0) {
    s.frame_bits &= ~kSequencerOwned;
    q.word8 = 0;
    q.value = 0;
  } else {
    s.frame_bits |= kSequencerOwned;
    q.page_positions = 0;
  }
  s.block = sprite;
  const u32 bank = static_cast<u32>(at<s32>(kPaletteBank)) & 0xF;
  s.render = (s.render & ~(0xFFu << kRenderBankShift)) | bank << kRenderBankShift |
             bank << kRenderModeShift;
  // Reads the frame table straight from the resource, because the image record's `cells` is not
  // resolved until the bind below.
  const u32 count = sprite_get_part_count(resource + folded<u32>(resource + 8));
  const u32 parts = heap_alloc(count * kPartBytes, heap::kFirstFit);
  SpriteRenderer& r = renderer_of(s);
  // Both pointers name one block, which is why freeing parts[0] alone is enough.
  r.parts[0] = parts;
  r.parts[1] = parts;
  SpriteImage& image = image_of(s);
  image.texture_x = texture_x;
  image.texture_y = texture_y;
  image.palette_x = palette_x;
  image.palette_y = palette_y;
  s.animations = resource;
  sprite_bind_resource(sprite, resource);
  const u32 table = image_of(s).animation_table;
  // Skips the table's 2-byte header and one 2-byte offset per animation, the count being the
  // header's low six bits: with 3 animations the bytes start at table + 8.
  s.frame_bytes = table + 2 + 2 * (folded<u16>(table) & 63);
  sprite_start_animation(sprite, 0);
  return sprite;
}

void sprite_destroy(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  if ((s.frame_bits & kSequencerOwned) != 0 && sequencer_of(s).page_positions != 0) {
    heap_free(sequencer_of(s).page_positions);
  }
  sprite_remove_pending(sprite);
  // The parts pointer lives in the inline renderer, so it must be read before the sprite's block
  // goes. The renderer, sequencer, image record and inline entries are released with that block.
  heap_free(renderer_of(s).parts[0]);
  heap_free(sprite);
}

void sprite_reset_defaults(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  s.render = 0;
  s.colour_flags = 0x2D;
  s.flags = 0;
  s.rate = 0;
  s.depth_bias = 0;
  s.direction = 0;
  s.frame = 0;
  s.frame_bits = 0;
  // The whole word is replaced, so the mirror and flip bits and the animation number kept in it
  // are dropped too.
  s.motion = kNormalDivisor << kDivisorShift;
  s.b0 = 0;
  s.gravity = reset_gravity(s.gravity_scale);
  s.script = 0;
  s.parent = 0;
  s.resource_block = 0;
  s.callback = 0;
  s.block = 0;
  s.sound_bank = 0;
  s.facing = 0;
  s.ground = 0;
  // The script stack grows downward, so empty is the index just past its last byte.
  s.stack_top = kStackEmpty;
}

void sprite_reset_renderer(u32 renderer) {
  SpriteRenderer& r = folded<SpriteRenderer>(renderer);
  r.angle_x = 0;
  r.angle_y = 0;
  r.angle_z = 0;
  r.parts[0] = 0;
}

void sprite_attach_inline_storage(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  s.renderer = sprite + kRendererOffset;
  sprite_reset_renderer(s.renderer);
  s.sequencer = sprite + kSequencerOffset;
  SpriteRenderer& r = renderer_of(s);
  // A non-zero `entries` also makes sprite_alloc_group_entries return at once for a sprite with
  // inline storage.
  r.entries = sprite + kEntriesOffset;
  s.image = sprite + kImageOffset;
  r.next_pending = 0;
}

// Allocates `count` x, y pairs of 16 bits and fills only the first, from the image record's
// texture position. sprite_destroy frees the table if the sprite owns its sequencer.
void sprite_alloc_sequencer_buffer(u32 sprite, s32 count) {
  Sprite& s = sprite_at(sprite);
  const u32 table = heap_alloc(static_cast<u32>(count) * 4, heap::kFirstFit);
  sequencer_of(s).page_positions = table;
  folded<s16>(table + 2) = image_of(s).texture_y;
  folded<s16>(table) = image_of(s).texture_x;
}

void sprite_alloc_group_entries(u32 sprite) {
  SpriteRenderer& r = renderer_of(sprite_at(sprite));
  if (r.entries != 0) return;
  r.entries = heap_alloc(kEntriesBytes, heap::kFirstFit);
  sprite_clear_group_entries(sprite);
}

void sprite_clear_group_entries(u32 sprite) {
  const u32 entries = renderer_of(sprite_at(sprite)).entries;
  for (u32 g = 0; g < kEntryCount; g++) {
    clear_entry(entries + g * sizeof(SpriteRendererEntry));
    qel_loop_poll();
  }
}

void sprite_realloc_parts_from_bottom(u32 sprite) {
  SpriteRenderer& r = renderer_of(sprite_at(sprite));
  // Freed before the new block is taken, so the old parts are not carried over.
  heap_free(r.parts[0]);
  const u32 parts = heap_alloc(kBottomPartsBytes, heap::kFirstFit);
  r.parts[0] = parts;
  r.parts[1] = parts;
}

// The count is bits 9 to 14, so at most 63: a header of 0x0A05 gives 5. Bit 15 is the cell
// directory mark.
u32 sprite_get_part_count(u32 frame_table) { return (folded<u16>(frame_table) >> 9) & 63; }

void sprite_set_scale(u32 sprite, s16 scale) {
  Sprite& s = sprite_at(sprite);
  // Without a renderer even the sprite's own scale stays as it was.
  if (s.renderer == 0) return;
  SpriteRenderer& r = renderer_of(s);
  s.scale = scale;
  r.scale_z = scale;
  r.scale_y = scale;
  r.scale_x = scale;
  s.render |= kRenderDirty;
}

void sprite_set_vector(u32 address, s32 x, s32 y, s32 z) {
  folded<s32>(address) = x;
  folded<s32>(address + 4) = y;
  folded<s32>(address + 8) = z;
}

void sprite_set_svector(u32 address, s16 x, s16 y, s16 z) {
  folded<s16>(address) = x;
  folded<s16>(address + 2) = y;
  folded<s16>(address + 4) = z;
}

}  // extern "C"
