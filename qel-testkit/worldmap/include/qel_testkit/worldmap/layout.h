#pragma once

// Where the world map keeps what its tests set up and read, as console addresses: the area and
// its terrain block grid, the read stream, and the sizes of their records.

#include <cstdint>

namespace qel_testkit::worldmap::layout {

// The area and the terrain block grid.
constexpr std::uint32_t kAreaBlocksX = 0x8009D160;      // s32
constexpr std::uint32_t kAreaBlocksZ = 0x8009D2B4;      // s32
constexpr std::uint32_t kTerrainBlocks = 0x8009C184;    // u32[256], buffer addresses
constexpr std::uint32_t kTerrainGrid = 0x8009D570;      // s16[81]
constexpr std::uint32_t kPreviousGrid = 0x8009D318;     // s16[81]
constexpr std::uint32_t kTerrainOrigin = 0x8009BBB4;    // VECTOR
constexpr std::uint32_t kCameraBlockCell = 0x8009C838;  // SVECTOR
constexpr std::uint32_t kCrossedEdges = 0x8009D558;     // s16
constexpr std::uint32_t kRowFile = 0x8009BCD8;          // s32
constexpr std::uint32_t kColumnFile = 0x8009BD08;       // s32
constexpr std::uint32_t kPlayerPosition = 0x8009C5AC;   // VECTOR
constexpr std::uint32_t kTerrainMatrix = 0x8009D534;    // MATRIX
constexpr std::uint32_t kWavePhaseX = 0x8009C5BC;       // s32
constexpr std::uint32_t kWavePhaseZ = 0x8009C618;       // s32

// The read stream.
constexpr std::uint32_t kDiscBuffer = 0x8009BE08;
constexpr std::uint32_t kHostBuffer = 0x8009D3C0;
constexpr std::uint32_t kDiscLists = 0x8009D788;  // u32[16]
constexpr std::uint32_t kHostLists = 0x8009C624;  // u32[16]
constexpr std::uint32_t kWriteSlot = 0x8009BE44;
constexpr std::uint32_t kReadSlot = 0x8009BCB8;
constexpr std::uint32_t kRequestCount = 0x8009D808;
constexpr std::uint32_t kStreamState = 0x8009CD44;
constexpr std::uint32_t kNextRequest = 0x8009D3BC;
constexpr std::uint32_t kWantedSector = 0x8009D614;
constexpr std::uint32_t kDriveSector = 0x8009D7F4;
constexpr std::uint32_t kSectorsLeft = 0x8009D56C;
constexpr std::uint32_t kBytesLeft = 0x8009CEB8;
constexpr std::uint32_t kDestination = 0x8009C590;
constexpr std::uint32_t kSeekPosition = 0x8009CEBC;  // CdlLOC
constexpr std::uint32_t kSectorHeader = 0x8009BCCC;  // s32[3]
constexpr std::uint32_t kDrainBuffer = 0x8009D7D4;
constexpr std::uint32_t kStreamWait = 0x8009BD2C;
constexpr std::uint32_t kReadErrorCount = 0x8009CCA0;
constexpr std::uint32_t kStatusErrorCount = 0x8009CCA8;

// The placed objects, the actor slots, and the scratchpad words the terrain probe, the mesh
// tests, the ground effects and the matrix angles leave for their callers.
constexpr std::uint32_t kObjects = 0x8009C620;             // SceneObject*
constexpr std::uint32_t kActorSlots = 0x8009BE24;          // WorldmapActor*
constexpr std::uint32_t kProbeBlockingPoint = 0x1F800000;  // VECTOR
constexpr std::uint32_t kProbeTarget = 0x1F800010;         // VECTOR
constexpr std::uint32_t kProbeFirstPoint = 0x1F800020;     // VECTOR
constexpr std::uint32_t kProbeSecondPoint = 0x1F800030;    // VECTOR
constexpr std::uint32_t kMeshProbePoint = 0x1F800060;      // VECTOR
constexpr std::uint32_t kMeshPlaneY = 0x1F800074;          // s32
constexpr std::uint32_t kEmitterPosition = 0x1F8000A0;     // SVECTOR
constexpr std::uint32_t kEmitterAngles = 0x1F8000A8;       // SVECTOR
constexpr std::uint32_t kAnglesWork = 0x1F8000F0;          // MATRIX x 3, 32 bytes apart
constexpr std::uint32_t kActorSlotCount = 64;
constexpr std::uint32_t kActorBytes = 128;
constexpr std::uint32_t kSceneObjectBytes = 84;

// The CD file system's host-file name table (neither 0 nor -1 in host-file mode).
constexpr std::uint32_t kPcFileNames = 0x8004FE48;

// Records and lists.
constexpr std::uint32_t kGridCells = 81;
constexpr std::uint32_t kBlockTableEntries = 256;
constexpr std::uint32_t kListSlots = 16;
constexpr std::uint32_t kListEntries = 88;
constexpr std::uint32_t kDiscEntryBytes = 12;
constexpr std::uint32_t kHostEntryBytes = 16;
constexpr std::uint32_t kDiscListBytes = 1056;
constexpr std::uint32_t kHostListBytes = 1408;
constexpr std::uint32_t kDiscBufferBytes = 0x4200;
constexpr std::uint32_t kHostBufferBytes = 0x5800;
constexpr std::uint32_t kDrainBufferBytes = 2048;
constexpr std::int32_t kBlockSpan = 0x800000;  // one block, 20.12

// The reader's states.
enum StreamState : std::int32_t {
  kIdle = 0,
  kSeeking = 1,
  kReading = 2,
  kPausing = 3,
  kSettling = 4,
  kDone = 5,
  kLidOpen = 10,
  kRecoverTracks = 11,
  kRecoverPause = 12,
};

}  // namespace qel_testkit::worldmap::layout
