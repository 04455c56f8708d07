// A test module for the module boundary: the five exports with the fixed unwind areas, and
// scenarios selected by qel_run's start kind, each reporting into RAM.
#include "runtime/imports.h"

namespace {

constexpr u32 kCurrentTask = 0x10000FCC;
constexpr u32 kFiberOneStackTop = 0x100C0FF0;

// Where scenarios report: a log of words and a few named cells.
constexpr u32 kLogCount = 0x80000100;
constexpr u32 kLog = 0x80000104;
constexpr u32 kMarker = 0x80000010;
constexpr u32 kImportValue = 0x80000014;
constexpr u32 kDepthReached = 0x80000018;
constexpr u32 kRoundTrips = 0x8000001C;

enum Scenario : u32 {
  kReturn = 10,
  kYieldThenContinue = 100,
  kNest = 101,
  kMissing = 102,
  kBadCall = 103,
  kImportLoop = 104,
  kYieldAtDepth = 105,
  kExtraArguments = 106,
  kOutOfBounds = 107,
  kFibers = 108,
  kYieldLoop = 109,
  kYieldWithWideFrames = 110,
  kImportRoundTrips = 111,
};

// The imports a round trip may take: devices at the front and back of the host's routing, and
// host answers.
enum RoundTrip : u32 {
  kGpuStatus = 0,
  kCdPollNow = 1,
  kMdecStatus = 2,
  kRcntRead = 3,
  kPollNow = 4
};

u32 round_trip(u32 which) {
  switch (which) {
    case kGpuStatus:
      return qel_gpu_status();
    case kCdPollNow:
      return qel_cd_poll_now();
    case kMdecStatus:
      return qel_mdec_status();
    case kRcntRead:
      return qel_rcnt_read(1);
    default:
      return qel_poll_now();
  }
}

// Initialised data, so that instantiation has segments to place.
const u32 kTable[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

void log(u32 word) {
  u32 n = at<u32>(kLogCount);
  at<u32>(kLog + n * 4) = word;
  at<u32>(kLogCount) = n + 1;
}

// Real recursion: the store after the call keeps the compiler from turning it into a loop.
__attribute__((noinline)) u32 nest(u32 levels) {
  if (levels <= 1) return 1;
  const u32 below = nest(levels - 1);
  at<u32>(kDepthReached) = at<u32>(kDepthReached) + 1;
  return below + 1;
}

__attribute__((noinline)) void yield_at_depth(u32 levels) {
  if (levels <= 1) {
    qel_yield(1);
    return;
  }
  yield_at_depth(levels - 1);
  at<u32>(kDepthReached) = at<u32>(kDepthReached) + 1;
}

// Each level keeps 96 values loaded before its call and used after it, so its unwind frame is
// large: a few hundred levels fill an unwind area.
constexpr u32 kWideCells = 0x80001000;
// clang-format off
#define QEL_EACH_8(F, b) F(b##0) F(b##1) F(b##2) F(b##3) F(b##4) F(b##5) F(b##6) F(b##7)
#define QEL_EACH_96(F)                                                                    \
  QEL_EACH_8(F, 1) QEL_EACH_8(F, 2) QEL_EACH_8(F, 3) QEL_EACH_8(F, 4) QEL_EACH_8(F, 5) \
  QEL_EACH_8(F, 6) QEL_EACH_8(F, 7) QEL_EACH_8(F, 8) QEL_EACH_8(F, 9) QEL_EACH_8(F, 10) \
  QEL_EACH_8(F, 11) QEL_EACH_8(F, 12)
// clang-format on
#define QEL_WIDE_LOAD(i) const u64 v##i = u64{at<u32>(kWideCells + 4 * (i % 128))} * levels + i;
#define QEL_WIDE_SUM(i) sum = sum * 3 + v##i;

__attribute__((noinline)) u64 yield_with_wide_frames(u32 levels) {
  QEL_EACH_96(QEL_WIDE_LOAD)
  u64 sum = 0;
  if (levels <= 1) {
    qel_yield(1);
  } else {
    sum = yield_with_wide_frames(levels - 1);
  }
  at<u32>(kWideCells + 4 * (levels % 128)) += 1;
  QEL_EACH_96(QEL_WIDE_SUM)
  return sum;
}

// Switches to the other fiber and marks this one current again once resumed.
void switch_to(u32 fiber, u32 self) {
  qel_task_switch(fiber, fiber == 1 ? kFiberOneStackTop : 0);
  at<u8>(kCurrentTask) = static_cast<u8>(self);
}

void fiber_zero() {
  // A local kept across suspensions checks that each fiber's stack survives.
  volatile u32 local[8];
  for (u32 i = 0; i < 8; i++) local[i] = 0xA0 + i;
  log(0xA1);
  switch_to(1, 0);
  log(0xA2);
  switch_to(1, 0);
  log(local[3] == 0xA3 ? 0xA3 : 0xBAD0);
}

}  // namespace

extern "C" {

__attribute__((export_name("qel_run"))) void qel_run(u32 kind, u32 argument) {
  at<u8>(kCurrentTask) = 0;
  switch (kind) {
    case kReturn:
      at<u32>(kMarker) = kTable[argument & 3];
      break;
    case kYieldThenContinue:
      log(1);
      qel_yield(argument);
      log(2);
      at<u32>(kImportValue) = qel_gpu_read();
      at<u32>(kMarker) = 0xC0FFEE;
      break;
    case kNest:
      at<u32>(kDepthReached) = 0;
      at<u32>(kMarker) = nest(argument);
      break;
    case kMissing:
      qel_missing(argument);
      at<u32>(kMarker) = 0xDEAD;
      break;
    case kBadCall:
      qel_bad_call(argument, 7);
      at<u32>(kMarker) = 0xDEAD;
      break;
    case kImportLoop:
      for (u32 i = 0; i < argument; i++) at<u32>(kImportValue) = qel_poll_now();
      break;
    case kYieldAtDepth:
      for (;;) yield_at_depth(argument);
    case kExtraArguments:
      qel_input_read(argument);
      at<u32>(kImportValue) = qel_random_battles(argument);
      break;
    case kOutOfBounds:
      at<u32>(kMarker) = at<u32>(0x80200000 - 2 + argument);
      break;
    case kFibers:
      fiber_zero();
      break;
    case kYieldLoop:
      for (;;) qel_yield(1);
    case kYieldWithWideFrames:
      at<u32>(kMarker) = static_cast<u32>(yield_with_wide_frames(argument));
      break;
    case kImportRoundTrips:
      for (u32 i = at<u32>(kRoundTrips); i > 0; i--) at<u32>(kImportValue) = round_trip(argument);
      break;
  }
}

__attribute__((export_name("qel_task_run"))) void qel_task_run() {
  at<u8>(kCurrentTask) = 1;
  log(0xB1);
  switch_to(0, 1);
  log(0xB2);
  switch_to(0, 1);
  log(0xB3);
}

__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32 kind, u32 argument) {
  log(0x1000 + kind);
  log(argument);
}

__attribute__((export_name("qel_call"))) void qel_call(u32 address) { log(address); }

}  // extern "C"
