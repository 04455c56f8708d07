// Model tables and hierarchies over the model kit's groups, and posing checked against 4.12
// products worked out here.
#include "battle_objects_fixture.h"

namespace battle_objects_test {
namespace battle_objects_models_test {
namespace {

constexpr u32 kTable = kStaging;         // ModelTable
constexpr u32 kList = kStaging + 0x100;  // part list
constexpr u32 kNoModel = 0xFFFF;

kit::Model triangle_model(s16 size) {
  kit::Model m;
  m.vertices = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}};
  m.normals = {{0, 0, -4096}};
  kit::Primitive p;
  p.indices = {0, 1, 2, 0};
  p.aux = {0x10, 0x20, 0x30, 0x20};
  m.groups = {{kit::kF3, {p}}};
  return m;
}

class ModelTables : public BattleObjectsTest {
 protected:
  // A group of `n` models placed on the heap and indexed into the table.
  u32 group_of(u32 n) {
    std::vector<kit::Model> models;
    for (u32 i = 0; i < n; i++) models.push_back(triangle_model(static_cast<s16>(10 + i)));
    blob = kit::build_group(models);
    const u32 g = place(blob.bytes);
    call(kBuildModelTable, {g, kTable});
    return g;
  }
  void list(std::initializer_list<std::pair<u16, u16>> entries) {
    u32 k = 0;
    for (auto [model, parent] : entries) {
      set_half(kList + 4 * k, model);
      set_half(kList + 4 * k + 2, parent);
      k++;
    }
  }
  u32 build(u32 override_textures = 0) {
    return call(kBuildHierarchy, {kTable, kList, 2, override_textures, 640, 256, 480});
  }
  u32 owner_tag(u32 block) const { return (word(block - 4) >> 21) & 0xF; }

  kit::Blob blob;
};

TEST_F(ModelTables, ATableIndexesEveryModelOfTheGroupUnderTagFour) {
  const u32 g = group_of(3);
  EXPECT_EQ(word(kTable + 4), 3u);
  const u32 models = word(kTable);
  ASSERT_NE(models, 0u);
  for (u32 i = 0; i < 3; i++) EXPECT_EQ(word(models + 4 * i), g + 16 + 56 * i);
  EXPECT_EQ(owner_tag(models), 4u);
  EXPECT_EQ(word(g + 4) & 1, 1u) << "relocated";
  // Emptying twice frees once: the second call finds no array.
  call(kFreeModelTable, {kTable, 0});
  EXPECT_EQ(word(kTable), 0u);
  EXPECT_EQ(word(kTable + 4), 3u) << "the count stays";
  call(kFreeModelTable, {kTable, 1});
  EXPECT_EQ(heap_free_probe(12), models) << "the array's block is free again";
}

TEST_F(ModelTables, AnEntryPastTheTableEndsTheListAndNoModelNeverDoes) {
  group_of(3);
  list({{kNoModel, 0}, {0x7FFF, 0}, {0, 0}});
  const u32 h = build();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(half(h + part::kNumber), 2u);
  // The root.
  EXPECT_EQ(word(h + part::kParent), 0u);
  EXPECT_EQ(bytes(h + part::kTransformDirty, 4), (std::vector<u8>{1, 1, 1, 0}));
  EXPECT_EQ(shalf(h + part::kModelIndex), -1);
  // The part without a model: no packets, its parent entry 0 is itself.
  const u32 p = el(h, 1);
  EXPECT_EQ(bytes(p + part::kTransformDirty, 4), (std::vector<u8>{1, 1, 0, 1}));
  EXPECT_EQ(shalf(p + part::kModelIndex), -1);
  EXPECT_EQ(half(p + part::kNumber), 1u);
  EXPECT_EQ(word(p + part::kPackets), 0u);
  EXPECT_EQ(word(p + part::kPacketsAlt), 0u);
  for (u32 e : {h, p}) {
    for (u32 i = 0; i < 3; i++) EXPECT_EQ(half(e + part::kScale + 2 * i), 4096u);
    for (u32 i = 0; i < 3; i++) EXPECT_EQ(half(e + part::kRotation + 2 * i), 0u);
    for (u32 i = 0; i < 3; i++) EXPECT_EQ(word(e + part::kTranslation + 4 * i), 0u);
    for (u32 i = 0; i < 3; i++) EXPECT_EQ(word(e + part::kRotationTween + 4 * i), 0u);
  }
  EXPECT_EQ(half(p + part::kPad), 0u);
  EXPECT_EQ(owner_tag(h), 4u);

  list({{3, kNoModel}, {0, 0}});
  EXPECT_EQ(build(), 0u) << "a first entry past the table makes no hierarchy";
}

TEST_F(ModelTables, PartsLinkTheirParentsAndCarryTwoEqualPacketBuffers) {
  const u32 g = group_of(3);
  list({{0, kNoModel}, {2, 0}, {kNoModel, 1}, {1, 0}, {5, 0}});
  const u32 h = build();
  ASSERT_NE(h, 0u);
  ASSERT_EQ(half(h + part::kNumber), 5u);
  const u32 expected_parent[] = {0, el(h, 1), el(h, 2), el(h, 1)};
  const s16 expected_model[] = {0, 2, -1, 1};
  for (u32 i = 0; i < 4; i++) {
    const u32 p = el(h, i + 1);
    EXPECT_EQ(word(p + part::kParent), expected_parent[i]) << i;
    EXPECT_EQ(shalf(p + part::kModelIndex), expected_model[i]) << i;
    EXPECT_EQ(half(p + part::kNumber), i + 1);
    if (expected_model[i] < 0) continue;
    const u32 size = word(g + 16 + 56 * static_cast<u32>(expected_model[i]) + 52);
    const u32 packets = word(p + part::kPackets);
    ASSERT_NE(packets, 0u);
    EXPECT_EQ(word(p + part::kPacketsAlt), packets + size);
    EXPECT_EQ(bytes(packets, size), bytes(packets + size, size));
    EXPECT_NE(word(packets + 4) & 0xFF000000, 0u) << "the packet's code is built";
    EXPECT_EQ(owner_tag(packets), 4u);
  }
}

TEST_F(ModelTables, ARefusedPacketBlockReleasesEverythingBuiltSoFar) {
  const u32 g = group_of(3);
  list({{0, kNoModel}, {1, 0}, {2, 1}, {3, 0}});
  const u32 first = build();
  ASSERT_NE(first, 0u);
  const u32 first_packets = word(el(first, 1) + part::kPackets);
  call(kFreeHierarchy, {first});

  // Model 2 asks for more than the heap holds. Selecting the owner tag clears the heap's quiet
  // failures, so the heap raises its fatal error (code 130); the host here lets the raise
  // return, and the block is 0 as under quiet failures.
  std::vector<u32> raised;
  imports.on("restart", [&raised](const auto& c, auto&) {
    raised.push_back(c.arg(1));
    return qel_core::module::ImportResult::done();
  });
  const u32 size_field = g + 16 + 56 * 2 + 52;
  const u32 size = word(size_field);
  set(size_field, 0x3FFFFFF0);
  EXPECT_EQ(build(), 0u);
  EXPECT_EQ(raised, std::vector<u32>{130});
  set(size_field, size);

  // Everything the failed build took is free again: a new build takes the same blocks.
  const u32 again = build();
  EXPECT_EQ(again, first);
  EXPECT_EQ(word(el(again, 1) + part::kPackets), first_packets);
}

TEST_F(ModelTables, FreeingAHierarchyReleasesEveryPacketBlockOnce) {
  group_of(2);
  list({{0, kNoModel}, {1, 0}, {kNoModel, 0}, {2, 0}});
  const u32 h = build();
  ASSERT_NE(h, 0u);
  const u32 a = word(el(h, 1) + part::kPackets), b = word(el(h, 2) + part::kPackets);
  call(kFreeHierarchy, {h});
  EXPECT_EQ(half(h + part::kNumber), 0u);
  EXPECT_EQ(word(el(h, 1) + part::kPackets), 0u);
  EXPECT_EQ(word(el(h, 2) + part::kPacketsAlt), 0u);
  // All three blocks are free: the heap hands out the lowest again.
  EXPECT_EQ(heap_free_probe(4), std::min({h, a, b}));
  call(kFreeHierarchy, {0});  // nothing
}

// Posing.
class Posing : public BattleObjectsTest {
 protected:
  static constexpr u32 kH = kStaging + 0x1000;
  void make(u32 n) { make_hierarchy(kH, n); }
  void parent(u32 k, u32 p) { set(el(kH, k) + part::kParent, el(kH, p)); }
  void rotate(u32 k, s16 x, s16 y, s16 z) {
    set_half(el(kH, k) + part::kRotation, static_cast<u16>(x));
    set_half(el(kH, k) + part::kRotation + 2, static_cast<u16>(y));
    set_half(el(kH, k) + part::kRotation + 4, static_cast<u16>(z));
    dirty(k);
  }
  void move(u32 k, s32 x, s32 y, s32 z) {
    set(el(kH, k) + part::kTranslation, w(x));
    set(el(kH, k) + part::kTranslation + 4, w(y));
    set(el(kH, k) + part::kTranslation + 8, w(z));
    set_byte(el(kH, k) + part::kTransformDirty, 1);
  }
  void dirty(u32 k) {
    set_byte(el(kH, k) + part::kTransformDirty, 1);
    set_byte(el(kH, k) + part::kRotationDirty, 1);
  }
  Matrix local(u32 k) const { return matrix(el(kH, k) + part::kLocal); }
  Matrix world(u32 k) const { return matrix(el(kH, k) + part::kWorld); }

  static Matrix diagonal(s32 x, s32 y, s32 z) {
    Matrix d;
    d.m[0][0] = static_cast<s16>(x);
    d.m[1][1] = static_cast<s16>(y);
    d.m[2][2] = static_cast<s16>(z);
    return d;
  }
  static Matrix with_translation(Matrix m, const s32 (&t)[3]) {
    for (u32 i = 0; i < 3; i++) m.t[i] = t[i];
    return m;
  }
};

TEST_F(Posing, ARootAloneGetsItsMatricesAndNoPartIsTouched) {
  make(2);
  set_half(kH + part::kNumber, 1);
  rotate(0, 0, 1024, 0);
  move(0, 10, -20, 30);
  set_half(kH + part::kScale, 2048);
  const auto before = bytes(el(kH, 1), part::kBytes);
  call(kPose, {kH, 8192});
  // A quarter turn about y, exactly.
  Matrix r;
  r.m[0][2] = 4096;
  r.m[1][1] = 4096;
  r.m[2][0] = -4096;
  r.t[0] = 10, r.t[1] = -20, r.t[2] = 30;
  EXPECT_EQ(world(0), r);
  // The object scale 8192 doubles every element; the root's own x scale halves its column.
  Matrix expected = compose(r, diagonal(4096, 8192, 8192));
  expected.t[0] = 10, expected.t[1] = -20, expected.t[2] = 30;
  EXPECT_EQ(local(0), expected);
  EXPECT_EQ(local(0).m[2][0], -4096);
  EXPECT_EQ(local(0).m[1][1], 8192) << "twice the rotation's element";
  EXPECT_EQ(bytes(el(kH, 1), part::kBytes), before);
}

TEST_F(Posing, PartsComposeWithTheirParentsAndAParentAfterItsChildGivesItsOldMatrix) {
  make(4);
  parent(1, 3);  // a parent after its child
  parent(2, 1);
  rotate(1, 0, 0, 1024);
  move(1, 100, 0, 0);
  rotate(2, 1024, 0, 0);
  move(2, 0, 50, 0);
  rotate(3, 0, 2048, 0);
  move(3, 7, 8, 9);
  // Part 3's world matrix from before the pass.
  const s32 old_t[3] = {1, 2, 3};
  Matrix old;
  old.m[0][0] = old.m[1][1] = old.m[2][2] = 4096;
  for (u32 i = 0; i < 3; i++) {
    for (u32 j = 0; j < 3; j++)
      set_half(el(kH, 3) + part::kWorld + 6 * i + 2 * j, static_cast<u16>(old.m[i][j]));
    set(el(kH, 3) + part::kWorld + 20 + 4 * i, w(old_t[i]));
  }
  old = with_translation(old, old_t);
  call(kPose, {kH, 4096});
  for (u32 k = 1; k < 4; k++) {
    EXPECT_EQ(byte(el(kH, k) + part::kTransformDirty), 0u);
    EXPECT_EQ(byte(el(kH, k) + part::kRotationDirty), 0u);
  }
  // Part 3 has no parent: its world matrix is its local one.
  EXPECT_EQ(world(3), local(3));
  EXPECT_EQ(world(3).t[0], 7);
  EXPECT_EQ(world(1), compose(old, local(1)));
  EXPECT_EQ(world(2), compose(world(1), local(2)));
  EXPECT_EQ(local(1).t[0], 100);

  // Only part 1 changes: its child follows through the propagation, part 3 stays.
  const Matrix third = world(3);
  move(1, 200, 0, 0);
  call(kPose, {kH, 4096});
  EXPECT_EQ(world(1), compose(third, local(1)));
  EXPECT_EQ(world(2), compose(world(1), local(2)));
  EXPECT_EQ(world(3), third);
  // A clean part is not recomputed: a value changed behind its flags does not show.
  set(el(kH, 2) + part::kTranslation, 999);
  call(kPose, {kH, 4096});
  EXPECT_EQ(local(2).t[0], 0);
}

TEST_F(Posing, PlainPosingLeavesPartScalesOutAndScaledPosingDividesTheParentsBack) {
  make(3);
  parent(2, 1);
  rotate(1, 0, 1024, 0);
  rotate(2, 0, 0, 1024);
  set_half(el(kH, 1) + part::kScale, 8192);
  set_half(el(kH, 1) + part::kScale + 2, 2048);
  set_half(el(kH, 1) + part::kScale + 4, 0);  // the parent's z scale is 0
  set_half(el(kH, 2) + part::kScale, 1024);
  call(kPose, {kH, 4096});
  const Matrix r1 = local(1), r2 = local(2);
  EXPECT_EQ(r1.m[0][2], 4096) << "no scale in the plain pose";
  EXPECT_EQ(r2.m[1][0], 4096);

  dirty(1);
  dirty(2);
  call(kPoseScaled, {kH, 4096});
  // Part 1 (no parent): R x Sown.
  EXPECT_EQ(local(1), compose(r1, diagonal(8192 - 65536, 2048, 0)));
  // Part 2: Sp' x R x Sown with Sp' = 0x1000000 / p; a divisor 0 gives -1.
  const Matrix inverse = diagonal(0x1000000 / 8192, 0x1000000 / 2048, -1);
  const Matrix expected = compose(inverse, compose(r2, diagonal(1024, 4096, 4096)));
  EXPECT_EQ(local(2), expected);
  EXPECT_EQ(world(2), compose(world(1), local(2)));
  for (u32 k = 1; k < 3; k++) EXPECT_EQ(byte(el(kH, k) + part::kRotationDirty), 0u);
  // The scratchpad holds the last diagonal written.
  EXPECT_EQ(shalf(kScratch + 16), -1);
}

TEST_F(Posing, ScaledPosingCarriesAParentsRotationChangeToItsChild) {
  make(3);
  parent(2, 1);
  set_half(el(kH, 2) + part::kScale, 2048);
  call(kPoseScaled, {kH, 4096});
  const Matrix before = local(2);
  set_half(el(kH, 1) + part::kScale, 1024);
  dirty(1);  // the child's own flags are clear
  call(kPoseScaled, {kH, 4096});
  EXPECT_NE(local(2), before) << "the child's local matrix took the new inverse";
  EXPECT_EQ(local(2).m[0][0], static_cast<s16>((0x1000000 / 1024) * 2048 >> 12));
}

}  // namespace
}  // namespace battle_objects_models_test
}  // namespace battle_objects_test
