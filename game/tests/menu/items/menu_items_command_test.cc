// The item command on the kit's data through the real GPU device, driven by pad scripts: the
// scroll values, the cursor's edges and pages past the first screen, holding, releasing and
// exchanging slots, an item used on one member, on the whole party, its last unit used up, an
// item that helps nobody and one the menu may not use; after each run and the clean-up the top
// command loop does, the game data equal the expected image and the heap is back to its layout.
#include "menu_items_fixture.h"

namespace menu_items_test {
namespace menu_items_command_test {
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

constexpr u32 kSoundUsed = 55, kSoundRefused = 4;
constexpr u32 kMarkerShown = 320;
constexpr u32 kSlideFrames = 30;  // the field-info blocks slide out in the first frame

// What one frame left on the screen.
struct Seen {
  s32 cursor_x = -1, cursor_y = -1;  // list cursor 0's corner, -1 hidden
  bool held_shown = false;
  bool targets_open = false;
  u32 markers = 0;  // bits of the target markers shown
  u32 first_name_width = 0;
};

class MenuItemsCommand : public MenuItemsTest {
 protected:
  void SetUp() override {
    MenuItemsTest::SetUp();
    kit::Options o;
    for (u32 c = 0; c < 3; ++c) o.members[c].hp = 100, o.members[c].max_hp = 300;
    begin(o);
    clear_inventory();
    set_byte(state + kMemberSlot, 0);
  }

  // The command run with the pads, one state a frame after the slide; each frame seen.
  std::vector<Seen> run(const std::vector<Pad>& pads) {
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
    run_resumed(kItemCommand, {}, [&] { seen.push_back(look()); });
    suspending = {};
    return seen;
  }
  Seen look() const {
    Seen s;
    const u32 cursor = word(state + kListCursors);
    if (cursor != 0 && flag(fb::kListCursorShown) != 0) {
      s.cursor_x = vx(cursor + 80, 0), s.cursor_y = vy(cursor + 80, 0);
    }
    s.held_shown = flag(fb::kListCursorShown + 1) != 0;
    s.targets_open = flag(fb::kTargetPanels) != 0;
    const u32 m = word(state + ms::kMarkers);
    if (flag(kMarkersShown) != 0) {
      for (u32 k = 0; k < 3; ++k) s.markers |= u32{byte(m + kMarkerShown + k)} << k;
    }
    if (label_block() != 0) s.first_name_width = width_of(name_label(0));
    return s;
  }
  // The clean-up after the command; then the image and the heap as they must be.
  void finish() {
    call(kItemCleanUp);
    EXPECT_EQ(heap_layout(), before_heap);
    EXPECT_EQ(game_data_image(), expected);
  }
  std::vector<u32> item_sounds() const {
    std::vector<u32> out;
    for (const u32 w : sounds()) {
      if (w == sound_word(kSoundUsed) || w == sound_word(kSoundRefused)) out.push_back(w & 0xFF);
    }
    return out;
  }
  void expect_slot(u32 s, u8 id, u8 count) {
    expected[8230 + s] = id;
    expected[8080 + s] = count;
  }
  void expect_hp(u32 c, u16 hp) { std::memcpy(expected.data() + 620 + 164 * c + 76, &hp, 2); }
  // The cursor's corner at visible position p (layout 0, the cursor cell's own offset).
  static std::pair<s32, s32> corner(u32 p) {
    return {136 * s32(p % 2) + 28 - 2, 16 * s32(p / 2) + 17 + 1};
  }
  static std::pair<s32, s32> at_of(const Seen& s) { return {s.cursor_x, s.cursor_y}; }
  // What the screen showed once pad state k was acted on: it is read in frame 30 + 2 k, and
  // the next pass lays out what it did, seen at the frame after that.
  static const Seen& after(const std::vector<Seen>& seen, u32 k) {
    return seen.at(kSlideFrames + 2 * k + 2);
  }

  std::vector<std::pair<u32, u32>> before_heap;
  std::vector<u8> expected;
};

TEST_F(MenuItemsCommand, ShortInventoriesNeverScrollAndLongOnesScrollByTheirLastSlot) {
  struct Case {
    u32 last;
    u32 height, limit, step;
  };
  for (const Case& k : {Case{15, 116, 0, 0}, Case{16, 74, 1, 4200}, Case{40, 74, 13, 323}}) {
    SCOPED_TRACE(k.last);
    clear_inventory();
    slot(0, kPotion, 1);
    slot(k.last, kEther, 1);
    run({pressed(kCross)});
    EXPECT_EQ(half(kBarHeight), k.height);
    EXPECT_EQ(word(kScrollLimit), k.limit);
    EXPECT_EQ(half(kBarStep), k.step);
    finish();
  }
}

TEST_F(MenuItemsCommand, TheCursorStopsAtTheListsEdgesAndScrollsPastTheFirstScreen) {
  for (u32 s = 0; s <= 40; ++s) slot(s, static_cast<u8>(s + 1), 1);
  const auto seen =
      run({repeated(kLeft),  repeated(kUp),   repeated(kRight), repeated(kDown),  repeated(kDown),
           repeated(kDown),  repeated(kDown), repeated(kDown),  repeated(kDown),  repeated(kDown),
           repeated(kDown),  repeated(kR1),   repeated(kR1),    repeated(kRight), repeated(kRight),
           repeated(kRight), repeated(kL1),   repeated(kL1),    repeated(kL1),    pressed(kCross)});
  auto after = [&](u32 k) { return MenuItemsCommand::after(seen, k); };
  const auto width = [](u32 slot) { return 16u + 4 * ((slot + 1) % 23); };
  EXPECT_EQ(at_of(after(0)), corner(0));  // left and up at the very first position
  EXPECT_EQ(at_of(after(1)), corner(0));
  EXPECT_EQ(at_of(after(2)), corner(1));
  EXPECT_EQ(at_of(after(9)), corner(15));  // seven lines down
  EXPECT_EQ(after(9).first_name_width, width(0));
  EXPECT_EQ(at_of(after(10)), corner(15));  // the list scrolled under the cursor
  EXPECT_EQ(after(10).first_name_width, width(2));
  EXPECT_EQ(after(11).first_name_width, width(2 * 9));   // a page: row 9
  EXPECT_EQ(after(12).first_name_width, width(2 * 13));  // no further than the limit
  EXPECT_EQ(at_of(after(13)), corner(15));               // right at position 15 on the last row
  EXPECT_EQ(after(13).first_name_width, width(2 * 13));
  EXPECT_EQ(after(16).first_name_width, width(2 * 5));  // back a page: row 5
  EXPECT_EQ(after(18).first_name_width, width(0));      // and to row 0 from row 5
  finish();
}

TEST_F(MenuItemsCommand, RightAtTheLastPositionScrollsOneRowAndLeftAtTheFirstScrollsBack) {
  for (u32 s = 0; s <= 40; ++s) slot(s, static_cast<u8>(s + 1), 1);
  std::vector<Pad> pads(7, repeated(kDown));
  pads.push_back(repeated(kRight));                              // position 15
  pads.push_back(repeated(kRight));                              // row 1, position 14
  for (u32 k = 0; k < 14; ++k) pads.push_back(repeated(kLeft));  // to position 0
  pads.push_back(repeated(kLeft));                               // row 0, position 1
  pads.push_back(pressed(kCross));
  const auto seen = run(pads);
  auto after = [&](u32 k) { return MenuItemsCommand::after(seen, k); };
  EXPECT_EQ(at_of(after(7)), corner(15));
  EXPECT_EQ(at_of(after(8)), corner(14));
  EXPECT_EQ(after(8).first_name_width, 16u + 4 * 3);
  EXPECT_EQ(at_of(after(22)), corner(0));
  EXPECT_EQ(at_of(after(23)), corner(1));
  EXPECT_EQ(after(23).first_name_width, 16u + 4 * 1);
  finish();
}

TEST_F(MenuItemsCommand, TwoConfirmsExchangeSlotsAndAnEmptySlotTakesTheHeldItem) {
  slot(0, kPotion, 3);
  slot(5, kEther, 2);
  const auto seen = run({pressed(kCircle), repeated(kRight), repeated(kRight), repeated(kRight),
                         repeated(kRight), repeated(kRight), pressed(kCircle), repeated(kRight),
                         pressed(kCircle), repeated(kLeft), pressed(kCircle), pressed(kCross)});
  EXPECT_TRUE(after(seen, 0).held_shown);
  EXPECT_TRUE(after(seen, 5).held_shown);
  EXPECT_FALSE(after(seen, 6).held_shown);
  expect_slot(0, kEther, 2);
  expect_slot(5, 0, 0);
  expect_slot(6, kPotion, 3);
  finish();
}

TEST_F(MenuItemsCommand, ACancelWithAnItemHeldOnlyReleasesItAndASecondOneLeaves) {
  slot(0, kPotion, 3);
  const auto seen = run({pressed(kCircle), pressed(kCross), pressed(kCross)});
  EXPECT_TRUE(after(seen, 0).held_shown);
  EXPECT_FALSE(after(seen, 1).held_shown);
  EXPECT_EQ(seen.size(), kSlideFrames + 5u);  // the second cancel ends the command
  finish();
}

TEST_F(MenuItemsCommand, AnItemUsedOnOneMemberRestoresThatMemberAndIsSpentOnce) {
  slot(1, kPotion, 3);
  const auto seen = run({repeated(kRight), pressed(kCircle), pressed(kCircle), repeated(kDown),
                         pressed(kCircle), pressed(kCross), pressed(kCross)});
  const Seen& opened = after(seen, 2);
  EXPECT_TRUE(opened.targets_open);
  EXPECT_EQ(opened.markers, 1u << 0);  // the menu's member first
  EXPECT_EQ(after(seen, 3).markers, 1u << 1);
  EXPECT_FALSE(seen.back().targets_open);
  EXPECT_EQ(item_sounds(), (std::vector<u32>{kSoundUsed}));
  EXPECT_EQ(byte(kPanelsAllocated), 0u);
  expect_slot(1, kPotion, 2);
  expect_hp(1, 200);
  finish();
}

TEST_F(MenuItemsCommand, AWholePartyItemActsOnEveryMemberOnceWhereverTheCursorGoes) {
  set_member(2, 250, 300, 10, 20);
  slot(0, kPartyPotion, 2);
  const auto seen = run({pressed(kCircle), pressed(kCircle), repeated(kDown), repeated(kUp),
                         pressed(kCircle), pressed(kCross), pressed(kCross)});
  for (u32 k = 1; k < 5; ++k) EXPECT_EQ(after(seen, k).markers, 7u) << k;
  EXPECT_EQ(item_sounds(), (std::vector<u32>{kSoundUsed}));
  expect_slot(0, kPartyPotion, 1);
  expect_hp(0, 300);
  expect_hp(1, 300);
  expect_hp(2, 300);
  finish();
}

TEST_F(MenuItemsCommand, TheLastUnitUsedClearsTheSlotAndClosesTheTargetWindow) {
  slot(0, kPotion, 1);
  // The window closes by itself, its closing frame taking the blank state after the use.
  const auto seen =
      run({pressed(kCircle), pressed(kCircle), pressed(kCircle), kNothing, pressed(kCross)});
  EXPECT_EQ(item_sounds(), (std::vector<u32>{kSoundUsed}));
  EXPECT_TRUE(after(seen, 1).targets_open);
  EXPECT_FALSE(after(seen, 2).targets_open);
  EXPECT_EQ(seen.size(), kSlideFrames + 9);  // no cancel in the window, one leaves the command
  expect_slot(0, 0, 0);
  expect_hp(0, 200);
  finish();
}

TEST_F(MenuItemsCommand, AnItemThatHelpsNobodyIsRefusedAndKept) {
  set_member(0, 100, 300, 20, 20);
  slot(0, kEther, 4);
  run({pressed(kCircle), pressed(kCircle), pressed(kCircle), pressed(kCircle), pressed(kCross),
       pressed(kCross)});
  EXPECT_EQ(item_sounds(), (std::vector<u32>{kSoundRefused, kSoundRefused}));
  finish();
}

TEST_F(MenuItemsCommand, ItemsTheMenuMayNotUseAreOnlyReleased) {
  slot(0, kKey, 1);
  slot(1, kTent, 1);
  const auto seen = run({pressed(kCircle), pressed(kCircle), repeated(kRight), pressed(kCircle),
                         pressed(kCircle), pressed(kCross)});
  for (const Seen& s : seen) EXPECT_FALSE(s.targets_open);
  EXPECT_FALSE(seen.back().held_shown);
  EXPECT_EQ(item_sounds(), std::vector<u32>{});
  finish();
}

}  // namespace
}  // namespace menu_items_command_test
}  // namespace menu_items_test
