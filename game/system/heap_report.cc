// The heap report: a map of the heap's blocks printed piece by piece through a replaceable
// output routine, normally the debug console.
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/system.h"

namespace {

using namespace heap;

// Prints the heap as a table by walking the block chain from the first block to the end sentinel.
// Neighbouring blocks whose chosen info bits match can be folded into one row, and a column mask
// decides which cells appear in the header, rows and closing line. Text goes out in small pieces
// through heap_report_printf, which formats one argument and calls the routine stored at
// kReportOutput. The walk takes no snapshot, so the chain must not change while a report runs.
constexpr s32 kDefaultColumns = 0x808D;
constexpr u32 kNumber = 0x1;
constexpr u32 kHeader = 0x2;
constexpr u32 kAddress = 0x4;
constexpr u32 kSize = 0x8;
constexpr u32 kUser = 0x10;
constexpr u32 kCaller = 0x20;
constexpr u32 kFunction = 0x40;
constexpr u32 kContents = 0x80;
constexpr u32 kFreeTotal = 0x8000;
constexpr u32 kReportFileBreak = 262;
constexpr u32 kPieceBuffer = 1024;

u32 text(const char* literal) { return reinterpret_cast<u32>(literal); }
void piece(const char* format, u32 argument) { heap_report_printf(text(format), argument); }
void piece(const char* format) { heap_report_printf(text(format), 0); }

HeapBlockHeader& header(u32 block) { return folded<HeapBlockHeader>(block - 8); }
u32 tag_of(u32 block) { return (header(block).info >> kTagShift) & kTagMask; }
u32 class_of(u32 block) { return (header(block).info >> kClassShift) & kClassMask; }
u32 size_of(u32 block) { return header(block).next - block - 8; }

// The info bits that must match for the next block to join a row; 0 when rows never grow.
u32 grouping_mask(s32 grouping) {
  switch (grouping) {
    case 2:
      return 0xFDE00000;
    case 3:
      return kCallerMask;
    default:
      return 0;
  }
}

// The class name of a block, or 0 when it has none.
u32 class_name(u32 block) {
  const u32 block_class = class_of(block);
  if (block_class == 0 || block_class == kClassUnclassified) return 0;
  // Classes above kClassUnclassified share one table for all owners, indexed from 1; lower classes
  // are looked up in the owner's own table.
  if (block_class > kClassUnclassified) {
    return folded<u32>(kClassNames + 4 * (block_class - kClassUnclassified));
  }
  // Only ten owner tags have a class-name table; an unset table names nothing.
  const u32 tag = tag_of(block);
  if (tag > 9) return 0;
  const u32 table = at<u32>(kTagClassNameTables + 4 * tag);
  return table ? folded<u32>(table + 4 * block_class) : 0;
}

// A run of blocks shown as one line. Its size adds up the blocks without their 8-byte headers:
// 0x20 and 0x10 give 0x30, although they span 0x38 bytes.
struct Row {
  u32 first;
  u32 last;
  u32 last_index;
  u32 size;
};

void print_header(u32 columns) {
  if (columns & kNumber) piece("No- ");
  if (columns & kHeader) piece("MCB--- ");
  if (columns & kAddress) piece("ADDR-- ");
  if (columns & kSize) piece("SIZE-- ");
  if (columns & kUser) piece("USER ");
  if (columns & kCaller) piece("GETADD ");
  if (columns & kFunction) piece("FUNCTION/");
  if (columns & kContents) piece("CONTENTS");
  piece("\n");
}

void print_row(const Row& row, u32 columns) {
  // Number, header address, owner, caller and class come from the row's last block; the printed
  // address is that of the first.
  const u32 info = header(row.last).info;
  if (columns & kNumber) piece("%3d ", row.last_index);
  if (columns & kHeader) piece("%06x ", (row.last - 8) & 0xFFFFFF);
  if (columns & kAddress) piece("%06x ", row.first & 0xFFFFFF);
  if (columns & kSize) piece("%6x ", row.size);
  if (columns & kUser) piece("%s ", folded<u32>(kTagNames + 4 * tag_of(row.last)));
  // heap_alloc stores the caller's address shifted right by 2, so the shift here restores it
  // without its two lowest bits.
  if (columns & kCaller) piece("%06x ", ((info & kCallerMask) << 2) & 0x7FFFFF);
  if (columns & kContents) {
    const u32 name = class_name(row.last);
    if (name) piece("%s", name);
  }
  piece("\n");
}

void print_closing(u32 columns) {
  if (columns & kNumber) piece("--- ");
  if (columns & kHeader) piece("------ ");
  if (columns & kAddress) piece("------ ");
  if (columns & kSize) piece("------ ");
  if (columns & kUser) piece("---- ");
}

u32 free_total() {
  u32 total = 0;
  for (u32 block = at<u32>(kFirstBlock); tag_of(block) != kTagSentinel;
       block = header(block).next) {
    qel_loop_poll();
    // Headers are not counted, so two adjacent free blocks of 0x20 add 0x40, but 0x48 once
    // heap_coalesce has merged them.
    if (tag_of(block) == kTagFree) total += size_of(block);
  }
  return total;
}

// Extends a row over the following matching blocks; false when the end sentinel joined it.
bool extend_row(Row& row, u32 mask) {
  // A mask of 0 skips the loop and leaves the row at one block.
  while (mask != 0) {
    const u32 next = header(row.last).next;
    if (((header(next).info ^ header(row.last).info) & mask) != 0) return true;
    // This must come before the row grows: heap_init links the sentinel to itself, so joining it
    // would take 8 off the size and the loop would then match it for ever.
    if (tag_of(next) == kTagSentinel) return false;
    qel_loop_poll();
    row.last = next;
    row.last_index += 1;
    row.size += size_of(next);
  }
  return true;
}

void print_rows(s32 grouping, u32 skip, s32 rows, u32 columns) {
  const u32 mask = grouping_mask(grouping);
  u32 index = 0;
  u32 passed = 0;
  s32 printed = 0;
  for (u32 block = at<u32>(kFirstBlock); tag_of(block) != kTagSentinel;) {
    qel_loop_poll();
    Row row = {block, block, index, size_of(block)};
    if (!extend_row(row, mask)) return;
    index = row.last_index + 1;
    block = header(row.last).next;
    // Skipping counts rows, not blocks, so skipped rows are still extended to find where they end
    // and to keep the numbering right.
    if (passed < skip) {
      passed += 1;
      continue;
    }
    print_row(row, columns);
    printed += 1;
    // A limit of 0 prints all remaining rows.
    if (rows != 0 && printed == rows) return;
  }
}

}  // namespace

extern "C" {

void heap_print_report(s32 grouping, u32 skip, s32 rows, s32 columns) {
  // The default 0x808D selects number, address, size, contents and the free total.
  u32 chosen = static_cast<u32>(columns == 0 ? kDefaultColumns : columns);
  // Grouping merges free neighbours in the heap itself; with grouping 0 the blocks are listed as
  // they stand.
  if (grouping != 0) heap_coalesce();
  if (at<u32>(kSymbolData) == 0) chosen &= ~kFunction;
  print_header(chosen);
  print_rows(grouping, skip, rows, chosen);
  print_closing(chosen);
  // The total walks the whole heap again, so skip and rows do not affect it.
  if (chosen & kFreeTotal) piece("\nFree %6x", free_total());
  piece("\n");
}

void heap_report_printf(u32 format, u32 argument) {
  u32 buffer[kPieceBuffer / 4];
  for (u32 i = 0; i < kPieceBuffer / 4; i++) buffer[i] = 0;
  // The formatter takes the address of an argument list, and this list is one word long, so a
  // format may use at most one conversion. The result must fit in kPieceBuffer bytes with its
  // closing zero.
  u32 arguments = argument;
  libc_sprintf(reinterpret_cast<u32>(buffer), format, reinterpret_cast<u32>(&arguments));
  // The buffer lives on this stack frame, so the output routine must not keep its address after
  // returning.
  qel_icall_void_i32_67cb7ab2(at<u32>(kReportOutput), reinterpret_cast<u32>(buffer));
}

// The development host wrote the report to a file; here the piece is only measured.
void heap_write_report_line(u32 piece_address) {
  libc_strlen(piece_address);
  qel_debug_break(kReportFileBreak);
}

}  // extern "C"
