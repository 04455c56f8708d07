// The sprite test module's entries and the cells its doubles use; shared by the module and the
// host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace sprite_test {

enum Entry : unsigned {
  kHeapInit = 1,
  kCreate,                 // resource, palette x, palette y, texture x, texture y
  kConstruct,              // sprite, resource, palette x, palette y, texture x, texture y
  kDestroy,                // sprite
  kResetDefaults,          // sprite
  kResetRenderer,          // renderer
  kAttachInlineStorage,    // sprite
  kAllocSequencerBuffer,   // sprite, count
  kAllocGroupEntries,      // sprite
  kClearGroupEntries,      // sprite
  kReallocParts,           // sprite
  kGetPartCount,           // frame table
  kSetScale,               // sprite, scale
  kSetVector,              // address, x, y, z
  kSetSvector,             // address, x, y, z
  kResolveResource,        // image, resource, texture word, palette word
  kBindResource,           // sprite, resource
  kIsCellDirectory,        // frame table
  kGetHeaderKind,          // entry
  kApplyAnimationHeader,   // sprite, entry
  kStartAnimation,         // sprite, animation
  kSetAlternateResource,   // sprite, resource
  kSetCompletionCallback,  // sprite, callback
  kSetDirection,           // sprite, direction
  kUpdateVelocity,         // sprite
  kScaleByRate,            // sprite, value
  kMove,                   // sprite
  kMoveVertically,         // sprite
  kGetGroundDirection,     // point, origin
  kRequestFrame,           // sprite, frame
  kShowIndexedFrame,       // sprite
  kBuildPendingFrames,
  kRemovePending,  // sprite
  kClearPendingList,
  kSetFacing,           // sprite, direction
  kRebuildOrientation,  // sprite
  kUpdateOrientation,   // sprite
  kTick,                // sprite
  kResolveVariable,     // sprite, operand address
  kPushByte,            // sprite, value
  kPopByte,             // sprite
  kPushThreeBytes,      // sprite, value
  kPopThreeBytes,       // sprite
  kFrame,               // first sprite, count, stride, direction: a facing change and a tick each
  kNothing,
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
// What the doubles of routines not built yet were called with: a count, then per call a tag and
// three arguments.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallCapacity = 200;
enum CallTag : unsigned {
  kCallBuildFrame = 1,  // sprite, frame, image
  kCallGeneric,         // sprite, opcode, operand address
  kCallBattleRun,       // sprite
  kCallGround,          // sprite
  kCallCallback,        // sprite
};
// The animation the callback double starts on its sprite; negative ones are not started
// (-0x8000: none).
constexpr unsigned kCallbackAnimation = 0x80041000;
constexpr int kCallbackStartsNothing = -0x8000;
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041100;
constexpr unsigned kConsoleText = 0x80041104;
constexpr unsigned kConsoleCapacity = 0x100;
// The completion callback's code address: a row of dispatcher 11 without a code check, whose
// routine the module's double stands for.
constexpr unsigned kCallbackAddress = 0x8001D19C;

}  // namespace sprite_test
