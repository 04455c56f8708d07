// Sprites replaced by their alternative records: once per record at its first primitive, the
// parts between the record's uploads and restores, and each part built from its packet.

#include "qel_render/enhanced/alternatives.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::SpriteFacing;
using qel_gpu::trace::SpriteFacingPart;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;

qel_gpu::trace::SharedPixels pixels(std::size_t n, std::uint16_t word) {
  return std::make_shared<const std::vector<std::uint16_t>>(n, word);
}

// A part whose corner i lies at (10 + 20 i, 30 + i) with texel (i, 2 i).
SpriteFacingPart part(std::uint32_t colour, std::uint16_t first_depth) {
  // The packet has the colour in the low 24 bits of word 0 with flag bits above it. Corner i then
  // takes two words, its position in 1 + 2i and its texel in 2 + 2i, each with the first
  // coordinate in the low bits.
  SpriteFacingPart p;
  p.packet[0] = colour | 1u << 24;
  for (std::uint32_t i = 0; i < 4; i++) {
    p.packet[1 + 2 * i] = (10 + 20 * i) | (30 + i) << 16;
    p.packet[2 + 2 * i] = i | (2 * i) << 8;
    auto& c = p.corners[i];
    // The corners are 16.16 fixed point, and 32768 is half a pixel. The packet says 10 where the
    // corner says 10.5, so a test can tell which of the two a result came from.
    c.screen_x = static_cast<std::int32_t>((10 + 20 * i) * 65536 + 32768);
    c.screen_y = static_cast<std::int32_t>((30 + i) * 65536);
    c.view = {static_cast<std::int32_t>(i), -5, 700};
    c.sz = static_cast<std::uint16_t>(i == 0 ? first_depth : 100 + i);
  }
  // The first two texel words carry more in their upper halves: word 2 the CLUT, word 4 the page.
  // The OR leaves the texel in the lower half as it is.
  p.packet[2] |= 0x1234u << 16;  // CLUT
  p.packet[4] |= 0xFFFFu << 16;  // every page bit set
  // The offset packs x in the low half and y in the high half, here 160 and 120.
  p.corners[0].offset = 160 | 120 << 16;
  p.corners[0].h = 300;
  p.corners[1].offset = 9;  // only corner 0's projection counts
  return p;
}

Primitive sprite(std::shared_ptr<const SpriteFacing> record, std::uint32_t order) {
  Primitive p;
  p.full_size = std::move(record);
  // Copied from the member, because the argument has just been moved from and is empty. Both
  // fields share one record.
  p.facing = p.full_size;
  p.order = order;
  // 0xF600 and the page bits 0x9FF have no bit in common, so the origin of every bit of a part's
  // mode can be seen.
  p.mode = 0xF600;  // bits outside the page bits
  p.shape = 2;
  p.offset_x = 4;
  p.offset_y = -2;
  p.textured = true;
  return p;
}

// Picks the record that replaces a primitive; a null result leaves the primitive in place. Its
// partner below clears both references, so that the finished parts no longer point at a record.
const SpriteFacing* full_size(const Primitive& p) { return p.full_size.get(); }
void clear_records(Primitive& p) {
  p.facing.reset();
  p.full_size.reset();
}

TEST(Alternatives, EachRecordStandsOnceWhereItsSpriteBegan) {
  auto a = std::make_shared<SpriteFacing>();
  a->parts = {part(0x102030, 5), part(0x405060, 6)};
  a->textures = {{{512, 0, 4, 4}, pixels(16, 1)}};
  a->pictures = {{{512, 0, 4, 4}, pixels(16, 2)}};
  auto empty = std::make_shared<SpriteFacing>();  // no parts: only its writes remain
  empty->textures = {{{600, 0, 2, 2}, pixels(4, 3)}};
  empty->pictures = {{{600, 0, 2, 2}, pixels(4, 4)}, {{604, 0, 2, 2}, pixels(4, 5)}};
  Primitive plain;
  plain.order = 99;
  std::vector<TraceOp> ops{qel_gpu::trace::VBlank{},
                           sprite(a, 1),
                           qel_gpu::trace::Fill{{0, 0, 1, 1}, 7},
                           sprite(a, 2),
                           plain,
                           sprite(empty, 3),
                           sprite(empty, 4),
                           qel_gpu::trace::VBlank{}};
  substitute_alternatives(ops, full_size, clear_records);

  // What each op is: V vblank, F fill, W write, P part or primitive.
  std::string kinds;
  for (const TraceOp& op : ops)
    kinds += std::holds_alternative<qel_gpu::trace::VBlank>(op) ? 'V'
             : std::holds_alternative<qel_gpu::trace::Fill>(op) ? 'F'
             : std::holds_alternative<Write>(op)                ? 'W'
                                                                : 'P';
  // The first sprite of a becomes an upload, two parts and a restore, W P P W, and its second
  // primitive vanishes even though a fill lies between. The record without parts leaves one upload
  // and two restores. The vertical blanks, the fill and the plain primitive keep their places.
  EXPECT_EQ(kinds, "VWPPWFPWWWV");
  const auto write = [&](std::size_t i) { return std::get<Write>(ops[i]); };
  EXPECT_EQ(write(1).pixels, a->textures[0].second);
  EXPECT_TRUE(write(1).upload);
  // The restore follows the last part. Placed earlier, it would overwrite the texels that the
  // parts are to read.
  EXPECT_EQ(write(4).pixels, a->pictures[0].second);
  EXPECT_EQ(write(7).rect, (VramRect{600, 0, 2, 2}));
  EXPECT_EQ(write(8).pixels, empty->pictures[0].second);
  EXPECT_EQ(write(9).pixels, empty->pictures[1].second);
  EXPECT_EQ(std::get<Primitive>(ops[2]).vertices[0].colour, 0x102030u);
  EXPECT_EQ(std::get<Primitive>(ops[3]).vertices[0].colour, 0x405060u);
  // Both parts carry order 1 from the first primitive; order 2 went away with the dropped one.
  EXPECT_EQ(std::get<Primitive>(ops[2]).order, 1u);  // the first primitive was the template
  EXPECT_EQ(std::get<Primitive>(ops[6]).order, 99u);
  for (std::size_t i : {2, 3}) {
    EXPECT_EQ(std::get<Primitive>(ops[i]).full_size, nullptr);
    EXPECT_EQ(std::get<Primitive>(ops[i]).facing, nullptr);
  }

  // Without a record in the list nothing is added, removed or reordered.
  std::vector<TraceOp> none{plain, qel_gpu::trace::VBlank{}};
  substitute_alternatives(none, full_size, clear_records);
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(std::get<Primitive>(none[0]).order, 99u);
}

TEST(Alternatives, APartIsAQuadFromItsPacket) {
  auto a = std::make_shared<SpriteFacing>();
  const Primitive carrier = sprite(a, 1);
  SpriteFacingPart packet = part(0xABCDEF, 0);
  packet.packet[0] |= 1u << 25;
  // The callback adjusts the finished part. This one clears only one of the two references, which
  // shows that the function itself clears neither.
  const Primitive p = alternative_part(carrier, packet, [](Primitive& q) { q.facing.reset(); });
  EXPECT_EQ(p.shape, 1);
  EXPECT_TRUE(p.raw);
  EXPECT_TRUE(p.semi);
  EXPECT_EQ(p.clut, 0x1234);
  // The bits in 0x9FF come from the packet's page word and the others from the carrier: 0xF600 |
  // 0x9FF = 0xFFFF.
  EXPECT_EQ(p.mode, 0xF600u | 0x9FFu);
  EXPECT_EQ(p.projection, (std::pair<std::uint32_t, std::uint16_t>{160 | 120 << 16, 300}));
  EXPECT_EQ(p.facing, nullptr);
  EXPECT_EQ(p.full_size, a);  // what the adjustment left
  EXPECT_TRUE(p.textured);
  for (std::size_t i = 0; i < 4; i++) {
    const auto& v = p.vertices[i];
    // The carrier's offset (4, -2) is added to the whole and to the exact position alike: 10 + 4 =
    // 14 and 10.5 + 4 = 14.5, 30 - 2 = 28.
    EXPECT_EQ(v.x, static_cast<std::int32_t>(14 + 20 * i)) << i;
    EXPECT_EQ(v.y, static_cast<std::int32_t>(28 + i)) << i;
    EXPECT_FLOAT_EQ(v.position[0], 14.5f + 20 * i) << i;
    EXPECT_FLOAT_EQ(v.position[1], 28.0f + i) << i;
    EXPECT_EQ(v.view, (std::array<float, 3>{static_cast<float>(i), -5, 700})) << i;
    EXPECT_FLOAT_EQ(v.depth, i == 0 ? 1.0f : 100.0f + i) << i;  // depth 0 reads as 1
    EXPECT_EQ(v.colour, 0xABCDEFu) << i;
    EXPECT_EQ(v.u, i) << i;
    EXPECT_EQ(v.v, 2 * i) << i;
  }
  SpriteFacingPart cleared = packet;
  // The colour word now has neither bit 24 nor bit 25, so the part is neither raw nor
  // semi-transparent. The empty callback is allowed and means no adjustment.
  cleared.packet[0] = 0x000001;
  cleared.packet[4] &= 0xFFFF;  // page word 0: only bits outside 0x9FF stay
  const Primitive q = alternative_part(carrier, cleared, {});
  EXPECT_FALSE(q.raw);
  EXPECT_FALSE(q.semi);
  EXPECT_EQ(q.mode, 0xF600u);
}

}  // namespace
}  // namespace qel_render::enhanced
