// Vertex morphing: the state and work copies a morph's start makes (sizes, heap classes, the
// base arrays kept, idle channels) and the weight steps of the default channel update, called
// through the indirect-call dispatch.
#include "models_fixture.h"

namespace models_test {
namespace models_morphing_test {
namespace {

// Both the word a fresh channel must hold first and the routine the weight test hands to
// kMorphUpdate, so the two tests agree on one address.
constexpr u32 kStepMorphWeight = 0x8003014C;
constexpr u32 kChannel = kStaging + 0x200;

class Morphing : public ModelsTest {
 protected:
  // A stand-alone model of `vertices` vertices and normals, with a morph table of `entries`
  // entries (none: no table).
  u32 morphing_model(u16 flags, u32 vertices, std::optional<u32> entries) {
    kit::Model m;
    m.flags = flags;
    for (u32 i = 0; i < vertices; ++i) {
      // Components differ from vertex to vertex, so a shifted or swapped copy shows up; the fourth
      // value marks the pad. The unsigned product wraps, and the cast brings it back: i = 1 gives
      // -3.
      m.vertices.push_back(
          {static_cast<s16>(i), static_cast<s16>(-3 * i), static_cast<s16>(1000 + i), 0x7777});
      m.normals.push_back(
          {static_cast<s16>(4000 - i), static_cast<s16>(i), static_cast<s16>(-i), 0x6666});
    }
    // Zero entries still make a table, an empty one; only nullopt leaves the model without one.
    if (entries) m.morphs = std::vector<kit::MorphEntry>(*entries);
    const u32 model = place(kit::build_sprite_model(m));
    call(kRelocateSpriteModel, {model});
    return model;
  }
  // The class is the top six bits of the word just before the block: 0xAC000000 >> 26 is 43.
  u32 block_class(u32 block) const { return word(block - 4) >> 26 & 0x3F; }
  u32 block_size(u32 block) { return call(kHeapBlockSize, {block}); }
  // A vector array's x, y, z (pads left out).
  std::vector<s16> xyz(u32 array, u32 count) const {
    std::vector<s16> out;
    for (u32 i = 0; i < count; ++i)
      for (u32 k = 0; k < 3; ++k) out.push_back(shalf(array + 8 * i + 2 * k));
    return out;
  }
};

TEST_F(Morphing, AModelWithoutATableGetsNoState) {
  const u32 model = morphing_model(0x10, 4, std::nullopt);
  // Taken before the call, so that a refused start can be shown to leave these 56 bytes as they
  // were.
  const auto header = bytes(model, 56);
  EXPECT_EQ(call(kStartMorph, {model, 0}), 0u);
  EXPECT_EQ(bytes(model, 56), header);
}

TEST_F(Morphing, TheStartMakesTheStateAndWorkCopiesOfTheirSizesAndClasses) {
  struct Case {
    u16 flags;
    u32 entries;  // the table's entries (its count plus one)
    u32 state_bytes;
  };
  // A state is 20 bytes plus 32 per channel, with one channel fewer than entries: 3 entries give
  // 20 + 2 * 32 = 84, and 1 entry gives 20.
  for (const Case c : {Case{0x10, 3, 84}, Case{0, 3, 84}, Case{0x10, 1, 20}}) {
    const u32 model = morphing_model(c.flags, 100, c.entries);
    // Read before the start, which points the model's vertex word, and with flag 0x10 its normal
    // word, at the work copies.
    const u32 base_vertices = word(model + off::kVertices),
              base_normals = word(model + off::kNormals);
    const auto base_xyz = xyz(base_vertices, 100), base_normal_xyz = xyz(base_normals, 100);
    const u32 state = call(kStartMorph, {model, 1});
    ASSERT_NE(state, 0u);
    EXPECT_EQ(block_class(state), 43u);
    EXPECT_EQ(block_size(state), c.state_bytes);
    const u32 channels = c.entries - 1;
    EXPECT_EQ(word(state), model);
    EXPECT_EQ(word(state + 4), base_vertices);
    EXPECT_EQ(word(state + 8), base_normals);
    EXPECT_EQ(word(state + 12), channels);
    // The channel array follows the five header words within the same block.
    EXPECT_EQ(word(state + 16), state + 20);
    for (u32 i = 0; i < channels; ++i) {
      const u32 ch = state + 20 + 32 * i;
      EXPECT_EQ(word(ch), kStepMorphWeight);
      EXPECT_EQ(word(ch + 4), 0u);
      EXPECT_EQ(word(ch + 8), 0u);
      EXPECT_EQ(word(ch + 12), 0u);
    }
    const u32 vertices = word(model + off::kVertices);
    EXPECT_NE(vertices, base_vertices);
    EXPECT_EQ(block_class(vertices), 44u);
    EXPECT_EQ(block_size(vertices), 800u);
    EXPECT_EQ(xyz(vertices, 100), base_xyz);
    EXPECT_NE(half(vertices + 6), 0x7777);  // pads are not copied
    const u32 normals = word(model + off::kNormals);
    // Flag 0x10 decides whether normals get a work copy; without it the model keeps its base
    // array.
    if (c.flags & 0x10) {
      EXPECT_EQ(block_class(normals), 45u);
      EXPECT_EQ(block_size(normals), 800u);
      EXPECT_EQ(xyz(normals, 100), base_normal_xyz);
    } else {
      EXPECT_EQ(normals, base_normals);
    }
    EXPECT_EQ(xyz(base_vertices, 100), base_xyz);  // the base arrays are never written
  }
}

TEST_F(Morphing, ATableOfNoEntriesGetsAStateWithNoChannels) {
  const u32 model = morphing_model(0, 2, 0);  // count -1
  const u32 state = call(kStartMorph, {model, 0});
  ASSERT_NE(state, 0u);
  EXPECT_EQ(block_size(state), 20u);
  // The count of -1 is stored as it is, while the size stays at the bare 20 bytes, so a signed
  // reading is needed to see that there are no channels.
  EXPECT_EQ(word(state + 12), 0xFFFFFFFFu);
}

TEST_F(Morphing, AModelOfNoVerticesGetsEmptyWorkCopies) {
  // Two entries make one channel, so only the arrays are empty here; each copy is still a heap
  // block with its own class.
  const u32 model = morphing_model(0x10, 0, 2);
  const u32 state = call(kStartMorph, {model, 0});
  ASSERT_NE(state, 0u);
  EXPECT_EQ(block_class(word(model + off::kVertices)), 44u);
  EXPECT_EQ(block_class(word(model + off::kNormals)), 45u);
}

TEST_F(Morphing, TheWeightStepMovesTowardTheTargetAndStaysThere) {
  struct Case {
    s32 weight, target, step;
    std::vector<s32> returns;
  };
  // The step is positive in both directions and the last move is cut at the target: 4000 + 1000
  // stops at 4096, and 1096 - 1500 stops at 0. A weight already at its target ignores the step.
  const Case cases[] = {{0, 4096, 1000, {1000, 2000, 3000, 4000, 4096, 4096}},
                        {4096, 0, 1500, {2596, 1096, 0, 0}},
                        {-100, -100, 7, {-100, -100}}};
  for (const Case& c : cases) {
    set(kChannel, kStepMorphWeight);
    set(kChannel + 4, static_cast<u32>(c.target));
    set(kChannel + 8, static_cast<u32>(c.weight));
    set(kChannel + 12, static_cast<u32>(c.step));
    // The channel is not reset between calls, so each starts from the weight the one before
    // stored.
    for (const s32 want : c.returns) {
      EXPECT_EQ(static_cast<s32>(call(kMorphUpdate, {kStepMorphWeight, kChannel})), want);
      EXPECT_EQ(sword(kChannel + 8), want);
    }
  }
}

}  // namespace
}  // namespace models_morphing_test
}  // namespace models_test
