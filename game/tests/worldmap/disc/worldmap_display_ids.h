// The world-map disc test module's entries and cells for the display buffers, the layers' quad
// buffers, the saved-screen fade, the sky, the horizon and the screen fade, shared by the module
// and its host; numbered apart from the module's other entries.
#pragma once

namespace worldmap_display_test {

using word = unsigned;

enum Entry : word {
  kFirstDisplayEntry = 300,
  kDisplaySetUp = kFirstDisplayEntry,  // the graphics reset, the display on, both tables placed
  kInitDisplay,
  kCloudsAlloc,
  kCloudsFree,
  kBillboardsAlloc,
  kBillboardsFree,
  kEffectsAlloc,
  kEffectsFree,
  kLoadPicture,  // rect, pixels: LoadImage and its wait
  kSaveScreen,   // the picture at (0, 0) copied to (704, 256) and waited for, as the callers do
  kFadeSaved,    // frames, level, step; the blend at kArgs
  kSkyInit,
  kSkyDraw,
  kHorizonInit,
  kHorizonDraw,
  kFadeStart,    // slot
  kFadeUpdate,   // slot
  kClearTable,   // the current buffer's table cleared
  kDrawBuffer,   // buffer: its environment applied, its table drawn and waited for
  kShow,         // buffer: its display environment applied
  kFrameLayers,  // frames: the sky, the horizon and the screen fade (slot 0) that many times
};

// Cells of the module's world.
constexpr word kArgs = 0x80000F80;            // 4 words
constexpr word kOrderingTables = 0x80002000;  // two tables of 1,024 entries
constexpr word kTableBytes = 4096;
constexpr word kActorTable = 0x80004000;  // the actor slots the screen fade reads
constexpr word kActorTableBytes = 8192;
constexpr word kPicture = 0x80006000;  // pixels handed to kLoadPicture
constexpr word kPictureBytes = 0xA000;
constexpr word kHeapLog = 0x80001000;  // the heap's calls: {tag, a, b, c}
constexpr word kHeapLogWords = 4;
constexpr word kHeapLogCapacity = 240;

enum Tag : word {
  kHeapAlloc = 1,  // size, placement, block
  kHeapFree,       // block
};

}  // namespace worldmap_display_test
