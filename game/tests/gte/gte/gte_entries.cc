// Test entries of the geometry test module: command batches, routines by number, bench loops.
#include "gte_entries.h"

#include "gte/gte.h"
#include "runtime/imports.h"
#include "system/geometry.h"

using namespace gte_test;

namespace {

// Runs inside the translated module and gives the host one exported function, which dispatches on
// an entry number to a batch of register states, a numbered routine, a bench loop or a yield. Bulk
// arguments and results pass through agreed areas of module memory, and one word comes back
// directly. A batch reloads registers and tracking header for every state, while the other entries
// work on whatever the memory already holds, so their callers must set it up first.
void install_tables() { geometry::install_tables(); }

void copy_words(u32 to, u32 from, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    at<u32>(to + 4 * i) = at<u32>(from + 4 * i);
  }
}

// The state's three vertices written out and taken back through kept projections, with NCLIP
// after them when asked.
void rtpt_kept(bool then_nclip) {
  // The three vectors fill 0x18 bytes, and the kept records start at 0x40, clear of them.
  const u32 v = kKeptVertices, k = kKeptVertices + 0x40;
  // A vertex is a pair of registers, hence the step of two: vertex 1 comes from VXY0 + 2 and VZ0 +
  // 2.
  for (u32 i = 0; i < 3; ++i) {
    at<s32>(v + 8 * i) = gte::data(gte::VXY0 + 2 * i);
    at<s16>(v + 8 * i + 4) = s16(gte::data(gte::VZ0 + 2 * i));
    at<s16>(v + 8 * i + 6) = 0;
  }
  constexpr u32 kept = sizeof(KeptProjection);
  // Record i is made from vector i and must exist before the combined call below, which takes both
  // in the same order.
  for (u32 i = 0; i < 3; ++i) qel_gte_project_kept(v + 8 * i, k + kept * i);
  if (then_nclip) {
    qel_gte_rtpt_kept_nclip(v, v + 8, v + 16, k, k + kept, k + 2 * kept);
  } else {
    qel_gte_rtpt_kept(v, v + 8, v + 16, k, k + kept, k + 2 * kept);
  }
}

// Listed shortcuts return before the last line, so the command word counts only for kNoShortcut or
// an unlisted number.
void run_command(u32 shortcut, u32 command) {
  switch (shortcut) {
    case kRt:
      return qel_gte_rt();
    case kRtv0:
      return qel_gte_rtv0();
    case kRtir:
      return qel_gte_rtir();
    case kRtps:
      return qel_gte_rtps();
    case kRtpt:
      return qel_gte_rtpt();
    case kDpcs:
      return qel_gte_dpcs();
    case kRtptKept:
      return rtpt_kept(false);
    case kRtptKeptNclip:
      return rtpt_kept(true);
    case kNclip:
      return qel_gte_nclip();
    case kAvsz3:
      return qel_gte_avsz3();
    case kOp0:
      return qel_gte_op0();
    case kNccs:
      return qel_gte_nccs();
  }
  qel_gte_execute(command);
}

void run_batch(u32 shortcut, u32 states, u32 count) {
  // The strides differ: 73 words (292 bytes) in and 102 words (408 bytes) out, so state 1 is read
  // at states + 292 and written at kBatchOut + 408.
  for (u32 k = 0; k < count; ++k) {
    const u32 in = states + k * kStateInWords * 4;
    const u32 out = kBatchOut + k * kStateOutWords * 4;
    copy_words(gte::kData, in, 64);
    copy_words(gte::kRecordCount, in + 256, 8);
    // Taken before the command runs, since the command may change the count; the same slots must
    // be cleared now and copied out afterwards.
    const u32 first = at<u32>(gte::kRecordCount);
    for (u32 r = 0; r < 3; ++r) {
      // Slot numbers wrap at 16 bits: a count of 0xFFFF selects slots 0xFFFF, 0 and 1.
      const u32 slot = gte::kRecords + ((first + r) & 0xFFFF) * gte::kRecordSize;
      // Without clearing, a record left by an earlier state would show up in this state's results.
      for (u32 w = 0; w < 10; ++w) {
        at<u32>(slot + 4 * w) = 0;
      }
    }
    run_command(shortcut, at<u32>(in + 288));
    copy_words(out, gte::kData, 64);
    copy_words(out + 256, gte::kRecordCount, 8);
    for (u32 r = 0; r < 3; ++r) {
      copy_words(out + 288 + 40 * r, gte::kRecords + ((first + r) & 0xFFFF) * gte::kRecordSize, 10);
    }
  }
}

// Reads argument word n of the block at args. The ARGS_ macros below build on each other, so
// ARGS_3 expands to A(0), A(1), A(2), and a routine's argc picks its list.
#define A(n) at<u32>(args + 4 * (n))
#define ARGS_0
#define ARGS_1 A(0)
#define ARGS_2 ARGS_1, A(1)
#define ARGS_3 ARGS_2, A(2)
#define ARGS_4 ARGS_3, A(3)
#define ARGS_5 ARGS_4, A(4)
#define ARGS_6 ARGS_5, A(5)
#define ARGS_7 ARGS_6, A(6)
#define ARGS_8 ARGS_7, A(7)
#define ARGS_9 ARGS_8, A(8)
#define ARGS_10 ARGS_9, A(9)
#define ARGS_11 ARGS_10, A(10)

// The cases come from the same list as the Routine enum, which keeps numbers and calls in step.
// Routines without a value give 0 and an unknown number gives 0xFFFFFFFF, which a routine could
// also return as its value.
u32 call(u32 routine, u32 args) {
  switch (routine) {
#define GTE_VOID(name, argc) \
  case k_##name:             \
    name(ARGS_##argc);       \
    return 0;
#define GTE_VALUE(name, argc) \
  case k_##name:              \
    return u32(name(ARGS_##argc));
#include "gte_routines.def"
#undef GTE_VOID
#undef GTE_VALUE
    // A number outside the generated list; a list long enough to reach it would stop the build
    // with a duplicate case.
    case 0xFFFF:
      install_tables();
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 bench(u32 kind, u32 iterations) {
  const u32 v = kBenchVertices, s = kBenchVertices + 0x100;
  for (u32 i = 0; i < iterations; ++i) {
    // Varies x from 0 to 1023 and then starts again, so successive projections do not have
    // identical input.
    at<s16>(v) = s16(i & 0x3FF);
    switch (kind) {
      case kBenchRtps:
        qel_gte_ldv0(v);
        qel_gte_rtps();
        break;
      case kBenchRtpt:
        qel_gte_ldv3c(v);
        qel_gte_rtpt();
        break;
      case kBenchRotTransPers:
        RotTransPers(v, s, s + 4, s + 8);
        break;
      default:
        RotTransPers3(v, v + 8, v + 16, s, s + 4, s + 8, s + 12, s + 16);
        break;
    }
  }
  return u32(gte::data(gte::SXY2));
}

}  // namespace

// The meaning of a, b and c depends on the entry. A batch echoes its count c, and an unknown entry
// gives 0xFFFFFFFF.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kEntryBatch:
      run_batch(a, b, c);
      return c;
    case kEntryCall:
      return call(a, b);
    case kEntryBench:
      return bench(a, b);
    case kEntryYield:
      qel_yield(a);  // the module needs one import to be hosted like the game program
      return 0;
  }
  return 0xFFFFFFFF;
}
