// Joining and leaving the party: the join commands and the member sprite read they start, the
// leave command during frames and at set-up, the roster commands, and the apply command that
// unpacks the joined member's sprite and rebuilds the member's map actor.
#include "field_party_fixture.h"

namespace field_party_test {
namespace {

// Stands for the address a join leaves in kLoadBuffer; the apply tests expect it as the source of
// the unpack.
constexpr u32 kBuffer = 0x80030000;

class MembershipTest : public PartyTest {
 protected:
  void SetUp() override {
    PartyTest::SetUp();
    set(kFileSize, 0x800);
  }
  // A command of the extended table run from its prefix byte.
  Outcome extended(std::string_view routine, std::vector<O> operands = {}) {
    return command(routine, std::move(operands));
  }
  // The pc is still on the command and the script has yielded, so the same command runs again on
  // its next turn.
  void expect_retried(const Outcome& o) {
    EXPECT_EQ(o.pc, 0);
    EXPECT_TRUE(o.yielded);
  }
};

// A join fills the slot at once but marks nobody as joined. It leaves the member, slot and buffer
// in the load words, from which the apply command finishes the work later.
TEST_F(MembershipTest, JoiningTakesTheFirstFreeSlotAndStartsTheSpriteRead) {
  set_party({3, 255, 255});
  set_in_gear({1, 1, 1});
  const Outcome o = extended("field_event_join_party", {O::immediate(5)});
  EXPECT_EQ(o.pc, after("field_event_join_party", 3));
  EXPECT_EQ(members(), (std::array<s32, 3>{3, 5, 255}));
  // Only the new member's slot loses its in-gear byte; the neighbours keep theirs.
  EXPECT_EQ(in_gear(), (std::array<u8, 3>{1, 0, 1}));
  EXPECT_EQ(file_ids()[1], 5);
  EXPECT_EQ(sword(kLoadPending), 1);
  EXPECT_EQ(sword(kLoadMember), 5);
  EXPECT_EQ(sword(kLoadSlot), 1);
  EXPECT_EQ(game_half(kJoined), 0);  // the apply command marks it
  // The buffer is allocated by the command, so its address is read back and used in the expected
  // read.
  const u32 buffer = word(kLoadBuffer);
  EXPECT_NE(buffer, 0u);
  // The file number is the slot's file id plus 5, here 5 + 5 = 10. The directory is selected
  // before the size is asked for and the read started.
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallSyncReads, {0}},
                                        {kCallSelectDirectory, {4, 0}},
                                        {kCallFileSize, {10}},
                                        {kCallReadFile, {10, buffer, 0, 0x80}}}));
}

// Nobody is added when the party is full or the character is already in. No read starts, so the
// command has to do the marking itself and pass over the apply command, which would otherwise wait
// for a load that never comes.
TEST_F(MembershipTest, AJoinThatAddsNobodyMarksTheCharacterAndSkipsTheApplyCommand) {
  struct Case {
    const char* routine;
    O operand;
    std::array<s32, 3> party;
    u16 length;
  } cases[] = {
      {"field_event_join_party", O::immediate(8), {3, 5, 7}, 5},
      {"field_event_join_party_byte", O::byte(8), {3, 5, 7}, 4},
      {"field_event_join_party", O::immediate(3), {3, 255, 255}, 5},
  };
  for (const Case& c : cases) {
    SetUp();
    set_party(c.party);
    const Outcome o = extended(c.routine, {c.operand});
    // Both lengths include the two bytes of the apply command: 3 + 2 = 5 for the word form and 2 +
    // 2 = 4 for the byte form.
    EXPECT_EQ(o.pc, after(c.routine, c.length)) << c.routine;
    EXPECT_EQ(members(), c.party) << c.routine;
    // An empty slot 1 picks out the case where character 3 joins again; the other two cases join
    // character 8.
    EXPECT_EQ(game_half(kJoined), c.party[1] == 255 ? 1u << 3 : 1u << 8) << c.routine;
    EXPECT_EQ(word(kLoadPending), kNone) << c.routine;
    EXPECT_TRUE(calls(kCallReadFile).empty()) << c.routine;
  }
}

// 255 is the mark of an empty slot, so it is neither added nor marked as joined, though the apply
// command is still skipped (3 + 2 = 5).
TEST_F(MembershipTest, TheWordFormSkipsCharacter255) {
  set_party({3, 255, 255});
  const Outcome o = extended("field_event_join_party", {O::immediate(255)});
  EXPECT_EQ(o.pc, after("field_event_join_party", 5));
  EXPECT_EQ(members(), (std::array<s32, 3>{3, 255, 255}));
  EXPECT_EQ(game_half(kJoined), 0);
}

TEST_F(MembershipTest, JoinsAndLeavesRetryWhileALoadIsPendingOrTheMusicUsesTheDisc) {
  // The first three cases are held up by a pending load. The last two have none, as 255 means no
  // load, and are held up by either music word being nonzero.
  struct Case {
    const char* routine;
    O operand;
    u32 pending, stream, busy;
  } cases[] = {
      {"field_event_join_party", O::immediate(5), 1, 0, 0},
      {"field_event_join_party_byte", O::byte(5), 1, 0, 0},
      {"field_event_leave_party", O::byte(3), 1, 0, 0},
      {"field_event_join_party", O::immediate(5), 255, 1, 0},
      {"field_event_join_party_byte", O::byte(5), 255, 0, static_cast<u32>(-1)},
  };
  for (const Case& c : cases) {
    SetUp();
    set_party({3, 255, 255});
    set(kLoadPending, c.pending);
    set(kMusicStreamRunning, c.stream);
    set(kMusicBusy, c.busy);
    expect_retried(extended(c.routine, {c.operand}));
    EXPECT_EQ(members(), (std::array<s32, 3>{3, 255, 255})) << c.routine;
    EXPECT_EQ(word(kLoadPending), c.pending) << c.routine;
    // The check comes before everything else: not even the sync of the reads is called on a retry.
    EXPECT_TRUE(calls().empty()) << c.routine;
  }
}

TEST_F(MembershipTest, InGearFilesAJoinReadsTheGearFile) {
  // Gear 4 gives file id 16 + 4 = 20 and file 20 + 5 = 25. Gear 255, meaning none, gives id 16 and
  // file 21.
  for (const auto& [gear, file] : {std::pair{u8{4}, 25u}, std::pair{u8{255}, 21u}}) {
    SetUp();
    set(kMapId, 0xC123);
    set_party({3, 255, 255});
    set_gear(5, gear);
    extended("field_event_join_party_byte", {O::byte(5)});
    EXPECT_EQ(file_ids()[1], static_cast<s32>(file - 5)) << file;
    EXPECT_EQ(calls(kCallReadFile).at(0).a[0], file);
  }
}

// During frames a join syncs the reads once, before selecting the directory. At set-up it does so
// again after that selection and after starting the read. Only the order of the calls is compared
// here, not their arguments.
TEST_F(MembershipTest, AtSetUpTheReadWaitsBeforeAndAfter) {
  set_up_run(true);
  set_party({3, 255, 255});
  extended("field_event_join_party", {O::immediate(5)});
  std::vector<u32> order;
  for (const Call& c : calls()) order.push_back(c.tag);
  EXPECT_EQ(order, (std::vector<u32>{kCallSyncReads, kCallSelectDirectory, kCallSyncReads,
                                     kCallFileSize, kCallReadFile, kCallSyncReads}));
}

TEST_F(MembershipTest, LeavingSlot0DuringFramesMovesTheMembersAndTheirActorsUp) {
  // The character may be named by its number or by 253, which resolves to slot 0's character, 3.
  // Both must give the same result.
  for (const O& operand : {O::byte(3), O::byte(253)}) {
    SetUp();
    fill_blocks();
    set_party({3, 5, 7}, {0, 1, 2});
    set_in_gear({1, 0, 1});
    set_controlled(0);
    // Actor 1 reads its sprite from block 1 and actor 2 from block 2. Their members each move up a
    // slot, so both sprites have to be made again from the block before.
    edit_actor(1, [](ActorRecord& a) {
      a.flags = 0x80;
      a.sprite_source = 1;
    });
    edit_actor(2, [](ActorRecord& a) { a.sprite_source = 2; });
    const Outcome o = extended("field_event_leave_party", {operand});
    EXPECT_EQ(o.pc, after("field_event_leave_party", 2));
    EXPECT_EQ(members(), (std::array<s32, 3>{5, 7, 255}));
    EXPECT_EQ(party_actors(), (std::array<s32, 3>{1, 2, 255}));
    // The in-gear bytes move with their members, {1, 0, 1} becoming {0, 1, 0}, and the freed last
    // slot is cleared.
    EXPECT_EQ(in_gear(), (std::array<u8, 3>{0, 1, 0}));
    EXPECT_EQ(word(L::kWorkControlled), 1u);
    // Actor 1, now in slot 0, gets the same flag change as an actor that becomes slot 0's party
    // actor: 0x80 off, 0x4400 on.
    EXPECT_EQ(actor(1).flags & 0x4480u, 0x4400u);
    EXPECT_EQ(actor(0).flags & 1u, 1u);  // removed
    // One draw sync serves the whole command, although two slots move up.
    EXPECT_EQ(calls(kCallDrawSync).size(), 1u);
    // Actor 1 now reads block 0, actor 2 block 1.
    EXPECT_EQ(calls(kCallCreateSprite),
              (std::vector<Call>{{kCallCreateSprite, {0, 0, block(0), 1, 0, 0, 1}},
                                 {kCallCreateSprite, {1, 0, block(0), 1, 0, 0, 1}},
                                 {kCallCreateSprite, {2, 1, block(1), 1, 0, 1, 1}}}));
  }
}

// Slot 0 still has its member but no party actor, so once actor 1 is gone there is none left to
// control and the word falls from 3 to 0.
TEST_F(MembershipTest, LeavingTheOnlyPartyActorLeavesNoControlledActor) {
  set_party({3, 5, 255}, {255, 1, 255});
  set_controlled(3);
  extended("field_event_leave_party", {O::byte(5)});
  EXPECT_EQ(members(), (std::array<s32, 3>{3, 255, 255}));
  EXPECT_EQ(word(L::kWorkControlled), 0u);
}

// At set-up the leave command closes up members, file ids, in-gear bytes and blocks but makes no
// sprites. Moving stops at the first empty slot: with {3, 5, 255}, slot 2 keeps its in-gear byte
// 3, while a full party has it moved up and cleared.
TEST_F(MembershipTest, LeavingAtSetUpMovesOnlyTheTables) {
  struct Case {
    std::array<s32, 3> party;
    s32 leaves;
    std::array<s32, 3> members;
    std::array<u8, 3> in_gear;
    u8 block0;
  } cases[] = {
      {{3, 5, 255}, 3, {5, 255, 255}, {2, 0, 3}, 2},     {{3, 5, 7}, 3, {5, 7, 255}, {2, 3, 0}, 2},
      {{3, 5, 7}, 5, {3, 7, 255}, {1, 3, 0}, 1},         {{3, 5, 7}, 7, {3, 5, 255}, {1, 2, 0}, 1},
      {{3, 255, 255}, 3, {255, 255, 255}, {0, 2, 3}, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    set_up_run(true);
    fill_blocks();
    set_party(c.party);
    set_in_gear({1, 2, 3});
    extended("field_event_leave_party", {O::byte(static_cast<u32>(c.leaves))});
    EXPECT_EQ(members(), c.members) << c.leaves;
    EXPECT_EQ(file_ids(), c.members) << c.leaves;
    EXPECT_EQ(in_gear(), c.in_gear) << c.leaves;
    // fill_blocks marks block 0 with 1 and block 1 with 2, so a 2 here shows that block 1 was
    // copied down. When slot 0's member stays, or leaves alone, the 1 remains.
    EXPECT_EQ(byte(block(0)), c.block0) << c.leaves;
    EXPECT_TRUE(calls(kCallCreateSprite).empty());
  }
}

TEST_F(MembershipTest, LeavingACharacterOutsideThePartyOnlyAdvances) {
  set_party({3, 5, 255}, {0, 1, 255});
  const Outcome o = extended("field_event_leave_party", {O::byte(9)});
  EXPECT_EQ(o.pc, after("field_event_leave_party", 2));
  EXPECT_EQ(members(), (std::array<s32, 3>{3, 5, 255}));
  EXPECT_EQ(party_actors(), (std::array<s32, 3>{0, 1, 255}));
}

TEST_F(MembershipTest, TheRosterCommandsSetAndClearTheResolvedCharactersBit) {
  set_party({4, 6, 255});
  // The mask is the offset of a halfword in the game data, not a bit pattern. The bit is 1 <<
  // character: clearing character 6 turns 0xFFFF into 0xFFBF, and clearing character 2 gives
  // 0xFFFB. Operands that resolve to 255, and 20, which lies past the 16 bits, change nothing. The
  // lock command's first operand chooses setting (0) or clearing (1).
  struct Case {
    const char* routine;
    std::vector<O> operands;
    u32 mask;
    u16 before, after;
    u16 length;
  } cases[] = {
      {"field_event_set_party_bit", {O::immediate(253)}, kAvailable, 0, 1u << 4, 3},
      {"field_event_set_party_bit", {O::immediate(255)}, kAvailable, 0, 0, 3},  // slot 2 empty
      {"field_event_set_party_bit", {O::immediate(20)}, kAvailable, 0, 0, 3},
      {"field_event_clear_party_bit", {O::immediate(254)}, kAvailable, 0xFFFF, 0xFFBF, 3},
      {"field_event_set_party_lock", {O::byte(0), O::immediate(253)}, kLocked, 0, 1u << 4, 4},
      {"field_event_set_party_lock", {O::byte(1), O::immediate(2)}, kLocked, 0xFFFF, 0xFFFB, 4},
      {"field_event_set_party_lock", {O::byte(0), O::immediate(252)}, kLocked, 0, 0, 4},
  };
  for (const Case& c : cases) {
    // Written before each case, since the cases share the same two halfwords.
    set_half(kGameData + c.mask, c.before);
    const Outcome o = extended(c.routine, c.operands);
    EXPECT_EQ(o.pc, after(c.routine, c.length)) << c.routine;
    EXPECT_EQ(game_half(c.mask), c.after) << c.routine;
  }
}

TEST_F(MembershipTest, TheBranchFallsThroughForAMemberAndJumpsOtherwise) {
  set_party({4, 6, 255});
  // With slot 2 empty, 255 counts as being in the party, so the script falls through just as for
  // member 6.
  for (const auto& [character, falls] :
       {std::pair{255, true}, std::pair{6, true}, std::pair{9, false}}) {
    auto a = ScriptAssembler(overlay());
    a.op("field_event_branch_unless_in_party", {O::byte(character), O::label("away")});
    a.op("field_event_return");
    a.label("away").op("field_event_return");
    load(a);
    const Outcome o = again();
    EXPECT_EQ(o.pc,
              falls ? after("field_event_branch_unless_in_party", 4) : a.pc_of("away").value())
        << character;
  }
}

// The apply command: character 5's load into slot 1 pending, actor 2's entry 0 declaring it
// (the bytes 22, 5: in the kit's overlay opcode 22 binds a counterpart slot, here slot 2 from
// immediate 5, which shows the actor's first map sprite) and returning.
class ApplyTest : public MembershipTest {
 protected:
  void SetUp() override {
    MembershipTest::SetUp();
    // The entry below is written as raw bytes, so this makes sure that opcode 22 is still the
    // binding command. With another opcode table the same bytes would run something else.
    ASSERT_EQ(overlay().primary_handler(22),
              overlay().handler("field_event_become_party_slot").value().address);
    fill_blocks();
    // The state a join leaves behind: character 5 has slot 1, but no actor is bound to it yet.
    set_party({3, 5, 255}, {0, 255, 255});
    set_controlled(0);
    set(kLoadPending, 1);
    set(kLoadMember, 5);
    set(kLoadSlot, 1);
    set(kLoadBuffer, kBuffer);
    auto a = ScriptAssembler(overlay());
    a.label("none").op("field_event_return");
    // Raw bytes are needed because the entry is recognised by its first two, 22 and the character
    // number. The 0x80 completes the immediate operand 5.
    a.label("member").raw({22, 5, 0x80}).op("field_event_return");
    a.label("apply").op("field_event_apply_party_sprite");
    load(a, {{2, "member"}});
    apply_pc = a.pc_of("apply").value();
    // Distinct, mostly nonzero values, so that every field the rebuilt actor should inherit can be
    // told from a freshly reset one.
    edit_actor(0, [](ActorRecord& a) {
      a.place(40, -8, 60);
      a.triangle[2] = 17;
      a.layer = 2;
      a.floor_normal[0] = 99;
      a.held_height = 12;
      a.split_row = 13;
      a.ground_y = -8;
      a.floor_attribute = 0x44;
    });
    // The place is also held in the sprite and in the descriptor's matrix; the rebuilt member
    // needs these to agree with the actor record.
    edit_sprite(0, [](SpriteRecord& s) {
      s.x = fixed(40);
      s.ground = -8;
    });
    edit_descriptor(0, [](DescriptorRecord& d) { d.matrix.t[0] = 40; });
    set(L::kEventYieldEndsRun, 1);
    set(L::kEventBatchLimit, 8);
  }
  Outcome apply() { return again(apply_pc); }
  u16 apply_pc = 0;
};

// The apply command unpacks into the slot's block, marks the member and ends the load. It then
// resets the declaring actor, runs its entry 0 and copies the controlled actor's place to it, so
// the new member appears where the player stands.
TEST_F(ApplyTest, DuringFramesTheMembersActorIsRebuiltOnTheControlledActorsSpot) {
  const Outcome o = apply();
  // The pc moves past the two-byte command even though the script yields, so the command isn't run
  // a second time.
  EXPECT_EQ(o.pc, apply_pc + 2);
  EXPECT_TRUE(o.yielded);
  EXPECT_EQ(calls(kCallUnpack), (std::vector<Call>{{kCallUnpack, {kBuffer, block(1)}}}));
  EXPECT_EQ(game_half(kJoined), 1u << 5);
  EXPECT_EQ(word(kLoadPending), kNone);
  EXPECT_EQ(calls(kCallReset), (std::vector<Call>{{kCallReset, {2}}}));
  // Its entry 0 ran at once (the counterpart binding of slot 2 from immediate 5).
  EXPECT_EQ(calls(kCallShowFirstSprite), (std::vector<Call>{{kCallShowFirstSprite, {2}}}));
  EXPECT_EQ(sword(kStandIns + 8), 2);
  const ActorRecord a = actor(2);
  EXPECT_EQ(a.whole(0), 40);
  EXPECT_EQ(a.whole(1), -8);
  EXPECT_EQ(a.whole(2), 60);
  EXPECT_EQ(a.triangle[2], 17);
  EXPECT_EQ(a.layer, 2);
  EXPECT_EQ(a.floor_normal[0], 99);
  EXPECT_EQ(a.held_height, 12);
  EXPECT_EQ(a.split_row, 13);
  EXPECT_EQ(a.ground_y, -8);
  EXPECT_EQ(a.floor_attribute, 0x44u);
  EXPECT_EQ(sprite(2).x, fixed(40));
  EXPECT_EQ(sprite(2).ground, -8);
  EXPECT_EQ(descriptor(2).matrix.t[0], 40);
  // The followers were placed and the trail refilled.
  EXPECT_EQ(calls(kCallUpdatePosition).at(0).a[0], 0u);
  EXPECT_EQ(sword(kTrailIndices), 0);
  // The interpreter is the running actor's again, and its run ends for this frame.
  EXPECT_EQ(word(L::kCurrentEventActor), field.actor(0));
  EXPECT_EQ(word(L::kCurrentEventDescriptor), field.descriptor(0));
  EXPECT_EQ(word(L::kCurrentEventActorIndex), 0u);
  EXPECT_EQ(word(L::kEventYieldEndsRun), 1u);
  EXPECT_EQ(word(L::kEventBatchLimit), 8u);
}

// An entry 0 that never returns is stopped by the interpreter's guard with its yield-ends-run
// word cleared; the running script's run still ends after the command.
TEST_F(ApplyTest, TheRunningScriptsRunEndsEvenWhenTheEntryNeverReturns) {
  // This script replaces the one from SetUp: after the binding, the entry jumps round a nop for
  // ever instead of returning.
  auto a = ScriptAssembler(overlay());
  a.label("none").op("field_event_return");
  a.label("member").raw({22, 5, 0x80});
  a.label("spin").op("field_event_nop_0f").op("field_event_jump", {O::label("spin")});
  a.label("apply").op("field_event_apply_party_sprite");
  load(a, {{2, "member"}});
  // The new script puts the command at another address, and apply() starts from this member.
  apply_pc = a.pc_of("apply").value();
  const Outcome o = apply();
  EXPECT_EQ(o.pc, apply_pc + 2);
  EXPECT_EQ(calls(kCallReset), (std::vector<Call>{{kCallReset, {2}}}));
  EXPECT_EQ(word(L::kEventYieldEndsRun), 1u);
  EXPECT_EQ(word(L::kEventBatchLimit), 8u);
}

// At set-up the load is finished without touching map actors: no actor is reset and no follower
// placed, though the character is marked as joined.
TEST_F(ApplyTest, AtSetUpOnlyTheSpriteIsUnpackedAndTheMemberMarked) {
  set_up_run(true);
  const Outcome o = apply();
  EXPECT_EQ(o.pc, apply_pc + 2);
  EXPECT_TRUE(o.yielded);
  EXPECT_EQ(calls(kCallUnpack).size(), 1u);
  EXPECT_EQ(game_half(kJoined), 1u << 5);
  EXPECT_EQ(word(kLoadPending), kNone);
  EXPECT_TRUE(calls(kCallReset).empty());
  EXPECT_TRUE(calls(kCallUpdatePosition).empty());
}

TEST_F(ApplyTest, WaitsWhileTheDiscReadsOrNoLoadWasStarted) {
  // Either a read is still running (pending 1, reads 1) or no load was started (255). Both leave
  // the pc on the command and change nothing, so it is tried again.
  for (const auto& [pending, reads] : {std::pair{1u, 1u}, std::pair{255u, 0u}}) {
    SetUp();
    set(kLoadPending, pending);
    set(kPendingReads, reads);
    const Outcome o = apply();
    EXPECT_EQ(o.pc, apply_pc);
    EXPECT_TRUE(o.yielded);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(word(kLoadPending), pending);
    EXPECT_EQ(game_half(kJoined), 0);
  }
}

TEST_F(ApplyTest, InGearFilesTheSlotsCounterpartRunsItsEntry0Too) {
  for (const auto& [stand_in, resets] :
       {std::pair{3u, (std::vector<Call>{{kCallReset, {2}}, {kCallReset, {3}}})},
        std::pair{255u, (std::vector<Call>{{kCallReset, {2}}})}}) {
    SetUp();
    set(kMapId, 0xC123);
    set(kStandIns + 4, stand_in);
    apply();
    EXPECT_EQ(calls(kCallReset), resets) << stand_in;
    EXPECT_EQ(word(L::kCurrentEventActor), field.actor(0));
  }
}

// The only declaring entry names character 5. A load for character 6 is still completed and
// marked, but with no actor to rebuild the followers aren't placed either.
TEST_F(ApplyTest, WithoutADeclaringActorNothingIsRebuilt) {
  set(kLoadMember, 6);
  const Outcome o = apply();
  EXPECT_EQ(o.pc, apply_pc + 2);
  EXPECT_EQ(game_half(kJoined), 1u << 6);
  EXPECT_TRUE(calls(kCallReset).empty());
  EXPECT_TRUE(calls(kCallUpdatePosition).empty());
}

}  // namespace
}  // namespace field_party_test
