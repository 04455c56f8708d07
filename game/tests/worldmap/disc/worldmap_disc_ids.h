// The world-map disc test module's entries and cells, shared by the module and its host. The
// system entries are numbered as the CD modules number theirs, so that the CD suite's runner
// boots the module.
#pragma once

namespace worldmap_disc_test {

using word = unsigned;

enum SystemEntry : word {
  kCdInitEntry = 4,
  kSelectDirectoryEntry = 17,
  kReadRawSectorsEntry = 28,  // sector, destination, bytes
  kSyncReadsEntry = 29,
  kSetModeEntry = 33,
  kHeapInitEntry = 39,
};

enum Entry : word {
  kInitDigests = 100,
  kStreamSetUp,  // as the world map's main routine sets the stream up
  kResetAt,      // the terrain reset at the player position, then the area start's wait
  kMove,         // dx, dz: the frame's terrain steps for a camera move; the crossed edges
  kDrain,
  kCountQueued,
  kFreeBlocks,
  kResetAndDrain,  // the blocks released, the reset, every list read
  // The area's images; the area's files, data and animations are the area entries
  // (worldmap_area_ids.h).
  kGraphicsReset,  // ResetGraph (0)
  kTerrainUploadImage,
  kUploadAreaImage,
  kPlaceImages,  // terrain bytes, area bytes: new blocks for the packed images, as read
};

// Cells of the module's world.
constexpr word kCamera = 0x80000F40;  // VECTOR: the camera target kMove keeps wrapped
constexpr word kFrames = 0x80000F50;  // vertical blanks waited for
// The heap's first block reaches past the world map's globals, as the overlay lies below it.
constexpr word kOverlayEnd = 0x8009E000;

}  // namespace worldmap_disc_test
