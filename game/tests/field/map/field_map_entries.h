// The field map test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_map_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kLoad,  // field_load_from_bundle
  kLayerLoad,
  kLayerStart,
  kLoadTimAt,  // tim, x, y, palette x, palette y, palette w, palette h
  kTextPalette,
  kStreamStart,
  kStreamStop,
  kActorReset,      // index
  kCreateSprite,    // index, slot, resource, kind, bank, source, deferred
  kSpriteDone,      // sprite
  kStartAnimation,  // sprite, animation, descriptor
  kRefreshBounds,
  kMorphWord,
  kSpriteColor,  // sprite, colour
  kStep,         // one step of the interpreter: the handler of the opcode at the current pc
  kAlloc,        // size, policy: a heap block
  kSync,
  kCpuTimeMark,  // field_debug_mark_cpu_time
};

constexpr unsigned kArguments = 0x80042000;  // u32[10]
// What the doubles were called with: a count, then per call a tag and six arguments.
constexpr unsigned kCalls = 0x80038000;
constexpr unsigned kCallCapacity = 600;
constexpr unsigned kCallWords = 7;
enum CallTag : unsigned {
  kCallRelocateGroup = 1,
  kCallAllocPackets,
  kCallBuildPackets,
  kCallStartMorph,
  kCallTrimGroup,
  kCallSetLight,
  kCallLoadLightMatrix,
  kCallUploadSpriteImages,
  kCallAllocQueues,
  kCallPartColor,
  kCallSpriteCreate,
  kCallSpriteDestroy,
  kCallReallocParts,
  kCallVmTick,
  kCallCompletion,
  kCallSpriteAnimation,
  kCallSetDirection,
  kCallSetFacing,
  kCallGearInit,
  kCallGearCreate,
  kCallGearEntry,
  kCallStorePartyMembers,
  kCallPlaceParty,
  kCallCompassQuad,
  kCallMusicWait,
  kCallSyncAndFlush,
  kCallRestoreRecords,
  kCallRestoreAfterLayers,
  kCallSyncActorPosition,
  kCallPortraitSlots,
  kCallBrightenStrip,
  kCallCreateRing,
  kCallStartImageLoad,
  kCallSyncReads,
  kCallSelectDirectory,
  kCallAlignedSize,
  kCallReadFileList,
};
// Cells the doubles answer from: the aligned size of every file, the channel count of a new
// morph, the sequencer state a sprite tick leaves, the image record new sprites get, the
// four gear-model actor records the animator double points at.
constexpr unsigned kFileSize = 0x80041800;
constexpr unsigned kMorphChannelCount = 0x80041804;
constexpr unsigned kTickState = 0x80041808;
constexpr unsigned kSpriteImage = 0x8004180C;
constexpr unsigned kGearActorRecords = 0x80041900;  // four 32-byte records the doubles point at
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0x700;

}  // namespace field_map_test
