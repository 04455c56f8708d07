// Party characters on map actors: the running actor becomes a member's party actor (slot 0's
// also the controlled and the camera's actor) with the member's sprite, from its block or the
// map's sprite bank in gear mode, placed at the map's entrance; or only takes the sprite; and a
// character outside the party removes the actor.
#include "field_party_fixture.h"

namespace field_party_test {
namespace {

// Each test starts with actor 1 as the running actor and gives it flags the command has to change,
// so an expected value can't be there by chance. Command tests run through become(), then compare
// the records and the logged calls.
class MapActorsTest : public PartyTest {
 protected:
  void SetUp() override {
    PartyTest::SetUp();
    fill_blocks();
    runner = 1;
    // 0x0120 sets bit 0x20 and puts 2 in the five bits from bit 7 (0x120 >> 7 = 2). A cleared 0x20
    // and a 4 in that field are therefore the command's own work.
    edit_descriptor(1, [](DescriptorRecord& d) { d.flags = 0x0120; });
    // The 0x80 and 0x800 bits start set because the tests expect them cleared. A heading of 300 is
    // no multiple of 512, so it shows whether an entrance turned the actor.
    edit_actor(1, [](ActorRecord& a) {
      a.flags = 0x80;
      a.layer_flags = 0x800;
      a.place(11, 0, 22);
      a.heading = a.heading_goal = 300;
    });
  }
  // The command after an optional entrance table (its first byte 255, then 7-byte records).
  Outcome become(std::vector<O> operands, std::vector<u8> table = {}) {
    // The table is laid down before the label because it is data belonging to the command. The run
    // has to start at the label, or the table's bytes would be taken for commands.
    auto a = ScriptAssembler(overlay());
    if (!table.empty()) a.raw(table);
    a.label("here").op("field_event_become_party_character", std::move(operands));
    load(a);
    here = a.pc_of("here").value();
    return again(here);
  }
  u16 here = 0;
};

TEST_F(MapActorsTest, ACharacterOutsideThePartyRemovesTheActorForThisFrame) {
  set_party({4, 255, 255});
  set(L::kEventYieldEndsRun, 0);
  const Outcome o = become({O::immediate(9)});
  EXPECT_EQ(o.pc, after("field_event_become_party_character", 3));
  EXPECT_TRUE(o.yielded);
  EXPECT_EQ(word(L::kEventYieldEndsRun), 1u);
  // Even a removed actor is given a sprite, taken from block 0 whatever the character.
  EXPECT_EQ(calls(kCallCreateSprite),
            (std::vector<Call>{{kCallCreateSprite, {1, 0, block(0), 1, 0, 0, 1}}}));
  const ActorRecord a = actor(1);
  EXPECT_EQ(a.party_character, 9);
  EXPECT_EQ(a.flags & 0x20001u, 0x20001u);
  EXPECT_EQ(a.layer_flags & 0x100400u, 0x100400u);
  EXPECT_EQ((descriptor(1).flags >> 7) & 0x1F, 4);
  EXPECT_EQ(party_actors(), (std::array<s32, 3>{255, 255, 255}));
  // The actor is never placed, so its position isn't synced, unlike the party members' cases
  // below.
  EXPECT_TRUE(calls(kCallSyncPosition).empty());
}

// Operand 253 stands for the character in slot 0, here 4, so the actor should take over control
// and the camera as well as the slot.
TEST_F(MapActorsTest, Slot0sCharacterMakesTheControlledAndCameraActor) {
  set_party({4, 6, 255});
  const Outcome o = become({O::immediate(253)});
  EXPECT_EQ(o.pc, after("field_event_become_party_character", 3));
  EXPECT_FALSE(o.yielded);
  EXPECT_EQ(word(L::kWorkControlled), 1u);
  EXPECT_EQ(half(kWorkCameraActor), 1u);
  EXPECT_EQ(party_actors(), (std::array<s32, 3>{1, 255, 255}));
  EXPECT_EQ(calls(kCallCreateSprite),
            (std::vector<Call>{{kCallCreateSprite, {1, 0, block(0), 1, 0, 0, 1}}}));
  const ActorRecord a = actor(1);
  EXPECT_EQ(a.party_character, 4);
  // Of the mask 0x4480, the 0x80 from SetUp must go while 0x4000 and 0x400 appear.
  EXPECT_EQ(a.flags & 0x4480u, 0x4400u);
  EXPECT_EQ(a.flags & 0x20700u, 0x20400u);
  EXPECT_EQ(a.layer_flags & 0xC00u, 0x400u);
  EXPECT_EQ(descriptor(1).flags & 0x20, 0);
  EXPECT_EQ(calls(kCallSyncPosition).size(), 1u);
  // No entrance table: the actor keeps its place and headings.
  EXPECT_TRUE(calls(kCallPlaceOnFloor).empty());
  EXPECT_EQ(a.heading, 300);
}

TEST_F(MapActorsTest, AFollowersCharacterMakesItsSlotsPartyActorOnly) {
  set_party({4, 6, 255});
  // Actor 0 is given control beforehand so that the test can see a follower leaves it alone.
  set_controlled(0);
  become({O::immediate(6)});
  EXPECT_EQ(party_actors(), (std::array<s32, 3>{255, 1, 255}));
  EXPECT_EQ(word(L::kWorkControlled), 0u);
  // Character 6 is in slot 1, so the slot number, the block and the sixth argument all become 1.
  EXPECT_EQ(calls(kCallCreateSprite),
            (std::vector<Call>{{kCallCreateSprite, {1, 1, block(1), 1, 0, 1, 1}}}));
}

TEST_F(MapActorsTest, InGearModeTheSpriteComesFromTheMapsBank) {
  struct Case {
    u8 in_gear;
    u32 stand_in;
    bool exchanged;
    u32 block_bits;
  } cases[] = {{0, 3, false, 0x400}, {1, 3, true, 0x200}, {1, 255, false, 0x400}};
  for (const Case& c : cases) {
    // Run again for each case, since an exchange in one case would otherwise carry over into the
    // next.
    SetUp();
    set_party({4, 255, 255});
    set(kWorkGearMode, 10);
    set_byte(kCharacterSpriteIds + 4, 2);
    set_in_gear({c.in_gear, 0, 0});
    set(kStandIns, c.stand_in);
    // Both models are read before the command, because an exchange overwrites both.
    const u32 own = descriptor(1).model, other = descriptor(3).model;
    become({O::immediate(4)});
    // Sprite 12 is the gear mode word 10 plus the sprite id 2 set above. Its bank entry lies at
    // 0x100 + 16 * 12 = 0x1C0, and 0x8C is 12 with bit 0x80 set. The sprite is the same in all
    // three cases.
    EXPECT_EQ(calls(kCallCreateSprite),
              (std::vector<Call>{
                  {kCallCreateSprite, {1, 12, kSpriteBank + 0x100 + 16 * 12, 0, 0, 0x8C, 1}}}));
    EXPECT_EQ(descriptor(1).model, c.exchanged ? other : own);
    EXPECT_EQ(descriptor(3).model, c.exchanged ? own : other);
    EXPECT_EQ(actor(1).flags & 0x700u, c.block_bits);
  }
}

TEST_F(MapActorsTest, TheEntranceRecordPlacesTheActorAndTurnsTheCameraAndActor) {
  set_party({4, 255, 255});
  set_variable_at(2, 1);  // record 1
  set_variable_at(8, 1);
  set_variable_at(6, 5);
  // A byte of 255 takes the direction from a variable instead. Camera 3 gives 3 + 4 = 7 steps of
  // 512, and 255 gives 1 + 4 = 5 from the 1 at offset 8. Facing 2 gives 2 - 2 = 0, and 255 gives 5
  // - 2 = 3 from the 5 at offset 6.
  struct Case {
    u8 camera, facing;
    u32 view;
    u16 heading;
  } cases[] = {{255, 2, 5 * 512, 0x8000}, {3, 255, 7 * 512, 0x8000 | 3 * 512}};
  for (const Case& c : cases) {
    clear_calls();
    // Record 1 starts at byte 1 + 7 = 8. Its place is two little-endian signed halves, so 0xC4,
    // 0xFF is 0xFFC4, or -60; the layer, camera and facing bytes follow.
    const std::vector<u8> table = {255, 0, 0,    0,    0, 0,        0,       0,  // record 0
                                   100, 0, 0xC4, 0xFF, 2, c.camera, c.facing};
    become({O::immediate(4)}, table);
    EXPECT_EQ(calls(kCallPlaceOnFloor), (std::vector<Call>{{kCallPlaceOnFloor, {100, u(-60), 1}}}));
    const ActorRecord a = actor(1);
    EXPECT_EQ(a.layer, 2);
    // The casts compare the low 16 bits, so bit 0x8000 can't make the comparison fail through its
    // sign.
    EXPECT_EQ(static_cast<u16>(a.heading), c.heading);
    EXPECT_EQ(static_cast<u16>(a.heading_goal), c.heading);
    EXPECT_EQ(static_cast<u16>(a.facing), c.heading);
    EXPECT_EQ(half(kViewHeadingVy), c.view);
    EXPECT_EQ(word(kViewHeading), c.view);
    // The same heading in the upper half of a word: 5 * 512 = 0xA00 becomes 0x0A000000.
    EXPECT_EQ(word(kViewHeadingHigh), c.view << 16);
    EXPECT_EQ(calls(kCallSyncPosition).size(), 1u);
  }
}

// Operand 254 is slot 1's character, 6. The sprite comes from block 1 as for a party actor, but
// with 2 as its fourth argument, and the party actor table stays empty.
TEST_F(MapActorsTest, TheSetSpriteCommandGivesTheSpriteOnly) {
  set_party({4, 6, 255});
  const Outcome o = command("field_event_set_party_sprite", {O::immediate(254)});
  EXPECT_EQ(o.pc, after("field_event_set_party_sprite", 3));
  EXPECT_EQ(calls(kCallCreateSprite),
            (std::vector<Call>{{kCallCreateSprite, {1, 1, block(1), 2, 0, 1, 1}}}));
  EXPECT_EQ(party_actors(), (std::array<s32, 3>{255, 255, 255}));
  EXPECT_EQ(actor(1).flags & 0x180u, 0x100u);
  EXPECT_EQ(descriptor(1).flags & 0x20, 0);
  EXPECT_EQ((descriptor(1).flags >> 7) & 0x1F, 4);
  EXPECT_EQ(calls(kCallSyncPosition).size(), 1u);

  clear_calls();
  // An outsider is handled as by the become command: the actor is removed and left with a block 0
  // sprite.
  const Outcome out = command("field_event_set_party_sprite", {O::immediate(9)});
  EXPECT_EQ(out.pc, after("field_event_set_party_sprite", 3));
  EXPECT_TRUE(out.yielded);
  EXPECT_EQ(actor(1).flags & 1u, 1u);
  EXPECT_EQ(calls(kCallCreateSprite),
            (std::vector<Call>{{kCallCreateSprite, {1, 0, block(0), 1, 0, 0, 1}}}));
}

TEST_F(MapActorsTest, CharacterOperandsResolveAndSlotsAreFoundUpToTheFirstEmptySlot) {
  set_party({4, 6, 255});
  // 253 to 255 name slots 0 to 2, so 255 gives the 255 of the empty slot 2. 252 gives 255 too, and
  // an ordinary number such as 7 comes back unchanged.
  for (const auto& [value, resolved] : {std::pair{252, 255}, std::pair{253, 4}, std::pair{254, 6},
                                        std::pair{255, 255}, std::pair{7, 7}}) {
    EXPECT_EQ(static_cast<s32>(call(kResolveCharacter, {u(value)})), resolved) << value;
  }
  // The search stops at slot 1, so character 6 in slot 2 isn't found. Looking for 255 itself also
  // gives -1, not the empty slot's number.
  set_party({4, 255, 6});
  for (const auto& [character, slot] :
       {std::pair{4, 0}, std::pair{6, -1}, std::pair{255, -1}, std::pair{9, -1}}) {
    EXPECT_EQ(static_cast<s32>(call(kFindCharacterSlot, {u(character)})), slot) << character;
  }
  set_party({3, 255, 5});
  for (const auto& [character, slot] : {std::pair{5, -1}, std::pair{3, 0}}) {
    EXPECT_EQ(static_cast<s32>(call(kFindCharacterSlot, {u(character)})), slot) << character;
  }
}

}  // namespace
}  // namespace field_party_test
