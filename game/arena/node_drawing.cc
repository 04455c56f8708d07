// Drawing the scene graph: a depth-first walk that runs each node's callback, composes its
// matrices from its parent's, draws shown model nodes into the current layer's table, and keeps
// the instance nodes' shadow vertices projected onto the floor from the light point; the copy
// of a tree into instance nodes that own the shadows' flat packets; and those packets drawn.
// The walk follows the game's own links; only the recursion into children nests.
#include "arena/scene.h"
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/arithmetic.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena;

namespace {

// The walk goes parent first, so a part multiplies by matrices its parent has already composed
// this frame: a skeleton node starts the view, world and light matrices and the parts below extend
// them. Shadows take two passes over separate instance nodes. In the walk an instance reads its
// source node's world matrix and writes flattened vertices into its ShadowMesh;
// arena_node_draw_instances later turns those vertices into linked packets. A source therefore has
// to be composed before its instance, and the projection has to run before the instances are
// drawn. The meshes themselves are built once, when the tree is copied, with a packet set for each
// display buffer.
constexpr u32 kShadowColourTriangle = 0x20403030;  // r 48, g 48, b 64, flat triangle
constexpr u32 kShadowColourQuad = 0x28403030;
constexpr u32 kTriangleBytes = 20, kQuadBytes = 24;
constexpr u8 kGroupQuads = 1 << 3;
constexpr u32 kRecordBytes = 8;  // four u16 vertex indices
constexpr u32 kVertexBytes = 8;
constexpr u32 kTriangleLength = 4u << 24, kQuadLength = 5u << 24;
constexpr u32 kNclip = 0x1400006;

Node& node_at(u32 node) { return folded<Node>(node); }
u32 field(u32 node, u32 offset) { return node + offset; }
u32 view_of(u32 node) { return field(node, __builtin_offsetof(Node, view)); }
u32 world_of(u32 node) { return field(node, __builtin_offsetof(Node, world)); }
u32 light_of(u32 node) { return field(node, __builtin_offsetof(Node, light_rotation)); }

void copy_rotation(const MATRIX& from, MATRIX& to) {
  for (u32 r = 0; r < 3; r++) {
    for (u32 c = 0; c < 3; c++) to.m[r][c] = from.m[r][c];
  }
}

// A part below its parent: the offset as the local translation, the angles as its rotation.
void compose_part(u32 node) {
  Node& n = node_at(node);
  n.position.vx = n.offset.vx;
  n.position.vy = n.offset.vy;
  n.position.vz = n.offset.vz;
  gpu_build_rotation_matrix(field(node, __builtin_offsetof(Node, angles)), view_of(node));
  n.view.t[0] = n.position.vx;
  n.view.t[1] = n.position.vy;
  n.view.t[2] = n.position.vz;
  MulMatrix0(light_of(n.parent), view_of(node), light_of(node));
  CompMatrix(world_of(n.parent), view_of(node), world_of(node));
  // Until this line the node's view matrix holds the local transform, which the light and world
  // products above read. This product overwrites it in place, so it has to come last.
  CompMatrix(view_of(n.parent), view_of(node), view_of(node));
}

void draw_model(u32 node) {
  const Node& n = node_at(node);
  const NodeModel& md = folded<NodeModel>(n.data);
  // The node is composed before this test, so the children of a hidden model still find current
  // matrices in their parent.
  if (md.flags & kNodeModelHidden) return;
  model_load_light_matrix(light_of(node));
  qel_gte_SetRotMatrix(view_of(node));
  qel_gte_SetTransMatrix(view_of(node));
  at<s32>(models::kBoxTestMode) = 0;
  if (at<s32>(kColorOverridesOn) != 0) qel_gte_SetBackColor(64, 64, 64);
  model_draw_sprite_model(md.model, md.packets[at<u8>(kBufferIndex) & 1], at<u32>(kLayerOt),
                          md.variant);
}

// The root: its rotation scaled by column, measured from the view origin, under its parent's
// view; its world keeps no translation, so the parts measure from the root.
void compose_root(u32 node) {
  Node& n = node_at(node);
  const Skeleton& sk = folded<Skeleton>(n.data);
  MATRIX r;
  gpu_build_rotation_matrix(field(node, __builtin_offsetof(Node, angles)), address_of(&r));
  r.t[0] = r.t[1] = r.t[2] = 0;
  // Both branches use the unscaled rotation, so the skeleton's scale does not reach the light
  // matrix.
  if (at<s32>(kNodeDrawMode) != 0 && n.parent != 0) {
    MulMatrix0(view_of(n.parent), address_of(&r), light_of(node));
  } else {
    copy_rotation(r, n.light_rotation);
  }
  // Loaded after MulMatrix0, which uses the GTE's rotation registers for its own product.
  qel_gte_SetRotMatrix(address_of(&r));
  MATRIX scaled;
  // Column c is the rotation applied to a vector holding only scale[c] in component c, shifted
  // down by 12 bits. 4096 is therefore full size: a rotation entry of 4096 with a scale of 2048
  // gives 4096 * 2048 >> 12 = 2048.
  for (u32 c = 0; c < 3; c++) {
    SVECTOR axis = {0, 0, 0, 0};
    (&axis.vx)[c] = sk.scale[c];
    qel_gte_ldv0(address_of(&axis));
    multiply_matrix_vector(0, 0, 3, 12, 0);
    for (u32 row = 0; row < 3; row++)
      scaled.m[row][c] = static_cast<s16>(gte::data(gte::IR1 + row));
  }
  copy_rotation(scaled, n.world);
  n.world.t[0] = n.world.t[1] = n.world.t[2] = 0;
  copy_rotation(scaled, n.view);
  const VECTOR& origin = at<VECTOR>(kViewOrigin);
  n.view.t[0] = n.position.vx - origin.vx;
  n.view.t[1] = n.position.vy - origin.vy;
  n.view.t[2] = n.position.vz - origin.vz;
  if (n.parent != 0) CompMatrix(view_of(n.parent), view_of(node), view_of(node));
}

// Walks a model's primitive groups: f(group's first record, count, quads).
template <class F>
void each_group(const SpriteModel& m, F f) {
  u32 group = m.primitive_groups;
  for (u32 g = 0; g < m.group_count; g++) {
    qel_loop_poll();
    const PrimitiveGroup& pg = folded<PrimitiveGroup>(group);
    f(group + sizeof(PrimitiveGroup), pg.count, (pg.type & kGroupQuads) != 0);
    // Groups vary in length and carry no link, so the next one is found by stepping over this
    // one's records. Triangles and quads both take 8 bytes: a group of 3 is its header plus 24
    // bytes.
    group += sizeof(PrimitiveGroup) + static_cast<u32>(pg.count) * kRecordBytes;
  }
}

void recolour_shadow(const ShadowMesh& sh) {
  const u32 colour = at<u32>(kBufferColors + 4 * (at<u8>(kBufferIndex) & 1));
  // Only the current buffer's packet set is rewritten; the other set keeps its colour until its
  // own turn.
  u32 packet = sh.packets[at<u8>(kBufferIndex) & 1];
  each_group(folded<SpriteModel>(sh.model), [&](u32, s16 count, bool quads) {
    for (s32 k = 0; k < count; k++) {
      folded<u32>(packet + 4) = colour;
      packet += quads ? kQuadBytes : kTriangleBytes;
    }
  });
}

// Where the line from the light point through each vertex meets the root's floor plane.
void project_shadow(u32 node) {
  Node& n = node_at(node);
  const NodeInstance& in = folded<NodeInstance>(n.data);
  // The world matrix of a skeleton's parts has no root position in it, so the vertices come out
  // relative to the root, with the floor plane at y = 0.
  n.view = node_at(in.source).world;
  qel_gte_SetRotMatrix(view_of(node));
  qel_gte_SetTransMatrix(view_of(node));
  const ShadowMesh& sh = folded<ShadowMesh>(in.shadow);
  if (at<s32>(kRecolorShadows) != 0 && sh.primitive_count != 0) recolour_shadow(sh);
  VECTOR& light = at<VECTOR>(kShadowLight);
  VECTOR towards = {-8, -8, -16, 0};
  // VectorNormal writes the light afresh on each call, so the factor of 16 below does not build up
  // from node to node. The result is about (-26752, -26752, -53504).
  VectorNormal(address_of(&towards), kShadowLight);
  light.vx *= 16;
  light.vy *= 16;
  light.vz *= 16;
  for (s32 k = 0; k < sh.vertex_count; k++) {
    qel_loop_poll();
    qel_gte_ldv0(sh.vertices + 8 * static_cast<u32>(k));
    multiply_matrix_vector(0, 0, 0, 12, 0);
    const s32 mx = gte::data(gte::MAC1), my = gte::data(gte::MAC2), mz = gte::data(gte::MAC3);
    // A vertex level with the light gives a line that never meets the floor, and a zero divisor
    // below. It keeps the position it was last given.
    if (my == light.vy) continue;
    const s32 d = light.vy - my;
    const u32 p = sh.projected + 8 * static_cast<u32>(k);
    // On the line from light L through vertex M, y reaches 0 at x = (Ly * Mx - Lx * My) / (Ly -
    // My), and likewise for z. With Lx = Ly = -26752, a vertex at x 0, y -1000 lands at -26752000
    // / -25752 = 1038. The products are unsigned so that an overflow wraps instead of being
    // undefined.
    const s32 x = static_cast<s32>(static_cast<u32>(light.vy) * static_cast<u32>(mx) -
                                   static_cast<u32>(light.vx) * static_cast<u32>(my));
    const s32 z = static_cast<s32>(static_cast<u32>(light.vy) * static_cast<u32>(mz) -
                                   static_cast<u32>(light.vz) * static_cast<u32>(my));
    // Only x and z are stored; the y between them stays at the 0 that make_shadow wrote.
    folded<s16>(p) = static_cast<s16>(qel_mips_div(x, d));
    folded<s16>(p + 4) = static_cast<s16>(qel_mips_div(z, d));
  }
}

void draw_node(u32 node) {
  Node& n = node_at(node);
  switch (n.type) {
    case kNodePlain:
    case kNodeModel:
      // Without a parent there is nothing to compose with, and the node keeps the matrices it
      // already has, which are identity after a reset.
      if (n.parent != 0) compose_part(node);
      if (n.type == kNodeModel) draw_model(node);
      break;
    case kNodeSkeleton:
      compose_root(node);
      break;
    case kNodeInstance:
      if (folded<NodeInstance>(n.data).kind == kNodeModel) project_shadow(node);
      break;
    default:
      break;
  }
}

// One shadow polygon: its face's projected vertices put through the perspective, kept when it
// faces the camera and touches the screen's rows and columns, then linked at entry 1.
struct ShadowPass {
  u32 projected, entry, packet;
  u32 x_limit, y_limit;
};

// The low half of a packed screen word is the column, compared unsigned: a column of -5 reads as
// 65531 and counts as outside, so one test covers both edges.
bool any_column_inside(const u32* s, u32 n, u32 x_limit) {
  for (u32 k = 0; k < n; k++) {
    if ((s[k] & 0xFFFF) < x_limit) return true;
  }
  return false;
}

// The row sits in the high half of each word, so comparing whole words orders by row first. A
// negative row reads as a very large one, so the result is the topmost vertex that is not above
// the screen, if there is one.
u32 smallest(const u32* s, u32 n) {
  u32 m = s[0];
  for (u32 k = 1; k < n; k++) m = s[k] < m ? s[k] : m;
  return m;
}

// Returns whether the triangle passed the vertical test (the drawn count's rule).
bool shadow_triangle(ShadowPass& pass, u32 record) {
  qel_mesh_face_vectors(record, pass.projected, 0, 0);
  qel_gte_rtpt();
  qel_gte_execute(kNclip);
  const s32 area = gte::data(gte::MAC0);
  const u32 s[3] = {static_cast<u32>(gte::data(gte::SXY0)), static_cast<u32>(gte::data(gte::SXY1)),
                    static_cast<u32>(gte::data(gte::SXY2))};
  if (smallest(s, 3) >= pass.y_limit) return false;
  // A triangle facing away is not linked but still returns true, so it enters the drawn count.
  if (area > 0 && any_column_inside(s, 3, pass.x_limit)) {
    qel_mesh_link(pass.packet, pass.entry, kTriangleLength, address_of(&s[0]), 3);
  }
  return true;
}

void shadow_quad(ShadowPass& pass, u32 record) {
  qel_mesh_face_vectors(record, pass.projected, 0, 0);
  qel_gte_rtpt();
  qel_gte_execute(kNclip);
  // Facing is judged on the first three vertices, and before the fourth is transformed, because
  // RTPS overwrites MAC0.
  if (gte::data(gte::MAC0) <= 0) return;
  // The three points are saved now because the RTPS below pushes the fourth into the screen FIFO
  // and shifts them along.
  u32 s[4] = {static_cast<u32>(gte::data(gte::SXY0)), static_cast<u32>(gte::data(gte::SXY1)),
              static_cast<u32>(gte::data(gte::SXY2)), 0};
  qel_gte_ldv0(pass.projected + kVertexBytes * folded<u16>(record + 6));
  qel_gte_rtps();
  s[3] = static_cast<u32>(gte::data(gte::SXY2));
  if (smallest(s, 4) < pass.y_limit && any_column_inside(s, 4, pass.x_limit)) {
    qel_mesh_link(pass.packet, pass.entry, kQuadLength, address_of(&s[0]), 4);
  }
}

void draw_shadow_mesh(const ShadowMesh& sh) {
  const SpriteModel& m = folded<SpriteModel>(sh.model);
  ShadowPass pass{sh.projected, at<u32>(kLayerOt) + 4, sh.packets[at<u8>(kBufferIndex) & 1],
                  at<u32>(models::kScreenXLimit), at<u32>(models::kScreenYLimit)};
  at<s32>(models::kSubmittedPrimitiveCount) += m.primitive_count;
  s32 drawn = 0;
  each_group(m, [&](u32 record, s16 count, bool quads) {
    for (s32 k = 0; k < count; k++) {
      qel_loop_poll();
      if (quads) {
        shadow_quad(pass, record);
      } else if (shadow_triangle(pass, record)) {
        drawn += 1;
      }
      // The packet moves on for rejected polygons too: each polygon owns a fixed slot whose length
      // and colour were written by make_shadow, and skipping one would pair triangles with quad
      // slots.
      pass.packet += quads ? kQuadBytes : kTriangleBytes;
      record += kRecordBytes;
    }
    // Quads are counted whether or not they were linked, unlike triangles, which have to pass the
    // vertical test.
    if (quads) drawn += count;
  });
  at<u32>(models::kCurrentPacket) = pass.packet;
  at<s32>(models::kDrawnPrimitiveCount) += drawn;
}

// Builds what the two shadow passes need from a model. The vertices and primitive groups are
// shared with the model, not copied, so the model has to outlive the shadow. The class is set
// again before each allocation whose class differs from the last one set.
u32 make_shadow(u32 model) {
  const SpriteModel& m = folded<SpriteModel>(model);
  heap_set_next_class(kClassShadow);
  const u32 shadow = heap_alloc(sizeof(ShadowMesh), kInstancePolicy);
  ShadowMesh& sh = folded<ShadowMesh>(shadow);
  sh.vertex_count = static_cast<s16>(m.vertex_count);
  sh.primitive_count = static_cast<s16>(m.primitive_count);
  sh.vertices = m.vertices;
  sh.model = model;
  heap_set_next_class(kClassProjected);
  sh.projected = heap_alloc(8 * static_cast<u32>(m.vertex_count), kInstancePolicy);
  for (u32 k = 0; k < m.vertex_count; k++) folded<s16>(sh.projected + 8 * k + 2) = 0;
  u32 bytes = 0;
  each_group(m, [&](u32, s16 count, bool quads) {
    bytes += static_cast<u32>(count) * (quads ? kQuadBytes : kTriangleBytes);
  });
  heap_set_next_class(kClassShadow);
  // Both packet sets share one block, so only packets[0] may be freed. With 10 triangles and 5
  // quads a set takes 200 + 120 = 320 bytes and the block 640.
  sh.packets[0] = heap_alloc(2 * bytes, kInstancePolicy);
  sh.packets[1] = sh.packets[0] + bytes;
  u32 packet = sh.packets[0];
  each_group(m, [&](u32, s16 count, bool quads) {
    for (s32 k = 0; k < count; k++) {
      // The length counts the words after the 4-byte tag: 20 - 4 = 16 bytes make 4 words for a
      // triangle, 24 - 4 = 20 make 5 for a quad.
      folded<u8>(packet + 3) = quads ? 5 : 4;
      folded<u32>(packet + 4) = quads ? kShadowColourQuad : kShadowColourTriangle;
      packet += quads ? kQuadBytes : kTriangleBytes;
    }
  });
  arena_copy_words(sh.packets[1], sh.packets[0], static_cast<s32>(bytes));
  return shadow;
}

}  // namespace

extern "C" {

void arena_node_draw_tree(u32 node) {
  for (u32 n = node; n != 0; n = node_at(n).next) {
    qel_loop_poll();
    // The callback runs before the node is composed, so changes it makes to the angles or offset
    // show in the same frame.
    if (node_at(n).callback != 0) qel_icall_void_i32_6a4c9609(node_at(n).callback, n);
    draw_node(n);
    if (node_at(n).child != 0) arena_node_draw_tree(node_at(n).child);
  }
}

// Returns the copy of `source` without linking it to `parent`; that is left to the caller. The
// siblings after `source` are copied as well, and those are added to `parent` here.
u32 arena_node_copy_subtree_as_instances(u32 source, u32 parent) {
  const Node& src = node_at(source);
  const u32 node = arena_node_alloc();
  heap_set_next_class(kClassInstance);
  const u32 record = heap_alloc(sizeof(NodeInstance), kInstancePolicy);
  NodeInstance& in = folded<NodeInstance>(record);
  in.kind = src.type;
  in.source = source;
  in.root = at<u32>(kInstancedRoot);
  in.shadow = 0;
  node_at(node).type = kNodeInstance;
  node_at(node).data = record;
  if (src.type == kNodeModel) in.shadow = make_shadow(folded<NodeModel>(src.data).model);
  at<s32>(kInstancedCount) += 1;
  if (src.child != 0)
    arena_node_add_child(node, arena_node_copy_subtree_as_instances(src.child, node));
  // The recursion links the later siblings before the caller links this one, so a child list comes
  // out reversed: A, B, C is copied as C, B, A.
  if (src.next != 0)
    arena_node_add_child(parent, arena_node_copy_subtree_as_instances(src.next, parent));
  return node;
}

// Each node's data is read as a NodeInstance, so the tree has to consist of instance nodes alone.
// No matrix is loaded on this path: the floor points go through whatever transform the GTE holds
// on entry.
void arena_node_draw_instances(u32 node) {
  for (u32 n = node; n != 0; n = node_at(n).next) {
    qel_loop_poll();
    const NodeInstance& in = folded<NodeInstance>(node_at(n).data);
    // Hiding is read from the source at draw time, so a model hidden after the copy loses its
    // shadow too, while the instance's children are still visited.
    if (in.kind == kNodeModel &&
        (folded<NodeModel>(node_at(in.source).data).flags & kNodeModelHidden) == 0) {
      draw_shadow_mesh(folded<ShadowMesh>(in.shadow));
    }
    if (node_at(n).child != 0) arena_node_draw_instances(node_at(n).child);
  }
}

}  // extern "C"
