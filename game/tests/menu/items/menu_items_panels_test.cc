// The target window's panels on the kit's sheet and party: frame parts with a missing one left
// out, the slot mark, the name quad's image, plane and place, the figures' last digits at their
// anchors, each slot 56 lower; empty slots and gear mode's members without a gear unshown, gear
// panels without EP; levels 7 and 0; a rebuild from new figures without new blocks.
#include <algorithm>

#include "menu_items_fixture.h"

namespace menu_items_test {
namespace menu_items_panels_test {
namespace {

// TargetPanel's areas and bytes.
constexpr u32 kSlotMark = 1120, kNameQuads = 1200, kLevel = 1280, kHpDigits = 1760;
constexpr u32 kMaxHpDigits = 2160, kEpDigits = 2560, kMaxEpDigits = 2800;
constexpr u32 kCounts = 3040, kPanelBuffer = 3046, kShown = 3047, kFrameCount = 3048;
enum Count : u32 { kCountLevel, kCountNone, kCountHp, kCountMaxHp, kCountEp, kCountMaxEp };

class MenuItemsPanels : public MenuItemsTest {
 protected:
  u32 panel_block(u32 s) const { return word(state + ms::kTargetPanels + 4 * s); }
  u32 count(u32 s, Count c) const { return byte(panel_block(s) + kCounts + c); }
  // The cells and places of an area's first n pairs, in the panel's copy.
  std::vector<std::tuple<u32, s32, s32>> drawn(u32 s, u32 area, u32 n) const {
    std::vector<std::tuple<u32, s32, s32>> out;
    for (u32 k = 0; k < n; ++k) {
      const u32 q = panel_block(s) + area + 80 * k + 40 * byte(panel_block(s) + kPanelBuffer);
      out.push_back({kit_cell_of(q), shalf(q + 8), shalf(q + 10)});
    }
    return out;
  }
  void set_level(u32 c, u8 level) { set_byte(character(c) + 98, level); }
  // Gives a cell of the kit's sheet `n` parts (the parts past its own read the bytes after it).
  void set_cell_parts(u32 cell, u16 n) {
    const u32 sheet = word(state + ms::kSpriteSheet);
    set_half(sheet + half(sheet + 4 + 2 * cell), n);
  }
  void set_gear(u32 c, u8 g) { set_byte(character(c) + 160, g); }
};

TEST_F(MenuItemsPanels, CharacterPanelsShowFrameMarkNameAndFiguresSlotBySlot) {
  kit::Options o;
  o.party = {3, 255, 6};
  begin(o);
  set_member(3, 1234, 250, 7, 99);
  set_level(3, 7);
  set_member(6, 5, 1000, 0, 5);
  set_level(6, 0);
  call(kPanelsBuild, {0});
  EXPECT_EQ(byte(kPanelsAllocated), 1u);
  EXPECT_EQ(flag(fb::kTargetPanels), 1u);
  EXPECT_EQ(byte(panel_block(0) + kShown), 1u);
  EXPECT_EQ(byte(panel_block(1) + kShown), 0u);
  EXPECT_EQ(byte(panel_block(2) + kShown), 1u);
  for (const u32 s : {0u, 2u}) {
    SCOPED_TRACE(s);
    const s32 dy = 56 * static_cast<s32>(s);
    const u32 p = panel_block(s);
    EXPECT_EQ(byte(p + kPanelBuffer), buffer_index());
    // Frame cells 200 to 208 but the missing third, at x 20 + 10 k, y 30 + k.
    ASSERT_EQ(byte(p + kFrameCount), 8u);
    const auto frame = drawn(s, 0, 8);
    EXPECT_EQ(frame[1], std::make_tuple(201u, 30, 31 + dy));
    EXPECT_EQ(frame[2], std::make_tuple(203u, 50, 33 + dy));
    // The slot mark (a portrait frame on its own page) at the face anchors.
    const u32 mark = p + kSlotMark + 40 * buffer_index();
    EXPECT_EQ(std::make_pair(shalf(mark + 8), shalf(mark + 10)),
              std::make_pair(s16(120), s16(130 + dy)));
    EXPECT_EQ(half(mark + 22) & 0xF, (kit::kPortraitPageX + kit::kPortraitPageStep * s) / 64);
    EXPECT_EQ(half(mark + 22) >> 4 & 1, kit::kPortraitPageY / 256);
  }
  // Slot 0: level 7 in the third place, HP 1234 as 234, EP 7 as one digit in the second place.
  EXPECT_EQ(drawn(0, kLevel, count(0, kCountLevel)),
            (std::vector<std::tuple<u32, s32, s32>>{{7, 146, 140}}));
  EXPECT_EQ(drawn(0, kHpDigits, count(0, kCountHp)),
            (std::vector<std::tuple<u32, s32, s32>>{{2, 140, 150}, {3, 148, 150}, {4, 156, 150}}));
  EXPECT_EQ(drawn(0, kMaxHpDigits, count(0, kCountMaxHp)),
            (std::vector<std::tuple<u32, s32, s32>>{{2, 180, 190}, {5, 188, 190}, {0, 196, 190}}));
  EXPECT_EQ(drawn(0, kEpDigits, count(0, kCountEp)),
            (std::vector<std::tuple<u32, s32, s32>>{{7, 228, 230}}));
  EXPECT_EQ(drawn(0, kMaxEpDigits, count(0, kCountMaxEp)),
            (std::vector<std::tuple<u32, s32, s32>>{{9, 240, 250}, {9, 248, 250}}));
  EXPECT_EQ(count(0, kCountNone), 0u);
  // Slot 2: level 0 shows the digit 0 in the third place; EP 0 likewise.
  EXPECT_EQ(drawn(2, kLevel, count(2, kCountLevel)),
            (std::vector<std::tuple<u32, s32, s32>>{{0, 146, 140 + 112}}));
  EXPECT_EQ(drawn(2, kEpDigits, count(2, kCountEp)),
            (std::vector<std::tuple<u32, s32, s32>>{{0, 228, 230 + 112}}));
  // Names: character 3 (odd) on plane 1, character 6 on plane 0, from name-image entries 0 and 2.
  struct Name {
    u32 slot;
    u32 clut;
    u32 entry;
  };
  for (const Name& n : {Name{0, half(menu_widgets_test::kPlane1Clut), 0},
                        Name{2, half(menu_widgets_test::kPlane0Clut), 2}}) {
    const u32 q = panel_block(n.slot) + kNameQuads + 40 * buffer_index();
    EXPECT_EQ(half(q + 14), n.clut);
    EXPECT_EQ(shalf(q + 8), 260);
    EXPECT_EQ(shalf(q + 10), 270 + 56 * s32(n.slot));
    EXPECT_EQ(shalf(q + 16) - shalf(q + 8), 72);
    EXPECT_EQ(byte(q + 12), (4 * kit::name_image_x()[n.entry]) & 0xFC);
    EXPECT_EQ(byte(q + 13), kit::name_image_y()[n.entry] & 0xFF);
  }
}

TEST_F(MenuItemsPanels, GearPanelsLeaveOutMembersWithoutAGearAndShowNoEp) {
  kit::Options o;
  o.party = {0, 9, 4};  // the kit gives character 9 no gear
  begin(o);
  set_gear(4, 6);
  set(kGears + kGearBytes * 0 + 96, 123456);
  set(kGears + kGearBytes * 0 + 100, 7);
  call(kPanelsBuild, {2});
  EXPECT_EQ(byte(panel_block(0) + kShown), 1u);
  EXPECT_EQ(byte(panel_block(1) + kShown), 0u);
  EXPECT_EQ(byte(panel_block(2) + kShown), 1u);
  // Gear cells 209 to 217 but 212 and 213, at x 40 + 10 k.
  ASSERT_EQ(byte(panel_block(0) + kFrameCount), 7u);
  EXPECT_EQ(drawn(0, 0, 3)[2], std::make_tuple(211u, 60, 52));
  EXPECT_EQ(drawn(0, 0, 7)[3], std::make_tuple(214u, 90, 55));
  // Five places of the gear's HP: 123456 as 23456, max HP 7 in the last.
  EXPECT_EQ(drawn(0, kHpDigits, count(0, kCountHp)),
            (std::vector<std::tuple<u32, s32, s32>>{
                {2, 160, 170}, {3, 168, 170}, {4, 176, 170}, {5, 184, 170}, {6, 192, 170}}));
  EXPECT_EQ(drawn(0, kMaxHpDigits, count(0, kCountMaxHp)),
            (std::vector<std::tuple<u32, s32, s32>>{{7, 232, 210}}));
  EXPECT_EQ(count(0, kCountEp), 0u);
  EXPECT_EQ(count(0, kCountMaxEp), 0u);
  // Gear g's name, 11 + g, lies on plane 1 for an even g: gear 0 on plane 1, gear 6 too, 96
  // wide, from name-image entries 3 + slot.
  for (const u32 s : {0u, 2u}) {
    const u32 q = panel_block(s) + kNameQuads + 40 * buffer_index();
    EXPECT_EQ(half(q + 14), half(menu_widgets_test::kPlane1Clut)) << s;
    EXPECT_EQ(shalf(q + 16) - shalf(q + 8), 96) << s;
    EXPECT_EQ(byte(q + 13), kit::name_image_y()[3 + s] & 0xFF) << s;
  }
  set_gear(4, 7);
  call(kPanelsBuild, {2});
  const u32 q = panel_block(2) + kNameQuads + 40 * buffer_index();
  EXPECT_EQ(half(q + 14), half(menu_widgets_test::kPlane0Clut));
}

// The drawing links the first nine pairs as the frame and always the five after them, and the
// blocks lie end to end: a cell whose parts do not fit what is left of its group is left out.
TEST_F(MenuItemsPanels, CellsOfMorePartsThanTheirGroupHoldsAreLeftOut) {
  constexpr u32 kFixedQuads = 720, kFixedBytes = 400;
  struct Case {
    const char* name;
    u32 cell;
    u16 parts;
    u32 frame_count;  // slot 0's frame pairs (the kit's frame: eight cells of one part)
    bool mark;        // slot 0's mark drawn
    u32 hp_parts;     // slot 0's HP of 100
  };
  const Case cases[] = {
      {"a frame cell that fills the room", 200, 2, 9, true, 3},
      {"a last frame cell past the room", 208, 3, 7, true, 3},
      {"a frame cell of a huge count", 201, 30000, 7, true, 3},
      {"a frame cell of a negative count", 201, 0x8000, 7, true, 3},
      {"a slot mark of two parts", 331, 2, 8, false, 3},
      {"a digit cell of more than the figure's room", 1, 6, 8, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    set_member(0, 100, 250, 7, 99);
    call(kPanelsBuild, {0});
    const auto layout = heap_layout();
    set_cell_parts(c.cell, c.parts);
    call(kPanelsBuild, {0});
    const u32 p = panel_block(0);
    EXPECT_EQ(byte(p + kFrameCount), c.frame_count);
    EXPECT_EQ(word(p + kSlotMark + 40 * buffer_index() + 4) != 0, c.mark);
    EXPECT_EQ(count(0, kCountHp), c.hp_parts);
    // The five pairs the drawing always links stay the builder's zeros, and no block header
    // after the panels was overrun.
    for (const u32 s : {0u, 1u, 2u}) {
      const u8* fixed = memory + panel_block(s) + kFixedQuads;
      EXPECT_TRUE(std::all_of(fixed, fixed + kFixedBytes, [](u8 b) { return b == 0; })) << s;
    }
    EXPECT_EQ(heap_layout(), layout);
  }
}

TEST_F(MenuItemsPanels, ARebuildShowsNewFiguresInTheSameBlocks) {
  begin();
  call(kPanelsBuild, {0});
  const std::vector<u32> blocks = {panel_block(0), panel_block(1), panel_block(2)};
  const auto layout = heap_layout();
  set_member(1, 42, 300, 3, 30);
  set_buffer_index(1 - buffer_index());
  call(kPanelsBuild, {0});
  EXPECT_EQ((std::vector<u32>{panel_block(0), panel_block(1), panel_block(2)}), blocks);
  EXPECT_EQ(heap_layout(), layout);
  EXPECT_EQ(byte(panel_block(1) + kPanelBuffer), buffer_index());
  EXPECT_EQ(drawn(1, kHpDigits, count(1, kCountHp)),
            (std::vector<std::tuple<u32, s32, s32>>{{4, 148, 150 + 56}, {2, 156, 150 + 56}}));
  // The other copy was cleared with the block.
  const u32 other = panel_block(1) + kHpDigits + 40 * (1 - buffer_index());
  EXPECT_EQ(word(other + 8), 0u);
}

}  // namespace
}  // namespace menu_items_panels_test
}  // namespace menu_items_test
