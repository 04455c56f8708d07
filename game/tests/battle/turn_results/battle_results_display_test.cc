// The results shown over the slots, the knock-down of the slots just knocked out with its wait
// for their falls, and the enemies' reaction event.
#include "battle_turn_results_fixture.h"

namespace battle_turn_results_test {
namespace battle_results_display_test {
namespace {

// SetUp leaves a menu open and a current event with nothing to show; a test then gives chosen
// slots a result with slot_result. The area's event index counts from 1, so index 3 reads the
// results written into event(2).
class ResultsDisplay : public BattleTurnResults {
 protected:
  void SetUp() override {
    BattleTurnResults::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the writes below would go on after a failed setup.
    if (HasFatalFailure()) return;
    std::memset(memory + kWork, 0, kWorkBytes);
    std::memset(memory + kTurnStateBlock, 0, 760);
    set(kCurrentMenu, 0x80170000);
    set(kAreaEventIndex, 3);  // event 2
    // The zeros left by the memset would count as a result, since amount 0 with code 4 is shown.
    // Amount 0xFFFF and code 255 each mark a slot as having nothing to show.
    for (u32 s = 0; s < 11; ++s) {
      set_half(event(2) + 2 * s, 0xFFFF);
      set_byte(event(2) + kEventCodes + s, 255);
    }
  }
  void slot_result(u32 s, u16 amount, u8 code, u16 total = 0, u8 kind = 0) {
    set_half(event(2) + 2 * s, amount);
    set_byte(event(2) + kEventCodes + s, code);
    set_half(event(2) + kEventAccumulated + 2 * s, total);
    set_byte(event(2) + kEventAccumulatedCodes + s, kind);
  }
  // Returns the sprite address of each popup in call order, for tests that care who got a popup
  // and not about its numbers.
  std::vector<u32> popup_sprites() const {
    std::vector<u32> out;
    for (const Call& c : logged({kTagPopup})) out.push_back(c.args[0]);
    return out;
  }
};

// The display marks a result as shown by writing 0xFFFF over its amount, which is why the second
// pass logs nothing. Slots 1 and 2 each carry one of the two empty marks, so either is enough to
// skip a slot.
TEST_F(ResultsDisplay, EachResultIsShownOnceWithItsRunningTotal) {
  for (u32 s = 0; s < 11; ++s) put_sprite(s);
  slot_result(1, 0xFFFF, 0);  // already shown
  slot_result(2, 40, 255);    // no result
  slot_result(3, 0, 4, 0, 4);
  slot_result(5, 120, 2, 300, 2);
  set(kSprites + 4 * 6, 0);
  slot_result(6, 9, 0);  // no sprite
  call(kShowResults);
  EXPECT_EQ(logged({kTagPopup}), (std::vector<Call>{{kTagPopup, {sprite(3), 0, 4, 0, 4}},
                                                    {kTagPopup, {sprite(5), 120, 2, 300, 2}}}));
  EXPECT_EQ(half(event(2) + 2 * 3), 0xFFFF);
  EXPECT_EQ(half(event(2) + 2 * 5), 0xFFFF);
  // Without a sprite nothing was shown, so the amount stays 9 and is not marked as used.
  EXPECT_EQ(half(event(2) + 2 * 6), 9);
  clear_log();
  call(kShowResults);
  call(kShowSlotResult, {5});
  EXPECT_TRUE(logged({kTagPopup}).empty());
}

// Code 7 on slot 4 is the mark. The slots are taken in ascending order, so acting slots 0 and 2
// are shown before the mark is met and acting slot 9 comes too late. With acting slot 4 the second
// slot_result overwrites the first, and the marked slot itself is hidden.
TEST_F(ResultsDisplay, ACountersMarkHidesTheActingSlotsResultLaterInOrder) {
  struct Case {
    u32 acting;
    bool shown;
  };
  for (const Case c : {Case{4, false}, Case{9, false}, Case{2, true}, Case{0, true}}) {
    SCOPED_TRACE(c.acting);
    // Showing consumes results, so each case starts again from a fresh event.
    SetUp();
    clear_log();
    for (u32 s = 0; s < 11; ++s) put_sprite(s);
    slot_result(c.acting, 25, 0);
    slot_result(4, 25, 7);
    set(kActingSprite, sprite(c.acting));
    call(kShowResults);
    const auto shown = popup_sprites();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), sprite(c.acting)) != shown.end(), c.shown);
  }
}

// With the menu word at 0 the result is left pending, not dropped: its amount is still 10 and the
// same call shows it once a menu is open.
TEST_F(ResultsDisplay, NothingIsShownWithNoMenuOpen) {
  put_sprite(3);
  slot_result(3, 10, 0);
  set(kCurrentMenu, 0);
  call(kShowResultsIfMenuOpen);
  EXPECT_TRUE(logged({kTagPopup}).empty());
  EXPECT_EQ(half(event(2) + 2 * 3), 10);
  set(kCurrentMenu, 0x80170000);
  call(kShowResultsIfMenuOpen);
  EXPECT_EQ(popup_sprites(), std::vector<u32>{sprite(3)});
  // Outside the queue there is no current event.
  clear_log();
  // The popup above turned the amount into 0xFFFF. It is filled again so that the silence below
  // comes from the index and not from an empty slot.
  slot_result(3, 10, 0);
  // Valid indices run from 1 to 32 for the 32 events, so 0 and 33 are the nearest values on either
  // side.
  for (const u32 index : {0u, 33u}) {
    set(kAreaEventIndex, index);
    call(kShowResults);
  }
  EXPECT_TRUE(logged({kTagPopup}).empty());
}

// Slots 1, 4, 6, 8 and 9 are knocked out. Slot 9 is already recorded and slot 8 is held back by
// kCountingWhileDown, which leaves 1, 4 and 6: the returned count of 3 includes the sprite that
// was falling before the call.
TEST_F(ResultsDisplay, AKnockDownWaitsForTheFallsAndRecordsThem) {
  for (u32 s = 0; s < 11; ++s) put_sprite(s);
  set(kFallFrames, 4);
  set_half(kKnockedOut, (1 << 1) | (1 << 4) | (1 << 6) | (1 << 8) | (1 << 9));
  set_half(kKnockedDown, 1 << 9);        // played before
  set_half(kCountingWhileDown, 1 << 8);  // not played
  set(sprite(6) + kSpriteMotion, word(sprite(6) + kSpriteMotion) | 21u << 24);
  // Slot 6 already plays motion 21, the fall, with 2 frames left, so it must be waited for without
  // being started again.
  set_half(sprite(6) + kSpriteCountdown, 2);
  EXPECT_EQ(call(kKnockDown), 3u);
  // The new bits are added to the record and slot 9's bit is kept. Slot 8 stays out of it.
  EXPECT_EQ(half(kKnockedDown), (1 << 9) | (1 << 1) | (1 << 4) | (1 << 6));
  // The last slot first; the sprite already falling is not restarted.
  EXPECT_EQ(logged({kTagStartAnimation}),
            (std::vector<Call>{{kTagStartAnimation, {sprite(4), 21, 0, 0, 0}},
                               {kTagStartAnimation, {sprite(1), 21, 0, 0, 0}}}));
  // Frames ran until the falls' countdowns reached 0.
  EXPECT_EQ(word(kFramesRun), 4u);
  // The falls run side by side: the wait is the longest countdown, 4, and not the sum with slot
  // 6's 2. Images are uploaded once a frame.
  EXPECT_EQ(logged({kTagUploadImages}).size(), 4u);
  for (const u32 s : {1u, 4u, 6u}) EXPECT_EQ(half(sprite(s) + kSpriteCountdown), 0) << s;
  EXPECT_TRUE(logged({kTagObjectsIdle}).empty());
  // Nothing new: no frame.
  clear_log();
  // The three slots are now recorded in kKnockedDown, so the same knocked-out mask yields no new
  // falls.
  EXPECT_EQ(call(kKnockDown), 0u);
  EXPECT_TRUE(logged({kTagRunFrame}).empty());
}

// Slot 2 falls on foot through a sprite animation, while slot 5 is in a gear and gets motion 21 as
// an object script with its object marked busy. One call handles both and counts 2.
TEST_F(ResultsDisplay, AGearFallsByItsObjectsScript) {
  put_sprite(2);
  put_sprite(5);
  set(kFallFrames, 0);
  set_byte(slot(5) + kSlotGear, 1);
  // A countdown is left on the gear's sprite so that the check for 0 at the end has something to
  // prove.
  set_half(sprite(5) + kSpriteCountdown, 9);
  set_half(kKnockedOut, (1 << 2) | (1 << 5));
  EXPECT_EQ(call(kKnockDown), 2u);
  EXPECT_EQ(byte(kObjectBlocks + kObjectStride * 5 + kObjectBusy), 1);
  EXPECT_EQ(logged({kTagObjectScript}), (std::vector<Call>{{kTagObjectScript, {5, 5, 21, 0, 0}}}));
  EXPECT_EQ(logged({kTagStartAnimation}).size(), 1u);
  EXPECT_EQ(half(sprite(5) + kSpriteCountdown), 0);
  // The wait for idle objects is made once because a gear fell; the test above, with all slots on
  // foot, expects none.
  EXPECT_EQ(logged({kTagObjectsIdle}).size(), 1u);
}

// The queued target mask is the requested mask cut down to enemies whose record has 0x0800. In the
// first case slots 4, 5 and 6 are asked for (0x0070) and 4 and 6 carry the flag, giving 0x0050.
// Party slots 0 to 2 never qualify, even with the flag set.
TEST_F(ResultsDisplay, ReactingEnemiesShareOneEvent) {
  struct Case {
    const char* name;
    u16 mask;
    u16 reacting;  // enemies whose records carry the flag
    u16 queued;    // 0: none
  };
  const Case cases[] = {
      {"two reacting enemies", 0x0070, 0x0050, 0x0050},
      {"party slots only", 0x0007, 0x07FF, 0},
      {"enemies without the flag", 0x0600, 0x0100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (u32 s = 0; s < 11; ++s) {
      // The other slots get the neighbouring bit 0x0400 instead of 0, so a test for the wrong bit
      // or for any nonzero word would be caught.
      set_half(record(s) + kFlags34, c.reacting >> s & 1 ? 0x0800 : 0x0400);
    }
    set_byte(kTurnStateBlock + kEventCursor, 5);
    set_half(event(5) + kEventParameter, 0x4242);
    call(kQueueReaction, {c.mask, 1});
    EXPECT_EQ(byte(kTurnStateBlock + kEventCursor), c.queued ? 6 : 5);
    if (c.queued) {
      EXPECT_EQ(byte(event(5) + kEventType), 243);
      EXPECT_EQ(byte(event(5) + kEventActor), 1);
      EXPECT_EQ(half(event(5) + kEventTargetMask), c.queued);
      // Queuing fills the type, actor and mask but leaves the entry's parameter as it was.
      EXPECT_EQ(half(event(5) + kEventParameter), 0x4242);
    }
  }
  // At the queue's last entry the reaction waits: only the end event may take it.
  set_byte(kTurnStateBlock + kEventCursor, 31);
  set_half(record(4) + kFlags34, 0x0800);
  set_byte(event(31) + kEventType, 255);
  call(kQueueReaction, {0x0010, 0});
  EXPECT_EQ(byte(kTurnStateBlock + kEventCursor), 31);
  EXPECT_EQ(byte(event(31) + kEventType), 255);
}

// The event reset takes an actor and a target slot: target 7 becomes the mask 0x0080 in all 32
// entries, and type 255 marks them as holding no action yet.
TEST_F(ResultsDisplay, ResetsPrepareTheEventsAndTheRunningTotals) {
  call(kResetEventsForTarget, {2, 7});
  for (u32 e = 0; e < 32; ++e) {
    EXPECT_EQ(byte(event(e) + kEventActor), 2);
    EXPECT_EQ(byte(event(e) + kEventType), 255);
    EXPECT_EQ(half(event(e) + kEventTargetMask), 1u << 7);
  }
  EXPECT_EQ(half(kKnockedOut), 0);
  // Both arrays start from the opposite of their cleared values, 9 against 0 and 0 against 255, so
  // a reset that skipped a slot would show.
  for (u32 s = 0; s < 11; ++s) set_half(kRunningAmounts + 2 * s, 9), set_byte(kRunningCodes + s, 0);
  call(kResetRunning);
  for (u32 s = 0; s < 11; ++s) {
    EXPECT_EQ(half(kRunningAmounts + 2 * s), 0);
    EXPECT_EQ(byte(kRunningCodes + s), 255);
  }
}

}  // namespace
}  // namespace battle_results_display_test
}  // namespace battle_turn_results_test
