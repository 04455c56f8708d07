// Shared by the battle objects run's module and its host: the entries beyond the battle loads
// module's, and the log of the doubles this module adds.
#pragma once

namespace battle_object_run_test {

// The doubles' log: a count, then records of a tag and three words; beside the loads suite's
// cells, outside the console's memory map.
constexpr unsigned kRunLog = 0x30200000;
constexpr unsigned kRunLogWords = 4;
constexpr unsigned kRunLogCapacity = 256;

enum Tag : unsigned {
  kTagShowResults = 1,
  kTagCameraMode,    // mode
  kTagSingleAction,  // the action the frame loaded and started
};

enum Entry : unsigned {
  kCreatePool = 300,  // count: the effect pool
  kReadWhole,         // file -> a heap block holding the whole file of the selected directory
  kCreateFromFiles,   // slot, x, y, palette row
  kFreeObject,        // index
  kFindEffectBank,    // bank header -> the sound driver's registered bank of its id, 0 if none
};

}  // namespace battle_object_run_test
