// The field snapshot of synthetic fields: what each record gives, the clamps and the drop rule,
// and the refusals.
#include <functional>
#include <string>
#include <vector>

#include "field_fixture.h"
#include "qel_core/game_globals.h"
#include "qel_testkit/game_memory/fenced_memory.h"

namespace qel_core::field {
namespace read_test {
namespace {

using namespace testing;
using qel_testkit::game_memory::FencedMemory;

TEST(FieldRead, TakesEveryRecordOfTheField) {
  ModuleMemory m;
  SyntheticField built = small_field();
  // Matrix entries are fixed point with 4096 as 1.0, so 2048 reads as 0.5 and -1024 as -0.25. Both
  // sit off the diagonal, where swapped rows and columns would show. The translation is taken
  // unscaled.
  built.camera.scaled_world.m[0][1] = 2048;
  built.camera.scaled_world.m[2][0] = -1024;
  built.camera.scaled_world.t[1] = -300;
  built.camera.projection = 320;
  built.camera.angle = -64;
  built.work.open_windows = 1;
  built.work.half_turn = 0x100;
  const PlacedField placed = place(m, built);
  const Field f = read(m.memory());

  ASSERT_EQ(f.layers->size(), 1u);
  const Layer& layer = f.layers->front();
  // A layer is identified by the address of its triangle array.
  EXPECT_EQ(layer.address, placed.mesh.triangles[0]);
  ASSERT_EQ(layer.triangles.size(), 4u);
  ASSERT_EQ(layer.vertices.size(), 6u);
  EXPECT_EQ(layer.vertices[4], (V3{0, -8, 64}));
  const auto& stored = built.mesh().layer(0).triangles[1];
  EXPECT_EQ(layer.triangles[1].vertices,
            (std::array<std::uint32_t, 3>{stored.vertex[0], stored.vertex[1], stored.vertex[2]}));
  // -1 marks a side with no neighbour.
  EXPECT_EQ(layer.triangles[1].neighbours, (std::array<std::int32_t, 3>{0, -1, 2}));
  ASSERT_EQ(f.attributes.size(), 2u);
  // A triangle holds an index into the attribute words, not the word itself: here four triangles
  // share two words.
  EXPECT_EQ(f.attributes[layer.triangles[2].attribute], 0x4u);
  EXPECT_EQ(f.attributes[layer.triangles[0].attribute], 0u);

  ASSERT_EQ(f.actors.size(), 3u);
  ASSERT_TRUE(f.actors[0]);
  EXPECT_EQ(*f.actors[0], (Actor{.index = 0,
                                 .layer = 0,
                                 .triangle_hints = {0, -1, 5, 7},
                                 .position = {-32, -8, 20},
                                 .flags = 0x100,
                                 .layer_flags = 0x10,
                                 .radius = 24,
                                 .height = 80,
                                 .heading = 1024,
                                 .heading_goal = -2048}));
  // A drawable without an actor leaves an empty slot instead of closing the gap, so a position in
  // actors is always the drawable's number.
  EXPECT_FALSE(f.actors[1]);
  ASSERT_TRUE(f.actors[2]);
  EXPECT_EQ(f.actors[2]->index, 2u);
  // Layer 2 is kept although this field has a single layer. The clamp is to 0 through 3, not to
  // the layers read, so an actor's layer can lie past the end of layers.
  EXPECT_EQ(f.actors[2]->layer, 2u);
  EXPECT_EQ(f.controlled, 0u);

  EXPECT_EQ(f.camera.rotation[0], (std::array<float, 3>{1.0f, 0.5f, 0}));
  EXPECT_EQ(f.camera.rotation[2], (std::array<float, 3>{-0.25f, 0, 1.0f}));
  EXPECT_EQ(f.camera.translation, (std::array<float, 3>{0, -300, 0}));
  EXPECT_EQ(f.camera.projection, 320.0f);
  EXPECT_EQ(f.camera.angle, -64);
  EXPECT_TRUE(f.windows_open);
  EXPECT_TRUE(f.work_flag);
  EXPECT_FALSE(f.collisions_off);
}

// One change to the small field and what the snapshot must then show.
struct Case {
  std::string what;
  // Changes the description before it is placed in memory.
  std::function<void(SyntheticField&)> describe;
  // Changes the placed bytes, for values such as a bad pointer or a false count, and for addresses
  // known only once the field is placed.
  std::function<void(ModuleMemory&, const PlacedField&)> poke;
  std::function<void(const Field&)> expect;
};

// read_case calls both steps unconditionally, and an empty std::function would throw, so a case
// that needs no change passes one of these.
void nothing(ModuleMemory&, const PlacedField&) {}
void as_built(SyntheticField&) {}

void no_layers_but_the_rest(const Field& f) {
  EXPECT_TRUE(f.layers->empty());
  // Without triangles one attribute word is read, not the two that the full small field gives.
  EXPECT_EQ(f.attributes.size(), 1u);
  EXPECT_EQ(f.actors.size(), 3u);
  EXPECT_EQ(f.camera.projection, 256.0f);
  EXPECT_EQ(f.controlled, 0u);
}

// Every case gets its own memory, so no poke reaches the next one. That memory is gone when the
// caller looks at the result, so the snapshot must not point into it.
Field read_case(const Case& c) {
  ModuleMemory m;
  SyntheticField built = small_field();
  c.describe(built);
  const PlacedField placed = place(m, built);
  c.poke(m, placed);
  return read(m.memory());
}

TEST(FieldRead, TheCasesOfTheModel) {
  const auto layer_count = [](std::int16_t count) {
    // The count is captured by value because the returned function outlives the call. Stored as 16
    // bits, -1 becomes 0xFFFF, which the reader must take as signed to find no layers.
    return [count](ModuleMemory& m, const PlacedField&) {
      m.put_u16(kLayerCount, static_cast<std::uint16_t>(count));
    };
  };
  const auto controlled = [](std::int32_t index) {
    return [index](SyntheticField& f) { f.work.controlled = index; };
  };
  const auto controlled_absent = [](const Field& f) { EXPECT_FALSE(f.controlled); };
  const std::vector<Case> cases = {
      {"layer count 0", as_built, layer_count(0), no_layers_but_the_rest},
      {"layer count -1", as_built, layer_count(-1), no_layers_but_the_rest},
      {"layer count 7 reads the four layers",
       [](SyntheticField& f) {
         // Replaces the small field altogether. Only the last of the four layers gets a grid, so
         // finding its triangles shows that a count of 7 is cut to 4 and not refused.
         f = SyntheticField(4);
         f.grid(3, {});
       },
       layer_count(7),
       [](const Field& f) {
         ASSERT_EQ(f.layers->size(), 4u);
         EXPECT_EQ(f.layers->at(3).triangles.size(), 2u);
         EXPECT_TRUE(f.layers->at(1).triangles.empty());
       }},
      {"a vertex pointer of 0", as_built,
       [](ModuleMemory& m, const PlacedField&) { m.put_u32(kVertexPointers, 0); },
       [](const Field& f) {
         // The layer keeps its place in the list but loses everything, its address included,
         // although its triangle pointer is intact.
         ASSERT_EQ(f.layers->size(), 1u);
         EXPECT_EQ(f.layers->front().address, 0u);
         EXPECT_TRUE(f.layers->front().triangles.empty());
         EXPECT_TRUE(f.layers->front().vertices.empty());
       }},
      {"a triangle count of 9,000",
       [](SyntheticField& f) {
         f = SyntheticField(1);
         // 64 x 64 cells of two triangles make exactly 8192, so the clamped count still covers
         // only real triangles.
         f.grid(0, {.cell = 16, .columns = 64, .rows = 64});
       },
       [](ModuleMemory& m, const PlacedField&) { m.put_u32(kTriangleCounts, 9000); },
       [](const Field& f) { EXPECT_EQ(f.layers->front().triangles.size(), 8192u); }},
      {"a negative triangle count", as_built,
       [](ModuleMemory& m, const PlacedField&) { m.put_u32(kTriangleCounts, 0xFFFFFFFF); },
       [](const Field& f) {
         // 0xFFFFFFFF is -1 and counts as none; read as unsigned it would be clamped to 8192
         // instead.
         EXPECT_TRUE(f.layers->front().triangles.empty());
         EXPECT_EQ(f.layers->front().vertices.size(), 1u);  // a layer without triangles reads one
       }},
      {"a third link equal to the count",
       [](SyntheticField& f) { f.mesh().set_neighbour(0, 1, 2, 4); }, nothing,
       [](const Field& f) {
         // Triangle 1 is dropped and the later ones move up, but links keep their stored numbers:
         // slot 1 now holds the former triangle 2, still linked to 1 and 3. A link is therefore
         // not a position in this shortened list.
         const Layer& l = f.layers->front();
         ASSERT_EQ(l.triangles.size(), 3u);
         EXPECT_EQ(l.triangles[0].neighbours, (std::array<std::int32_t, 3>{-1, 1, -1}));
         EXPECT_EQ(l.triangles[1].neighbours, (std::array<std::int32_t, 3>{1, 3, -1}));
         EXPECT_EQ(l.triangles[2].neighbours, (std::array<std::int32_t, 3>{2, -1, -1}));
       }},
      {"a projection of 0", [](SyntheticField& f) { f.camera.projection = 0; }, nothing,
       [](const Field& f) { EXPECT_EQ(f.camera.projection, 256.0f); }},
      {"a negative projection", [](SyntheticField& f) { f.camera.projection = -5; }, nothing,
       [](const Field& f) { EXPECT_EQ(f.camera.projection, 256.0f); }},
      {"controlled -1", controlled(-1), nothing, controlled_absent},
      {"controlled names a drawable without an actor", controlled(1), nothing, controlled_absent},
      {"controlled past the drawables", controlled(3), nothing, controlled_absent},
      {"controlled 2", controlled(2), nothing, [](const Field& f) { EXPECT_EQ(f.controlled, 2u); }},
      {"collisions off", [](SyntheticField& f) { f.work.party_processing_mode = 2; }, nothing,
       [](const Field& f) { EXPECT_TRUE(f.collisions_off); }},
      {"an attribute pointer outside RAM", as_built,
       [](ModuleMemory& m, const PlacedField&) { m.put_u32(kAttributePointer, 0x00100000); },
       [](const Field& f) {
         // A pointer outside RAM only empties what it leads to, whereas a refused read of the same
         // words fails the whole snapshot.
         EXPECT_TRUE(f.attributes.empty());
         EXPECT_EQ(f.layers->front().triangles.size(), 4u);
       }},
      {"a descriptor pointer outside RAM", as_built,
       [](ModuleMemory& m, const PlacedField&) { m.put_u32(kDescriptorPointer, 0x80200000); },
       [](const Field& f) {
         // With no actors there is nobody to control, so the controlled index is dropped too.
         EXPECT_TRUE(f.actors.empty());
         EXPECT_FALSE(f.controlled);
       }},
      {"an actor pointer outside RAM", as_built,
       [](ModuleMemory& m, const PlacedField& p) { m.put_u32(p.descriptors + 76, 0x1F800000); },
       [](const Field& f) {
         // Only the first drawable's slot is emptied. It was the controlled one, so that goes as
         // well.
         ASSERT_EQ(f.actors.size(), 3u);
         EXPECT_FALSE(f.actors[0]);
         EXPECT_FALSE(f.controlled);
       }},
      {"a negative drawable count", as_built,
       [](ModuleMemory& m, const PlacedField&) { m.put_u32(kComponents, 0x80000000); },
       [](const Field& f) { EXPECT_TRUE(f.actors.empty()); }},
      {"a drawable count of 300 reads 256",
       [](SyntheticField& f) {
         // The small field already has three drawables, so 297 more make the 300 that the count
         // names.
         for (int i = 0; i < 297; ++i) f.drawable({.has_actor = false});
       },
       [](ModuleMemory& m, const PlacedField&) { m.put_u32(kComponents, 300); },
       [](const Field& f) { EXPECT_EQ(f.actors.size(), 256u); }},
      {"an actor layer of 9", as_built,
       [](ModuleMemory& m, const PlacedField& p) { m.put_u16(p.actors[0] + 16, 9); },
       [](const Field& f) { EXPECT_EQ(f.actors[0]->layer, 3u); }},
      {"an actor layer of -2", as_built,
       [](ModuleMemory& m, const PlacedField& p) { m.put_u16(p.actors[0] + 16, 0xFFFE); },
       [](const Field& f) { EXPECT_EQ(f.actors[0]->layer, 0u); }},
  };
  // A failed ASSERT inside an expect function leaves only that function, so the remaining cases
  // still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.expect(read_case(c));
  }
}

TEST(FieldRead, AThicknessIsTheStoredByteTimesFour) {
  ModuleMemory m;
  SyntheticField built;
  // The stored byte is signed: -3 gives -12, where an unsigned reading would give 253 * 4 = 1012.
  built.grid(0, {.thickness = -3});
  place(m, built);
  EXPECT_EQ(read(m.memory()).layers->front().triangles[0].thickness, -12);
}

TEST(FieldRead, ARefusedReadGivesNoneButAnActorRecordOnlyEmptiesItsSlot) {
  ModuleMemory m;
  SyntheticField built = small_field();
  const PlacedField placed = place(m, built);
  // The rows of length 1 forbid a single byte inside a record, which must be enough to refuse it.
  // For example, descriptors + 2 * 92 is the first byte of the third 92-byte descriptor, and
  // attributes + 4 starts the second word.
  const struct {
    const char* what;
    std::uint32_t address, length;
  } refused[] = {
      {"camera matrix", 0x800AFA64, 32},
      {"projection", 0x800AF9F8, 4},
      {"angle", 0x800AF98C, 2},
      {"components record", 0x800AFB0C + 73, 1},
      {"triangle array", placed.mesh.triangles[0] + 20, 1},
      {"vertex array", placed.mesh.vertices[0], 1},
      {"attribute words", placed.mesh.attributes + 4, 1},
      {"descriptors", placed.descriptors + 2 * 92, 1},
      {"field work", game_globals::field_work + 735, 1},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    // A new fence for each row, or an earlier row's fence could cause the refusal.
    FencedMemory fenced(m.memory());
    fenced.fence(r.address, r.length);
    EXPECT_FALSE(Field::read(fenced));
  }

  FencedMemory fenced(m.memory());
  // One forbidden byte in the first actor's record. The read succeeds, but slot 0 is empty and,
  // since it was the controlled actor, so is controlled.
  fenced.fence(placed.actors[0] + 311, 1);
  const auto f = Field::read(fenced);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->actors.size(), 3u);
  EXPECT_FALSE(f->actors[0]);
  EXPECT_TRUE(f->actors[2]);
  EXPECT_FALSE(f->controlled);
}

TEST(ReadBytes, LendsTheMemoryItselfCopiesWhenItCannotAndRefusesWithTheMemory) {
  ModuleMemory m;
  const std::uint8_t bytes[] = {1, 2, 3};
  m.put(kFieldAt, bytes);
  FencedMemory fenced(m.memory());

  const auto lent = read_bytes(fenced, kFieldAt, 3);
  ASSERT_TRUE(lent);
  EXPECT_TRUE(lent->borrowed());
  // A borrowed view points straight into the memory, so it must not outlive it.
  EXPECT_EQ(lent->view().data(), m.base() + kFieldAt);

  fenced.lend_views = false;
  const auto copied = read_bytes(fenced, kFieldAt, 3);
  ASSERT_TRUE(copied);
  EXPECT_FALSE(copied->borrowed());
  EXPECT_TRUE(std::ranges::equal(copied->view(), bytes));

  // The last of the three bytes is enough to refuse them all; no shorter result comes back. The
  // fence stays in place, so this step follows the successful reads.
  fenced.fence(kFieldAt + 2, 1);
  EXPECT_FALSE(read_bytes(fenced, kFieldAt, 3));
  // The first two bytes are the last of RAM and the third would be at 0x80200000.
  EXPECT_FALSE(read_bytes(m.memory(), 0x801FFFFE, 3));
}

// The accepted range is the 2 MiB from 0x80000000 through 0x801FFFFF, checked at both ends and one
// step outside each.
TEST(Ram, FollowsOnlyPointersIntoConsoleRam) {
  EXPECT_EQ(ram(0x80000000), 0x80000000u);
  EXPECT_EQ(ram(0x801FFFFF), 0x801FFFFFu);
  EXPECT_FALSE(ram(0x80200000));
  EXPECT_FALSE(ram(0x7FFFFFFF));
  EXPECT_FALSE(ram(0));
  // On MIPS this is the uncached window onto the same physical memory, and it is refused like any
  // other address outside the range.
  EXPECT_FALSE(ram(0xA0000000));
}

TEST(S32, IsTheControlledWordOfTheFieldWork) {
  std::array<std::uint8_t, kFieldWorkSize> work{};
  // The word sits at byte 500, lowest byte first: FE FF FF FF is 0xFFFFFFFE, or -2. All other
  // bytes are zero, so a shifted offset or the opposite byte order would give another number.
  work[500] = 0xFE;
  work[501] = work[502] = work[503] = 0xFF;
  EXPECT_EQ(s32(work), -2);
}

}  // namespace
}  // namespace read_test
}  // namespace qel_core::field
