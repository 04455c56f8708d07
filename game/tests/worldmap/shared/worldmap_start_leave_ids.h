// What the logging doubles of the world map's start and leave routines (the open map's and the
// scenes') and their hosts share: the words the doubles answer from and the tags of their calls.
// A suite's own tags follow kStartLeaveTagsEnd.
#pragma once

namespace worldmap_start_leave {

// The doubles' inputs.
constexpr unsigned kPendingReads = 0x80000E00;    // s32: the pending read count, one less a spin
constexpr unsigned kQueuedCounts = 0x80000E08;    // s32: the queued counts, one less a step
constexpr unsigned kWaveBankResult = 0x80000E0C;  // u32: what the wave bank's load gives
constexpr unsigned kCreatedSeq = 0x80000E10;      // u32: what the sequence's creation gives
constexpr unsigned kHeapNext = 0x80000F00;        // u32: the next block the heap gives

// One tag per routine a double stands for, in no particular order.
enum Tag : unsigned {
  kInitDisplay = 1,
  kDrawSync,
  kSyncReads,
  kUnpackAreaData,
  kCullNormals,
  kStopMusic,
  kUploadAreaImage,
  kUploadTerrainImage,
  kObjectsBuild,
  kSkyInit,
  kBillboardsResolve,
  kCloudsScatter,
  kTexAnimCreate,
  kTexAnim2Create,
  kHorizonInit,
  kEffectsAllocSlots,
  kLoadWaveBank,
  kSelectDirectory,
  kTerrainResetAt,
  kStreamStep,
  kVSync,
  kStreamCountQueued,
  kAddEffectBank,
  kCreateSeq,
  kPlaySeq,
  kTerrainAllocPackets,
  kEffectsAllocQuads,
  kCloudsAllocQuads,
  kBillboardsAllocQuads,
  kEncounterReset,
  kSeqFade,
  kStopAllEffects,
  kRemoveEffectBank,
  kObjectsFree,
  kBillboardsFreeQuads,
  kCloudsFree,
  kCloudsFreeQuads,
  kTexAnimFree,
  kTexAnim2Free,
  kEffectsFreeSlots,
  kEffectsFreeQuads,
  kTerrainFreeBlocks,
  kLookAt,
  kHeapAlloc,
  kHeapFree,
  kStartLeaveTagsEnd
};

}  // namespace worldmap_start_leave
