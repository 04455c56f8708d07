// Model groups and stand-alone models relocated, relocated again, turned back into offsets,
// trimmed on the heap, and their owned lit caches given back.
#include <algorithm>

#include "models_fixture.h"
#include "tests/shared/host/heap_blocks.h"

namespace models_test {
namespace models_relocation_test {
namespace {

// The fields that relocation turns from offsets into addresses. The morph field is checked apart,
// since it stays 0 in a model without a table.
constexpr u32 kPointerFields[] = {off::kVertices, off::kNormals, off::kGroups, off::kAux};
// The lit cache belongs here although it can hold an address: relocation must leave it as it is.
constexpr u32 kPlainFields[] = {off::kFlags,      off::kVertexCount, off::kLitCache,
                                off::kBoxMin,     off::kBoxMin + 4,  off::kBoxMax,
                                off::kBoxMax + 4, off::kAuxSize,     off::kPacketSize};

kit::Model small_model() {
  kit::Model m;
  m.flags = 0x0010;
  m.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  m.normals = {{0, 4096, 0}, {0, 4096, 0}, {0, 4096, 0}};
  m.groups = {{kit::kF3Lit, {{{0, 1, 2, 0}, {}, {1, 2, 3, 0x20}}}}};
  m.box_min = {-5, -6, -7};
  m.box_max = {5, 6, 7};
  // A recognisable value that is not an offset, so a relocation that wrongly adds its base to this
  // field shows up.
  m.lit_cache = 0x12345678;
  return m;
}

// Every non-empty array has its own fill byte, 1 to 5, and the last entry has no normals, which
// covers an empty array whose pointer is still relocated.
std::vector<kit::MorphEntry> three_entries() {
  return {{1, std::vector<u8>(8, 1), std::vector<u8>(8, 2)},
          {1, std::vector<u8>(8, 3), std::vector<u8>(8, 4)},
          {2, std::vector<u8>(4, 5), {}}};
}

class Relocation : public ModelsTest {
 protected:
  // A group of two models, the second with a morph table of three entries.
  u32 two_models() {
    kit::Model second = small_model();
    second.morphs = three_entries();
    models = {small_model(), second};
    blob = kit::build_group(models);
    return place(blob);
  }
  // Model headers of 56 bytes follow the 16-byte group header, so model 1 starts at group + 72.
  u32 header(u32 group, u32 i) const { return group + 16 + 56 * i; }

  std::vector<kit::Model> models;
  kit::Blob blob;
};

TEST_F(Relocation, EveryModelsOffsetsCountFromTheGroupsFirstByte) {
  const u32 g = two_models();
  EXPECT_EQ(call(kRelocateGroup, {g}), 2u);
  // Bit 0 of the group's second word marks it as relocated.
  EXPECT_EQ(word(g + 4), 1u);
  for (u32 i = 0; i < 2; ++i) {
    const kit::ModelOffsets& o = blob.models[i];
    EXPECT_EQ(word(header(g, i) + off::kVertices), g + o.vertices) << i;
    EXPECT_EQ(word(header(g, i) + off::kNormals), g + o.normals) << i;
    EXPECT_EQ(word(header(g, i) + off::kGroups), g + o.groups) << i;
    EXPECT_EQ(word(header(g, i) + off::kAux), g + o.aux) << i;
  }
  EXPECT_EQ(word(header(g, 0) + off::kMorphs), 0u);
  const kit::ModelOffsets& o = blob.models[1];
  ASSERT_EQ(word(header(g, 1) + off::kMorphs), g + o.morphs);
  // The table's first word is the index of its last entry, so three entries store 2. The 12-byte
  // entries follow it: a count, then the addresses of the deltas and of the normals.
  EXPECT_EQ(word(g + o.morphs), 2u);
  for (u32 j = 0; j < 3; ++j) {
    EXPECT_EQ(word(g + o.morphs + 4 + 12 * j), static_cast<u32>(models[1].morphs->at(j).count));
    EXPECT_EQ(word(g + o.morphs + 8 + 12 * j), g + o.morph_deltas[j]) << j;
    EXPECT_EQ(word(g + o.morphs + 12 + 12 * j), g + o.morph_normals[j]) << j;
  }
  // A poll after each of the three entries and after each model.
  EXPECT_EQ(word(kPollCount), 5u);
}

TEST_F(Relocation, RelocatingAgainChangesNothingAndUnrelocatingGivesTheStoredBytesBack) {
  const u32 g = two_models();
  ASSERT_EQ(call(kRelocateGroup, {g}), 2u);
  const auto relocated = bytes(g, static_cast<u32>(blob.bytes.size()));
  // The mark from the first call keeps the bases from being added twice, yet the model count is
  // still returned.
  EXPECT_EQ(call(kRelocateGroup, {g}), 2u);
  EXPECT_EQ(bytes(g, static_cast<u32>(blob.bytes.size())), relocated);
  call(kUnrelocateGroup, {g});
  // The comparison covers the whole blob, so the mark in the group header must be gone as well as
  // every added base.
  EXPECT_EQ(bytes(g, static_cast<u32>(blob.bytes.size())), blob.bytes);
  call(kUnrelocateGroup, {g});  // already offsets: nothing
  EXPECT_EQ(bytes(g, static_cast<u32>(blob.bytes.size())), blob.bytes);
}

TEST_F(Relocation, CountsFlagsBoxesAndSizesStayAsStored) {
  const u32 g = two_models();
  call(kRelocateGroup, {g});
  for (u32 i = 0; i < 2; ++i) {
    for (const u32 f : kPlainFields) {
      u32 stored;
      // The stored value is read from the untouched host blob, at the same header offset as in the
      // module's memory.
      std::memcpy(&stored, blob.bytes.data() + 16 + 56 * i + f, 4);
      EXPECT_EQ(word(header(g, i) + f), stored) << "model " << i << " field " << f;
    }
  }
}

// The count is returned as it stands, even when negative, and the mark is added to the bits
// already there: 0x40 becomes 0x41. The 16-byte block holds only the group header, so there is no
// model to relocate.
TEST_F(Relocation, AnEmptyGroupIsOnlyMarkedAndATableWithoutEntriesMovesOnlyItself) {
  for (const s32 count : {0, -3}) {
    const u32 g = call(kHeapAlloc, {16});
    set(g, static_cast<u32>(count));
    set(g + 4, 0x40);
    EXPECT_EQ(static_cast<s32>(call(kRelocateGroup, {g})), count);
    EXPECT_EQ(word(g + 4), 0x41u);
  }
  kit::Model m = small_model();
  m.morphs = std::vector<kit::MorphEntry>{};
  const kit::Blob b = kit::build_group(std::vector<kit::Model>{m});
  const u32 g = place(b);
  call(kRelocateGroup, {g});
  EXPECT_EQ(word(header(g, 0) + off::kMorphs), g + b.models[0].morphs);
  // No entries means a last index of -1, so the entry loop has to treat this word as signed or it
  // would run far past the table.
  EXPECT_EQ(word(g + b.models[0].morphs), 0xFFFFFFFFu);
  const u32 behind = b.models[0].morphs + 4;  // the aux data after the table
  EXPECT_EQ(bytes(g + behind, 4),
            std::vector<u8>(b.bytes.begin() + behind, b.bytes.begin() + behind + 4));
  call(kUnrelocateGroup, {g});
  EXPECT_EQ(bytes(g, static_cast<u32>(b.bytes.size())), b.bytes);
}

// Bit 1 of the same word means trimmed and is independent of bit 0: 3 becomes 2 when the addresses
// turn back into offsets. Because it survives, the trim after the second relocation leaves the
// block's size alone.
TEST_F(Relocation, UnrelocatingATrimmedGroupKeepsItsTrimmedBit) {
  const u32 g = two_models();
  call(kRelocateGroup, {g});
  call(kTrimGroup, {g});
  EXPECT_EQ(word(g + 4), 3u);
  call(kUnrelocateGroup, {g});
  EXPECT_EQ(word(g + 4), 2u);
  EXPECT_EQ(word(header(g, 1) + off::kVertices), blob.models[1].vertices);
  call(kRelocateGroup, {g});
  const u32 size = call(kHeapBlockSize, {g});
  call(kTrimGroup, {g});  // trimmed already
  EXPECT_EQ(call(kHeapBlockSize, {g}), size);
}

// Model 0's aux data at 0x2000: 72 header bytes, two one-record groups (24) and 1,012 vertices.
kit::Model aux_at_0x2000() {
  kit::Model m;
  // At 8 bytes a vertex, 72 + 24 + 1,012 * 8 = 8,192 = 0x2000. Changing the vertex or group count
  // moves the aux data and breaks the sizes expected below.
  m.vertices.assign(1012, {1, 1, 1});
  m.groups = {{kit::kF3, {{}}}, {kit::kF3, {{}}}};
  return m;
}

TEST_F(Relocation, TrimmingCutsTheBlockAtModelZerosAuxUnlessTheTailIsTooSmall) {
  const kit::Blob b = kit::build_group(std::vector<kit::Model>{aux_at_0x2000()});
  ASSERT_EQ(b.models[0].aux, 0x2000u);
  struct Case {
    u32 block_bytes, after;
  };
  // In the 0x3000 block the 0x1000 bytes behind the aux offset are given back. In the 0x2008 block
  // only 8 bytes would be left over, so the size stays, but the group is marked as trimmed all the
  // same.
  for (const Case c : {Case{0x3000, 0x2000}, Case{0x2008, 0x2008}}) {
    const u32 g = call(kHeapAlloc, {c.block_bytes});
    put(g, b.bytes);
    call(kRelocateGroup, {g});
    call(kTrimGroup, {g});
    EXPECT_EQ(call(kHeapBlockSize, {g}), c.after) << c.block_bytes;
    EXPECT_EQ(word(g + 4), 3u);
    call(kTrimGroup, {g});
    EXPECT_EQ(call(kHeapBlockSize, {g}), c.after) << c.block_bytes;
  }
}

// Offsets here count from the model's own header, with no group header in front. The mark sits in
// the model's flags instead, as bit 0x20, which turns the stored 0x0010 into 0x0030.
TEST_F(Relocation, AStandAloneModelCountsFromItsHeaderAndIsRelocatedOnce) {
  kit::Model m = small_model();
  m.morphs = three_entries();
  const kit::Blob b = kit::build_sprite_model(m);
  const u32 a = place(b);
  call(kRelocateSpriteModel, {a});
  EXPECT_EQ(half(a + off::kFlags), 0x0030u);
  for (const u32 f : kPointerFields) {
    u32 stored;
    std::memcpy(&stored, b.bytes.data() + f, 4);
    EXPECT_EQ(word(a + f), a + stored) << f;
  }
  const u32 table = a + b.models[0].morphs;
  EXPECT_EQ(word(a + off::kMorphs), table);
  for (u32 j = 0; j < 3; ++j) EXPECT_EQ(word(table + 8 + 12 * j), a + b.models[0].morph_deltas[j]);
  EXPECT_EQ(word(a + off::kLitCache), 0x12345678u);
  const auto once = bytes(a, static_cast<u32>(b.bytes.size()));
  call(kRelocateSpriteModel, {a});
  // A second call must find that bit set, or each address would have the base added again.
  EXPECT_EQ(bytes(a, static_cast<u32>(b.bytes.size())), once);
}

// Bit 0 of the flags says the model owns its cache. Only that bit is cleared, 3 becoming 2, and
// the address stays in the field, so the bit and not the pointer tells whether there is something
// to free.
TEST_F(Relocation, FreeingAnOwnedCacheClearsOnlyTheOwnedBit) {
  auto ram = module.memory();
  const u32 cache = call(kHeapAlloc, {64});
  const u32 model = kStaging;
  set_half(model + off::kFlags, 0x0003);
  set(model + off::kLitCache, cache);
  call(kFreeOwnedBlock, {model});
  EXPECT_EQ(half(model + off::kFlags), 0x0002u);
  EXPECT_EQ(word(model + off::kLitCache), cache);
  // Looks the block up among the heap's used blocks, since the model's fields alone would not show
  // that it was really freed.
  const auto used = heap_test::used_blocks(ram);
  EXPECT_EQ(std::count(used.begin(), used.end(), cache), 0);
  // Owning nothing: nothing is freed (a free of the same block again would stop the game).
  call(kFreeOwnedBlock, {model});
  EXPECT_EQ(half(model + off::kFlags), 0x0002u);
}

}  // namespace
}  // namespace models_relocation_test
}  // namespace models_test
