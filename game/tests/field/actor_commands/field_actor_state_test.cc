// The actors' state commands, each run as one step of the script interpreter: disable, enable,
// show and remove, the flag words, talk and touch blocks, the link actor, off-screen update, the
// motion divisor, the jump and tween settings, and the actor block's load, apply and free.
#include "field_actor_commands_fixture.h"

namespace field_actor_commands_test {
namespace {

constexpr u16 kDisabled = 0x20;
// A bit of layer_flags that field_event_remove_actor sets. While it is set,
// field_event_enable_actor changes nothing, but field_event_enable_self still works and leaves the
// bit in place.
constexpr u32 kRemoved = 0x100000;
constexpr u32 kSpriteHidden = 0x2000000;
// The value of actor_block_file that says no block is held. The pointer in actor_block cannot tell
// this, because a free leaves it as it was.
constexpr s16 kNoBlock = -1;

class State : public ActorCommandTest {
 protected:
  // The actor operands every actor command is tried with: actor 2 by index, the running actor,
  // and party slot 0 holding actor 3.
  void SetUp() override {
    ActorCommandTest::SetUp();
    set_party(0, 3);
  }
};

TEST_F(State, DisableEnableShowAndRemoveWorkOnTheNamedActor) {
  struct Case {
    const char* routine;
    u16 descriptor_flags;
    u32 flags, layer_flags;
    u16 want_descriptor;
    u32 want_flags, want_layer;
  };
  // Enable takes 0x20 off the descriptor and unhides the sprite, unless the actor is removed. Show
  // clears bit 0 of flags, so 0x81 becomes 0x80. Remove sets that bit, sets 0x20 in the descriptor
  // and adds kRemoved, while the 0x4 already in layer_flags survives.
  const Case cases[] = {
      {"field_event_disable_actor", 0x0200, 0, 0, 0x0220, 0, 0},
      {"field_event_enable_actor", 0x0220, 0, kSpriteHidden | 1, 0x0200, 0, 1},
      {"field_event_enable_actor", 0x0220, 0, kRemoved | kSpriteHidden, 0x0220, 0,
       kRemoved | kSpriteHidden},
      {"field_event_show_actor", 0x0200, 0x81, 0, 0x0200, 0x80, 0},
      {"field_event_remove_actor", 0x0200, 0x80, 0x4, 0x0220, 0x81, kRemoved | 0x4},
  };
  for (const Case& c : cases) {
    for (const s32 operand : {2, O::kCurrentActor, O::party_slot(0)}) {
      const u32 target = operand == 2 ? 2 : operand == O::kCurrentActor ? 0 : 3;
      edit_descriptor(target, [&](DescriptorRecord& d) { d.flags = c.descriptor_flags; });
      edit_actor(target, [&](ActorRecord& a) {
        a.flags = c.flags;
        a.layer_flags = c.layer_flags;
      });
      // The last argument is the command's length, by which pc advances: 1 for the opcode and 1
      // for the actor operand. A command without operands has length 1, and an immediate adds 2.
      expect_done(command(c.routine, {O::actor(operand)}), c.routine, 2);
      EXPECT_EQ(descriptor(target).flags, c.want_descriptor) << c.routine << " " << operand;
      EXPECT_EQ(actor(target).flags, c.want_flags) << c.routine << " " << operand;
      EXPECT_EQ(actor(target).layer_flags, c.want_layer) << c.routine << " " << operand;
    }
  }
}

TEST_F(State, AnEmptyPartySlotMakesEveryActorCommandOnlyAdvance) {
  set_party(1, 255);
  set(kOwnWindow, 0);
  // Remove writes 0 to this word for the running actor's window, here window 0. A surviving 7
  // shows that it stops before that when the operand names no actor.
  set_half(kWindows + kWindowCleared, 7);
  for (const char* routine :
       {"field_event_disable_actor", "field_event_enable_actor", "field_event_show_actor",
        "field_event_remove_actor", "field_event_set_link_actor"}) {
    std::vector<ActorRecord> before;
    std::vector<u16> flags;
    // All actors are seeded and compared, not just the running one, because a badly resolved
    // operand could hit another record. Both bits start set, so that a show or an enable would
    // leave a visible change.
    for (u32 i = 0; i < kActorCount; ++i) {
      edit_actor(i, [](ActorRecord& a) {
        a.flags = 0x81;
        a.layer_flags = kSpriteHidden;
      });
      before.push_back(actor(i));
      flags.push_back(descriptor(i).flags);
    }
    expect_done(command(routine, {O::actor(O::party_slot(1))}), routine, 2);
    for (u32 i = 0; i < kActorCount; ++i) {
      EXPECT_EQ(actor(i).flags, before[i].flags) << routine;
      EXPECT_EQ(actor(i).layer_flags, before[i].layer_flags) << routine;
      EXPECT_EQ(actor(i).link_actor, before[i].link_actor) << routine;
      EXPECT_EQ(descriptor(i).flags, flags[i]) << routine;
    }
    EXPECT_EQ(half(kWindows + kWindowCleared), 7) << routine;
  }
}

// Unlike field_event_enable_actor, the self form does not stop at kRemoved; it also resets
// current_animation to 255. The disable then starts from the 0x0200 that the enable left and
// brings back 0x0220.
TEST_F(State, EnableSelfReenablesEvenARemovedActorAndDisableSelfDisables) {
  edit_descriptor(0, [](DescriptorRecord& d) { d.flags = 0x0220; });
  edit_actor(0, [](ActorRecord& a) {
    a.layer_flags = kRemoved | kSpriteHidden;
    a.current_animation = 3;
  });
  expect_done(command("field_event_enable_self"), "field_event_enable_self", 1);
  EXPECT_EQ(descriptor(0).flags, 0x0200);
  EXPECT_EQ(actor(0).layer_flags, kRemoved);
  EXPECT_EQ(actor(0).current_animation, 255);
  expect_done(command("field_event_disable_self"), "field_event_disable_self", 1);
  EXPECT_EQ(descriptor(0).flags, 0x0220);
}

TEST_F(State, RemovingAnActorAsksTheRunningActorsOwnWindowToClose) {
  set(kOwnWindow, 2);
  // The window belongs to running actor 0 while the actor removed is 1, so the word that drops to
  // 0 follows the runner and not the target. With an own window of -1 there is none to close, and
  // the word stays 1.
  set_half(kWindows + 2 * kWindowSize + kWindowCleared, 1);
  command("field_event_remove_actor", {O::actor(1)});
  EXPECT_EQ(half(kWindows + 2 * kWindowSize + kWindowCleared), 0);
  set(kOwnWindow, static_cast<u32>(-1));
  set_half(kWindows + 2 * kWindowSize + kWindowCleared, 1);
  command("field_event_remove_actor", {O::actor(1)});
  EXPECT_EQ(half(kWindows + 2 * kWindowSize + kWindowCleared), 1);
}

// Operand bits 0, 2, 3, 4, 5 and 6 map to the six flag bits of 0x080000BC, and each is written
// whether set or clear. Operand 0x01 on 0x3C gives 0x80: bit 0 lands on 0x80 and the four bits of
// 0x3C are cleared. Bit 4 lands on 0x08, which turns 0x100 into 0x108.
TEST_F(State, SetActorFlagsRewritesSixBitsFromTheOperand) {
  struct Case {
    s32 operand;
    u32 before, after;
  };
  const Case cases[] = {
      {0, 0xFFFFFFFF, 0xFFFFFFFF & ~0x080000BCu},
      {0x7F, 0, 0x080000BC},
      {0x02 | 0x80, 0x01, 0x01},  // bits 1 and 7 are ignored
      {0x01, 0x3C, 0x80},
      {0x40, 0, 0x8000000},
      {0x10, 0x100, 0x108},
  };
  for (const Case& c : cases) {
    edit_actor(0, [&](ActorRecord& a) { a.flags = c.before; });
    expect_done(command("field_event_set_actor_flags", {O::immediate(c.operand)}),
                "field_event_set_actor_flags", 3);
    EXPECT_EQ(actor(0).flags, c.after) << c.operand;
  }
  set_variable(9, 0x04);
  edit_actor(0, [](ActorRecord& a) { a.flags = 0; });
  command("field_event_set_actor_flags", {O::variable(9)});
  EXPECT_EQ(actor(0).flags, 0x20u);
}

// Modes 0 to 7 read as three bits: bit 0 picks the upper half, bit 1 picks layer_flags over flags,
// and bit 2 clears instead of setting. Mode 5 is 4 + 1, so it clears 0x12300000 in flags. Modes 8
// and 255 change neither word, yet the command still advances.
TEST_F(State, SetFlagBitsSetsOrClearsEitherHalfOfEitherWord) {
  struct Case {
    u8 mode;
    u32 flags, layer_flags;
  };
  // In each half both words have some bits of 0x1230 set and some clear, so setting and clearing
  // both show. The low half of f goes from 0x0F0F to 0x1F3F when set and to 0x0D0F when cleared.
  const u32 f = 0x0F0F0F0F, l = 0x00FF00FF;
  const Case cases[] = {
      {0, f | 0x1230, l},
      {1, f | 0x12300000, l},
      {2, f, l | 0x1230},
      {3, f, l | 0x12300000},
      {4, f & ~0x1230u, l},
      {5, f & ~0x12300000u, l},
      {6, f, l & ~0x1230u},
      {7, f, l & ~0x12300000u},
      {8, f, l},
      {255, f, l},
  };
  for (const Case& c : cases) {
    edit_actor(0, [&](ActorRecord& a) {
      a.flags = f;
      a.layer_flags = l;
    });
    expect_done(command("field_event_set_flag_bits", {O::byte(c.mode), O::half(0x1230)}),
                "field_event_set_flag_bits", 4);
    EXPECT_EQ(actor(0).flags, c.flags) << int(c.mode);
    EXPECT_EQ(actor(0).layer_flags, c.layer_flags) << int(c.mode);
  }
}

TEST_F(State, TalkAndTouchBlocksSetAndClearTheirBits) {
  struct Case {
    const char* routine;
    u32 before, after;
  };
  // The two blocks are separate bits, 0x20000 and 0x800000. The unblock rows start with both set
  // to show that each command takes off its own bit and leaves the other.
  for (const Case& c : {Case{"field_event_block_talk_touch", 0x1, 0x20001},
                        Case{"field_event_block_touch", 0x1, 0x800001},
                        Case{"field_event_unblock_talk_touch", 0x820001, 0x800001},
                        Case{"field_event_unblock_touch", 0x820001, 0x20001}}) {
    edit_actor(0, [&](ActorRecord& a) { a.flags = c.before; });
    expect_done(command(c.routine), c.routine, 1);
    EXPECT_EQ(actor(0).flags, c.after) << c.routine;
  }
}

TEST_F(State, TheLinkActorIsTheResolvedActorOrNone) {
  set_party(2, 1);
  expect_done(command("field_event_set_link_actor", {O::actor(O::party_slot(2))}),
              "field_event_set_link_actor", 2);
  EXPECT_EQ(actor(0).link_actor, 1);
  expect_done(command("field_event_clear_link_actor"), "field_event_clear_link_actor", 1);
  EXPECT_EQ(actor(0).link_actor, 255);
}

TEST_F(State, OffscreenUpdateTakesOnly0And1) {
  struct Case {
    u8 operand;
    u32 before, after;
  };
  // Operand 0 clears bit 0x400 and 1 sets it. Operand 2 is tried from both states, which rules out
  // that it sets, clears or toggles the bit.
  for (const Case c :
       {Case{0, 0x401, 0x1}, Case{1, 0x1, 0x401}, Case{2, 0x401, 0x401}, Case{2, 0x1, 0x1}}) {
    edit_actor(0, [&](ActorRecord& a) { a.layer_flags = c.before; });
    expect_done(command("field_event_set_offscreen_update", {O::byte(c.operand)}),
                "field_event_set_offscreen_update", 2);
    EXPECT_EQ(actor(0).layer_flags, c.after) << int(c.operand);
  }
}

// The sprite's word starts as all ones so that a bit lost outside the 12 shows. 0x234 << 7 is
// 0x11A00, so the word ends as 0xFFF91A7F, while the actor keeps the full 0x1234.
TEST_F(State, TheMotionDivisorGoesToTheActorAndBits7To18OfItsSpritesMotion) {
  set(field.sprite(0) + kSpriteMotion, 0xFFFFFFFF);
  set_variable(4, 0x1234);  // wider than 12 bits: the sprite keeps 0x234
  expect_done(command("field_event_set_motion_divisor", {O::variable(4)}),
              "field_event_set_motion_divisor", 3);
  EXPECT_EQ(actor(0).motion_divisor, 0x1234);
  EXPECT_EQ(word(field.sprite(0) + kSpriteMotion), (0xFFFFFFFFu & ~(0xFFFu << 7)) | 0x234u << 7);
}

TEST_F(State, JumpModeAndTweenSlotsSetTheFieldWork) {
  // The 9 must be gone afterwards: the command also zeroes the half after the repeat delay.
  set_half(kWorkRepeatDelay + 2, 9);
  set_variable(3, -2);
  expect_done(
      command("field_event_set_jump_mode", {O::immediate(1), O::variable(3), O::immediate(12)}),
      "field_event_set_jump_mode", 7);
  EXPECT_EQ(shalf(L::kWorkJumpMode), 1);
  EXPECT_EQ(shalf(L::kWorkJumpMode + 2), -2);
  EXPECT_EQ(shalf(kWorkRepeatDelay), 12);
  EXPECT_EQ(shalf(kWorkRepeatDelay + 2), 0);
  expect_done(command("field_event_set_tween_slots", {O::immediate(48)}),
              "field_event_set_tween_slots", 3);
  EXPECT_EQ(shalf(kWorkTweenSlots), 48);
}

// The actor block.

class Block : public ActorCommandTest {
 protected:
  void SetUp() override {
    ActorCommandTest::SetUp();
    set(kFileSize, 0x800);
    edit_actor(0, [](ActorRecord& a) { a.actor_block_file = kNoBlock; });
  }
  // The call log is emptied first, so that calls() then holds this load's calls alone.
  Outcome load_block(s32 n) {
    set(kCalls, 0);
    return command("field_event_load_actor_block", {O::immediate(n)});
  }
  Outcome apply_block() { return command("field_event_apply_actor_block"); }
  static constexpr const char* kLoad = "field_event_load_actor_block";
  static constexpr const char* kApply = "field_event_apply_actor_block";
  static constexpr const char* kFree = "field_event_free_actor_block";
};

TEST_F(Block, ALoadReadsFile1914PlusNIntoAHeapBlockAndYields) {
  expect_done(load_block(3), kLoad, 3, true);
  const ActorRecord a = actor(0);
  EXPECT_EQ(a.actor_block_file, 1917);
  EXPECT_NE(a.actor_block, 0u);
  EXPECT_EQ(word(kActorBlockLoading), 1u);
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallSelectDirectory, 4, 0, 0},
                                        {kCallFileSize, 1917, 0, 0},
                                        {kCallReadFile, 1917, a.actor_block, 128}}));
  // During the set-up run the load waits for its read.
  set(kActorBlockLoading, 0);
  // The load above left the loading word at 1, on which a second load would stay, so the word is
  // cleared before this run.
  set_up_run(true);
  load_block(0);
  EXPECT_EQ(calls().back(), (Call{kCallSyncReads, 0, 0, 0}));
}

TEST_F(Block, ALoadStaysWhileAnotherIsUnappliedOrTheStreamOrDiscIsBusy) {
  struct Case {
    u32 loading, stream, busy;
  };
  // Each row makes one of the three conditions true. A load that stays logs no call and leaves the
  // file number alone, so the command can simply run again later.
  for (const Case c : {Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, static_cast<u32>(-1)}}) {
    set(kActorBlockLoading, c.loading);
    set(kMusicStreamRunning, c.stream);
    set(kStreamBusy, c.busy);
    expect_stays(load_block(1));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(actor(0).actor_block_file, kNoBlock);
  }
}

// The loading word is shared by the actors, so actor 1's load waits for actor 0's apply. That
// apply hands the block to the sprite and clears the word, and the waiting load then goes through
// with file 1914 + 2 = 1916.
TEST_F(Block, TwoLoadsWithoutAnApplyTheSecondStaysUntilTheFirstIsApplied) {
  load_block(1);
  const u32 first = actor(0).actor_block;
  runner = 1;
  edit_actor(1, [](ActorRecord& a) { a.actor_block_file = kNoBlock; });
  expect_stays(load_block(2));
  runner = 0;
  expect_done(apply_block(), kApply, 1, true);
  EXPECT_EQ(word(field.sprite(0) + kSpriteResource), first);
  EXPECT_EQ(word(kActorBlockLoading), 0u);
  runner = 1;
  expect_done(load_block(2), kLoad, 3, true);
  EXPECT_EQ(actor(1).actor_block_file, 1916);
}

TEST_F(Block, ASecondLoadFreesTheFirstBlock) {
  load_block(1);
  const u32 first = actor(0).actor_block;
  // Without this apply the second load would stay, and the pointers would match with nothing
  // freed.
  apply_block();
  load_block(1);
  // The freed block is the first the heap hands out again.
  EXPECT_EQ(actor(0).actor_block, first);
}

TEST_F(Block, ApplyStaysWhileBusy) {
  load_block(1);
  set(kStreamBusy, static_cast<u32>(-1));
  expect_stays(apply_block());
  EXPECT_EQ(word(kActorBlockLoading), 1u);
  EXPECT_EQ(word(field.sprite(0) + kSpriteResource), 0u);
}

TEST_F(Block, FreeWithoutABlockOnlyYieldsAndAdvances) {
  // Free goes by the file number, so a pointer without one is left as it is, even when it is not
  // null.
  edit_actor(0, [](ActorRecord& a) { a.actor_block = 0x80030000; });
  expect_done(command(kFree), kFree, 1, true);
  EXPECT_EQ(actor(0).actor_block, 0x80030000u);
  EXPECT_EQ(actor(0).actor_block_file, kNoBlock);
}

TEST_F(Block, FreeKeepsTheStalePointerAndAnApplyAfterItHandsNothingToTheSprite) {
  load_block(1);
  const u32 block = actor(0).actor_block;
  // Free resets the file number but not the pointer, and the apply that follows goes by the
  // number: the sprite keeps its 0x1234 instead of getting the address of a released block.
  expect_done(command(kFree), kFree, 1, true);
  EXPECT_EQ(actor(0).actor_block, block);
  EXPECT_EQ(actor(0).actor_block_file, kNoBlock);
  set(field.sprite(0) + kSpriteResource, 0x1234);
  expect_done(apply_block(), kApply, 1, true);
  EXPECT_EQ(word(field.sprite(0) + kSpriteResource), 0x1234u);
  // The load counts as applied, so a later load goes ahead.
  EXPECT_EQ(word(kActorBlockLoading), 0u);
  expect_done(load_block(2), kLoad, 3, true);
}

TEST_F(Block, ApplyWithoutALoadChangesNothing) {
  set(field.sprite(0) + kSpriteResource, 0x1234);
  expect_done(apply_block(), kApply, 1, true);
  EXPECT_EQ(word(field.sprite(0) + kSpriteResource), 0x1234u);
  EXPECT_EQ(word(kActorBlockLoading), 0u);
}

}  // namespace
}  // namespace field_actor_commands_test
