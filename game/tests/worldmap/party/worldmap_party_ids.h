// What the world-map party test module and its host share: the entries, the argument words,
// the log of the sprite and emitter doubles, and the scripted frames' pad words and log.
#pragma once

namespace worldmap_party_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The doubles' log: a count, then per call its tag and three words.
constexpr unsigned kLog = 0x80010000;
constexpr unsigned kLogWords = 4;
constexpr unsigned kLogCapacity = 2048;
// The doubles' sprites: 180-byte records handed out in turn.
constexpr unsigned kSprites = 0x80030000;
constexpr unsigned kSpriteCount = 0x8002FFFC;

enum Call : unsigned {
  kSpriteCreated = 1,  // resource, palette x << 16 | palette y, texture x << 16 | texture y
  kAnimationStarted,   // sprite, animation
  kScaleSet,           // sprite, scale
  kEmittersStarted,    // group, x << 16 | z (whole units), angle y
  kEmittersStopped,    // group
  kRequestTaken,       // frame << 8 | slot, code, argument (a vehicle double took it)
};

enum Entry : unsigned {
  kHeapInit = 1,
  kAllocSlots,
  kLeaderStart,     // slot
  kLeaderResume,    // slot
  kLeaderUpdate,    // slot
  kSecondStart,     // slot
  kThirdStart,      // slot
  kSecondResume,    // slot
  kThirdResume,     // slot
  kFollowerUpdate,  // slot
  kResetTimers,
  kUpdateTimers,
  kEncounterCheck,
  kLatch,
  kToggle,
  kApplyRiding,
  kRunFrames,  // count, pad words (held << 16 | pressed per frame), states (per frame a
               // 64-byte record: below)
  kRand,       // the C library's next draw
};

// One frame of a scripted run: the three party actors and the vehicle doubles of slots 4 to 7,
// which take their requests (logged) and queue their cylinders; then the toggle and the
// encounter step. Its record: the phases of slots 1 to 3 (s16 at +0), the trail index (+6),
// their x and z (+8), their hidden words (+32), the re-draw countdown (+40), timer 0 (+44), the
// expiry count (+48) and the movement mode (+52), all before the frame loop's steps.
constexpr unsigned kFrameRecordBytes = 64;
constexpr int kVehicleRadius = 24, kVehicleHeight = 40;

}  // namespace worldmap_party_test
