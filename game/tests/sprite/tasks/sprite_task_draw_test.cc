// Sprite task drawing, each handler reached through its dispatch row: the parts sprite's depth,
// its hidden and out-of-table cases, the no-view and parent-depth entries; the TMD handlers' far
// entry, screen offset and own light; the model handler's matrix and variant; the point and the
// sized tile with their packets, their draw modes and the packet area's end.
#include "sprite_tasks_fixture.h"
#include "system/global_addresses.h"

namespace sprite_tasks_test {
namespace sprite_task_draw_test {
namespace {

// The view puts z 0 at a depth equal to the projection distance, so a sprite at z 0 is projected
// 1:1 around the centre (160, 120).
constexpr s32 kCentreX = 160, kCentreY = 120, kDistance = 256;
constexpr u32 kNearIndex = 16;  // a point at z 0: depth 256 / 4, shifted by 2

// Builds one sprite of each drawn sort and runs its handler. Results are read from the ordering
// table, from the packets, from the depth stored in the sprite, or from the logged calls of the
// TMD and model doubles.
class Draw : public SpriteTasksTest {
 protected:
  void SetUp() override {
    SpriteTasksTest::SetUp();
    // The GPU start comes first, since it sets the screen offset and projection distance that the
    // expected values rest on; the view and an empty ordering table follow.
    call(kGpuStart, {kCentreX, kCentreY, kDistance});
    call(kSetViewMatrix, {identity_view(0, 0, kDistance)});
    clear_ot();
  }
  // A parts sprite of one 8 x 8 part, its renderer matrix the identity.
  u32 parts_sprite() {
    // Builds the sprite by hand after its init: one part record, an identity matrix, no anchor
    // offset and scale 1.0, so that its depth comes from position and bias alone.
    const u32 task = standalone(0, image_record(0, 1));
    call(kInitByKind, {task});
    const u32 s = sprite(task);
    set(s + off::kFlags, (word(s + off::kFlags) & ~0xFCu) | 1u << 2);
    const u32 part = task + 300;
    // Offset (-4, -4), texture origin (0, 0) and size 8 x 8: the part is centred on the sprite's
    // position.
    set_bytes(part, {0xFC, 0xFF, 0xFC, 0xFF, 0, 0, 8, 8, 0, 0});
    set(part + 10, 0);  // texture page and palette
    set(part + 16, 0x2C808080);
    set(part + 20, 0);
    identity_renderer(task);
    set_half(renderer(task) + 60, 0);  // the anchor
    set_position(s, 0, 0, 0);
    set_half(s + off::kScale, 4096);
    return task;
  }
  void identity_renderer(u32 task) {
    const u32 m = renderer(task) + off::kMatrix;
    // Indexes 0, 4 and 8 are the diagonal of the 3 x 3 matrix, and 4096 is 1.0.
    for (u32 i = 0; i < 9; ++i) set_half(m + 2 * i, i % 4 == 0 ? 4096 : 0);
    for (u32 i = 0; i < 3; ++i) set_half(renderer(task) + off::kScales + 2 * i, 4096);
  }
  u32 tile_sprite(u32 kind) {
    const u32 task = standalone(kind, 0);
    call(kInitByKind, {task});
    // Tiles are drawn at frame 0 only, so the frame is set rather than left as the init made it.
    set_half(sprite(task) + off::kFrame, 0);
    set_position(sprite(task), 0, 0, 0);
    set(sprite(task) + off::kRed, 0x00304050 | (word(sprite(task) + off::kRed) & 0xFF000000));
    return task;
  }
  // The object and packet buffer addresses serve as markers: the drawing routines are doubles that
  // log them. The two buffer pointers differ so that a test can tell which one was passed.
  u32 model_sprite(u32 kind) {
    const u32 task = standalone(kind, 0);
    call(kInitByKind, {task});
    identity_renderer(task);
    set(renderer(task) + off::kEntries, 0x80031000);
    set(renderer(task) + off::kParts, 0x80032000);
    set(renderer(task) + off::kParts + 4, 0x80032800);
    set_position(sprite(task), 0, 0, 0);
    return task;
  }
  // Takes the update routine from the task's own node, so the handler under test is the one that
  // the init installed.
  void draw(u32 task) { row(word(node(task) + off::kUpdate), node(task)); }
  s16 depth(u32 task) const { return shalf(sprite(task) + off::kDepth); }
  u32 control(u32 n) const { return word(kGteControl + 4 * n); }
};

TEST_F(Draw, APartsSpriteSortsByBiasAndProjectedDepth) {
  const u32 task = parts_sprite();
  set_half(sprite(task) + off::kDepthBias, 100);
  draw(task);
  // A point at z 0 has index 256 / 4 >> 2 = 16, and the bias of 100 is added to it.
  EXPECT_EQ(depth(task), 116);
  EXPECT_EQ(used_entries(), (std::vector<u32>{116}));
  EXPECT_EQ(chain(entry(116)).size(), 1u);
}

TEST_F(Draw, APassiveSpriteWaitsWhileBattleSpritesArePaused) {
  const u32 task = parts_sprite();
  set_bits(sprite(task) + off::kB0, 1u << 8, true);
  // A marker no draw here would produce: finding 77 afterwards shows that the handler left before
  // it worked out a depth.
  set_half(sprite(task) + off::kDepth, 77);
  set_byte(kSpritesPaused, 1);
  draw(task);
  EXPECT_EQ(depth(task), 77);
  EXPECT_TRUE(used_entries().empty());
  set_byte(kSpritesPaused, 0);
  draw(task);
  EXPECT_EQ(depth(task), 16);
  EXPECT_EQ(used_entries(), (std::vector<u32>{16}));
}

TEST_F(Draw, OnlyIndexesInsideTheTableAreDrawn) {
  // The base index is 16, so these biases give 0, 1, 4095 and 4096. Entry 0 and entries past 4095
  // are refused.
  const struct {
    s16 bias;
    bool drawn;
  } cases[] = {{-16, false}, {-15, true}, {4079, true}, {4080, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bias " << c.bias);
    clear_ot();
    const u32 task = parts_sprite();
    set_half(sprite(task) + off::kDepthBias, static_cast<u16>(c.bias));
    const u32 free = word(kNextFree);
    draw(task);
    EXPECT_EQ(depth(task), c.bias + 16) << "written even when not drawn";
    EXPECT_EQ(used_entries().size(), c.drawn ? 1u : 0u);
    // A part's packet is a tag and nine words, 40 bytes; a refused index must leave the free
    // pointer where it was.
    EXPECT_EQ(word(kNextFree) - free, c.drawn ? 40u : 0u) << "no packet taken";
  }
}

TEST_F(Draw, ANegativeDepthOverflowGivesDepthZeroAndNoDrawing) {
  const u32 task = parts_sprite();
  set_half(sprite(task) + off::kDepthBias, 50);
  // At depth 1 under distance 256 the GTE's division saturates at 0x1FFFF. Times a DQA of -32768
  // that is far below the 32-bit range, which raises the negative overflow.
  call(kSetViewMatrix, {identity_view(0, 0, 1)});
  set(kGteControl + 4 * 27, static_cast<u32>(-32768));  // DQA
  set(kGteControl + 4 * 28, 0);                         // DQB
  draw(task);
  // The stored depth is a plain 0; the bias of 50 is not added to it.
  EXPECT_EQ(depth(task), 0);
  EXPECT_TRUE(used_entries().empty());
}

TEST_F(Draw, ANoViewSpriteLandsInItsBiasOrTheFarEntry) {
  // The far bit wins over the bias and gives the last entry, 4095. Without it the bias itself is
  // the index, and 0 is again not drawn.
  const struct {
    bool far;
    s16 bias;
    std::vector<u32> entries;
  } cases[] = {{true, 0, {4095}}, {true, 300, {4095}}, {false, 300, {300}}, {false, 0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "far " << c.far << " bias " << c.bias);
    clear_ot();
    const u32 task = parts_sprite();
    set_bits(sprite(task) + off::kRender, 1u << 24, true);
    set_bits(sprite(task) + off::kRender, 1u << 25, c.far);
    set_half(sprite(task) + off::kDepthBias, static_cast<u16>(c.bias));
    // With a view, z 2000 would move the sprite to another entry, so the expected entries also
    // show that the position plays no part in the sorting.
    set_position(sprite(task), 5, 6, 2000);
    draw(task);
    EXPECT_EQ(used_entries(), c.entries);
    EXPECT_EQ(sword(renderer(task) + off::kTranslation + 8), 2000) << "the position, no view";
  }
}

TEST_F(Draw, ParentDepthSortsAChildByItsParentAndAnOrphanByItself) {
  const u32 parent = parts_sprite();
  const u32 child = parts_sprite();
  set_bits(sprite(child) + off::kRender, 1u << 29, true);
  set(sprite(child) + off::kParent, sprite(parent));
  // The parent is not drawn; its stored depth is set directly, which shows that the child reads
  // that field.
  set_half(sprite(parent) + off::kDepth, 500);
  draw(child);
  EXPECT_EQ(used_entries(), (std::vector<u32>{500}));
  // The child still stores its own depth, although it was linked under its parent's.
  EXPECT_EQ(depth(child), 16);
  clear_ot();
  set(sprite(child) + off::kParent, 0);
  // With a null parent the same bit is ignored and the sprite falls back to its own depth.
  draw(child);
  EXPECT_EQ(used_entries(), (std::vector<u32>{16}));
}

TEST_F(Draw, TmdSpritesGoToTheFarEntryUnderShiftSixteenOnlyForTheCall) {
  for (const u32 kind : {7u, 15u}) {
    for (const bool far : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " far " << far);
      clear_calls();
      // Starting the fill with 1 selects the second packet buffer, which is why 0x80032800 is
      // expected below.
      call(kStartFill, {1});
      const u32 task = model_sprite(kind);
      set_bits(sprite(task) + off::kRender, 1u << 25, far);
      // Bits 5 and 6 of the render word, here 3, reach the drawing routine as its fifth argument.
      set_bits(sprite(task) + off::kRender, 3u << 5, true);
      set_half(sprite(task) + off::kDepthBias, 40);
      draw(task);
      const auto drawn = calls_of(kCallTmd);
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0].w[0], 0x80031000u);
      EXPECT_EQ(drawn[0].w[1], 0x80032800u) << "this frame's packet buffer";
      EXPECT_EQ(drawn[0].w[2], kOt);
      // The far case ignores the bias of 40 and passes 4076 with a depth shift of 16; the near
      // case passes the bias with the normal shift of 2.
      EXPECT_EQ(drawn[0].w[3], far ? 4076u : 40u);
      EXPECT_EQ(drawn[0].w[4], 3u);
      EXPECT_EQ(drawn[0].w[5], far ? 16u : 2u);
      // The shift is shared by the other draws, so it has to be back at 2 after the call.
      EXPECT_EQ(word(kDepthShift), 2u);
    }
  }
}

TEST_F(Draw, ALitTmdAtTheScreenCentreGetsItsOffsetBackAfterwards) {
  const u32 task = model_sprite(7);
  set_bits(sprite(task) + off::kRender, 1u << 31, true);
  draw(task);
  const auto drawn = calls_of(kCallTmd);
  ASSERT_EQ(drawn.size(), 1u);
  // During the call the vertical offset is 112, eight lines above the screen centre; the double
  // logs what was in force at that moment.
  EXPECT_EQ(drawn[0].w[6], 160u | 112u << 16);
  // The offset registers hold 16.16 fixed point, so the restored centre reads as 160 and 120
  // shifted left by 16.
  EXPECT_EQ(control(24), u(kCentreX << 16));
  EXPECT_EQ(control(25), u(kCentreY << 16));
}

TEST_F(Draw, ALitTmdWithItsOwnLightSetsTheLightMatrices) {
  const u32 task = model_sprite(7);
  set_bits(sprite(task) + off::kFlags, 1u << 1, true);
  const u32 r = renderer(task);
  // Zero angles leave the sprite's own light unturned, so the renderer's matrix is the one
  // rotation in the expected result.
  for (u32 i = 0; i < 4; ++i) set_half(r + off::kLightAngles + 2 * i, 0);
  for (u32 i = 0; i < 3; ++i) set_half(r + off::kLightColourWords + 2 * i, 1000 + i);
  // Nine different values with mixed signs, so that a swapped row, column or sign shows in the
  // product.
  const std::vector<s16> direction = {100, 200, 300, -400, -500, -600, 700, 800, 900};
  for (u32 i = 0; i < 9; ++i) set_half(kLightDirection + 2 * i, static_cast<u16>(direction[i]));
  for (u32 i = 0; i < 9; ++i) set_half(kLightColour + 2 * i, static_cast<u16>(7 + i));
  // The renderer turned a quarter about z: the light turns with it.
  const std::vector<s16> turn = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
  for (u32 i = 0; i < 9; ++i) set_half(r + off::kMatrix + 2 * i, static_cast<u16>(turn[i]));
  const u32 depth_before = word(game_globals::system_matrix_stack_depth);
  draw(task);
  for (u32 row = 0; row < 3; ++row) {
    // The sprite's colour fills the first column, one component per row; the other two columns
    // belong to the other lights and stay.
    EXPECT_EQ(half(kLightColour + 6 * row), 1000 + row);
    EXPECT_EQ(half(kLightColour + 6 * row + 2), 7 + 3 * row + 1) << "other columns kept";
  }
  // The light matrix: the direction matrix times the renderer's turn (its own light unturned).
  const auto pair = [](s16 a, s16 b) {
    // The GTE packs matrix elements two to a register, the first in the low half.
    return static_cast<u32>(u16(a)) | static_cast<u32>(u16(b)) << 16;
  };
  // The turn maps a row (a, b, c) to (b, -a, c): (100, 200, 300) becomes (200, -100, 300), and
  // (-400, -500, -600) becomes (-500, 400, -600).
  EXPECT_EQ(control(8), pair(200, -100));
  EXPECT_EQ(control(9), pair(300, -500));
  EXPECT_EQ(control(10), pair(400, -600));
  EXPECT_EQ(control(11), pair(800, -700));
  EXPECT_EQ(control(12) & 0xFFFF, 900u);
  EXPECT_EQ(control(16), (1000u | 8u << 16)) << "the colour matrix loaded";
  // Registers 13 to 15 are the background colour, each holding 32 shifted left by four.
  for (u32 c = 13; c < 16; ++c) EXPECT_EQ(control(c), 32u << 4);
  EXPECT_EQ(word(game_globals::system_matrix_stack_depth), depth_before)
      << "the matrix stack is balanced";
  EXPECT_EQ(calls_of(kCallTmd).size(), 1u);
}

TEST_F(Draw, WithoutAnObjectNothingIsDrawnButTheOrientationIsBroughtUpToDate) {
  for (const u32 kind : {2u, 7u, 15u}) {
    clear_calls();
    const u32 task = model_sprite(kind);
    set(renderer(task) + off::kEntries, 0);
    // Bit 28 marks the orientation as out of date. The handler has to clear it even when the
    // object pointer is null and it draws nothing.
    set_bits(sprite(task) + off::kRender, 1u << 28, true);
    draw(task);
    EXPECT_EQ(word(sprite(task) + off::kRender) & 1u << 28, 0u) << "kind " << kind;
    EXPECT_TRUE(calls_of(kCallTmd).empty());
    EXPECT_TRUE(calls_of(kCallModel).empty());
  }
}

TEST_F(Draw, AnUnlitTmdKeepsItsOwnTurnAtItsViewPosition) {
  call(kSetViewMatrix, {view({0, -4096, 0, 4096, 0, 0, 0, 0, 4096}, 1, 2, kDistance)});
  const u32 task = model_sprite(15);
  set_position(sprite(task), 10, 20, 30);
  draw(task);
  // The view's quarter turn takes (10, 20, 30) to (-20, 10, 30), and its translation (1, 2, 256)
  // is added.
  EXPECT_EQ(sword(renderer(task) + off::kTranslation), -20 + 1);
  EXPECT_EQ(sword(renderer(task) + off::kTranslation + 4), 10 + 2);
  EXPECT_EQ(sword(renderer(task) + off::kTranslation + 8), 30 + kDistance);
  // Register 0 holds the first two matrix elements: 4096 and 0 from the renderer, where the view's
  // would be 0 and -4096.
  EXPECT_EQ(control(0), 4096u) << "the renderer's rotation loaded, not the view's";
  EXPECT_EQ(calls_of(kCallTmd).size(), 1u);
}

TEST_F(Draw, AModelSpriteIsPlacedThroughTheViewOrAlone) {
  // Through the view, z gains the distance of 256; without it the position is passed as it stands.
  // Bit 18 of the flags turns the variant argument from 0 to 4.
  const struct {
    bool no_view, variant;
    s32 z;
    u32 passed;
  } cases[] = {{false, false, 30 + kDistance, 0}, {true, true, 30, 4}};
  for (const auto& c : cases) {
    clear_calls();
    const u32 task = model_sprite(2);
    set_position(sprite(task), 10, 20, 30);
    set_bits(sprite(task) + off::kRender, 1u << 24, c.no_view);
    set_bits(sprite(task) + off::kFlags, 1u << 18, c.variant);
    draw(task);
    const auto drawn = calls_of(kCallModel);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].w[0], 0x80031000u);
    EXPECT_EQ(drawn[0].w[1], 0x80032000u);
    EXPECT_EQ(drawn[0].w[2], kOt);
    EXPECT_EQ(drawn[0].w[3], c.passed);
    EXPECT_EQ(drawn[0].w[4], 10u);
    EXPECT_EQ(drawn[0].w[5], 20u);
    EXPECT_EQ(static_cast<s32>(drawn[0].w[6]), c.z);
  }
}

TEST_F(Draw, APointIsATileOfOnePixelAfterItsDrawMode) {
  const u32 task = tile_sprite(8);
  set_position(sprite(task), 10, -5, 0);
  set_bits(sprite(task) + off::kRender, 2u << 5 | 1u << 7, true);
  draw(task);
  EXPECT_EQ(depth(task), 16);
  // The draw mode has to come first in the chain, because the GPU applies it to the primitives
  // that follow.
  const auto linked = chain(entry(16));
  ASSERT_EQ(linked.size(), 2u);
  EXPECT_EQ(word(linked[0]) >> 24, 1u);
  // The 2 in bits 5 and 6 of the render word lands in the same bits of the draw mode command,
  // giving 0x40.
  EXPECT_EQ(word(linked[0] + 4), 0xE1000040u);
  EXPECT_EQ(word(linked[1]) >> 24, 2u);
  EXPECT_EQ(word(linked[1] + 4), 0x68304050u);
  // The centre plus the position: 160 + 10 and 120 - 5.
  EXPECT_EQ(word(linked[1] + 8), 170u | 115u << 16);
}

TEST_F(Draw, TilesDrawOnlyAtFrameZero) {
  for (const u32 kind : {8u, 9u}) {
    const u32 task = tile_sprite(kind);
    set_half(sprite(task) + off::kFrame, 1);
    // A marker that must survive: at any other frame the handler neither stores a depth nor takes
    // packet space.
    set_half(sprite(task) + off::kDepth, 9);
    const u32 free = word(kNextFree);
    draw(task);
    EXPECT_EQ(depth(task), 9);
    EXPECT_EQ(word(kNextFree), free);
    EXPECT_TRUE(used_entries().empty());
  }
}

TEST_F(Draw, TheEndOfThePacketAreaDropsTheDrawModeThenTheTile) {
  // The tile takes 12 bytes first and the draw mode 8 after it, and each needs more room than its
  // size. With 21 bytes, 9 are left for the draw mode and both fit; with 20, exactly 8 are left
  // and it is dropped. With 12 not even the tile fits.
  const struct {
    u32 room;
    u32 linked;
  } cases[] = {{21, 2}, {20, 1}, {13, 1}, {12, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "room " << c.room);
    clear_ot();
    // Restarting the fill gives each case a fresh block, since the previous one ended with the
    // free pointer at its end.
    call(kStartFill, {0});
    const u32 task = tile_sprite(8);
    set(kNextFree, word(kBlockEnd) - c.room);
    draw(task);
    EXPECT_EQ(chain(entry(16)).size(), c.linked);
  }
}

TEST_F(Draw, ASizedTileIsCentredOnItsProjectedPoint) {
  // The tile moves back by half its size, rounded down: from (170, 125), size 3 starts at (169,
  // 124) and size 8 at (166, 121). A height of 0, or one that projects to 0 as 3 * 256 / 30256
  // does, is raised to 1.
  const struct {
    u16 height;
    s32 z;
    s16 x, y, size;
  } cases[] = {
      {3, 0, 169, 124, 3}, {8, 0, 166, 121, 8}, {0, 0, 170, 125, 1}, {3, 30000, 160, 120, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "height " << c.height << " z " << c.z);
    clear_ot();
    const u32 task = tile_sprite(9);
    set_position(sprite(task), c.z == 0 ? 10 : 0, c.z == 0 ? 5 : 0, c.z);
    set_half(sprite(task) + off::kHeight, c.height);
    draw(task);
    // The same depth sum as the handler's: 16 at z 0, and 30256 / 4 >> 2 = 1891 at z 30000.
    const u32 index = static_cast<u32>((c.z + kDistance) / 4 >> 2);
    const auto linked = chain(entry(index));
    ASSERT_EQ(linked.size(), 2u);
    const u32 tile = linked[1];
    EXPECT_EQ(word(tile) >> 24, 3u);
    EXPECT_EQ(word(tile + 4), 0x60304050u);
    EXPECT_EQ(shalf(tile + 8), c.x);
    EXPECT_EQ(shalf(tile + 10), c.y);
    EXPECT_EQ(shalf(tile + 12), c.size);
    EXPECT_EQ(shalf(tile + 14), c.size);
  }
}

TEST_F(Draw, ATileIndexBeyondTheTableDropsThePacket) {
  set(kDepthShift, 0);
  const u32 task = tile_sprite(8);
  // Without the shift the index is 20256 / 4 = 5064, past the last entry 4095; under the usual
  // shift of 2 it would be 1266 and fit.
  set_position(sprite(task), 0, 0, 20000);
  draw(task);
  // The depth is stored even though the packet is not linked.
  EXPECT_EQ(depth(task), (20000 + kDistance) / 4);
  EXPECT_TRUE(used_entries().empty());
}

}  // namespace
}  // namespace sprite_task_draw_test
}  // namespace sprite_tasks_test
