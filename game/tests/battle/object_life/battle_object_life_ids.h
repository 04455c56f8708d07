// What the battle object life test module and its host share: the entries, the argument words,
// the doubles' call log and the words the host sets to steer the doubles.
#pragma once

namespace battle_object_life_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[20]

// The doubles' log: a count, then records of a tag and seven words.
constexpr unsigned kLog = 0x80001000;
constexpr unsigned kLogRecordWords = 8;
constexpr unsigned kLogCapacity = 120;

// Words the host sets.
constexpr unsigned kActiveTasks = 0x80000F80;        // s32: what the task count double gives
constexpr unsigned kPendingReads = 0x80000F84;       // s32: reads still queued
constexpr unsigned kFrameCatchUp = 0x80000F88;       // s32: the frame double's catch-up count
constexpr unsigned kFrames = 0x80000F8C;             // u32: frames the frame double has run
constexpr unsigned kSelectedDirectory = 0x80000F90;  // u32[2]
constexpr unsigned kDiscFiles = 0x80000FA0;          // DiscFile[8]: number, address, size
constexpr unsigned kDiscFileCount = 8;
constexpr unsigned kBankList = 0x80000F40;  // u32[8]: the registered effect banks
constexpr unsigned kBankListCapacity = 8;
constexpr unsigned kReadFrames = 0x80000F60;   // s32: frames a started read stays pending
constexpr unsigned kSoundBankId = 0x80000F64;  // u32: what the sound bank id double gives

enum Tag : unsigned {
  kTagImageList = 1,    // list, mode a, x, y, mode b, x b, y b
  kTagBankAdded,        // bank
  kTagBankRemoved,      // bank
  kTagSelectDirectory,  // group, entry
  kTagReadFile,         // file, destination
  kTagStopRead,
  kTagResolveResource,  // image, resource, texture word, palette word
  kTagCameraMode,       // mode
  kTagReleaseChannels,  // pool
  kTagSoundBankId,      // object, selector
  kTagSlideVolume,      // effect, volume, frames
  kTagShowResults,
};

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,            // size
  kHeapFree,             // block
  kHeapQuiet,            // flag
  kCreateObject,         // index, flags, script file, model file, x, y, palette y
  kCreateFromFiles,      // index, x, y, palette y
  kResetObject,          // object, scripts, animations
  kFreeObject,           // index
  kFreeObjectExtra,      // object
  kFreeExtraDispatched,  // object: through the dispatch row
  kSetDrawing,           // on
  kObjectHeight,         // index
  kObjectRadius,         // index
  kWaitIdle,
  kStartScript,         // object, source, pool, script
  kRunScript,           // object, pool, done flags, steps, catch-up
  kStartObjectScript,   // index, mask, script
  kStartOnOwnStack,     // index, mask, script
  kStartSlotOwnScript,  // index, mask, script
  kResolveTarget,       // object, code, mask out
  kMarkEventThread,     // thread
  kRunFrames,           // count
  kCreatePool,          // pool, count
  kRelocate,            // table
  kHeapFreeBytes,       // coalesces the heap
  kBenchFrame,          // script, done flags: every object's script from there, one run each
  kSquareRoot,          // value: the geometry library's, for the expected distances
  kArcTangent,          // y, x: the geometry library's angle, for the expected headings
  kReleaseChannels,     // pool: the camera channels' entries back into it
};

}  // namespace battle_object_life_test
