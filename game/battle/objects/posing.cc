// Posing a model hierarchy: the root on every call, then every part whose values changed (or
// whose parent's did) in array order, the dirty flags cleared only after the whole pass.
#include "battle/objects/objects.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace battle_objects;

namespace {

// Turns angles, translations and scales into each part's local and world matrices. pose_root runs
// first; then build_rotation remakes the local matrices of parts with changed angles, and compose
// joins them to their parents' world matrices. Parents must come before their children in the
// array, since one forward pass carries both the matrices and the dirty flags down. The scratchpad
// diagonal is shared, so each one must be used before the next is made.
u32 address_of(const MATRIX& m) { return reinterpret_cast<u32>(&m); }

// A diagonal matrix into the scratchpad's first nine elements.
u32 scratch_diagonal(s16 x, s16 y, s16 z) {
  MATRIX& s = at<MATRIX>(kScratchScale);
  s.m[0][0] = x;
  s.m[0][1] = 0;
  s.m[0][2] = 0;
  s.m[1][0] = 0;
  s.m[1][1] = y;
  s.m[1][2] = 0;
  s.m[2][0] = 0;
  s.m[2][1] = 0;
  s.m[2][2] = z;
  return kScratchScale;
}

void build_rotation(ModelPart& p, MATRIX& into) {
  const u32 angles = reinterpret_cast<u32>(&p.rotation);
  if (p.rotationOrderYXZ != 0) {
    RotMatrixYXZ(angles, address_of(into));
  } else {
    gpu_build_rotation_matrix(angles, address_of(into));
  }
}

void copy_matrix(const MATRIX& from, MATRIX& to) {
  const u32* src = reinterpret_cast<const u32*>(&from);
  u32* dst = reinterpret_cast<u32*>(&to);
  for (u32 i = 0; i < sizeof(MATRIX) / 4; i++) dst[i] = src[i];
}

s16 scaled(s32 object_scale, s16 scale) { return static_cast<s16>((object_scale * scale) >> 12); }

// The root: its rotation alone as the world matrix, times the object scale as the local one.
void pose_root(ModelPart& root, s32 object_scale) {
  for (u32 i = 0; i < 3; i++) root.worldMatrix.t[i] = root.translation[i];
  build_rotation(root, root.worldMatrix);
  const u32 s =
      scratch_diagonal(scaled(object_scale, root.scale[0]), scaled(object_scale, root.scale[1]),
                       scaled(object_scale, root.scale[2]));
  // MulMatrix0 leaves translations alone, hence the copy below. The object scale goes only into
  // the local matrix; battle_place_object_at_target composes that one with a part's world matrix,
  // so the scale enters once.
  MulMatrix0(address_of(root.worldMatrix), s, address_of(root.localMatrix));
  for (u32 i = 0; i < 3; i++) root.localMatrix.t[i] = root.worldMatrix.t[i];
}

// The part's translation into its local matrix, then its world matrix from its parent's.
void compose(ModelPart& p) {
  // A rotation change alone does not get past this test, so code that sets rotationDirty must set
  // transformDirty as well.
  if (p.transformDirty == 0) return;
  for (u32 i = 0; i < 3; i++) p.localMatrix.t[i] = p.translation[i];
  if (p.parent != 0) {
    CompMatrix(address_of(part(p.parent).worldMatrix), address_of(p.localMatrix),
               address_of(p.worldMatrix));
  } else {
    copy_matrix(p.localMatrix, p.worldMatrix);
  }
}

}  // namespace

extern "C" {

void battle_pose_model_hierarchy(u32 hierarchy, s32 scale) {
  ModelPart& root = part(hierarchy);
  pose_root(root, scale);
  const u32 n = root.number;
  if (n < 2) return;
  for (u32 k = 1; k < n; k++) {
    ModelPart& p = part(element(hierarchy, k));
    if (p.rotationDirty != 0) {
      build_rotation(p, p.localMatrix);
      p.rotationDirty = 0;
    }
    // A moved parent moves its children even if they did not change. The parent's flag must
    // therefore survive until the loop ends, which is why a second loop clears it.
    if (p.parent != 0 && part(p.parent).transformDirty == 1) p.transformDirty = 1;
    compose(p);
    qel_loop_poll();
  }
  for (u32 k = 1; k < n; k++) {
    part(element(hierarchy, k)).transformDirty = 0;
    qel_loop_poll();
  }
}

void battle_pose_model_hierarchy_scaled(u32 hierarchy, s32 scale) {
  ModelPart& root = part(hierarchy);
  pose_root(root, scale);
  const u32 n = root.number;
  if (n < 2) return;
  for (u32 k = 1; k < n; k++) {
    ModelPart& p = part(element(hierarchy, k));
    if (p.parent != 0) {
      const ModelPart& parent = part(p.parent);
      // Children's local matrices contain the inverse of the parent's scale here, so a parent's
      // rotationDirty must reach them too and is cleared only after the pass.
      if (parent.rotationDirty == 1) p.rotationDirty = 1;
      if (parent.transformDirty == 1) p.transformDirty = 1;
    }
    if (p.rotationDirty != 0) {
      build_rotation(p, p.localMatrix);
      const u32 own = scratch_diagonal(p.scale[0], p.scale[1], p.scale[2]);
      MulMatrix0(address_of(p.localMatrix), own, address_of(p.localMatrix));
      if (p.parent != 0) {
        // Cancels the parent's scale so it does not add to the child's own: 0x1000000 is 4096 *
        // 4096, so a parent at 8192 (2.0) gives 2048 (0.5). The child's translation is not
        // corrected and still stretches with the parent.
        const ModelPart& parent = part(p.parent);
        const u32 inverse =
            scratch_diagonal(static_cast<s16>(qel_mips_div(0x1000000, parent.scale[0])),
                             static_cast<s16>(qel_mips_div(0x1000000, parent.scale[1])),
                             static_cast<s16>(qel_mips_div(0x1000000, parent.scale[2])));
        MulMatrix0(inverse, address_of(p.localMatrix), address_of(p.localMatrix));
      }
    }
    compose(p);
    qel_loop_poll();
  }
  for (u32 k = 1; k < n; k++) {
    ModelPart& p = part(element(hierarchy, k));
    p.rotationDirty = 0;
    p.transformDirty = 0;
    qel_loop_poll();
  }
}

}  // extern "C"
