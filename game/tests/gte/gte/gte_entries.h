// What the geometry test module and its host tests share: entries, routine numbers, batch layout.
#pragma once

namespace gte_test {

enum Entry : unsigned {
  kEntryBatch = 1,  // b = input states, c = count; results at kBatchOut
  kEntryCall = 2,   // a = routine number, b = argument words; returns the routine's result
  kEntryBench = 3,  // a = bench kind, b = iterations
  kEntryYield = 4,  // a = reason
};

enum Routine : unsigned {
#define GTE_VOID(name, argc) k_##name,
#define GTE_VALUE(name, argc) k_##name,
#include "gte_routines.def"
#undef GTE_VOID
#undef GTE_VALUE
};

// The fixed-command shortcuts a batch may run instead of each state's command word.
// kRtptKept: RTPT through kept projections of the three vertices; kRtptKeptNclip the same
// with NCLIP after it, in one routine.
enum Shortcut : unsigned {
  kNoShortcut,
  kRt,
  kRtv0,
  kRtir,
  kRtps,
  kRtpt,
  kDpcs,
  kRtptKept,
  kNclip,
  kAvsz3,
  kOp0,
  kNccs,
  kRtptKeptNclip
};

enum BenchKind : unsigned { kBenchRtps, kBenchRtpt, kBenchRotTransPers, kBenchRotTransPers3 };

// A state in: the 64 registers, the 8 tracking header words from 0x70000000 and the command
// word. A state out: the registers and header words, then the three record slots from the
// count the state gave.
constexpr unsigned kStateInWords = 73;
constexpr unsigned kStateOutWords = 72 + 30;
constexpr unsigned kBatchIn = 0x40000000;
constexpr unsigned kBatchOut = 0x48000000;
constexpr unsigned kArguments = 0x30000000;
constexpr unsigned kBenchVertices = 0x80100000;
constexpr unsigned kKeptVertices = 0x80110000;  // three short vectors, then three kept records

}  // namespace gte_test
