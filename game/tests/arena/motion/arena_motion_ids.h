// What the arena motion test module and its host share: the entries, their argument words and
// the doubles' log.
#pragma once

namespace arena_motion_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
constexpr unsigned kLog = 0x80000F00;   // count, then the logged words
constexpr unsigned kLogLimit = 60;
constexpr unsigned kGrid = 0x80100000;  // the stage's loaded height grid

enum Entry : unsigned {
  kTurn = 1,       // angle, target, step: the result sign-extended
  kUpdateMotion,   // actor
  kApplyVelocity,  // actor
  kPush,           // actor, angle, shift, lift
  kFixedTables,    // the arena's fixed tables laid, as the arena's start does
  kStartFrame,     // actor
  kRecordPose,     // actor
  kApplyPose,      // actor
  kRecordTrail,    // point a, point b, flip, event data, trail, tag, actor
  kAgeTrails,      // actor
  kPushApart,
  kPickAnchor,    // m, p, fighter, out
  kFlatDistance,  // a, b: the arena's own measure
  // Both fighters' frame as the bout runs it: openings, motion, steps, separation, poses,
  // anchors and the trails' ageing.
  kFrame,
  kNothing,  // an empty entry, for the benchmark's call overhead
  // The bout's pair measures at a frame's start: heading, flat distance and distance.
  kPairMeasures,
  kEase,           // angle, target, divisor: the result sign-extended
  kUpdateAnchors,  // actor
};

// Logged calls: a tag, then the arguments.
enum Logged : unsigned {
  kCommandSound = 0xC0,
  kVibrate,
  kTextCursor,
  kFrameEvents,
  kPartVisibility,
  kSparkle,           // x, y, z of the point, kind
  kGroundParticles,   // x, y, z of the point
  kSparkleColour,     // the colour's address
  kLineSparkle,       // side, from, to, key
  kActorEffect,       // actor, id, follow
  kStopCommandSound,  // actor, command
};

}  // namespace arena_motion_test
