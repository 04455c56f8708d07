// The fighter's model in the scene graph, the parts of the set-up that need no file: placing the
// hierarchy root at the fighter, the visibility of its parts, a part's point in the world, and
// the three flag bits carried in its recorded pose. The part list is the fighter file's, used as
// stored.
#include "arena/actor.h"
#include "arena/scene.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace arena;

namespace {

constexpr u32 kHiddenPartModel = 13;  // the model whose part 13 is always hidden
constexpr u32 kAlwaysHiddenPart = 13;

Actor& actor_at(u32 actor) { return folded<Actor>(actor); }
Node& node_at(u32 node) { return folded<Node>(node); }
const Skeleton& skeleton_of(const Actor& a) { return folded<Skeleton>(node_at(a.node).data); }
u32 part_node(const Actor& a, u32 part) { return folded<u32>(skeleton_of(a).parts + 4 * part); }

void hide(const Actor& a, u32 part) {
  folded<NodeModel>(node_at(part_node(a, part)).data).flags |= kNodeModelHidden;
}

// The Actor flag bits and where the Pose keeps them: word (0 flags, 1 the word at 10), bit.
struct PoseBit {
  u32 actor_bit;
  bool second_word;
  u16 pose_bit;
};
constexpr PoseBit kPoseBits[] = {{2, true, 8}, {15, false, 13}, {19, false, 14}};

u16& pose_word(Pose& p, bool second) { return second ? p.unkA : p.flags; }

}  // namespace

extern "C" {

void arena_actor_place_model(u32 actor) {
  const Actor& a = actor_at(actor);
  Node& root = node_at(a.node);
  root.position.vx = a.pos.vx;
  root.position.vy = a.pos.vy;
  root.position.vz = a.pos.vz;
  root.angles.vy = static_cast<s16>(a.angle);
}

void arena_actor_apply_part_visibility(u32 actor) {
  const Actor& a = actor_at(actor);
  const s16 parts = skeleton_of(a).part_count;
  for (s32 k = 0; k < parts; k++) {
    qel_loop_poll();
    const Node& n = node_at(part_node(a, static_cast<u32>(k)));
    if (n.type == kNodeModel) folded<NodeModel>(n.data).flags &= ~kNodeModelHidden;
  }
  for (u32 m = 0; m < a.visible_count; m++) {
    qel_loop_poll();
    hide(a, folded<u8>(a.visible + m));
  }
  if (a.model_id == kHiddenPartModel) hide(a, kAlwaysHiddenPart);
}

void arena_actor_get_part_point(u32 actor, u32 part, s32 vertex, u32 out) {
  const Actor& a = actor_at(actor);
  const Node& n = node_at(part_node(a, part));
  VECTOR& p = folded<VECTOR>(out);
  if (vertex != 0 && n.type == kNodeModel) {
    // The part's matrix is relative to the fighter's position.
    const u32 matrix = part_node(a, part) + __builtin_offsetof(Node, world);
    qel_gte_SetRotMatrix(matrix);
    qel_gte_SetTransMatrix(matrix);
    const u32 model = folded<NodeModel>(n.data).model;
    qel_gte_ldv0(folded<SpriteModel>(model).vertices + static_cast<u32>(vertex - 1) * 8);
    qel_gte_rt();
    qel_gte_stlvnl(out);
    p.vx += a.pos.vx;
    p.vy += a.pos.vy;
    p.vz += a.pos.vz;
    return;
  }
  p.vx = a.pos.vx + n.world.t[0];
  p.vy = a.pos.vy + n.world.t[1];
  p.vz = a.pos.vz + n.world.t[2];
}

void arena_actor_load_pose_flags(u32 actor) {
  Actor& a = actor_at(actor);
  Pose& p = folded<Pose>(a.pose);
  for (const PoseBit& b : kPoseBits) {
    const bool set = (pose_word(p, b.second_word) >> b.pose_bit) & 1;
    a.flags = (a.flags & ~(1u << b.actor_bit)) | (set ? 1u << b.actor_bit : 0);
  }
}

void arena_actor_store_pose_flags(u32 actor) {
  const Actor& a = actor_at(actor);
  Pose& p = folded<Pose>(a.pose);
  for (const PoseBit& b : kPoseBits) {
    u16& w = pose_word(p, b.second_word);
    const bool set = (a.flags >> b.actor_bit) & 1;
    w = static_cast<u16>((w & ~(1u << b.pose_bit)) | (set ? 1u << b.pose_bit : 0));
  }
}

}  // extern "C"
