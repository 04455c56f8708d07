// Geometry library: light matrices, background and far colours, the depth-cue line and the
// normal-colour routines.
#include "gte/internal.h"
#include "system/geometry.h"

using namespace gte;

namespace {

// Vertex n occupies two consecutive data registers, hence the step of 2. The record's pad halfword
// is not read.
void load_svector(u32 n, u32 v) {
  data(VXY0 + 2 * n) = folded<s32>(v);
  data(VZ0 + 2 * n) = folded<s16>(v + 4);
}

}  // namespace

void SetLightMatrix(u32 m) { set_matrix(m, L11L12); }
void SetColorMatrix(u32 m) { set_matrix(m, LR1LR2); }

void SetFarColor(s32 r, s32 g, s32 b) {
  // The far colour registers carry four fraction bits, so 255 is stored as 4080.
  control(RFC) = r * 16;
  control(GFC) = g * 16;
  control(BFC) = b * 16;
}

void SetFogNearFar(s32 near, s32 far, s32 h) {
  const s32 span = far - near;
  // A short span, which includes far at or below near, leaves the previous depth-cue line in place
  // and keeps zero out of the divisions.
  if (span < 100) {
    return;
  }
  // With near 1000, far 5000 and h 1000, d is -1250, DQA -320 and DQB 5120 * 4096, so the cue is 0
  // at depth 1000 and 4096 at depth 5000.
  const s32 d = mips_quotient(-(near * far), span);
  const s32 dqa = mips_quotient(d * 256, h);
  // DQA is a signed 16-bit register; clamping keeps a steep line from wrapping to the opposite
  // sign.
  qel_gte_write_control(DQA, u32(dqa < -0x8000 ? -0x8000 : dqa > 0x7FFF ? 0x7FFF : dqa));
  qel_gte_write_control(DQB, u32(mips_quotient(far * 4096, span) * 4096));
}

void NormalColor(u32 n, u32 c) {
  load_svector(0, n);
  qel_gte_execute(0x4AC8041E);
  // A new colour enters the colour queue at RGB2, so a single result is read there, while three
  // results fill RGB0 to RGB2 in vertex order.
  folded<s32>(c) = data(RGB2);
}

void NormalColor3(u32 n0, u32 n1, u32 n2, u32 c0, u32 c1, u32 c2) {
  load_svector(0, n0);
  load_svector(1, n1);
  load_svector(2, n2);
  qel_gte_execute(0x4AD80420);
  folded<s32>(c0) = data(RGB0);
  folded<s32>(c1) = data(RGB1);
  folded<s32>(c2) = data(RGB2);
}

void NormalColorCol(u32 n, u32 base, u32 c) {
  load_svector(0, n);
  data(RGBC) = folded<s32>(base);
  qel_gte_execute(0x4B08041B);
  folded<s32>(c) = data(RGB2);
}

void NormalColorCol3(u32 n0, u32 n1, u32 n2, u32 base, u32 c0, u32 c1, u32 c2) {
  load_svector(0, n0);
  load_svector(1, n1);
  load_svector(2, n2);
  data(RGBC) = folded<s32>(base);
  qel_gte_execute(0x4B18043F);
  folded<s32>(c0) = data(RGB0);
  folded<s32>(c1) = data(RGB1);
  folded<s32>(c2) = data(RGB2);
}
