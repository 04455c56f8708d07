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

// The area's files, their buffers and the party's models.
constexpr std::uint32_t kAreaFileSets = 0x8009B584;     // WorldmapArea[20]
constexpr std::uint32_t kAreaIndex = 0x8009C610;        // s32
constexpr std::uint32_t kLoopResult = 0x8009D7CC;       // s32
constexpr std::uint32_t kAreaDataFile = 0x8009D3C4;     // s32, the first of the ten below
constexpr std::uint32_t kAreaFileGlobals[10] = {0x8009D3C4, 0x8009C17C, 0x8009C174, 0x8009CC98,
                                                0x8009D3D0, 0x8009D3C8, 0x8009D800, 0x8009BCC8,
                                                0x8009BCD8, 0x8009BD08};
constexpr std::uint32_t kAreaData = 0x8009C180;         // void*
constexpr std::uint32_t kTerrainImage = 0x8009C59C;     // void*
constexpr std::uint32_t kAreaImage = 0x8009BD20;        // void*
constexpr std::uint32_t kWaveBank = 0x8009C88C;         // void*
constexpr std::uint32_t kMusic = 0x8009C884;            // void*
constexpr std::uint32_t kSoundEffectBank = 0x8006259C;  // void*, the sound driver's
constexpr std::uint32_t kFlightMusic = 0x8009C888;      // void*
constexpr std::uint32_t kBattleMusic = 0x8009C614;      // void*
constexpr std::uint32_t kCharacterModels = 0x8009CD34;  // void*[3]
constexpr std::uint32_t kGearModels = 0x8009BDF8;       // void*[3]
constexpr std::uint32_t kPartyCount = 0x8009C170;       // s32
constexpr std::uint32_t kReadList = 0x8009D3F8;         // FileRequest[16]
constexpr std::uint32_t kAreaLoadCount = 0x8004F304;    // s32, the mode layer's
constexpr std::uint32_t kMusicBuffer = 0x80062648;      // u8[12800], the mode layer's
constexpr std::uint32_t kMusicBufferBytes = 12800;
constexpr std::uint32_t kMusicSeq = 0x80062528;         // s32, the mode layer's
constexpr std::uint32_t kGameDataParty = 0x8006F368;    // u8[3]
constexpr std::uint32_t kGameDataCharacters = 0x8006D8A0;  // CharacterRecord[11], 164 bytes each
constexpr std::uint32_t kCharacterRecordBytes = 164;
constexpr std::uint32_t kCharacterGear = 160;           // u8, 255 for none

// The area's images and palettes.
constexpr std::uint32_t kBackgroundColor = 0x8009BB48;  // u8[3]
constexpr std::uint32_t kTerrainCluts = 0x8009CCB4;     // u16[64]
constexpr std::uint32_t kTerrainTpages = 0x8009CD54;    // u16[7]
constexpr std::uint32_t kAreaImageCluts = 0x8009BCE0;   // u16[16]

// The area data's sections, in the order of the header's words +8 to +36.
constexpr std::uint32_t kSectionGlobals[8] = {0x8009CD48, 0x8009D308, 0x8009BD30, 0x8009C7EC,
                                              0x8009BCC0, 0x8009D784, 0x8009D77C, 0x8009D7C8};
constexpr std::uint32_t kNameTable = 0x8009D784;
constexpr std::uint32_t kEncounterSets = 0x8009D73C;  // void*[16]
constexpr std::uint32_t kArrivalPoints = 0x8009D3F4;
constexpr std::uint32_t kPathTables = 0x8009BD00;

// The texture animations.
constexpr std::uint32_t kTexAnimCount = 0x8009CC9C;
constexpr std::uint32_t kTexAnims = 0x8009D780;
constexpr std::uint32_t kTexAnimSlots = 0x8009A1E8;   // TexAnimSlot[2]
constexpr std::uint32_t kTexAnim2Count = 0x8009CD64;
constexpr std::uint32_t kTexAnims2 = 0x8009D7D0;
constexpr std::uint32_t kTexAnim2Slots = 0x8009A250;  // TexAnimSlot[3]
constexpr std::uint32_t kTexAnimBytes = 12;
constexpr std::uint32_t kTexAnimSlotBytes = 16;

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
