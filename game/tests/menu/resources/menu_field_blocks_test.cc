// The field-info blocks on the kit's sheet and state: the slide in of 21 steps from the start
// places, empty slots hidden both ways and the mend for an empty party, the figures' fixed and
// packed digits, the gold window's digits and mark, the green second level, the name's plane,
// and the blocks' pixels through the real GPU device; the main menu's block allocators and the
// shut-down's frames, cursor, debug-start bank and heap.
#include <algorithm>

#include "menu_resources_fixture.h"

namespace menu_resources_test {
namespace menu_field_blocks_test {
namespace {

using call_log::Call;

// MenuFieldBlock's areas and counts.
constexpr u32 kNameQuads = 80, kPartQuads = 160, kLevelQuads = 2320, kLevel2Quads = 2560;
constexpr u32 kHpQuads = 2800, kMaxHpQuads = 3040, kEpQuads = 3280, kMaxEpQuads = 3440;
constexpr u32 kExpAQuads = 3600, kBlockBuffer = 4720, kCounts = 4721;
enum Count : u32 { kLevel, kLevel2, kHp, kMaxHp, kEp, kMaxEp, kExpA, kExpB, kParts };
// CharacterRecord offsets.
constexpr u32 kCharacters = kGameData + 620, kRecord = 164;
constexpr u32 kHpOffset = 76, kMaxHpOffset = 78, kEpOffset = 80, kMaxEpOffset = 82;
constexpr u32 kLevelByte = 98, kLevel2Byte = 99;
constexpr u32 kGold = kGameData + 6436;

class MenuFieldBlocks : public MenuResourcesTest {
 protected:
  void begin(const kit::Options& o = {}) {
    start(o);
    call(kLoadResources);
    call(kAllocFieldBlocks, {1});
    call(kAllocGoldBlock, {1});
  }
  u32 block(u32 i) const { return word(state + st::kFieldBlocks + 4 * i); }
  u32 gold_block() const { return word(state + st::kFieldMenuBlock); }
  u32 count(u32 i, Count c) const { return byte(block(i) + kCounts + c); }
  u32 copy(u32 i) const { return byte(block(i) + kBlockBuffer); }
  // The cells and x positions of an area's pairs in block i's last written copy.
  std::vector<std::pair<u32, s32>> drawn(u32 i, u32 area, Count c) const {
    std::vector<std::pair<u32, s32>> out;
    for (u32 k = 0; k < count(i, c); ++k) {
      const u32 q = block(i) + area + 80 * k + 40 * copy(i);
      out.push_back({kit_cell_of(q), shalf(q + 8)});
    }
    return out;
  }
  // Block 0 with its mover at (0, 0), for character c.
  void lay_out_at_origin(u32 c) {
    call(menu_widgets_test::kMoverStart, {0, 0, 160, 0, 0});
    call(kBlockLayout, {0, c});
  }
  void set_character(u32 c, u32 offset, u32 value, u32 width) {
    std::memcpy(memory + kCharacters + kRecord * c + offset, &value, width);
  }
  s32 table(u32 address) const { return sword(address); }
  u32 slide(u32 direction) {
    const u32 before = frames();
    call(kBlocksSlide, {direction});
    return frames() - before;
  }
};

TEST_F(MenuFieldBlocks, ASlideInTakesTwentyOneStepsFromTheStartPlaces) {
  begin();
  suspend_each_frame();
  std::vector<std::pair<s32, s32>> first;
  const u32 before = frames();
  run_resumed(kBlocksSlide, {1}, [&] {
    if (!first.empty()) return;
    for (u32 i = 0; i < 3; ++i) {
      const u32 q = block(i) + 40 * copy(i);
      first.push_back({shalf(q + 8), shalf(q + 10)});
    }
  });
  suspending = {};
  EXPECT_EQ(frames() - before, 22u);  // 21 steps and the last frame
  EXPECT_EQ(first, (std::vector<std::pair<s32, s32>>{{256, 134}, {264, 62}, {272, -10}}));
  const std::pair<s32, s32> ends[3] = {{96, 6}, {104, 62}, {112, 118}};
  for (u32 i = 0; i < 3; ++i) {
    const u32 q = block(i) + 40 * copy(i);
    EXPECT_EQ(std::make_pair(s32{shalf(q + 8)}, s32{shalf(q + 10)}), ends[i]) << i;
    EXPECT_EQ(flag(fl::kBlocksShown + i), 1u);
    EXPECT_EQ(kit_cell_of(q), 0xFFFFFFFFu);  // the portrait is on its own 8-bit page
  }
  EXPECT_EQ(sounds(), std::vector<u32>{sound_word(93)});
  EXPECT_EQ(flag(fl::kGoldShown), 1u);
  EXPECT_EQ(flag(fl::kPanelShown), 1u);
  EXPECT_EQ(flag(fl::kPanelShown + 1), 1u);
  EXPECT_EQ(flag(fl::kPlayTimeShown), 1u);
  // Out again: the same steps back, the gold window gone.
  EXPECT_EQ(slide(0), 22u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(flag(fl::kBlocksShown + i), 0u);
  EXPECT_EQ(flag(fl::kGoldShown), 0u);
  EXPECT_EQ(flag(fl::kPanelShown), 0u);
  EXPECT_EQ(flag(fl::kPanelShown + 1), 1u);  // the play-time window stays
}

TEST_F(MenuFieldBlocks, AnEmptySlotStaysHiddenAndAnEmptyPartyEndsAfterOneFrame) {
  begin({.party = {0, 255, 2}});
  EXPECT_EQ(slide(1), 22u);
  EXPECT_EQ(flag(fl::kBlocksShown + 1), 0u);
  EXPECT_EQ(flag(fl::kBlocksShown), 1u);
  // Its mover never moved.
  EXPECT_EQ(sword(state + 36 + 24), 0);
  EXPECT_EQ(slide(0), 22u);
  EXPECT_EQ(flag(fl::kBlocksShown + 1), 0u);
  for (u32 i = 0; i < 3; ++i) set_flag(fl::kPartySlots + i, 255);
  EXPECT_EQ(slide(1), 1u);
  EXPECT_EQ(slide(0), 1u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(flag(fl::kBlocksShown + i), 0u);
}

TEST_F(MenuFieldBlocks, FiguresShowTheirLastDigitsFixedOrPacked) {
  begin();
  const s32 hp_x = table(kit::tables::kFieldBlockPositions + 16);
  const s32 max_hp_x = table(kit::tables::kFieldBlockPositions + 24);
  const s32 ep_x = table(kit::tables::kFieldBlockPositions + 32);
  const s32 max_ep_x = table(kit::tables::kFieldBlockPositions + 40);
  using Drawn = std::vector<std::pair<u32, s32>>;
  const struct {
    u32 offset, value;
    u32 area;
    Count count;
    Drawn expected;
  } cases[] = {
      {kHpOffset, 1234, kHpQuads, Count::kHp, {{2, hp_x}, {3, hp_x + 8}, {4, hp_x + 16}}},
      {kHpOffset, 7, kHpQuads, Count::kHp, {{7, hp_x + 16}}},
      {kMaxHpOffset, 80, kMaxHpQuads, Count::kMaxHp, {{8, max_hp_x}, {0, max_hp_x + 8}}},
      {kEpOffset, 5, kEpQuads, Count::kEp, {{5, ep_x + 8}}},
      {kMaxEpOffset, 5, kMaxEpQuads, Count::kMaxEp, {{5, max_ep_x}}},
      {kEpOffset, 0, kEpQuads, Count::kEp, {{0, ep_x + 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " value " << c.value);
    set_character(0, c.offset, c.value, 2);
    lay_out_at_origin(0);
    EXPECT_EQ(drawn(0, c.area, c.count), c.expected);
  }
}

TEST_F(MenuFieldBlocks, TheSecondLevelIsGreenAndTheNameTakesItsCharactersPlane) {
  kit::Options o;
  o.party = {3, 4, 255};
  begin(o);
  set_character(3, kLevelByte, 42, 1);
  set_character(3, kLevel2Byte, 17, 1);
  lay_out_at_origin(3);
  const u32 c = copy(0);
  ASSERT_EQ(count(0, kLevel2), 2u);
  for (u32 k = 0; k < 2; ++k) {
    const u32 q = block(0) + kLevel2Quads + 80 * k + 40 * c;
    EXPECT_EQ(byte(q + 4), 0u);
    EXPECT_EQ(byte(q + 5), 128u);
    EXPECT_EQ(byte(q + 6), 0u);
    EXPECT_EQ(byte(q + 7) & 1, 0u);  // the colour modulates the texture
  }
  ASSERT_EQ(count(0, kLevel), 2u);
  EXPECT_EQ(byte(block(0) + kLevelQuads + 40 * c + 7) & 1, 1u);  // raw texture
  // Character 3 is odd: plane 1; slot 1's character 4 is even: plane 0.
  EXPECT_EQ(half(block(0) + kNameQuads + 40 * c + 14), half(menu_widgets_test::kPlane1Clut));
  call(menu_widgets_test::kMoverStart, {0, 0, 160, 0, 1});
  call(kBlockLayout, {1, 4});
  EXPECT_EQ(half(block(1) + kNameQuads + 40 * copy(1) + 14), half(menu_widgets_test::kPlane0Clut));
  // The parts: every cell of the part table but the gap.
  EXPECT_EQ(count(0, kParts), 17u);
  EXPECT_EQ(kit_cell_of(block(0) + kPartQuads + 40 * c), 200u);
  EXPECT_EQ(kit_cell_of(block(0) + kPartQuads + 80 * 5 + 40 * c), 206u);
  // Block 255 does nothing.
  const std::vector<u8> before(memory + block(0), memory + block(0) + 4732);
  call(kBlockLayout, {255, 3});
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + block(0)));
}

TEST_F(MenuFieldBlocks, TheGoldWindowShowsNineFixedDigitsAndTheMark) {
  const struct {
    u32 gold;
    std::vector<std::pair<u32, s32>> expected;
  } cases[] = {
      {0, {{0, 280}}},
      {123456789,
       {{1, 216}, {2, 224}, {3, 232}, {4, 240}, {5, 248}, {6, 256}, {7, 264}, {8, 272}, {9, 280}}},
  };
  begin();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gold);
    set(kGold, c.gold);
    slide(1);
    const u32 g = gold_block(), b = byte(g + 804);
    std::vector<std::pair<u32, s32>> got;
    for (u32 k = 0; k < word(g + 800); ++k)
      got.push_back({kit_cell_of(g + 80 * k + 40 * b), shalf(g + 80 * k + 40 * b + 8)});
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(kit_cell_of(g + 720 + 40 * b), 16u);
    EXPECT_EQ(shalf(g + 720 + 40 * b + 8), 296);
    EXPECT_EQ(shalf(g + 720 + 40 * b + 10), 182);
    slide(0);
  }
}

TEST_F(MenuFieldBlocks, TheBlocksPixelsReachVideoMemory) {
  begin({.party = {5, 1, 2}});
  slide(1);
  call(menu_widgets_test::kSync);
  const u32 top = word(state + ms::kDrawBuffer) == state + ms::kDrawBuffers ? 0 : 224;
  // The portrait of slot 0 at (96, 6): its pixels through its palette.
  const kit::Bytes pixels = kit::portrait_pixels(5);
  const std::vector<u16> palette = kit::portrait_palette(5);
  for (const auto& [x, y] : {std::pair<u32, u32>{0, 0}, {10, 20}, {47, 47}}) {
    EXPECT_EQ(pixel(96 + x, top + 6 + y), palette[pixels[48 * y + x]]) << x << "," << y;
  }
  // A part cell of block 0 is its block's colour of the sheet's palette.
  const kit::SheetCell* part = kit::sheet_cell(200);
  const s32 px = 96 + table(kit::tables::kFieldBlockPartX),
            py = 6 + table(kit::tables::kFieldBlockPartY);
  const u16 colour = static_cast<u16>((part->colour * 2) | (31 - part->colour) << 5 |
                                      ((part->colour * 3) % 32) << 10);
  EXPECT_EQ(pixel(static_cast<u32>(px + 2), top + static_cast<u32>(py + 2)), colour);
}

// ---- The main menu's blocks and the shut-down ----

using MenuShutDown = MenuFieldBlocks;

TEST_F(MenuShutDown, TheAllocatorsGiveZeroedBlocksAndFreeThemInOrder) {
  start();
  const auto layout = heap_layout();
  std::memset(memory + 0x80100000, 0x5A, 0x10000);
  call(kAllocFieldBlocks, {1});
  call(kAllocGoldBlock, {1});
  call(kAllocPlayTimeBlock, {1});
  const u32 blocks[5] = {block(0), block(1), block(2), gold_block(),
                         word(state + st::kFieldMenu2Block)};
  const u32 sizes[5] = {4732, 4732, 4732, 808, 884};
  for (u32 k = 0; k < 5; ++k) {
    EXPECT_TRUE(std::all_of(memory + blocks[k], memory + blocks[k] + sizes[k], [](u8 b) {
      return b == 0;
    })) << k;
  }
  EXPECT_LT(block(0), block(1));
  call(kAllocFieldBlocks, {0});
  call(kAllocGoldBlock, {0});
  call(kAllocPlayTimeBlock, {0});
  EXPECT_EQ(heap_layout(), layout);
  EXPECT_EQ(block(2), blocks[2]);  // the pointers stay
}

// What a shut-down runs on: the screen, its parameter, the debug start byte and the buffer copy.
struct ShutDownCase {
  u8 screen, parameter, debug_start;
  u32 first_buffer;
  u32 frames;  // for screens 2 and 6: three, one or two to buffer 0, two for a debug bank
};

class MenuShutDownRun : public MenuFieldBlocks, public testing::WithParamInterface<ShutDownCase> {
 protected:
  // The blocks that stay: the disc's staged files, the program's area and the bank the fixture
  // made (a field's bank in use is no heap block); on screens 2 and 6 also panels 0 and 1.
  void run_shut_down(const ShutDownCase& c) {
    start();
    set_byte(kDebugStart, c.debug_start);
    set_byte(menu_frame_test::kScreen, c.screen);
    set_byte(kScreenParameter, c.parameter);
    set_byte(kSavedCursor, 6);
    set_byte(state + st::kTopCursor, 3);
    kept = {program_area, word(state + st::kEffectBank)};
    for (u32 k = 0; k < 3; ++k) kept.push_back(word(kDiscFiles + 4 + 16 * k + 8));
    call(kLoadResources);
    bank = word(state + st::kEffectBank);
    if (c.screen == 0) {
      call(kAllocFieldBlocks, {1});
      call(kAllocGoldBlock, {1});
      call(kBlocksSlide, {1});
    } else {
      kept.push_back(word(state + st::kFieldMenu2Block));  // the play-time window's, screen 0's
      for (u32 k = 0; k < 2; ++k) {
        kept.push_back(word(state + ms::kPanels + 4 * k));
        kept.push_back(word(state + ms::kGrowRecords + 4 * k));
      }
    }
    set(state + ms::kBufferIndex, c.first_buffer);
    frames_before = frames();
    log_before =
        static_cast<u32>(logged({kTagStopBank, kTagRemoveBank, menu_frame_test::kTagVsync}).size());
    call(kShutDown);
  }
  std::vector<u32> kept;
  u32 bank = 0, frames_before = 0, log_before = 0;
};

TEST_P(MenuShutDownRun, FreesEveryMenuBlockAndTheStateAndRunsItsLastFrames) {
  const ShutDownCase& c = GetParam();
  run_shut_down(c);
  std::vector<u32> used = used_blocks();
  std::sort(kept.begin(), kept.end());
  std::sort(used.begin(), used.end());
  EXPECT_EQ(used, kept);
  if (c.screen != 0) {
    EXPECT_EQ(frames() - frames_before, c.frames);
    EXPECT_EQ(byte(kSavedCursor), 6u);        // screens 2 and 6 keep the saved cursor
    EXPECT_EQ(sounds(), std::vector<u32>{});  // and slide nothing out
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuShutDownRun,
                         testing::Values(ShutDownCase{0, 0, 0, 0, 0}, ShutDownCase{0, 1, 1, 1, 0},
                                         ShutDownCase{2, 0, 0, 0, 4}, ShutDownCase{2, 0, 0, 1, 5},
                                         ShutDownCase{6, 1, 1, 0, 6}, ShutDownCase{6, 0, 1, 1, 7}));

using MenuMainMenuShutDown = MenuShutDownRun;

TEST_F(MenuMainMenuShutDown, TheMainMenuSlidesOutAndSavesTheCursorWithoutAParameter) {
  run_shut_down({0, 0, 0, 0});
  EXPECT_EQ(byte(kSavedCursor), 3u);
  // 22 frames of the slide out, then three and one or two.
  EXPECT_GE(frames() - frames_before, 22u + 4u);
  EXPECT_EQ(logged({kTagStopBank, kTagRemoveBank}), std::vector<Call>{});
}

TEST_F(MenuMainMenuShutDown, WithAParameterTheCursorIsNotSavedAndADebugStartRemovesItsBank) {
  run_shut_down({0, 1, 1, 0});
  EXPECT_EQ(byte(kSavedCursor), 6u);
  auto calls = logged({kTagStopBank, kTagRemoveBank, menu_frame_test::kTagVsync});
  calls.erase(calls.begin(), calls.begin() + log_before);
  ASSERT_GE(calls.size(), 4u);
  const std::vector<Call> last(calls.end() - 4, calls.end());
  EXPECT_EQ(last[0], (Call{kTagStopBank, {bank, 0}}));
  EXPECT_EQ(last[1].tag, menu_frame_test::kTagVsync);
  EXPECT_EQ(last[2], (Call{kTagRemoveBank, {bank, 0}}));
  EXPECT_EQ(last[3].tag, menu_frame_test::kTagVsync);
}

}  // namespace
}  // namespace menu_field_blocks_test
}  // namespace menu_resources_test
