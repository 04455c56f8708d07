// The gear shop's main routine on the kit's menu data: the set-up with its blocks, fixed values,
// members owning a gear, party slots, stock lists, frames, title strip, lighting, first gear and
// marks; the command strip's opening; the top loop's moves, confirm, member keys and redraw;
// and the leaving after the camera's move, with the animator shut down and the heap as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogue/global_addresses.h"
#include "menu_gear_shop_fixture.h"
#include "qel_toolkit_testkit/golden.h"

namespace menu_item_shop_test {
namespace menu_gear_shop_main_test {
namespace {

class GearShopMain : public GearShopTest {
 protected:
  std::vector<u8> present() const { return bytes(state + st::kMemberPresent, 16); }
  static std::vector<u8> present_of(std::initializer_list<u32> members) {
    std::vector<u8> out(16, 0);
    for (const u32 m : members) out[m] = 1;
    return out;
  }
};

TEST_F(GearShopMain, TheSetUpsCallsComeInItsOrderAndItsBlocksAndValuesAreInPlace) {
  set_up_gear(0);
  EXPECT_EQ(
      tag_sequence({kTagGearScreen, kTagLocale, kTagLetterRow, kTagRenderPairs, kTagGearDataSet,
                    kTagAnimatorInit, kTagReadFiles, kTagLoadGear, kTagGearLabelRender}),
      (std::vector<u32>{kTagGearScreen, kTagLocale, kTagLocale, kTagLetterRow, kTagLetterRow,
                        kTagRenderPairs, kTagGearDataSet, kTagAnimatorInit, kTagReadFiles,
                        kTagLoadGear, kTagGearLabelRender}));
  for (const u32 field :
       {ms::kCardState, ms::kFlags, ms::kScreenImages, ms::kSpriteLists, ms::kTableDirectory,
        ms::kHighlight, st::kNameEntryBlock, st::kShopDetails, gs::kGearScreen,
        gs::kModelFilesSpare, gs::kModelFiles, gs::kMemberMarks, gs::kLabelWork}) {
    EXPECT_NE(word(state + field), 0u) << field;
  }
  const u32 images = word(state + st::kScreenImages);
  EXPECT_EQ(bytes(images + 4480, 8), (std::vector<u8>{0xC0, 2, 0, 1, 0x40, 1, 0xE0, 0}));
  EXPECT_EQ(byte(word(state + st::kHighlight) + 347), 64);
  EXPECT_EQ(sword(state + gs::kViewZ), 512);
  EXPECT_EQ(bytes(state + gs::kViewAngles, 6), std::vector<u8>(6, 0));
  EXPECT_EQ(sword(state + gs::kSecondZ), 1024);
  EXPECT_EQ(bytes(state + gs::kSecondRotation, 6), (std::vector<u8>{0, 0, 0, 4, 0, 0}));
  EXPECT_EQ(byte(state + st::kViewZoom), 0);
  EXPECT_EQ(byte(state + st::kCardPollTimer), 60);
  EXPECT_EQ(half(state + gs::kCardPorts), 0);
  EXPECT_EQ(byte(state + st::kTopCursor), 2);
  EXPECT_EQ(byte(state + st::kTopCursorShown), 255);
  EXPECT_EQ(byte(state + st::kScreenRunning), 1);
  EXPECT_EQ(byte(state + st::kSoundsOn), 1);
  EXPECT_EQ(shop_flag(sf::kCommandWindow), 1);
  EXPECT_EQ(shop_flag(gf::kModelShown), 1);
  // The camera at home with its sixteen frames.
  const std::vector<s32> home = {1024, 0, -1024, 1024, 0, -1024};
  std::vector<s32> ends;
  for (u32 i = 0; i < 6; ++i) ends.push_back(sword(kCameraMove + 4 * i));
  EXPECT_EQ(ends, home);
  EXPECT_EQ(byte(kCameraMove + 51), 16);
  // The lighting: the light's first row, the colour matrix's diagonal, the animator pointed at
  // it after its init, the large tables in both buffers.
  std::vector<s32> light, colors;
  for (u32 i = 0; i < 9; ++i) {
    light.push_back(static_cast<std::int16_t>(half(state + gs::kLightMatrix + 2 * i)));
    colors.push_back(static_cast<std::int16_t>(half(state + gs::kColorMatrix + 2 * i)));
  }
  EXPECT_EQ(light, (std::vector<s32>{1350, -3641, 1350, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(colors, (std::vector<s32>{1536, 0, 0, 0, 1536, 0, 0, 0, 1536}));
  EXPECT_EQ(logged({kTagAnimatorInit})[0].args[0], 64u);
  EXPECT_EQ(word(kAnimatorColorMatrix), state + gs::kColorMatrix);
  EXPECT_EQ(word(state + gs::kBigOt0), kBigOt0);
  EXPECT_EQ(word(state + gs::kBigOt1), kBigOt1);
  // The resources: the save header with the program's prefix, the field's bank, the command
  // labels from the program's ids, the letter rows of the values frame.
  expect_save_header();
  EXPECT_EQ(product_code(), kit::kGearShopSaveName);
  EXPECT_EQ(word(state + st::kEffectBank), field_bank);
  EXPECT_EQ(
      logged({kTagRenderPairs}),
      (std::vector<Call>{call_of(kTagRenderPairs, {state + gs::kCommandLabels,
                                                   kit::tables::kGearShopCommandLabelIds, 4})}));
  const u32 frame_images = kit::tables::kGearShopValuesFrameImages;
  const u32 frame_x = kit::tables::kGearShopValuesFrameX;
  EXPECT_EQ(
      logged({kTagLetterRow}),
      (std::vector<Call>{call_of(kTagLetterRow, {frame_images, frame_x, 2u << 16 | 3 << 8 | 4}),
                         call_of(kTagLetterRow, {frame_images, frame_x, 2u << 16 | 8 << 8 | 6})}));
  EXPECT_EQ(logged({kTagGearLabelRender}),
            (std::vector<Call>{call_of(kTagGearLabelRender, {4, state + gs::kWindowLabels,
                                                             kit::tables::kGearShopTopLabelIds})}));
  EXPECT_EQ(logged({kTagGearDataSet}), (std::vector<Call>{call_of(kTagGearDataSet, {0})}));
}

TEST_F(GearShopMain, MembersNeedBothBitsOutsideBit0x80AndAGearRecordAndTheCountGoesOnFromTheImage) {
  struct Case {
    const char* what;
    u16 joined, available;
    std::vector<std::pair<u32, u8>> gears;   // character, gear id
    std::vector<std::pair<u32, u16>> masks;  // the program's bit mask of a character
    s32 image_count;
    std::vector<u8> present;
    s32 count;
    u32 first_gear;  // 255: no model
  };
  const u32 none = 255;
  const Case cases[] = {
      {"the party of three",
       bits({0, 1, 2}),
       bits({0, 1, 2}),
       {},
       {},
       0,
       present_of({0, 1, 2}),
       3,
       0},
      {"bit 0x80's member never", bits({1, 7}), bits({1, 7}), {}, {}, 0, present_of({1}), 1, 1},
      {"bit 0x80 never, whoever has it",
       bits({1, 7}),
       bits({1, 7}),
       {},
       {{1, 0x80}},
       0,
       present_of({}),
       0,
       none},
      {"joined but not available", bits({2, 3}), bits({3}), {}, {}, 0, present_of({3}), 1, 3},
      {"no gear, or past the records",
       bits({0, 4, 5}),
       bits({0, 4, 5}),
       {{0, 255}, {4, 20}},
       {},
       0,
       present_of({5}),
       1,
       5},
      {"the image's count goes on", bits({6}), bits({6}), {}, {}, 1, present_of({6}), 2, 6},
      {"members past 10 are not counted",
       bits({10}),
       bits({10}),
       {{10, 9}, {12, 3}},
       {{12, 1u << 10}},
       0,
       present_of({10, 12}),
       1,
       9},
      {"nobody owns a gear", bits({8, 9}), bits({8, 9}), {}, {}, 0, present_of({}), 0, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    open_gear(0);
    set_members(c.joined, c.available);
    for (const auto& [character, gear] : c.gears) set_gear_of(character, gear);
    for (const auto& [character, mask] : c.masks) {
      set_half(kit::tables::kGearShopBitMasks + 2 * character, mask);
    }
    set(kMemberCount, static_cast<u32>(c.image_count));
    script({});
    call(kGearSetUp);
    EXPECT_EQ(present(), c.present);
    EXPECT_EQ(sword(kMemberCount), c.count);
    EXPECT_EQ(shop_flag(gf::kMemberMarks), c.count > 1 ? 1 : 0);
    EXPECT_EQ(sword(kMemberIndex), 0) << "the index is not touched";
    if (c.first_gear == none) {
      EXPECT_TRUE(logged({kTagReadFiles, kTagLoadGear}).empty()) << "no model, no files";
      EXPECT_EQ(shop_flag(gf::kModelShown), 0);
    } else {
      EXPECT_EQ(byte(kEditedGear), c.first_gear);
      EXPECT_EQ(firsts(kTagReadFiles), std::vector<u32>{c.first_gear});
      EXPECT_EQ(firsts(kTagLoadGear), std::vector<u32>{c.first_gear});
      EXPECT_EQ(shop_flag(gf::kModelShown), 1);
    }
  }
}

TEST_F(GearShopMain, APartySlotWhoseMemberIsAbsentOrPastTheTableIsEmptyAndGetsNoPortrait) {
  struct Case {
    std::array<u8, 3> party;
    u16 present;
    std::array<u8, 3> slots;
  };
  const Case cases[] = {
      {{0, 1, 2}, bits({0, 1, 2}), {0, 1, 2}},
      {{9, 4, 7}, bits({4, 7, 9}), {255, 4, 255}},  // 9 owns no gear, 7 is bit 0x80
      {{20, 4, 254}, bits({4}), {255, 4, 255}},     // past the present members' table
  };
  for (const Case& c : cases) {
    open_gear(0);
    set_members(c.present, c.present);
    for (u32 s = 0; s < 3; ++s) {
      data().party[s] = c.party[s];
      // An entry past the table would read on into MenuState's next bytes: make them say present.
      if (c.party[s] >= 16 && c.party[s] != 255)
        set_byte(state + st::kMemberPresent + c.party[s], 1);
    }
    script({});
    call(kGearSetUp);
    EXPECT_EQ(bytes(shop_flags() + sf::kPartySlots, 3),
              std::vector<u8>(c.slots.begin(), c.slots.end()));
    expect_portraits_then_clear(c.slots);
  }
}

TEST_F(GearShopMain, TheFiveStockListsAreTheShopsRecordReorderedWithTheirNonZeroCounts) {
  struct Case {
    u32 shop;
    const char* what;
  };
  // The lists' sources in the record: list 0 from its second 20 places, 1 from its first, then
  // the third, the fifth and the fourth.
  const u32 source[5] = {1, 0, 2, 4, 3};
  const kit::Bytes table = kit::gear_stock_table();
  for (const Case c : {Case{0, "lists of 3, 5, 0, 2 and 9"}, Case{1, "an all-zero record"},
                       Case{2, "one id at each list's end"}, Case{3, "frames 5, none and 7"},
                       Case{7, "past the table"}}) {
    SCOPED_TRACE(c.what);
    set_up_gear(c.shop);
    std::vector<u8> lists;
    std::vector<s32> counts;
    for (u32 j = 0; j < 5; ++j) {
      s32 n = 0;
      for (u32 k = 0; k < 20; ++k) {
        const u8 id = c.shop < kit::kGearShops
                          ? table[kit::kGearStockRecordBytes * c.shop + 20 * source[j] + k]
                          : 0;
        lists.push_back(id);
        n += id != 0;
      }
      counts.push_back(n);
    }
    EXPECT_EQ(bytes(details() + gd::kStockLists, 100), lists);
    std::vector<s32> written;
    for (u32 j = 0; j < 5; ++j) written.push_back(sword(kStockListCounts + 4 * j));
    EXPECT_EQ(written, counts);
    if (c.shop == 0) {
      EXPECT_EQ(counts, (std::vector<s32>{5, 3, 0, 9, 2}));
    }
    if (c.shop == 3) {
      EXPECT_EQ(written, (std::vector<s32>{2, 0, 0, 0, 0})) << "the none inside is skipped";
      EXPECT_EQ(bytes(details() + gd::kStockLists, 3), (std::vector<u8>{5, 0, 7}));
    }
  }
}

TEST_F(GearShopMain, TheFramesTitleStripAndMemberMarksAreLaidOutAtTheirPlaces) {
  set_up_gear(0);
  // Portrait frames at the gear shop's own x places.
  for (u32 p = 0; p < 9; ++p) {
    const s32 x = static_cast<s32>(20 + 32 * p);
    const u32 upper = details() + sd::kFrameUpper + 24 * (2 * p + 1);
    const u32 lower = details() + sd::kFrameLower + 24 * (2 * p);
    EXPECT_EQ(word(upper + 4), 0x480000FFu);
    EXPECT_EQ(std::vector<s32>({shalf(upper + 8), shalf(upper + 12), shalf(upper + 14),
                                shalf(upper + 16), shalf(upper + 18)}),
              (std::vector<s32>{x, x + 24, 166, x + 24, 188}));
    EXPECT_EQ(std::vector<s32>({shalf(lower + 8), shalf(lower + 14), shalf(lower + 16)}),
              (std::vector<s32>{x, 188, x + 24}));
    EXPECT_EQ(detail(sd::kFrameShown + p), 0);
  }
  // The title strip: both copies a grey opaque quad on the label page's row at v 72.
  const u32 clut = half(game_globals::text_plane0_clut);
  for (u32 c = 0; c < 2; ++c) {
    const u32 q = gear_screen() + 40 * c;
    SCOPED_TRACE(c);
    EXPECT_EQ(word(q + 4), 0x2C808080u);
    EXPECT_EQ(std::vector<s32>({shalf(q + 8), shalf(q + 10), shalf(q + 16), shalf(q + 18),
                                shalf(q + 24), shalf(q + 26), shalf(q + 32), shalf(q + 34)}),
              (std::vector<s32>{16, 32, 112, 32, 16, 45, 112, 45}));
    EXPECT_EQ(std::vector<u32>({byte(q + 12), byte(q + 13), byte(q + 20), byte(q + 21),
                                byte(q + 28), byte(q + 29), byte(q + 36), byte(q + 37)}),
              (std::vector<u32>{0, 72, 96, 72, 0, 85, 96, 85}));
    EXPECT_EQ(half(q + 14), clut);
    EXPECT_EQ(half(q + 22), 6u) << "the 4-bit page at (384, 0)";
  }
  // The title cell in the buffer the set-up drew it for, at (264, 24).
  const kit::SheetCell* title = kit::sheet_cell(kit::kGearShopTitleCell);
  const u32 cell = gear_screen() + gd::kTitleCell;
  EXPECT_EQ(shalf(cell + 8), 264 + title->x);
  EXPECT_EQ(shalf(cell + 10), 24 + title->y);
  EXPECT_EQ(byte(cell + 12), title->u);
  // The marks: cell 356 in pair 0, 357 in pair 2, and each drawn quad's rectangle as corners
  // about the screen's centre.
  const u32 marks = word(state + gs::kMemberMarks);
  const u32 b = byte(marks + 448);
  for (u32 k = 0; k < 2; ++k) {
    const s32 x = kit::kGearShopMemberMarkXValues[k];
    const u32 q = marks + 80 * 2 * k + 40 * b;
    const kit::SheetCell* mark = kit::sheet_cell(kit::kGearShopMarkCells[k]);
    EXPECT_EQ(shalf(q + 8), x);
    EXPECT_EQ(shalf(q + 10), 100);
    const u32 v = marks + 320 + 32 * 2 * k;
    EXPECT_EQ(std::vector<s32>({shalf(v), shalf(v + 2), shalf(v + 8), shalf(v + 10), shalf(v + 16),
                                shalf(v + 18), shalf(v + 24), shalf(v + 26)}),
              (std::vector<s32>{x - 160, -12, x + mark->w - 160, -12, x - 160, -12 + mark->h,
                                x + mark->w - 160, -12 + mark->h}));
  }
}

TEST_F(GearShopMain, TheStripOpensInFiveStepsOfTwoFramesTheLabelColumnAStepBehind) {
  set_up_gear(0);
  std::vector<std::pair<u32, u32>> counts;
  for (const Call& c : logged({kTagGearLists})) counts.push_back({c.args[0], c.args[1]});
  EXPECT_EQ(counts,
            (std::vector<std::pair<u32, u32>>{
                {1, 0}, {1, 0}, {2, 1}, {2, 1}, {3, 2}, {3, 2}, {4, 3}, {4, 3}, {4, 4}, {4, 4}}));
  EXPECT_EQ(frames(), kStripFrames);
  // After the last step no command is highlighted: the cursor column holds the plain cells.
  const u32 images = word(state + st::kScreenImages);
  const u32 b = byte(images + 4496);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(byte(images + 80 * k + 40 * b + 12),
              kit::sheet_cell(kit::kGearShopCommandCells[k])->u);
  }
}

TEST_F(GearShopMain, FromCommand2TheCursorStepsAndWrapsOverTheFourCommandsEachMoveRedrawnOnce) {
  open_gear(0);
  // Down to 1, up to 2 and 3, up wraps to 0, down wraps to 3; then cross.
  visit_gear(Script().after(kStripFrames, kDown).then({kUp, kUp, kUp, kNone, kDown, kCross}));
  EXPECT_EQ(firsts(kTagGearHighlight), (std::vector<u32>{1, 2, 3, 0, 3}));
  std::vector<u32> placed;
  for (const Call& c : logged({kTagGearLabelPlace})) placed.push_back(c.args[1]);
  EXPECT_EQ(placed, (std::vector<u32>{1, 2, 3, 0, 3}));
  const Call place = logged({kTagGearLabelPlace})[0];
  EXPECT_EQ(place.args[0], kit::tables::kGearShopTopLabelX);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(GearShopMain, Command0AndCrossBothLeaveAndTheLeaveWaitsForTheCameraToStop) {
  struct Case {
    const char* what;
    Script script;
    std::vector<u32> sounds;
  };
  const Case cases[] = {
      {"cross", Script().after(kStripFrames, kCross), {}},
      {"command 0", Script().after(kStripFrames, kDown).then({kDown, kCircle}), {2}},
      // Buy's only entry, then cross in its window and on the strip while the camera turns home.
      {"cross during the camera's move",
       Script()
           .after(kStripFrames, kCircle)
           .after(window_frames(2), kCircle)
           .wait(kPanelsOpenFrames + kReturnFrames)
           .then({kCross, kCross}),
       {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    open_gear(0);
    visit_gear(c.script);
    EXPECT_EQ(sounds(), c.sounds);
    // The animator is shut down only after a frame that left the camera at rest.
    const std::vector<Call> seq = log().read(memory, {kTagGearFrame, kTagAnimatorShutDown});
    const auto down = std::find_if(seq.begin(), seq.end(),
                                   [](const Call& k) { return k.tag == kTagAnimatorShutDown; });
    ASSERT_NE(down, seq.end());
    ASSERT_NE(down, seq.begin());
    EXPECT_EQ((down - 1)->args[2] >> 8 & 0xFF, 0u);
    EXPECT_EQ(down->args[0], state + gs::kColorMatrix) << "the colour matrix is still the shop's";
  }
  // In the last case the camera was still moving when cross was read.
  const std::vector<Call> f = frames_logged();
  const auto leave =
      std::find_if(f.rbegin(), f.rend(), [](const Call& k) { return k.args[0] == kCross; });
  ASSERT_NE(leave, f.rend());
  EXPECT_NE(leave->args[2] >> 8 & 0xFF, 0u);
}

TEST_F(GearShopMain, WithOneMemberCodes9And10ChangeNothingAndTheMarksStayHidden) {
  kit::Options one;
  one.party = {3, 255, 255};
  open_gear(0, one);
  visit_gear(Script()
                 .after(kStripFrames, kR1)
                 .then({kL1, kCircle})
                 .after(window_frames(2), kR1)
                 .then({kL1, kCross, kCross}));
  std::vector<Call> switches = logged({kTagSwitchMember});
  ASSERT_EQ(switches.size(), 4u);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(switches[k].args[0], k % 2 == 0 ? 0u : 1u) << "9 steps forward, 10 back";
    EXPECT_EQ(switches[k].args[2], 255u) << "refused";
  }
  EXPECT_EQ(firsts(kTagReadFiles), std::vector<u32>{3});
  EXPECT_EQ(byte(kEditedGear), 3);
  const std::vector<Call> f = frames_logged();
  ASSERT_GT(f.size(), kStripFrames);
  for (const Call& c : f) EXPECT_EQ(c.args[2] & 4, 0u) << "no marks";
}

TEST_F(GearShopMain, WithThreeMembersCodes9And10StepThroughThemOnTheStripAndInAWindow) {
  open_gear(0);
  visit_gear(Script()
                 .after(kStripFrames, kR1)
                 .wait(3)
                 .then({kL1})
                 .wait(3)
                 .then({kL1})
                 .wait(3)
                 .then({kCircle})
                 .after(window_frames(2), kR1)
                 .wait(3)
                 .then({kCross, kCross}));
  std::vector<u32> shown;
  for (const Call& c : logged({kTagSwitchMember})) shown.push_back(c.args[2]);
  EXPECT_EQ(shown, (std::vector<u32>{1, 0, 2, 0}));
  EXPECT_EQ(firsts(kTagLoadGear), (std::vector<u32>{0, 1, 0, 2, 0}));
  EXPECT_EQ(byte(kEditedGear), 0);
  EXPECT_EQ(frames_logged()[kStripFrames].args[2] & 4, 4u) << "the marks shown from the set-up on";
}

TEST_F(GearShopMain, ACommandAlwaysRestoresTheStripWhichIsRedrawnOnTheSamePlace) {
  open_gear(0);
  visit_gear(Script()
                 .after(kStripFrames, kNone)
                 .then({kCircle})  // Buy
                 .after(window_frames(2), kCross)
                 .then({kCross}));
  EXPECT_EQ(firsts(kTagGearHighlight), (std::vector<u32>{2, 4, 2})) << "window place 4 between";
  EXPECT_EQ(sounds(), std::vector<u32>{2});
  const u32 images = word(state + st::kScreenImages);
  EXPECT_EQ(byte(images + 4498), 0);
  EXPECT_EQ(byte(images + 4499), 1) << "undimmed on the next frame";
  EXPECT_EQ(shop_flag(sf::kChoiceWindow), 0);
  EXPECT_EQ(shop_flag(sf::kHighlight), 1);
  EXPECT_EQ(byte(word(state + st::kHighlight) + 347), 64);
  // The window's cancel rendered the top labels again.
  EXPECT_EQ(logged({kTagGearLabelRender}).back(),
            call_of(kTagGearLabelRender,
                    {4, state + gs::kWindowLabels, kit::tables::kGearShopTopLabelIds}));
}

TEST_F(GearShopMain, LeavingFreesEveryBlockEndsOnBuffer0AndClearsTheDebugValues) {
  for (const u32 passes : {1u, 2u}) {
    SCOPED_TRACE(passes);
    clear_log();
    open_gear(0);
    set_byte(kDebugValuesOn, 1);
    visit_gear(Script().wait(kStripFrames + passes - 1).then({kCross}));
    EXPECT_EQ(byte(kDebugValuesOn), 0);
    const std::vector<Call> f = frames_logged();
    EXPECT_EQ(f.back().args[1], 0u);
    // Two frames with the screen, the one without, then one or two until buffer 0; before them
    // the model's frame and the marks' frame.
    const auto first =
        std::find_if(f.begin(), f.end(), [](const Call& c) { return (c.args[2] & 1) == 0; });
    EXPECT_EQ(f.end() - first, passes == 1 ? 3 : 2);
    EXPECT_EQ(tag_sequence({kTagAnimatorShutDown}).size(), 1u);
    EXPECT_TRUE(logged({kTagStopBank, kTagRemoveBank}).empty()) << "the field's bank stays";
  }
}

TEST_F(GearShopMain, ADebugStartsBankIsRemovedWithTwoFramesDrawnFromLiveBlocks) {
  open_gear(0);
  set_byte(kDebugStart, 1);
  visit_gear(Script().after(kStripFrames, kCross));
  const u32 bank = word(state + st::kEffectBank);
  EXPECT_NE(bank, field_bank);
  const std::vector<Call> tail = log().read(memory, {kTagGearFrame, kTagStopBank, kTagRemoveBank});
  ASSERT_GE(tail.size(), 4u);
  const std::vector<Call> last(tail.end() - 4, tail.end());
  EXPECT_EQ(tags_of(last),
            (std::vector<u32>{kTagStopBank, kTagGearFrame, kTagRemoveBank, kTagGearFrame}));
  EXPECT_EQ(last[0].args[0], bank);
  for (const Call& c : {last[1], last[3]}) {
    EXPECT_EQ(c.args[2] & 3, 2u) << "the fade's and the background's blocks are still in use";
  }
  EXPECT_EQ(logged({kTagAddBank}), (std::vector<Call>{call_of(kTagAddBank, {bank})}));
}

// Through the real GPU device: the strip after its opening, the member marks projected through
// the view, three portrait frames and the gold panel's digits of 1,234 with the mark, as the
// frame draws them; the picture equals the golden one.
TEST_F(GearShopMain, TheStripMarksFramesAndGoldDigitsDrawWhereTheyWereLaidOut) {
  set_up_gear(0, {.digit_glyphs = true});
  data().gold = 1234;
  script({kNone, kCross});
  call(kGearRefuel, {0});
  for (u32 p = 0; p < 3; ++p) set_byte(details() + sd::kFrameShown + p, 1);
  call(menu_widgets_test::kClearOt);
  call(kGearDrawScene);
  call(menu_widgets_test::kSceneShow);
  const auto matched = qel_toolkit_testkit::match_golden(
      picture(), std::filesystem::path(MENU_ITEM_SHOP_GOLDEN) / "menu_gear_shop_strip.png",
      MENU_ITEM_SHOP_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

}  // namespace
}  // namespace menu_gear_shop_main_test
}  // namespace menu_item_shop_test
