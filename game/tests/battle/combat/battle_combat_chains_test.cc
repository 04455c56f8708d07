// The gear combo recorder over every attack level, target, button, steps taken and first step,
// against a host model of what it strikes and draws; the chain rows' calls in full for the
// level-2 chain; and the party's name row.
#include <vector>

#include "battle/global_addresses.h"
#include "battle_combat_fixture.h"
#include "mode/global_addresses.h"
#include "tests/shared/host/call_log.h"

namespace battle_combat_test {
namespace battle_combat_chains_test {
namespace {

using call_log::Call;

constexpr u32 kHudListsPointer = game_globals::battle_hud_primitive_lists,
              kUiPointer = game_globals::battle_ui;
constexpr u32 kStepTable = game_globals::battle_gear_combo_step_table,
              kImageSlots = game_globals::battle_combo_text_image_blocks,
              kDigitImages = game_globals::battle_digit_text_images;
constexpr u32 kGearCosts = kWork + 24356, kAttackLevel = game_globals::battle_gear_hud_attack_level;
constexpr u32 kPartyIds = game_globals::battle_party_character_ids,
              kSkills = game_globals::game_data + 5824, kSkillBytes = 32;
constexpr u32 kDrawingBuffer = game_globals::battle_drawing_buffer_byte;
// Offsets inside one slot's 64-byte part of the turn state: three halfword seals from 28 and the
// target's slot at 60. For slot 1 the seals lie at 92, 94 and 96 and the target at 124.
constexpr u32 kSlotBlock = 64, kCommandMasks = 28, kTargetSlot = 60;
// These offsets count from the start of the turn state, not from a slot's part: seven step bytes
// at 716 to 722, then the length at 726.
constexpr u32 kChainSteps = 716, kChainLength = 726, kStepCommand = 732, kPending = 740;
constexpr u32 kStepsTaken = 743;
constexpr u32 kCharacter = 5, kGear = 6, kMember = 1, kTarget = 4, kBuffer = 1;
// One cost for each of the fifteen options, from one digit to four, so that every width of the
// cost row gets drawn.
constexpr u16 kCosts[15] = {5, 40, 120, 1500, 7, 60, 300, 9999, 2, 33, 410, 8, 90, 700, 1};
const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// Filled in reverse, an option's index and its entry agree at 7 alone, so code that mixes the two
// up fails at the other options.
u8 step_entry(u32 i) { return static_cast<u8>(14 - i); }  // the kit's own table: learned bit 14 - i
u32 digits(u32 v) { return v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1; }

struct Setting {
  u8 level;
  bool gear_target;
  u8 button;
  u8 steps_taken;
  bool pending;
  u8 first;  // the chain's first step while pending
  u16 unlocks;
  u16 seals[3];
};

struct Outcome {
  // 0 when a pending step is struck or when the opened chain has no option to go on with,
  // otherwise 1.
  u32 result;
  u8 step_command;
  std::vector<Call> drawn;  // glyphs, the gear texts asked for, the rows placed, the frame wait
};

Call logged(u32 tag, std::initializer_list<u32> args) { return kCalls.logged(tag, args); }

// The rules of the recorder, written out.
Outcome model(const Setting& s) {
  Outcome o{1, 0, {}};
  const u32 b = s.button;
  // Below level 4 a target that is not a gear gets the button's own entry at once, with result 1
  // and nothing drawn: button 1 gives entry 13.
  if (!s.gear_target && s.level != 4) return o.step_command = step_entry(b), o;
  // As the first step against a gear, a button not below the level opens no chain: at level 2,
  // button 2 is stored as it is. With a step already taken, the same button goes on to the chain.
  if (!(s.level == 4 || b < s.level) && s.steps_taken == 0) return o.step_command = s.button, o;
  std::vector<u8> chain;
  if (s.pending) chain.push_back(s.first);
  chain.push_back(s.button);
  // Button 255 counts as 0 when options are chosen but enters the chain as 255, so it gets no
  // glyph and still takes up a column.
  const u32 bb = b == 255 ? 0 : b;
  // Options 3 to 11 belong to the nine pairs of first step and button, 12 to 14 to level 4. First
  // step 1 followed by button 0 gives 3 * 1 + 3 + 0 = 6.
  const u32 i = s.level == 4 ? 12 + bb : s.pending ? 3 * s.first + 3 + bb : 3 * bb + 3;
  u32 glyphs = 0;
  auto glyph = [&](u32 cell, u32 x, u32 y) {
    o.drawn.push_back(logged(kTagGlyph, {cell, 22080 + 80 * glyphs, x, y}));
    // The count moves by two for each glyph, which puts the next one 160 bytes on.
    glyphs += 2;
  };
  // A shown option asks for its name and places two quads, name and cost. Two rows share one name
  // image, hence 120 * (r / 2): rows 0 and 1 read from 0, row 2 from 120. Each cost has 32 to
  // itself, room for four digits of 8.
  auto row = [&](u32 r, u32 col, u32 index) {
    o.drawn.push_back(logged(kTagResource, {28 + kGear, step_entry(index)}));
    o.drawn.push_back(logged(kTagPlaceRow, {21840 + 80 * r + 40 * kBuffer, 150 + 16 * col + 4 * r,
                                            200 - 16 * r, 120 * (r / 2), 26, kRenderedWidth}));
    o.drawn.push_back(
        logged(kTagPlaceRow, {23680 + 80 * r + 40 * kBuffer, 250 + 16 * col + 4 * r, 200 - 16 * r,
                              120 + 32 * r, 0, 8 * digits(kCosts[index])}));
    return r + 1;
  };
  const u32 cells[3] = {94, 95, 93};
  for (u32 j = 0; j < chain.size(); ++j) {
    if (chain[j] <= 2) glyph(cells[chain[j]], 128 + 16 * j, 208);
  }
  const u32 n = static_cast<u32>(chain.size());
  // A pending step draws its single option in row 0 whatever the unlocks and seals say.
  if (s.pending) {
    row(0, n - 1, i);
    o.step_command = step_entry(i);
    o.result = 0;
  } else {
    o.step_command = s.button;
    const u32 first = s.level == 4 ? 12 : 3 * bb + 3;
    u32 r = 0;
    bool on = false;
    for (u32 col = 0; col < 3; ++col) {
      const bool known = (s.unlocks >> step_entry(first + col)) & 1;
      // The first option counts once it is learned, before its seal is looked at: learned but
      // sealed, it gives result 1 without a row. The other two must be both learned and unsealed.
      if (col == 0 && known) on = true;
      if (!known || s.seals[col] != 0) continue;
      if (col == 0) {
        glyph(8, 128 + 16 * n, 208);
        r = row(0, n - 1, first);
      } else {
        // Since r counts drawn rows, a hidden option leaves no gap: with the first one sealed, the
        // second is drawn in row 0, its glyph at y 208.
        glyph(col == 1 ? 9 : 7, 128 + 4 * col + 16 * n, 208 - 16 * r);
        r = row(r, n, first + col);
        on = true;
      }
    }
    o.result = on ? 1 : 0;
  }
  // A chain ends in one frame wait even when no row was drawn, so a non-empty list tells the test
  // that the chain path was taken.
  o.drawn.push_back(logged(kTagWaitFrame, {}));
  return o;
}

class Chains : public BattleCombat {
 protected:
  void SetUp() override {
    BattleCombat::SetUp();
    set(kHudListsPointer, kHudLists);
    set(kUiPointer, kUiBlock);
    set(kDrawingBuffer, kBuffer);
    for (u32 i = 0; i < 15; ++i) memory[kStepTable + i] = step_entry(i);
    for (u32 i = 0; i < 15; ++i) set_half(kGearCosts + 2 * i, kCosts[i]);
    // The images lie 0x100 apart, so an upload's address tells its digit: 0x80150300 is a 3.
    for (u32 d = 0; d < 10; ++d) set(kDigitImages + 4 * d, 0x80150000 + 0x100 * d);
    memory[kPartyIds + kMember] = kCharacter;
    memory[record(kMember) + 160] = kGear;
  }
  void arrange(const Setting& s) {
    std::memset(memory + kTurnStateBlock, 0, 760);
    // The three counters start at 9, so the counts expected later (3, 8 and 3) come out only if
    // the recorder resets them.
    std::memset(memory + kHudLists + 23936, 9, 3);
    memory[kAttackLevel] = s.level;
    memory[kTurnStateBlock + kSlotBlock * kMember + kTargetSlot] = kTarget;
    for (u32 k = 0; k < 3; ++k) {
      set_half(kTurnStateBlock + kSlotBlock * kMember + kCommandMasks + 2 * k, s.seals[k]);
    }
    memory[record(kTarget) + 346] = s.gear_target ? 0x80 : 0;
    memory[kTurnStateBlock + kStepsTaken] = s.steps_taken;
    memory[kTurnStateBlock + kPending] = s.pending ? 1 : 0;
    // 255 marks an empty place; the zeros left by the memset would read as steps of button 0.
    for (u32 i = 0; i < 7; ++i) memory[kTurnStateBlock + kChainSteps + i] = 255;
    if (s.pending) memory[kTurnStateBlock + kChainSteps] = s.first;
    memory[kTurnStateBlock + kChainLength] = s.pending ? 1 : 0;
    set_half(kSkills + kSkillBytes * kCharacter + 4, s.unlocks);
    memory[kUiBlock + 168] = 0;
    set(kLog, 0);
  }
};

TEST_F(Chains, TheRecorderOverEveryLevelTargetButtonAndFirstStep) {
  // 0x0924: every row's first option alone.
  const u16 unlocks[] = {0x0000, 0x7FFF, 0x5555, 0x2AAA, 0x0400, 0x0924};
  const u16 seal_sets[][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 4}, {8, 0, 0}};
  u32 chains = 0;
  for (u8 level = 0; level <= 4; ++level) {
    for (const bool gear_target : {false, true}) {
      std::vector<u8> buttons = {0, 1, 2};
      // Below level 4 the model has no entry for 255: step_entry would wrap round to 15, one past
      // the table.
      if (level == 4) buttons.push_back(255);
      for (const u8 button : buttons) {
        for (const u8 steps : {u8(0), u8(1)}) {
          for (const bool pending : {false, true}) {
            for (const u8 first : {u8(0), u8(1), u8(2)}) {
              // The first step matters only while pending, so the other settings run once instead
              // of three times.
              if (!pending && first != 0) continue;
              for (const u16 unlock : unlocks) {
                for (const auto& seals : seal_sets) {
                  const Setting s{level,   gear_target, button, steps,
                                  pending, first,       unlock, {seals[0], seals[1], seals[2]}};
                  SCOPED_TRACE(testing::Message()
                               << "level " << +level << " gear " << gear_target << " button "
                               << +button << " steps " << +steps << " pending " << pending
                               << " first " << +first << " unlocks " << unlock << " seals "
                               << seals[0] << seals[1] << seals[2]);
                  arrange(s);
                  const Outcome want = model(s);
                  ASSERT_EQ(BattleCombat::call(kRecordGearStep, {button, kMember}), want.result);
                  ASSERT_EQ(memory[kTurnStateBlock + kStepCommand], want.step_command);
                  ASSERT_EQ(
                      kCalls.read(memory, {kTagGlyph, kTagResource, kTagPlaceRow, kTagWaitFrame}),
                      want.drawn);
                  const bool drew = !want.drawn.empty();
                  chains += drew;
                  ASSERT_EQ(memory[kUiBlock + 168], drew ? 1 : 0);
                  // A chain takes three images and gives three back, however many rows it shows.
                  ASSERT_EQ(kCalls.read(memory, {kTagAllocImage}).size(), drew ? 3u : 0u);
                  ASSERT_EQ(kCalls.read(memory, {kTagFreeImage}).size(), drew ? 3u : 0u);
                }
              }
            }
          }
        }
      }
    }
  }
  // The model takes the chain path in 136 * 24 = 3264 of these settings; the floor guards against
  // a loop that passes on the early returns alone.
  EXPECT_GT(chains, 200u);
}

TEST_F(Chains, LevelTwoAgainstAGearOnButtonOneThenItsFollowUp) {
  const Setting s{2, true, 1, 0, false, 0, 0x7FFF, {0, 0, 0}};
  arrange(s);
  EXPECT_EQ(BattleCombat::call(kRecordGearStep, {1, kMember}), 1u);
  EXPECT_EQ(memory[kTurnStateBlock + kStepCommand], 1);
  EXPECT_EQ(memory[kTurnStateBlock + kChainLength], 1);
  EXPECT_EQ(memory[kTurnStateBlock + kChainSteps], 1);
  // Rows of options 6, 7 and 8: each its quads, text, render into its pair's image, upload and
  // cost digits; the list's counters and marks; the images allocated and freed.
  const auto images = kCalls.read(memory, {kTagAllocImage});
  ASSERT_EQ(images.size(), 3u);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(images[k].args[0], 30u);
    EXPECT_EQ(word(kImageSlots + 4 * k), images[k].args[1]);
  }
  const auto renders = kCalls.read(memory, {kTagRender});
  ASSERT_EQ(renders.size(), 3u);
  // Rows 0 and 1 are rendered into the two halves of the first image, row 2 into the first half of
  // the second.
  const u32 rendered_into[] = {images[0].args[1], images[0].args[1], images[1].args[1]};
  for (u32 r = 0; r < 3; ++r) {
    EXPECT_EQ(renders[r].args[1], rendered_into[r]) << r;
    EXPECT_EQ(renders[r].args[2], 27u);
    EXPECT_EQ(renders[r].args[3], r % 2);
  }
  const auto loads = kCalls.read(memory, {kTagLoadImage});
  ASSERT_EQ(loads.size(), 3u);
  // Row 2 opens the second pair, loaded at x 990 and read at the texture offset 120 that the model
  // gives it.
  EXPECT_EQ(loads[2], logged(kTagLoadImage, {990, 26, 30, 13, images[1].args[1]}));
  // The costs 300, 9999 and 2: their digits from x 990 + 8 x row, two apart.
  const auto uploads = kCalls.read(memory, {kTagUploadDigit});
  // Uploads 0 to 2 belong to the first cost, 3 to 6 to the second and 7 to the third. Four digits
  // two apart fill the whole 8 between rows.
  ASSERT_EQ(uploads.size(), 3u + 4u + 1u);
  EXPECT_EQ(uploads[0], logged(kTagUploadDigit, {990, 0, 6, 13, 0x80150300}));
  EXPECT_EQ(uploads[2], logged(kTagUploadDigit, {994, 0, 6, 13, 0x80150000}));
  EXPECT_EQ(uploads[3], logged(kTagUploadDigit, {998, 0, 6, 13, 0x80150900}));
  EXPECT_EQ(uploads[6], logged(kTagUploadDigit, {1004, 0, 6, 13, 0x80150900}));
  EXPECT_EQ(uploads[7], logged(kTagUploadDigit, {1006, 0, 6, 13, 0x80150200}));
  EXPECT_EQ(memory[kHudLists + 23936], 3);
  // Four glyphs, the button's own and one for each option, each counted twice.
  EXPECT_EQ(memory[kHudLists + 23937], 4 * 2);
  EXPECT_EQ(memory[kHudLists + 23938], 3);
  for (u32 g = 0; g < 3; ++g) EXPECT_EQ(memory[kHudLists + 23951 + g], kBuffer);
  const auto freed = kCalls.read(memory, {kTagFreeImage});
  ASSERT_EQ(freed.size(), 3u);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(freed[k].args[0], images[k].args[1]);

  // The follow-up on button 0 shows option 6 and strikes its step.
  set(kLog, 0);
  // The chain still holds button 1 from the first call, as arrange is not run again, so button 0
  // now leads to option 6 and entry 8.
  memory[kTurnStateBlock + kPending] = 1;
  EXPECT_EQ(BattleCombat::call(kRecordGearStep, {0, kMember}), 0u);
  EXPECT_EQ(memory[kTurnStateBlock + kStepCommand], step_entry(6));
  EXPECT_EQ(memory[kTurnStateBlock + kChainLength], 2);
  const auto rows = kCalls.read(memory, {kTagResource});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], logged(kTagResource, {28 + kGear, step_entry(6)}));
}

TEST_F(Chains, ThePartysNameRow) {
  memory[kPartyIds + 2] = 7;
  set(kImageSlots + 4, 0x801A1400);
  set(kLog, 0);
  memory[kHudLists + 23936] = 4;
  // Row 3 is the second of its pair, so it uses offset 120 and half 1. Its number also moves the
  // quad 12 to the right and 48 up, and the result is the next row, 4.
  EXPECT_EQ(BattleCombat::call(kAddName, {2, 3, 2, 11, kImageSlots + 4, 1}), 4u);
  const std::vector<Call> want = {
      logged(kTagInitQuads, {21840 + 80 * 3, 1, 3}),
      logged(kTagSystemResource, {7, 11}),
      logged(kTagRender, {0x80160000 + 0x700 + 11, 0x801A1400, 27, 1}),
      logged(kTagLoadImage, {990, 26, 30, 13, 0x801A1400}),
      logged(kTagPlaceRow,
             {21840 + 80 * 3 + 40, 96 + 16 + 32 + 12, 200 - 48, 120, 26, kRenderedWidth}),
  };
  // No tag filter here: a further call of another kind would fail the comparison too.
  EXPECT_EQ(kCalls.read(memory), want);
  EXPECT_EQ(memory[kHudLists + 23936], 5);
}

}  // namespace
}  // namespace battle_combat_chains_test
}  // namespace battle_combat_test
