// The geometry coprocessor as the game program has it: a register block in module memory and
// the routines that run its commands and move its registers.
#pragma once

#include "runtime/types.h"

namespace gte {

// The register block: data register n at kData + 4n, control register n at kControl + 4n.
constexpr u32 kData = 0x100C1238;
constexpr u32 kControl = 0x100C12B8;

// Projection tracking, shared with the host's GPU device.
constexpr u32 kRecordCount = 0x70000000;
constexpr u32 kSourceKind = 0x70000004;
constexpr u32 kSourceWord = 0x70000008;
constexpr u32 kSerials = 0x7000000C;  // of SXY0, SXY1, SXY2
constexpr u32 kTracking = 0x70000018;
constexpr u32 kRecords = 0x70000020;  // 65,536 records of 40 bytes
constexpr u32 kRecordSize = 40;
constexpr u32 kDivisionTable = 0x70280020;  // 257 bytes, built on the first division
constexpr u32 kLinkCount = 0x70300000;
constexpr u32 kLinkWindowStart = 0x70300004;
constexpr u32 kLinkWindowEnd = 0x70300008;
constexpr u32 kLinks = 0x70300010;  // 65,536 links of 16 bytes

// Fixed tables of module data: the first control register of each MVMVA translation, and the
// per-element vector indexes of the two matrix scalings.
constexpr u32 kTranslationTable = 0x10000F60;
constexpr u32 kScaleRowsTable = 0x10000F70;
constexpr u32 kScaleColumnsTable = 0x10000F94;

enum DataRegister : u32 {
  VXY0,
  VZ0,
  VXY1,
  VZ1,
  VXY2,
  VZ2,
  RGBC,
  OTZ,
  IR0,
  IR1,
  IR2,
  IR3,
  SXY0,
  SXY1,
  SXY2,
  SXYP,
  SZ0,
  SZ1,
  SZ2,
  SZ3,
  RGB0,
  RGB1,
  RGB2,
  RES1,
  MAC0,
  MAC1,
  MAC2,
  MAC3,
  IRGB,
  ORGB,
  LZCS,
  LZCR
};
enum ControlRegister : u32 {
  R11R12,
  R13R21,
  R22R23,
  R31R32,
  R33,
  TRX,
  TRY,
  TRZ,
  L11L12,
  L13L21,
  L22L23,
  L31L32,
  L33,
  RBK,
  GBK,
  BBK,
  LR1LR2,
  LR3LG1,
  LG2LG3,
  LB1LB2,
  LB3,
  RFC,
  GFC,
  BFC,
  OFX,
  OFY,
  H,
  DQA,
  DQB,
  ZSF3,
  ZSF4,
  FLAG
};

inline s32& data(u32 n) { return at<s32>(kData + 4 * n); }
inline s32& control(u32 n) { return at<s32>(kControl + 4 * n); }

}  // namespace gte

// Commands (the command word's function code, sf, lm and MVMVA fields; other bits ignored).
void qel_gte_execute(u32 command);
void qel_gte_rt();
void qel_gte_rtv0();
void qel_gte_rtir();
void qel_gte_rtps();
void qel_gte_rtpt();
void qel_gte_dpcs();
// NCLIP, AVSZ3, OP with sf 0, and NCCS with sf and lm set.
void qel_gte_nclip();
void qel_gte_avsz3();
void qel_gte_op0();
void qel_gte_nccs();

// One vertex's perspective step as RTPT runs it, kept under an unchanged view so triangles
// sharing the vertex take it again without the arithmetic.
struct KeptProjection {
  s32 mac[3];
  s32 ir[3];
  s32 sxy;
  u32 sz;
  u32 n;
  u32 flag;  // the step's own FLAG bits
  s32 mac0;
};
// Keeps the step of the short vector at `vertex` under the current rotation, translation and
// screen; the registers are left as they were.
void qel_gte_project_kept(u32 vertex, u32 kept);
// ldv3 of the three vertices and RTPT, taking each step from its kept record (all under the
// view they were kept under); while projections are tracked RTPT runs whole, for the records.
void qel_gte_rtpt_kept(u32 v0, u32 v1, u32 v2, u32 k0, u32 k1, u32 k2);
// The same followed by NCLIP, as the two leave the registers.
void qel_gte_rtpt_kept_nclip(u32 v0, u32 v1, u32 v2, u32 k0, u32 k1, u32 k2);

// Arithmetic cores the commands run on (also called by the geometry library and game code).
void multiply_matrix_vector(s32 mx, s32 v, s32 cv, s32 shift, s32 lm);
void transform_perspective(s32 vertex, s32 shift, s32 lm, s32 last);
void interpolate_far_color(u32 sums, s32 shift);
void finish_color(u32 sums, s32 shift, s32 lm);
void load_ir_halves(u32 address, s32 stride);

// Register writes with the coprocessor's side effects.
void qel_gte_write_data(u32 reg, u32 value);
void qel_gte_write_control(u32 reg, u32 value);

// Loads.
void qel_gte_ldv0(u32 v);
void qel_gte_ldv1(u32 v);
void qel_gte_ldv2(u32 v);
void qel_gte_ldv01(u32 v);
void qel_gte_ldv3(u32 v0, u32 v1, u32 v2);
void qel_gte_ldv3c(u32 v);
void qel_gte_ldlv0(u32 v);
void qel_gte_ldlvl(u32 v);
void qel_gte_ldclmv(u32 column);
void qel_gte_lddp(u32 value);
void qel_gte_ldrgb(u32 color);
void qel_gte_ldsxy3(u32 sxy0, u32 sxy1, u32 sxy2);
void qel_gte_ldopv1(u32 v);
void qel_gte_ldopv2(u32 v);

// Stores.
void qel_gte_stsv(u32 v);
void qel_gte_stlvl(u32 v);
void qel_gte_stlvnl(u32 v);
void qel_gte_stclmv(u32 column);
void qel_gte_stflg(u32 address);
void qel_gte_stopz(u32 address);
void qel_gte_stotz(u32 address);
void qel_gte_strgb(u32 address);
void qel_gte_stsz(u32 address);
void qel_gte_stsz2(u32 address);
void qel_gte_stszotz(u32 address);
void qel_gte_stsz3(u32 a0, u32 a1, u32 a2);
void qel_gte_stsz1();
void qel_gte_stsz4c();
void qel_gte_getsxy3(u32 address);
void qel_gte_stsxy01(u32 a0, u32 a1);
void qel_gte_stsxy2(u32 address);
void qel_gte_stsxy3(u32 a0, u32 a1, u32 a2);

// Setters.
void qel_gte_SetRotMatrix(u32 m);
void qel_gte_SetTransMatrix(u32 m);
void qel_gte_SetBackColor(s32 r, s32 g, s32 b);

// Stores a screen-XY word (FIFO slot 0-2) to a game address and links it while tracking.
void qel_gte_store_linked(u32 address, u32 slot);
// Whether projections are tracked now: while they are not, a linked store is a plain store.
inline bool qel_gte_tracking() { return at<u32>(gte::kTracking) != 0; }
