// The ledger of the counted heap (tests/counted_heap.cc), shared by its module and the host-side
// tests: while it is on, every block the heap hands out and every block given back is entered by
// address, and a free of a block that is not out (a second free, or one the heap never handed
// out while the ledger was on) or a block handed out twice is counted as a fault.
#pragma once

namespace heap_ledger {

constexpr unsigned kOn = 0x80048000;          // non-zero: enter allocations and frees
constexpr unsigned kFaults = 0x80048004;      // faults seen
constexpr unsigned kFirstFault = 0x80048008;  // the block of the first fault
constexpr unsigned kCount = 0x8004800C;       // entries
constexpr unsigned kEntries = 0x80048010;     // {block, out} pairs of 32-bit words
constexpr unsigned kCapacity = 500;

}  // namespace heap_ledger
