// The teardown of a loaded map: the queues drained for both draw buffers, every drawable's
// blocks by its flags, the sections, the panorama, the scrolls, the layer models, the morph
// blocks and the status panel.
#include "field_exits_fixture.h"

namespace field_exits_test {
namespace {

constexpr u32 kSectionFrees[7] = {0x80130000, 0x80130100, 0x80130200, 0x80130300,
                                  0x80130400, 0x80130500, 0x80130600};

class FieldTeardownTest : public FieldExitsTest {
 protected:
  // Section blocks at fixed addresses, so the frees name them.
  void set_sections() {
    set(kView + 0x28C + 4, 0x80130000);  // descriptors
    set(kTriggerZones, 0x80130100);
    set(kMessageTable, 0x80130200);
    set(kEventPackage, 0x80130300);
    set(kView + 0x28C + 12, 0x80130400);  // collision
    set(kView + 0x28C + 8, 0x80130500);   // geometry
    set(kViewSprites, 0x80130600);
  }
  std::vector<u32> freed() const {
    std::vector<u32> out;
    for (const Call& c : calls({kCallHeapFree})) out.push_back(c.args[0]);
    return out;
  }
};

// The queues of both buffers are one block: freed once, after both rounds.
TEST_F(FieldTeardownTest, DrainsTheOtherBufferFirstThenTheCurrent) {
  for (const u32 current : {0u, 1u}) {
    SCOPED_TRACE(current);
    place_actors(0);
    set_sections();
    set(kDrawBufferIndex, current);
    clear_calls();
    call(kTeardown);
    EXPECT_EQ(
        tags({kCallResetGraph, kCallDestroyTasks, kCallRunUploads, kCallStartFill, kCallFreeQueues,
              kCallSync}),
        (std::vector<u32>{kCallResetGraph, kCallDestroyTasks, kCallRunUploads, kCallSync,
                          kCallStartFill, kCallRunUploads, kCallSync, kCallRunUploads, kCallSync,
                          kCallStartFill, kCallRunUploads, kCallSync, kCallFreeQueues}));
    const auto fills = calls({kCallStartFill});
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].args[0], 1 - current);
    EXPECT_EQ(fills[1].args[0], current);
    // Without descriptors only the sections go, and nothing optional is released.
    EXPECT_EQ(freed(), std::vector<u32>(std::begin(kSectionFrees), std::end(kSectionFrees)));
    for (u32 tag : {kCallFreePanorama, kCallFreeTextureScroll, kCallGearShutDown, kCallFlushCache,
                    kCallSpriteDestroy, kCallFreeOwnedBlock}) {
      EXPECT_EQ(count_calls(tag), 0u) << tag;
    }
    EXPECT_EQ(calls({kCallHeapFreeTag}), std::vector<Call>{logged(kCallHeapFreeTag, {3})});
    EXPECT_EQ(count_calls(kCallDistortionStop), 1u);
    EXPECT_EQ(count_calls(kCallConsoleClose), 1u);
  }
}

// Each actor's blocks go by its flags; a descriptor past the actors loses only its instance, and
// one with bit 6 keeps that too.
TEST_F(FieldTeardownTest, FreesEachDrawableByItsFlags) {
  place_actors(4);
  set_sections();
  set(kView + 0x28C + 4, actors.descriptor(0));
  set(kEventActorCount, 2);
  const u32 a0 = actors.actor(0);
  set(a0 + kActorSplitFlags, 0x80);
  set(a0 + kActorLink, 0x80131000);
  set(a0 + kActorState, 0x1000);
  set(a0 + kActorBoundary, 0x80131100);
  set_half(a0 + kActorBlockFile, 5);
  set(a0 + kActorBlock, 0x80131200);
  set(a0 + kActorList, 0x80131300);
  const u32 d0 = actors.descriptor(0);
  set_half(d0 + kDescriptorFlags, 0x2000 | 0x40);  // a list, no instance
  set(d0 + 8, 0x80131400);                         // shadow
  const u32 a1 = actors.actor(1);
  set_half(a1 + kActorBlockFile, 0xFFFF);
  const u32 d1 = actors.descriptor(1);
  set_half(d1 + kDescriptorFlags, 0x2000);  // a morphing model instance
  set(d1 + 8, 0x80131500);
  set(d1, 0x80132000);               // its instance
  set(0x80132000 + 4, 0x80132100);   // mesh
  set(0x80132000 + 8, 0x80132200);   // packets
  set(0x80132000 + 20, 0x80132300);  // anims
  set(0x80132300, 0x80132400);       // the morph's model
  set(0x80132300 + 4, 0x80132500);   // saved vertices
  set(0x80132300 + 8, 0x80132600);   // saved normals
  set(0x80132400, 0x10);             // the model owns its normals
  set(0x80132400 + 8, 0x80132700);
  set(0x80132400 + 12, 0x80132800);
  set(a1 + kActorList, 0x80131600);
  // Descriptor 2 has an actor record but lies past the actors: only its instance goes.
  const u32 d2 = actors.descriptor(2);
  set_half(d2 + kDescriptorFlags, 0);
  set(d2, 0x80133000);
  set(0x80133000 + 4, 0x80133100);
  set(0x80133000 + 8, 0x80133200);
  // Descriptor 3: bit 6, nothing of it goes.
  const u32 d3 = actors.descriptor(3);
  set_half(d3 + kDescriptorFlags, 0x40);
  set(d3, 0x80134000);
  clear_calls();
  call(kTeardown);
  std::vector<u32> expected = {0x80131000, 0x80131100, 0x80131300, 0x80131200,
                               a0,         0x80131400, 0x80131600, a1,
                               0x80131500, 0x80132700, 0x80132800, 0x80132300,
                               0x80132200, 0x80132000, 0x80133200, 0x80133000};
  expected.push_back(actors.descriptor(0));
  expected.insert(expected.end(), std::begin(kSectionFrees) + 1, std::end(kSectionFrees));
  EXPECT_EQ(freed(), expected);
  EXPECT_EQ(calls({kCallSpriteDestroy}),
            (std::vector<Call>{logged(kCallSpriteDestroy, {actors.sprite(0)}),
                               logged(kCallSpriteDestroy, {actors.sprite(1)})}));
  EXPECT_EQ(calls({kCallFreeOwnedBlock}),
            (std::vector<Call>{logged(kCallFreeOwnedBlock, {0x80132100}),
                               logged(kCallFreeOwnedBlock, {0x80133100})}));
  // The morphing model has its own arrays back.
  EXPECT_EQ(word(0x80132400 + 8), 0x80132500u);
  EXPECT_EQ(word(0x80132400 + 12), 0x80132600u);
}

TEST_F(FieldTeardownTest, ReleasesPanoramaScrollsLayerModelsAndStatusPanel) {
  place_actors(0);
  set_sections();
  set_half(kPanoramaEnabled, 1);
  set(kPanorama, 0x80135000);
  set_half(kTextureScrolls, 2);
  for (u32 i = 0; i < 2; ++i) {
    set(kTextureScrolls + 4 + 4 * i, 0x80136000 + 0x10 * i);
    set(kTextureScrolls + 4 + 128 + 4 * i, 0x80137000 + 0x10 * i);
  }
  set(kWorkLayerModels, 2);
  set(kLayerModule, 0x80138000);
  set(kStatusPanelBuilt, 1);
  set(kStatusPanelQuads, 0x80139000);
  set(kStatusPanelQuads + 4, 0x80139100);
  clear_calls();
  call(kTeardown);
  std::vector<u32> expected(std::begin(kSectionFrees), std::end(kSectionFrees));
  for (u32 v : {0x80137000u, 0x80136000u, 0x80137010u, 0x80136010u, 0x80138000u, 0x80139000u,
                0x80139100u}) {
    expected.push_back(v);
  }
  EXPECT_EQ(freed(), expected);
  EXPECT_EQ(calls({kCallFreePanorama}), std::vector<Call>{logged(kCallFreePanorama, {0x80135000})});
  EXPECT_EQ(calls({kCallFreeTextureScroll}),
            (std::vector<Call>{logged(kCallFreeTextureScroll, {0x80136000}),
                               logged(kCallFreeTextureScroll, {0x80136010})}));
  EXPECT_EQ(tags({kCallGearShutDown, kCallFlushCache, kCallHeapFreeTag}),
            (std::vector<u32>{kCallGearShutDown, kCallFlushCache, kCallHeapFreeTag}));
  EXPECT_EQ(shalf(kTextureScrolls), 0);
  EXPECT_EQ(word(kWorkLayerModels), 0u);
  EXPECT_EQ(word(kStatusPanelBuilt), 0u);
}

}  // namespace
}  // namespace field_exits_test
