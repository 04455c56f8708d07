// The scene graph's drawing on hand-made trees: a part's matrices from its parent's, the
// skeleton root measured from the view origin and scaled by column, a hidden part drawing
// nothing of its own while its children draw, a node added twice drawn once; and the instance
// copy with its shadow packets and the shadow vertices projected from the light point onto the
// root's floor plane.
#include <unistd.h>

#include <cstdlib>

#include "arena/global_addresses.h"
#include "arena_fighters_fixture.h"

namespace arena_fighters_test {
namespace {

// Byte offsets into a node. A matrix takes 32 bytes, which fixes the layout: 76 + 32 = 108 for the
// light rotation, and 108 + 32 = 140 for the parent link.
constexpr u32 kOffset = 44, kWorld = 76, kLightRotation = 108, kParent = 140, kNext = 144;
constexpr u32 kOverrides = game_globals::arena_node_override_tpage_x;
constexpr u32 kRecolour = game_globals::arena_node_recolor_shadows,
              kBufferColours = game_globals::arena_node_buffer_colors,
              kInstancedRoot = game_globals::arena_node_instanced_root,
              kInstancedCount = game_globals::arena_node_unread_instanced_count;
// Instance and shadow records.
constexpr u32 kInKind = 0, kInSource = 4, kInRoot = 8, kInShadow = 12;
// The two counts are halves and the rest are words. The last offset starts a pair of packet
// pointers, one for each display buffer.
constexpr u32 kShVertexCount = 0, kShPrimitiveCount = 2, kShVertices = 4, kShProjected = 8,
              kShModel = 12, kShPackets = 16;

// Builds small trees in the module's memory through its own calls, then compares the matrices and
// packets a draw leaves with the same fixed-point sums done on the host.
class NodeDrawing : public ArenaFighters {
 protected:
  void SetUp() override {
    ArenaFighters::SetUp();
    for (u32 k = 0; k < 4; k++) set_half(kOverrides + 4 * k, 0xFFFF);  // no overrides
  }
  u32 node() { return call(kNodeAlloc); }
  // Nine halves of rotation fill 18 bytes. The translation's words start at +20, past two bytes of
  // padding that set_matrix leaves untouched.
  HostMatrix matrix_at(u32 m) const {
    HostMatrix out;
    for (u32 k = 0; k < 9; k++) out.m[k] = shalf(m + 2 * k);
    for (u32 k = 0; k < 3; k++) out.t[k] = sword(m + 20 + 4 * k);
    return out;
  }
  void set_matrix(u32 m, const HostMatrix& h) {
    for (u32 k = 0; k < 9; k++) set_half(m + 2 * k, static_cast<u16>(h.m[k]));
    for (u32 k = 0; k < 3; k++) set(m + 20 + 4 * k, static_cast<u32>(h.t[k]));
  }
  void set_svector(u32 at, s16 x, s16 y, s16 z) {
    set_half(at, static_cast<u16>(x));
    set_half(at + 2, static_cast<u16>(y));
    set_half(at + 4, static_cast<u16>(z));
  }
  // A skeleton root under `parent`, its Skeleton with the scale.
  u32 root_under(u32 parent, s16 scale) {
    const u32 r = node();
    // Each word of the 28-byte record is cleared first, so the scale at +16 is the one thing in it
    // that isn't zero. 4096 stands for a scale of one.
    const u32 sk = call(kHeapAlloc, {28, 0});
    for (u32 k = 0; k < 28; k += 4) set(sk + k, 0);
    for (u32 k = 0; k < 3; k++) set_half(sk + 16 + 2 * k, static_cast<u16>(scale));
    set(r + kType, 2);
    set(r + kData, sk);
    call(kAddChild, {parent, r});
    return r;
  }
  // A relocated kit model of `triangles` flat triangles over four vertices; its address.
  u32 triangle_model(u32 triangles) {
    qel_testkit::models::Model m;
    m.vertices = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, -100, 0, 0}, {50, -50, 80, 0}};
    qel_testkit::models::Group g{qel_testkit::models::kF3, {}};
    for (u32 k = 0; k < triangles; k++) {
      qel_testkit::models::Primitive p;
      // The triangles fan round vertex 0: k = 0 gives 0, 1, 2, k = 1 gives 0, 2, 3 and k = 2 gives
      // 0, 3, 1. Past three they repeat.
      p.indices = {0, static_cast<u16>(1 + k % 3), static_cast<u16>(1 + (k + 1) % 3), 0};
      p.aux = {200, 100, 50, 0x20};
      g.primitives.push_back(p);
    }
    m.groups = {g};
    // The box has to be kept in step with the vertices above by hand: x from 0 to 100, y from -100
    // to 0, z from 0 to 80.
    m.box_min = {0, -100, 0, 0};
    m.box_max = {100, 0, 80, 0};
    const auto blob = qel_testkit::models::build_group(std::vector<qel_testkit::models::Model>{m});
    const u32 group = call(kHeapAlloc, {static_cast<u32>(blob.bytes.size()), 0});
    std::memcpy(memory + group, blob.bytes.data(), blob.bytes.size());
    // Relocation works on the copy in the module's memory, so it has to follow the memcpy and come
    // before a node is given the model. The model's record lies 16 bytes into the group.
    EXPECT_EQ(call(kRelocateGroup, {group}), 1u);
    return group + 16;
  }
  std::vector<u32> children(u32 n) {
    std::vector<u32> out;
    // The cap of 16 ends the walk even when the list loops back on itself, so a damaged list shows
    // up as a wrong result and not as a hang.
    for (u32 c = word(n + kChild); c != 0 && out.size() < 16; c = word(c + kNext)) out.push_back(c);
    return out;
  }
};

TEST_F(NodeDrawing, APartTakesItsOffsetAndItsParentsMatrices) {
  const u32 top = node(), part = node();
  HostMatrix m = rotation(300, -700, 120);
  m.t = {100, 200, 3000};
  set_matrix(top + kView, m);
  HostMatrix w = rotation(-40, 90, 0);
  w.t = {7, 8, 9};
  set_matrix(top + kWorld, w);
  set_matrix(top + kLightRotation, rotation(0, 1024, 0));
  call(kAddChild, {top, part});
  set_svector(part + kOffset, 10, -20, 30);
  call(kDrawTree, {top});
  EXPECT_EQ(sword(part + kPosition), 10);
  EXPECT_EQ(sword(part + kPosition + 4), -20);
  EXPECT_EQ(sword(part + kPosition + 8), 30);
  HostMatrix local = rotation(0, 0, 0);
  local.t = {10, -20, 30};
  // The part is given no angles, so its local matrix is the identity with the offset as
  // translation. Composing on the host's GTE rounds as the module should, which allows exact
  // comparison.
  const HostMatrix view = gte.compose(m, local), world = gte.compose(w, local);
  EXPECT_EQ(matrix_at(part + kView).m, view.m);
  EXPECT_EQ(matrix_at(part + kView).t, view.t);
  EXPECT_EQ(matrix_at(part + kWorld).m, world.m);
  EXPECT_EQ(matrix_at(part + kWorld).t, world.t);
  EXPECT_EQ(matrix_at(part + kLightRotation).m, rotation(0, 1024, 0).m);
  // The top node has no parent: its own matrices are left as the caller set them.
  EXPECT_EQ(matrix_at(top + kView).t, m.t);
}

TEST_F(NodeDrawing, ARootAtTheViewOriginTakesItsParentsViewAndAnIdentityWorld) {
  const u32 top = node();
  HostMatrix m = rotation(200, 0, -300);
  m.t = {5, 6, 2000};
  set_matrix(top + kView, m);
  for (const u32 follow : {0u, 1u}) {
    // A fresh root for each pass, so matrices written in the first pass can't satisfy the checks
    // of the second.
    const u32 root = root_under(top, 4096);
    for (u32 k = 0; k < 3; k++) {
      set(kViewOrigin + 4 * k, static_cast<u32>(std::array<s32, 3>{500, -40, 7000}[k]));
      set(root + kPosition + 4 * k, static_cast<u32>(std::array<s32, 3>{500, -40, 7000}[k]));
    }
    set(kLightsFollow, follow);
    // Drawing starts at the root, not at the top node, so the parent's view has to be in place
    // already. With position and view origin equal, their difference, and so the world
    // translation, is zero.
    call(kDrawTree, {root});
    EXPECT_EQ(matrix_at(root + kWorld).m, rotation(0, 0, 0).m);
    EXPECT_EQ(matrix_at(root + kWorld).t, (std::array<s32, 3>{0, 0, 0}));
    EXPECT_EQ(matrix_at(root + kView).m, m.m);
    EXPECT_EQ(matrix_at(root + kView).t, m.t);
    // The lights follow the camera only while asked.
    EXPECT_EQ(matrix_at(root + kLightRotation).m, follow ? m.m : rotation(0, 0, 0).m) << follow;
  }
}

TEST_F(NodeDrawing, AHalfScaleHalvesTheRootsColumnsAndEveryPartBelow) {
  const u32 top = node();
  set_matrix(top + kView, rotation(0, 0, 0));
  const u32 root = root_under(top, 2048), part = node();
  set_svector(root + kAngles, 100, 300, -50);
  call(kAddChild, {root, part});
  set_svector(part + kOffset, 0, 100, 40);
  call(kDrawTree, {root});
  const HostMatrix r = rotation(100, 300, -50);
  HostMatrix half = r;
  // 2048 / 4096 is a half, and the shift rounds down: 4096 becomes 2048, while -5 gives -10240 >>
  // 12 = -3. A division would round towards zero and differ on such negatives.
  for (u32 k = 0; k < 9; k++) half.m[k] = static_cast<s16>((r.m[k] * 2048) >> 12);
  EXPECT_EQ(matrix_at(root + kWorld).m, half.m);
  HostMatrix local = rotation(0, 0, 0);
  local.t = {0, 100, 40};
  // The part's offset goes through the halved matrix, so its distance from the root halves along
  // with its size. The zero translation in half expects the root to sit at the view origin.
  const HostMatrix world = gte.compose(half, local);
  EXPECT_EQ(matrix_at(part + kWorld).t, world.t);
  EXPECT_EQ(matrix_at(part + kWorld).m, half.m);
}

TEST_F(NodeDrawing, AHiddenPartDrawsNothingButItsChildrenDraw) {
  const u32 top = node();
  HostMatrix cam = rotation(0, 0, 0);
  cam.t = {0, 50, 600};
  set_matrix(top + kView, cam);
  const u32 root = root_under(top, 4096), hidden = node(), shown = node();
  call(kAddChild, {root, hidden});
  call(kAddChild, {hidden, shown});
  set_svector(shown + kOffset, -60, 0, 0);
  const u32 model = triangle_model(3);
  const u32 hidden_md = call(kModelNode, {hidden, model});
  const u32 shown_md = call(kModelNode, {shown, model});
  set(hidden_md, word(hidden_md) | 1);
  // The table is emptied just before the draw, so that the chain walked below holds the packets of
  // this draw.
  call(kClearOt, {kOt, kOtEntries});
  call(kDrawTree, {root});
  u32 from_hidden = 0, from_shown = 0;
  for (const u32 p : chain()) {
    // Three flat triangles of 20 bytes fill 60 bytes, so a packet belongs to a model when its
    // address falls within 60 bytes of that model's first packet.
    const u32 hb = word(hidden_md + kModelPackets), sb = word(shown_md + kModelPackets);
    from_hidden += p >= hb && p < hb + 60;
    from_shown += p >= sb && p < sb + 60;
  }
  EXPECT_EQ(from_hidden, 0u);
  // One packet is enough here, since triangles fanned round a corner need not all face the camera.
  EXPECT_GT(from_shown, 0u);
  EXPECT_EQ(sword(shown + kView + 20), -60) << "the hidden part's matrices still lead to its child";
}

// Code adding a node twice to one parent: the list holds it once, later children still join
// it and the tree draws. A loop in the list would hold the calls for ever, so they run in a
// child process given a minute.
TEST_F(NodeDrawing, ANodeAddedTwiceIsListedOnceAndTheTreeStillDraws) {
  const auto add_twice_and_draw = [&] {
    // If a call never returns, SIGALRM ends the child, and the exit check below fails because the
    // child did not exit with 0.
    alarm(60);
    const u32 top = node(), a = node(), b = node(), c = node();
    for (const u32 n : {a, a, b, b, c}) call(kAddChild, {top, n});
    call(kDrawTree, {top});
    // _Exit leaves the child without running exit handlers or static destructors, which belong to
    // the parent's test run. The result travels back as the exit code alone.
    std::_Exit(children(top) == std::vector<u32>{a, b, c} ? 0 : 1);
  };
  EXPECT_EXIT(add_twice_and_draw(), ::testing::ExitedWithCode(0), "");
}

TEST_F(NodeDrawing, CopiedChildrenComeInReverseWithShadowPacketsOfTheirModel) {
  const u32 source = node(), a = node(), b = node(), c = node();
  for (const u32 n : {a, b, c}) call(kAddChild, {source, n});
  const u32 model = triangle_model(3);
  call(kModelNode, {c, model});
  set(kInstancedRoot, 0x80012340);
  set(kInstancedCount, 0);
  const u32 copy = call(kCopyInstances, {source, 0});
  EXPECT_EQ(word(copy + kType), 5u);
  const u32 in = word(copy + kData);
  EXPECT_EQ(word(in + kInKind), 0u);
  EXPECT_EQ(word(in + kInSource), source);
  EXPECT_EQ(word(in + kInRoot), 0x80012340u);
  EXPECT_EQ(word(in + kInShadow), 0u);
  // One for the source itself and one for each of its three children.
  EXPECT_EQ(word(kInstancedCount), 4u);
  std::vector<u32> sources;
  for (const u32 k : children(copy)) {
    // Two steps lead back to the original: the copied node's data is its instance record, and that
    // record names the source node.
    sources.push_back(word(word(k + kData) + kInSource));
    EXPECT_EQ(word(k + kParent), copy);
  }
  EXPECT_EQ(sources, (std::vector<u32>{c, b, a}));
  // The model's copy owns a shadow: three flat triangles, 20 bytes each, in both buffers.
  const u32 shadow = word(word(children(copy)[0] + kData) + kInShadow);
  EXPECT_EQ(word(word(children(copy)[0] + kData) + kInKind), 1u);
  EXPECT_EQ(shalf(shadow + kShVertexCount), 4);
  EXPECT_EQ(shalf(shadow + kShPrimitiveCount), 3);
  // The shadow points at the model's own vertices and holds no copy, so the model has to outlive
  // it.
  EXPECT_EQ(word(shadow + kShVertices), word(model + 8));
  EXPECT_EQ(word(shadow + kShModel), model);
  const u32 p0 = word(shadow + kShPackets), p1 = word(shadow + kShPackets + 4);
  EXPECT_EQ(p1, p0 + 60);
  for (u32 k = 0; k < 3; k++) {
    // The top byte of a packet's tag counts the words after it: 4 words and the tag make the 20
    // bytes.
    EXPECT_EQ(memory[p0 + 20 * k + 3], 4) << k;
    EXPECT_EQ(word(p0 + 20 * k + 4), 0x20403030u) << k;  // r 48, g 48, b 64
    EXPECT_EQ(word(p1 + 20 * k + 4), 0x20403030u) << k;
    EXPECT_EQ(memory[p1 + 20 * k + 3], 4) << k;
  }
  for (u32 k = 0; k < 4; k++) EXPECT_EQ(shalf(word(shadow + kShProjected) + 8 * k + 2), 0);
}

TEST_F(NodeDrawing, ShadowVerticesMeetTheFloorOnTheLineFromTheLightPoint) {
  const u32 source = node(), part = node();
  call(kAddChild, {source, part});
  const u32 model = triangle_model(2);
  call(kModelNode, {part, model});
  const u32 copy = call(kCopyInstances, {source, 0});
  const u32 instance = children(copy)[0];
  const u32 shadow = word(word(instance + kData) + kInShadow);
  // The part's world: turned a little, 30 below the root's plane's origin... and moved.
  HostMatrix w = rotation(0, 400, 0);
  w.t = {120, 0, -45};
  // The source tree is never drawn here, so the part's world matrix is written by hand for the
  // copy's draw to read.
  set_matrix(part + kWorld, w);
  set(kBufferColours, 0x11223344);
  set(kBufferColours + 4, 0x55667788);
  // The pass without recolouring comes first, while the packets still hold the colour they got
  // when the copy was made.
  for (const u32 recolour : {0u, 1u}) {
    set(kRecolour, recolour);
    call(kDrawTree, {copy});
    const HostGte::Vec light = [&] {
      const HostGte::Vec l = gte.normal({-8, -8, -16});
      return HostGte::Vec{16 * l[0], 16 * l[1], 16 * l[2]};
    }();
    EXPECT_EQ(sword(game_globals::arena_mesh_light_direction + 4), light[1]);
    gte.load(w);
    const std::array<std::array<s16, 3>, 4> vertices{
        {{0, 0, 0}, {100, 0, 0}, {0, -100, 0}, {50, -50, 80}}};
    for (u32 k = 0; k < 4; k++) {
      const HostGte::Vec m = gte.rt(vertices[k][0], vertices[k][1], vertices[k][2]);
      const s32 d = light[1] - m[1];
      // The line from the light L through the vertex M meets y = 0 at x = (Ly Mx - Lx My) / (Ly -
      // My), and likewise for z. With L about (-26750, -26750, -53500), a vertex at (120, -100,
      // -45) lands near (221, 0, 156). The products are unsigned so that they wrap where signed
      // ones would overflow.
      const s32 x =
          HostGte::div(static_cast<s32>(static_cast<u32>(light[1]) * static_cast<u32>(m[0]) -
                                        static_cast<u32>(light[0]) * static_cast<u32>(m[1])),
                       d);
      const s32 z =
          HostGte::div(static_cast<s32>(static_cast<u32>(light[1]) * static_cast<u32>(m[2]) -
                                        static_cast<u32>(light[2]) * static_cast<u32>(m[1])),
                       d);
      const u32 e = word(shadow + kShProjected) + 8 * k;
      EXPECT_EQ(shalf(e), static_cast<s16>(x)) << k;
      EXPECT_EQ(shalf(e + 4), static_cast<s16>(z)) << k;
      EXPECT_EQ(shalf(e + 2), 0) << k;
      if (m[1] == 0) {  // a vertex on the floor stays where it is
        EXPECT_EQ(shalf(e), m[0]);
        EXPECT_EQ(shalf(e + 4), m[2]);
      }
    }
    // The colour of the buffer being built only when recolouring.
    const u32 p0 = word(shadow + kShPackets);
    EXPECT_EQ(word(p0 + 4), recolour ? 0x11223344u : 0x20403030u);
    // The second triangle's colour word, 20 + 4 bytes in, shows that recolouring reaches past the
    // first packet.
    EXPECT_EQ(word(p0 + 24), recolour ? 0x11223344u : 0x20403030u);
    EXPECT_EQ(matrix_at(instance + kView).t, w.t);
  }
}

TEST_F(NodeDrawing, AVertexLevelWithTheLightKeepsItsProjection) {
  const u32 source = node(), part = node();
  call(kAddChild, {source, part});
  call(kModelNode, {part, triangle_model(1)});
  const u32 copy = call(kCopyInstances, {source, 0});
  const u32 instance = children(copy)[0];
  const u32 shadow = word(word(instance + kData) + kInShadow);
  const HostGte::Vec l = gte.normal({-8, -8, -16});
  // Vertex 0 lifted to the light's height.
  HostMatrix w = rotation(0, 0, 0);
  // Vertex 0 is the model's origin, so this translation alone puts it at the light's height. The
  // projection's divisor, light y less vertex y, is then zero.
  w.t = {0, 16 * l[1], 0};
  set_matrix(part + kWorld, w);
  // The entry is filled with marks, x 5, y 7 and z 9. A projected vertex gets y 0, so the 7 would
  // reveal even a partial write.
  const u32 e = word(shadow + kShProjected);
  set(e, 0x00070005);
  set(e + 4, 9);
  call(kDrawTree, {copy});
  EXPECT_EQ(word(e), 0x00070005u);
  EXPECT_EQ(word(e + 4), 9u);
}

}  // namespace
}  // namespace arena_fighters_test
