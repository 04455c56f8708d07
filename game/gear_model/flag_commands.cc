// Node and actor flag commands: per-node scale in poses, a node shown or hidden (with its
// subtree), the actor enabled or held on the ground, a node drawn facing the view, the actor's
// scale, flags and wind, a node's transform, and a node's rotation order.
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"

using namespace gear_model;

namespace {

// Commands on record op1; a record the block does not have is left alone, so a script cannot
// write past its actor's node block.
u32 on_record(const Instruction& in, u32 op) {
  const u32 n = record_address(in.actor(), static_cast<u16>(in.op(1)));
  const u32 length = op == 98 ? 10 : 4;
  if (n == 0) return in.next(length);
  switch (op) {
    case 35:
      gear_model_show_node(in.run.actor, n, in.arg);
      break;
    case 93:
      node(n).billboard = static_cast<s16>(in.arg);
      break;
    case 98:
      gear_model_set_node_transform(in.run.actor, n, in.arg, in.op(2), in.op(3), in.op(4));
      break;
    case 107:
      node(n).order_yxz = static_cast<u8>(in.arg);
      break;
  }
  return in.next(length);
}

}  // namespace

u32 gear_model::run_flag_command(const Instruction& in, u32 op) {
  GearModelActor& a = in.actor();
  switch (op) {
    case 30:
      a.scaled_pose = static_cast<u8>(in.arg);
      return in.next(2);
    case 36:
      a.enabled = static_cast<u8>(in.arg & 1);
      return in.next(2);
    case 72:
      a.attached = static_cast<u8>(in.arg);
      return in.next(2);
    case 94:
      a.scale = in.op(1);
      return in.next(4);
    case 95:
      a.flags = static_cast<u16>(in.op(1));
      return in.next(4);
    case 100:
      a.wind_y = in.op(1);
      return in.next(4);
  }
  return on_record(in, op);
}
