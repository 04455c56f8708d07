/*
 * Lays a Fighter out as one little-endian byte image, its pieces at 4-byte boundaries, and builds
 * a sample Fighter to feed it. build_fighter_file appends the pieces in turn, notes their offsets
 * in the layout and fills in the header's ten words last, when the offsets are known. Those words
 * and the animation table hold addresses, base plus offset, while track keys and scene events
 * count from the start of their own block.
 */
#include "qel_testkit/arena/fighter_files.h"

#include <stdexcept>

#include "qel_testkit/lzss.h"

namespace qel_testkit::arena {
namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

void put16(Bytes& out, u16 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}
void put32(Bytes& out, u32 v) {
  put16(out, static_cast<u16>(v));
  put16(out, static_cast<u16>(v >> 16));
}
// Overwrites four bytes that must already exist; it neither grows the buffer nor checks the range.
void poke32(Bytes& out, u32 at, u32 v) {
  for (u32 k = 0; k < 4; ++k) out[at + k] = static_cast<u8>(v >> 8 * k);
}
void align(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}
// Appends a piece at a 4-byte boundary; its offset.
u32 append(Bytes& out, const Bytes& piece) {
  align(out);
  const u32 at = static_cast<u32>(out.size());
  out.insert(out.end(), piece.begin(), piece.end());
  return at;
}

Bytes part_table(const std::vector<Part>& parts) {
  Bytes out;
  put32(out, static_cast<u32>(parts.size()));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    // Lets one pass in table order meet a parent before its children. Part 0 can have only a
    // negative parent, which marks a root.
    if (p.parent >= static_cast<std::int16_t>(i)) {
      throw std::invalid_argument("a part's parent comes earlier in the table");
    }
    put16(out, static_cast<u16>(p.parent));
    put16(out, static_cast<u16>(p.model));
    for (std::int16_t v : p.angles) put16(out, static_cast<u16>(v));
    for (std::int16_t v : p.offset) put16(out, static_cast<u16>(v));
  }
  return out;
}

Bytes animation_record(const Animation& a) {
  Bytes out;
  put16(out, static_cast<u16>(a.end_frame));
  put16(out, 0);
  put16(out, static_cast<u16>(a.settings.size()));
  put16(out, static_cast<u16>(a.tracks.size()));
  for (const Setting& s : a.settings) {
    out.push_back(s.kind);
    out.push_back(s.part);
    put16(out, static_cast<u16>(s.value));
  }
  // Key positions count from the record's start and begin after the track headers. With one
  // setting and two tracks of 5 and 3 key bytes they are 8 + 4 + 8 = 20 and 25, and the record
  // ends at 28.
  u32 keys = static_cast<u32>(out.size() + 4 * a.tracks.size());
  for (const Track& t : a.tracks) {
    out.push_back(t.kind);
    out.push_back(t.part);
    put16(out, static_cast<u16>(keys));
    keys += static_cast<u32>(t.keys.size());
  }
  for (const Track& t : a.tracks) out.insert(out.end(), t.keys.begin(), t.keys.end());
  // The positions were already cut to 16 bits above, but none lies beyond the record's end, so
  // this test rejects a record in which one could have wrapped.
  if (out.size() > 0xFFFF) throw std::invalid_argument("a track's keys lie within 64 KiB");
  return out;
}

Bytes scene_block(const Scene& s) {
  Bytes out(kSceneHeaderBytes, 0);
  const auto half = [&](u32 at, u16 v) {
    out[at] = static_cast<u8>(v);
    out[at + 1] = static_cast<u8>(v >> 8);
  };
  out[0] = s.core_part;
  out[1] = s.foot_a_part;
  out[2] = s.foot_b_part;
  out[3] = s.ground_radius;
  half(4, static_cast<u16>(s.foot_a_vertex));
  half(6, static_cast<u16>(s.foot_b_vertex));
  half(8, static_cast<u16>(s.core_vertex));
  half(0x0C, s.base_speed);
  out[14] = static_cast<u8>(s.hidden.size());
  out[0x0F] = s.walk_factor;
  for (u32 k = 0; k < 3; ++k) out[16 + k] = s.colour[k];
  out[0x13] = s.body_radius;
  for (u32 k = 0; k < s.winner.size(); ++k) half(0x14 + 2 * k, static_cast<u16>(s.winner[k]));
  half(0x20, s.model_scale);
  for (u32 k = 0; k < s.victory.size(); ++k) half(0x24 + 2 * k, static_cast<u16>(s.victory[k]));
  // Events go straight after the header, where frame_events expects them; a piece put in between
  // would shift the offsets it wrote.
  out.insert(out.end(), s.events.begin(), s.events.end());
  // At this point the size is the hidden list's offset from the block's start. It is written for
  // an empty list too, whose length is in byte 14.
  poke32(out, 0x30, static_cast<u32>(out.size()));
  out.insert(out.end(), s.hidden.begin(), s.hidden.end());
  return out;
}

Bytes hud_block(const Hud& h) {
  if (h.palette.size() != 256 || h.face.size() != kFaceSide * kFaceSide || h.tag.size() != 256) {
    throw std::invalid_argument("the HUD block holds 256 colours, a 22 x 22 and a 32 x 8 image");
  }
  Bytes out;
  for (u16 c : h.palette) put16(out, c);
  out.insert(out.end(), h.face.begin(), h.face.end());
  out.insert(out.end(), h.tag.begin(), h.tag.end());
  return out;
}

}  // namespace

FighterLayout build_fighter_file(const Fighter& f, std::uint32_t base) {
  FighterLayout l;
  l.base = base;
  Bytes& out = l.bytes;
  out.assign(kHeaderBytes, 0);
  l.parts = append(out, part_table(f.parts));
  const models::Blob group = models::build_group(f.models);
  l.models = append(out, group.bytes);
  for (const models::ModelOffsets& m : group.models) l.model_headers.push_back(m.header);
  if (f.animations) {
    Bytes table;
    put32(table, static_cast<u32>(f.animations->size()));
    // The pointer slots must exist before the records are appended behind them. A missing
    // animation leaves its slot 0 and gives 0 in l.animations.
    table.resize(4 + 4 * f.animations->size());
    l.anims = append(out, table);
    for (std::size_t i = 0; i < f.animations->size(); ++i) {
      const auto& a = (*f.animations)[i];
      const u32 at = a ? append(out, animation_record(*a)) : 0;
      l.animations.push_back(at);
      poke32(out, l.anims + 4 + 4 * static_cast<u32>(i), a ? base + at : 0);
    }
  }
  if (f.images) l.images = append(out, gear_model::image_list(*f.images));
  l.header = append(out, scene_block(f.scene));
  Bytes params;
  for (const auto& p : f.anim_params) params.insert(params.end(), p.begin(), p.end());
  l.anim_params = append(out, params);
  Bytes slots;
  for (const MoveSlot& s : f.move_slots)
    slots.insert(slots.end(), {s.move, s.lunge, s.byte2, s.byte3});
  l.move_slots = append(out, slots);
  l.hud = append(out, hud_block(f.hud));
  l.spare = append(out, f.spare);
  align(out);
  const u32 words[10] = {l.parts,       l.models,     l.anims, l.images, l.header,
                         l.anim_params, l.move_slots, 0,       l.hud,    l.spare};
  // Words 2 and 3 may be null. Word 7 is also 0 but doesn't count as absent, so it is written as
  // base itself, the address of the first byte.
  for (u32 k = 0; k < 10; ++k) {
    const bool absent = (k == 2 || k == 3) && words[k] == 0;  // no animations, no images
    poke32(out, 4 * k, absent ? 0 : base + words[k]);
  }
  return l;
}

// The addresses inside refer to the unpacked bytes, so base is where the data lies after
// unpacking, not where the packed file is.
Bytes pack_fighter_file(const FighterLayout& layout) { return lzss::pack(layout.bytes); }

Fighter kit_fighter(std::uint32_t model_id, std::uint32_t parts) {
  if (parts == 0 || parts > 64) throw std::invalid_argument("a kit fighter has 1 to 64 parts");
  Fighter f;
  const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
  const int size = 40 + 8 * static_cast<int>(model_id % 5);
  for (std::uint32_t i = 0; i < parts; ++i) {
    // The parents of parts 0 to 7 are -1, 0, 1, 1, 3, 4, 5 and 5, so the chain goes on from a
    // branching part, not from the one before it.
    Part p;
    // A spine from the root, with every fourth part branching off the one two before it.
    p.parent = i == 0 ? s16(-1) : s16(i % 4 == 3 ? i - 2 : i - 1);
    p.offset = {s16(i % 4 == 3 ? 2 * size : 0), s16(i == 0 ? 0 : -2 * size), 0};
    p.angles = {0, s16(i % 4 == 3 ? 1024 : 0), s16(64 * (i % 3))};
    if (i % 3 != 2) {
      // Taken before the push_back below, so it is the index the new model will get. Parts 2, 5, 8
      // and so on have no model, which puts part 3 on model 2.
      p.model = s16(f.models.size());
      models::Model m;
      const int h = size / 2 + static_cast<int>(i % 2) * 8;
      for (int c = 0; c < 8; ++c) {
        // Bits 0, 1 and 2 of c pick the sign of x, y and z: corner 5 is (h, -h, h). The face lists
        // below depend on this numbering.
        m.vertices.push_back({s16(c & 1 ? h : -h), s16(c & 2 ? h : -h), s16(c & 4 ? h : -h), 0});
      }
      // The box's six faces, each wound the same way seen from outside.
      constexpr std::array<std::array<std::uint16_t, 4>, 6> kFaces{
          {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 6, 2}, {1, 5, 3, 7}, {4, 5, 0, 1}, {2, 3, 6, 7}}};
      models::Group g{models::kF4, {}};
      for (std::size_t k = 0; k < kFaces.size(); ++k) {
        models::Primitive q;
        q.indices = kFaces[k];
        // The remainder is taken before the subtraction, so the third byte stays within 25 to 200:
        // part 7 gives 25 and part 9 gives 175.
        q.aux = {static_cast<u8>(60 + 30 * k), static_cast<u8>(40 * (model_id % 6) + 20),
                 static_cast<u8>(200 - 25 * i % 200), 0x28};
        g.primitives.push_back(q);
      }
      m.groups.push_back(g);
      m.box_min = {s16(-h), s16(-h), s16(-h), 0};
      m.box_max = {s16(h), s16(h), s16(h), 0};
      f.models.push_back(m);
    }
    f.parts.push_back(p);
  }
  Animation walk;
  walk.end_frame = 8;
  walk.settings = {{kOffsetZ, 0, s16(model_id)}};
  walk.tracks = {{kAngleY, 0, {0x05, 0x05, 0x83, 0x7B, 0x7B}},
                 {kAngleX, static_cast<u8>(parts > 1 ? 1 : 0), {0xC1, 0xFF, 0x86}}};
  f.animations = std::vector<std::optional<Animation>>{walk, std::nullopt};
  f.anim_params = {{3, 1}, {0, 1}};
  // A 4-bit texture of 16 x 16 texels and its palette, placed by the side's overrides.
  gear_model::Image texture{0x1100, 0, 0, 0, 0, 4, 16, std::vector<u16>(64)};
  gear_model::Image palette{0x1101, 0, 0, 0, 0, 16, 1, std::vector<u16>(16)};
  // 0x1111 * n sets the four texels of a halfword to n, and adding the id then changes the low
  // end: k = 3 with id 2 gives 0x3335.
  for (u32 k = 0; k < 64; ++k) texture.pixels[k] = static_cast<u16>(0x1111 * (k % 16) + model_id);
  for (u32 k = 0; k < 16; ++k)
    palette.pixels[k] = static_cast<u16>(0x8000 | k << 10 | (31 - k) << 5);
  f.images = std::vector<gear_model::Image>{texture, palette};
  f.scene.colour = {static_cast<u8>(40 * model_id % 256), 128, 200};
  f.scene.events = {1, 2, 3, 4};
  for (u32 c = 0; c < 256; ++c)
    f.hud.palette[c] = static_cast<u16>((c & 31) | (c >> 3) << 5 | 0x8000);
  for (u32 k = 0; k < f.hud.face.size(); ++k)
    f.hud.face[k] = static_cast<u8>(k % kFaceSide * 11 + k / kFaceSide);
  for (u32 k = 0; k < f.hud.tag.size(); ++k) f.hud.tag[k] = static_cast<u8>(k ^ model_id);
  return f;
}

Bytes frame_events(std::uint32_t anims,
                   const std::vector<std::pair<std::uint32_t, std::vector<EventEntry>>>& lists) {
  // Offsets count from the header, which the table follows.
  const u32 table = kSceneHeaderBytes;
  u32 entries = 0, listed = 0;
  for (const auto& [anim, list] : lists) {
    if (anim >= anims) throw std::invalid_argument("an animation's events lie in the table");
    entries += static_cast<u32>(list.size());
    ++listed;
  }
  // Three runs: a 2-byte offset per animation, 4-byte entries with a closing one per list, then
  // 8-byte records. For two animations and one list of one entry, the lists start at 4, the
  // records at 12, and the size is 20.
  const u32 lists_at = 2 * anims, records_at = lists_at + 4 * (entries + listed);
  Bytes out(records_at + 8 * entries, 0);
  if (table + out.size() > 0x7FFF) throw std::invalid_argument("the events lie within 32 KiB");
  const auto poke16 = [&](u32 at, u32 v) {
    out[at] = static_cast<u8>(v);
    out[at + 1] = static_cast<u8>(v >> 8);
  };
  u32 e = lists_at, r = records_at;
  for (const auto& [anim, list] : lists) {
    // An animation without a list keeps offset 0; if one is listed twice, the later list takes its
    // slot.
    poke16(2 * anim, table + e);
    for (const EventEntry& entry : list) {
      out[e] = entry.first;
      out[e + 1] = entry.last;
      poke16(e + 2, table + r);
      const EventRecord& rec = entry.record;
      out[r] = rec.kind;
      out[r + 1] = rec.code;
      out[r + 2] = rec.part_a;
      out[r + 3] = rec.part_b;
      poke16(r + 4, static_cast<u16>(rec.vertex_a));
      poke16(r + 6, static_cast<u16>(rec.vertex_b));
      e += 4;
      r += 8;
    }
    // Closes the list, so an entry whose first frame is 255 would look like the end.
    out[e] = 255;
    e += 4;
  }
  return out;
}

}  // namespace qel_testkit::arena
