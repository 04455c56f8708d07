// The arithmetic cores of the coprocessor commands: matrix times vector, the perspective step
// with its table-driven division, and the colour stages.
#include "gte/internal.h"

namespace gte {
namespace {

struct Vector {
  s64 x, y, z;
};

struct MatrixRow {
  s64 a, b, c;
};

// Rows are named, never indexed, so the matrix stays in locals in the translated code.
struct Matrix {
  MatrixRow r0, r1, r2;
};

[[gnu::always_inline]] inline Matrix load_matrix(s32 mx) {
  if (mx == 3) {
    // The reserved matrix of the hardware.
    const s64 red = u32(data(RGBC)) & 0xFF;
    const s64 r13 = low16(control(R13R21));
    const s64 r22 = low16(control(R22R23));
    return {{-(red * 16), red * 16, data(IR0)}, {r13, r13, r13}, {r22, r22, r22}};
  }
  const u32 base = u32(mx) * 8;
  const s32 w0 = control(base), w1 = control(base + 1), w2 = control(base + 2);
  const s32 w3 = control(base + 3), w4 = control(base + 4);
  return {{low16(w0), high16(w0), low16(w1)},
          {high16(w1), low16(w2), high16(w2)},
          {low16(w3), high16(w3), low16(w4)}};
}

[[gnu::always_inline]] inline Vector load_vector(s32 v) {
  if (v == 3) {
    return {data(IR1), data(IR2), data(IR3)};
  }
  const s32 xy = data(VXY0 + 2 * u32(v));
  return {low16(xy), high16(xy), data(VZ0 + 2 * u32(v))};
}

// One row of MVMVA: its MAC, and its IR as the return value.
[[gnu::always_inline]] inline s32 multiply_row(const MatrixRow& row, s64 t, const Vector& in,
                                               bool far_color, s32 shift, s32 lm, u32 i, u32& flag,
                                               s32& mac) {
  s64 s = accumulate(t + row.a * in.x, i, flag);
  if (far_color) {
    // The far colour's first step only leaves its flags, its IR test at the sum's full
    // width; the row keeps the other two.
    saturate_ir_wide(s >> shift, i, lm, flag);
    s = 0;
  }
  s = accumulate(s + row.b * in.y, i, flag);
  s = accumulate(s + row.c * in.z, i, flag);
  mac = s32(s >> shift);
  return saturate_ir(mac, i, lm, flag);
}

s32 saturate_ir64(s64 value, u32 i, u32& flag) {
  if (value < -0x8000) {
    flag |= 1u << (24 - i);
    return -0x8000;
  }
  if (value > 0x7FFF) {
    flag |= 1u << (24 - i);
    return 0x7FFF;
  }
  return s32(value);
}

void build_division_table() {
  for (u32 i = 0; i <= 256; ++i) {
    const u32 p = (0x40000 / (0x100 + i) + 1) >> 1;
    at<u8>(kDivisionTable + i) = u8((p < 257 ? 257 : p) - 257);
  }
}

// H over SZ3 as the hardware divides: unsigned Newton-Raphson from a 257-entry table.
u32 divide(u32 h, u32 sz3, u32& flag) {
  if (h >= sz3 * 2) {
    flag |= 1u << 17;
    return 0x1FFFF;
  }
  if (at<u8>(kDivisionTable) == 0) {
    build_division_table();
  }
  const u32 z = u32(__builtin_clz(sz3)) - 16;
  const u64 dn = u64(sz3) << z;
  const u64 u = u64(at<u8>(kDivisionTable + u32((dn - 0x7FC0) >> 7))) + 0x101;
  const u64 d2 = (0x2000080 - dn * u) >> 8;
  const u64 d3 = (u * d2 + 0x80) >> 8;
  const u64 n = ((u64(h) << z) * d3 + 0x8000) >> 16;
  return n > 0x1FFFF ? 0x1FFFF : u32(n);
}

s32 screen_clamp(s64 value, u32 bit, u32& flag) {
  const s64 v = value >> 16;
  if (v < -0x400) {
    flag |= bit;
    return -0x400;
  }
  if (v > 0x3FF) {
    flag |= bit;
    return 0x3FF;
  }
  return s32(v);
}

s32 clamp_record(s64 value) {
  return value > 0x7FFFFFFF ? 0x7FFFFFFF : value < -0x7FFFFFFF ? -0x7FFFFFFF : s32(value);
}

struct Projected {
  s32 mac[3], ir[3];
  u32 sz, n;
  s32 sxy, mac0;
};

void write_record(const Projected& p, s64 x, s64 y, s32 depth) {
  const u32 count = at<u32>(kRecordCount);
  const u32 record = kRecords + (count & 0xFFFF) * kRecordSize;
  at<u32>(record) = u32(p.sxy);
  at<u32>(record + 4) = p.sz | (at<u32>(kSourceKind) & 0xFF) << 16;
  at<s32>(record + 8) = clamp_record(x);
  at<s32>(record + 12) = clamp_record(y);
  at<u32>(record + 16) = ((u32(control(OFX)) >> 16) & 0xFFFF) | (u32(control(OFY)) >> 16) << 16;
  at<u32>(record + 20) = u32(control(H)) & 0xFFFF;
  at<u32>(record + 24) = at<u32>(kSourceWord);
  at<s32>(record + 28) = p.mac[0];
  at<s32>(record + 32) = p.mac[1];
  at<s32>(record + 36) = depth == s32(0x80000000) ? -0x7FFFFFFF : depth;
  at<u32>(kSerials) = at<u32>(kSerials + 4);
  at<u32>(kSerials + 4) = at<u32>(kSerials + 8);
  at<u32>(kSerials + 8) = count + 1;
  at<u32>(kRecordCount) = count + 1;
}

}  // namespace

void write_ir(u32 i, s32 value) {
  data(IR0 + i) = low16(value);
  refresh();
}

// The registers a projection reads and never writes, loaded once per command (inlined, so
// they stay in locals).
struct View {
  s64 r[3][3];
  s64 t[3];       // TR · 4096
  bool in_range;  // no partial sum of any vertex can leave 44 bits
  u32 h;
  s64 ofx, ofy, dqa, dqb;
  bool tracking;
};

[[gnu::always_inline]] inline View load_view() {
  View v;
  const s32 w0 = control(R11R12), w1 = control(R13R21), w2 = control(R22R23);
  const s32 w3 = control(R31R32), w4 = control(R33);
  v.r[0][0] = low16(w0), v.r[0][1] = high16(w0), v.r[0][2] = low16(w1);
  v.r[1][0] = high16(w1), v.r[1][1] = low16(w2), v.r[1][2] = high16(w2);
  v.r[2][0] = low16(w3), v.r[2][1] = high16(w3), v.r[2][2] = low16(w4);
  v.in_range = true;
  for (u32 i = 0; i < 3; ++i) {
    v.t[i] = s64(control(TRX + i)) * 4096;
    v.in_range = v.in_range && room_for_three(v.t[i]);
  }
  v.h = u32(control(H)) & 0xFFFF;
  v.ofx = control(OFX);
  v.ofy = control(OFY);
  v.dqa = control(DQA);
  v.dqb = control(DQB);
  v.tracking = at<u32>(kTracking) != 0;
  return v;
}

// The perspective step of one vertex, up to the screen coordinate (and its record while
// tracking); the caller stores the results, so the three vertices of RTPT push the FIFOs once.
[[gnu::always_inline]] inline Projected project_values(const View& view, s32 xy, s32 vz, s32 shift,
                                                       s32 lm, bool tracked, u32& flag) {
  const s64 x = low16(xy), y = high16(xy), z = vz;
  s64 sums[3];
  if (view.in_range && fits16(z)) {
    for (u32 r = 0; r < 3; ++r) {
      sums[r] = view.t[r] + view.r[r][0] * x + view.r[r][1] * y + view.r[r][2] * z;
    }
  } else {
    for (u32 r = 0; r < 3; ++r) {
      s64 s = accumulate(view.t[r] + view.r[r][0] * x, r, flag);
      s = accumulate(s + view.r[r][1] * y, r, flag);
      sums[r] = accumulate(s + view.r[r][2] * z, r, flag);
    }
  }
  Projected p;
  for (u32 r = 0; r < 3; ++r) {
    p.mac[r] = s32(sums[r] >> shift);
  }
  p.ir[0] = saturate_ir(p.mac[0], 0, lm, flag);
  p.ir[1] = saturate_ir(p.mac[1], 1, lm, flag);
  const s32 depth = s32(sums[2] >> 12);
  if (shift) {
    p.ir[2] = saturate_ir(p.mac[2], 2, lm, flag);
  } else {
    u32 ignored = 0;
    p.ir[2] = saturate_ir(p.mac[2], 2, lm, ignored);
    if (depth < -0x8000 || depth > 0x7FFF) {
      flag |= 1u << 22;
    }
  }
  p.sz = u32(depth);
  if (depth < 0 || depth > 0xFFFF) {
    flag |= 1u << 18;
    p.sz = depth < 0 ? 0 : 0xFFFF;
  }
  p.n = divide(view.h, p.sz, flag);
  const s64 sx64 = s64(p.n) * p.ir[0] + view.ofx;
  const s64 sy64 = s64(p.n) * p.ir[1] + view.ofy;
  test_mac0(sx64, flag);
  test_mac0(sy64, flag);
  p.mac0 = s32(sy64);
  const s32 sx = screen_clamp(sx64, 1u << 14, flag);
  const s32 sy = screen_clamp(sy64, 1u << 13, flag);
  p.sxy = s32((u32(sx) & 0xFFFF) | u32(sy) << 16);
  if (tracked && view.tracking) {
    write_record(p, sx64, sy64, depth);
  }
  return p;
}

[[gnu::always_inline]] inline Projected project(const View& view, s32 vertex, s32 shift, s32 lm,
                                                u32& flag) {
  return project_values(view, data(VXY0 + 2 * u32(vertex)), data(VZ0 + 2 * u32(vertex)), shift, lm,
                        true, flag);
}

// MAC0 and IR0 from the depth cue line.
[[gnu::always_inline]] inline void depth_cue(const View& view, u32 n, u32& flag) {
  const s64 d = s64(n) * view.dqa + view.dqb;
  test_mac0(d, flag);
  data(MAC0) = s32(d);
  s32 ir0 = s32(d >> 12);
  if (d < 0 || d >= 0x1001000) {
    flag |= 1u << 12;
    ir0 = d < 0 ? 0 : 0x1000;
  }
  data(IR0) = ir0;
}

[[gnu::always_inline]] inline void store_vector_results(const Projected& p) {
  for (u32 i = 0; i < 3; ++i) {
    data(MAC1 + i) = p.mac[i];
    data(IR1 + i) = p.ir[i];
  }
  data(MAC0) = p.mac0;
}

// The closing steps of a projection command from its own results: SXYP, FLAG, IRGB, ORGB.
[[gnu::always_inline]] inline void close_projection(const Projected& p, u32 flag) {
  data(SXYP) = p.sxy;
  control(FLAG) = s32(flag_summary(flag));
  const u32 packed =
      pack_component(p.ir[0]) | pack_component(p.ir[1]) << 5 | pack_component(p.ir[2]) << 10;
  data(IRGB) = s32(packed);
  data(ORGB) = s32(packed);
}

// One vertex; returns the flags for the caller to OR into FLAG.
[[gnu::always_inline]] inline Projected project_one(s32 vertex, s32 shift, s32 lm, s32 last,
                                                    u32& flag) {
  const View view = load_view();
  const Projected p = project(view, vertex, shift, lm, flag);
  store_vector_results(p);
  data(SZ0) = data(SZ1);
  data(SZ1) = data(SZ2);
  data(SZ2) = data(SZ3);
  data(SZ3) = s32(p.sz);
  data(SXY0) = data(SXY1);
  data(SXY1) = data(SXY2);
  data(SXY2) = p.sxy;
  if (last) {
    depth_cue(view, p.n, flag);
  }
  return p;
}

// The data registers three vertices' steps leave, and the depth cue of the last.
[[gnu::always_inline]] inline void store_three(const View& view, const Projected& p0,
                                               const Projected& p1, const Projected& p2,
                                               u32& flag) {
  store_vector_results(p2);
  data(SZ0) = data(SZ3);
  data(SZ1) = s32(p0.sz);
  data(SZ2) = s32(p1.sz);
  data(SZ3) = s32(p2.sz);
  data(SXY0) = p0.sxy;
  data(SXY1) = p1.sxy;
  data(SXY2) = p2.sxy;
  depth_cue(view, p2.n, flag);
}

[[gnu::always_inline]] inline Projected project_three_vertices(s32 shift, s32 lm, u32& flag) {
  const View view = load_view();
  const Projected p0 = project(view, 0, shift, lm, flag);
  const Projected p1 = project(view, 1, shift, lm, flag);
  const Projected p2 = project(view, 2, shift, lm, flag);
  store_three(view, p0, p1, p2, flag);
  return p2;
}

// The registers RTPT leaves, from its three vertices' steps (its FLAG starting at 0).
[[gnu::always_inline]] inline void close_three(const View& view, const Projected& p0,
                                               const Projected& p1, const Projected& p2, u32 flag) {
  store_three(view, p0, p1, p2, flag);
  close_projection(p2, flag);
}

void project_three(s32 shift, s32 lm) {
  u32 flag = 0;
  project_three_vertices(shift, lm, flag);
  control(FLAG) |= s32(flag);
}

}  // namespace gte

using namespace gte;

// MVMVA with its FLAG bits added to `flag` (so fused commands write FLAG once).
[[gnu::always_inline]] inline void mvmva(s32 mx, s32 v, s32 cv, s32 shift, s32 lm, u32& flag) {
  const Matrix m = load_matrix(mx & 3);
  const Vector in = load_vector(v & 3);
  const bool far_color = (cv & 3) == 2;
  const bool translated = (cv & 3) != 3;
  const u32 first = u32(cv & 3) * 8 + TRX;
  const s64 t0 = translated ? s64(control(first)) * 4096 : 0;
  const s64 t1 = translated ? s64(control(first + 1)) * 4096 : 0;
  const s64 t2 = translated ? s64(control(first + 2)) * 4096 : 0;
  s32 mac0, mac1, mac2, ir0, ir1, ir2;
  // 16-bit operands (the reserved matrix's IR0 element may not be) and a start with room.
  if ((mx & 3) != 3 && !far_color && fits16(in.x) && fits16(in.y) && fits16(in.z) &&
      room_for_three(t0) && room_for_three(t1) && room_for_three(t2)) {
    mac0 = s32((t0 + m.r0.a * in.x + m.r0.b * in.y + m.r0.c * in.z) >> shift);
    mac1 = s32((t1 + m.r1.a * in.x + m.r1.b * in.y + m.r1.c * in.z) >> shift);
    mac2 = s32((t2 + m.r2.a * in.x + m.r2.b * in.y + m.r2.c * in.z) >> shift);
    ir0 = saturate_ir(mac0, 0, lm, flag);
    ir1 = saturate_ir(mac1, 1, lm, flag);
    ir2 = saturate_ir(mac2, 2, lm, flag);
  } else {
    ir0 = multiply_row(m.r0, t0, in, far_color, shift, lm, 0, flag, mac0);
    ir1 = multiply_row(m.r1, t1, in, far_color, shift, lm, 1, flag, mac1);
    ir2 = multiply_row(m.r2, t2, in, far_color, shift, lm, 2, flag, mac2);
  }
  data(MAC1) = mac0;
  data(MAC2) = mac1;
  data(MAC3) = mac2;
  data(IR1) = ir0;
  data(IR2) = ir1;
  data(IR3) = ir2;
}

void multiply_matrix_vector(s32 mx, s32 v, s32 cv, s32 shift, s32 lm) {
  u32 flag = 0;
  mvmva(mx, v, cv, shift, lm, flag);
  control(FLAG) |= s32(flag);
}

void transform_perspective(s32 vertex, s32 shift, s32 lm, s32 last) {
  u32 flag = 0;
  project_one(vertex, shift, lm, last, flag);
  control(FLAG) |= s32(flag);
}

// The shortcuts run the whole command frame on their own results (FLAG starts at 0).
void qel_gte_rtps() {
  u32 flag = 0;
  close_projection(project_one(0, 12, 0, 1, flag), flag);
}

void qel_gte_rtpt() {
  u32 flag = 0;
  close_projection(project_three_vertices(12, 0, flag), flag);
}

namespace {

static_assert(sizeof(KeptProjection) == 44);

KeptProjection& kept_at(u32 address) { return folded<KeptProjection>(address); }

void load_vertex(u32 n, u32 v) {
  data(VXY0 + 2 * n) = folded<s32>(v);
  data(VZ0 + 2 * n) = folded<s16>(v + 4);
}

}  // namespace

void qel_gte_project_kept(u32 vertex, u32 kept) {
  const View view = load_view();
  u32 flag = 0;
  const Projected p =
      project_values(view, folded<s32>(vertex), folded<s16>(vertex + 4), 12, 0, false, flag);
  KeptProjection& k = kept_at(kept);
  for (u32 i = 0; i < 3; ++i) {
    k.mac[i] = p.mac[i];
    k.ir[i] = p.ir[i];
  }
  k.sxy = p.sxy;
  k.sz = p.sz;
  k.n = p.n;
  k.flag = flag;
  k.mac0 = p.mac0;
}

namespace {

// The three kept steps, as RTPT would take them, with their FLAG bits (inlined, so that the
// steps stay in locals rather than in module memory).
[[gnu::always_inline]] inline u32 read_kept(u32 k0, u32 k1, u32 k2, Projected (&p)[3]) {
  u32 flag = 0;
  const u32 kept[3] = {k0, k1, k2};
  for (u32 v = 0; v < 3; ++v) {
    const KeptProjection& k = kept_at(kept[v]);
    for (u32 i = 0; i < 3; ++i) {
      p[v].mac[i] = k.mac[i];
      p[v].ir[i] = k.ir[i];
    }
    p[v].sxy = k.sxy;
    p[v].sz = k.sz;
    p[v].n = k.n;
    p[v].mac0 = k.mac0;
    flag |= k.flag;
  }
  return flag;
}

[[gnu::always_inline]] inline View depth_cue_view() {
  View cue;
  cue.dqa = control(DQA);
  cue.dqb = control(DQB);
  return cue;
}

}  // namespace

void qel_gte_rtpt_kept(u32 v0, u32 v1, u32 v2, u32 k0, u32 k1, u32 k2) {
  load_vertex(0, v0);
  load_vertex(1, v1);
  load_vertex(2, v2);
  if (at<u32>(kTracking) != 0) {
    // Each projection leaves its record: they are run again.
    qel_gte_rtpt();
    return;
  }
  Projected p[3];
  const u32 flag = read_kept(k0, k1, k2, p);
  close_three(depth_cue_view(), p[0], p[1], p[2], flag);
}

// RTPT's registers without its command frame, which NCLIP's replaces: NCLIP's sum in MAC0, its
// FLAG, and SXYP, IRGB and ORGB as RTPT left them.
void qel_gte_rtpt_kept_nclip(u32 v0, u32 v1, u32 v2, u32 k0, u32 k1, u32 k2) {
  load_vertex(0, v0);
  load_vertex(1, v1);
  load_vertex(2, v2);
  if (at<u32>(kTracking) != 0) {
    qel_gte_rtpt();
    qel_gte_nclip();
    return;
  }
  Projected p[3];
  u32 flag = read_kept(k0, k1, k2, p);
  store_three(depth_cue_view(), p[0], p[1], p[2], flag);
  u32 nclip_flag = 0;
  const s64 total = nclip_total(p[0].sxy, p[1].sxy, p[2].sxy);
  test_mac0(total, nclip_flag);
  data(MAC0) = s32(total);
  close_projection(p[2], nclip_flag);
}

// The colour stages work on sums held by the caller; inlined into the fused commands below, the
// sums stay in locals rather than in module memory.
// kTested false: the caller has found that no sum can leave 44 bits (sums_stay_narrow).
template <bool kTested = true>
[[gnu::always_inline]] inline void far_color_step(s64* s, s32 shift, u32& flag) {
  const auto step = [&flag](s64 sum, u32 i) { return kTested ? accumulate(sum, i, flag) : sum; };
  s32 ir[3];
  for (u32 i = 0; i < 3; ++i) {
    const s64 d = step(s64(control(RFC + i)) * 4096 - s[i], i);
    ir[i] = saturate_ir64(d >> shift, i, flag);
    data(IR1 + i) = ir[i];
  }
  const s64 ir0 = data(IR0);
  for (u32 i = 0; i < 3; ++i) {
    s[i] = step(s[i] + ir[i] * ir0, i);
  }
}

// Whether the far colour step on sums of colour bytes times 65536 keeps every sum inside 44
// bits, where the accumulation tests cannot fire: a far colour within 2^30 moves a sum by at
// most 2^42, and an IR0 within 2^16 times a saturated IR by at most 2^31.
[[gnu::always_inline]] inline bool sums_stay_narrow() {
  const auto within = [](s64 value, s64 limit) { return value >= -limit && value <= limit; };
  return within(control(RFC), s64(1) << 30) && within(control(GFC), s64(1) << 30) &&
         within(control(BFC), s64(1) << 30) && within(data(IR0), s64(1) << 16);
}

void interpolate_far_color(u32 sums, s32 shift) {
  u32 flag = 0;
  far_color_step(reinterpret_cast<s64*>(sums), shift, flag);
  control(FLAG) |= s32(flag);
}

// DPCS (sf 1, lm 0) of RGBC with its sums in locals: the command frame on its own results
// (FLAG starting at 0), as qel_gte_execute runs it.
void qel_gte_dpcs() {
  const u32 rgbc = u32(data(RGBC));
  s64 sums[3];
  for (u32 i = 0; i < 3; ++i) {
    sums[i] = s64((rgbc >> (8 * i)) & 0xFF) << 16;
  }
  u32 flag = 0;
  if (sums_stay_narrow()) {
    far_color_step<false>(sums, 12, flag);
  } else {
    far_color_step(sums, 12, flag);
  }
  finish_sums(sums, 12, 0, flag);
  refresh_with(flag);
}

void finish_color(u32 sums, s32 shift, s32 lm) {
  u32 flag = 0;
  finish_sums(reinterpret_cast<const s64*>(sums), shift, lm, flag);
  control(FLAG) |= s32(flag);
}

namespace gte {

void light_normal(s32 vertex, s32 shift, s32 lm, bool interpolate) {
  u32 flag = 0;
  mvmva(1, vertex, 3, shift, lm, flag);
  mvmva(2, 3, 1, shift, lm, flag);
  const u32 rgbc = u32(data(RGBC));
  s64 sums[3];
  for (u32 i = 0; i < 3; ++i) {
    sums[i] = s64((rgbc >> (8 * i)) & 0xFF) * data(IR1 + i) * 16;
  }
  if (interpolate) {
    far_color_step(sums, shift, flag);
  }
  finish_sums(sums, shift, lm, flag);
  control(FLAG) |= s32(flag);
}

}  // namespace gte

void load_ir_halves(u32 address, s32 stride) {
  write_ir3(folded<s16>(address), folded<s16>(address + u32(stride)),
            folded<s16>(address + 2 * u32(stride)));
}
