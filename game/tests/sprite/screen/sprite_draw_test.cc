// Sprite drawing under a view that projects one part unit to one pixel: the admission test, the
// quads' words, hidden groups, group transforms, both flips with the anchor, the mirrored
// texture columns, groups spread over entries and the table's first entry, the cut drawers, the
// presentation records, and the view matrix with the battle camera's report.
#include "battle/global_addresses.h"
#include "mode/global_addresses.h"
#include "sprite_screen_fixture.h"

namespace sprite_screen_test {
namespace sprite_draw_test {
namespace {

// The view stands as far from the origin as the projection distance, so x * 256 / 256 leaves a
// part unit one pixel wide.
constexpr s32 kCentreX = 160, kCentreY = 120, kDistance = 256;
// The first three are bits of the sprite's render word, but kMirror belongs to its motion word.
constexpr u32 kSpread = 1u << 27, kFlip = 1u << 3, kFlipY = 1u << 4, kMirror = 1u << 2;

// A quad's words as the drawer writes them.
struct Quad {
  u32 count, colour;
  std::vector<s16> xy;  // x0 y0 x1 y1 x2 y2 x3 y3
  std::vector<u8> uv;   // u0 v0 ... u3 v3
  u16 clut, tpage;
};

// Setup needs its order: queues first, then projection and view, then the sprite's draw matrix,
// which is built from that view. Tests that call the plain drawers directly rely on this loaded
// matrix, while kDraw loads it anew.
class Drawing : public SpriteScreenTest {
 protected:
  void SetUp() override {
    SpriteScreenTest::SetUp();
    start_queues(4096);
    call(kGpuStart, {kCentreX, kCentreY, kDistance});
    call(kSetViewMatrix, {identity_view(0, 0, kDistance)});
    sprite = make_sprite(8);
    call(kSetDrawMatrix, {sprite});
    clear_ot();
    // The record's first word is read during the call, so a later draw that reuses the record's
    // memory can't change what the test sees.
    imports.on("present", [this](const auto& c, auto&) {
      first_words.push_back(word(c.args[1]));
      return qel_core::module::ImportResult::done();
    });
    // Drops the calls logged during setup, so tests count their own records only; the handler
    // above stays in place.
    imports.clear();
  }
  Quad quad(u32 p) const {
    // A textured quad takes 40 bytes: the tag with its word count in the top byte, the colour
    // word, then 8 bytes for each corner. The palette and page halves sit beside the texture
    // coordinates of corners 0 and 1.
    Quad q{word(p) >> 24, word(p + 4), {}, {}, half(p + 14), half(p + 22)};
    for (u32 v = 0; v < 4; ++v) {
      q.xy.push_back(shalf(p + 8 + 8 * v));
      q.xy.push_back(shalf(p + 10 + 8 * v));
      q.uv.push_back(byte(p + 12 + 8 * v));
      q.uv.push_back(byte(p + 13 + 8 * v));
    }
    return q;
  }
  // Parts of 16 x 8 texels at (x, y), groups as given.
  void give_parts(const std::vector<std::pair<s16, u32>>& xs_and_groups, s16 y = -8) {
    u32 k = 0;
    for (const auto& [x, g] : xs_and_groups) {
      set_part(sprite, k++,
               {.x = x,
                .y = y,
                .u = 32,
                .v = 64,
                .w = 16,
                .h = 8,
                .tpage = 0x0108,
                .clut = 0x7803,
                .colour = 0x2C808080u + k,
                .flags = g});
    }
    set_part_count(sprite, k);
  }
  void draw(u32 k = 100) { call(kDraw, {sprite, entry(k)}); }
  // Corners come in the GPU's quad order: top left, top right, bottom left, bottom right.
  // Arguments are offsets from the screen centre.
  std::vector<s16> screen(s32 l, s32 t, s32 r, s32 b) const {
    const s16 L = static_cast<s16>(kCentreX + l), R = static_cast<s16>(kCentreX + r);
    const s16 T = static_cast<s16>(kCentreY + t), B = static_cast<s16>(kCentreY + b);
    return {L, T, R, T, L, B, R, B};
  }
  u32 sprite = 0;
  std::vector<u32> first_words;  // of each presentation record, as it was handed over
};

TEST_F(Drawing, APartBecomesAQuadOfThePartsWords) {
  give_parts({{-8, 0}});
  set_part(sprite, 0,
           {.x = -8,
            .y = -8,
            .u = 32,
            .v = 64,
            .w = 16,
            .h = 8,
            .extra_w = 2,
            .extra_h = 1,
            .tpage = 0x0108,
            .clut = 0x7803,
            .colour = 0x2C102030});
  const u32 first = next_free();
  draw();
  ASSERT_EQ(chain(entry(100)), std::vector<u32>{first});
  const Quad q = quad(first);
  EXPECT_EQ(q.count, 9u);
  EXPECT_EQ(q.colour, 0x2C102030u);
  EXPECT_EQ(q.xy, screen(-8, -8, 10, 1)) << "the extra width and height widen the quad only";
  // The last column and row are inclusive, 32 + 16 - 1 = 47 and 64 + 8 - 1 = 71, and the extra
  // size doesn't enter them.
  EXPECT_EQ(q.uv, (std::vector<u8>{32, 64, 47, 64, 32, 71, 47, 71}));
  EXPECT_EQ(q.clut, 0x7803);
  EXPECT_EQ(q.tpage, 0x0108);
  EXPECT_EQ(next_free(), first + 40);
}

TEST_F(Drawing, ASpriteIsDrawnWholeOrNotAtAll) {
  give_parts({{-8, 0}, {0, 0}, {8, 0}});
  // Three parts need 3 * 40 = 120 bytes. Room for exactly 120 is refused, so the drawer wants some
  // left over; 160 is enough.
  for (const auto& [room, drawn] : {std::pair{120u, false}, {160u, true}, {0u, false}}) {
    clear_ot();
    call(kStartFill, {0});
    set(kNextFree, word(kBlockEnd) - room);
    call(kPlainParts, {sprite, entry(100)});
    EXPECT_EQ(chain(entry(100)).size(), drawn ? 3u : 0u) << room;
    // The difference is the bytes the call consumed, so a refused sprite must leave the free
    // pointer where it was.
    EXPECT_EQ(room - (word(kBlockEnd) - next_free()), drawn ? 120u : 0u) << room;
  }
  set_part_count(sprite, 0);
  call(kStartFill, {0});
  const u32 before = next_free();
  call(kPlainParts, {sprite, entry(100)});
  EXPECT_EQ(next_free(), before);
}

TEST_F(Drawing, HiddenGroupsTakeNoRoomButTheCutDrawersIgnoreTheMask) {
  give_parts({{-8, 1}, {0, 1}, {8, 3}});
  // Bits 8 to 15 of the render word hide groups 0 to 7.
  set_render_bits(sprite, 0xFFu << 8, true);
  const u32 before = next_free();
  draw();
  EXPECT_TRUE(chain(entry(100)).empty());
  EXPECT_EQ(next_free(), before);
  // A line at -100 is above every part, so the cut itself removes nothing and the count shows the
  // mask's effect alone.
  call(kPlainCutAbove, {sprite, entry(100), u(-100)});
  EXPECT_EQ(chain(entry(100)).size(), 3u);
  set_render_bits(sprite, 0xFFu << 8, false);
  set_render_bits(sprite, 1u << (8 + 1), true);
  clear_ot();
  draw();
  ASSERT_EQ(chain(entry(100)).size(), 1u) << "group 1 hidden, group 3 shown";
  EXPECT_EQ(quad(chain(entry(100))[0]).xy, screen(8, -8, 24, 0));
}

TEST_F(Drawing, ListOrderPutsTheFirstPartLastInDrawingOrder) {
  give_parts({{-8, 0}, {8, 0}});
  const u32 first = next_free();
  draw();
  // Each quad is linked in at the entry's head, so the GPU meets the second part first and the
  // first part ends up on top.
  EXPECT_EQ(chain(entry(100)), (std::vector<u32>{first + 40, first}));
}

TEST_F(Drawing, GroupEntriesTurnAndMoveTheirParts) {
  give_parts({{0, 0}, {0, 2}});
  // Group entries are 8 bytes: signed x and y offsets, then angles at 2, 4 and 6, with 4096 to a
  // full turn. Group 2 therefore starts at byte 16, its 0xFE is -2 and its 1024 a quarter turn.
  const u32 entries = word(renderer(sprite) + off::kEntries);
  // Group 0: angles about x and y only (ignored); group 2: moved by (3, -2), turned 90 degrees.
  set_half(entries + 2, 512);
  set_half(entries + 4, 300);
  set_byte(entries + 16, 3);
  set_byte(entries + 17, 0xFE);
  set_half(entries + 16 + 6, 1024);
  const u32 first = next_free();
  draw();
  // Angles that would tilt the group out of the screen plane leave its corners as the sprite's
  // matrix alone places them.
  EXPECT_EQ(quad(first).xy, screen(0, -8, 16, 0)) << "plain draw matrix";
  // Turned: (x, y) -> (-y, x), then moved.
  EXPECT_EQ(quad(first + 40).xy, (std::vector<s16>{163 + 8, 118 + 0, 163 + 8, 118 + 16, 163 + 0,
                                                   118 + 0, 163 + 0, 118 + 16}));
  clear_ot();
  set_render_bits(sprite, kFlip, true);
  const u32 flipped = next_free();
  draw();
  // Flipped: x extent and the group's x offset and angle negated: (x, y) -> (y, -x).
  EXPECT_EQ(quad(flipped + 40).xy, (std::vector<s16>{157 - 8, 118 - 0, 157 - 8, 118 + 16, 157 + 0,
                                                     118 - 0, 157 + 0, 118 + 16}));
}

TEST_F(Drawing, FlipsMirrorTheExtentsAndTheMirrorBitTheAnchor) {
  give_parts({{2, 0}});
  // The later tests of this matrix show its translation carrying the anchor, so loading it while
  // the anchor is zero leaves the corners' own subtraction visible. For the same reason the loop
  // calls kPlainParts, since kDraw would reload the matrix.
  call(kSetDrawMatrix, {sprite});  // loaded before the anchor is given
  set_byte(renderer(sprite) + off::kOffset, 5);
  set_byte(renderer(sprite) + off::kOffset + 1, 0xFD);
  struct Case {
    u32 render, motion;
    std::vector<s16> xy;
  };
  // Corners x 2..18 (-2..-18 flipped), y -8..0 (8..0 flipped), less the anchor (5, -3).
  for (const Case& c :
       {Case{0, 0, screen(-3, -5, 13, 3)}, Case{kFlip, 0, {153, 115, 137, 115, 153, 123, 137, 123}},
        Case{0, kMirror, screen(7, -5, 23, 3)},
        Case{kFlip, kMirror, {163, 115, 147, 115, 163, 123, 147, 123}},
        Case{kFlipY, 0, {157, 131, 173, 131, 157, 123, 173, 123}}}) {
    call(kStartFill, {0});
    set(sprite + off::kRender, (word(sprite + off::kRender) & ~(kFlip | kFlipY)) | c.render);
    set(sprite + off::kMotion, (word(sprite + off::kMotion) & ~kMirror) | c.motion);
    const u32 first = next_free();
    call(kPlainParts, {sprite, entry(100)});
    EXPECT_EQ(quad(first).xy, c.xy) << c.render << " " << c.motion;
  }
}

TEST_F(Drawing, MirroredQuadsMoveTheirColumnsByOneTexel) {
  give_parts({{-8, 0}});
  set_part(sprite, 0, {.x = -8, .y = -8, .u = 0, .v = 0, .w = 16, .h = 8, .colour = 0x2C000000});
  set_render_bits(sprite, kFlip, true);
  const u32 plain = next_free();
  draw();
  // A flipped quad's columns move one texel left, from 0..15 to -1..14, and the left one stops at
  // 0 so that it can't wrap to 255.
  EXPECT_EQ(quad(plain).uv, (std::vector<u8>{0, 0, 14, 0, 0, 7, 14, 7}));
  const u32 cut = next_free();
  call(kPlainCutAbove, {sprite, entry(100), u(-100)});
  // The cut drawers use exclusive ends, 0..16 and 0..8, before the same shift, so the right column
  // is 15 and the bottom row 8.
  EXPECT_EQ(quad(cut).uv, (std::vector<u8>{0, 0, 15, 0, 0, 8, 15, 8}));
  set_part(sprite, 0, {.x = -8, .y = -8, .u = 32, .v = 0, .w = 16, .h = 8, .colour = 0x2C000000});
  const u32 moved = next_free();
  call(kPlainParts, {sprite, entry(100)});
  // Away from the page's edge both columns move: 32..47 becomes 31..46.
  EXPECT_EQ(quad(moved).uv, (std::vector<u8>{31, 0, 46, 0, 31, 7, 46, 7}));
}

TEST_F(Drawing, SpreadGroupsLinkBelowTheirEntryButNeverBeforeTheTable) {
  give_parts({{-8, 0}, {8, 2}});
  set_render_bits(sprite, kSpread, true);
  const u32 first = next_free();
  // With kSpread set, a group links as many entries below the given one as its number: group 2
  // drawn at entry 100 goes to entry 98.
  draw(100);
  EXPECT_EQ(chain(entry(100)), std::vector<u32>{first});
  EXPECT_EQ(chain(entry(98)), std::vector<u32>{first + 40}) << "8 bytes below";
  clear_ot();
  const u32 low = next_free();
  // Group 2 below entry 1 would fall at -1, outside the table, so it is held at entry 0.
  draw(1);
  EXPECT_EQ(chain(entry(1)), std::vector<u32>{low});
  EXPECT_EQ(chain(entry(0)), std::vector<u32>{low + 40}) << "the table's first entry";
  EXPECT_EQ(word(kOt - 4), 0u) << "nothing before the table";
}

TEST_F(Drawing, CutsKeepOneSideOfTheLineAndMoveTheTextureRows) {
  give_parts({{-8, 0}, {8, 0}});
  // Part 0 spans y -8..0; part 1 spans -40..-32 (above the cut line at -4 for both cuts).
  set_part(sprite, 1, {.x = 8, .y = -40, .u = 32, .v = 64, .w = 16, .h = 8, .colour = 1});
  const u32 first = next_free();
  call(kPlainCutAbove, {sprite, entry(100), u(-4)});
  EXPECT_EQ(chain(entry(100)), std::vector<u32>{first}) << "part 1 lies above: dropped";
  // Space is taken by part, not by linked quad, so the free pointer says nothing about how many
  // quads survived.
  EXPECT_EQ(next_free(), first + 80) << "a dropped part keeps its 40 bytes";
  EXPECT_EQ(quad(first).xy, screen(-8, -4, 8, 0));
  // The cut takes 4 of the 8 rows, so the top row moves from 64 to 68. Both cut drawers use
  // exclusive ends here, 48 and 72, where the plain drawer gives 47 and 71.
  EXPECT_EQ(quad(first).uv, (std::vector<u8>{32, 68, 48, 68, 32, 72, 48, 72}));
  clear_ot();
  const u32 below = next_free();
  call(kPlainCutBelow, {sprite, entry(100), u(-4)});
  // Part 1 lies wholly on the kept side, so it is linked whole with its rows 64..72 unchanged.
  EXPECT_EQ(chain(entry(100)), (std::vector<u32>{below + 40, below}));
  EXPECT_EQ(quad(below).xy, screen(-8, -8, 8, -4));
  EXPECT_EQ(quad(below).uv, (std::vector<u8>{32, 64, 48, 64, 32, 68, 48, 68}));
  EXPECT_EQ(quad(below + 40).uv, (std::vector<u8>{32, 64, 48, 64, 32, 72, 48, 72}));
}

TEST_F(Drawing, AVerticallyMirroredPartIsCutOnItsScreenSide) {
  give_parts({{-8, 0}});
  set_render_bits(sprite, kFlipY, true);  // y 8..0 on screen: texture top at 8
  const u32 first = next_free();
  call(kPlainCutAbove, {sprite, entry(100), u(4)});
  // Kept: 4..8 on screen, the texture's top rows 64..68.
  EXPECT_EQ(quad(first).xy, (std::vector<s16>{152, 128, 168, 128, 152, 124, 168, 124}));
  EXPECT_EQ(quad(first).uv, (std::vector<u8>{32, 64, 48, 64, 32, 68, 48, 68}));
  const u32 second = next_free();
  // The other half, 0..4, holds the texture's lower rows 68..72, and still upside down: row 68 is
  // at 124, row 72 at 120.
  call(kPlainCutBelow, {sprite, entry(100), u(4)});
  EXPECT_EQ(quad(second).xy, (std::vector<s16>{152, 124, 168, 124, 152, 120, 168, 120}));
  EXPECT_EQ(quad(second).uv, (std::vector<u8>{32, 68, 48, 68, 32, 72, 48, 72}));
}

TEST_F(Drawing, EveryDrawReportsItsDrawMatrixAndPartsRecords) {
  give_parts({{-8, 0}});
  draw();
  call(kDrawCutAbove, {sprite, entry(100), 0});
  call(kDrawCutBelow, {sprite, entry(100), 0});
  // A sprite without parts produces no quad but must still hand over both of its records, which is
  // why four draws give eight.
  set_part_count(sprite, 0);
  draw();
  EXPECT_EQ(present_kinds(), (std::vector<std::string>{"2", "3", "2", "3", "2", "3", "2", "3"}));
  for (const auto& c : imports.calls()) {
    if (c.name == "present") {
      // The third argument goes with the kind: 56 for a 2, 60 for a 3.
      EXPECT_EQ(c.args[2], c.args[0] == 2 ? 56u : 60u);
    }
  }
  EXPECT_EQ(first_words, std::vector<u32>(8, sprite)) << "each record begins with the sprite";
}

TEST_F(Drawing, TheDrawMatrixPlacesTheSpriteUnderTheView) {
  // The rows give x' = z, y' = y and z' = -x, followed by the view's own translation (10, 20,
  // 300).
  call(kSetViewMatrix, {view({0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, 10, 20, 300)});
  set_position(sprite, 7, -3, 11);
  set_byte(renderer(sprite) + off::kOffset, 4);
  set_byte(renderer(sprite) + off::kOffset + 1, 2);
  set(sprite + off::kFlags, (word(sprite + off::kFlags) & ~(0x1Fu << 8)) | 1u << 8);
  // 4096 is full size, so 2048 halves. The anchor bytes (4, 2) are first doubled by the 1 in the
  // flags field set above, then halved here, and reach the translation as (4, 2).
  call(kSetScale, {sprite, 2048});
  call(kPlainDrawMatrix, {sprite});
  const u32 t = renderer(sprite) + off::kTranslation;
  // q = (z, y, -x) = (11, -3, -7); anchor (8, 4) at half scale.
  EXPECT_EQ(sword(t), 11 + 10 + 4);
  EXPECT_EQ(sword(t + 4), -3 + 20 + 2);
  EXPECT_EQ(sword(t + 8), -7 + 300);
  // The GTE's control registers follow its 32 data registers, and control register 5 is the x
  // translation. The call thus both stores the result in the renderer and loads it for the
  // transforms that follow.
  EXPECT_EQ(sword(kGte + 4 * (32 + 5)), 25) << "TRX loaded";
  set(sprite + off::kMotion, word(sprite + off::kMotion) | kMirror);
  call(kPlainDrawMatrix, {sprite});
  EXPECT_EQ(sword(t), 11 + 10 - 4) << "the mirror negates the anchor";
}

// Sets every condition for a report, so a test can take them away singly.
class CameraReport : public Drawing {
 protected:
  static constexpr u32 kCameraMatrix = 0x800D30BC,
                       kBattleSprites = game_globals::battle_area + 35980;
  static constexpr u32 kSlots = 0x800C3EB4, kSceneData = game_globals::mode_battle_scene_data,
                       kScene = 0x80036000;
  void SetUp() override {
    Drawing::SetUp();
    set(kRecording, 1);
    set_byte(kInBattle, 1);
    set(kSceneData, kScene);
    for (u32 i = 0; i < 6; ++i) set_half(kScene + 1148 + 2 * i, static_cast<u16>(100 + i));
    set_half(game_globals::battle_camera_view_target, 5);
    // The battle camera's matrix gets the same contents as kMatrices, so its address alone decides
    // whether the call reports.
    for (u32 w = 0; w < 8; ++w) set(kCameraMatrix + 4 * w, word(kMatrices + 4 * w));
  }
  std::vector<std::vector<u32>> records() const {
    std::vector<std::vector<u32>> out;
    // The low half of the count word is the number of records, each ten words long.
    for (u32 n = 0; n < (word(kProjectionCount) & 0xFFFF); ++n) {
      std::vector<u32> r;
      for (u32 w = 0; w < 10; ++w) r.push_back(word(kProjections + 40 * n + 4 * w));
      out.push_back(r);
    }
    return out;
  }
  std::vector<u32> kinds() const {
    std::vector<u32> out;
    // A record's kind is the top half of its second word; the low half carries a value that
    // depends on the kind and subject.
    for (const auto& r : records()) out.push_back(r[1] >> 16);
    return out;
  }
  void positions_option(bool on) {
    set(kWideView + 4, on ? 0x00100010 : 0);
    set_byte(kWideView + 12, on ? 2 : 0);
  }
};

TEST_F(CameraReport, OnlyTheBattleCamerasMatrixInBattleReports) {
  positions_option(true);
  call(kSetViewMatrix, {kMatrices});
  EXPECT_TRUE(records().empty()) << "another matrix only copies";
  // Each step alters one condition and puts it back before the next, so an empty list has a single
  // cause.
  set_byte(kInBattle, 0);
  call(kSetViewMatrix, {kCameraMatrix});
  EXPECT_TRUE(records().empty()) << "outside battle";
  EXPECT_EQ(word(kViewMatrix + 28), u(kDistance));
  set_byte(kInBattle, 1);
  set(kCapture, 1);
  call(kSetViewMatrix, {kCameraMatrix});
  EXPECT_TRUE(records().empty()) << "not during a reveal re-draw";
  set(kCapture, 0);
  positions_option(false);
  call(kSetViewMatrix, {kCameraMatrix});
  // Without positions the kind 9 records go, while the camera's own five remain.
  EXPECT_EQ(kinds(), (std::vector<u32>{6, 6, 6, 6, 8})) << "the camera without positions";
}

TEST_F(CameraReport, PositionsOfShownCombatantsAndTheScenesTwoPoints) {
  positions_option(true);
  // The second sprite is there to be skipped: slot 5 holds it, but that slot's hidden byte is set,
  // so no record carries the number 5.
  const u32 other = make_sprite(4, 1);
  set_position(sprite, 1, -2, 3);
  set_half(sprite + off::kHeight, 77);
  set(kBattleSprites + 4 * 2, sprite);
  set(kBattleSprites + 4 * 5, other);
  set_byte(kSlots + 28 * 5 + 3, 1);  // hidden
  set(game_globals::battle_turns_active, 1);
  call(kSetViewMatrix, {kCameraMatrix});
  const auto r = records();
  ASSERT_EQ(kinds(), (std::vector<u32>{9, 9, 9, 6, 6, 6, 6, 8}));
  // The screen offset is packed with y in the upper half and x in the lower.
  const u32 offsets = (static_cast<u32>(kCentreY) << 16) | kCentreX;
  // A combatant's record carries its height, 77, beside the kind, and its slot number, 2, ahead of
  // its position.
  EXPECT_EQ(r[0],
            (std::vector<u32>{0, 9u << 16 | 77, 0, 0, offsets, u(kDistance), 2, 1, u(-2), 3}));
  // The scene's points are numbered 16 and 17, clear of the eleven combatant slots. The low half
  // of point 16's second word is 1 while turns are active and 0 afterwards, as the last check
  // shows.
  EXPECT_EQ(r[1],
            (std::vector<u32>{0, 9u << 16 | 1, 0, 0, offsets, u(kDistance), 16, 100, 101, 102}));
  EXPECT_EQ(r[2], (std::vector<u32>{0, 9u << 16, 0, 0, offsets, u(kDistance), 17, 103, 104, 105}));
  // Empties all eleven slots; the count is reset too, so records() reads only what the next call
  // writes.
  for (u32 s = 0; s < 11; ++s) set(kBattleSprites + 4 * s, 0);
  set(kProjectionCount, 0);
  set(game_globals::battle_turns_active, 0);
  call(kSetViewMatrix, {kCameraMatrix});
  EXPECT_EQ(kinds(), (std::vector<u32>{9, 9, 6, 6, 6, 6, 8})) << "16 and 17 with no combatant";
  EXPECT_EQ(records()[0][1], 9u << 16);
}

}  // namespace
}  // namespace sprite_draw_test
}  // namespace sprite_screen_test
