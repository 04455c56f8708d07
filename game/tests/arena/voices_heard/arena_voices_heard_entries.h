// The cells by which the host scripts the arena voices module under the real runtime: one step a
// vertical blank, its arguments, and the view it projects through.
#pragma once

namespace arena_voices_heard {

constexpr unsigned kStep = 0x80001500;   // the step to run at the next vertical blank; 0 once run
constexpr unsigned kArgs = 0x80001504;   // four words
constexpr unsigned kView = 0x80001520;   // MATRIX: rotation and translation
constexpr unsigned kPoint = 0x80001540;  // VECTOR: the point a voice sits at or follows
constexpr unsigned kStepsRun = 0x80001550;

// The arena's effect bank is the driver's bank 6: arena effect id n is effect n of it.
constexpr unsigned kArenaBankId = 6;
constexpr unsigned kEffectId = 1;
constexpr unsigned kTag = 0x21;
constexpr int kOffsetX = 160, kOffsetY = 120, kDistance = 256;

enum Step : unsigned {
  kNone,
  kStartAt,  // reset the voices, start the effect at the point (mode args[0]), update
  kUpdate,   // age the voices, then the view's positional update
  kStopTag,  // stop the voices of the tag
  kDirect,   // the driver alone: play the effect on channel args[0], volume args[1], pan args[2]
  kDirectSteer,  // the driver alone: pan args[2] then volume args[1] on channel args[0]
  kDirectStop,   // the driver alone: stop channel args[0]
};

}  // namespace arena_voices_heard
