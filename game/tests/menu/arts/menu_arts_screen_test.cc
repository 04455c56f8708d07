// The arts screen's loop on the kit's data through the real GPU device, driven by pad scripts:
// for each kind a run that opens from the main view, moves, uses an art twice and leaves, after
// which (with the screen closed and the member marks hidden, as the caller does) the game data
// equal the expected image and the heap is back to its layout; the cursor's edges and kind 2's
// even cells, one member, the last EP ending target mode, every target full, leaving target
// mode, and opening without the zoom.
#include "menu_arts_fixture.h"

namespace menu_items_test {
namespace menu_arts_screen_test {
namespace {

using menu_frame_test::kCircle;
using menu_frame_test::kCross;
using menu_frame_test::kDown;
using menu_frame_test::kL1;
using menu_frame_test::kLeft;
using menu_frame_test::kNothing;
using menu_frame_test::kR1;
using menu_frame_test::kRight;
using menu_frame_test::kUp;
using menu_frame_test::Pad;
using menu_frame_test::pressed;
using menu_frame_test::repeated;

constexpr u32 kSlideFrames = 30;
constexpr u32 kViewZoom = 809;

struct Seen {
  s32 cursor_x = -1, cursor_y = -1;
  bool targets_open = false;
  u32 markers = 0;
  u32 renders = 0;
  u32 zoom = 0;
  std::array<u32, 7> panels{};  // panel_shown 0-6
};

class MenuArtsScreen : public MenuArtsTest {
 protected:
  void SetUp() override {
    MenuArtsTest::SetUp();
    kit::Options o;
    o.members[0] = {100, 300, 50, 60, 0, 0, 5, 1, 0};
    o.members[1] = {20, 300, 10, 20, 0, 0, 5, 1, 1};
    o.members[2] = {300, 300, 10, 20, 0, 0, 5, 1, 2};
    o.gear_max_hp[0] = 3000;
    begin_arts(o);
    set_ether(0, 10);
    set_gear_figures(0, 100, 3000, 500);
    set_byte(state + kMemberSlot, 0);
  }
  std::vector<Seen> run(u32 member, u32 opening, u32 kind, const std::vector<Pad>& pads) {
    std::vector<Pad> all(kSlideFrames, kNothing);
    for (const Pad& p : pads) {
      all.push_back(p);
      all.push_back(kNothing);
    }
    before_heap = heap_layout();
    expected = game_data_image();
    set(menu_frame_test::kLog, 0);
    std::vector<Seen> seen;
    suspend_each_frame();
    play(all);
    run_resumed(kArtsRun, {member, opening, kind}, [&] { seen.push_back(look()); });
    suspending = {};
    return seen;
  }
  Seen look() const {
    Seen s;
    const u32 cursor = word(state + kListCursors);
    if (cursor != 0 && flag(fb::kListCursorShown) != 0) {
      s.cursor_x = vx(cursor + 80, 0), s.cursor_y = vy(cursor + 80, 0);
    }
    s.targets_open = flag(fb::kTargetPanels) != 0;
    const u32 m = word(state + ms::kMarkers);
    if (flag(kMarkersShown) != 0) {
      for (u32 k = 0; k < 3; ++k) s.markers |= u32{byte(m + 320 + k)} << k;
    }
    s.renders = word(menu_widgets_test::kRenders);
    s.zoom = byte(state + kViewZoom);
    for (u32 p = 0; p < 7; ++p) s.panels[p] = flag(fb::kPanelShown + p);
    return s;
  }
  void finish(u32 kind) {
    call(kArtsClose, {kind});
    call(menu_resources_test::kMarksHide);  // the caller's final reset
    EXPECT_EQ(heap_layout(), before_heap);
    EXPECT_EQ(game_data_image(), expected);
  }
  std::vector<u32> art_sounds() const {
    std::vector<u32> out;
    for (const u32 w : sounds()) {
      if (w == sound_word(55) || w == sound_word(4)) out.push_back(w & 0xFF);
    }
    return out;
  }
  static const Seen& after(const std::vector<Seen>& seen, u32 k) {
    return seen.at(kSlideFrames + 2 * k + 2);
  }
  // List cursor 0 on cell n of the arts layout, by its cell's own offset.
  static std::pair<s32, s32> cell(u32 n) {
    return {136 * s32(n % 2) + 24 - 2, 16 * s32(n / 2) + 21};
  }
  static std::pair<s32, s32> at_of(const Seen& s) { return {s.cursor_x, s.cursor_y}; }
  void expect_at(u32 offset, u32 value, u32 width) {
    std::memcpy(expected.data() + offset, &value, width);
  }

  std::vector<std::pair<u32, u32>> before_heap;
  std::vector<u8> expected;
};

TEST_F(MenuArtsScreen, ACharacterArtForThePartyHealsTwiceForItsEpEachTime) {
  set_skills(0, 0xC000, 0, 0);
  const auto seen = run(0, 1, 0,
                        {repeated(kRight), pressed(kCircle), pressed(kCircle), pressed(kCircle),
                         pressed(kCross), pressed(kCross)});
  EXPECT_EQ(after(seen, 1).markers, 7u);  // every present member marked
  EXPECT_TRUE(after(seen, 1).targets_open);
  EXPECT_EQ(art_sounds(), (std::vector<u32>{55, 55}));
  EXPECT_FALSE(seen.back().targets_open);
  EXPECT_EQ(seen.back().panels[6], 1u);
  expect_at(620 + 76, 200, 2);        // 100 + 10 x 5, twice
  expect_at(620 + 164 + 76, 120, 2);  // 20 + 50, twice; member 2 was full
  expect_at(620 + 80, 42, 2);         // 4 EP a use
  finish(0);
}

TEST_F(MenuArtsScreen, GearArtsAreListedButNeverUsed) {
  set_skills(0, 0, 0xC000, 0);
  const auto seen =
      run(0, 1, 1,
          {repeated(kRight), pressed(kCircle), repeated(kLeft), pressed(kCircle), pressed(kCross)});
  for (const Seen& s : seen) EXPECT_FALSE(s.targets_open);
  EXPECT_EQ(at_of(after(seen, 0)), cell(1));
  EXPECT_EQ(art_sounds(), std::vector<u32>{});
  finish(1);
}

TEST_F(MenuArtsScreen, AFuelArtRepairsTheUsersGearTwiceForItsFuelEachTime) {
  set_skills(0, 0, 0, 0x8000);
  const auto seen = run(0, 1, 2,
                        {repeated(kRight), repeated(kDown), repeated(kUp), pressed(kCircle),
                         pressed(kCircle), pressed(kCircle), pressed(kCross), pressed(kCross)});
  EXPECT_EQ(at_of(after(seen, 0)), cell(0));  // one column: right does nothing
  EXPECT_EQ(at_of(after(seen, 1)), cell(2));
  EXPECT_EQ(after(seen, 3).markers, 1u);
  EXPECT_EQ(art_sounds(), (std::vector<u32>{55, 55}));
  expect_at(2424 + 96, 700, 4);  // 100 + 3000 / 10, twice
  expect_at(2424 + 56, 380, 2);  // fuel art 0 costs 60 for a gear of 3000 HP
  finish(2);
}

TEST_F(MenuArtsScreen, TheCursorStopsAtTheListsEdges) {
  set_skills(0, 0xFFF0, 0, 0);
  std::vector<Pad> pads(5, repeated(kDown));  // 0 to 10
  pads.insert(pads.end(), {repeated(kDown), repeated(kRight), repeated(kDown),
                           repeated(kRight)});  // 10 stays, 11, stays, stays
  pads.insert(pads.end(), 5, repeated(kUp));    // 11 to 1
  pads.insert(pads.end(), {repeated(kUp), repeated(kLeft), repeated(kLeft), repeated(kUp),
                           pressed(kCross)});  // 1 stays, 0, stays, stays
  const auto seen = run(0, 0, 0, pads);
  const u32 cells[] = {2, 4, 6, 8, 10, 10, 11, 11, 11, 9, 7, 5, 3, 1, 1, 0, 0, 0};
  for (u32 k = 0; k < std::size(cells); ++k) EXPECT_EQ(at_of(after(seen, k)), cell(cells[k])) << k;
  finish(0);
}

TEST_F(MenuArtsScreen, OneMemberStaysAndIsNotRebuiltAndOpeningWithoutTheZoom) {
  kit::Options o;
  o.party = {0, 255, 255};
  begin_arts(o);
  set_skills(0, 0xC000, 0, 0);
  const auto seen = run(0, 0, 0, {repeated(kR1), repeated(kL1), pressed(kCross)});
  EXPECT_EQ(after(seen, 0).renders, seen.at(kSlideFrames).renders);
  EXPECT_EQ(after(seen, 1).renders, seen.at(kSlideFrames).renders);
  for (const Seen& s : seen) EXPECT_EQ(s.zoom, 0u);
  EXPECT_EQ(seen.at(1).panels[6], 1u);  // the panels open in the first frame
  EXPECT_EQ(seen.at(1).panels[1], 0u);
  finish(0);
}

TEST_F(MenuArtsScreen, TheLastEpTheUserCanSpareEndsTargetModeAndDimsTheArt) {
  set_skills(0, 0xC000, 0, 0);
  set_member(0, 100, 300, 6, 60);
  const auto seen = run(
      0, 1, 0, {repeated(kRight), pressed(kCircle), pressed(kCircle), kNothing, pressed(kCross)});
  EXPECT_TRUE(after(seen, 1).targets_open);
  EXPECT_FALSE(after(seen, 2).targets_open);
  EXPECT_EQ(seen.size(), kSlideFrames + 9);  // no cancel in target mode
  EXPECT_EQ(cell_flag(1), 0x01u);            // rebuilt dim with 2 EP
  EXPECT_EQ(art_sounds(), (std::vector<u32>{55}));
  expect_at(620 + 76, 150, 2);
  expect_at(620 + 164 + 76, 70, 2);
  expect_at(620 + 80, 2, 2);
  finish(0);
}

TEST_F(MenuArtsScreen, EveryTargetFullIsRefusedWithoutCostAndACancelKeepsTheList) {
  set_skills(0, 0xC000, 0, 0);
  set_member(0, 300, 300, 50, 60);
  set_member(1, 300, 300, 10, 20);
  const auto seen =
      run(0, 1, 0,
          {repeated(kRight), pressed(kCircle), pressed(kCircle), pressed(kCross), pressed(kCross)});
  EXPECT_EQ(art_sounds(), (std::vector<u32>{4}));
  EXPECT_EQ(after(seen, 2).panels[2], 1u);
  const Seen& left = after(seen, 3);
  EXPECT_FALSE(left.targets_open);
  EXPECT_EQ(left.panels[2], 0u);
  for (u32 p = 3; p <= 6; ++p) EXPECT_EQ(left.panels[p], 1u) << p;
  EXPECT_EQ(byte(kPanelsAllocated), 0u);
  finish(0);
}

}  // namespace
}  // namespace menu_arts_screen_test
}  // namespace menu_items_test
