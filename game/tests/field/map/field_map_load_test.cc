// Loading a kit map from its bundle: the empty bundle, the start-up values, the variables, the
// image packs, the descriptors with their instances, actors and shadows, the lights, the
// start-up scripts, the return path and the monitor's stops.
#include <fstream>
#include <iterator>

#include "field/global_addresses.h"
#include "field_map_fixture.h"
#include "mode/global_addresses.h"
#include "qel_testkit/field/map_description.h"
#include "runtime/global_addresses.h"

namespace field_map_test {
namespace {

TEST_F(FieldMapTest, AnEmptyBundleLoadsWithNothingToDo) {
  load(empty_map());
  // The sections exist but hold no entries, so each per-entry step has to run zero times. The
  // empty logs below show that no group, image or sprite routine was reached.
  EXPECT_EQ(sword(kDescriptorCount), 0);
  EXPECT_EQ(sword(L::kEventActorCount), 0);
  EXPECT_TRUE(calls_of(kCallRelocateGroup).empty());
  EXPECT_TRUE(calls_of(kCallUploadSpriteImages).empty());
  EXPECT_TRUE(calls_of(kCallSpriteCreate).empty());
  EXPECT_TRUE(calls_of(kCallAllocPackets).empty());
  // read_ahead() set these cells to slot 3 and map 7. The -1 in both shows that the loader marks
  // the read-ahead as used.
  EXPECT_EQ(sword(kReadAheadSlot), -1);
  EXPECT_EQ(sword(kReadAheadMap), -1);
  EXPECT_EQ(word(kSecondOt), 0u);
  // Party set-up does not depend on the map's contents: even with no actors, each of these two
  // routines runs once on a fresh entry.
  EXPECT_EQ(calls_of(kCallStorePartyMembers).size(), 1u);
  EXPECT_EQ(calls_of(kCallPlaceParty).size(), 1u);
  EXPECT_EQ(calls_of(kCallAllocQueues).at(0).args[0], 15360u);
  EXPECT_EQ(sword(L::kEventRunsPerFrame), 1);
}

// Values every load leaves, whatever the memory held before.
TEST_F(FieldMapTest, StartUpValuesFollowEveryLoad) {
  // Both records are dirtied before the load, so a member the loader fails to write reads as
  // 0xA5A5 and not as a zero that could pass for a set value.
  fill(kWork, 740, 0xA5);
  fill(kView, 728, 0xA5);
  load(empty_map());
  // One row per cell: its address, its width in bytes (1, 2 or 4) and the unsigned value expected
  // there. A stored -1 is therefore written at its own width, 0xFFFF for a half word and
  // 0xFFFFFFFF for a word.
  struct Expect {
    const char* what;
    u32 address, bytes, value;
  };
  const Expect cases[] = {
      {"encounter_music[0]", kWork + 0x1F8, 2, 29},
      {"encounter_music[15]", kWork + 0x1F8 + 30, 2, 29},
      {"battle_music", kWork + 0x218, 2, 29},
      {"text_speed", kWork + 0x15E, 2, 8},
      {"animation_mode", kWork + 0x2CE, 2, 3},
      {"unk2356", kWork + 0x2DE, 1, 5},
      {"unk234A", kWork + 0x2D2, 2, 64},
      {"gear_riding_lock_override", kWork + 0x2D4, 2, 255},
      {"emitter_descriptor[2]", kWork + 0x26A + 4, 2, 0xFFFF},
      {"unk21D4", kWork + 0x15C, 2, 1824},
      {"unk21A0[0]", kWork + 0x128, 2, 256},
      {"unk21A0[5]", kWork + 0x128 + 10, 2, 512},
      {"scale", kWork + 0x114, 2, 4096},
      {"input_mask", kWork + 0x102, 2, 0xFFFF},
      {"fog_range[1]", kWork + 0x120 + 2, 2, 12300},
      {"far_color[2]", kWork + 0x11C + 2, 1, 255},
      {"emitter_range", kWork + 0x134, 2, 1023},
      {"unk22A0[31]", kWork + 0x228 + 62, 2, 0xFFFF},
      {"unk225C[2]", kWork + 0x1E4 + 2, 1, 30},
      {"controlled", kWork + 0x1F4, 4, 0},
      {"sprite_gate", kWork + 0x116, 2, 0},
      {"view target_a", kView + 0x104, 4, 8},
      {"view heading", kView + 0x18C, 4, 2048},
      {"view elevation", kView + 0x17C, 2, 30},
      {"view projection", kView + 0x178, 4, 512},
      {"view scale", kView + 0x244, 4, 0x3000},
      {"view flags", kView + 0x158, 4, 0},
      {"map change frames", game_globals::field_map_change_frames, 4, 32},
      {"map change kind", game_globals::field_map_change_kind, 4, 2},
      {"camera cut timer", game_globals::runtime_field_camera_cut_timer, 4, 4},
      {"menu request", game_globals::field_menu_request, 4, 255},
      {"faded out", game_globals::field_faded_out, 2, 1},
      {"map change not requested", game_globals::field_map_change_not_requested, 4, 0xFFFFFFFF},
      {"model_ot_depth_shift", game_globals::field_model_ot_depth_shift, 4, 2},
      {"pad allowed mask", game_globals::runtime_field_pad_port0_allowed_mask, 2, 0xFFFF},
      {"panorama unk80[2]", 0x800B0084, 2, 320},
      {"panorama unkA8[2]", 0x800B00AA, 1, 32},
      {"panorama unk98", 0x800B0098, 4, 4096},
      {"effect slot owner 63", game_globals::field_effect_slot_owners + 126, 2, 0xFFFF},
      {"emitter slot 2 sound", game_globals::field_sound_emitter_slots + 14, 2, 0xFFFF},
  };
  for (const Expect& e : cases) {
    // Reading at the row's own width matters: a word read of a half-word member would mix in its
    // neighbour and fail against a correct value. Any width other than 1 or 2 is read as a word.
    const u32 v = e.bytes == 1 ? byte(e.address) : e.bytes == 2 ? half(e.address) : word(e.address);
    EXPECT_EQ(v, e.value) << e.what;
  }
}

TEST_F(FieldMapTest, TheUpperVariablesAreClearedAndTheLowerOnesComeFromTheGameData) {
  // All 1,024 variables start at 0x7777, a value the game data pattern cannot produce, as 3 * i +
  // 1 ends at 1534. A variable the loader left untouched thus matches neither the copied half nor
  // the cleared half.
  for (u32 i = 0; i < 1024; ++i) set_half(L::kEventVariables + 2 * i, 0x7777);
  for (u32 i = 0; i < 512; ++i) set_half(kGameDataVars + 2 * i, static_cast<u16>(3 * i + 1));
  load(empty_map());
  for (u32 i = 0; i < 512; ++i) {
    if (i == 8) continue;  // a fresh entry's start-up then clears variable 8
    ASSERT_EQ(half(L::kEventVariables + 2 * i), static_cast<u16>(3 * i + 1)) << i;
    // Variables are half words, so 1,024 bytes on is variable 512, the start of the half that does
    // not come from the game data.
    ASSERT_EQ(half(L::kEventVariables + 1024 + 2 * i), 0) << 512 + i;
  }
}

TEST_F(FieldMapTest, ImageRunsReachVideoMemoryPalettesAndPixels) {
  auto m = empty_map();
  K::TimImage a;
  // The pixels are stored row by row: with width 4, values 1 to 4 fill row 0 and 5 to 8 fill row
  // 1, which puts 8 at (643, 1). The palette is 16 entries wide at (0, 480), so its last one is at
  // (15, 480).
  a.x = 640, a.y = 0, a.width = 4, a.height = 2;
  a.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  a.palette = K::TimImage::Palette{0, 480, 16, 1, std::vector<u16>(16, 0x1234)};
  a.mode = 0 | 0;
  K::TimImage b;
  b.x = 700, b.y = 10, b.width = 2, b.height = 1;
  b.pixels = {0x7FFF, 0x001F};
  K::TimImage c = b;
  c.x = 900, c.y = 300;
  // Two runs of unequal length check both loops: b needs the loader to go on within a run, and c
  // needs it to go on to the next run.
  m.image_runs = {{a, b}, {c}};
  load(m);
  EXPECT_EQ(pixel(640, 0), 1);
  EXPECT_EQ(pixel(643, 1), 8);
  EXPECT_EQ(pixel(15, 480), 0x1234);
  EXPECT_EQ(pixel(700, 10), 0x7FFF);
  EXPECT_EQ(pixel(701, 10), 0x001F);
  EXPECT_EQ(pixel(900, 300), 0x7FFF);
}

TEST_F(FieldMapTest, ASharedSpriteSlotGetsNoUploadAndTheNextEntriesKeepTheirSlots) {
  auto m = empty_map();
  for (u16 k = 0; k < 3; ++k)
    m.slots[k] = {static_cast<u16>(640 + 16 * k), static_cast<u16>(256 + k), 0, 0};
  // Slot 1 keeps its image entry although it is shared. The loader must step over that entry
  // without uploading it, or slot 2 would be paired with the wrong image.
  m.slots[1].shared = 1;
  m.sprite_image_entries = {K::Bytes(8, 1), K::Bytes(8, 2), K::Bytes(8, 3)};
  load(m);
  const auto up = calls_of(kCallUploadSpriteImages);
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0].args[1], 640u);
  EXPECT_EQ(up[0].args[2], 256u);
  // The second upload goes to slot 2's place, 640 + 16 * 2 = 672 and 256 + 2 = 258. Had the loader
  // counted uploads instead of slots, it would show slot 1's 656 and 257.
  EXPECT_EQ(up[1].args[1], 672u);
  EXPECT_EQ(up[1].args[2], 258u);
  // A slot is four half words, 8 bytes, so this is the fourth half word of slot 1, its shared
  // mark.
  EXPECT_EQ(half(kSpriteSlots + 8 + 6), 1);  // the table is copied whole
}

// Three descriptors: a sprite actor, a morphing model actor and a morphing scenery model.
class DescriptorLoad : public FieldMapTest {
 protected:
  // Builds the map without loading it, so a test can change flags or dirty the heap first. Each
  // descriptor lists flags, rotation, position and geometry group. The package has two scripts
  // because descriptors 0 and 1 become actors, while descriptor 2, without 0x0100, stays scenery.
  void SetUp() override {
    FieldMapTest::SetUp();
    map = empty_map();
    map.geometry_groups = {model_group(24, {-10, 0, -20}, {10, 40, 20}),
                           model_group(12, {-3, 0, 0}, {0, 5, 7})};
    map.descriptors = {
        {0x0040 | 0x0100, {100, 200, 300}, {10, 20, 30}, 0},
        {0x2000 | 0x0008 | 0x0100, {1, 2, 3}, {40, 50, 60}, 1},
        {0x2000 | 0x8000, {4, 5, 6}, {70, 80, 90}, 0},
    };
    map.event_package = package({ends(), ends()});
  }
  K::MapContents map;
};

TEST_F(DescriptorLoad, ASpriteActorHasNoInstanceAndGetsAnActorAndAShadow) {
  load(map);
  ASSERT_EQ(sword(kDescriptorCount), 3);
  // The loader adds 0x0020 to the flags the map gave, so 0x0140 reads back as 0x0160.
  EXPECT_EQ(flags(0), 0x0040 | 0x0100 | 0x0020);
  EXPECT_EQ(instance(0), 0u);
  // The map asked for a rotation of 100 about x and 300 about z. A sprite actor has both cleared,
  // while model descriptors keep theirs.
  EXPECT_EQ(half(descriptor(0) + L::kDescriptorRotation), 0);
  EXPECT_EQ(half(descriptor(0) + L::kDescriptorRotation + 4), 0);
  EXPECT_NE(actor(0), 0u);
  const u32 shadow = word(descriptor(0) + kDescShadow);
  ASSERT_NE(shadow, 0u);
  // The shadow block starts with four vertices of 8 bytes, which puts v[3].z at 3 * 8 + 4 = 28.
  // Two 40-byte primitives follow at 32 and 72, one for each draw buffer. The texture corners
  // checked here span 16 by 16 texels, from (0, 224) to (15, 239).
  EXPECT_EQ(shalf(shadow), 24);            // v[0].x
  EXPECT_EQ(shalf(shadow + 28), -24);      // v[3].z
  EXPECT_EQ(byte(shadow + 32 + 12), 0);    // u0
  EXPECT_EQ(byte(shadow + 32 + 13), 224);  // v0
  EXPECT_EQ(byte(shadow + 32 + 36), 15);   // u3
  EXPECT_EQ(byte(shadow + 32 + 37), 239);  // v3
  EXPECT_EQ(word(shadow + 32), word(shadow + 72)) << "the second buffer is a copy";
  // Scenery gets neither.
  EXPECT_EQ(actor(2), 0u);
  EXPECT_EQ(word(descriptor(2) + kDescShadow), 0u);
  EXPECT_EQ(word(game_globals::field_work + 0x108), 2u) << "actors created";
}

TEST_F(DescriptorLoad, AModelInstanceIsBuiltOnceIntoBothPacketHalves) {
  load(map);
  const u32 inst = instance(1);
  ASSERT_NE(inst, 0u);
  const u32 geometry = word(kGeometry);
  // The geometry section begins with a count and then one offset per group, so the word at 8 is
  // group 1's offset. The further 16 bytes are where model_group() puts the model inside its
  // group.
  EXPECT_EQ(word(inst + kInstMesh), geometry + word(geometry + 8) + 16);
  const u32 first = word(inst + kInstPackets), second = word(inst + kInstPackets + 4);
  // Group 1 declares 12 packet bytes, so each half is 12 bytes long. Checking both pointers shows
  // that the second half is filled as well, not just allocated.
  for (u32 k = 0; k < 12; ++k) {
    ASSERT_EQ(byte(first + k), 3) << "mode 2 from flags 0x0008";
    ASSERT_EQ(byte(second + k), 3) << k;
  }
  EXPECT_TRUE(calls_of(kCallTrimGroup).empty()) << "a model inside the section is not trimmed";
  // Relocation goes by group and not by descriptor: three descriptors share two groups, and
  // relocating group 0 again for descriptor 2 would log a third call.
  EXPECT_EQ(calls_of(kCallRelocateGroup).size(), 2u);
}

TEST_F(DescriptorLoad, OnlyAnEventActorsMorphReadsItsList) {
  load(map);
  const u32 actor_morph = word(instance(1) + kInstAnims);
  const u32 scenery_morph = word(instance(2) + kInstAnims);
  ASSERT_NE(actor_morph, 0u);
  ASSERT_NE(scenery_morph, 0u);
  const u32 list = word(actor(1) + L::kActorList);
  ASSERT_NE(list, 0u);
  // SetUp() gives each new morph three channels, 32 bytes apart from offset 20. Channel c of the
  // actor's morph pairs with word c of the actor's list, which starts at zero. The scenery morph
  // has no list behind it, so the same member stays zero there.
  for (u32 c = 0; c < 3; ++c) {
    EXPECT_EQ(word(actor_morph + 20 + 32 * c), 0x80080A18u) << c;
    EXPECT_EQ(word(list + 4 * c), 0u) << c;
    EXPECT_EQ(word(scenery_morph + 20 + 32 * c), 0u) << c;
  }
}

// A new instance's block holds zeros, not what the heap block held, in the members the loader
// does not set.
TEST_F(DescriptorLoad, ANewInstanceKeepsNothingTheHeapBlockHeld) {
  // The two halves of load() are called separately so that the free heap can be dirtied between
  // them, with the bundle already in its block.
  read_ahead(map);
  // Dirty the free heap past its first header, where the loader's blocks go.
  fill(kHeapStart + 64, 0x20000, 0xCD);
  call(kLoad);
  const u32 inst = instance(2);
  // These three members are ones the loader leaves alone. In a block that was not cleared they
  // would read 0xCDCDCDCD, 0xCDCD and 0xCDCD.
  EXPECT_EQ(word(inst), 0u);
  EXPECT_EQ(half(inst + 16), 0);
  EXPECT_EQ(half(inst + 30), 0);
}

// An actor descriptor with both 0x0040 and 0x2000 has no instance whose morph it could hook: it
// loads with its list and no morph.
TEST_F(DescriptorLoad, ASpriteActorMarkedMorphingGetsNoMorph) {
  map.descriptors[0].flags = 0x0040 | 0x2000 | 0x0100;
  // What a missing instance's morph would be read from: a morph whose channel shows a write.
  const u32 fake_morph = kScratch + 0x400;
  set(0x80000000 + kInstAnims, fake_morph);
  set(fake_morph + 12, 1);
  set(fake_morph + 16, fake_morph + 20);
  load(map);
  // This is the first channel's word that an actor's morph gets written, as in the list test
  // above. Zero shows that the loader did not follow the missing instance to the planted morph.
  EXPECT_EQ(word(fake_morph + 20), 0u);
  EXPECT_EQ(instance(0), 0u);
  EXPECT_NE(word(actor(0) + L::kActorList), 0u);
  EXPECT_EQ(calls_of(kCallStartMorph).size(), 2u) << "only the two model descriptors";
}

TEST_F(DescriptorLoad, TheSecondOrderingTableFollowsAModelDescriptorsFlag) {
  load(map);
  EXPECT_EQ(word(kSecondOt), 1u);
  // The second load starts with the flag still at 1 from the first. Reading 0 afterwards proves
  // that the loader writes the flag both ways, so a map that needs the second table does not leave
  // it on for the next.
  map.descriptors[2].flags = 0x2000;
  map.descriptors[0].flags = 0x8040;
  load(map);
  EXPECT_EQ(word(kSecondOt), 0u) << "0x8000 on a sprite actor does not count";
}

TEST_F(DescriptorLoad, DescriptorsAreRotatedAndPlacedAtTheirPositions) {
  load(map);
  // Positions are stored as words, in x, y, z order, in both the matrix and the transform.
  // Descriptor 1's x is 40, and descriptor 2 gives z = 90 at offset 8 and y = 80 at offset 4.
  // Rotations are half words, so offset 2 is y.
  EXPECT_EQ(sword(descriptor(1) + kDescMatrixT), 40);
  EXPECT_EQ(sword(descriptor(2) + kDescMatrixT + 8), 90);
  EXPECT_EQ(sword(descriptor(2) + kDescTransformT + 4), 80);
  EXPECT_EQ(half(descriptor(2) + L::kDescriptorRotation + 2), 5);
}

TEST_F(FieldMapTest, TheLightMatricesGetLightZeroTwice) {
  auto m = empty_map();
  m.lights = {K::BundleLight{{100, -200, 300}, {1, 2, 3}}, K::BundleLight{{7, 8, 9}, {4, 5, 6}},
              K::BundleLight{{-1, -1, -1}, {9, 9, 9}}};
  m.back_color = {1, 2, 3};
  load(m);
  const auto lights = calls_of(kCallSetLight);
  ASSERT_EQ(lights.size(), 3u);
  // The expected words are x, y, z and then red and green packed together, each channel shifted up
  // by 3. Colour {1, 2, 3} gives 8 | 16 << 16, or 0x00100008. Blue is not in these four words and
  // is checked in the view's copy as 3 << 3 = 24.
  const std::vector<u32> light0 = {100, u(-200), 300, 1u << 3 | (2u << 3) << 16};
  const std::vector<u32> light1 = {7, 8, 9, 4u << 3 | (5u << 3) << 16};
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(lights[k].args[0], k);
    // Matrices 0 and 2 both take light 0 and only matrix 1 takes light 1. The map's third light
    // has values of its own, so using it for matrix 2 would fail here.
    const auto& want = k == 1 ? light1 : light0;
    for (u32 w = 0; w < 4; ++w) EXPECT_EQ(lights[k].args[2 + w], want[w]) << k << " " << w;
  }
  // The view's own records follow a different rule from the matrices: all three hold light 0, the
  // middle one included.
  for (u32 j = 0; j < 3; ++j) {
    EXPECT_EQ(sword(kViewLights + 20 * j), 100) << j;
    EXPECT_EQ(half(kViewLights + 20 * j + 16), 3u << 3) << j;
  }
  // The back colour is scaled by 4 bits where the lights use 3, so its third component 3 becomes
  // 48.
  EXPECT_EQ(shalf(kViewBackColor + 4), 3 << 4);
}

TEST_F(FieldMapTest, AnActorWithoutASpriteOfItsOwnGetsSpriteSetZero) {
  auto m = empty_map();
  m.sprite_sets = {K::Bytes(12, 0), K::Bytes(4, 0)};
  m.descriptors = {{0x0140, {}, {0, 0, 0}, 0}, {0x0140, {}, {0, 0, 0}, 0}};
  // Actor 0's script returns without making a sprite and actor 1's makes one, so a single load
  // covers both the default sprite and the actor's own. Scripts run before defaults are handed
  // out, which fixes the order of the two logged calls.
  m.event_package = package({ends(), shows_first_sprite()});
  load(m);
  const auto made = calls_of(kCallSpriteCreate);
  ASSERT_EQ(made.size(), 2u);
  const u32 sprites = word(kSprites);
  // Actor 1 made its own (from the first entry too, deferred); actor 0 got the default.
  EXPECT_EQ(made[0].args[0], sprites + word(sprites + 4));
  EXPECT_EQ(made[1].args[0], sprites + word(sprites + 4));
  // The loader marks the actor that received the default sprite with 0x800 in its layer flags.
  EXPECT_NE(word(actor(0) + L::kActorLayerFlags) & 0x800, 0u);
  EXPECT_EQ(calls_of(kCallVmTick).size(), 1u) << "the first sprite starts deferred";
  EXPECT_EQ(calls_of(kCallSyncActorPosition).size(), 1u);
}

TEST_F(FieldMapTest, AnActorWhoseEntryTwoIsEmptyIsMarkedAndStillStartsAtEntryZero) {
  auto m = empty_map();
  m.descriptors = {{0x0140, {}, {0, 0, 0}, 0}};
  // With the second argument set, package() puts a zero byte at code offset 0 and points entry 2
  // at it, while entry 0 starts at offset 1. The loader takes that zero byte as an empty entry and
  // sets 0x4000000, which must not keep entry 0 from running.
  m.event_package = package({shows_first_sprite()}, true);
  load(m);
  EXPECT_NE(word(actor(0) + L::kActorLayerFlags) & 0x4000000, 0u);
  EXPECT_EQ(calls_of(kCallSyncActorPosition).size(), 1u) << "entry 0's script ran";
}

TEST_F(FieldMapTest, AReturnRunsNoScriptAndRestoresAroundTheLayers) {
  auto m = empty_map();
  m.descriptors = {{0x0140, {}, {0, 0, 0}, 0}};
  m.event_package = package({shows_first_sprite()});
  // The party slots get a value other than 255, which is what a fresh entry writes, so the check
  // below can tell kept slots from emptied ones.
  for (u32 p = 0; p < 3; ++p) set(game_globals::mode_party_actors + 4 * p, 1);
  set(kReturnPending, 1);
  load(m);
  EXPECT_TRUE(calls_of(kCallStorePartyMembers).empty());
  // Neither way of getting a sprite is taken on a return: the script that would make one does not
  // run, and the default is not handed out in its place.
  EXPECT_TRUE(calls_of(kCallSpriteCreate).empty());
  EXPECT_EQ(calls_of(kCallRestoreRecords).size(), 1u);
  EXPECT_EQ(calls_of(kCallRestoreAfterLayers).size(), 1u);
  EXPECT_EQ(word(game_globals::mode_party_actors), 1u) << "the party keeps its actors";
  // The loader reads the pending mark but leaves it set.
  EXPECT_EQ(word(kReturnPending), 1u);
}

TEST_F(FieldMapTest, AFreshEntryEmptiesThePartySlots) {
  for (u32 p = 0; p < 3; ++p)
    set(game_globals::mode_party_actors + 4 * p, 1),
        set(game_globals::mode_party_stand_in_actors + 4 * p, 2);
  load(empty_map());
  for (u32 p = 0; p < 3; ++p) {
    // 255 marks an empty slot. The two tables start with different values, 1 and 2, and both must
    // be overwritten.
    EXPECT_EQ(word(game_globals::mode_party_actors + 4 * p), 255u);
    EXPECT_EQ(word(game_globals::mode_party_stand_in_actors + 4 * p), 255u);
  }
}

TEST_F(FieldMapTest, WithAMonitorTheLoaderStopsFirstThing) {
  auto m = empty_map();
  read_ahead(m);
  set(L::kMonitorAbsent, 0);
  // The run must end without a result, and the list must hold the single code 2. A loader that
  // carried on past the first stop would add further codes or reach the portrait slots checked
  // next.
  EXPECT_EQ(call_stopping(kLoad), std::vector<u32>{2});
  EXPECT_TRUE(calls_of(kCallPortraitSlots).empty());
}

TEST_F(FieldMapTest, SectionsLandInTheirBlocksAndTheEncounterSet) {
  auto m = empty_map();
  m.encounter_set = K::Bytes(512, 0x5A);
  m.message_table = {1, 2, 3, 4, 5, 6, 7, 8};
  K::WalkMesh mesh(3);
  // Each grid cell is two triangles: 2 by 1 cells give layer 0 four, and 1 by 1 gives layer 1 two.
  // Layer 2 is left empty and still counts among the three layers.
  mesh.grid(0, 0, 0, 64, 2, 1);
  mesh.grid(1, 0, 0, 64, 1, 1);
  m.walk_mesh = mesh;
  load(m);
  EXPECT_EQ(byte(kEncounterSet), 0x5A);
  EXPECT_EQ(byte(kEncounterSet + 511), 0x5A);
  // Bytes 5 to 8 read back as 0x08070605 because the console is little-endian.
  EXPECT_EQ(word(word(kMessageTable) + 4), 0x08070605u);
  EXPECT_EQ(shalf(kLayerCount), 3);
  EXPECT_EQ(sword(kComponents + 56), 4) << "layer 0's triangles";
  EXPECT_EQ(sword(kComponents + 60), 2);
  const u32 collision = word(kCollision);
  // The collision section stores offsets from its own start, and the loader turns them into
  // addresses by adding the block's base.
  EXPECT_EQ(word(kComponents + 20), collision + word(collision + 20));
  EXPECT_EQ(sword(game_globals::field_unread_collision_attribute_count), 1)
      << "one attribute word before the triangles";
}

// A stream that says it makes more bytes than its section's block holds is not unpacked: the
// block holds zeros, not the stream's bytes nor what the heap held.
TEST_F(FieldMapTest, AnOversizedStreamIsNotUnpacked) {
  auto m = empty_map();
  m.message_table = K::Bytes(64, 9);
  read_ahead(m);
  set(bundle + 0x10C + 4 * 7, 8);  // the message table's size, below its stream's count
  fill(kHeapStart + 64, 0x20000, 0xCD);
  call(kLoad);
  // The block is sized from the lowered figure: 8 bytes plus the 16 bytes of slack make 24. A 9
  // here would mean the stream was unpacked, and 0xCD that the block was not cleared.
  for (u32 k = 0; k < 24; ++k) EXPECT_EQ(byte(word(kMessageTable) + k), 0) << k;
}

// The 16 bytes past each section's unpacked size read as zeros, whatever the heap held there: a
// sprite set shorter than a resource's header (eight bytes here, as the kit's default) reads
// zeros past its end, so its default sprite does not hang on what an earlier map left.
TEST_F(FieldMapTest, EachSectionsSlackIsClearedWhateverTheHeapHeld) {
  auto m = empty_map();
  m.message_table = {1, 2, 3, 4, 5};
  m.zones = K::Bytes(6, 7);
  m.descriptors = {{0x0140, {}, {0, 0, 0}, 0}};
  m.event_package = package({ends()});
  // The sections are built a second time on the host to learn their unpacked sizes, which tell
  // where each block's slack begins.
  const auto sections = K::map_sections(m);
  ASSERT_TRUE(sections) << sections.error();
  read_ahead(m);
  fill(kHeapStart + 64, 0x20000, 0xCD);
  call(kLoad);
  // Each row pairs a section's index in the bundle with the global that holds its block's address
  // after the load.
  const struct {
    u32 section;
    u32 block_at;
  } cases[] = {{1, kCollision},    {2, kGeometry},
               {3, kSprites},      {5, game_globals::field_event_package},
               {7, kMessageTable}, {8, game_globals::field_trigger_zones}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const u32 size = static_cast<u32>(sections->unpacked[c.section].size());
    const u32 block = word(c.block_at);
    ASSERT_NE(block, 0u);
    // The message table has 5 bytes, so its bytes 5 to 20 must be zero. Odd sizes such as this
    // also catch a clear that starts at the next word boundary.
    for (u32 k = 0; k < 16; ++k) EXPECT_EQ(byte(block + size + k), 0) << k;
  }
  // The default sprite's resource: the set's own eight bytes, then the header's last two words.
  const auto made = calls_of(kCallSpriteCreate);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(word(made[0].args[0] + 8), 0u);
  EXPECT_EQ(word(made[0].args[0] + 12), 0u);
}

// The sample description qel-field-bundle builds: its images reach video memory, its shared
// slot gets no upload and its two descriptors load.
TEST_F(FieldMapTest, TheToolsSampleMapLoads) {
  std::ifstream in(QEL_FIELD_SAMPLE_MAP);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto d = K::read_map_description(text);
  ASSERT_TRUE(d) << d.error();
  load(d->contents);
  // The first two checks are opposite corners of one image, (640, 0) and (655, 7), so a wrong
  // width or row step would show at the second. 4660 is 0x1234.
  EXPECT_EQ(pixel(640, 0), 4660);
  EXPECT_EQ(pixel(655, 7), 4660);
  EXPECT_EQ(pixel(15, 480), 31);
  EXPECT_EQ(pixel(700, 64), 1);
  EXPECT_EQ(pixel(707, 67), 32);
  EXPECT_EQ(calls_of(kCallUploadSpriteImages).size(), 1u);
  EXPECT_EQ(sword(kDescriptorCount), 2);
  EXPECT_EQ(byte(kEncounterSet + 100), 7);
}

}  // namespace
}  // namespace field_map_test
