// The party's slots and party actors: the free-slot search, the sprite blocks, a slot's member
// removed (the running actor among them) and the later slots closed up, the slot records, and
// the binding, store-slot and gear-file commands.
#include "field_party_fixture.h"

namespace field_party_test {
namespace {

// Nothing is added to the shared state; tests that need blocks or gears fill them in themselves.
class SlotsTest : public PartyTest {};

// The function returns 0 and stores the slot when it finds one. On -1 the slot word must stay as
// it was, which the -7 put there beforehand shows.
TEST_F(SlotsTest, FindsTheFirstFreeSlotUnlessTheCharacterIsInOrThePartyIsFull) {
  struct Case {
    std::array<s32, 3> party;
    s32 character;
    s32 result;
    s32 slot;
  } cases[] = {
      {{3, 5, 255}, 5, -1, -7},
      {{3, 5, 255}, 8, 0, 2},
      {{3, 5, 7}, 8, -1, -7},
      {{255, 255, 255}, 3, 0, 0},
  };
  for (const Case& c : cases) {
    set_party(c.party);
    set(kFoundSlot, static_cast<u32>(-7));
    EXPECT_EQ(sword(kFoundSlot), -7);
    EXPECT_EQ(static_cast<s32>(call(kFindFreeSlot, {u(c.character)})), c.result) << c.character;
    EXPECT_EQ(sword(kFoundSlot), c.slot) << c.character;
  }
}

TEST_F(SlotsTest, TheSpriteBlocksAreThreeAndFreedTogether) {
  call(kAllocBlocks);
  const std::array<u32, 3> first = {block(0), block(1), block(2)};
  for (u32 s = 0; s < 3; ++s) {
    EXPECT_NE(first[s], 0u);
    for (u32 t = s + 1; t < 3; ++t) {
      // Blocks are 0x14000 bytes long, so any two must start at least that far apart. The smaller
      // address is subtracted from the larger because an unsigned difference would otherwise wrap.
      EXPECT_GE(first[s] > first[t] ? first[s] - first[t] : first[t] - first[s], 0x14000u);
    }
  }
  // Getting the same three addresses back shows that the first blocks were really returned to the
  // heap.
  call(kFreeBlocks);
  call(kAllocBlocks);
  EXPECT_EQ(block(0), first[0]);
  EXPECT_EQ(block(1), first[1]);
  EXPECT_EQ(block(2), first[2]);
}

TEST_F(SlotsTest, ClosingUpWithoutAPartyActorMovesOnlyTheCharacterAndFile) {
  fill_blocks();
  set_party({3, 5, 7});
  // One call moves just the next slot's member into slot 0 and empties slot 1, so slot 2's member
  // 7 stays. Closing the whole gap takes a further call for the next slot.
  call(kCloseUpSlot, {0});
  EXPECT_EQ(members(), (std::array<s32, 3>{5, 255, 7}));
  EXPECT_EQ(file_ids(), (std::array<s32, 3>{5, 255, 7}));
  EXPECT_EQ(byte(block(0)), 1);  // not copied
  EXPECT_TRUE(calls(kCallCreateSprite).empty());
}

TEST_F(SlotsTest, ClosingUpCopiesTheBlockAndMakesTheActorsSpriteAgain) {
  fill_blocks();
  // Bit 0x80 of the source byte marks a sprite from the map's bank. Such a sprite keeps its own
  // number and address, while a block sprite must follow its member to the new block.
  struct Case {
    u8 source;
    Call sprite;
  } cases[] = {
      // A map-bank sprite is made again as it was: its palette bank, kind and options.
      {0x85, {kCallCreateSprite, {2, 5, kSpriteBank + 0x100 + 16 * 5, 2, 3, 0x85, 1}}},
      // A party block's sprite now reads block 0.
      {1, {kCallCreateSprite, {2, 0, block(0), 1, 0, 0, 1}}},
  };
  for (const Case& c : cases) {
    // The case before has copied block 1 over block 0, so the marks are written again; otherwise a
    // missed copy would go unnoticed.
    mark_blocks();
    clear_calls();
    set_party({3, 5, 255}, {1, 2, 255});
    // These fields rebuild the map-bank call: the 2 in the top bits of the layout becomes the
    // fourth argument, and the 3 in the low bits of 0x13 the fifth. Slot 5 gives the address 0x100
    // + 16 * 5 into the bank.
    edit_actor(2, [&](ActorRecord& a) {
      a.sprite_source = c.source;
      a.sprite_slot = 5;
      a.sprite_layout = 2u << 28;
      a.split_flags = 0x13;
    });
    call(kCloseUpSlot, {0});
    EXPECT_EQ(members(), (std::array<s32, 3>{5, 255, 255}));
    EXPECT_EQ(party_actors(), (std::array<s32, 3>{2, 255, 255}));
    EXPECT_EQ(file_ids(), (std::array<s32, 3>{5, 255, 255}));
    EXPECT_EQ(byte(block(0)), 2);
    // The last byte of the 0x14000-byte block, showing that the copy covers its full length.
    EXPECT_EQ(byte(block(0) + 0x13FFF), 2);
    EXPECT_EQ(calls(kCallCreateSprite), (std::vector<Call>{c.sprite}));
  }
}

// Removing a member resets its actor, which here is the one whose script is running. Its pc must
// survive at 0x40 so that the script can go on from there, and the pending yield request is
// cleared.
TEST_F(SlotsTest, RemovingTheRunningActorKeepsItsPc) {
  fill_blocks();
  set_party({3, 5, 255}, {0, 1, 255});
  runner = 1;
  make_current(1, 0x40);
  set(L::kEventYieldRequested, 1);
  call(kRemoveSlotMember, {1});
  EXPECT_EQ(calls(kCallReset), (std::vector<Call>{{kCallReset, {1}}}));
  EXPECT_EQ(calls(kCallCreateSprite),
            (std::vector<Call>{{kCallCreateSprite, {1, 0, block(0), 1, 0, 0, 1}}}));
  const ActorRecord a = actor(1);
  EXPECT_EQ(a.pc, 0x40);
  EXPECT_EQ(a.flags & 0x20001u, 0x20001u);
  EXPECT_EQ(a.layer_flags & 0x100400u, 0x100400u);
  EXPECT_EQ((descriptor(1).flags >> 7) & 0x1F, 4);
  EXPECT_EQ(word(L::kEventYieldRequested), 0u);
  EXPECT_EQ(members(), (std::array<s32, 3>{3, 255, 255}));
  EXPECT_EQ(party_actors(), (std::array<s32, 3>{0, 255, 255}));
  EXPECT_EQ(word(L::kCurrentEventActor), field.actor(1));
  EXPECT_EQ(word(L::kCurrentEventActorIndex), 1u);
}

// Actor 2 is made current while it is removed. Afterwards the three interpreter words must name
// actor 0 again, or the rest of the running script would act on the wrong actor.
TEST_F(SlotsTest, RemovingAnotherActorPutsTheRunningActorBack) {
  fill_blocks();
  set_party({3, 5, 7}, {0, 1, 2});
  make_current(0, 0x10);
  call(kRemoveSlotMember, {2});
  EXPECT_EQ(word(L::kCurrentEventActor), field.actor(0));
  EXPECT_EQ(word(L::kCurrentEventDescriptor), field.descriptor(0));
  EXPECT_EQ(word(L::kCurrentEventActorIndex), 0u);
  EXPECT_EQ(pc(0), 0x10);
  EXPECT_EQ(actor(2).flags & 1u, 1u);
  EXPECT_EQ(members(), (std::array<s32, 3>{3, 5, 255}));
  EXPECT_EQ(file_ids(), (std::array<s32, 3>{3, 5, 255}));
}

TEST_F(SlotsTest, SlotRecordsKeepTheMapLayerAndPlace) {
  set_party({3, 5, 7}, {0, 1, 2});
  edit_actor(2, [](ActorRecord& a) {
    a.layer = 2;
    a.place(100, 7, -50);
  });
  call(kRecordSlotPosition, {2});
  // Records are six bytes a slot from offset 42, so slot 2's is at 42 + 12 = 54. The first
  // halfword packs the layer above the map number: 2 << 14 | 0x123 = 0x8123. The height 7 isn't
  // recorded.
  EXPECT_EQ(half(L::kEventVariables + 54), 0x8123);
  EXPECT_EQ(variable_at(56), 100);
  EXPECT_EQ(variable_at(58), -50);
  // Slots past 2 and slots without a party actor write nothing.
  set(kPartyActors + 4, kNone);
  call(kRecordSlotPosition, {1});
  call(kRecordSlotPosition, {3});
  // 48 to 52 are the record of slot 1, which has no party actor, and 60 and 62 lie where a slot 3
  // would begin.
  for (u32 v : {48u, 50u, 52u, 60u, 62u}) EXPECT_EQ(variable_at(v), 0) << v;
  set(kMapId, 0xC045);
  // A nonzero value, so that the zero below shows the place being reset. The map word keeps the
  // number 0x45 without the top bits of 0xC045.
  set_variable_at(50, 9);
  call(kRecordSlotMap, {1});
  EXPECT_EQ(variable_at(48), 0x45);
  EXPECT_EQ(variable_at(50), 0);
  EXPECT_EQ(variable_at(52), 0);
  // A record for slot -1 would start at 42 - 6 = 36 and end with the halfword at 40, which must
  // stay untouched.
  call(kRecordSlotMap, {u(-1)});
  EXPECT_EQ(variable_at(40), 0);
}

// The members go to three halfwords from offset 62 on, with an empty slot stored as 255.
TEST_F(SlotsTest, StoresThePartyMembersInTheirVariables) {
  set_party({3, 5, 255});
  call(kStorePartyMembers);
  EXPECT_EQ(variable_at(62), 3);
  EXPECT_EQ(variable_at(64), 5);
  EXPECT_EQ(variable_at(66), 255);
}

// With no gear the actor is still recorded as slot 1's counterpart, but it shows its first map
// sprite and is neither given a block sprite nor placed.
TEST_F(SlotsTest, BindingASlotWithoutGearKeepsTheFirstMapSprite) {
  set_party({3, 5, 255});
  runner = 1;
  const Outcome o = command("field_event_become_party_slot", {O::immediate(1)});
  EXPECT_EQ(o.pc, after("field_event_become_party_slot", 3));
  EXPECT_EQ(sword(kStandIns + 4), 1);
  EXPECT_EQ(calls(kCallShowFirstSprite).size(), 1u);
  EXPECT_TRUE(calls(kCallCreateSprite).empty());
  EXPECT_TRUE(calls(kCallPlaceOnFloor).empty());
  EXPECT_EQ(actor(1).layer_flags & 0x800u, 0x800u);
}

TEST_F(SlotsTest, BindingPlacesTheCounterpartFromTheSlotRecord) {
  // The top two bits of the map word are the layer, the rest the map. 0x4123 is layer 1 of map
  // 0x123, the current one. 0x4124 names another map, so the actor is hidden at 0, 0 on layer 0.
  // 0xC123 asks for layer 3, which this map lacks, so layer 0 is used while the place still
  // counts.
  struct Case {
    const char* name;
    O slot;
    u32 bound;
    s32 character;
    u16 map_word;
    std::array<s32, 2> place;
    s16 layer;
    bool hidden;
  } cases[] = {
      {"operand 5 is slot 2", O::immediate(5), 2, 4, 0x4123, {30, -20}, 1, false},
      {"character 7 is hidden", O::immediate(1), 1, 7, 0x8123, {30, -20}, 2, true},
      {"another map's record", O::immediate(1), 1, 4, 0x4124, {0, 0}, 0, true},
      {"a layer the map lacks", O::immediate(0), 0, 4, 0xC123, {30, -20}, 0, false},
  };
  for (const Case& c : cases) {
    SetUp();
    fill_blocks();
    // The case's character goes into the bound slot, and the others get different members, so a
    // wrong slot would show up.
    set_party({c.bound == 0 ? c.character : 2, c.bound == 1 ? c.character : 6,
               c.bound == 2 ? c.character : 8});
    for (s32 ch : {2, 4, 6, 7, 8}) set_gear(static_cast<u32>(ch), 3);
    set_half(L::kEventVariables + 42 + 6 * c.bound, c.map_word);
    set_half(L::kEventVariables + 44 + 6 * c.bound, 30);
    set_half(L::kEventVariables + 46 + 6 * c.bound, static_cast<u16>(-20));
    runner = 3;
    // Bit 0x20, the hidden bit, starts set, so the visible cases must clear it.
    edit_descriptor(3, [](DescriptorRecord& d) { d.flags = 0x0120; });
    const Outcome o = command("field_event_become_party_slot", {c.slot});
    EXPECT_EQ(o.pc, after("field_event_become_party_slot", 3)) << c.name;
    EXPECT_EQ(sword(kStandIns + 4 * c.bound), 3) << c.name;
    EXPECT_EQ(
        calls(kCallCreateSprite),
        (std::vector<Call>{{kCallCreateSprite, {3, c.bound, block(c.bound), 1, 0, c.bound, 1}}}))
        << c.name;
    EXPECT_EQ(calls(kCallPlaceOnFloor),
              (std::vector<Call>{{kCallPlaceOnFloor, {u(c.place[0]), u(c.place[1]), 3}}}))
        << c.name;
    EXPECT_EQ(calls(kCallSyncPosition).size(), 1u) << c.name;
    const ActorRecord a = actor(3);
    EXPECT_EQ(a.layer, c.layer) << c.name;
    EXPECT_EQ(a.flags & 0x20700u, 0x20400u) << c.name;
    EXPECT_EQ(a.layer_flags & 0xC00u, 0xC00u) << c.name;
    const DescriptorRecord d = descriptor(3);
    EXPECT_EQ((d.flags >> 7) & 0x1F, 4) << c.name;
    EXPECT_EQ((d.flags & 0x20) != 0, c.hidden) << c.name;
  }
}

TEST_F(SlotsTest, BindingANegativeSlotChangesNothing) {
  set_party({3, 5, 255});
  // Variables are two bytes each, so offset 20 is variable 10, the operand used below. A negative
  // slot can come only from a variable here.
  set_variable_at(20, -1);
  runner = 1;
  const Outcome o = command("field_event_become_party_slot", {O::variable(10)});
  EXPECT_EQ(o.pc, after("field_event_become_party_slot", 3));
  for (u32 s = 0; s < 3; ++s) EXPECT_EQ(word(kStandIns + 4 * s), kNone);
  EXPECT_TRUE(calls().empty());
}

TEST_F(SlotsTest, TheStoreSlotCommandReportsTheRunningActorsSlot) {
  // Actor 2 is the party actor of slot 1, actor 1 has no slot and reports 255, and actor 0 has
  // slot 0. The slot is found through the party actors, not the members.
  set_party({3, 5, 255}, {0, 2, 255});
  for (const auto& [who, slot] : {std::pair{2u, 1}, std::pair{1u, 255}, std::pair{0u, 0}}) {
    runner = who;
    const Outcome o = command("field_event_store_party_slot", {O::variable(30)});
    EXPECT_EQ(o.pc, after("field_event_store_party_slot", 3));
    EXPECT_EQ(variable_at(60), slot) << who;
  }
}

TEST_F(SlotsTest, SwitchingToGearFilesReloadsThePartyFiles) {
  const Outcome o = command("field_event_switch_party_to_gears", {O::byte(10)});
  EXPECT_EQ(o.pc, after("field_event_switch_party_to_gears", 2));
  // The map number 0x123 stays and the top bits 0xC000 are added, the form that other tests set
  // directly to select gear files.
  EXPECT_EQ(word(kMapId), 0xC123u);
  EXPECT_EQ(word(kWorkGearMode), 10u);
  std::vector<u32> order;
  for (const Call& c : calls()) order.push_back(c.tag);
  // The disc must be idle before the files are synced, and they are unpacked last, once they have
  // been brought in.
  EXPECT_EQ(order,
            (std::vector<u32>{kCallWaitDiscIdle, kCallSyncPartyFiles, kCallUnpackPartyFiles}));
}

}  // namespace
}  // namespace field_party_test
