// What the world-map open-map test module and its host share: the entries, the doubles' call
// log with its tags, and the words the doubles answer from.
#pragma once

#include "tests/worldmap/shared/worldmap_start_leave_ids.h"

namespace worldmap_open_map_test {

using namespace worldmap_start_leave;

// The doubles' inputs.
constexpr unsigned kBusySpins = 0x80000E04;  // s32: spins until the sound driver is idle
constexpr unsigned kFileSizes = 0x80000E40;  // s32[32]: aligned size of file n
constexpr unsigned kFileSizeCount = 32;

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

// One tag per routine a suite's own double stands for, after the shared doubles'.
enum Tag : unsigned {
  kMoveImage = worldmap_start_leave::kStartLeaveTagsEnd,
  kFadeSavedScreen,
  kReadAreaFiles,
  kSpin,
  kStopAllSeqs,
  kReleaseSeq,
  kRidingChanges,
  kReadSoundFiles,
  kOverlayInit,
  kSpriteQueues,
  kFootprintsAlloc,
  kUpdateGrid,
  kQueueMissing,
  kStreamDrain,
  kRestartSeq,
  kStartEmitters,
  kLoadPalette,
  kSpriteDestroy,
  kWindowClose,
  kSpriteFreeQueues,
  kFootprintsFree,
  kFromAngles,
  kRunEmitters,
  kDrawParticles,
  kSpriteDraw,
  kSpriteViewMatrix,
  kSpriteFacing,
  kSpriteTick,
  kBillboardsDraw,
  kFootprintsDraw,
  kObjectsDraw,
  kWrapOrigin,
  kWaitForSlot,
  kLoadNewEdges,
  kClassifyBlocks,
  kTerrainDraw,
  kHorizonDraw,
  kSkyDraw,
  kCloudsDraw,
  kOverlayDraw,
  kFileSize
};

}  // namespace worldmap_open_map_test
