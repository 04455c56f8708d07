// The per-thread walk-mesh cache: unchanged memory gives the same shared list, any change a new
// one, and a refused rebuild keeps the cached entry.
#include "field_fixture.h"
#include "qel_testkit/game_memory/fenced_memory.h"

namespace qel_core::field {
namespace mesh_cache_test {
namespace {

using namespace testing;
using qel_testkit::game_memory::FencedMemory;

// Two layers, so that a change on the second is seen too.
SyntheticField two_layers() {
  SyntheticField field(2);
  field.grid(0, {.cell = 32, .columns = 3, .rows = 2, .y = 4});
  field.grid(1, {.x0 = 100, .cell = 16, .columns = 2, .rows = 2, .y = -40});
  return field;
}

TEST(MeshCache, UnchangedMemoryGivesTheSameSharedList) {
  // The list must be shared whether the memory lends views of its bytes or withholds them, so both
  // ways of reading are run, each on a newly placed field.
  for (const bool lend : {true, false}) {
    SCOPED_TRACE(lend ? "views lent" : "views withheld");
    ModuleMemory m;
    SyntheticField built = two_layers();
    place(m, built);
    FencedMemory memory(m.memory());
    memory.lend_views = lend;
    const Field first = read(memory);
    const Field second = read(memory);
    ASSERT_EQ(first.layers->size(), 2u);
    // Comparing addresses rather than contents shows that nothing was rebuilt: first still owns
    // its list, so a second list could not stand at the same address.
    EXPECT_EQ(first.layers.get(), second.layers.get());
  }
}

TEST(MeshCache, AChangedByteGivesANewListAndEarlierSnapshotsKeepTheirs) {
  ModuleMemory m;
  SyntheticField built = two_layers();
  const PlacedField placed = place(m, built);
  const struct {
    const char* what;
    std::uint32_t address;
  } changes[] = {
      {"a vertex of layer 1", placed.mesh.vertices[1] + 8 + 2},  // vertex 1's y, low byte
      {"a link of layer 0", placed.mesh.triangles[0] + 14 + 6},
      {"the layer count", kLayerCount},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const Field before = read(m.memory());
    // A copy by value: before.layers is the shared list itself, and comparing it with itself later
    // would show nothing.
    const std::vector<Layer> kept = *before.layers;
    const std::uint8_t byte = m.base()[c.address];
    // Flipping the lowest bit changes the byte whatever it held: the low byte of y = -40 is 0xD8
    // and becomes 0xD9, which makes y -39.
    m.put_u8(c.address, static_cast<std::uint8_t>(byte ^ 1));
    const Field after = read(m.memory());
    EXPECT_NE(after.layers.get(), before.layers.get());
    EXPECT_EQ(before.layers->size(), kept.size());
    EXPECT_EQ(before.layers->back().vertices, kept.back().vertices);
    m.put_u8(c.address, byte);
  }
  const Field before = read(m.memory());
  m.put_u8(placed.mesh.vertices[1] + 8 + 2, static_cast<std::uint8_t>(-40 + 1));
  const Field after = read(m.memory());
  EXPECT_EQ(before.layers->at(1).vertices[1].y, -40.0f);
  EXPECT_EQ(after.layers->at(1).vertices[1].y, -39.0f);
}

TEST(MeshCache, ARefusedReadDuringARebuildKeepsTheCachedEntry) {
  ModuleMemory m;
  SyntheticField built = two_layers();
  const PlacedField placed = place(m, built);
  FencedMemory memory(m.memory());
  const Field cached = read(memory);

  const std::uint32_t vertex = placed.mesh.vertices[0];
  // The changed vertex makes the cached entry stale, and the fence on the first vertex of layer 1
  // then refuses a read that the rebuild needs.
  m.put_u8(vertex, 99);
  memory.fence(placed.mesh.vertices[1], 8);
  EXPECT_FALSE(Field::read(memory));

  // Memory as the cached mesh was read: the entry the refused rebuild left gives its list again.
  m.put_u8(vertex, 0);
  memory.lift_fences();
  // cached still owns the old list, so equal addresses mean the entry survived; had the refused
  // rebuild dropped or replaced it, this read would have made a new list.
  EXPECT_EQ(read(memory).layers.get(), cached.layers.get());
}

TEST(MeshLayers, AnswersTheHighestAttributeIndexOverAllLayers) {
  ModuleMemory m;
  SyntheticField built(2);
  built.grid(0, {.columns = 2, .attributes = {{1, 0x10}}});
  // Only layer 1 uses the word 0x20, so an answer taken from layer 0 alone would be 1; 0x10
  // appears in both layers but takes one index.
  built.grid(1, {.columns = 3, .attributes = {{2, 0x20}, {0, 0x10}}});
  place(m, built);
  std::array<std::uint8_t, kComponentsSize> components{};
  ASSERT_TRUE(m.memory().read(kComponents, components));
  const auto mesh = mesh_layers(components, m.memory());
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->highest_attribute, 2u);
  EXPECT_EQ(read(m.memory()).attributes, (std::vector<std::uint32_t>{0, 0x10, 0x20}));
}

}  // namespace
}  // namespace mesh_cache_test
}  // namespace qel_core::field
