// The script commands that reach beyond the sprite: placing it at (or aiming it at) a point of
// its parent, its partner, the camera or the battle scene; installing a 3-D model in its
// renderer; tinting that model's packets after a colour change; and loading an image list into
// video memory at the sprite's texture position.
#include "models/models.h"
#include "runtime/arithmetic.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/global_addresses.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/system.h"

namespace {

using namespace sprite;

constexpr u32 kPointCode = 0x80, kTargetCode = 0x40, kSubCodeMask = 0x3F;
constexpr u32 kSlotX = 10, kSlotZ = 12;
constexpr u32 kEventTargetCount = 11;
constexpr u32 kLinkFlag30 = 1u << 30, kLinkWord = 20;
constexpr u16 kModelOwnerTag = 5;
constexpr u32 kImageListBlock = 8192;
// The record whose word at offset 4 command 0xF7 clears (its address held at this word).
constexpr u32 kRecordHolder = game_globals::sprite_record_holder;

struct Point {
  s32 x = 0, y = 0, z = 0;
};

s32 whole(s32 coordinate) { return coordinate >> 16; }
Point position_of(const Sprite& s) { return {whole(s.x), whole(s.y), whole(s.z)}; }
const Sprite& sprite_named(u32 address) { return sprite_at(at<u32>(address)); }
u32 kind_of(const Sprite& s) { return s.render & kRenderSidesMask; }

// The signed offsets of group entry n, or none when the object has no group entries.
SpriteRendererEntry entry_of(const Sprite& o, u32 n) {
  const u32 entries = renderer_of(o).entries;
  if (entries == 0) return {};
  return folded<SpriteRendererEntry>(entries + sizeof(SpriteRendererEntry) * n);
}

bool has_groups(const Sprite& o) { return o.renderer != 0 && kind_of(o) == kRenderKindParts; }

// Group point n of an object: its position moved by the entry's offsets under its scale.
Point group_point(const Sprite& o, u32 n) {
  if (!has_groups(o)) return {};
  const SpriteRendererEntry e = entry_of(o, n);
  const s32 dx = (o.motion & kMirror) != 0 ? -e.dx : e.dx;
  Point p = position_of(o);
  p.x += dx * o.scale / 4096;
  p.y += e.dy * o.scale / 4096;
  return p;
}

// The partner's or acting sprite's position raised by its height and extent (points 18 to 21).
Point raised(const Sprite& o, u32 way) {
  Point p = position_of(o);
  const s32 height = o.height, extent = o.extent_depth;
  switch (way) {
    case 0:
      p.y -= height;
      break;
    case 1:
      p.y += (height - extent) / 2 - height;
      break;
    case 2:
      p.y -= extent;
      break;
    default:
      p.y += (extent >> 1) - extent;
      break;
  }
  return p;
}

s32 wrapped_sum(s32 a, s32 b) {
  return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b));
}

struct Sum {
  s32 x = 0, y = 0, z = 0, count = 0;
  void add(const Sprite& s) {
    x = wrapped_sum(x, s.x);
    y = wrapped_sum(y, s.y);
    z = wrapped_sum(z, s.z);
    count += 1;
  }
  // No sprite gives the console division's 0 / 0, a point of (-1, -1, -1).
  Point centroid() const {
    return {whole(mips_quotient(x, count)), whole(mips_quotient(y, count)),
            whole(mips_quotient(z, count))};
  }
};

// The battle event's targets, up to the first empty entry of the list's eleven.
Point targets_centroid(Sum sum) {
  for (u32 i = 0; i < kEventTargetCount; i++) {
    const u32 target = at<u32>(game_globals::battle_area_event_target_sprites + 4 * i);
    if (target == 0) break;
    sum.add(sprite_at(target));
    qel_loop_poll();
  }
  return sum.centroid();
}

Point midpoint(const Sprite& a, const Sprite& b) {
  return {whole(wrapped_sum(a.x, b.x) / 2), whole(wrapped_sum(a.y, b.y) / 2),
          whole(wrapped_sum(a.z, b.z) / 2)};
}

Point screen_corner(const Sprite& s) {
  s32 offset_x = 0, offset_y = 0;
  ReadGeomOffset(address_of(&offset_x), address_of(&offset_y));
  return {320 - 2 * offset_x, 224 - 2 * offset_y, whole(s.z)};
}

Point flagged(u32 sprite, bool on) {
  u32& link = folded<u32>(sprite_at(sprite).block + kLinkWord);
  link = on ? link | kLinkFlag30 : link & ~kLinkFlag30;
  return position_of(sprite_at(sprite));
}

Point own_slot(const Sprite& s) {
  const u32 slot = (s.motion & kBattleSlotMotion) * 4 + (s.frame_bits >> 30);
  const u32 record = kBattleSlots + kBattleSlotBytes * slot;
  return {at<s16>(record + kSlotX), 0, at<s16>(record + kSlotZ)};
}

// The point of sub-code c (0 to 63); (0, 0, 0) where it finds nothing.
Point point_of(u32 sprite, u32 c) {
  const Sprite& s = sprite_at(sprite);
  if (c >= 8 && c <= 10) return group_point(sprite_at(s.partner), c == 8 ? 2 : c == 9 ? 1 : 3);
  if (c >= 11 && c <= 17) return s.parent == 0 ? Point{} : group_point(sprite_at(s.parent), c - 10);
  if (c >= 18 && c <= 21) return raised(sprite_at(s.partner), c - 18);
  if (c >= 25 && c <= 31)
    return group_point(sprite_named(game_globals::battle_acting_sprite), c - 24);
  if (c >= 32 && c <= 35) return raised(sprite_named(game_globals::battle_acting_sprite), c - 32);
  switch (c) {
    case 0:
      return position_of(sprite_at(s.partner));
    case 1:
      return position_of(sprite_named(game_globals::battle_acting_sprite));
    case 2:
      return targets_centroid({});
    case 3:
      return midpoint(sprite_named(game_globals::battle_acting_sprite), s);
    case 4: {
      Sum sum;
      sum.add(s);
      return targets_centroid(sum);
    }
    case 5:
      return Sum{}.centroid();
    case 6:
      return {whole(at<s32>(kCameraEye)), whole(at<s32>(kCameraEye + 4)),
              whole(at<s32>(kCameraEye + 8))};
    case 7:
      return {whole(at<s32>(kCameraLookAt)), whole(at<s32>(kCameraLookAt + 4)),
              whole(at<s32>(kCameraLookAt + 8))};
    case 22:
      return position_of(sprite_at(s.parent));
    case 23:
      return screen_corner(s);
    case 24:
      return position_of(s);
    case 36:
      return flagged(sprite, true);
    case 37:
      return flagged(sprite, false);
    case 38:
      return own_slot(s);
    default:
      return {};
  }
}

s16 limited(s64 v) { return static_cast<s16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// A point of a sprite drawn without the view, carried into view space: the view's rotation,
// each component limited, then the low halves of its translation with a 16-bit wrap.
Point in_view(const Point& p) {
  const MATRIX& m = at<MATRIX>(kViewMatrix);
  const s32 v[3] = {static_cast<s16>(p.x), static_cast<s16>(p.y), static_cast<s16>(p.z)};
  s32 out[3] = {};
  for (u32 row = 0; row < 3; row++) {
    s64 sum = 0;
    for (u32 col = 0; col < 3; col++) sum += static_cast<s64>(m.m[row][col]) * v[col];
    out[row] = static_cast<s16>(limited(sum >> 12) + static_cast<s16>(m.t[row]));
  }
  return {out[0], out[1], out[2]};
}

// Attachment point c of the parent, fractions and all; only a parts parent with a renderer.
void attach_to_parent(Sprite& s, u32 c) {
  if (s.parent == 0) return;
  const Sprite& p = sprite_at(s.parent);
  if (!has_groups(p)) return;
  const SpriteRendererEntry e = entry_of(p, c);
  const s32 dx = (p.render & kRenderFlip) != 0 ? -(p.scale * e.dx) : p.scale * e.dx;
  s.z = p.z;
  s.x = p.x + shifted(dx / 4096, 16);
  s.y = p.y + shifted(e.dy * p.scale / 4096, 16);
}

// The colours of one primitive's packet, told by its code byte: one, or one per vertex when
// shaded, the first after the tag and each a vertex's words (two, three when textured) apart.
struct PacketColours {
  u32 vertices, count, stride;
  bool textured;
};

PacketColours colours_of(u32 code) {
  const bool shaded = (code & 0x10) != 0, textured = (code & 0x04) != 0;
  const u32 vertices = (code & 0x08) != 0 ? 4 : 3;
  return {vertices, shaded ? vertices : 1, textured ? 12u : 8u, textured};
}

// One primitive's colours in both packet buffers; a colour that would lie past the packet's end
// is left alone. A record that keeps its own colours holds one word per packet colour after its
// header, behind its texture words (one per vertex) when textured.
void tint_primitive(u32 record, u32 first, u32 second, const s16 (&offset)[3]) {
  const u32 packet_bytes = 4 + 4 * folded<u8>(record);
  const bool own = (folded<u8>(record + 2) & 1) != 0;
  const PacketColours c = colours_of(folded<u8>(record + 3));
  if (!own && !c.textured) return;
  const u32 colours = record + 4 + (c.textured ? 4 * c.vertices : 0);
  for (u32 i = 0; i < c.count; i++) {
    const u32 at_packet = 4 + c.stride * i;
    if (at_packet + 3 > packet_bytes) return;
    for (u32 channel = 0; channel < 3; channel++) {
      const u8 base = own ? folded<u8>(colours + 4 * i + channel) : 128;
      const u8 tinted =
          static_cast<u8>(sprite_add_clamp_byte(base, static_cast<u32>(offset[channel])));
      folded<u8>(first + at_packet + channel) = tinted;
      folded<u8>(second + at_packet + channel) = tinted;
    }
  }
}

}  // namespace

namespace sprite {

void place_at_point(u32 sprite, u32 c) {
  Sprite& s = sprite_at(sprite);
  if ((c & kPointCode) == 0) {
    attach_to_parent(s, c);
    return;
  }
  Point p = point_of(sprite, c & kSubCodeMask);
  Sprite& t = sprite_at(sprite);
  if ((t.render & kRenderNoView) != 0) p = in_view(p);
  if ((c & kTargetCode) != 0) {
    t.target_x = static_cast<s16>(p.x);
    t.target_y = static_cast<s16>(p.y);
    t.target_z = static_cast<s16>(p.z);
    return;
  }
  t.x = shifted(static_cast<s16>(p.x), 16);
  t.y = shifted(static_cast<s16>(p.y), 16);
  t.z = shifted(static_cast<s16>(p.z), 16);
}

void tint_model(u32 sprite) {
  const Sprite& s = sprite_at(sprite);
  if (field(s.flags, kFlagsKindMask, kKindShift) != kKindTintedModel) return;
  if ((s.flags & kFlagsOwnLight) != 0 || s.renderer == 0) return;
  const SpriteRenderer& r = renderer_of(s);
  const u32 model = r.entries;
  if (model == 0) return;
  const s16 offset[3] = {model_colour_offset(s, 0), model_colour_offset(s, 1),
                         model_colour_offset(s, 2)};
  u32 record = model + folded<u32>(model + 16);
  const u32 count = folded<u32>(model + 20);
  u32 first = r.parts[0], second = r.parts[1];
  for (u32 i = 0; i < count; i++) {
    tint_primitive(record, first, second, offset);
    const u32 packet_bytes = 4 + 4 * folded<u8>(record);
    first += packet_bytes;
    second += packet_bytes;
    record += 4 + 4 * folded<u8>(record + 1);
    qel_loop_poll();
  }
}

void install_model(u32 sprite, u32 opcode, u32 operand) {
  const u32 address = operand + (folded<u8>(operand) | folded<u8>(operand + 1) << 8 |
                                 folded<u8>(operand + 2) << 16);
  if (opcode != 0xF7) heap_select_owner_tag(kModelOwnerTag, 0);
  u32 model = address;
  if (opcode == 0xF5) {
    model_relocate_sprite_model(address);
  } else {
    model_relocate_group(address);
    model += sizeof(ModelGroup);
  }
  const u32 renderer = qel_fold(sprite_at(sprite).renderer);
  const u32 first = renderer + __builtin_offsetof(SpriteRenderer, parts);
  const u32 second = first + 4;
  if (at<u32>(first) != 0) heap_free(at<u32>(first));
  model_alloc_packet_buffers(model, first, second);
  model_build_packets(model, at<u32>(first), 0);
  libc_memcpy(at<u32>(second), at<u32>(first),
              folded<s32>(model + __builtin_offsetof(SpriteModel, packet_size)));
  if (opcode == 0xF7) folded<u32>(at<u32>(kRecordHolder) + 4) = 0;
  at<SpriteRenderer>(renderer).entries = model;
}

void load_image_list(u32 sprite, u32 operand) {
  const u32 list = operand + (folded<u8>(operand) | folded<u8>(operand + 1) << 8 |
                              folded<u8>(operand + 2) << 16);
  const u32 a = heap_alloc(kImageListBlock, 0);
  const SpriteImage& image = image_of(sprite_at(sprite));
  const s16 x = image.texture_x, y = image.texture_y;
  at<u32>(kImageList) = list;
  at<s16>(kImageListPosition) = x;
  at<s16>(kImageListPosition + 2) = y;
  const u32 b = heap_alloc(kImageListBlock, 1);
  model_load_image_list(list, 1, static_cast<u32>(x), static_cast<u32>(y), 0, 0, 0);
  heap_free(b);
  heap_free(a);
}

}  // namespace sprite
