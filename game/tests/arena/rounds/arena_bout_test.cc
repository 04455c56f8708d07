// The bout update's edge cases: the frame skip, Start at countdown 20 and 19, a missing pad on
// either port, Start on port 1 against the computer, a double knock-out, the clock's limit, the
// banners of a match and of practice, the progress bits, the outcome codes, and the story
// ending (once, its flash level, its fade to outcome 127).
#include "arena_rounds_fixture.h"

namespace arena_rounds_test {
namespace {

constexpr u16 kStart = 0x800, kAttack = 0x20;

// Each test starts from a freshly started round of match kind 1, with the second fighter alone on
// the computer. Several tests call SetUp() again for each case, so that nothing one case leaves
// behind reaches the next.
class Bout : public Rounds {
 protected:
  void SetUp() override {
    Rounds::SetUp();
    round_start();
    set(g::arena_mode_match_kind, 1);
    set_byte(kComputerFirst, 0);
    set_byte(kComputerSecond, 1);
    set(g::arena_bout_match_number, 3);
  }
  // The fight under way at countdown c.
  void fighting(s32 c) {
    set(g::arena_bout_countdown_timer, static_cast<u32>(c));
    set_byte(g::arena_bout_running, 1);
  }
  // Lists the first argument of each call that opens a pause, in call order. frame() starts the
  // log afresh, so this covers the last frame alone.
  std::vector<u32> pauses() const {
    std::vector<u32> out;
    for (const auto& l : bout_log(kOpenPause)) out.push_back(l.a);
    return out;
  }
  void knock_out(u32 a) { set_flags(flags(a) | kKnockedOut, a); }
};

TEST_F(Bout, FrameSkipProcessesOneCallInTwo) {
  set_byte(kFrameRate, 1);
  std::vector<u32> counts, slots;
  for (u32 call_no = 0; call_no < 8; ++call_no) {
    frame();
    counts.push_back(word(g::arena_bout_frame_count));
    slots.push_back(byte(g::arena_actor_pose_ring_index));
  }
  // Calls 1, 3, 5 and 7 are processed and the ones between leave both counters as they are. The
  // four processed calls also fit the 86 below, as a countdown from 90 that falls by one each
  // time.
  EXPECT_EQ(counts, (std::vector<u32>{1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(slots, (std::vector<u32>{1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(sword(g::arena_bout_countdown_timer), 86);
  // The ring index has moved on to 4, while the pointers still name entry 3, the one the fourth
  // processed call used. An entry takes 12 bytes.
  EXPECT_EQ(word(FIELD(pose)), kActor + actor_more::ring + 12 * 3);
  EXPECT_EQ(word(OTHER(move)), kOther + actor_more::ring + 12 * 3);
}

TEST_F(Bout, StartPausesFromCountdown19DownOutsideTheStoryBout) {
  struct Case {
    s32 countdown;
    u8 special;
    std::vector<u32> opened;
  } cases[] = {{20, 0, {}}, {19, 0, {1}}, {0, 0, {1}}, {19, 1, {}}};
  for (const auto& c : cases) {
    SetUp();
    set_byte(g::arena_bout_special_rules, c.special);
    set_byte(g::arena_menu_pad_port, 7);
    fighting(c.countdown);
    one_state(kStart);
    frame();
    EXPECT_EQ(pauses(), c.opened) << c.countdown << " " << int(c.special);
    // This holds for both cases at 19: under the story rules no pause opens, yet the 7 still gives
    // way to 0.
    if (c.countdown == 19) {
      EXPECT_EQ(byte(g::arena_menu_pad_port), 0u);
    }
  }
  // Practice opens the practice page.
  SetUp();
  set(g::arena_mode_match_kind, 4);
  fighting(0);
  one_state(kStart);
  frame();
  EXPECT_EQ(pauses(), std::vector<u32>{2});
}

TEST_F(Bout, AMissingPadPausesByPortAndMatchKind) {
  struct Case {
    s32 kind0, kind1, match;
    std::vector<u32> opened;
    u32 side;
  } cases[] = {{0, 1, 1, {1}, 0}, {0, 1, 2, {1}, 0}, {1, 0, 1, {}, 9}, {1, 0, 2, {1}, 1}};
  for (const auto& c : cases) {
    SetUp();
    // The second fighter is off the computer in all four cases, so the match kind alone decides
    // about a pad missing on port 1: kind 1 ignores it and leaves the 9 in place, kind 2 pauses
    // for side 1.
    set_byte(kComputerSecond, 0);
    set(g::arena_mode_match_kind, static_cast<u32>(c.match));
    set(kPadKinds, static_cast<u32>(c.kind0));
    set(kPadKinds + 4, static_cast<u32>(c.kind1));
    set_byte(g::arena_menu_pad_port, 9);
    fighting(0);
    one_state();
    frame();
    EXPECT_EQ(pauses(), c.opened) << c.kind0 << c.kind1 << " match " << c.match;
    EXPECT_EQ(byte(g::arena_menu_pad_port), c.side);
  }
}

TEST_F(Bout, StartOnPortOneAgainstTheComputerOpensNothingButThePadsAreRead) {
  fighting(0);
  pads({{kAttack, kAttack, kStart, 0}});
  frame();
  EXPECT_TRUE(pauses().empty());
  // The first fighter took its attack from the same state.
  EXPECT_EQ(word(FIELD(unk1660)), 1u);
}

TEST_F(Bout, DoubleKnockOutIsADrawGame) {
  fighting(0);
  knock_out(kActor);
  knock_out(kOther);
  one_state();
  frame();
  // 2 stands for neither side. A draw also leaves the outcome byte at 0 and both fighters' unkF2
  // at 0, where a win gives the winner 1.
  EXPECT_EQ(word(g::arena_bout_winner_side), 2u);
  EXPECT_EQ(word(g::arena_bout_draw_count), 1u);
  EXPECT_EQ(byte(g::arena_bout_running), 0u);
  EXPECT_EQ(byte(g::mode_arena_bout_outcome), 0u);
  u32 drawn = 0;
  std::vector<u32> states;
  for (u32 f = 0; f < 70; ++f) {
    frame();
    if (banners() == "DRAW GAME|") ++drawn;
    // Packs the loop's frame, counted from 0, and the state asked for into one number: state 2 on
    // frame 61 becomes 61002.
    for (const auto& l : bout_log(kSetState)) states.push_back(l.a + 1000 * f);
  }
  // The banner from the frame after the knock-out on; the 62nd asks for state 2 (and every
  // later one again, since here no mode state takes over).
  EXPECT_EQ(drawn, 70u);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), 61u * 1000 + 2);
  EXPECT_EQ(shalf(kActor + actor_more::unkF2), 0);
  EXPECT_EQ(shalf(kOther + actor_more::unkF2), 0);
}

TEST_F(Bout, TheClockHoldsAt179999) {
  fighting(0);
  set(g::arena_mode_match_time, 179998);
  // Without a limit three frames would carry the clock from 179998 to 180001. The first reaches
  // 179999, and the other two show that it neither passes the limit nor wraps.
  for (u32 f = 0; f < 3; ++f) {
    one_state();
    frame();
  }
  EXPECT_EQ(word(g::arena_mode_match_time), 179999u);
}

TEST_F(Bout, CountdownBannersOfAMatchAndOfPractice) {
  struct Case {
    s32 kind;
    u8 rubber;
    std::vector<std::pair<s32, std::string>> lines;
  } cases[] = {
      {1,
       0,
       {{90, "ROUND 3|"},
        {60, "ROUND 3|"},
        {59, "READY|"},
        {30, "READY|"},
        {29, "FIGHT!!|"},
        {1, "FIGHT!!|"},
        {0, ""}}},
      {1,
       1,
       {{60, "ROUND 3||RUBBER BAND BATTLE|"},
        {30, "READY||RUBBER BAND BATTLE|"},
        {29, "FIGHT!!|"}}},
      {4, 1, {{90, "PRACTICE||RUBBER BAND MODE|"}, {59, "START||RUBBER BAND MODE|"}, {29, ""}}},
  };
  for (const auto& c : cases) {
    // The countdowns sit on both sides of each change of banner: 60 and 59, 30 and 29, 1 and 0.
    // The rubber band line goes with the first two banners and is gone at 29.
    for (const auto& [countdown, text] : c.lines) {
      SetUp();
      set(g::arena_mode_match_kind, static_cast<u32>(c.kind));
      set_byte(g::arena_bout_rubber_band, c.rubber);
      set(g::arena_bout_countdown_timer, static_cast<u32>(countdown));
      frame();
      EXPECT_EQ(banners(), text) << c.kind << " at " << countdown;
      // A frame raises the running byte for countdowns 29 to 1. At 0 it stays clear here because
      // the case jumps straight there without passing through that range.
      EXPECT_EQ(byte(g::arena_bout_running), countdown >= 1 && countdown <= 29 ? 1u : 0u);
    }
  }
  // The tutorial shows no countdown banner.
  SetUp();
  set(g::arena_mode_state, 7);
  set(g::arena_bout_countdown_timer, 70);
  frame();
  EXPECT_EQ(banners(), "");
}

TEST_F(Bout, PracticeRunsOnlyTheCommandStep) {
  set(g::arena_mode_match_kind, 4);
  set_byte(kCommand, 0);
  set_byte(g::arena_brain_last_command, 0);
  // Both fighters are marked as the computer's, so the first one's timer staying at 50 comes from
  // the practice match and not from this byte.
  set_byte(kComputerFirst, 1);
  set(brain(0, brain::timer), 50);
  set(brain(1, brain::timer), 0);
  fighting(0);
  one_state();
  frame();
  // The first fighter's brain waits untouched; the second's command re-armed its timer.
  EXPECT_EQ(shalf(brain(0, brain::timer)), 50);
  EXPECT_EQ(shalf(brain(1, brain::timer)), 1);
  EXPECT_EQ(byte(kComputerSecond), 1u);
}

TEST_F(Bout, BeatingTheComputerMarksProgressAndCompletesTheRoster) {
  const u32 progress = g::game_data + 0x2344;  // GameData.progress, at 0x8006F978
  const u32 options = progress + 8;
  // Both values lie past the 64 bits. 98 matches none of them, so all but the model's bit are set;
  // 99 skips the filling loop and leaves them all clear.
  constexpr u32 kNone = 99, kAllButModel = 98;
  struct Case {
    s32 match;
    u8 model;
    u32 missing;  // the one bit of 0 to 48 left clear besides the model's
    bool marked, complete;
  } cases[] = {{1, 13, kNone, true, false},       {3, 13, kAllButModel, false, false},
               {1, 13, kAllButModel, true, true}, {1, 13, 30, true, false},
               {1, 13, 22, true, true},           {1, 13, 49, true, true}};
  // Model 13 is bit 5 of byte 1 (13 % 8 and 13 / 8). A clear bit 30 holds completion back, whereas
  // a clear bit 22 or 49 doesn't, so those two aren't needed. With match kind 3 the model's bit
  // stays clear, and completion with it.
  for (const auto& c : cases) {
    SetUp();
    set(g::arena_mode_match_kind, static_cast<u32>(c.match));
    set_byte(OTHER(model_id), c.model);
    for (u32 b = 0; b < 8; ++b) set_byte(progress + b, 0);
    set(options, 0);
    if (c.missing != kNone) {
      for (u32 bit = 0; bit < 64; ++bit) {
        if (bit == c.model || bit == c.missing) continue;
        set_byte(progress + bit / 8, byte(progress + bit / 8) | 1u << (bit % 8));
      }
    }
    fighting(0);
    knock_out(kOther);
    one_state();
    frame();
    EXPECT_EQ((byte(progress + c.model / 8) >> (c.model % 8)) & 1, c.marked ? 1u : 0u) << c.match;
    EXPECT_EQ((word(options) >> 16) & 1, c.complete ? 1u : 0u) << c.missing;
    EXPECT_EQ(byte(g::mode_arena_bout_outcome), 2u);
    EXPECT_EQ(shalf(kActor + actor_more::unkF2), 1);
  }
}

TEST_F(Bout, OutcomeCodes) {
  struct Case {
    s32 first_won, hp, special, attack, a, b, opp_hp;
    u32 code;
  } cases[] = {
      {1, 264, 0, 0, 0, 0, 0, 2},      {1, 263, 0, 0, 0, 0, 0, 1},
      {1, 19, 0, 0, 0, 0, 0, 1},       {1, 18, 0, 0, 0, 0, 0, 3},
      {0, 300, 0, 5, 9999, 0, 0, 130}, {0, 0, 0, 0, 9999, 0, 0, 136},
      {0, 0, 1, 0, 208, 0, 0, 131},    {0, 0, 1, 0, 207, 189, 0, 132},
      {0, 0, 1, 0, 100, 108, 0, 133},  {0, 0, 1, 0, 100, 107, 264, 134},
      {0, 0, 1, 0, 0, 0, 19, 129},     {0, 0, 1, 0, 0, 0, 18, 135},
  };
  // No SetUp() between cases: each writes all the fields its row names and calls the scoring
  // directly, without a frame. A win is graded by the winner's points, with limits 224 * 300 / 255
  // = 263 and 16 * 300 / 255 = 18. In a loss, unk165C at 0 settles the code before unk1654 counts:
  // 9999 there still gives 130 or 136, depending on unk1660.
  for (const auto& c : cases) {
    set_half(FIELD(hp), static_cast<u16>(c.hp));
    set_half(FIELD(max_hp), 300);
    set_half(OTHER(hp), static_cast<u16>(c.opp_hp));
    set_half(OTHER(max_hp), 300);
    set(FIELD(unk165C), static_cast<u32>(c.special));
    set(FIELD(unk1660), static_cast<u32>(c.attack));
    set(FIELD(unk1654), static_cast<u32>(c.a));
    set(FIELD(unk1658), static_cast<u32>(c.b));
    call(kRecordOutcome, {static_cast<u32>(c.first_won)});
    EXPECT_EQ(byte(g::mode_arena_bout_outcome), c.code) << c.hp << " " << c.a << " " << c.b;
  }
}

TEST_F(Bout, StoryEndingFiresOnceFlashesAndFadesOutWith127) {
  fighting(0);
  set_half(FIELD(hp), 100);  // not above 96/255 of 300
  one_state();
  frame();
  EXPECT_TRUE(bout_log(kSceneStart).empty());  // only in the story bout
  set_byte(g::arena_bout_special_rules, 1);
  one_state();
  frame();
  EXPECT_EQ(bout_log(kSceneStart).size(), 1u);
  EXPECT_EQ(bout_log(kSceneStart)[0].a, g::arena_scene_story_ending_script);
  EXPECT_EQ(byte(g::arena_bout_scene_running), 1u);
  EXPECT_EQ(byte(g::arena_bout_running), 0u);
  EXPECT_EQ(byte(kComputerFirst), 0u);
  EXPECT_EQ(bout_log(kSceneRun).size(), 1u);
  EXPECT_EQ(byte(g::arena_actor_anim_rules + 20), 1u);
  EXPECT_EQ(byte(g::arena_actor_anim_rules + 21), 10u);
  // The hit points are still under the limit and the story rules still on, so a second start would
  // show here.
  frame();
  EXPECT_EQ(bout_log(kSceneStart).size(), 0u);
  // Phase 2: the burn starts at 255, the flash falls by 8 a frame and stays at 0.
  set(g::arena_scene_effect_phase, 2);
  std::vector<s32> levels;
  // 255 less 31 steps of 8 is 7, and the next step would give -1, so the level first reads 0 at
  // index 32. Forty frames leave seven more to show that it stays there.
  for (u32 f = 0; f < 40; ++f) {
    frame();
    const auto tiles = bout_log(kShadeTile);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].b, 0u);
    levels.push_back(static_cast<s32>(tiles[0].a));
    EXPECT_EQ(byte(FIELD(anim)), 10u);
    EXPECT_EQ(shalf(FIELD(charge)), 4096);
  }
  EXPECT_EQ(levels[0], 255);
  EXPECT_EQ(levels[1], 247);
  EXPECT_EQ(levels.back(), 0);
  EXPECT_EQ(shalf(FIELD(hp)), 1);
  EXPECT_EQ(sword(g::arena_scene_effect_phase), 3);
  // Phase 4: the tile darkens by 3 a frame; past 255 the arena is left with 127.
  set(g::arena_scene_effect_phase, 4);
  set_half(g::arena_scene_knockdown_flash_level, 250);
  frame();
  EXPECT_EQ(bout_log(kModeExit).size(), 0u);
  EXPECT_EQ(bout_log(kShadeTile)[0].a, 253u);
  EXPECT_EQ(bout_log(kShadeTile)[0].b, 1u);
  // 253 + 3 is 256, which is drawn as 255 and sets off the exit in the same frame.
  frame();
  EXPECT_EQ(bout_log(kModeExit).size(), 1u);
  EXPECT_EQ(bout_log(kClearBuffers).size(), 1u);
  EXPECT_EQ(byte(g::mode_arena_bout_outcome), 127u);
  EXPECT_EQ(bout_log(kShadeTile)[0].a, 255u);
}

TEST_F(Bout, StoryMessagesShowInTheSceneWindow) {
  set_byte(g::arena_bout_special_rules, 1);
  set_half(FIELD(hp), 100);
  fighting(0);
  one_state();
  frame();
  set(g::arena_menu_caption_texts, 0x80046000);
  set(g::arena_scene_message_number, 5);
  frame();
  const auto queued = bout_log(kQueueMessage);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].a, g::arena_scene_message_window);
  // The window is handed the address of the table entry, 5 entries of 4 bytes in, and not the text
  // pointer stored there.
  EXPECT_EQ(queued[0].b, 0x80046000u + 4 * 5);
  EXPECT_EQ(sword(g::arena_scene_shown_message_number), 5);
  EXPECT_EQ(shalf(g::arena_scene_message_window + 0x0C), 2);
  EXPECT_EQ(shalf(g::arena_scene_message_window + 0x06), 180);
  frame();
  // The number is still 5 and equals the shown one, so the message isn't queued again.
  EXPECT_TRUE(bout_log(kQueueMessage).empty());
}

}  // namespace
}  // namespace arena_rounds_test
