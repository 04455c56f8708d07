// The scene graph's nodes: allocation and reset, child links, the kind setters, the texture
// overrides the packet building takes, the model node's data, and freeing a tree with every
// record its nodes own. Trees are the game's own records; only the freeing recursion follows
// them, as far as their links go.
#include "arena/scene.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena;

namespace {

Node& node_at(u32 node) { return folded<Node>(node); }

void free_model_node(const NodeModel& md) {
  if (md.packets[0] != 0) heap_delay_free(md.packets[0], kPacketFreeDelay);
  model_free_owned_block(md.model);
}

void free_skeleton(const Skeleton& sk) {
  if (sk.parts != 0) heap_free(sk.parts);
  if (sk.players == 0) return;
  if (at<s32>(kPlayersShareKeys) == 0) {
    for (s32 k = sk.player_count - 1; k >= 0; k--) {
      const AnimPlayer& p =
          folded<AnimPlayer>(sk.players + static_cast<u32>(k) * sizeof(AnimPlayer));
      if (p.animation != 0) heap_free(p.block);
    }
  }
  heap_free(sk.players);
}

// Whether `node` lies on the sibling chain from `from`. Every chain ends: links are made only by
// arena_node_add_child, which never closes one into a loop.
bool on_chain(u32 from, u32 node) {
  for (u32 n = from; n != 0; n = node_at(n).next) {
    if (n == node) return true;
    qel_loop_poll();
  }
  return false;
}

void free_instance(const NodeInstance& in) {
  if (in.shadow == 0) return;
  const ShadowMesh& sh = folded<ShadowMesh>(in.shadow);
  if (sh.projected != 0) heap_free(sh.projected);
  if (sh.packets[0] != 0) heap_delay_free(sh.packets[0], kPacketFreeDelay);
  heap_free(in.shadow);
}

}  // namespace

extern "C" {

u32 arena_node_alloc() {
  heap_set_next_class(kClassNode);
  return arena_node_reset(heap_alloc(sizeof(Node), 0));
}

u32 arena_node_reset(u32 node) {
  Node& n = node_at(node);
  n.type = kNodePlain;
  n.parent = n.child = n.next = n.callback = n.data = 0;
  n.position.vx = n.position.vy = n.position.vz = 0;
  n.angles.vx = n.angles.vy = n.angles.vz = 0;
  n.offset.vx = n.offset.vy = n.offset.vz = 0;
  const MATRIX& identity = folded<MATRIX>(kIdentityMatrix);
  n.view = identity;
  n.world = identity;
  n.light_rotation = identity;
  return node;
}

// A child the list already holds, or one heading a chain that leads into the list, would close
// the list into a loop that every later walk of it runs round for ever: it is refused, and
// nothing changes.
void arena_node_add_child(u32 parent, u32 child) {
  Node& p = node_at(parent);
  if (p.child == 0) {
    node_at(child).parent = parent;
    p.child = child;
    return;
  }
  u32 last = p.child;
  while (node_at(last).next != 0) {
    qel_loop_poll();
    last = node_at(last).next;
  }
  if (on_chain(child, last)) return;
  node_at(child).parent = parent;
  node_at(last).next = child;
}

void arena_node_set_model(u32 node, u32 model_data) {
  node_at(node).data = model_data;
  node_at(node).type = kNodeModel;
}

void arena_node_set_light(u32 node, u32 light) {
  node_at(node).data = light;
  node_at(node).type = kNodeLight;
}

void arena_node_set_texture_overrides(s32 tpage_x, s32 clut_y) {
  at<s16>(kOverrideTpageX) = static_cast<s16>(tpage_x);
  at<s16>(kOverrideTpageY) = 0;
  at<s16>(kOverrideClutX) = 0;
  at<s16>(kOverrideClutY) = static_cast<s16>(clut_y);
}

u32 arena_node_alloc_model() {
  heap_set_next_class(kClassNodeModel);
  const u32 block = heap_alloc(sizeof(NodeModel), 0);
  NodeModel& md = folded<NodeModel>(block);
  md.flags = 0;
  md.variant = 1;
  md.packets[0] = md.packets[1] = 0;
  md.morph = 0;
  md.model = 0;
  md.unk1C = 0;
  md.unk18[0] = md.unk18[1] = md.unk18[2] = 64;
  return block;
}

void arena_node_init_model(u32 model_data, u32 sprite_model) {
  NodeModel& md = folded<NodeModel>(model_data);
  md.model = sprite_model;
  md.morph = model_start_morph(sprite_model, 1);
  model_alloc_packet_buffers(sprite_model, address_of(&md.packets[0]), address_of(&md.packets[1]));
  if (at<s16>(kOverrideTpageX) >= 0) {
    at<s32>(models::kTpageOverride) =
        GetTPage(0, 1, at<s16>(kOverrideTpageX), at<s16>(kOverrideTpageY));
    at<s32>(models::kTpageOverrideMode) = 2;
  }
  if (at<s16>(kOverrideClutX) >= 0) {
    model_set_clut_override(at<s16>(kOverrideClutX), at<s16>(kOverrideClutY));
  }
  model_build_packets(sprite_model, md.packets[0], 2);
  arena_copy_words(md.packets[1], md.packets[0], folded<SpriteModel>(sprite_model).packet_size);
  md.flags |= kNodeModelBuilt;
}

void arena_node_free_tree(u32 node) {
  if (node == 0) return;
  const Node& n = node_at(node);
  arena_node_free_tree(n.child);
  arena_node_free_tree(n.next);
  switch (n.type) {
    case kNodeModel:
      free_model_node(folded<NodeModel>(n.data));
      break;
    case kNodeSkeleton:
      free_skeleton(folded<Skeleton>(n.data));
      break;
    case kNodeInstance:
      free_instance(folded<NodeInstance>(n.data));
      break;
    default:
      break;
  }
  if (n.data != 0) heap_free(n.data);
  heap_free(node);
}

}  // extern "C"
