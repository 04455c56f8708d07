// Shared by the battle set-up test module and its host: the entries (the cells, the frame log
// and the call log are the battle loads module's, whose doubles this module shares).
#pragma once

#include "tests/battle/loads/battle_loads_ids.h"

namespace battle_setup_test {

using battle_loads_test::kArgs;

// The set-up's driver's log: per step (phase 0, the stage load, phases 1 and 2) the frame it ran
// on, then the frame phase 3 ran on.
constexpr unsigned kStepFrames = 0x30002000;
constexpr unsigned kSteps = 5;

// The batches: the regions (a count, then address and size pairs) every batch fills and gives
// back, the batches' bytes one after the other, and where the results go in the same order.
constexpr unsigned kRegions = 0x30003000;
constexpr unsigned kMaxRegions = 32;
constexpr unsigned kBatchesIn = 0x31000000;
constexpr unsigned kBatchesOut = 0x38000000;
constexpr unsigned kBatchBytesLimit = 0x07000000;

constexpr unsigned kTagEnemyObject = 0x40;

// The loading transitions' run: the frames run, then per frame the reads pending and the set-up
// steps done (bit 0 phase 0, 1 the stage, 2 phase 1, 3 phase 2) as the frame's set-up step has
// left them, and the current buffer's clear colour (r, g, b in the low three bytes).
constexpr unsigned kTransitionFrames = 0x30006000;
constexpr unsigned kTransitionFrameLimit = 1000;
constexpr unsigned kTransitionFrameWords = 3;
constexpr unsigned kStageLoaded = 0x30005FF0;
// The battle mode's own transition over the screen shatter's doubles: the cuts, the block cut
// (0 when its task headers' data words did not name it), the updates and drawings of that block
// with `battle_shatter_ot` on the frame's table, and those that were not.
constexpr unsigned kShatterCuts = 0x30005F00;
constexpr unsigned kShatterBlock = 0x30005F04;
constexpr unsigned kShatterUpdates = 0x30005F08;
constexpr unsigned kShatterDraws = 0x30005F0C;
constexpr unsigned kShatterStrayCalls = 0x30005F10;

// The loader's run over battle frames: the floor height the sprite doubles stand and fall to,
// the frames run, then per frame the loader's step address (0 once turns are active) and the
// reads pending after the frame.
constexpr unsigned kFloorHeight = 0x30004000;  // s32
constexpr unsigned kLoaderFrames = 0x30004010;
constexpr unsigned kLoaderFrameLimit = 400;
constexpr unsigned kLoaderTask = 0x30004008;  // the call log's tag of battle_create_object

enum Entry : unsigned {
  kPrepare = 101,  // the heap blocks and the archive as the battle mode leaves them -> archive
  kRunPhase,       // phase
  kLoadStage,
  kPendingReads,  // -> cd_get_pending_read_count
  kSyncReads,
  kRunSetUp,          // the set-up in its order over frames -> frames taken
  kBlockSize,         // block -> heap_get_block_size
  kRunBatches,        // phase, count: each batch's regions put in, the phase run, the regions taken
  kFreeBlock,         // block
  kBenchStart,        // the heap without a disc, for the benchmark
  kCreateSlotSprite,  // slot, source
  kBuildEnemies,      // the loader made and its first step run -> the task
  kRunLoader,         // the loader made and battle frames run until turns begin -> frames
  kRunTransition,     // kind (0 burst, 1 shatter, 2 the mode's screen shatter): the whole
                      // transition -> frames
  kStartPieces,       // kind: the buffers as a transition leaves them, its block made -> block
  kPiecesFrame,       // kind, block: the buffers swapped and one frame of the transition's own
};

}  // namespace battle_setup_test
