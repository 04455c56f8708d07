// The slot sprites as a set (listing, facing, removal, the gear swap, the party's end before a
// single action) and the object followers (creation, update, depth, destroy).
#include <algorithm>
#include <set>

#include "battle_slot_sprites_fixture.h"

namespace battle_slot_sprites_test {
namespace {

// Checks the routines that work on the slot sprites through the per-slot tables of sprites, tasks,
// objects and sources. The fixtures build on one another: SlotSprites fills the slots, Removal
// adds the freed blocks, PartyEnd adds objects with followers, and FacingTargets and Followers set
// up an actor and a camera. A test sets the tables, calls one entry and reads back memory and the
// doubles' log, so the log is cleared after set-up wherever set-up calls could be counted. Entries
// that hold zero mark empty slots.
constexpr u32 kOut = 0x80034000, kPartnerSprite = 0x80034400;
constexpr u32 kActorSlot = 12;  // a sprite no slot entry lists
// Preset to a marker so that a write behind the eleventh entry of the target list shows.
constexpr u32 kPastTargets = 0x800D3668;

class SlotSprites : public SlotSpritesTest {
 protected:
  std::vector<u32> listed(u32 n) const {
    std::vector<u32> out;
    for (u32 i = 0; i < n; ++i) out.push_back(word(kOut + 4 * i));
    return out;
  }
  void fill_slots() {
    for (u32 s = 0; s < 11; ++s) sprites[s] = make_slot_sprite(s);
  }
  // The host's copy of the slot table, from which a test can put back an entry it has cleared.
  u32 sprites[11] = {};
};

TEST_F(SlotSprites, ListingAMaskNamesItsOccupiedSlotsInOrderAndMakesThemPartners) {
  fill_slots();
  const u32 empty = 6;
  set(kSprites + 4 * empty, 0);
  // Bit n stands for slot n. 0x0441 has bits 0, 6 and 10, but slot 6 is empty, so two sprites are
  // listed; 0x0040 names the empty slot alone; bits 11 to 15 in 0xF800 name no slot.
  const struct {
    u32 mask;
    std::vector<u32> slots;
  } cases[] = {{0, {}},           {0x7FF, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10}},
               {0x0441, {0, 10}}, {0x0040, {}},
               {0xF800, {}},      {0x0012, {1, 4}}};
  for (const auto& c : cases) {
    // Thirteen words cover eleven sprites, the null and one word more, so an extra write is seen
    // even after a full list.
    for (u32 k = 0; k < 13; ++k) set(kOut + 4 * k, 0xABABABAB);
    for (const u32 s : sprites) set(s + sprite::kPartner, 0x11);
    const u32 n = call(kList, {c.mask, kOut, kPartnerSprite});
    ASSERT_EQ(n, c.slots.size()) << std::hex << c.mask;
    std::vector<u32> expected;
    for (const u32 s : c.slots) expected.push_back(sprites[s]);
    EXPECT_EQ(listed(n), expected) << std::hex << c.mask;
    EXPECT_EQ(word(kOut + 4 * n), 0u) << "the null after the last";
    EXPECT_EQ(word(kOut + 4 * n + 4), 0xABABABABu);
    // Slots outside the mask must keep the old partner 0x11, and so must slot 6, whose sprite
    // still exists although its table entry is zero.
    for (u32 s = 0; s < 11; ++s) {
      const bool in = std::find(c.slots.begin(), c.slots.end(), s) != c.slots.end();
      EXPECT_EQ(word(sprites[s] + sprite::kPartner), in ? kPartnerSprite : 0x11u) << s;
    }
  }
  set(kSprites + 4 * empty, sprites[empty]);
  EXPECT_EQ(call(kList, {0x7FF, kOut, kPartnerSprite}), 11u);
  EXPECT_EQ(word(kOut + 44), 0u) << "a full list has room for its null";
}

class FacingTargets : public SlotSprites {
 protected:
  void SetUp() override {
    SlotSprites::SetUp();
    actor = make_slot_sprite(kActorSlot);
    place_sprite(actor, 100, 100);
    set(kEventIndex, 3);
    set(kPastTargets, 0x5A5A5A5A);
  }
  // Events are 72 bytes apart with the target mask at byte 22. The 3 must agree with the event
  // index written in SetUp.
  void target_mask(u16 mask) { set_half(kEvents + 72 * 3 + 22, mask); }
  u32 actor = 0;
};

TEST_F(FacingTargets, WithoutTargetsTheActorIsItsOwnPartnerAndFacesZero) {
  fill_slots();
  target_mask(0);
  set_half(actor + sprite::kFacing, 77);
  call(kFaceFirst, {actor});
  EXPECT_EQ(shalf(kTargetCount), 0);
  EXPECT_EQ(half(kTargetMask), 0u);
  EXPECT_EQ(word(kTargets), actor);
  EXPECT_EQ(word(actor + sprite::kPartner), actor);
  EXPECT_EQ(word(kMenu + kMenuTarget), actor);
  EXPECT_EQ(word(kMenu + kMenuTargetSlot), kActorSlot);
  // The actor stands in for its missing target, so the turn of the actor and the turn of the
  // target both land on it.
  EXPECT_EQ(logged(kSetFacing),
            (std::vector<Call>{{kSetFacing, actor, 0, 0}, {kSetFacing, actor, 0, 0}}));
}

TEST_F(FacingTargets, TheActorAndItsFirstTargetTurnTowardEachOther) {
  fill_slots();
  target_mask(0x0060);  // slots 5 and 6
  // Same x and a larger z puts the target straight along +z from the actor at (100, 100). The
  // second target, slot 6, gets a partner but is not turned.
  place_sprite(sprites[5], 100, 300);
  clear_log();
  call(kFaceFirst, {actor});
  EXPECT_EQ(shalf(kTargetCount), 2);
  EXPECT_EQ(half(kTargetMask), 0x60u);
  EXPECT_EQ(word(kTargets), sprites[5]);
  EXPECT_EQ(word(kTargets + 4), sprites[6]);
  EXPECT_EQ(word(kTargets + 8), 0u);
  EXPECT_EQ(word(actor + sprite::kPartner), sprites[5]);
  EXPECT_EQ(word(sprites[5] + sprite::kPartner), actor);
  EXPECT_EQ(word(sprites[6] + sprite::kPartner), actor);
  EXPECT_EQ(word(kMenu + kMenuTarget), sprites[5]);
  EXPECT_EQ(word(kMenu + kMenuTargetSlot), 5u);
  // Toward +z is three quarters of a turn; back toward -z a quarter. Directions stay.
  EXPECT_EQ(logged(kSetFacing),
            (std::vector<Call>{{kSetFacing, actor, 3072, 0}, {kSetFacing, sprites[5], 1024, 0}}));
  EXPECT_EQ(half(actor + sprite::kDirection), 0u);
  EXPECT_EQ(half(sprites[5] + sprite::kDirection), 0u);
}

TEST_F(FacingTargets, AKnockedDownFirstTargetKeepsItsFacing) {
  fill_slots();
  target_mask(0x0100);
  place_sprite(sprites[8], 100, 300);
  // Animation 21 stops the target's turn; the actor still faces it, and the target still gets the
  // actor as its partner.
  set_animation(sprites[8], 21);
  clear_log();
  call(kFaceFirst, {actor});
  EXPECT_EQ(logged(kSetFacing), (std::vector<Call>{{kSetFacing, actor, 3072, 0}}));
  EXPECT_EQ(word(sprites[8] + sprite::kPartner), actor);
}

TEST_F(FacingTargets, ElevenTargetsFillTheListWithoutANullPastIt) {
  fill_slots();
  target_mask(0x07FF);
  call(kFaceFirst, {actor});
  EXPECT_EQ(shalf(kTargetCount), 11);
  for (u32 s = 0; s < 11; ++s) EXPECT_EQ(word(kTargets + 4 * s), sprites[s]) << s;
  // Unlike the listing into kOut, which ends a full list with a null, the target list has no room
  // for a twelfth word, so the count alone marks its end here.
  EXPECT_EQ(word(kPastTargets), 0x5A5A5A5Au);
  EXPECT_EQ(word(kMenu + kMenuTargetSlot), 0u);
}

TEST_F(SlotSprites, ASlotSpriteFacesItsSideUnlessKnockedDown) {
  // A non-zero code at byte 6 of the slot gives 2048, half of a 4096 turn, and zero gives 0; 200
  // shows that the value beyond zero or not does not matter. Animation 21 leaves the preset 555.
  // Facing and direction change together here, whereas turning toward a target leaves the
  // direction.
  const struct {
    u8 target_code, animation;
    s16 facing;
  } cases[] = {{1, 0, 2048}, {0, 0, 0}, {200, 3, 2048}, {1, 21, 555}, {0, 21, 555}};
  const u32 sp = make_slot_sprite(7);
  for (const auto& c : cases) {
    set_byte(slot_at(7) + 6, c.target_code);
    set_animation(sp, c.animation);
    set_half(sp + sprite::kFacing, 555);
    set_half(sp + sprite::kDirection, 555);
    call(kFaceSide, {7});
    EXPECT_EQ(shalf(sp + sprite::kFacing), c.facing);
    EXPECT_EQ(shalf(sp + sprite::kDirection), c.facing);
  }
  clear_log();
  call(kFaceSide, {9});  // empty
  EXPECT_TRUE(log().empty());
}

// ---- Removal ----

class Removal : public SlotSprites {
 protected:
  // Keeps duplicates, so a block freed twice does not pass for one freed once.
  std::multiset<u32> freed() const {
    std::multiset<u32> out;
    for (const Call& c : logged(kHeapFree)) out.insert(c.a);
    return out;
  }
};

TEST_F(Removal, AFollowerGoesWithTheTasksItOwnsEachBlockFreedOnce) {
  make_object(4, 0, 0, 0);
  call(kFollowerCreate, {4});
  const u32 task = word(kTasks + 16), sp = word(kSprites + 16);
  ASSERT_NE(task, 0u);
  const u32 owned = call(kAllocMain, {task, 16});
  // Names the same owner address as the task above, but its serial is then changed by one.
  // Ownership needs both to match, so this task must outlive the removal and stay in the main
  // list.
  const u32 stale = call(kAllocMain, {task, 16});
  set(stale + 20, (word(stale + 20) + 1) & 0x1FFFFFFF);  // another owner once at this address
  set(kPoisonFreedSerials, 1);
  clear_log();
  // Freed serials are overwritten from here on, so the owned task is found only if the serial is
  // used before the owner's block is freed.
  call(kRemove, {4});
  EXPECT_EQ(logged(kEffectSprites), (std::vector<Call>{{kEffectSprites, sp, 0, 2}}));
  EXPECT_EQ(freed(), (std::multiset<u32>{task, owned}));
  EXPECT_FALSE(in_list(kMainList, task));
  // The draw node lies inside the task's block, so it has to leave the draw list as well, or the
  // list would run into freed memory.
  EXPECT_FALSE(in_list(kDrawList, task + kDrawNode));
  EXPECT_FALSE(in_list(kMainList, owned));
  EXPECT_TRUE(in_list(kMainList, stale));
  EXPECT_EQ(word(kSprites + 16), 0u);
  EXPECT_EQ(word(kTasks + 16), 0u);
}

TEST_F(Removal, APartySlotsSourceDataGoesWithItsSprite) {
  const u32 sp = make_slot_sprite(1);
  const u32 task = sp - kSpriteInTask;
  const u32 data = call(kHeapAlloc, {64});
  set(kSources + 12 * 1, data);
  // Slot 3 gets source data just as slot 1 does, to show that its removal frees the sprite's task
  // but neither frees nor clears the source.
  const u32 enemy = make_slot_sprite(3);
  const u32 enemy_data = call(kHeapAlloc, {64});
  set(kSources + 12 * 3, enemy_data);
  clear_log();
  call(kRemove, {1});
  call(kRemove, {3});
  EXPECT_EQ(freed(), (std::multiset<u32>{data, task, enemy - kSpriteInTask}));
  EXPECT_EQ(word(kSources + 12), 0u);
  EXPECT_EQ(word(kSources + 36), enemy_data) << "an enemy slot keeps its source";
  clear_log();
  call(kRemove, {1});
  EXPECT_TRUE(log().empty()) << "an empty slot changes nothing";
}

// ---- The party's end before a single action ----

class PartyEnd : public Removal {
 protected:
  void SetUp() override {
    Removal::SetUp();
    set(kObjectBusyFrames, 3);
    for (u32 s = 0; s < 3; ++s) objects[s] = make_object(s, 0, 0, 0);
    // Slot 0 holds a sprite with animations while slots 1 and 2 hold followers, whose animation
    // word is zero. The party's end tells the two kinds apart and removes followers.
    character = make_slot_sprite(0);
    set(character + sprite::kAnimations, 0x80050000);
    call(kFollowerCreate, {1});
    call(kFollowerCreate, {2});
    clear_log();
  }
  std::vector<u32> calls_of(u32 routine) const {
    std::vector<u32> out;
    for (const Call& c : logged(routine)) out.push_back(c.a);
    return out;
  }
  u32 objects[3] = {};
  u32 character = 0;
};

TEST_F(PartyEnd, KeepingOneSlotEndsTheOthersFollowersAndObjects) {
  // Slot 2's task and slot 1's sprite, read now because the call clears the entries of a slot it
  // ends.
  const u32 follower2 = word(kTasks + 8), follower1 = word(kSprites + 4);
  call(kEndParty, {1});
  EXPECT_EQ(word(kSprites), character) << "an animated character sprite stays";
  EXPECT_EQ(word(kSprites + 4), follower1);
  EXPECT_EQ(word(kSprites + 8), 0u);
  EXPECT_EQ(word(kTasks + 8), 0u);
  EXPECT_EQ(freed(), (std::multiset<u32>{follower2}));
  // Slot 0's object is ended although its sprite stays. Each ended object runs script 5 with
  // itself as the source, and it is freed after the wait.
  EXPECT_EQ(logged(kEffectScript), (std::vector<Call>{{kEffectScript, objects[0], objects[0], 5},
                                                      {kEffectScript, objects[2], objects[2], 5}}));
  EXPECT_EQ(calls_of(kFreeObject), (std::vector<u32>{0, 2}));
  // Busy three frames, the frame after the check that found them idle, and one more.
  EXPECT_EQ(logged(kFrame).size(), 5u);
  EXPECT_NE(word(kObjects + 4), 0u);
}

TEST_F(PartyEnd, KeepingNoneEndsAllThree) {
  // -1 matches no slot, so no object is kept.
  call(kEndParty, {w(-1)});
  EXPECT_EQ(word(kSprites), character);
  EXPECT_EQ(word(kSprites + 4), 0u);
  EXPECT_EQ(word(kSprites + 8), 0u);
  EXPECT_EQ(calls_of(kFreeObject), (std::vector<u32>{0, 1, 2}));
  EXPECT_EQ(logged(kEffectScript).size(), 3u);
}

TEST_F(PartyEnd, EitherActivityByteHoldsTheEnd) {
  // The count is the larger of the two bytes plus 2, since the wait lasts until both are zero: 2
  // and 4 give 6 frames, 5 and 1 give 7.
  const struct {
    u8 byte52, busy;
    u32 frames;
  } cases[] = {{0, 0, 2}, {4, 0, 6}, {0, 4, 6}, {2, 4, 6}, {5, 1, 7}};
  for (const auto& c : cases) {
    SetUp();
    set(kObjectBusyFrames, c.busy);
    // Slot 2 is among the ended slots because the call keeps slot 0. The byte is set after SetUp,
    // which makes new objects for each case.
    set_byte(objects[2] + kObjectVisible, c.byte52);
    call(kEndParty, {0});
    EXPECT_EQ(logged(kFrame).size(), c.frames) << int{c.byte52} << " " << int{c.busy};
  }
}

// ---- The gear swap ----

TEST_F(Removal, AGearSlotSwapsItsCharacterSpriteForItsGearsFollower) {
  set(kFrameWork, kFrameRunsTasks);
  set(kAnimationTicks, 4);
  set(kGearLoadFrames, 3);
  make_object(1, 500, -20, 600);
  set_half(kHeights + 2, 90);
  place_slot(1, 40, 50);
  const u32 character = make_slot_sprite(1);
  const u32 task = character - kSpriteInTask;
  set(character + sprite::kAnimations, 0x80050000);
  clear_log();
  call(kSwap, {1});
  // Mask 2 is the bit of slot 1; the second call passes an empty mask.
  EXPECT_EQ(logged(kCameraMove),
            (std::vector<Call>{{kCameraMove, 2, 0, 0}, {kCameraMove, 0, 0, 0}}));
  EXPECT_EQ(logged(kStopReads).size(), 1u);
  EXPECT_EQ(logged(kStartAnimation), (std::vector<Call>{{kStartAnimation, character, 22, 0}}));
  // Four frames of the boarding animation, two after the removal, three of the load.
  EXPECT_EQ(logged(kFrame).size(), 9u);
  EXPECT_EQ(logged(kGearLoad), (std::vector<Call>{{kGearLoad, 1, 0, 0}}));
  // The character's task is the one block freed; the follower's block stays allocated.
  EXPECT_EQ(freed(), (std::multiset<u32>{task}));
  const u32 follower = word(kSprites + 4);
  ASSERT_NE(follower, 0u);
  // A zero animation word marks the new sprite as a follower, where the character had one set.
  EXPECT_EQ(word(follower + sprite::kAnimations), 0u);
  EXPECT_EQ(half(follower + sprite::kHeight), 90u);
  EXPECT_EQ(word(kTasks + 4), follower - kSpriteInTask);
  EXPECT_EQ(word(kGearLoadCount), 0u);
}

// ---- Object followers ----

class Followers : public SlotSprites {
 protected:
  void SetUp() override {
    SlotSprites::SetUp();
    call(kSetGeomOffset, {160, 120});
    call(kSetGeomScreen, {256});
    // Clears the matrix, then puts 4096, which is 1.0, on the diagonal and 1000 in the z
    // translation. The camera does not turn, so a sprite's depth is its z plus 1000.
    for (u32 k = 0; k < 32; k += 4) set(kCameraMatrix + k, 0);
    set_half(kCameraMatrix, 4096);
    set_half(kCameraMatrix + 8, 4096);
    set_half(kCameraMatrix + 16, 4096);
    set(kCameraMatrix + 28, 1000);
  }
  u32 create(u32 s) {
    call(kFollowerCreate, {s});
    return word(kSprites + 4 * s);
  }
  // The slot number is split: its low two bits are the top bits of the frame word, its high two
  // the low bits of the motion word. Slot 10 is 2 and 2, so 2 << 2 | 2.
  static u32 slot_of(u32 frame_bits, u32 motion) { return (motion & 3) << 2 | frame_bits >> 30; }
};

TEST_F(Followers, ACreatedFollowerCarriesItsSlotAndTheObjectsHeight) {
  const struct {
    u32 slot, high_bits, low_bits;
  } cases[] = {{5, 1, 1}, {10, 2, 2}, {0, 0, 0}, {3, 0, 3}};
  for (const auto& c : cases) {
    make_object(c.slot, 0, 0, 0);
    set_half(kHeights + 2 * c.slot, 301);
    place_slot(c.slot, -120, 75);
    // Odd slots start with the flag at 1 and even ones at 0, so the check below proves that the
    // old value is put back and not a fixed one.
    const u8 active = c.slot % 2;
    set_byte(kNewTasksActive, active);
    const u32 count = word(kMainCount);
    const u32 sp = create(c.slot);
    ASSERT_NE(sp, 0u);
    const u32 block = sp - kSpriteInTask;
    EXPECT_EQ(word(sp + sprite::kFrameBits) >> 30, c.low_bits);
    EXPECT_EQ(word(sp + sprite::kMotion) & 3, c.high_bits);
    EXPECT_EQ(slot_of(word(sp + sprite::kFrameBits), word(sp + sprite::kMotion)), c.slot);
    EXPECT_EQ(word(kTasks + 4 * c.slot), block);
    EXPECT_EQ(word(sp + sprite::kBlock), block);
    EXPECT_EQ(word(block + 4), sp);
    EXPECT_EQ(word(block + kDrawNode + 4), sp);
    // Word 8 of a node is the routine its list runs, so the main node and the draw node hold
    // different addresses.
    EXPECT_EQ(word(block + 8), 0x800BB13Cu);
    EXPECT_EQ(word(block + kDrawNode + 8), 0x800BB248u);
    EXPECT_EQ(word(block + 12), kFollowerDestroyRoutine);
    EXPECT_EQ(word(kMainCount), count + 1);
    EXPECT_EQ(word(block + 20) >> 31, 0u) << "made while new tasks are inactive";
    EXPECT_EQ(byte(kNewTasksActive), active);
    EXPECT_EQ(word(sp + sprite::kFlags) & 0x1E000, 0x8000u);
    EXPECT_EQ(word(sp + sprite::kRender) & 3, 0u);
    EXPECT_EQ(word(sp + sprite::kFrameBits) & 1, 0u);
    const u32 sequencer = word(sp + sprite::kSequencer);
    EXPECT_EQ(word(sequencer + 8), 0u);
    EXPECT_EQ(half(sequencer + 12), 0u);
    EXPECT_EQ(whole_x(sp), -120);
    EXPECT_EQ(whole_z(sp), 75);
    EXPECT_EQ(sword(sp + sprite::kY), 0);
    EXPECT_EQ(half(sp + sprite::kHeight), 301u);
    // Half the height, rounded down: 301 gives 150.
    EXPECT_EQ(half(sp + sprite::kExtentDepth), 150u);
    EXPECT_EQ(half(sp + sprite::kWord82), 8192u);
    const u32 renderer = word(sp + 32);
    // The renderer lies within the task's own block, so it goes when that block is freed.
    EXPECT_EQ(renderer, block + 236);
    EXPECT_EQ(half(renderer + 6), 8192u);
    EXPECT_EQ(word(sp + sprite::kImage), kSharedSource);
    EXPECT_EQ(word(sp + sprite::kResource), 0u);
    EXPECT_EQ(word(sp + sprite::kAnimations), 0u);
  }
}

TEST_F(Followers, ACreateOnAnOccupiedSlotChangesNothing) {
  const u32 sp = make_slot_sprite(3);
  set_byte(kNewTasksActive, 1);
  // An unchanged count shows that no second task was linked for the slot, whose sprite entry would
  // otherwise be overwritten and its block lost.
  const u32 count = word(kMainCount);
  clear_log();
  call(kFollowerCreate, {3});
  EXPECT_EQ(word(kSprites + 12), sp);
  EXPECT_EQ(word(kMainCount), count);
  EXPECT_EQ(byte(kNewTasksActive), 1);
}

TEST_F(Followers, TheUpdateRunsTheScriptThenKeepsToTheObject) {
  const u32 object = make_object(5, 700, -40, 900);
  const u32 sp = create(5);
  const u32 block = sp - kSpriteInTask;
  set(sp + sprite::kSpeedX, 3 << 16);
  // A tick needs both a script and a non-zero countdown, and bit 0x40 of the motion word asks for
  // a second one. A script found with the countdown at 0 is cleared without a tick.
  const struct {
    u16 countdown;
    bool script, double_step;
    u32 ticks;
    u16 countdown_after;
  } cases[] = {{0, true, false, 0, 0},
               {5, true, false, 1, 4},
               {5, true, true, 2, 3},
               {5, false, true, 0, 5},
               // The second step follows the first even when that one ended the script.
               {1, true, true, 2, 0}};
  for (const auto& c : cases) {
    set_half(sp + sprite::kCountdown, c.countdown);
    set(sp + sprite::kScript, c.script ? 0x80030000 : 0);
    const u32 motion = word(sp + sprite::kMotion);
    set(sp + sprite::kMotion, c.double_step ? motion | 0x40 : motion & ~0x40u);
    clear_log();
    call(kFollowerUpdate, {block});
    EXPECT_EQ(logged(kTick).size(), c.ticks) << c.countdown << c.double_step;
    EXPECT_EQ(half(sp + sprite::kCountdown), c.countdown_after);
    if (c.countdown == 0) {
      EXPECT_EQ(word(sp + sprite::kScript), 0u);
    }
    // The speed along x set above must leave no trace, because the object's position is taken
    // after the ticks.
    EXPECT_EQ(whole_x(sp), 700);
    EXPECT_EQ(sword(sp + sprite::kY) >> 16, -40);
    EXPECT_EQ(whole_z(sp), 900);
  }
  // The root moves before the object's entry is cleared, so a follower that still read the object
  // would leave x 700.
  set_root(object, 1, 2, 3);
  set(kObjects + 20, 0);
  set_half(sp + sprite::kCountdown, 5);
  set(sp + sprite::kScript, 0x80030000);
  clear_log();
  call(kFollowerUpdate, {block});
  EXPECT_TRUE(logged(kTick).empty()) << "without its object a follower stands still";
  EXPECT_EQ(whole_x(sp), 700);
}

TEST_F(Followers, TheDrawKeepsHeightAndDepthCurrent) {
  const u32 object = make_object(6, 0, 0, 0);
  set_half(kHeights + 12, 41);
  const u32 sp = create(6);
  const u32 node = sp - kSpriteInTask + kDrawNode;
  set_half(sp + sprite::kDepthBias, 7);
  // Depth is (z + 1000) >> (2 + shift), plus the bias of 7. For z 200 and shift 2 that is 1200 /
  // 16 + 7 = 82. Shift 33 acts as 1, since the low five bits count. On overflow the depth is 0 and
  // the bias is not added.
  const struct {
    s32 x, z, shift, depth;
  } cases[] = {{0, 0, 0, 1000 / 4 + 7},
               {0, 200, 0, 1200 / 4 + 7},
               {0, 200, 2, 1200 / 16 + 7},
               {0, 200, 33, 1200 / 8 + 7},
               // Close before the eye and far aside: the projection overflows (flag bit 15).
               {-30000, -999, 0, 0}};
  for (const auto& c : cases) {
    set(kDepthShift, w(c.shift));
    place_sprite(sp, c.x, c.z);
    // A preset that no case expects, so a depth left unwritten is not taken for the overflow's 0.
    set_half(sp + sprite::kDepth, 1234);
    call(kFollowerDraw, {node});
    EXPECT_EQ(shalf(sp + sprite::kDepth), c.depth) << c.x << " " << c.z << " " << c.shift;
    EXPECT_EQ(half(sp + sprite::kHeight), 41u);
    EXPECT_EQ(half(sp + sprite::kExtentDepth), 20u);
  }
  set(kObjects + 24, 0);
  (void)object;
  call(kFollowerDraw, {node});
  EXPECT_EQ(half(sp + sprite::kHeight), 0u) << "no object, no height";
  EXPECT_EQ(half(sp + sprite::kExtentDepth), 0u);
}

TEST_F(Followers, BothDestroyAddressesUnlinkAndFreeTheBlock) {
  make_object(2, 0, 0, 0);
  make_object(9, 0, 0, 0);
  for (const u32 s : {2u, 9u}) {
    const u32 block = create(s) - kSpriteInTask;
    clear_log();
    // Slot 2 goes through the default destroy's address and slot 9 through the follower's own;
    // both must unlink the two nodes and free the block once.
    if (s == 2) {
      call(kDispatchDestroy, {block});
    } else {
      call(kFollowerDestroy, {block});
    }
    EXPECT_FALSE(in_list(kMainList, block));
    EXPECT_FALSE(in_list(kDrawList, block + kDrawNode));
    EXPECT_EQ(logged(kHeapFree), (std::vector<Call>{{kHeapFree, block, 0, 0}}));
    // The entry now points at a freed block, so a caller that destroys a follower directly must
    // clear the tables itself, as the removal does.
    EXPECT_NE(word(kSprites + 4 * s), 0u) << "the slot's entries are the caller's";
  }
}

}  // namespace
}  // namespace battle_slot_sprites_test
