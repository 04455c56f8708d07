// Actors of a loaded kit map: the reset and its floor placement, the four sprite kinds, the
// completion callback, the animation start and commands, and the model instances' bounds, the
// visibility margins, the morph list words, the fog-gated colour and the first sprite.
#include "field/global_addresses.h"
#include "field_map_fixture.h"
#include "mode/global_addresses.h"
#include "sprite/global_addresses.h"

namespace field_map_test {
namespace {

// Loads a small map for each test, then either calls a game routine directly or runs one script
// command, and reads the results from raw offsets in the descriptors, actors, sprites and model
// instances. Entries 0 and 1 are sprite actors and 2 and 3 are models, so the index passed to the
// helpers decides which kind is tested. Calls made while loading are dropped, and what a test
// counts is its own. Global cells such as the fog gate or the pending return are written before
// the call whose behaviour they change.
constexpr u32 kActorTriangles = 8;  // s16[4]
constexpr u32 kActorLayer = 16;
constexpr u32 kActorFacing = 0x108;
constexpr u32 kActorOverride = 0xEA;
constexpr u32 kActorIdle = 0xE6;
// While this half is set, a bounds refresh gives the model instance mode 4 and the sprite colour
// routine does nothing.
constexpr u32 kSpriteGate = kWork + 0x116;
constexpr u32 kJumpMode = kWork + 0x2CC;
constexpr u32 kAnimationMode = kWork + 0x2CE;
// An array of halves indexed by gear model number, so model 1 uses the half at offset 2.
constexpr u32 kGearAnimation = kWork + 0x16C;
constexpr u32 kPaletteBank = game_globals::sprite_palette_bank;
constexpr u32 kSpriteGravity = 0x1C;
constexpr u32 kSpriteSequencer = 0x7C;
// Finished and frozen are both bits of the actor's layer flags; the animation commands treat them
// differently.
constexpr u32 kFinished = 0x10000;
constexpr u32 kFrozen = 0x1000000;

// Two sprite actors standing on a flat 3-layer mesh at heights 0, 100 and 200, and a model.
class ActorTest : public FieldMapTest {
 protected:
  // The map has to be complete before load, since loading is what builds the descriptors, actors
  // and instances that the helpers look up.
  void SetUp() override {
    FieldMapTest::SetUp();
    map = empty_map();
    K::WalkMesh mesh(3);
    // Up is negative, so layer l lies at y = -100 x l.
    for (u32 l = 0; l < 3; ++l) mesh.grid(l, -128, -128, 128, 2, 2, static_cast<s16>(-100 * l));
    map.walk_mesh = mesh;
    map.geometry_groups = {model_group(8, {-10, 0, -20}, {10, 40, 20}),
                           model_group(8, {-3, 0, 0}, {0, 5, 7})};
    // The first two differ in flag 0x80, which decides whether the given height, 77 or 66,
    // survives the reset. The last number picks the geometry group, so entry 3 uses the second
    // one.
    map.descriptors = {{0x0140, {}, {10, 77, 20}, 0},
                       {0x01C0, {}, {30, 66, 40}, 0},
                       {0x000C, {}, {0, 0, 0}, 0},
                       {0x0000, {}, {0, 0, 0}, 1}};
    map.event_package = package({ends(), ends()});
    // Slot k has its image at x 512 + 16 x k and y 384; the sprite tests work their expected
    // places out from this.
    for (u16 k = 0; k < 8; ++k) map.slots[k] = {static_cast<u16>(512 + 16 * k), 384, 0, 0};
    load(map);
    // Loading makes the default sprites, and their logged calls would otherwise mix with the ones
    // a test counts.
    clear_calls();
  }
  // Follows the descriptor's pointer at each call, so after a sprite is made again this gives the
  // new one.
  u32 sprite(u32 i) const { return word(descriptor(i) + kDescModel); }
  u32 layer_flags(u32 i) const { return word(actor(i) + L::kActorLayerFlags); }
  // Runs one command of actor i from pc 0; `length` is then where a command that ends leaves pc
  // (its prefix counted when it is extended).
  void run_command(u32 i, const ScriptAssembler& a) {
    // A failed assembly ends this helper only, not the test that called it.
    const auto code = a.assemble();
    ASSERT_TRUE(code) << code.error();
    // The length of the whole program equals the pc after its single command, because the run
    // starts at 0.
    length = static_cast<u16>(code->size());
    // Overwrites the loaded bytecode from its start, so the current actor has to be set up with pc
    // 0 as well.
    put(word(L::kEventBytecode), *code);
    field_suite::make_current(memory, descriptor(i), actor(i), i, 0);
    set(L::kEventYieldRequested, 0);
    call(kStep);
  }
  u16 pc(u32 i) const { return half(actor(i) + L::kActorPc); }
  K::MapContents map;
  u16 length = 0;
};

TEST_F(ActorTest, ResetKeepsTheHeightOnlyWithFlag80) {
  // The descriptor asked for 77, but without flag 0x80 the actor is put on the floor at 0.
  EXPECT_EQ(sword(descriptor(0) + kDescMatrixT + 4), 0) << "stands on layer 0";
  EXPECT_EQ(sword(descriptor(1) + kDescMatrixT + 4), 66) << "flag 0x80 keeps its height";
  // Actor positions are 16.16 fixed point, so the x of 30 is stored as 30 << 16.
  EXPECT_EQ(sword(actor(1) + L::kActorPosition), 30 << 16);
  EXPECT_EQ(shalf(actor(0) + 0x72), 0) << "ground";
}

TEST_F(ActorTest, ResetOnThreeLayersSearchesTheFirstTwoOnly) {
  // Puts a stale 9 in the third and fourth entries, so the zeros below prove that the reset wrote
  // them.
  set_half(actor(0) + kActorTriangles + 4, 9);
  set_half(actor(0) + kActorTriangles + 6, 9);
  call(kActorReset, {0});
  // Any triangle found is accepted; the test just needs the two searched layers to hold no
  // negative number.
  EXPECT_GE(shalf(actor(0) + kActorTriangles), 0);
  EXPECT_GE(shalf(actor(0) + kActorTriangles + 2), 0);
  EXPECT_EQ(shalf(actor(0) + kActorTriangles + 4), 0);
  EXPECT_EQ(shalf(actor(0) + kActorTriangles + 6), 0);
  EXPECT_EQ(shalf(actor(0) + kActorLayer), 0);
  EXPECT_EQ(word(actor(0) + L::kActorFlags), 0xB0u);
  EXPECT_EQ(shalf(actor(0) + kActorOverride), 255);
  EXPECT_EQ(half(actor(0) + kActorFacing), 0x8000);
}

TEST_F(ActorTest, ResetWithOneLayerStandsTheActorAtHeightZero) {
  set(descriptor(0) + kDescMatrixT + 4, 55);
  // The mesh keeps its three layers and only the count changes. The 55 written before tells a
  // height set to 0 from one left alone.
  set_half(kLayerCount, 1);
  call(kActorReset, {0});
  EXPECT_EQ(sword(descriptor(0) + kDescMatrixT + 4), 0);
  EXPECT_EQ(shalf(actor(0) + kActorTriangles), 0);
}

TEST_F(ActorTest, ResetKeepsOnlyTheStateBitsNobodyResets) {
  set(actor(0) + L::kActorState, 0xFFFFFFFF);
  set(actor(0) + 0x130, 0xFFFFFFFF);
  set(actor(0) + 0x134, 0xFF);
  call(kActorReset, {0});
  // Bits 13 to 15 and 28 to 31 survive. Bits 13 to 15 hold the gear model number, so a reset does
  // not lose it.
  EXPECT_EQ(word(actor(0) + L::kActorState), 0xF000E000u);
  // The top four bits stay, among them the sprite kind at bits 28 and 29.
  EXPECT_EQ(word(actor(0) + 0x130), 0xF0000000u);
  // The low five bits stay: the palette bank and the deferred mark.
  EXPECT_EQ(word(actor(0) + 0x134), 0x1Fu);
  for (u32 s = 0; s < 8; ++s) {
    // Ignores the top seven bits of each slot's second word, about which the test claims nothing.
    EXPECT_EQ(word(actor(0) + L::kActorSlots + 8 * s + 4) & 0x1FFFFFF, 0x3CFFFFu) << s;
  }
}

TEST_F(ActorTest, AMapSpriteWithAPaletteBankTakesTheBanksColumn) {
  // Actor 0, slot 5, kind 0, bank 2, source 128, deferred. Slot 5 has its image at x 512 + 16 x 5
  // = 592.
  call(kCreateSprite, {0, 5, 0x80045000, 0, 2, 128, 1});
  const auto made = calls_of(kCallSpriteCreate);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].args[1], 288u);
  EXPECT_EQ(made[0].args[2], 485u);
  EXPECT_EQ(made[0].args[3], 512u + 80);
  EXPECT_EQ(made[0].args[4], 384u);
  EXPECT_EQ(made[0].args[5], 2u) << "the bank while the sprite is made";
  // The bank cell holds 2 only while the sprite is made and is back at 0 afterwards, so the next
  // sprite does not inherit it.
  EXPECT_EQ(word(kPaletteBank), 0u);
  // Bank 2 in the low bits and 0x10 for the deferred start give 0x12.
  EXPECT_EQ(word(actor(0) + 0x134) & 0x1F, 0x12u) << "bank 2, started deferred";
  EXPECT_EQ(calls_of(kCallSpriteDestroy).size(), 1u) << "the default sprite went";
  // A deferred sprite gets no first tick; one made with 0 as the last argument gets one.
  EXPECT_EQ(calls_of(kCallVmTick).size(), 0u);
}

TEST_F(ActorTest, PartySpritesOfKindsTwoAndThreeShareTheirPlace) {
  // Kind 1 has a place of its own, while 2 and 3 share palette row and image, so the kind stored
  // in the actor is what tells them apart.
  for (const u32 kind : {1u, 2u, 3u}) {
    clear_calls();
    call(kCreateSprite, {0, 1, 0x80045000, kind, 0, 128, 0});
    const auto made = calls_of(kCallSpriteCreate);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args[2], kind == 1 ? 225u : 228u) << kind;
    EXPECT_EQ(made[0].args[3], kind == 1 ? 640u : 672u) << kind;
    EXPECT_EQ(made[0].args[4], 320u);
    EXPECT_EQ(calls_of(kCallReallocParts).size(), 1u);
    // Party sprites get a fixed height of 64 instead of one measured from the first frame.
    EXPECT_EQ(shalf(actor(0) + L::kActorHeight), 64);
    // The shift binds before the mask, so this reads bits 28 and 29.
    EXPECT_EQ(word(actor(0) + 0x130) >> 28 & 3, kind);
  }
}

TEST_F(ActorTest, AMapSpriteIsTwiceItsFirstFrameHighAndSynchronisedWithItsActor) {
  call(kCreateSprite, {0, 0, 0x80045000, 0, 0, 128, 0});
  // The first frame is 40 high, so the actor's height becomes 80.
  EXPECT_EQ(shalf(actor(0) + L::kActorHeight), 80);
  const u32 s = sprite(0);
  EXPECT_EQ(sword(s), 10 << 16);
  EXPECT_EQ(sword(s + kSpriteGravity), 0x10000);
  EXPECT_EQ(shalf(s + 0x2C), 3072);
  // The sequencer stores its owner's index, which gives a way back from a sprite to its actor.
  EXPECT_EQ(shalf(word(s + kSpriteSequencer) + 20), 0) << "the owning actor";
  EXPECT_EQ(calls_of(kCallCompletion).at(0).args[1], 0x80076A74u);
  EXPECT_EQ(calls_of(kCallVmTick).size(), 1u);
  EXPECT_EQ(sword(kSpriteCreatedCount), 2) << "the map's last default sprite, then this one";
}

TEST_F(ActorTest, ASpriteMadeOnAReturnKeepsItsConstructionAndTheActorsHeight) {
  // 33 matches neither the 80 of a map sprite nor the 64 of a party sprite, so a recomputed height
  // would show.
  set_half(actor(0) + L::kActorHeight, 33);
  set(kReturnPending, 1);
  call(kCreateSprite, {0, 0, 0x80045000, 0, 0, 128, 0});
  EXPECT_EQ(shalf(actor(0) + L::kActorHeight), 33);
  // With a return pending, the 0x10000 that an ordinary creation stores as gravity is left out,
  // but the position is still set.
  EXPECT_EQ(sword(sprite(0) + kSpriteGravity), 0);
  EXPECT_EQ(sword(sprite(0)), 10 << 16) << "placed at its actor in the end";
}

TEST_F(ActorTest, AResourceThatAnimatesNothingFreezesTheActor) {
  // Has to be set before the sprite is made, because creation itself runs the tick that decides on
  // freezing.
  set_half(kTickState, 255);
  call(kCreateSprite, {0, 0, 0x80045000, 0, 0, 128, 0});
  EXPECT_NE(layer_flags(0) & kFrozen, 0u);
  EXPECT_EQ(shalf(actor(0) + kActorOverride), 255);
}

TEST_F(ActorTest, TheCompletionCallbackMarksItsActorsAnimationFinished) {
  set(actor(1) + L::kActorLayerFlags, 0);
  call(kSpriteDone, {sprite(1)});
  // The callback gets just the sprite. With the flags cleared first, the exact value shows that it
  // sets the finished bit and no other.
  EXPECT_EQ(layer_flags(1), kFinished);
}

TEST_F(ActorTest, StartingAnimationsOnASpriteActor) {
  struct Case {
    s32 animation;
    s16 jump_mode;
    bool keeps_jump;
    s32 started;
  };
  // Animation 255 is started as 0. Bit 0x800 stays when the animation equals the current mode, as
  // with 3, and goes when it differs, as with 5, under either jump mode.
  const Case cases[] = {{255, 1, true, 0}, {3, 0, true, 3}, {5, 0, false, 5}, {5, 1, false, 5}};
  for (const Case& c : cases) {
    clear_calls();
    set(actor(0) + L::kActorFlags, 0x800);
    set(actor(0) + L::kActorLayerFlags, 0);
    set_half(kJumpMode, static_cast<u16>(c.jump_mode));
    // Gives the 255 case mode 0, the animation it really starts, and the other cases mode 3.
    set_half(kAnimationMode, c.animation == 255 ? 0 : 3);
    call(kStartAnimation, {sprite(0), u(c.animation), descriptor(0)});
    EXPECT_EQ((word(actor(0)) & 0x800) != 0, c.keeps_jump) << c.animation;
    ASSERT_EQ(calls_of(kCallSpriteAnimation).size(), 1u);
    EXPECT_EQ(static_cast<s32>(calls_of(kCallSpriteAnimation)[0].args[1]), c.started)
        << c.animation;
  }
  clear_calls();
  set(actor(0) + L::kActorLayerFlags, kFrozen);
  call(kStartAnimation, {sprite(0), 4, descriptor(0)});
  EXPECT_TRUE(calls_of(kCallSpriteAnimation).empty()) << "frozen";
}

TEST_F(ActorTest, StartingAnimationsOnAGearModelActor) {
  set(actor(0) + L::kActorLayerFlags, 0x2000);
  set(actor(0) + L::kActorState, 1u << 13);
  // Animation 2 takes its entry from byte 2 of this table, so 7 is expected in the call.
  set_byte(game_globals::field_layer_animation_frames + 2, 7);
  call(kStartAnimation, {sprite(0), 20, descriptor(0)});
  call(kStartAnimation, {sprite(0), 2, descriptor(0)});
  call(kStartAnimation, {sprite(0), 13, descriptor(0)});
  const auto entries = calls_of(kCallGearEntry);
  ASSERT_EQ(entries.size(), 2u) << "13 has no entry";
  EXPECT_EQ(entries[0].args[0], 1u);
  // 20 arrives as entry 4. The model number 1 comes from bits 13 to 15 of the state word.
  EXPECT_EQ(entries[0].args[2], 4u);
  EXPECT_EQ(entries[1].args[2], 7u);
  // Still 7 after animation 13, which has no entry and leaves the recorded one alone.
  EXPECT_EQ(half(kGearAnimation + 2), 7);
}

TEST_F(ActorTest, ADescriptorThatIsNoAnimatedActorStartsNothing) {
  // Descriptor 2 is a model without an animated actor, so even a valid animation number must cause
  // no call.
  call(kStartAnimation, {0, 1, descriptor(2)});
  EXPECT_TRUE(calls().empty());
}

TEST_F(ActorTest, TheAnimationCommands) {
  set(actor(0) + L::kActorLayerFlags, kFrozen | kFinished);
  run_command(0, script().op("field_event_play_animation_complement", {O::byte(6)}));
  // The byte is stored complemented: ~6 is -7.
  EXPECT_EQ(shalf(actor(0) + kActorOverride), -7);
  // This command clears the finished bit and keeps the frozen one, whereas setting an animation
  // clears both.
  EXPECT_EQ(layer_flags(0), kFrozen) << "the frozen bit stays";
  EXPECT_EQ(pc(0), length);
  run_command(0, script().op("field_event_set_animation", {O::byte(9)}));
  EXPECT_EQ(shalf(actor(0) + kActorOverride), 9);
  EXPECT_EQ(layer_flags(0), 0u);
  run_command(0, script().op("field_event_set_idle_animation", {O::byte(4)}));
  EXPECT_EQ(shalf(actor(0) + kActorIdle), 4);
}

TEST_F(ActorTest, WaitingForAnAnimation) {
  set(actor(0) + L::kActorLayerFlags, 0);
  set_half(actor(0) + kActorOverride, 9);
  run_command(0, script().op("field_event_wait_animation"));
  // The unfinished wait keeps its pc and asks for a yield, so the command is tried again on a
  // later step.
  EXPECT_EQ(pc(0), 0) << "stays";
  EXPECT_EQ(word(L::kEventYieldRequested), 1u);
  set(actor(0) + L::kActorLayerFlags, kFinished);
  run_command(0, script().op("field_event_wait_animation"));
  EXPECT_EQ(pc(0), length) << "an animation already finished ends it at once";
  // The override was still 9 from the first run, so 255 shows that finishing the wait resets it.
  EXPECT_EQ(shalf(actor(0) + kActorOverride), 255);
}

TEST_F(ActorTest, StoringAPartyMembersAnimationState) {
  const u32 seq = word(sprite(1) + kSpriteSequencer);
  set_half(seq + 12, 6);
  set(game_globals::mode_party_actors, 1);  // slot 0: actor 1
  set(game_globals::mode_party_actors + 4, 255);
  // Slot 0 goes first, because reading the state also clears it. Slots 1 and 7 have no member to
  // report and must store zeros.
  for (const u32 slot : {0u, 1u, 7u}) {
    // Variables are two bytes each, so 10 and 11 lie at offsets 20 and 22. The 0x55 makes a stored
    // 0 distinguishable from an untouched variable.
    set_half(L::kEventVariables + 20, 0x55);
    set_half(L::kEventVariables + 22, 0x55);
    run_command(
        0, script().op("field_event_store_member_animation",
                       {O::variable(10), O::variable(11), O::immediate(static_cast<s32>(slot))}));
    EXPECT_EQ(pc(0), length);
    EXPECT_EQ(half(L::kEventVariables + 20), slot == 0 ? 6 : 0) << slot;
    EXPECT_EQ(half(L::kEventVariables + 22), slot == 0 ? 1 : 0) << slot;
  }
  EXPECT_EQ(half(seq + 12), 0) << "cleared after it was read";
}

TEST_F(ActorTest, InstanceBoundsAndModes) {
  EXPECT_EQ(shalf(instance(2) + kInstCenter), 0);
  EXPECT_EQ(shalf(instance(2) + kInstCenter + 2), 20);
  EXPECT_EQ(shalf(instance(2) + kInstCenter + 4), 0);
  EXPECT_EQ(shalf(instance(2) + kInstRadius), 81);
  // The extent 3 halves to 1 and is added to the lower bound: -3 + 1 = -2. Halving the sum of the
  // bounds towards zero would give -1.
  EXPECT_EQ(shalf(instance(3) + kInstCenter), -2) << "odd extents truncate";
  EXPECT_EQ(shalf(instance(2) + kInstMode), 1);
  EXPECT_EQ(shalf(instance(3) + kInstMode), 0);
  // The bounds were built at load time, so the gate has no effect on the mode until the refresh is
  // called.
  set_half(kSpriteGate, 1);
  call(kRefreshBounds);
  EXPECT_EQ(shalf(instance(2) + kInstMode), 4) << "fog wins over the build modes";
}

TEST_F(ActorTest, TheVisibilityMarginsCommand) {
  run_command(
      0, script().op("field_event_set_visibility_margins", {O::immediate(32), O::immediate(16)}));
  EXPECT_EQ(sword(game_globals::field_model_cull_margin_x), 32);
  EXPECT_EQ(sword(game_globals::field_model_cull_margin_y), 16);
  EXPECT_EQ(pc(0), length);
}

TEST_F(ActorTest, MorphListWordsAreReadInTurnFromWordZero) {
  // The list hangs on actor 1, which the descriptor cell selects. The index cell starts at 0 and
  // moves on by one word with each read.
  const u32 list = call(kAlloc, {128, 0});
  for (u32 k = 0; k < 3; ++k) set(list + 4 * k, 100 + k);
  set(actor(1) + L::kActorList, list);
  set(game_globals::field_morph_list_descriptor, 1);
  set(game_globals::field_morph_list_index, 0);
  EXPECT_EQ(call(kMorphWord), 100u);
  EXPECT_EQ(call(kMorphWord), 101u);
  EXPECT_EQ(call(kMorphWord), 102u);
}

TEST_F(ActorTest, TheFogGatedColourDoesNothingInFog) {
  put(kScratch + 0x500, {10, 20, 30});
  call(kSpriteColor, {sprite(0), kScratch + 0x500});
  ASSERT_EQ(calls_of(kCallPartColor).size(), 1u);
  // The three colour bytes are passed as separate arguments, with the last one, 30, at position 3.
  EXPECT_EQ(calls_of(kCallPartColor)[0].args[3], 30u);
  clear_calls();
  set_half(kSpriteGate, 1);
  call(kSpriteColor, {sprite(0), kScratch + 0x500});
  EXPECT_TRUE(calls().empty());
}

TEST_F(ActorTest, TheFirstSpriteCommand) {
  set(actor(0) + L::kActorFlags, 0);
  run_command(0, script().op("field_event_show_first_sprite"));
  const auto made = calls_of(kCallSpriteCreate);
  ASSERT_EQ(made.size(), 1u);
  const u32 sprites = word(kSprites);
  // Word 1 of the sprite table holds the first sprite's offset from the table's start, so the base
  // has to be added.
  EXPECT_EQ(made[0].args[0], sprites + word(sprites + 4));
  EXPECT_EQ(made[0].args[2], 480u);
  EXPECT_EQ(word(actor(0)) & 0x100, 0x100u);
  // The command sets bit 0x800 of the layer flags as well as 0x100 of the actor's flags, which
  // were cleared before it ran.
  EXPECT_NE(layer_flags(0) & 0x800, 0u);
  EXPECT_EQ(pc(0), length);
}

}  // namespace
}  // namespace field_map_test
