// The wide view's redraw of actors whose projection overflowed in the game's own actor pass: each
// one the widened view shows is drawn again with the game's sprite routines between saves and
// restores of everything the drawing touches, its textured quads are handed to the host as kept
// primitives, and the game's memory, table and picture end as the game's pass left them.
#include "field/frame/drawing.h"
#include "gte/gte.h"
#include "hooks/scene.h"
#include "sprite/sprite.h"

using namespace field_drawing;

namespace {

constexpr u32 kLayerGearModel = 0x2000;
constexpr u32 kLayerNoSprite = 0x2000000;
constexpr u16 kCandidateBits = kDescriptorHidden | kDescriptorActorPass;
constexpr u32 kProjectionOverflow = 0x80000000;

// The draw block from 96 bytes before its scene table to the table's end.
constexpr u32 kBlockSaveStart = 108;
constexpr u32 kBlockSaveBytes = 16484;
constexpr u32 kBlockRange = 0;

// The projection ring's five header words after the count: kind, owner and three serials.
constexpr u32 kHeaderWords = 5;
constexpr u32 kHeader = gte::kSourceKind;

// What one actor's drawing touches besides the draw block.
constexpr u32 kSpriteBytes = 180;
constexpr u32 kRendererBytes = 84;
constexpr u32 kRendererDrawnParts = 48;
constexpr u32 kPartBytes = 24;
constexpr u32 kCornerBytes = 32;
constexpr u32 kQueuePartBytes = 160;
constexpr u32 kPartCountShift = 2;

// The widened-view test of the newest projection: a point, no half size, the field's height and
// the margins of the game's actor test.
constexpr s32 kPictureHeight = 224;
constexpr s32 kMarginX = 39, kMarginY = 90;

// Harvest: chains, textured quads and their links.
constexpr u32 kLinkEnd = 0xFFFFFF;
constexpr u32 kCollectedMax = 64;
constexpr u32 kQuadWords = 9;
constexpr u32 kQuadVertices = 4;
constexpr u8 kTexturedQuadFirst = 0x2C, kTexturedQuadLast = 0x2F;
constexpr u32 kLinkSearchMax = 0x10000;
constexpr u32 kDistanceLimit = 256;

struct RedrawWork {
  SavedRanges saved;
  scene::GteCopy gte;
  u32 header[kHeaderWords];
  ActorPassSetUp pass;
};

u32 link_of(u32 word) { return word & kLinkEnd; }
u32 pool_word(u32 n) { return at<u32>(scene::kSaveArea + 4 * n); }

bool candidate(const FieldDescriptor& d) {
  if ((d.flags & kCandidateBits) != kDescriptorActorPass) return false;
  if (at<s32>(kModeDebugHideSprites) != 0) return false;
  return (actor_of(d).layer_flags & (kLayerGearModel | kLayerNoSprite)) == 0;
}

bool widened_view_on() {
  const WideViewSettings& settings = scene::wide_view();
  if (settings.reach == 0 || scene::capturing()) return false;
  return settings.pull_back != 0 || settings.around != 0;
}

// Whether the widened view shows the newest projection's view-space point.
bool newest_projection_shown() {
  const ProjectionEntry& p = scene::projection(scene::projection_count() - 1);
  return qel_present_square_visible(p.view_x, p.view_y, p.view_z, 0, kPictureHeight, kMarginX,
                                    kMarginY) != 0;
}

// Everything one actor's drawing writes outside the draw block, in the order it is restored.
bool save_actor(SavedRanges& saved, const Sprite& s, u32 sprite) {
  const u32 parts = (s.flags >> kPartCountShift) & 63;
  const u32 record = address_of(&saved);
  const u32 next_free = at<u32>(sprite::kQueueNextFree);
  const u32 room = at<u32>(sprite::kQueueBlockEnd) - next_free;
  const u32 queued = room < parts * kQueuePartBytes ? room : parts * kQueuePartBytes;
  return qel_save(record, sprite, kSpriteBytes) != 0 &&
         qel_save(record, s.renderer, kRendererBytes) != 0 &&
         qel_save(record, folded<u32>(s.renderer + kRendererDrawnParts), parts * kPartBytes) != 0 &&
         qel_save(record, sprite::kQuadCorners, kCornerBytes) != 0 &&
         qel_save(record, sprite::kShadowCorners, kCornerBytes) != 0 &&
         qel_save(record, sprite::kQueueNextFree, 4) != 0 &&
         qel_save(record, next_free, queued) != 0;
}

// The projection index behind a screen-coordinate word: the newest link made since `first_link`
// that names the word's address, when the word still holds the value linked; 0 otherwise.
u32 projection_of(u32 address, u32 first_link) {
  const u32 count = at<u32>(gte::kLinkCount);
  const u32 span = count - first_link;
  const u32 searched = span < kLinkSearchMax ? span : kLinkSearchMax;
  const u32 wanted = address & kLinkEnd;
  for (u32 k = 1; k <= searched; ++k) {
    const u32 entry = gte::kLinks + ((count - k) & scene::kRingMask) * 16;
    if (at<u32>(entry) != wanted) continue;
    return folded<u32>(address) == at<u32>(entry + 4) ? at<u32>(entry + 12) : 0;
  }
  return 0;
}

bool textured_quad(u32 primitive) {
  const u32 tag = folded<u32>(primitive);
  const u32 command = folded<u32>(primitive + 4) >> 24;
  return tag >> 24 == kQuadWords && command >= kTexturedQuadFirst && command <= kTexturedQuadLast;
}

// A textured quad as a kept-primitive record, when each of its corners has a projection within
// 255 of the newest.
void keep_quad(u32 primitive, u32 anchor, u32 first_link) {
  u32 index[kQuadVertices];
  u32 newest = 0;
  for (u32 j = 0; j < kQuadVertices; ++j) {
    index[j] = projection_of(primitive + 8 + 8 * j, first_link);
    if (index[j] == 0) return;
    if (index[j] > newest) newest = index[j];
  }
  u32 distances = 0;
  for (u32 j = 0; j < kQuadVertices; ++j) {
    const u32 behind = newest + 1 - index[j];
    if (behind >= kDistanceLimit) return;
    distances |= behind << (8 * j);
  }
  u32 words[kQuadWords];
  for (u32 k = 0; k < kQuadWords; ++k) words[k] = folded<u32>(primitive + 4 + 4 * k);
  const u32 n = scene::wide_view().reveal_count;
  scene::write_reveal(anchor, kQuadVertices, newest, words, kQuadWords);
  at<RevealEntry>(scene::kReveals + (n & scene::kRingMask) * scene::kRevealBytes).vertex_distances =
      distances;
}

// The primitives the redraw put ahead of a table word's saved chain, oldest kept first.
void harvest_word(u32 address, u32 now, u32 before, u32 first_link) {
  u32 collected[kCollectedMax];
  u32 n = 0;
  for (u32 p = link_of(now); p != kLinkEnd && p != link_of(before) && n < kCollectedMax;
       p = link_of(folded<u32>(p))) {
    collected[n++] = p;
  }
  const u32 anchor = link_of(before) == kLinkEnd ? address & kLinkEnd : link_of(before);
  while (n-- > 0) {
    if (textured_quad(collected[n])) keep_quad(collected[n], anchor, first_link);
  }
}

// Every table word the redraw changed: its new primitives harvested, then the word put back.
void harvest(const SavedRanges& saved, u32 first_link) {
  const u32 base = saved.addresses[kBlockRange];
  const u32 start = saved.starts[kBlockRange];
  for (u32 i = 0; i < saved.word_counts[kBlockRange]; ++i) {
    const u32 address = base + 4 * i;
    u32& word = folded<u32>(address);
    const u32 before = pool_word(start + i);
    if (word == before) continue;
    if (link_of(word) != link_of(before) && link_of(word) != kLinkEnd) {
      harvest_word(address, word, before, first_link);
    }
    word = before;
  }
}

bool save_draw_block(RedrawWork& w) {
  if (w.saved.count != 0) return true;
  return qel_save(address_of(&w.saved), field::current_draw_block_address() + kBlockSaveStart,
                  kBlockSaveBytes) != 0;
}

// One candidate: redrawn when the game's pass could not project it and the widened view shows
// it. False when the draw block could not be saved: the redraw ends for the frame.
bool redraw_actor(RedrawWork& w, const FieldDescriptor& d) {
  MATRIX m = {};
  CompMatrix(field::kView + __builtin_offsetof(FieldView, scaled_world), address_of(&d.matrix),
             address_of(&m));
  load_matrix(address_of(&m));
  ActorProjection r = {};
  r.otz = RotTransPers(address_of(&w.pass.reference), address_of(&r.sxy), address_of(&r.cue),
                       address_of(&r.flag));
  if ((r.flag & kProjectionOverflow) == 0) return true;
  if (!newest_projection_shown()) return true;
  if (!save_draw_block(w)) return false;
  const u32 record = address_of(&w.saved);
  at<u32>(kHeader) = 0;
  const u32 first = w.saved.count;
  const u32 first_link = at<u32>(gte::kLinkCount);
  if (save_actor(w.saved, folded<Sprite>(d.model), d.model)) {
    draw_actor_sprite(d, actor_of(d), m, w.pass, r);
    harvest(w.saved, first_link);
  }
  qel_restore(record, first);
  return true;
}

}  // namespace

extern "C" {

void field_run_wide_actor_redraw() {
  RedrawWork w = {};
  if (!widened_view_on()) return;
  for (u32 k = 0; k < kHeaderWords; ++k) w.header[k] = at<u32>(kHeader + 4 * k);
  scene::save_gte(w.gte);
  w.pass = actor_pass_set_up();
  for (s32 i = 0; i < actor_count(); ++i) {
    const FieldDescriptor& d = descriptor(i);
    if (candidate(d) && !redraw_actor(w, d)) break;
  }
  qel_restore(address_of(&w.saved), 0);
  scene::load_gte(w.gte);
  for (u32 k = 0; k < kHeaderWords; ++k) at<u32>(kHeader + 4 * k) = w.header[k];
}

}  // extern "C"
