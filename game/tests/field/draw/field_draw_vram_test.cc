// The video-memory helpers: the saved column's latch, its relocation, the column move, the
// move-or-clear ring, and the rectangle and picture script commands with the picture release.
#include "field/global_addresses.h"
#include "field_draw_fixture.h"
#include "tests/shared/host/heap_blocks.h"

namespace field_draw_test {
namespace {

// The saved flag and the copy's block address are separate words: the flag tells whether a copy is
// held, and the copy word names the heap block that holds it.
constexpr u32 kColumnSaved = game_globals::field_vram_column_saved;
constexpr u32 kColumnCopy = game_globals::field_vram_column_copy;
// Eight bytes a slot: x, y, width and height as s16. The two destination arrays below take two
// bytes a slot, so slot 1 lies at +8 here and at +2 there.
constexpr u32 kRingRects = game_globals::field_vram_ring_rects;
constexpr u32 kRingDestinationX = game_globals::field_vram_ring_destination_x;
constexpr u32 kRingDestinationY = game_globals::field_vram_ring_unread_destination_y;
constexpr u32 kRingCount = game_globals::field_vram_ring_count;
constexpr u32 kLoadedTim = game_globals::field_event_loaded_tim;

class Vram : public FieldDrawTest {
 protected:
  std::vector<u32> used_heap() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
  // Gives each pixel of the 64 x 256 column at (960, 256) its own value, as 64 * 256 stays below
  // 65536. A shifted or partial copy therefore shows, and two seeds tell two fills apart.
  void fill_column(u16 seed) {
    fill_vram(960, 256, 64, 256,
              [seed](u32 x, u32 y) { return static_cast<u16>(seed + x + 64 * y); });
  }
  bool column_holds(u16 seed) {
    // The strides sample the column yet still reach its far edges: 17 * 15 = 255 and 9 * 7 = 63.
    for (u32 y = 0; y < 256; y += 15) {
      for (u32 x = 0; x < 64; x += 7) {
        if (pixel(960 + x, 256 + y) != static_cast<u16>(seed + x + 64 * y)) return false;
      }
    }
    return true;
  }
  // The picture command with sub-command `sub` and the upload's operands, all immediates.
  struct Picture {
    s16 file = 0, x = 0, y = 0, n = 0;
  };
  // Assembles the read, the upload and two releases one after another. The read and the releases
  // take 3 bytes each and the upload 12 (prefix, opcode, sub-command, four halves and the flag
  // byte), which gives the offsets 0, 3, 15 and 18 below. A change of operands here must change
  // those too.
  void picture_script(const Picture& p) {
    ScriptAssembler a(field_suite::overlay());
    a.op("field_event_tim", {O::byte(0)});
    a.op("field_event_tim", {O::byte(1), O::half(p.file), O::half(p.x), O::half(p.y), O::half(p.n),
                             O::byte(0x80 | 0x40 | 0x20 | 0x10)});
    a.op("field_event_tim", {O::byte(2)});
    a.op("field_event_tim", {O::byte(2)});
    load(a);
  }
  static constexpr u16 kRead = 0, kUpload = 3, kRelease = 15, kSecondRelease = 18;
};

TEST_F(Vram, SaveTwiceRestoreOncePutsTheFirstCopyBackAndASecondRestoreDoesNothing) {
  fill_column(100);
  call(kColumnSave);
  EXPECT_EQ(word(kColumnSaved), 1u);
  fill_column(2000);
  // The latch is already set, so this save must leave the held copy alone; had it saved again, the
  // restore would bring back seed 2000.
  call(kColumnSave);
  // A third seed tells a restore that wrote nothing from one that wrote either copy.
  fill_column(3000);
  call(kColumnRestore);
  EXPECT_EQ(word(kColumnSaved), 0u);
  EXPECT_TRUE(column_holds(100));
  EXPECT_TRUE(used_heap().empty());
  fill_column(4000);
  call(kColumnRestore);
  EXPECT_TRUE(column_holds(4000));
}

TEST_F(Vram, RelocationMovesAHeldCopyToANewBlockAndNothingWhenNoneIsHeld) {
  call(kColumnRelocate, {0});
  EXPECT_TRUE(used_heap().empty());
  fill_column(7);
  call(kColumnSave);
  const u32 first = word(kColumnCopy);
  call(kColumnRelocate, {0});
  const u32 second = word(kColumnCopy);
  EXPECT_NE(second, first);
  // The new block being the only one in use shows that the old one was freed.
  EXPECT_EQ(used_heap(), (std::vector<u32>{second}));
  EXPECT_EQ(word(kColumnSaved), 1u);
  fill_column(9);
  call(kColumnRestore);
  EXPECT_TRUE(column_holds(7));
}

TEST_F(Vram, ColumnMoveCopiesTheLowerColumnToTheTopRow) {
  fill_column(55);
  call(kMoveRectAndSync, {960, 768});
  EXPECT_EQ(pixel(768, 0), 55u);
  // The column's last pixel: 55 + 63 + 16320 = 16438 at (831, 255).
  EXPECT_EQ(pixel(768 + 63, 255), static_cast<u16>(55 + 63 + 64 * 255));
}

TEST_F(Vram, MoveOrClearKeepsEachRequestInARingOf32Slots) {
  // Values start at 1, so that a pixel of 0 can only come from the clear further down.
  fill_vram(0, 300, 16, 16, [](u32 x, u32 y) { return static_cast<u16>(1 + x + 16 * y); });
  for (u32 k = 0; k < 33; ++k) {
    call(kMoveOrClearRect, {0, 300, 16, 16, 100 + k, 400 + k, 0});
  }
  // The count runs on past 32 and is not itself wrapped; only the slot is, 32 mod 32 = 0 for the
  // last request.
  EXPECT_EQ(half(kRingCount), 33u);
  EXPECT_EQ(shalf(kRingDestinationX), 132);  // the 33rd request took slot 0 again
  EXPECT_EQ(shalf(kRingDestinationY), 432);
  EXPECT_EQ(shalf(kRingDestinationX + 2), 101);
  call(kSync);
  // The copies overlap, each one pixel further right and down, so this also checks their order:
  // the last gives 1 + 3 + 32 = 36 here, while the one before it would leave 1 + 4 + 48 = 53.
  EXPECT_EQ(pixel(132 + 3, 432 + 2), 1u + 3 + 32);
  // A last argument of 1 clears the rectangle instead of moving it.
  call(kMoveOrClearRect, {132, 432, 8, 8, 0, 0, 1});
  call(kSync);
  EXPECT_EQ(pixel(132 + 3, 432 + 2), 0u);
  EXPECT_EQ(pixel(132 + 9, 432 + 2), 1u + 9 + 32);
  // This was the 34th request, so it took slot 1 (33 mod 32).
  EXPECT_EQ(rect(kRingRects + 8), (std::vector<s16>{132, 432, 8, 8}));
}

TEST_F(Vram, RectangleCommandFillsWhenItsFirstTwoOperandsAreZeroAndCopiesOtherwise) {
  const auto rectangle = [&](std::vector<s16> ops) {
    ScriptAssembler a(field_suite::overlay());
    std::vector<O> operands;
    for (const s16 v : ops) operands.push_back(O::selected_immediate(v));
    operands.push_back(O::flag_byte());
    a.op("field_event_vram_rectangle", operands);
    load(a);
    step_from(0);
    EXPECT_EQ(pc(), 15u);  // the prefix, then the command's 14 bytes
    EXPECT_FALSE(yielded());
    call(kSync);
  };
  fill_vram(0, 0, 8, 8, [](u32 x, u32 y) { return static_cast<u16>(10 + x + 8 * y); });
  // The source's y of 1 is enough to make this a copy, though its x is 0. Pixel (0, 1) holds 10 +
  // 8 = 18.
  rectangle({0, 1, 4, 2, 500, 300});  // copy (0, 1, 4 x 2) to (500, 300)
  EXPECT_EQ(pixel(500, 300), 18u);
  EXPECT_EQ(pixel(503, 301), 10u + 3 + 16);
  rectangle({0, 0, 0, 0, 3, 3});  // fill (0, 0, 3 x 3) with black
  EXPECT_EQ(pixel(2, 2), 0u);
  // Column 3 is the first one outside the 3-wide fill and keeps its value.
  EXPECT_EQ(pixel(3, 2), 10u + 3 + 16);
}

TEST_F(Vram, PictureCommandWaitsOnTheMusicStreamWithPcOnThePrefix) {
  picture_script({});
  set(kDiscBusy, u(-1));
  // Each step yields without moving on, so the next frame runs the same command again and repeats
  // the test of the stream.
  for (u32 frame = 0; frame < 3; ++frame) {
    step_from(pc());
    EXPECT_EQ(pc(), kRead);
    EXPECT_TRUE(yielded());
  }
  // The busy test's double logs nothing, so an empty log means that no CD call was made.
  EXPECT_TRUE(calls().empty());
}

TEST_F(Vram, ReadUploadReleaseReadsTheFileUploadsItAndFreesTheBlock) {
  picture_script({.file = 5, .x = 320, .y = 0, .n = 3});
  set(kFileSize, 0x400);
  step_from(kRead);
  EXPECT_EQ(pc(), kUpload);
  EXPECT_TRUE(yielded());
  const u32 block = word(kLoadedTim);
  ASSERT_NE(block, 0u);
  const auto c = calls();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].tag, kCallSelectDirectory);
  EXPECT_EQ((std::vector<u32>{c[0].args[0], c[0].args[1]}), (std::vector<u32>{4, 0}));
  EXPECT_EQ(c[1].tag, kCallAlignedSize);
  EXPECT_EQ(c[1].args[0], 2048u);
  EXPECT_EQ(c[2].tag, kCallReadFile);
  // The destination is the block whose address the global keeps for the upload and the release.
  EXPECT_EQ((std::vector<u32>{c[2].args[0], c[2].args[1], c[2].args[2], c[2].args[3]}),
            (std::vector<u32>{2048, block, 0, 128}));
  clear_calls();
  step_from(kUpload);
  EXPECT_EQ(pc(), kRelease);
  ASSERT_EQ(calls().size(), 1u);
  const Call load = calls()[0];
  EXPECT_EQ(load.tag, kCallLoadTim);
  // The palette row is 232 plus n, here 235; the last word packs the palette's width and height,
  // both 0.
  EXPECT_EQ((std::vector<u32>{load.args[0], load.args[1], load.args[2], load.args[3], load.args[4],
                              load.args[5]}),
            (std::vector<u32>{block, 320, 0, 0, 235, 0}));
  EXPECT_EQ(word(kColumnSaved), 0u);
  step_from(kRelease);
  EXPECT_EQ(pc(), kSecondRelease);
  EXPECT_TRUE(used_heap().empty());
  // The cleared address is what lets a later release find nothing to free.
  EXPECT_EQ(word(kLoadedTim), 0u);
}

TEST_F(Vram, UploadSavesTheColumnOnlyFromX704AndRow256AndPlacesThePalette) {
  struct Case {
    s16 x, y, n;
    bool saves;
    s32 palette_y;
  };
  // The first case sits on both limits and the next two miss one of them by a single pixel. The
  // palette row is 232 + n, so 23 gives 255, but an n of 255 gives -1 instead.
  for (const Case& c : {Case{704, 256, 255, true, -1}, Case{703, 256, 0, false, 232},
                        Case{704, 255, 23, false, 255}, Case{900, 300, 1, true, 233}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    set(kColumnSaved, 0);
    picture_script({.x = c.x, .y = c.y, .n = c.n});
    clear_calls();
    step_from(kUpload);
    EXPECT_EQ(word(kColumnSaved), c.saves ? 1u : 0u);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].args[1], u(c.x));
    EXPECT_EQ(calls()[0].args[4], u(c.palette_y));
    // Frees the copy a saving case made, before the next case resets the flag.
    call(kColumnRestore);
  }
}

TEST_F(Vram, ReleaseWithoutAReadAndASecondReleaseFreeNothing) {
  picture_script({});
  step_from(kRelease);  // nothing read: no free of a null block
  EXPECT_EQ(pc(), kSecondRelease);
  EXPECT_TRUE(yielded());
  set(kFileSize, 0x100);
  step_from(kRead);
  step_from(kRelease);
  step_from(kSecondRelease);  // the block is gone: not freed twice
  EXPECT_EQ(pc(), kSecondRelease + 3);
  EXPECT_TRUE(used_heap().empty());
  EXPECT_FALSE(imports.message.has_value()) << *imports.message;
}

}  // namespace
}  // namespace field_draw_test
