// What the world-map open-map test module and its host share: the entries, the doubles' call
// log with its tags, and the words the doubles answer from.
#pragma once

namespace worldmap_open_map_test {

// The doubles' inputs.
constexpr unsigned kPendingReads = 0x80000E00;   // s32: the pending read count, one less a spin
constexpr unsigned kBusySpins = 0x80000E04;      // s32: spins until the sound driver is idle
constexpr unsigned kQueuedCounts = 0x80000E08;   // s32: the queued list counts, one less a step
constexpr unsigned kWaveBankResult = 0x80000E0C; // u32: what the wave bank's load gives
constexpr unsigned kCreatedSeq = 0x80000E10;     // u32: what the sequence's creation gives
constexpr unsigned kFileSizes = 0x80000E40;      // s32[32]: aligned size of file n
constexpr unsigned kFileSizeCount = 32;
constexpr unsigned kHeapNext = 0x80000F00;       // u32: the next block the heap gives

// The log: a count, then per call its tag and three argument words.
constexpr unsigned kLog = 0x80180000;
constexpr unsigned kLogWords = 4;
constexpr unsigned kLogCapacity = 2048;

enum Entry : unsigned {
  kStart = 1,
  kLeave,
  kOpenMapFrame,
  kSceneFrame,
  kSceneBillboardsFrame,
  kLoadFlying,  // the VECTOR's address
};

// One tag per routine a double stands for, in no particular order.
enum Tag : unsigned {
  kInitDisplay = 1, kMoveImage, kDrawSync, kFadeSavedScreen, kSyncReads, kReadAreaFiles,
  kSpin, kUnpackAreaData, kCullNormals, kStopMusic, kStopAllSeqs, kReleaseSeq, kRidingChanges,
  kUploadAreaImage, kUploadTerrainImage, kObjectsBuild, kReadSoundFiles, kSkyInit,
  kOverlayInit, kBillboardsResolve, kSpriteQueues, kFootprintsAlloc, kCloudsScatter,
  kTexAnimCreate, kTexAnim2Create, kHorizonInit, kEffectsAllocSlots, kLoadWaveBank,
  kSelectDirectory, kTerrainResetAt, kStreamStep, kVSync, kStreamCountQueued, kUpdateGrid,
  kQueueMissing, kStreamDrain, kHeapAlloc, kHeapFree, kAddEffectBank, kCreateSeq, kPlaySeq,
  kRestartSeq, kStartEmitters, kTerrainAllocPackets, kEffectsAllocQuads, kCloudsAllocQuads,
  kBillboardsAllocQuads, kEncounterReset, kLoadPalette,
  kSeqFade, kStopAllEffects, kRemoveEffectBank, kSpriteDestroy, kWindowClose, kObjectsFree,
  kBillboardsFreeQuads, kSpriteFreeQueues, kCloudsFree, kCloudsFreeQuads, kFootprintsFree,
  kTexAnimFree, kTexAnim2Free, kEffectsFreeSlots, kEffectsFreeQuads, kTerrainFreeBlocks,
  kLookAt, kFromAngles, kRunEmitters, kDrawParticles, kSpriteDraw, kSpriteViewMatrix,
  kSpriteFacing, kSpriteTick, kBillboardsDraw, kFootprintsDraw, kObjectsDraw, kWrapOrigin,
  kWaitForSlot, kLoadNewEdges, kClassifyBlocks, kTerrainDraw, kHorizonDraw, kSkyDraw,
  kCloudsDraw, kOverlayDraw, kFileSize,
};

}  // namespace worldmap_open_map_test
