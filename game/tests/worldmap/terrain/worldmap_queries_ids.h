// The world-map terrain test module's entries and cells for the terrain queries, the move probe,
// the mesh faces, the actor slots, the ground steps and the heading functions, shared by the
// module and its host (the module's other entries are in worldmap_terrain_ids.h).
#pragma once

namespace worldmap_queries_test {

using word = unsigned;

enum Entry : word {
  kGetCell = 100,     // x, z
  kGetAttribute,      // position
  kGetLayer,          // position
  kCanEnter,          // mode, layer
  kGetHeight,         // x, z
  kGetNormal,         // normal, x, z
  kGetWaveHeight,     // x, z
  kSetHeightOnPlane,  // point, plane point, normal
  kProbeSlide,        // position, direction, slide; step and mode at kProbeArgs
  kStepNegX,          // position, direction, mode
  kStepPlusX,
  kStepNegZ,
  kStepPlusZ,
  kMeshCrossed,  // object, face
  kMeshProject,  // object, face
  kQueryBatch,   // count, inputs, outputs: every query of each QueryInput
  kAllocSlots,
  kFreeSlots,
  kSpawn,           // start, update
  kSetKind,         // start, slot
  kRequest,         // slot, code
  kRunAll,          // frames: that many passes
  kCreateSprite,    // resource
  kStepToTarget,    // actor
  kEmitOnLayer3,    // group, actor
  kHeadingTo,       // from, to, direction; the heading's address at kProbeArgs
  kGroundDistance,  // a, b
  kOrient,          // reference, out, direction
  kMatrixAngles,    // matrix, angles
  kBenchProbe,      // count, inputs: probes and heights, nothing kept
  kFollowStart,     // slot
  kFollowUpdate,    // slot
  kOrbitStart,      // slot
  kOrbitUpdate,     // slot
  kPickPitch,       // current, pitches, margins
  kPlaceOrbit,      // distance, angles
  kBuildFromAngles,
  kBuildLookAt,
  kEaseAngle,         // actor
  kEaseDistance,      // actor
  kEasePosition,      // actor
  kViewCenterStart,   // slot
  kViewCenterUpdate,  // slot
  kAllocPackets,
  kCullNormals,
  kClassifyQuad,  // c0, c1, c2; c3 at kProbeArgs
  kClassifyBlocks,
  kDrawTerrain,   // ot, packets
  kDrawQuarter,   // cells, ot, packet; origin at kProbeArgs
  kBenchTerrain,  // frames, ot, packets: the window classified and drawn each frame
};

// Cells of the tests' own, inside the terrain suite's scratch.
constexpr word kProbeArgs = 0x80002A40;     // 2 words
constexpr word kQueryInputs = 0x80003000;   // QueryInput[kBatch]
constexpr word kQueryOutputs = 0x80017000;  // QueryOutput[kBatch]
constexpr word kBatch = 2000;
constexpr word kBlocks = 0x80040000;  // an area's blocks, 1,808 bytes apart
constexpr word kMaxBlocks = 20;
constexpr word kRecords = 0x80050000;  // the tests' vectors, objects and meshes
constexpr word kSpriteResources = 0x80060000;
constexpr word kStartResults = 0x8006C000;   // u32[64]: what the start double returns, by slot
constexpr word kUpdateResults = 0x8006C100;  // u32[64]: the update double's
constexpr word kActions = 0x8006C200;        // {kind, a, b, 0}[64]: done once by either double
constexpr word kActionBytes = 16;

// The actor doubles' routines, at their rows' console code addresses.
constexpr word kStartRoutine = 0x8008A2C8;   // logs, acts, returns its slot's start result
constexpr word kUpdateRoutine = 0x8008A72C;  // logs, acts, returns its slot's update result
constexpr word kTrivialUpdate = 0x8008B644;  // returns 1

// What a double does once in its call, before it returns: {kind, a, b, 0}.
enum ActionKind : word {
  kNoAction = 0,
  kSpawnAction,    // worldmap_actor_spawn(a, b)
  kRequestAction,  // worldmap_actor_request(a, b)
  kWriteState,     // its own slot's state = a
  kWriteWait,      // its own slot's wait = a
};

// Tags of the doubles' calls in the suite's log (four words: tag and three arguments).
enum Tag : word {
  kStartCalled = 20,  // slot, state, request
  kUpdateCalled,      // slot, state, request
  kEmittersStarted,   // group, position, angles
  kEmittersStopped,   // group
};

// The triangle double's log: a count, then one record a call, and the reveal and square hooks'
// call counts with the square test's result and the square test's arguments.
constexpr word kTriangleCount = 0x80000FC0;
constexpr word kRevealCount = 0x80000FC4;
constexpr word kSquareCount = 0x80000FC8;
constexpr word kSquareResult = 0x80000FCC;
constexpr word kSquareCalls = 0x80081000;  // {x, y, z, half size, height, a, b, 0} a call
constexpr word kSquareCallWords = 8;
constexpr word kSquareCapacity = 64;
constexpr word kTriangles = 0x80082000;
constexpr word kTriangleCapacity = 2400;
struct TriangleRecord {
  word cell;
  word uv01;         // uv0 low half, uv1 high half
  word uv2_tables;   // uv2 low half; bit 16: both scratch tables held the area's at the call
  word vertices[6];  // each vertex register pair: y << 16 | x, then z
  word count;        // the held count when called
};
static_assert(sizeof(TriangleRecord) == 40);

// One point of a batch: a position, the probe's direction, step and mode.
struct QueryInput {
  int position[4];
  int direction[4];
  int step;
  int mode;
};
static_assert(sizeof(QueryInput) == 40);

// What the batch leaves for each point. The probe starts with the slide, the target's y and
// the blocking point at the sentinels below, and the probe points' y words at theirs.
struct QueryOutput {
  word cell;
  int attribute;
  int layer;
  int height;
  int normal[3];
  int wave;
  int probe;
  int slide[3];
  int target[3];
  int blocking[3];
};
static_assert(sizeof(QueryOutput) == 72);
constexpr word kSlideSentinel = 0x51DE51DE;
constexpr word kTargetYSentinel = 0x7A7A7A7A;
constexpr word kBlockingSentinel = 0xB10CB10C;
constexpr word kFirstYSentinel = 0x0F1F0F1F;
constexpr word kSecondYSentinel = 0x0F2F0F2F;

}  // namespace worldmap_queries_test
