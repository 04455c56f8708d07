// Where the CD test module's stand-ins report: a log of words in console RAM.
#pragma once

#include "runtime/types.h"

namespace cd_test {
constexpr u32 kLogCount = 0x80001000;
constexpr u32 kLog = 0x80001004;
constexpr u32 kLogCapacity = 4096;

// Code addresses the test dispatch answers by logging: 64 routines, 4 bytes apart.
constexpr u32 kRecordingCallbacks = 0x801F0000;
constexpr u32 kRecordingCallbacksEnd = 0x801F0100;

// Log tags of the stand-ins.
enum Tag : u32 {
  kTagCallback = 0xCA110000,  // | dispatcher number; then address, arguments
  kTagRoutine = 0x0A000000,   // | routine index; then its arguments
};

// Routine indexes of the stand-ins.
enum Routine : u32 {
  kResetCallback = 1,
  kResetGraph,
  kClearImage,  // x, y, w, h, r, g, b
  kSync,
  kSetDefDrawEnv,
  kSetDefDispEnv,
  kPutDrawEnv,  // dtd, dfe, isbg
  kPutDispEnv,  // isinter
  kSetDispMask,
  kClearOTagR,
  kDrawOTag,
  kConsoleOpen,    // its ten arguments
  kConsolePrintf,  // the format's first two bytes, the argument word
  kConsoleFlush,
  kLoadImage,  // x, y, w, h, the pixels' address, their first word
  kInitGeom,
};

// The module's world takes the calls of dispatcher 9 that the CD dispatch does not; true when it
// took this one.
bool world_void_call(u32 address);

inline void log(u32 word) {
  const u32 n = at<u32>(kLogCount);
  if (n < kLogCapacity) at<u32>(kLog + 4 * n) = word;
  at<u32>(kLogCount) = n + 1;
}
}  // namespace cd_test
