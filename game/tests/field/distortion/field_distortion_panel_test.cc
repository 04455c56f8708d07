// The status panel: its build from file 170 and the piece and frame tables (the sheet and its
// palette in video memory, one quad per piece in each buffer, flipped, clamped and blended as the
// flags say, the quad buffers reused by a second build), the frame's stage (the tapes, counters,
// blinker, running strip and light, linked last piece first), and the compass grid's quads.
#include "field/global_addresses.h"
#include "field_distortion_fixture.h"

namespace field_distortion_test {
namespace {

// The tests run the script command that builds a panel of 109 pieces, then the frame stage that
// rewrites its quads, and read the outcome back from emulated memory, the ordering table and video
// memory. The fixture first writes the piece table, the frame table and the picture file, and a
// test may replace table records before build() turns them into quads. Stage tests then seed the
// camera and counters, call the stage, and compare the current buffer's quads with coordinates
// worked out here from the same tables. The compass test needs no built panel.
constexpr u32 kPanelQuads = game_globals::field_status_panel_quads;
constexpr u32 kPanelBuilt = game_globals::field_built;
constexpr u32 kBlinkPhase = game_globals::field_blink_phase;
constexpr u32 kDrawCount = game_globals::field_draw_count;
constexpr u32 kView = game_globals::field_view;
constexpr u32 kViewEye = kView, kViewTarget = kView + 16, kViewAngle = kView + 270;
constexpr u32 kPieces = 109;
// A palette id holds the row above bit 6 and x / 16 below it, so the palette at (0, 232) is 232 *
// 64 = 14848.
constexpr u16 kPanelClut = 232 << 6;

// Signed and wider than a byte, so that a coordinate such as -1 or 300 survives until clamped()
// brings it into range.
struct Uv {
  s32 u, v;
};
// Saturates before narrowing; a bare cast would turn -1 into 255 and 300 into 44.
u8 clamped(s32 v) { return static_cast<u8>(std::clamp(v, 0, 255)); }

class Panel : public FieldDistortionTest {
 protected:
  void SetUp() override {
    FieldDistortionTest::SetUp();
    write_bytes(kit::kStatusPanelPieces, kit::status_panel_piece_bytes());
    write_bytes(kit::kStatusPanelFrames, kit::status_panel_frame_bytes());
    // The read double takes the size from the first word and the bytes from the next, so the sheet
    // starts at kFile + 4.
    const auto sheet = kit::status_panel_sheet();
    set(kFile, static_cast<u32>(sheet.size()));
    write_bytes(kFile + 4, sheet);
  }
  // The buffer's address comes from the game's own pointer, so this is meaningful once a build has
  // stored it.
  u32 panel_quad(u32 b, u32 i) const { return word(kPanelQuads + 4 * b) + kQuadBytes * i; }
  // A piece is four halfwords: x, y, frame index and flags. Flag bits 0 to 3 hold the flip and
  // bits 4 to 7 the blend selector. Call this before build(), which is what carries a change into
  // the quads.
  void set_piece(u32 i, const kit::PanelPiece& p) {
    const u32 a = kit::kStatusPanelPieces + 8 * i;
    set_half(a, static_cast<u16>(p.x));
    set_half(a + 2, static_cast<u16>(p.y));
    set_half(a + 4, p.frame);
    set_half(a + 6, p.flags);
  }
  void set_frame(u32 k, const kit::PanelFrame& f) {
    const u32 a = kit::kStatusPanelFrames + 8 * k;
    set_half(a, f.u), set_half(a + 2, f.v), set_half(a + 4, f.w), set_half(a + 6, f.h);
  }
  void build() { command("field_event_build_status_panel"); }
  // Piece i's coordinates in the current buffer (both hold the same after a build).
  void expect_uvs(u32 i, const std::array<Uv, 4>& uv) {
    // The current buffer is looked up at this moment, so a test must not switch blocks between the
    // stage and this check.
    const Quad q = quad(panel_quad(buffer(), i));
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(q.u[k], clamped(uv[k].u)) << "piece " << i << " corner " << k;
      EXPECT_EQ(q.v[k], clamped(uv[k].v)) << "piece " << i << " corner " << k;
    }
  }
  // The texture coordinates the flip gives a frame.
  static std::array<Uv, 4> flipped(u32 flip, const kit::PanelFrame& f) {
    const s32 u = f.u, v = f.v, w = f.w, h = f.h;
    // A mirrored axis starts at its last texel and ends one before its first. With u 10 and w 16,
    // flip bit 0 gives left 25 and right 9 in place of 10 and 26; bit 1 does the same to v and h.
    const s32 l = flip & 1 ? u + w - 1 : u, r = flip & 1 ? u - 1 : u + w;
    const s32 t = flip & 2 ? v + h - 1 : v, b = flip & 2 ? v - 1 : v + h;
    return {Uv{l, t}, Uv{r, t}, Uv{l, b}, Uv{r, b}};
  }
  // The stage's coordinates for a piece moved by (du, dv): the bottom row first.
  static std::array<Uv, 4> moved(const kit::PanelFrame& f, s32 du, s32 dv) {
    // This is the layout of flip 2 with an offset. For v 20, h 8 and dv 0, the top corners take 27
    // and the bottom corners 19.
    const s32 l = f.u + du, r = l + f.w, t = f.v + dv - 1, b = t + f.h;
    return {Uv{l, b}, Uv{r, b}, Uv{l, t}, Uv{r, t}};
  }
  std::vector<u32> overlay_chain() const {
    // The table is linked from high entries to low ones, so the packets of entry 4 end where entry
    // 3 begins.
    const u32 overlay = current_block() + kBlockOverlayOt;
    return chain(overlay + 16, overlay + 12);
  }
  // Positions are 16.16 fixed point. The eye stays at 1000 on each axis and the target is offset
  // from it, so (0, 0, 100) looks level along z whatever the heading.
  void set_camera(s16 heading, s32 dx, s32 dy, s32 dz) {
    for (u32 k = 0; k < 3; ++k) set(kViewEye + 4 * k, u(1000 << 16));
    const s32 d[3] = {dx, dy, dz};
    for (u32 k = 0; k < 3; ++k) set(kViewTarget + 4 * k, u((1000 + d[k]) << 16));
    set_half(kViewAngle, static_cast<u16>(heading));
  }
};

TEST_F(Panel, TheBuildUploadsTheSheetAndLaysEveryPieceOutInBothBuffers) {
  set(kBlinkPhase, 2);
  build();
  EXPECT_EQ(pc(), after("field_event_build_status_panel", 1));
  EXPECT_EQ(word(kPanelBuilt), 1u);
  EXPECT_EQ(word(kBlinkPhase), 0u);
  const auto c = calls();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].tag, kCallSelectDirectory);
  EXPECT_EQ(c[0].args[0], 4u);
  EXPECT_EQ(c[1].tag, kCallAlignedSize);
  EXPECT_EQ(c[1].args[0], 170u);
  EXPECT_EQ(c[2].tag, kCallReadFile);
  EXPECT_EQ(c[2].args[0], 170u);
  EXPECT_EQ(c[2].args[3], 128u);
  EXPECT_EQ(c[3].tag, kCallSyncReads);
  EXPECT_EQ(used_heap(), (std::vector<u32>{word(kPanelQuads), word(kPanelQuads + 4)}))
      << "the file's block freed";
  // The sheet at (896, 0), its palette at (0, 232).
  for (u32 v = 0; v < kit::kStatusPanelSheetRows; v += 9) {
    for (u32 w = 0; w < kit::kStatusPanelSheetWords; w += 5) {
      u16 expected = 0;
      // One video memory word holds four 4-bit texels, the leftmost in the lowest bits.
      for (u32 n = 0; n < 4; ++n) expected |= kit::status_panel_texel(4 * w + n, v) << (4 * n);
      ASSERT_EQ(pixel(896 + w, v), expected);
    }
  }
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(pixel(i, 232), kit::status_panel_colour(i));
  s32 rate = 0;
  for (u32 i = 0; i < kPieces; ++i) {
    SCOPED_TRACE(i);
    const kit::PanelPiece p = kit::status_panel_piece(i);
    const kit::PanelFrame f = kit::status_panel_frame(p.frame);
    const u32 selector = (p.flags >> 4) & 15;
    // The rate carries over from piece to piece: selector 0 sets 1, selector 1 sets 2, and a
    // higher one keeps the previous piece's. The table must therefore be walked in order.
    rate = selector == 0 ? 1 : selector == 1 ? 2 : rate;
    const Quad q = quad(panel_quad(0, i));
    EXPECT_EQ(q.code, 0x2E) << "semi-transparent textured quad";
    EXPECT_EQ(q.rgb[0], 128);
    EXPECT_EQ(q.clut, kPanelClut);
    // Rate 2 gives 2 << 5 | 14 = 78: the blend rate in bits 5 and 6, the page column 896 / 64 = 14
    // below, and zero mode bits for 4-bit texels.
    EXPECT_EQ(q.tpage, static_cast<u16>(rate << 5 | 896 >> 6));
    const s16 xs[4] = {p.x, static_cast<s16>(p.x + f.w), p.x, static_cast<s16>(p.x + f.w)};
    const s16 ys[4] = {p.y, p.y, static_cast<s16>(p.y + f.h), static_cast<s16>(p.y + f.h)};
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(q.x[k], xs[k]);
      EXPECT_EQ(q.y[k], ys[k]);
    }
    expect_uvs(i, flipped(p.flags & 15, f));
    EXPECT_EQ(std::vector<u8>(memory + panel_quad(0, i), memory + panel_quad(0, i) + 40),
              std::vector<u8>(memory + panel_quad(1, i), memory + panel_quad(1, i) + 40));
  }
}

TEST_F(Panel, FlipsMirrorTheFrameAndClampAndSelectorsPastOneInheritTheRate) {
  set_frame(0, {10, 20, 16, 8});
  set_frame(1, {0, 0, 8, 8});
  set_frame(2, {4, 4, 8, 8});
  set_piece(0, {0, 0, 0, 1 | 1 << 4});  // flip 1, rate 2
  set_piece(1, {0, 0, 1, 3 | 5 << 4});  // flip 3, inherits 2
  // Pieces 1 and 3 use selectors above 1, so each takes the rate of the piece just before it;
  // reordering these records would change the pages expected below.
  set_piece(2, {0, 0, 2, 2 | 0 << 4});  // flip 2, rate 1
  set_piece(3, {0, 0, 2, 0 | 9 << 4});  // inherits 1
  build();
  expect_uvs(0, {Uv{25, 20}, Uv{9, 20}, Uv{25, 28}, Uv{9, 28}});
  // Both far edges come out as 0 - 1 = -1 and clamp to 0.
  expect_uvs(1, {Uv{7, 7}, Uv{0, 7}, Uv{7, 0}, Uv{0, 0}});
  expect_uvs(2, {Uv{4, 11}, Uv{12, 11}, Uv{4, 3}, Uv{12, 3}});
  const u16 page = 896 >> 6;
  EXPECT_EQ(quad(panel_quad(0, 0)).tpage, 2 << 5 | page);
  EXPECT_EQ(quad(panel_quad(0, 1)).tpage, 2 << 5 | page);
  EXPECT_EQ(quad(panel_quad(0, 2)).tpage, 1 << 5 | page);
  EXPECT_EQ(quad(panel_quad(0, 3)).tpage, 1 << 5 | page);
}

TEST_F(Panel, ARepeatBuildReusesItsQuadBuffersAndAFlipPastThreeLeavesTheCoordinates) {
  build();
  const u32 first[2] = {word(kPanelQuads), word(kPanelQuads + 4)};
  const Quad before = quad(panel_quad(0, 5));
  // Flip 7 matches no mirroring case, so the second build leaves the coordinates alone. They still
  // equal the first build's because the same memory is reused.
  set_piece(5, {kit::status_panel_piece(5).x, kit::status_panel_piece(5).y, 5, 7});
  build();
  EXPECT_EQ(word(kPanelQuads), first[0]);
  EXPECT_EQ(word(kPanelQuads + 4), first[1]);
  EXPECT_EQ(used_heap(), (std::vector<u32>{first[0], first[1]}));
  const Quad after = quad(panel_quad(0, 5));
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(after.u[k], before.u[k]);
    EXPECT_EQ(after.v[k], before.v[k]);
  }
}

// Count 16 would advance the blinker of a built panel, so an unchanged phase shows that the stage
// left before its counters.
TEST_F(Panel, AnUnbuiltPanelLinksNothingAndKeepsItsCounters) {
  set(kDrawCount, 16);
  set(kBlinkPhase, 1);
  call(kStatusPanelStage);
  EXPECT_TRUE(overlay_chain().empty());
  EXPECT_EQ(word(kDrawCount), 16u);
  EXPECT_EQ(word(kBlinkPhase), 1u);
}

TEST_F(Panel, TheTapesAndCountersFollowTheHeadingAndPitch) {
  build();
  set(kDrawCount, 5);
  set_camera(0x0FF0, 0, 0, 100);  // level: a quarter-turn pitch, 0x400
  call(kStatusPanelStage);
  const auto frame_of = [](u32 i) {
    return kit::status_panel_frame(kit::status_panel_piece(i).frame);
  };
  // The tape offsets match (angle >> 4) & 15: heading 0x0FF0 gives 15 and pitch 0x400 gives 0.
  for (u32 i = 0; i < 16; ++i) expect_uvs(i, moved(frame_of(i), 15, 0));
  for (u32 i = 16; i < 29; ++i) expect_uvs(i, moved(frame_of(i), 0, 0));
  // Both rows match ((angle << 3) >> 2k) & 0x78 for counter k. Heading 0x0FF0 at k = 1 gives
  // 0x1FE0 & 0x78 = 0x60, and pitch 0x400 at k = 4 gives 0x20.
  const s32 heading_digits[5] = {0, 0x60, 0x78, 0x78, 0x78};
  const s32 pitch_digits[5] = {0, 0, 0, 0, 0x20};
  for (u32 k = 0; k < 5; ++k) {
    expect_uvs(29 + k, moved(frame_of(29 + k), heading_digits[k], 0));
    expect_uvs(34 + k, moved(frame_of(34 + k), pitch_digits[k], 0));
  }
  expect_uvs(40, moved(frame_of(40), 1, 0));
  expect_uvs(41, moved(frame_of(41), 1, 0));
  EXPECT_EQ(word(kDrawCount), 6u);
  // Linked last piece first, every one.
  std::vector<u32> expected;
  // The index is signed because the loop has to pass below zero to end.
  for (s32 i = kPieces - 1; i >= 0; --i)
    expected.push_back(panel_quad(buffer(), static_cast<u32>(i)));
  EXPECT_EQ(overlay_chain(), expected);
}

TEST_F(Panel, TheBlinkerAdvancesEverySixteenFramesAndTheLightShowsSixteenInThirtyTwo) {
  build();
  set_camera(0, 0, 0, 100);
  struct Case {
    s32 count, phase_before, phase_after;
    bool light;
  };
  // The phase advances when the count is a multiple of 16 and wraps from 2 to 0. The light is
  // linked while bit 4 of the count is clear, so 15 shows it and 16 hides it.
  for (const Case& k : {Case{0, 0, 1, true}, Case{15, 1, 1, true}, Case{16, 0, 1, false},
                        Case{31, 1, 1, false}, Case{32, 2, 0, true}, Case{48, 1, 2, false}}) {
    SCOPED_TRACE(k.count);
    // Switching first gives the stage an empty table; otherwise pieces linked by an earlier case
    // could be counted again.
    call(kSwitchBlock);
    set(kDrawCount, u(k.count));
    set(kBlinkPhase, u(k.phase_before));
    call(kStatusPanelStage);
    EXPECT_EQ(sword(kBlinkPhase), k.phase_after);
    EXPECT_EQ(sword(kDrawCount), k.count + 1);
    const auto drawn = overlay_chain();
    const bool light =
        std::find(drawn.begin(), drawn.end(), panel_quad(buffer(), 42)) != drawn.end();
    EXPECT_EQ(light, k.light);
    EXPECT_EQ(drawn.size(), kPieces - (k.light ? 0 : 1));
    expect_uvs(39, moved(kit::status_panel_frame(39), 0, 8 * k.phase_after));
    // The strip uses the count from before the stage's increment: 31 gives 7 and 48 gives 12.
    expect_uvs(40, moved(kit::status_panel_frame(40), (k.count >> 2) & 15, 0));
  }
}

TEST_F(Panel, ACompassQuadTakesItsColumnsAndRowsCornersAndItsStylesPage) {
  for (const auto& [address, bytes] : kit::compass_table_bytes()) write_bytes(address, bytes);
  // Two coordinates out of range, to be clamped.
  set_half(kit::kCompassColumnU + 2 * (4 * 2 + 1), static_cast<u16>(-5));
  // Tables hold four halfwords per column or row, so row 3, corner 2 is halfword 14. Its 300 must
  // come out as 255, and column 2, corner 1 as 0.
  set_half(kit::kCompassRowV + 2 * (4 * 3 + 2), 300);
  const u32 marker = kScratch;
  // The marker is four 8-byte vertices followed by two 40-byte quads, 112 bytes in total. The fill
  // makes a field that was not written stand out.
  std::memset(memory + marker, 0xAA, 112);
  call(kCompassQuad, {marker, 2, 3, 1});
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(shalf(marker + 8 * k), kit::compass_column_x(2, k));
    EXPECT_EQ(shalf(marker + 8 * k + 2), 0);
    EXPECT_EQ(shalf(marker + 8 * k + 4), kit::compass_row_z(3, k));
  }
  const Quad q = quad(marker + 32);
  EXPECT_EQ(q.code, 0x2C);
  EXPECT_EQ(q.rgb[0], 128);
  // The sum is 128 + 32 + 16 + 10 = 186, where 16 selects the page row at 256 and 10 is 640 / 64.
  EXPECT_EQ(q.tpage, 1 << 7 | 1 << 5 | 1 << 4 | 640 >> 6) << "style 1: mode 1, rate 1, (640, 256)";
  EXPECT_EQ(q.clut, 480 << 6 | 16 >> 4);
  const u8 us[4] = {static_cast<u8>(kit::compass_column_u(2, 0)), 0,
                    static_cast<u8>(kit::compass_column_u(2, 2)),
                    static_cast<u8>(kit::compass_column_u(2, 3))};
  const u8 vs[4] = {static_cast<u8>(kit::compass_row_v(3, 0)),
                    static_cast<u8>(kit::compass_row_v(3, 1)), 255,
                    static_cast<u8>(kit::compass_row_v(3, 3))};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(q.u[k], us[k]) << k;
    EXPECT_EQ(q.v[k], vs[k]) << k;
  }
  EXPECT_EQ(std::vector<u8>(memory + marker + 32, memory + marker + 72),
            std::vector<u8>(memory + marker + 72, memory + marker + 112));
}

}  // namespace
}  // namespace field_distortion_test
