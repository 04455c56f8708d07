// Register transfers between game memory and the register block, and the vertex-address links
// of stored screen coordinates.
#include "gte/internal.h"

namespace gte {
namespace {

// A slot's serial travels with its screen word, and linked stores copy it into the link entry.
u32& serial(u32 slot) { return at<u32>(kSerials + 4 * slot); }

// A word written by hand gets serial 0. SXYP is not updated here, so a caller writing slot 2 must
// refresh afterwards.
void write_sxy(u32 slot, u32 value) {
  data(SXY0 + slot) = s32(value);
  serial(slot) = 0;
}

// Each vector takes two registers, so n = 2 fills VXY2 and VZ2. Z is sign-extended from its
// halfword.
void load_vector(u32 n, u32 v) {
  data(VXY0 + 2 * n) = folded<s32>(v);
  data(VZ0 + 2 * n) = folded<s16>(v + 4);
}

// Linked stores record where a projected coordinate went (addresses as the caller gave them).
void link(u32 address, u32 word, u32 slot) {
  if (at<u32>(kTracking) == 0) {
    return;
  }
  // Addresses with bits 21-28 clear pass at once, such as 0x80012340. Others, such as 0x1F800000,
  // must lie in the window, whose end is exclusive.
  if ((address & 0x1FE00000) != 0 &&
      !(at<u32>(kLinkWindowStart) <= address && address < at<u32>(kLinkWindowEnd))) {
    return;
  }
  const u32 count = at<u32>(kLinkCount);
  // The count runs on freely and its low 16 bits choose the entry, so link 65,536 overwrites entry
  // 0.
  const u32 entry = kLinks + (count & 0xFFFF) * 16;
  at<u32>(entry) = address & 0xFFFFFF;
  at<u32>(entry + 4) = word;
  at<u32>(entry + 8) = at<u32>(kRecordCount);
  at<u32>(entry + 12) = serial(slot);
  at<u32>(kLinkCount) = count + 1;
}

}  // namespace
}  // namespace gte

using namespace gte;

void qel_gte_write_data(u32 reg, u32 value) {
  reg &= 31;
  switch (reg) {
    case VZ0:
    case VZ1:
    case VZ2:
    case IR0:
      data(reg) = low16(s32(value));
      break;
    case IR1:
    case IR2:
    case IR3:
      write_ir(reg - IR0, s32(value));
      break;
    case OTZ:
    case SZ0:
    case SZ1:
    case SZ2:
    case SZ3:
      // Depths are unsigned: 0xFFFF is kept as 65535, not -1.
      data(reg) = s32(value & 0xFFFF);
      break;
    case SXY0:
    case SXY1:
      // No refresh is needed here, since it reads SXY2 but neither of these two slots.
      write_sxy(reg - SXY0, value);
      break;
    case SXY2:
      write_sxy(2, value);
      refresh();
      break;
    case SXYP:
      // A write to SXYP pushes the queue. The oldest slot is overwritten first, and the serials
      // shift in step so each stays with its word.
      data(SXY0) = data(SXY1);
      data(SXY1) = data(SXY2);
      data(SXY2) = s32(value);
      serial(0) = serial(1);
      serial(1) = serial(2);
      serial(2) = 0;
      refresh();
      break;
    case IRGB:
      // Each five-bit field is scaled by 128, which the refresh undoes by shifting right 7: 31
      // becomes 3968 and packs back to 31.
      data(IR1) = s32((value & 0x1F) * 128);
      data(IR2) = s32(((value >> 5) & 0x1F) * 128);
      data(IR3) = s32(((value >> 10) & 0x1F) * 128);
      refresh();
      break;
    case LZCS:
      data(LZCS) = s32(value);
      // Counts the leading bits equal to the sign: 1 gives 31, while 0 and -1 both give 32.
      data(LZCR) = s32(leading_sign_bits(s32(value)));
      break;
    case ORGB:
    case LZCR:
      break;
    default:
      data(reg) = s32(value);
      break;
  }
}

void qel_gte_write_control(u32 reg, u32 value) {
  reg &= 31;
  if (reg == FLAG) {
    // The refresh keeps bits 12-30 and derives bit 31 from the error bits: 0x2000 becomes
    // 0x80002000, but 0x1000 stays as it is.
    control(FLAG) = s32(value);
    refresh();
    return;
  }
  // The mask's set bits are the registers holding one signed halfword: R33, L33, LB3, H, DQA, ZSF3
  // and ZSF4.
  control(reg) = (0x6C101010u >> reg) & 1 ? low16(s32(value)) : s32(value);
}

void qel_gte_ldv0(u32 v) { load_vector(0, v); }
void qel_gte_ldv1(u32 v) { load_vector(1, v); }
void qel_gte_ldv2(u32 v) { load_vector(2, v); }

// The second vector comes from a fixed scratchpad address, not from the bytes after the first.
void qel_gte_ldv01(u32 v) {
  load_vector(0, v);
  load_vector(1, 0x1F800020);
}

void qel_gte_ldv3(u32 v0, u32 v1, u32 v2) {
  load_vector(0, v0);
  load_vector(1, v1);
  load_vector(2, v2);
}

void qel_gte_ldv3c(u32 v) { qel_gte_ldv3(v, v + 8, v + 16); }

// The source holds three 32-bit components, of which only the low halves are kept.
void qel_gte_ldlv0(u32 v) {
  data(VXY0) = s32((u32(folded<s32>(v)) & 0xFFFF) | u32(folded<s32>(v + 4)) << 16);
  data(VZ0) = folded<s16>(v + 8);
}

void qel_gte_ldlvl(u32 v) { write_ir3(folded<s32>(v), folded<s32>(v + 4), folded<s32>(v + 8)); }

void qel_gte_ldclmv(u32 column) { load_ir_halves(column, 6); }
void qel_gte_lddp(u32 value) { data(IR0) = low16(s32(value)); }
void qel_gte_ldrgb(u32 color) { data(RGBC) = folded<s32>(color); }

void qel_gte_ldsxy3(u32 sxy0, u32 sxy1, u32 sxy2) {
  write_sxy(0, sxy0);
  write_sxy(1, sxy1);
  write_sxy(2, sxy2);
  refresh();
}

// The vector goes into the matrix diagonal, overwriting those rotation registers, so the rotation
// must be set again before further transforms.
void qel_gte_ldopv1(u32 v) {
  control(R11R12) = folded<s32>(v);
  control(R22R23) = folded<s32>(v + 4);
  control(R33) = folded<s16>(v + 8);
}

void qel_gte_ldopv2(u32 v) { write_ir3(folded<s32>(v), folded<s32>(v + 4), folded<s32>(v + 8)); }

void qel_gte_stsv(u32 v) {
  folded<s16>(v) = s16(data(IR1));
  folded<s16>(v + 2) = s16(data(IR2));
  folded<s16>(v + 4) = s16(data(IR3));
}

void qel_gte_stlvl(u32 v) {
  folded<s32>(v) = data(IR1);
  folded<s32>(v + 4) = data(IR2);
  folded<s32>(v + 8) = data(IR3);
}

void qel_gte_stlvnl(u32 v) {
  folded<s32>(v) = data(MAC1);
  folded<s32>(v + 4) = data(MAC2);
  folded<s32>(v + 8) = data(MAC3);
}

// Steps of 6 bytes go down one column of a 3x3 halfword matrix.
void qel_gte_stclmv(u32 column) {
  folded<s16>(column) = s16(data(IR1));
  folded<s16>(column + 6) = s16(data(IR2));
  folded<s16>(column + 12) = s16(data(IR3));
}

void qel_gte_stflg(u32 address) { folded<s32>(address) = control(FLAG); }
void qel_gte_stopz(u32 address) { folded<s32>(address) = data(MAC0); }
void qel_gte_stotz(u32 address) { folded<s32>(address) = data(OTZ); }
void qel_gte_strgb(u32 address) { folded<s32>(address) = data(RGB2); }
void qel_gte_stsz(u32 address) { folded<s32>(address) = data(SZ3); }
void qel_gte_stsz2(u32 address) { folded<s32>(address) = data(SZ2); }
void qel_gte_stszotz(u32 address) { folded<s32>(address) = data(SZ3) >> 2; }

void qel_gte_stsz3(u32 a0, u32 a1, u32 a2) {
  folded<s32>(a0) = data(SZ1);
  folded<s32>(a1) = data(SZ2);
  folded<s32>(a2) = data(SZ3);
}

void qel_gte_stsz1() { at<s32>(0x1F8000B0) = data(SZ1); }

void qel_gte_stsz4c() {
  for (u32 i = 0; i < 4; ++i) {
    at<s32>(0x1F8002DC + 4 * i) = data(SZ0 + i);
  }
}

void qel_gte_getsxy3(u32 address) {
  folded<s32>(address) = data(SXY0);
  folded<s32>(address + 4) = data(SXY1);
  folded<s32>(address + 8) = data(SXY2);
}

// The link gets the same word that was stored, and the address before folding.
void qel_gte_store_linked(u32 address, u32 slot) {
  const u32 word = u32(data(SXY0 + slot));
  folded<u32>(address) = word;
  link(address, word, slot);
}

void qel_gte_stsxy01(u32 a0, u32 a1) {
  qel_gte_store_linked(a0, 0);
  qel_gte_store_linked(a1, 1);
}

void qel_gte_stsxy2(u32 address) { qel_gte_store_linked(address, 2); }

void qel_gte_stsxy3(u32 a0, u32 a1, u32 a2) {
  qel_gte_store_linked(a0, 0);
  qel_gte_store_linked(a1, 1);
  qel_gte_store_linked(a2, 2);
}

// Going through the control write sign-extends the fifth word's low half into R33.
void qel_gte_SetRotMatrix(u32 m) {
  for (u32 i = 0; i < 5; ++i) {
    qel_gte_write_control(R11R12 + i, folded<u32>(m + 4 * i));
  }
}

// The translation starts at byte 20: nine halfwords take 18 bytes, then two of padding.
void qel_gte_SetTransMatrix(u32 m) {
  control(TRX) = folded<s32>(m + 20);
  control(TRY) = folded<s32>(m + 24);
  control(TRZ) = folded<s32>(m + 28);
}

// Colours gain four fraction bits: 255 becomes 4080.
void qel_gte_SetBackColor(s32 r, s32 g, s32 b) {
  control(RBK) = r * 16;
  control(GBK) = g * 16;
  control(BBK) = b * 16;
}
