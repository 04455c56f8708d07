// The member change screen's main routine on the kit's menu data: the candidates, the status
// panels with a frame before each candidate's, the cursor's moves, picks and exchanges with their
// refusals, and the exit that writes the party back packed, with the heap as it was.
#include <gtest/gtest.h>

#include "menu_screens_fixture.h"

namespace menu_screens_test {
namespace menu_screens_member_change_test {
namespace {

// Runs the whole member change routine once for each scripted visit and judges it from outside:
// the party left in the game data, the sounds in order, and the logged panels, markers and frames.
// A test places the game data first, changes members or locks next, and only then visits, because
// starting writes a fresh image over them. The script hands one action to each frame, and the
// frames of a rebuild use up actions too, so the idle entries after an exchange must match the
// number of candidates shown.
enum : u8 { kRight = 0, kDown = 1, kLeft = 2, kUp = 3, kCircle = 4, kCross = 5, kNone = 8 };

// One bit for each character number: 0, 2 and 3 give 1 + 4 + 8 = 13.
u16 bits(std::initializer_list<u32> characters) {
  u16 b = 0;
  for (const u32 c : characters) b = static_cast<u16>(b | 1u << c);
  return b;
}

class MemberChangeTest : public MenuScreensVisitTest {
 protected:
  // The party and the present members (joined and available).
  void begin(std::array<u8, 3> party, u16 present) {
    start(1, {.party = party});
    // The same mask goes to joined and available, so no character here is one without the other.
    set_members(present, present);
  }
  void visit(const std::vector<u8>& actions) {
    script(actions);
    run(kMemberChangeMain);
    // A count short of the script means the screen left early, which would make the sounds and the
    // party compared afterwards misleading.
    EXPECT_EQ(actions_taken(), actions.size()) << "the screen was left at the script's end";
  }
  std::vector<u8> party() { return {game_data().party, game_data().party + 3}; }
  // The characters whose status panels were built, in order.
  std::vector<u32> panels_built() const {
    std::vector<u32> out;
    for (const call_log::Call& c : logged({kTagStatusPanel})) out.push_back(c.args[1]);
    return out;
  }
};

TEST_F(MemberChangeTest, PartySlotOneAndCandidateRowTwoChangePlaces) {
  begin({0, 1, 2}, bits({0, 1, 2, 3, 4, 5, 6}));
  // Candidates 3, 4, 5, 6: the exchange's rebuild runs four frames, the last one's action counts.
  visit({kDown, kCircle, kDown, kDown, kCircle, kNone, kNone, kNone, kNone, kCross});
  // The first circle picks slot 1 and moves the cursor to the candidates' row 0; two downs reach
  // row 2, character 5, and the second circle exchanges it with 1.
  EXPECT_EQ(party(), std::vector<u8>({0, 5, 2}));
  EXPECT_EQ(sounds(), std::vector<u32>({1, 2, 1, 1, 2, 3}));
  // Three party panels and four candidates are built at entry, then all seven again. Character 1
  // takes over row 2 from 5, so the candidates are not sorted anew.
  EXPECT_EQ(panels_built(), std::vector<u32>({0, 1, 2, 3, 4, 5, 6, 0, 5, 2, 3, 4, 1, 6}));
  std::vector<call_log::Call> picks;
  for (const call_log::Call& c : logged({kTagMarker})) {
    // The third argument tells a marker drawn with a pick; the first two are the side and the row,
    // so only slot 1 on the party side is expected.
    if (c.args[2] == 1) picks.push_back(c);
  }
  EXPECT_EQ(picks, std::vector<call_log::Call>({log().logged(kTagMarker, {0, 1, 1})}));
}

TEST_F(MemberChangeTest, EveryCandidatesPanelIsBuiltAfterAFrameOfItsOwn) {
  begin({0, 255, 2}, bits({0, 2, 3, 4}));
  visit({kCross});
  const auto all = log().read(memory, {kTagFrame, kTagStatusPanel, kTagStatusPlace});
  // The party's two panels without frames between them, then a frame before each candidate's.
  std::vector<u32> tags;
  // Frames from the opening are skipped by starting at the first panel built. Ten entries cover
  // two party panels and two candidates: 2 * 2 + 2 * 3.
  const auto first = std::find_if(all.begin(), all.end(),
                                  [](const call_log::Call& c) { return c.tag == kTagStatusPanel; });
  for (auto it = first; it != all.end() && tags.size() < 10; ++it) tags.push_back(it->tag);
  EXPECT_EQ(tags, (std::vector<u32>{kTagStatusPanel, kTagStatusPlace, kTagStatusPanel,
                                    kTagStatusPlace, kTagFrame, kTagStatusPanel, kTagStatusPlace,
                                    kTagFrame, kTagStatusPanel, kTagStatusPlace}));
  const auto places = logged({kTagStatusPlace});
  EXPECT_EQ(places[0], log().logged(kTagStatusPlace, {kit::tables::kMemberChangePartyPanelX,
                                                      kit::tables::kMemberChangePartyPanelY, 56}));
  EXPECT_EQ(places[2], log().logged(kTagStatusPlace, {kit::tables::kMemberChangeMemberPanelX,
                                                      kit::tables::kMemberChangeMemberPanelY, 32}));
  // The fourth panel built is character 4, the second candidate, and it uses the second of the
  // reserve panels.
  EXPECT_EQ(logged({kTagStatusPanel})[3],
            log().logged(kTagStatusPanel, {word(state + st::kReservePanels + 4), 4, 1}));
}

TEST_F(MemberChangeTest, LockedMembersChangeSidesFromNeitherSide) {
  struct Case {
    u16 locked;
    std::vector<u8> actions;
    std::vector<u8> party;
    std::vector<u32> sounds;
    const char* what;
  };
  // Candidates 3, 4: the rebuild after an exchange runs two frames.
  const Case cases[] = {
      {bits({1}),
       {kDown, kCircle, kCircle, kCross, kCross},
       {0, 1, 2},
       {1, 2, 4, 3, 3},
       "a locked party member picked first"},
      {bits({1}),
       {kRight, kCircle, kLeft, kDown, kCircle, kCross, kCross},
       {0, 1, 2},
       {1, 2, 1, 4, 3, 3},
       "a locked party member picked second"},
      {bits({3}),
       {kDown, kCircle, kCircle, kCross, kCross},
       {0, 1, 2},
       {1, 2, 4, 3, 3},
       "a locked candidate"},
      {bits({3}),
       {kDown, kCircle, kDown, kCircle, kNone, kNone, kCross},
       {0, 4, 2},
       {1, 2, 1, 2, 3},
       "an unlocked pair beside them"},
  };
  // Picking a locked member is accepted with sound 2; the refusal, sound 4, comes only at the
  // second circle, when the exchange is tried. The pick then still stands, so it takes one cross
  // to drop it and another to leave.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    begin({0, 1, 2}, bits({0, 1, 2, 3, 4}));
    // The mask is stored low byte first, after the fresh image is in place: character 3 gives the
    // bytes 8 and 0.
    reinterpret_cast<u8*>(&game_data())[kLockedOffset] = static_cast<u8>(c.locked);
    reinterpret_cast<u8*>(&game_data())[kLockedOffset + 1] = static_cast<u8>(c.locked >> 8);
    visit(c.actions);
    EXPECT_EQ(party(), c.party);
    EXPECT_EQ(sounds(), c.sounds);
  }
}

TEST_F(MemberChangeTest, AnEmptySlotOrRowIsRefusedWithSound4AndThePickStays) {
  struct Case {
    std::array<u8, 3> party;
    std::vector<u8> actions;
    std::vector<u8> after;
    std::vector<u32> sounds;
    const char* what;
  };
  // Present: 0, 2, 3, 4; candidates 3, 4 (and 1 while slot 1 is empty).
  const Case cases[] = {
      {{0, 255, 2},
       {kDown, kCircle, kCircle, kCross, kCross},
       {0, 2, 255},
       {1, 2, 4, 3, 3},
       "an empty party slot"},
      {{0, 1, 2},
       {kCircle, kDown, kDown, kCircle, kUp, kCircle, kNone, kNone, kCross},
       {4, 1, 2},
       {2, 1, 1, 4, 1, 2, 3},
       "an empty candidate row, then the row above it"},
      {{0, 1, 2},
       {kRight, kDown, kDown, kCircle, kLeft, kCircle, kCross, kCross},
       {0, 1, 2},
       {1, 1, 1, 2, 4, 3, 3},
       "an empty candidate row picked first"},
  };
  // An empty place can be picked like a full one and is refused only as half of an exchange. In
  // the second case the refused pick is kept, so moving up to row 1 and pressing circle still
  // exchanges slot 0 with character 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    begin(c.party, bits({0, 1, 2, 3, 4}));
    visit(c.actions);
    EXPECT_EQ(party(), c.after);
    EXPECT_EQ(sounds(), c.sounds);
  }
}

TEST_F(MemberChangeTest, TheExitPacksThePartyAndAnEntryPastTheMembersCountsAsEmpty) {
  struct Case {
    std::array<u8, 3> party;
    u16 present;
    std::vector<u8> after;
  };
  // Dropped and empty entries close up towards slot 0 in their old order, and 255 fills the rest.
  // Present members outside the party are not drawn in: the last case stays empty although 4 is
  // there.
  const Case cases[] = {
      {{255, 4, 7}, bits({4, 7}), {4, 7, 255}},
      {{3, 4, 7}, bits({4, 7}), {4, 7, 255}},  // 3 is not present: dropped at entry
      {{20, 255, 7}, bits({4, 7}), {7, 255, 255}},
      {{4, 254, 16}, bits({4, 7}), {4, 255, 255}},
      {{255, 255, 255}, bits({4}), {255, 255, 255}},
  };
  for (const Case& c : cases) {
    clear_log();
    start(1, {.party = {255, 255, 255}});
    set_members(c.present, c.present);
    for (u32 s = 0; s < 3; ++s) {
      game_data().party[s] = c.party[s];
      // What lies past the present members' table, were it read, would say present.
      if (c.party[s] >= 16 && c.party[s] != 255) {
        // For entry 20 this sets the byte at 780 + 20 = 800. A lookup without a range check would
        // then keep 20 in the party and the comparison would fail.
        set_byte(state + st::kMemberAvailable + c.party[s], 1);
      }
    }
    visit({kCross});
    EXPECT_EQ(party(), c.after) << int(c.party[0]) << " " << int(c.party[1]);
  }
}

TEST_F(MemberChangeTest, RightAndLeftAreIgnoredWhilePickedOrOnTheirSideAlready) {
  begin({0, 1, 2}, bits({0, 1, 2, 3, 4}));
  // Left on the party side, right after a pick (the cursor on the candidates), left while
  // picked: all silent; the exchange then takes candidate row 0.
  visit(
      {kLeft, kCircle, kRight, kLeft, kCircle, kNone, kNone, kRight, kRight, kLeft, kLeft, kCross});
  // Candidates 3 and 4 need two idle frames after the exchange, which leaves the cursor on the
  // candidate side.
  EXPECT_EQ(party(), std::vector<u8>({3, 1, 2}));
  // Both rights after the exchange are therefore silent, the first left plays the only sound 1,
  // and the second left is silent again.
  EXPECT_EQ(sounds(), std::vector<u32>({2, 2, 1, 3}));
  const auto markers = logged({kTagMarker});
  EXPECT_EQ(markers.back(), log().logged(kTagMarker, {0, 0, 0})) << "back on the party side";
}

TEST_F(MemberChangeTest, TheSeventhCandidateIsNeitherShownNorReachable) {
  // Characters 3 to 10 make eight candidates for six rows, so 9 and 10 are left without a panel.
  begin({0, 1, 2}, bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  std::vector<u8> actions = {kRight};
  for (int k = 0; k < 7; ++k) actions.push_back(kDown);
  actions.push_back(kCircle);
  for (const u8 a : {kCircle, kNone, kNone, kNone, kNone, kNone, kNone, kCross}) {
    actions.push_back(a);
  }
  visit(actions);
  EXPECT_EQ(party(), std::vector<u8>({8, 1, 2})) << "row 5 holds candidate 8";
  // The first nine are the party and rows 0 to 5; the rebuild gives nine more, with 0 now in row 5
  // where 8 was.
  const std::vector<u32> built = panels_built();
  EXPECT_EQ(std::vector<u32>(built.begin(), built.begin() + 9),
            std::vector<u32>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(built.size(), 18u);
  EXPECT_EQ(std::vector<u32>(built.begin() + 9, built.end()),
            std::vector<u32>({8, 1, 2, 3, 4, 5, 6, 7, 0}));
  std::vector<u32> expected_sounds(8, 1);
  // One right and seven downs make the eight 1s, though only five of the downs move the cursor.
  for (const u32 s : {2u, 2u, 3u}) expected_sounds.push_back(s);
  EXPECT_EQ(sounds(), expected_sounds) << "down at row 5 still sounds";
}

TEST_F(MemberChangeTest, CrossDropsAPickAndASecondCrossLeaves) {
  begin({0, 1, 2}, bits({0, 1, 2, 3}));
  // The first cross drops the pick made on slot 0, the second the pick made on the candidates, and
  // the third finds nothing picked and leaves.
  visit({kCircle, kCross, kCircle, kCross, kCross});
  EXPECT_EQ(party(), std::vector<u8>({0, 1, 2}));
  EXPECT_EQ(sounds(), std::vector<u32>({2, 3, 2, 3, 3}));
  const auto markers = logged({kTagMarker});
  // The second pick is on the candidate side's row 0: the cursor stayed where the drop left it.
  const call_log::Call second_pick = log().logged(kTagMarker, {1, 0, 1});
  EXPECT_NE(std::find(markers.begin(), markers.end(), second_pick), markers.end());
}

TEST_F(MemberChangeTest, TheSetUpOpensPanel2AndRendersTheNamesInPairs) {
  begin({0, 1, 2}, bits({0, 1, 2}));
  // Set after begin, which clears this byte when it starts the visit.
  set_byte(kDebugStart, 1);
  visit({kCross});
  EXPECT_EQ(logged({kTagPanelOpen, kTagPanelSize}),
            (std::vector<call_log::Call>{log().logged(kTagPanelOpen, {2, 120, 6}),
                                         log().logged(kTagPanelSize, {184, 200, 0})}));
  std::vector<call_log::Call> names;
  // Six calls at 0, 2, 4 and so on to 10 cover twelve names, though only three members are
  // present.
  for (u32 k = 0; k < 6; ++k) names.push_back(log().logged(kTagNameImage, {2 * k, 2 * k}));
  EXPECT_EQ(logged({kTagNameImage}), names);
  EXPECT_EQ(
      logged({kTagLabelPairs}),
      std::vector<call_log::Call>({log().logged(
          kTagLabelPairs, {state + ms::kStartLabels, kit::tables::kMemberChangeCommandLabelIds})}));
  // The same bank must be added, stopped and then removed, in that order; the address is read from
  // the field's own word after the visit.
  const u32 bank = word(kSoundEffectBank);
  EXPECT_EQ(logged({kTagAddBank, kTagStopBank, kTagRemoveBank}),
            (std::vector<call_log::Call>{log().logged(kTagAddBank, {bank}),
                                         log().logged(kTagStopBank, {bank}),
                                         log().logged(kTagRemoveBank, {bank})}));
  EXPECT_EQ(frames_logged().back().args[1], 0u) << "the close ends on buffer 0";
}

TEST_F(MemberChangeTest, TheCardStateGetsTheSaveHeaderWithoutAProductCode) {
  begin({0, 1, 2}, bits({0, 1, 2}));
  visit({kCross});
  // The header is read from the card state's block after the close has freed it, so this check has
  // to come before anything else allocates.
  expect_save_header();
  EXPECT_EQ(product_code(), "");
}

}  // namespace
}  // namespace menu_screens_member_change_test
}  // namespace menu_screens_test
