// Actors made from the kit's files and freed, in every slot; their effect banks, images, node
// hierarchies and surfaces; init and shut-down; animation lookups, actor references, node
// matrices, transforms, visibility and subtree hand-over.
#include <algorithm>

#include "gear_model_fixture.h"
#include "system/global_addresses.h"

namespace gear_model_test {
namespace gear_model_actors_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;

// These scratch areas lie 0x100 apart, and the largest thing written to one of them is the 32-byte
// matrix at kOut. Tests that build a table, an actor record or a node block of their own put it at
// kStaging + 0x400 or + 0x1000, clear of all three.
constexpr u32 kPosition = kStaging;
constexpr u32 kOut = kStaging + 0x100;
constexpr u32 kFlag = kStaging + 0x200;

// Entry 0 raises the signal and waits.
Bytes signal_then_wait() {
  // The first instruction takes two bytes, so an actor that has run this entry is parked at the
  // entry's address + 2, which the create test checks.
  kit::Assembler a;
  a.op(109, 1).op(1, 0, {5});
  return a.bytes();
}

// Animation `a` is four bytes of 0xA0 + a. Eight of them let number 5, which the model's animation
// byte 0x85 selects, exist in the file, while number 70 does not. Without an argument the file
// carries no effect bank.
kit::ScriptFile script_file(Bytes bank = {}) {
  kit::ScriptFile f;
  for (u8 a = 0; a < 8; ++a) f.animations.push_back(Bytes(4, static_cast<u8>(0xA0 + a)));
  f.entries = {signal_then_wait()};
  f.effect_bank = std::move(bank);
  return f;
}

// The overlay before its init, on a heap whose free space holds a pattern.
class Overlay : public GearModelTest {
 protected:
  // The base set-up has to come first, since it prepares the heap that is then filled. The pattern
  // lets a test tell a field that was written as zero from one that was never written, which reads
  // 0xEEEE.
  void SetUp() override {
    GearModelTest::SetUp();
    soil_heap();
  }
};

// Starts after init with a tween pool of 64 entries, for tests that need live actors; tests of
// init and shut-down themselves use Overlay.
class Actors : public Overlay {
 protected:
  void SetUp() override {
    Overlay::SetUp();
    call(kInit, {64});
  }
  // Keeps the script's layout because its offsets are relative to the file: a test adds them to
  // `script_at` to get addresses. Both describe the latest actor made, so read them before
  // creating another one.
  u32 create_default(u32 slot, u32 position = 0) {
    layout = kit::build_script_file(script_file());
    return create(slot, layout.bytes, kit::build_model_file(model_file()).bytes, position);
  }
  kit::ScriptLayout layout;
};

TEST_F(Actors, CreateFillsTheRecordFromItsFilesAndRunsEntryZero) {
  // The position is given as three halfwords but lands in the root's translation as words, so the
  // -20 also checks that the sign is extended.
  set_half(kPosition, 100);
  set_half(kPosition + 2, static_cast<u16>(-20));
  set_half(kPosition + 4, 300);
  const u32 a = create_default(2, kPosition);
  ASSERT_NE(a, 0u);
  const u32 s = script_at;
  EXPECT_EQ(byte(a + kIndex), 2);
  EXPECT_EQ(byte(a + kEnabled), 1);
  EXPECT_EQ(byte(a + kBusy), 0);
  EXPECT_EQ(byte(a + kAttached), 0);
  EXPECT_EQ(byte(a + kSignal), 1);                            // entry 0 ran
  EXPECT_EQ(word(a + kScriptPc), s + layout.entries[0] + 2);  // parked on its wait
  EXPECT_EQ(shalf(a + kWaitTicks), 0);
  EXPECT_EQ(byte(a + kShadowLevel), 107);
  EXPECT_EQ(shalf(a + kCallMark), -1);
  EXPECT_EQ(shalf(a + kWaitTag), -1);
  EXPECT_EQ(byte(a + kAttachActor), 0xFF);
  EXPECT_EQ(shalf(a + kDistanceUnit), 1);
  EXPECT_EQ(shalf(a + kUnk30), -1);
  EXPECT_EQ(shalf(a + kAnimFrame), -1);
  EXPECT_EQ(byte(a + kCallDepth), 0);
  EXPECT_EQ(shalf(a + kUnk36), 7);
  EXPECT_EQ(shalf(a + kShadowHalfX), 30);
  EXPECT_EQ(shalf(a + kShadowHalfZ), 20);
  EXPECT_EQ(byte(a + kAnimationByte), 0x85);
  EXPECT_EQ(shalf(a + kScale), 4096);
  EXPECT_EQ(shalf(a + kVramX), 576);
  EXPECT_EQ(shalf(a + kVramY), 256);
  EXPECT_EQ(shalf(a + kClutY), 252);
  EXPECT_EQ(shalf(a + kImageOffsetX), 0);
  EXPECT_EQ(half(a + 62), 0xEEEE);  // `wind_y`: create leaves it as the heap had it
  EXPECT_EQ(word(a + kScriptFile), s);
  EXPECT_EQ(word(a + kSharedScript), 0u);
  EXPECT_EQ(word(a + kSharedAnimationTable), 0u);
  EXPECT_EQ(word(word(a + kEntryTable)), s + layout.entries[0]);
  // The table's first word is not an entry, so animation 3 is at 4 + 4 * 3 = 16 bytes.
  EXPECT_EQ(word(word(a + kAnimationTable) + 4 + 4 * 3), s + layout.animations[3]);
  EXPECT_EQ(word(a + kSoundTable), word(s + 8));  // E1, relocated
  for (u32 i = 0; i < 15; ++i) EXPECT_EQ(half(a + kAngularVelocity + 2 * i), 0) << i;

  // The model table over the compact group, which holds the models; the working copy is gone.
  EXPECT_EQ(word(a + kModelTable), kModelLists);
  EXPECT_EQ(sword(kModelListIndex), 0);
  // The second model's pointer has to lead into the compact group block, here 72 bytes in. A
  // pointer into the working copy would dangle, as that copy is freed before create returns.
  const u32 group = word(a + kGroupBlock);
  EXPECT_EQ(word(kModelLists + 4), 2u);
  EXPECT_EQ(word(word(kModelLists) + 4), group + 16 + 56);
  // kGroupCopy still holds the address of the working copy, so the freed block can be looked for
  // among the blocks in use.
  const auto in_use = heap_in_use();
  EXPECT_TRUE(std::none_of(in_use.begin(), in_use.end(),
                           [&](const auto& b) { return b.first == word(kGroupCopy); }));
  EXPECT_TRUE(
      std::any_of(in_use.begin(), in_use.end(), [&](const auto& b) { return b.first == group; }));

  // The root stands at the position; the hierarchy got the texture area as its override.
  EXPECT_EQ(sword(nodes(2) + n_off::kTranslation), 100);
  EXPECT_EQ(sword(nodes(2) + n_off::kTranslation + 4), -20);
  EXPECT_EQ(sword(nodes(2) + n_off::kTranslation + 8), 300);
  const auto hierarchy = calls_tagged(kCallHierarchy);
  // Argument 3 says whether the texture area overrides the models' own texture places; arguments 4
  // to 6 are its x, its y and the palette row passed to create.
  ASSERT_EQ(hierarchy.size(), 1u);
  EXPECT_EQ(hierarchy[0].args[2], 2u);
  EXPECT_EQ(hierarchy[0].args[3], 1u);
  EXPECT_EQ(hierarchy[0].args[4], 576u);
  EXPECT_EQ(hierarchy[0].args[5], 256u);
  EXPECT_EQ(hierarchy[0].args[6], 252u);

  // Both shadow quads, the trail record and the cleared image animations.
  for (u32 q = 0; q < 2; ++q) {
    // Each quad is a 40-byte PlayStation POLY_FT4 packet: a tag with a length of 9 words, then
    // code 0x2E, a semi-transparent textured quad.
    const u32 p = a + kShadowQuads + 40 * q;
    EXPECT_EQ(byte(p + 3), 9);
    EXPECT_EQ(byte(p + 7), 0x2E);
    EXPECT_EQ(bytes(p + 4, 3), (std::vector<u8>{64, 64, 64}));
    // A palette id is the row shifted left by 6 with x / 16 in the low bits, so row 243 and x 256
    // give 15552 + 16 = 15568.
    EXPECT_EQ(half(p + 14), (243 << 6) | (256 >> 4));
    // Texture page 10 with the y bit set starts at x 640, y 256, and the 2 in bits 5 and 6 selects
    // subtractive blending. The corners below span u 0 to 15 and v 224 to 239, a texture of 16 by
    // 16 texels.
    EXPECT_EQ(half(p + 22), 10 | 1 << 4 | 2 << 5);
    EXPECT_EQ(bytes(p + 12, 2), (std::vector<u8>{0, 224}));
    EXPECT_EQ(bytes(p + 20, 2), (std::vector<u8>{15, 224}));
    EXPECT_EQ(bytes(p + 28, 2), (std::vector<u8>{0, 239}));
    EXPECT_EQ(bytes(p + 36, 2), (std::vector<u8>{15, 239}));
  }
  EXPECT_EQ(byte(a + kTrailCount), 1);
  // The single trail record starts unused, with -1 in its first halfword and no pointer at +8.
  EXPECT_EQ(shalf(word(a + kTrails)), -1);
  EXPECT_EQ(word(word(a + kTrails) + 8), 0u);
  EXPECT_EQ(byte(a + kImageAnimCount), 2);
  for (u32 k = 0; k < 2; ++k) {
    const u32 m = word(a + kImageAnims) + 48 * k;
    EXPECT_EQ(word(m + 4), 0u);   // pixels
    EXPECT_EQ(word(m + 8), 0u);   // pixels2
    EXPECT_EQ(word(m + 12), 0u);  // work
    EXPECT_EQ(half(m + 26), 0);
    EXPECT_EQ(half(m), 0xEEEE);  // the target and the rest are the image animation's own
  }
}

// Slots run from 0 to 9: slot 1 is taken, 10 is the first past the end, and 0xFFFFFFFF is what -1
// becomes as an unsigned slot.
TEST_F(Actors, CreateIntoATakenSlotOrPastTheSlotsTakesNothing) {
  const u32 first = create_default(1);
  const Bytes script = kit::build_script_file(script_file()).bytes;
  const u32 s = place(script);
  const u32 m = place(kit::build_model_file(model_file()).bytes);
  // Taken once both files are in place, so whatever blocks they hold are part of the state that
  // must not change.
  const auto before = heap_in_use();
  for (const u32 slot : {1u, 10u, 0xFFFFFFFFu}) {
    // Set to a value other than 4 before each call, so that the check below proves the refused
    // create still selected its own tag.
    set_half(game_globals::heap_owner_tag, 8);  // the heap's owner tag
    call(kCreate, {slot, s, m, 576, 256, 252, 0});
    EXPECT_EQ(heap_in_use(), before) << slot;
    EXPECT_EQ(actor(1), first);
    // A successful create relocates offsets inside the script file, so unchanged bytes also show
    // that the refusal comes before any relocation.
    EXPECT_EQ(bytes(s, static_cast<u32>(script.size())), script) << "the files stay the caller's";
    EXPECT_EQ(half(game_globals::heap_owner_tag), 4) << "owner tag 4 is selected";
  }
}

// Both files carry the same bank. The first actor adds it and becomes its owner; the second finds
// it listed and only uses it.
TEST_F(Actors, EffectBanksAreAddedOnceAndRemovedByTheirOwner) {
  const auto owner = kit::build_script_file(script_file(effect_bank(5)));
  const auto sharer = kit::build_script_file(script_file(effect_bank(5)));
  const Bytes model = kit::build_model_file(model_file()).bytes;
  create(0, owner.bytes, model);
  // Worked out before the next create, because `script_at` then moves to the new script.
  const u32 bank = script_at + owner.bank;
  create(1, sharer.bytes, model);
  create(2, kit::build_script_file(script_file()).bytes, model);  // E1[1] = E1[2]: none
  const auto added = calls_tagged(kCallAddBank);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].args[0], bank);
  EXPECT_EQ(byte(actor(0) + kOwnsBank), 1);
  EXPECT_EQ(byte(actor(1) + kOwnsBank), 0);
  EXPECT_EQ(byte(actor(2) + kOwnsBank), 0);
  // The actors that do not own the bank go first, so a removal at this point could only come from
  // one of them. The bank must stay listed until slot 0 is freed.
  call(kFree, {2});
  call(kFree, {1});
  EXPECT_TRUE(calls_tagged(kCallRemoveBank).empty());
  EXPECT_EQ(word(kListedBanks), 1u);
  call(kFree, {0});
  const auto removed = calls_tagged(kCallRemoveBank);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].args[0], bank);
  EXPECT_EQ(word(kListedBanks), 0u);
}

// Flag 0x0004 keeps the places stored in the model file: image at (8, 0), palette at (16, 2).
// Without it the image moves by the texture area's corner, to (584, 256), and the palette moves
// down by the palette row alone, to (16, 254).
TEST_F(Actors, ImagesLandInTheTextureAreaUnlessTheirPlacesAreStored) {
  struct Case {
    u16 flags;
    s16 vram_x, vram_y, clut_y;
    u32 image_x, image_y, palette_x, palette_y, override_textures;
  };
  const Case cases[] = {{0x0000, 576, 256, 252, 576 + 8, 256, 16, 252 + 2, 1},
                        {0x0004, 640, 256, 300, 8, 0, 16, 2, 0}};
  for (u32 k = 0; k < 2; ++k) {
    const Case& c = cases[k];
    kit::ModelFile f = model_file();
    f.header.flags = c.flags;
    create(k, kit::build_script_file(script_file()).bytes, kit::build_model_file(f).bytes, 0,
           c.vram_x, c.vram_y, c.clut_y);
    EXPECT_EQ(pixel(c.image_x, c.image_y), 0x1111) << c.flags;
    EXPECT_EQ(pixel(c.image_x + 1, c.image_y), 0x2222) << c.flags;
    EXPECT_EQ(pixel(c.palette_x, c.palette_y), 0x3333) << c.flags;
    EXPECT_EQ(half(actor(k) + kFlags), c.flags);
    // The call log is not cleared between cases, so case k finds its own hierarchy call at index
    // k.
    ASSERT_EQ(calls_tagged(kCallHierarchy).size(), k + 1);
    EXPECT_EQ(calls_tagged(kCallHierarchy)[k].args[3], c.override_textures) << c.flags;
  }
  EXPECT_EQ(pixel(640 + 8, 256), 0) << "stored places move nothing into the texture area";
}

// List entry i becomes record i + 1, because record 0 is the root. The entry {1, 0} is therefore
// model 1 in record 2, whose parent is record 1, and an entry with no parent gets a null pointer
// rather than the root's address.
TEST_F(Actors, TheNodeListGivesARecordPerEntryBeforeTheFirstInvalidModel) {
  kit::ModelFile f = model_file();
  f.nodes = {{0, kit::kNone}, {1, 0}};  // then {0xFFFE, ...}
  create(3, kit::build_script_file(script_file()).bytes, kit::build_model_file(f).bytes);
  const u32 block = nodes(3);
  // In the root record this field holds the number of records, here the root plus two entries; in
  // any other record it holds the record's own number.
  EXPECT_EQ(shalf(block + n_off::kNumber), 3);
  EXPECT_EQ(word(block + n_off::kParent), 0u);
  EXPECT_EQ(word(node(3, 1) + n_off::kParent), 0u);
  EXPECT_EQ(shalf(node(3, 1) + n_off::kModel), 0);
  EXPECT_EQ(word(node(3, 2) + n_off::kParent), node(3, 1));
  EXPECT_EQ(shalf(node(3, 2) + n_off::kNumber), 2);
}

// What create gives back when it cannot place its actor: the record, the working copy and the
// bank it added; the files stay the caller's and the slot stays empty.
TEST_F(Actors, ACreateWithoutAModelTableOrFirstNodeLeavesTheSlotEmpty) {
  struct Case {
    const char* name;
    bool tables_taken;
    u16 first_model;
  };
  // The order matters: the second case fills all eight model tables and leaves them filled, while
  // the first needs a free one. Model 7 is invalid because the file holds two models.
  for (const Case& c :
       {Case{"no valid first node", false, 7}, Case{"no free model table", true, 0}}) {
    kit::ModelFile f = model_file();
    f.nodes[0].model = c.first_model;
    if (c.tables_taken) {
      for (u32 k = 0; k < 8; ++k) set(kModelLists + 8 * k, 0x80001000 + k);
    }
    // Clears the previous case's calls, so that exactly one add and one remove belong to this
    // create.
    clear_calls();
    const u32 s = place(kit::build_script_file(script_file(effect_bank(9))).bytes);
    const u32 m = place(kit::build_model_file(f).bytes);
    const auto before = heap_in_use();
    call(kCreate, {4, s, m, 576, 256, 252, 0});
    EXPECT_EQ(actor(4), 0u) << c.name;
    EXPECT_EQ(heap_in_use(), before) << c.name;
    EXPECT_EQ(calls_tagged(kCallAddBank).size(), 1u) << c.name;
    EXPECT_EQ(calls_tagged(kCallRemoveBank).size(), 1u) << c.name;
    EXPECT_EQ(word(kListedBanks), 0u) << c.name;
    // When no table was free, the entries still hold the values put there above, so the check for
    // a released table applies to the other case alone.
    if (!c.tables_taken) {
      EXPECT_EQ(word(kModelLists), 0u) << c.name;
    }
  }
}

TEST_F(Actors, SurfacesAreBuiltFromTheirDescriptorsAndTakeTheirSpheres) {
  kit::ModelFile f = model_file();
  kit::Surface s1;
  s1.node = 2;
  // Every number is different, so an argument that ends up in the wrong place shows which field it
  // came from. Value i sits at offset 2 + 2 * i in the descriptor, so 11 is at +2 and 20 is at
  // +20.
  s1.values = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  s1.bytes = {21, 22, 23, 24, 25, 26};
  s1.spheres = {{1, 50, 2, 3, 4}, {3, 60, -5, -6, -7}};
  s1.mesh = Bytes(8, 0x5A);
  // The second surface has no spheres, which must reach the build call as a count of 0, and
  // another mesh byte, which tells the two calls apart.
  kit::Surface s2 = s1;
  s2.node = 3;
  s2.spheres = {};
  s2.mesh = Bytes(8, 0x6B);
  f.surfaces = {s1, s2};
  const kit::ModelLayout model = kit::build_model_file(f);
  const u32 a = create(0, kit::build_script_file(script_file()).bytes, model.bytes);
  EXPECT_EQ(byte(a + kSurfaceCount), 2);
  const u32 surfaces = word(a + kSurfaces);
  EXPECT_EQ(shalf(surfaces), 2);
  // Surface records are 36 bytes apart, and the first halfword of each is its node.
  EXPECT_EQ(shalf(surfaces + 36), 3);
  // The build routine takes 20 arguments and a log record holds 11, so each call is logged twice:
  // the first 11 under one tag, the other nine from index 1 under the second.
  const auto first = calls_tagged(kCallSurface);
  const auto second = calls_tagged(kCallSurfaceBytes);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // Surface, mesh, +2 .. +10, the sphere count, +12 and +14 with the texture area, +16.
  EXPECT_EQ(first[0].args[0], surfaces);
  EXPECT_EQ(byte(first[0].args[1]), 0x5A);
  EXPECT_EQ(std::vector<u32>(first[0].args.begin() + 2, first[0].args.begin() + 11),
            (std::vector<u32>{11, 12, 13, 14, 15, 2, 16 + 576, 17 + 256, 18}));
  EXPECT_EQ(byte(first[1].args[1]), 0x6B);
  EXPECT_EQ(first[1].args[7], 0u);
  // +18, +20, the palette row, then the six bytes.
  EXPECT_EQ(std::vector<u32>(second[0].args.begin() + 1, second[0].args.begin() + 10),
            (std::vector<u32>{19, 20, 252, 21, 22, 23, 24, 25, 26}));
  // A sphere record is 16 bytes and orders its fields differently from the descriptor: {1, 50, 2,
  // 3, 4} becomes 2, 3, 4 at +0 to +4, 1 at +6 and 50 at +14.
  const u32 spheres = word(surfaces + 24);
  EXPECT_EQ((std::vector<s16>{shalf(spheres), shalf(spheres + 2), shalf(spheres + 4),
                              shalf(spheres + 6), shalf(spheres + 14)}),
            (std::vector<s16>{2, 3, 4, 1, 50}));
  EXPECT_EQ((std::vector<s16>{shalf(spheres + 16), shalf(spheres + 18), shalf(spheres + 20),
                              shalf(spheres + 22), shalf(spheres + 30)}),
            (std::vector<s16>{-5, -6, -7, 3, 60}));
}

TEST_F(Overlay, InitPreparesTheParticlePoolAndShutDownFreesOnlyThePools) {
  // Fills the module's variables with a pattern, so that each zero read below was written by init
  // and was not there by chance.
  std::memset(memory + kModelLists, 0xEE, 0x801E86B2 - kModelLists);
  const auto before = heap_in_use();
  call(kInit, {64});
  EXPECT_EQ(half(kTweenPool + 6), 64);
  EXPECT_EQ(shalf(kParticlePool + 4), 16);
  EXPECT_EQ(shalf(kParticlePool + 6), 0);
  EXPECT_EQ(sword(kPendingHalfFrames), 0);
  EXPECT_EQ(shalf(kWindPhase), 0);
  for (u32 k = 0; k < 10; ++k) EXPECT_EQ(actor(k), 0u);
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(word(kModelLists + 8 * k), 0u);
  EXPECT_EQ(shalf(kAnchors + 6), 0);
  EXPECT_EQ(shalf(kAnchors + 20 + 6), 0);
  const u32 entries = word(kTweenPool);
  // Tween entries are 20 bytes, and a zero first byte marks a free one.
  for (u32 k = 0; k < 64; ++k) EXPECT_EQ(byte(entries + 20 * k), 0) << k;
  const u32 records = word(kParticlePool);
  for (u32 k = 0; k < 17; ++k) {  // 17 records though `count` reads 16
    const u32 r = records + 124 * k;
    EXPECT_EQ(shalf(r + 22), -1) << k;
    EXPECT_EQ(shalf(r + 30), 0) << k;
    for (u32 q = 0; q < 2; ++q) {
      const u32 p = r + 44 + 40 * q;
      EXPECT_EQ(byte(p + 7), 0x2E) << k;
      // The palette is at x 0 in row 461. Texture page 13 with the y bit and blend mode 1 then
      // means x 832, y 256 and additive blending.
      EXPECT_EQ(half(p + 14), 461 << 6) << k;
      EXPECT_EQ(half(p + 22), 13 | 1 << 4 | 1 << 5) << k;
      EXPECT_EQ((std::vector<u8>{byte(p + 12), byte(p + 20), byte(p + 28), byte(p + 36)}),
                (std::vector<u8>{0, 0, 15, 15}));
      // All four corners share v 189, so the quad stretches a single row of texels.
      EXPECT_EQ((std::vector<u8>{byte(p + 13), byte(p + 21), byte(p + 29), byte(p + 37)}),
                (std::vector<u8>{189, 189, 189, 189}));
    }
  }
  call(kInit, {0});  // a pool size of 0 leaves the pool as it is
  EXPECT_EQ(word(kTweenPool), entries);
  EXPECT_EQ(half(kTweenPool + 6), 64);
  call(kShutDown);
  // The freed pool has no block and no next entry; its count stays until it is made again.
  EXPECT_EQ(word(kTweenPool), 0u);
  EXPECT_EQ(half(kTweenPool + 4), 0);
  EXPECT_EQ(half(kTweenPool + 6), 64);
  EXPECT_EQ(shalf(kParticlePool + 4), 0);
  // The second init's particle block went with the shut-down; the first one's stays behind.
  auto after = heap_in_use();
  // `records` was read between the two inits, so it names the first particle block, which has to
  // be left out before the lists can match.
  after.erase(
      std::remove_if(after.begin(), after.end(), [&](const auto& b) { return b.first == records; }),
      after.end());
  EXPECT_EQ(after, before);
}

TEST_F(Overlay, EverySlotCreatedAndFreedThenAShutDownLeavesTheHeapAsItStarted) {
  const auto start = heap_in_use();
  call(kInit, {64});
  kit::ModelFile f = model_file();
  kit::Surface s;
  s.node = 1;
  s.spheres = {{1, 10, 0, 0, 0}};
  s.mesh = Bytes(8, 1);
  f.surfaces = {s};
  const Bytes model = kit::build_model_file(f).bytes;
  // Each actor is freed before the next is made, which lets all ten slots be tried although there
  // are eight model tables. Each slot has a bank of its own, so each free must remove one.
  for (u32 slot = 0; slot < 10; ++slot) {
    create(slot, kit::build_script_file(script_file(effect_bank(static_cast<u16>(slot)))).bytes,
           model);
    ASSERT_NE(actor(slot), 0u) << slot;
    call(kFree, {slot});
    EXPECT_EQ(actor(slot), 0u);
  }
  // Eight actors living at once use up the model tables. They share one bank, and shut-down has to
  // free them all and remove that bank.
  for (u32 slot = 0; slot < 8; ++slot) {
    create(slot, kit::build_script_file(script_file(effect_bank(3))).bytes, model);
    ASSERT_NE(actor(slot), 0u) << slot;
  }
  call(kShutDown);
  for (u32 slot = 0; slot < 10; ++slot) EXPECT_EQ(actor(slot), 0u);
  EXPECT_EQ(heap_in_use(), start);
  EXPECT_EQ(word(kListedBanks), 0u);
  // Ten actors in the first loop and eight in the second make 18, each with two image animations
  // and one surface.
  EXPECT_EQ(calls_tagged(kCallStopImageAnim).size(), 2u * 18);
  EXPECT_EQ(calls_tagged(kCallFreeSurface).size(), 18u);
}

TEST_F(Actors, FreeingADetachedCopyFreesItsRecordNodeBlockAndTrailsOnly) {
  const u32 source = create_default(0);
  const std::vector<u8> source_record = bytes(source, kBytes);
  const u32 count = half(nodes(0) + n_off::kNumber);
  const std::vector<u8> source_nodes = bytes(nodes(0), n_off::kBytes * count);
  // Taken before the copy's record, trails and node block are allocated, so a match at the end
  // proves that all three were freed.
  const auto before = heap_in_use();
  // The copy as the detach command makes it.
  const u32 copy = call(kHeapAlloc, {kBytes, 1});
  put(copy, source_record);
  set(copy + kGroupBlock, 0);
  set(copy + kScriptFile, 0);
  // The copied record still refers to what the source owns. Clearing the pointers, the ownership
  // byte and the two counts keeps the free from releasing the source's script, group, bank,
  // surfaces and image animations.
  set_byte(copy + kOwnsBank, 0);
  set_byte(copy + kIndex, 8);
  set_byte(copy + kSourceIndex, 0);
  set_byte(copy + kSurfaceCount, 0);
  set_byte(copy + kImageAnimCount, 0);
  set(copy + kTrails, call(kHeapAlloc, {112, 0}));
  const u32 block = call(kHeapAlloc, {n_off::kBytes * count, 1});
  put(block, source_nodes);
  // A node's first word is its parent's address, which still leads into the source's block. Each
  // is moved to the same offset in the new block, and a null parent stays null.
  for (u32 k = 0; k < count; ++k) {
    const u32 parent = word(block + n_off::kBytes * k);
    if (parent != 0) set(block + n_off::kBytes * k, parent - nodes(0) + block);
  }
  set(copy + kNodes, block);
  set(kActors + 4 * 8, copy);
  clear_calls();
  call(kFree, {8});
  EXPECT_EQ(actor(8), 0u);
  EXPECT_EQ(heap_in_use(), before);
  // The source must be unchanged byte for byte, as it goes on living after the copy is freed.
  EXPECT_EQ(bytes(source, kBytes), source_record);
  EXPECT_EQ(bytes(nodes(0), n_off::kBytes * count), source_nodes);
  ASSERT_EQ(calls_tagged(kCallReleaseTransient).size(), 1u);
  EXPECT_EQ(calls_tagged(kCallReleaseTransient)[0].args[1], block);
  ASSERT_EQ(calls_tagged(kCallReleaseKind).size(), 1u);
  EXPECT_EQ(calls_tagged(kCallReleaseKind)[0].args,
            (std::vector<u32>{kTweenPool, block, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(calls_tagged(kCallRemoveBank).empty());
}

TEST_F(Actors, AnimationsAreLookedUpByNumberAndByTheModelsAnimationByte) {
  const u32 a = create_default(0);
  const u32 s = script_at;
  // Entry k holds 0x80077000 + k, so the address returned names the entry that was read.
  const u32 shared = kStaging + 0x400;  // an offset table's layout, already relocated
  for (u32 k = 0; k < 8; ++k) set(shared + 4 + 4 * k, 0x80077000 + k);
  struct Case {
    u32 reference;
    bool shared_table;
    u32 animation;  // 0: none
    s32 flag;
  };
  // References 255 and 254 take the model's byte 0x85 apart: the low bits give animation 5, and
  // bit 0x80 comes back as the flag. Shared numbers count from 64, so 70 reads entry 70 - 64 = 6.
  // With no shared table the answer is 0.
  const Case cases[] = {
      {255, false, s + layout.animations[5], 0x80},  // `animation_byte` 0x85
      {254, false, s + layout.animations[5], 0x80},
      {3, false, s + layout.animations[3], 0},
      {253, false, 0, 0},  // reads number 253 of the shared table, which is absent
      {70, true, 0x80077006, 0},
      {70, false, 0, 0},
  };
  for (const Case& c : cases) {
    set(a + kSharedAnimationTable, c.shared_table ? shared : 0);
    set(kFlag, 0x12345678);
    // The flag holds a junk value before the call, so an expected 0 has to be written even when no
    // animation is found.
    const u32 got = call(kAnimation, {a, c.reference, kFlag});
    EXPECT_EQ(got, c.animation) << c.reference;
    EXPECT_EQ(sword(kFlag), c.flag) << c.reference;
  }
}

TEST_F(Actors, ReferencesNameSlotsAndWriteTheirMasks) {
  const u32 record = kStaging + 0x400;
  struct Case {
    u8 own_index, source_index;
    u16 current_mask, current_index;
    u32 reference;
    u32 index;
    u16 mask;
  };
  // 255 picks the lowest bit set in the current mask (0x000C gives 2), or 8 when none of the low
  // eight is set. 248 and 247 give 8 and 9 plus twice the actor's own index, so slot 3 with 247
  // gives 15. 252 gives the source's index, and 254 the low byte of the current index.
  const Case cases[] = {
      {0, 0, 0x000C, 0, 255, 2, 0x0004}, {0, 0, 0x0000, 0, 255, 8, 0x0100},
      {0, 0, 0x0100, 0, 255, 8, 0x0100}, {0, 0, 0, 0, 248, 8, 0x0100},
      {0, 0, 0, 0, 247, 9, 0x0200},      {1, 0, 0, 0, 248, 10, 0x0400},
      {3, 0, 0, 0, 247, 15, 0x8000},     {4, 0, 0, 0, 249, 4, 0x0010},
      {4, 0, 0, 0, 253, 4, 0x0010},      {4, 0, 0, 0, 250, 10, 0x0400},
      {4, 0, 0, 0, 251, 251, 0x0000},    {8, 3, 0, 0, 252, 3, 0x0008},
      {4, 0, 0, 0x0106, 254, 6, 0x0040}, {4, 0, 0, 0, 70, 70, 0x0040},
      {4, 0, 0, 0, 0, 0, 0x0001},
  };
  for (const Case& c : cases) {
    set_byte(record + kIndex, c.own_index);
    set_byte(record + kSourceIndex, c.source_index);
    set_half(kCurrentMask, c.current_mask);
    set_half(kCurrentIndex, c.current_index);
    set(kFlag, 0xFFFFFFFF);
    EXPECT_EQ(call(kResolve, {record, c.reference, kFlag}), c.index) << c.reference;
    // The mask is 1 shifted by the index modulo 32 and cut to 16 bits: 70 gives bit 6, or 0x0040,
    // while 251 gives bit 27, which is cut away and leaves 0.
    EXPECT_EQ(half(kFlag), c.mask) << c.reference;
  }
}

class Nodes : public Actors {
 protected:
  // The host's CompMatrix of two small matrices (no saturation).
  static std::vector<s32> compose(const s16 (&l)[9], const s32 (&lt)[3], const s16 (&p)[9],
                                  const s32 (&pt)[3]) {
    // The result lists nine rotation values and then three translations, the order `matrix_at`
    // uses, so the two compare directly.
    std::vector<s32> out;
    for (u32 r = 0; r < 3; ++r)
      for (u32 c = 0; c < 3; ++c) {
        s32 sum = 0;
        for (u32 k = 0; k < 3; ++k) sum += l[3 * r + k] * p[3 * k + c];
        // Rotations are fixed point with 4096 as 1.0, so a product of two needs 12 bits taken off
        // again.
        out.push_back(sum >> 12);
      }
    for (u32 r = 0; r < 3; ++r) {
      // Translations are full words, so their products are summed in 64 bits. The shift rounds
      // down: -28960 >> 12 is -8, not -7.
      s64 sum = 0;
      for (u32 k = 0; k < 3; ++k) sum += static_cast<s64>(l[3 * r + k]) * pt[k];
      out.push_back(static_cast<s32>((sum >> 12) + lt[r]));
    }
    return out;
  }
  // The layout is 32 bytes: nine halfwords, a halfword of padding at +18 and three words from +20.
  // The padding is cleared so that all 32 bytes are known when matrices are compared as bytes.
  void put_matrix(u32 at, const s16 (&m)[9], const s32 (&t)[3]) {
    for (u32 i = 0; i < 9; ++i) set_half(at + 2 * i, static_cast<u16>(m[i]));
    set_half(at + 18, 0);
    for (u32 i = 0; i < 3; ++i) set(at + 20 + 4 * i, static_cast<u32>(t[i]));
  }
  std::vector<s32> matrix_at(u32 at) const {
    std::vector<s32> out;
    for (u32 i = 0; i < 9; ++i) out.push_back(shalf(at + 2 * i));
    for (u32 i = 0; i < 3; ++i) out.push_back(sword(at + 20 + 4 * i));
    return out;
  }
  // Translations are stored as words, scales and angles as halfwords, so the caller has to say
  // which width the field has.
  std::vector<s32> triple(u32 at, bool words) const {
    if (words) return {sword(at), sword(at + 4), sword(at + 8)};
    return {shalf(at), shalf(at + 2), shalf(at + 4)};
  }
  // Covers the root and the three nodes of the default model. Flags left by create or by an
  // earlier case would otherwise look like changes.
  void clean_flags(u32 slot) {
    for (u32 k = 0; k < 4; ++k) {
      set_byte(node(slot, k) + n_off::kDirty, 0);
      set_byte(node(slot, k) + n_off::kAnglesDirty, 0);
    }
  }
};

TEST_F(Nodes, TheNodeMatrixIsTheBaseOrTheBaseComposedWithTheNodesPose) {
  create_default(5);
  const s16 base[9] = {4096, 0, 0, 0, 2896, -2896, 0, 2896, 2896};
  const s32 base_t[3] = {100, -200, 3000};
  const s16 pose[9] = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
  const s32 pose_t[3] = {40, 50, -60};
  put_matrix(nodes(5) + n_off::kLocal, base, base_t);
  put_matrix(node(5, 2) + n_off::kPose, pose, pose_t);
  call(kNodeMatrix, {kOut, 5, 0});
  EXPECT_EQ(bytes(kOut, 32), bytes(nodes(5) + n_off::kLocal, 32));
  call(kNodeMatrix, {kOut, 5, 2});
  // For example, the second translation is (2896 * 50 + 2896 * 60) >> 12 = 77, plus the base's
  // -200, which gives -123.
  EXPECT_EQ(matrix_at(kOut), compose(base, base_t, pose, pose_t));
  const std::vector<u8> kept = bytes(kOut, 32);
  struct Case {
    u32 slot;
    s32 node;
  };
  // The block has nodes 0 to 3, so 4 is the first past it, and -1 checks the lower bound. A
  // refused call must leave the output as the last good one wrote it.
  for (const Case& c : {Case{6, 1}, Case{12, 0}, Case{5, 4}, Case{5, -1}}) {
    call(kNodeMatrix, {kOut, c.slot, static_cast<u32>(c.node)});
    EXPECT_EQ(bytes(kOut, 32), kept)
        << "an empty slot or a node past the block: " << c.slot << " " << c.node;
  }
}

TEST_F(Nodes, TransformsSetOrAddAndWalkTheSubtree) {
  create_default(0);  // node 1, node 2 under it, node 3 under node 2
  struct Case {
    u32 node, flags;
    s32 x, y, z;
    u32 field;
    bool words;
    std::vector<s32> before;
    std::vector<std::vector<s32>> after;  // nodes 1, 2, 3
  };
  // Bit 0x20 adds instead of setting, and bit 0x80 takes in the nodes below. The low bits choose
  // the field: 0 for angles, 1 for translation, 3 or 7 for scale. Halfword sums wrap, so 10000 +
  // 30000 = 40000 is stored as -25536.
  const Case cases[] = {
      {2,
       0x21,
       5,
       -6,
       7,
       n_off::kTranslation,
       true,
       {10, 20, 30},
       {{10, 20, 30}, {15, 14, 37}, {10, 20, 30}}},
      {2,
       0x01,
       5,
       -6,
       7,
       n_off::kTranslation,
       true,
       {10, 20, 30},
       {{10, 20, 30}, {5, -6, 7}, {10, 20, 30}}},
      {1,
       0x83,
       5,
       6,
       7,
       n_off::kScale,
       false,
       {4096, 4096, 4096},
       {{5, 6, 7}, {5, 6, 7}, {5, 6, 7}}},
      {2, 0xA7, 1, 2, 3, n_off::kScale, false, {9, 9, 9}, {{9, 9, 9}, {10, 11, 12}, {10, 11, 12}}},
      {3,
       0x20,
       30000,
       0,
       -1,
       n_off::kAngles,
       false,
       {10000, 1, 2},
       {{10000, 1, 2}, {10000, 1, 2}, {-25536, 1, 1}}},
      {1, 0x80, 1, 2, 3, n_off::kAngles, false, {0, 0, 0}, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
  };
  for (const Case& c : cases) {
    for (u32 k = 1; k <= 3; ++k) {
      for (u32 i = 0; i < 3; ++i) {
        if (c.words) {
          set(node(0, k) + c.field + 4 * i, static_cast<u32>(c.before[i]));
        } else {
          set_half(node(0, k) + c.field + 2 * i, static_cast<u16>(c.before[i]));
        }
      }
    }
    clean_flags(0);
    call(kNodeTransform, {actor(0), node(0, c.node), c.flags, static_cast<u32>(c.x),
                          static_cast<u32>(c.y), static_cast<u32>(c.z)});
    for (u32 k = 1; k <= 3; ++k) {
      EXPECT_EQ(triple(node(0, k) + c.field, c.words), c.after[k - 1]) << c.flags << " node " << k;
      // The three nodes form one chain, so each node with a higher number is a descendant. This
      // shortcut does not hold for a tree with branches. Both dirty flags are expected whichever
      // field was changed.
      const bool changed = k == c.node || ((c.flags & 0x80) && k > c.node);
      EXPECT_EQ(byte(node(0, k) + n_off::kDirty), changed) << c.flags << " node " << k;
      EXPECT_EQ(byte(node(0, k) + n_off::kAnglesDirty), changed) << c.flags << " node " << k;
    }
  }
  // A parent chain that loops ends the walk.
  set(node(0, 2) + n_off::kParent, node(0, 3));
  set(node(0, 3) + n_off::kParent, node(0, 2));
  // Nodes 2 and 3 are now each other's parent. There is nothing to compare, as returning at all is
  // the check, and it comes last because it ruins the hierarchy.
  call(kNodeTransform, {actor(0), node(0, 2), 0xA1, 1, 1, 1});
}

TEST_F(Nodes, ShowSetsTheShownBitOnTheNodeOrItsSubtree) {
  create_default(0);
  // Bit 0 is the value to store and 0x80 extends it to the subtree, so 0x80 hides node 2 and node
  // 3 below it.
  call(kShowNode, {actor(0), node(0, 2), 0x80});
  EXPECT_EQ(byte(node(0, 1) + n_off::kShown), 1);
  EXPECT_EQ(byte(node(0, 2) + n_off::kShown), 0);
  EXPECT_EQ(byte(node(0, 3) + n_off::kShown), 0);
  // Without 0x80 the call affects node 3 alone, and its hidden parent stays hidden.
  call(kShowNode, {actor(0), node(0, 3), 0x01});
  EXPECT_EQ(byte(node(0, 2) + n_off::kShown), 0);
  EXPECT_EQ(byte(node(0, 3) + n_off::kShown), 1);
  // Nodes listed without a parent are no children of the root.
  set_byte(node(0, 0) + n_off::kShown, 1);
  call(kShowNode, {actor(0), node(0, 0), 0x80});
  EXPECT_EQ(byte(node(0, 0) + n_off::kShown), 0);
  EXPECT_EQ(byte(node(0, 1) + n_off::kShown), 1);
  EXPECT_EQ(byte(node(0, 3) + n_off::kShown), 1);
}

TEST_F(Nodes, ASubtreeHandedOverIsShownByTheOtherBlockAndLosesItsTweens) {
  create_default(0);
  const u32 from = nodes(0);
  const u32 to = kStaging + 0x1000;
  put(to, bytes(from, n_off::kBytes * 4));
  // The target starts fully hidden, so each shown bit found there later was set by the hand-over.
  for (u32 k = 0; k < 4; ++k) set_byte(to + n_off::kBytes * k + n_off::kShown, 0);
  const u32 entries = word(kTweenPool);
  // Entries 7 and 3 belong to nodes 2 and 3, inside the subtree, and entry 9 to node 1, outside
  // it. Each hangs in a different one of a node's three tween pointers, so all three have to be
  // looked at.
  for (const u32 e : {3u, 7u, 9u}) set_byte(entries + 20 * e, 1);
  set(node(0, 2) + n_off::kTweens, entries + 20 * 7);
  set(node(0, 3) + n_off::kTweens + 8, entries + 20 * 3);
  set(node(0, 1) + n_off::kTweens + 4, entries + 20 * 9);
  set_half(kTweenPool + 4, 12);  // `next`
  call(kTransferSubtree, {kTweenPool, 2, from, to});
  EXPECT_EQ(byte(node(0, 1) + n_off::kShown), 1);
  EXPECT_EQ(byte(node(0, 2) + n_off::kShown), 0);
  EXPECT_EQ(byte(node(0, 3) + n_off::kShown), 0);
  EXPECT_EQ(byte(to + n_off::kBytes * 1 + n_off::kShown), 0);
  EXPECT_EQ(byte(to + n_off::kBytes * 2 + n_off::kShown), 1);
  EXPECT_EQ(byte(to + n_off::kBytes * 3 + n_off::kShown), 1);
  EXPECT_EQ(bytes(node(0, 2) + n_off::kTweens, 12), Bytes(12, 0));
  EXPECT_EQ(bytes(node(0, 3) + n_off::kTweens, 12), Bytes(12, 0));
  // Node 1 is above the subtree, so it keeps its pointer, and entry 9 stays in use.
  EXPECT_EQ(word(node(0, 1) + n_off::kTweens + 4), entries + 20 * 9);
  EXPECT_EQ(byte(entries + 20 * 7), 0);
  EXPECT_EQ(byte(entries + 20 * 3), 0);
  EXPECT_EQ(byte(entries + 20 * 9), 1);
  // `next` goes back from 12 to 3, the lowest entry freed, so the freed entries are not left
  // behind it.
  EXPECT_EQ(half(kTweenPool + 4), 3);
}

}  // namespace
}  // namespace gear_model_actors_test
}  // namespace gear_model_test
