#pragma once

// Where the field keeps what its tests set up and read: the event interpreter's globals, the
// field globals around it, and the offsets of the records (actor, descriptor, script slot,
// trigger zone), as console addresses.

#include <cstdint>

namespace qel_testkit::field::layout {

// The event interpreter's globals.
constexpr std::uint32_t kEventPackage = 0x800ADBF8;
constexpr std::uint32_t kEventActorCount = 0x800ADBFC;
constexpr std::uint32_t kEventBytecode = 0x800ADC00;
constexpr std::uint32_t kEventBatchLimit = 0x800AFC7C;
constexpr std::uint32_t kEventYieldRequested = 0x800B00C0;
constexpr std::uint32_t kEventYieldEndsRun = 0x800AFFEC;
constexpr std::uint32_t kEventRunsPerFrame = 0x800ADB1C;
constexpr std::uint32_t kCurrentEventActor = 0x800B0078;
constexpr std::uint32_t kCurrentEventActorIndex = 0x800AFD1C;
constexpr std::uint32_t kCurrentEventDescriptor = 0x800B06B8;
constexpr std::uint32_t kEventVariables = 0x800C3A68;

// Field globals the interpreter reads or writes.
constexpr std::uint32_t kMonitorAbsent = 0x800C268C;
constexpr std::uint32_t kMovieMode = 0x800ADB74;
constexpr std::uint32_t kPlayerControlPolled = 0x800ADB68;
constexpr std::uint32_t kDialoguePassOpenCount = 0x800C4268;
constexpr std::uint32_t kTriggerZones = 0x800ADBF4;
constexpr std::uint32_t kBattleNotRequested = 0x800ADBDC;
constexpr std::uint32_t kScriptedBattleNotRequested = 0x800ADBE0;
constexpr std::uint32_t kWorldmapExitNotRequested = 0x800ADBE4;
constexpr std::uint32_t kMapChangeNotRequested = 0x800ADBEC;
constexpr std::uint32_t kModePartyActors = 0x8005A444;
constexpr std::uint32_t kWorkEncounterInhibition = 0x800B2176;
constexpr std::uint32_t kWorkPartyProcessingMode = 0x800B21CC;
constexpr std::uint32_t kWorkScriptControl = 0x800B21D0;
constexpr std::uint32_t kWorkControlled = 0x800B226C;
constexpr std::uint32_t kViewFlags = 0x800AF9D8;
constexpr std::uint32_t kViewDescriptors = 0x800AFB10;

// FieldComponents (`field_view.components`): the walk-mesh members.
constexpr std::uint32_t kViewComponents = 0x800AFB0C;
constexpr std::uint32_t kCollision = 0x800AFB18;
constexpr std::uint32_t kCollisionAttributes = 0x800AFB20;
constexpr std::uint32_t kCollisionTriangles = 0x800AFB24;  // pointer[4]
constexpr std::uint32_t kCollisionVertices = 0x800AFB34;   // pointer[4]
constexpr std::uint32_t kTriangleCounts = 0x800AFB44;      // s32[4]
constexpr std::uint32_t kLayerCount = 0x800AFB54;          // s16
constexpr std::uint32_t kTriangleSize = 14;
constexpr std::uint32_t kVertexSize = 8;

// FieldWork members the host's field snapshot reads, and the map number beside them.
constexpr std::uint32_t kWork = 0x800B2078;
constexpr std::uint32_t kWorkOpenWindows = 0x800B2174;    // u16
constexpr std::uint32_t kWorkRandomWindow = 0x800B2294;   // s32; period and count follow
constexpr std::uint32_t kWorkRandomSteps = 0x800B22A0;    // u16[32]
constexpr std::uint32_t kWorkHalfTurn = 0x800B2354;       // u16
constexpr std::uint32_t kModeFieldMapId = 0x8004F34C;     // s32
// The layer models' members: their count, image shifts, light and colour matrices (MATRIX, 3 x 3
// s16 row-major), back colour and the three light emitters (actor, start and end colours of
// four words each, range, position of four words); the panorama's depth in the scene tables.
constexpr std::uint32_t kWorkPanoramaDepth = 0x800B21D4;       // s16
constexpr std::uint32_t kWorkLayerLightMatrix = 0x800B221C;    // MATRIX
constexpr std::uint32_t kWorkLayerColorMatrix = 0x800B223C;    // MATRIX
constexpr std::uint32_t kWorkLayerBackColor = 0x800B225C;      // u8[3]
constexpr std::uint32_t kWorkLayerImageShifts = 0x800B225F;    // u8[4]
constexpr std::uint32_t kWorkLayerModelCount = 0x800B2264;     // s32
constexpr std::uint32_t kWorkEmitterDescriptor = 0x800B22E2;   // s16[3]
constexpr std::uint32_t kWorkEmitterStartColors = 0x800B22E8;  // s16[3][4]
constexpr std::uint32_t kWorkEmitterEndColors = 0x800B2300;    // s16[3][4]
constexpr std::uint32_t kWorkEmitterRanges = 0x800B2318;       // s32[3]
constexpr std::uint32_t kWorkEmitterPosition = 0x800B2324;     // s16[3][4]

// Field globals of the actors' motion.
constexpr std::uint32_t kUpdateRan = 0x800ADC0C;
constexpr std::uint32_t kGroundOverrideEnabled = 0x800ADB98;
constexpr std::uint32_t kPadPort0AllowedMask = 0x800ADB00;  // u16
constexpr std::uint32_t kPadPort0Held = 0x800AFE9C;         // u16
constexpr std::uint32_t kCameraCutTimer = 0x800ADC18;
constexpr std::uint32_t kLayerNextIndex = 0x800AF858;
constexpr std::uint32_t kTerrainPushAngles = 0x800ADFA8;  // u16[8]
constexpr std::uint32_t kTerrainPushSpeeds = 0x800ADFC4;  // s16[4]
constexpr std::uint32_t kModeFieldLastMovedActor = 0x80065B08;
constexpr std::uint32_t kGearModelActors = 0x801E8670;  // pointer[10]
constexpr std::uint32_t kGearRootMotionX = 0x128;
constexpr std::uint32_t kGearRootMotionZ = 0x130;
constexpr std::uint32_t kWorkTerrainAngle = 0x800B2178;
constexpr std::uint32_t kWorkScale = 0x800B218C;
constexpr std::uint32_t kWorkForcedPosition = 0x800B21CF;
constexpr std::uint32_t kWorkJumpMode = 0x800B2344;
constexpr std::uint32_t kWorkAnimationMode = 0x800B2346;

// The field camera: `field_view` (camera members in records.h's ViewRecord), the FieldWork
// members it reads and writes, and its globals.
constexpr std::uint32_t kView = 0x800AF880;
constexpr std::uint32_t kWorkCameraCounter = 0x800B21D8;     // s32
constexpr std::uint32_t kWorkCameraFloorFixed = 0x800B21CD;  // u8
constexpr std::uint32_t kWorkCameraActor = 0x800B233E;       // u16
constexpr std::uint32_t kWorkSharedTurnRate = 0x800B21B4;    // s16
constexpr std::uint32_t kWorkSpriteAngles = 0x800B2184;      // SVECTOR
constexpr std::uint32_t kCameraNextView = 0x800AF85C;        // MATRIX
constexpr std::uint32_t kCameraSettleFrames = 0x800ADBAC;
constexpr std::uint32_t kCameraReleaseFrames = 0x800ADBB0;
constexpr std::uint32_t kCameraTargetAtEdge = 0x800ADBA8;
constexpr std::uint32_t kCameraPitch = 0x800B00B4;
constexpr std::uint32_t kSpriteViewMatrix = 0x800AFC30;  // MATRIX
constexpr std::uint32_t kCharactersHidden = 0x800ADB05;  // u8

// The game flags, pad words, input and random seed the scripts use.
constexpr std::uint32_t kGameCurrentData = 0x8005A39C;  // GameData*
constexpr std::uint32_t kGameDataJoined = 7472;         // u16, the game flags
constexpr std::uint32_t kPlayRecordButtons = 0x800AFC6C;
constexpr std::uint32_t kWorkInputMask = 0x800B217A;
constexpr std::uint32_t kWorkUnreadHalfwords = 0x800B21A0;
constexpr std::uint32_t kPadUnreadByte = 0x8005938C;
constexpr std::uint32_t kRandSeed = 0x8005A1FC;

// FieldDescriptor.
constexpr std::uint32_t kDescriptorSize = 92;
constexpr std::uint32_t kDescriptorMatrix = 12;     // MATRIX
constexpr std::uint32_t kDescriptorTransform = 44;  // MATRIX
constexpr std::uint32_t kDescriptorActor = 76;
constexpr std::uint32_t kDescriptorRotation = 80;  // SVECTOR
constexpr std::uint32_t kDescriptorFlags = 88;
constexpr std::uint16_t kDescriptorScriptRuns = 0x0100;  // one of bits 8-11
constexpr std::uint16_t kDescriptorHasList = 0x2000;

// FieldActor.
constexpr std::uint32_t kActorSize = 312;
constexpr std::uint32_t kActorFlags = 0;
constexpr std::uint32_t kActorLayerFlags = 4;
constexpr std::uint32_t kActorHeight = 26;
constexpr std::uint32_t kActorPosition = 32;
constexpr std::uint32_t kActorCallStack = 120;
constexpr std::uint32_t kActorWindowLayout = 132;
constexpr std::uint32_t kActorSlots = 140;
constexpr std::uint32_t kActorPc = 204;
constexpr std::uint32_t kActorSlot = 206;
constexpr std::uint32_t kActorRequestSlot = 207;
constexpr std::uint32_t kActorList = 280;  // s32*, 32 entries
constexpr std::uint32_t kActorState = 300;
constexpr std::uint32_t kActorCallDepthShift = 6;

// ScriptSlot (8 bytes) and the fields of its word.
constexpr std::uint32_t kSlotSize = 8;
constexpr std::uint32_t kSlotResumePc = 0;
constexpr std::uint32_t kSlotCountdown = 2;
constexpr std::uint32_t kSlotTag = 3;
constexpr std::uint32_t kSlotWord = 4;
constexpr std::uint32_t kSlotRequestStateShift = 16;
constexpr std::uint32_t kSlotPriorityShift = 18;
constexpr std::uint32_t kSlotReserved = 1u << 22;
// A cleared slot: no pc, no tag, value 0xFFFF, free.
constexpr std::uint16_t kSlotClearedPc = 0xFFFF;
constexpr std::uint8_t kSlotClearedTag = 255;
constexpr std::uint32_t kSlotClearedWord = 0xFFFF | 15u << kSlotPriorityShift;

// Zone: four corners of three s16 (x, y, z).
constexpr std::uint32_t kZoneSize = 24;

}  // namespace qel_testkit::field::layout
