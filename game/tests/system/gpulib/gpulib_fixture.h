// The host side of the graphics-library test module: one module, the test kit's recording GPU
// device behind scripted imports, argument words, and readers of memory and of the stand-ins' log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gpulib_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/gpu_recorder.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"

namespace gpulib_test {

using u32 = std::uint32_t;
using qel_core::module::ImportResult;

// Runtime cells and library globals the tests read or set.
constexpr u32 kIntrMask = cells::kIntrMask;
constexpr u32 kStuckPolls = cells::kStuckPolls;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kCritical = cells::kCritical;
constexpr u32 kVsyncCallback = cells::kVsyncCallback;
constexpr u32 kIntrCallbacks = cells::kIntrCallbacks;
constexpr u32 kDmaCallbacks = cells::kDmaCallbacks;
constexpr u32 kWaitCount = cells::kWaitCount;
constexpr u32 kInInterrupt = cells::kInInterrupt;
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kQueueEntries = game_globals::gpu_queue_entries;
constexpr u32 kQueueWrite = game_globals::gpu_queue_write;
constexpr u32 kQueueRead = game_globals::gpu_queue_read;
constexpr u32 kQueueEnabled = game_globals::gpu_queue_enabled;
constexpr u32 kSyncPending = game_globals::gpu_sync_pending;
constexpr u32 kDrawSyncCallbackCell = game_globals::gpu_draw_sync_callback;
constexpr u32 kGpuType = game_globals::gpu_type;
constexpr u32 kMaxWidth = game_globals::gpu_max_width;
constexpr u32 kMaxHeight = game_globals::gpu_max_height;
// One word per GPU type, indexed as kWidthLimits + 4 * type; the height limits are laid out the
// same way.
constexpr u32 kWidthLimits = game_globals::gpu_width_limits;
constexpr u32 kHeightLimits = game_globals::gpu_height_limits;
constexpr u32 kDrawEnvCache = game_globals::gpu_draw_env;
constexpr u32 kDispEnvCache = game_globals::gpu_disp_env;
constexpr u32 kControlWords = game_globals::gpu_control_words;
constexpr u32 kResetWord = game_globals::gpu_reset_word;
constexpr u32 kCallbacksReset = game_globals::gpu_callbacks_reset;
constexpr u32 kMovePacket = game_globals::gpu_move_packet;
constexpr u32 kClearPacket = game_globals::gpu_clear_packet;
// The code address the queue tests expect in completion slot 2 (kDmaCallbacks + 8) while queued
// commands remain.
constexpr u32 kExequeAddress = 0x8004696C;
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;

// Scratch memory of the tests, clear of the log and the argument words.
constexpr u32 kScratch = 0x80008000;

inline std::string hex(u32 value) { return qel_testkit::hex_word(value); }

class GpuLib : public qel_testkit::ModuleTest {
 protected:
  // Runs before each derived SetUp, since the recorder and the two default answers must be in
  // place before reset_graph makes the first call. Tests that have to wait replace the yield
  // answer with their own handler.
  void SetUp() override {
    gpu.install(imports);
    imports.answer("yield", 0);
    imports.answer("rcnt_read", 0);
  }

  // Takes ints so that negative coordinates can be given; the cast keeps their low 16 bits, so -8
  // is stored as 0xFFF8.
  void set_halves(u32 address, std::initializer_list<int> values) {
    for (int v : values) {
      set_half(address, static_cast<std::uint16_t>(v));
      address += 2;
    }
  }
  void set_words(u32 address, std::initializer_list<u32> values) {
    for (u32 v : values) {
      set(address, v);
      address += 4;
    }
  }
  // Writes one byte more than the text's length, for the terminating zero.
  void set_text(u32 address, const std::string& text) {
    for (char c : text) set_byte(address++, static_cast<std::uint8_t>(c));
    set_byte(address, 0);
  }
  std::vector<u32> words(u32 address, u32 count) {
    std::vector<u32> out;
    for (u32 i = 0; i < count; ++i) out.push_back(word(address + 4 * i));
    return out;
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }

  // The count is in words, not records: one callback record adds two words, its tag and then the
  // address.
  std::vector<u32> log() { return words(kLog, word(kLogCount)); }
  // Resets the count alone; the old words stay in memory but log() no longer reaches them.
  void clear_log() { set(kLogCount, 0); }

  // The boot-time reset on a GPU that answers the version query with 2: type 3, 1024 x 512.
  void reset_graph() {
    // The limits must be set before the reset call. The clamping tests depend on them: a 2000 x
    // 600 upload comes out as 1024 x 512.
    for (u32 type = 0; type < 5; ++type) {
      set(kWidthLimits + 4 * type, 1024);
      set(kHeightLimits + 4 * type, 512);
    }
    // The one queued read answers the version query, so it has to be in place before the call.
    gpu.reads = {2};
    call(kResetGraph, {0});
    // Drops what the reset itself sent and called, so that a test can compare the whole trace from
    // its own first command.
    gpu.trace.clear();
    imports.clear();
  }

  // The first argument of each yield in call order, as decimal text, so three waits with reason 2
  // read {"2", "2", "2"}.
  std::vector<std::string> yields() {
    std::vector<std::string> reasons;
    for (const auto& c : imports.calls()) {
      if (c.name == "yield") reasons.push_back(std::to_string(c.args.at(0)));
    }
    return reasons;
  }

  // Tests change its busy flag and status from inside yield and poll handlers, which is how a wait
  // in the module comes to an end.
  qel_testkit::GpuRecorder gpu;
};

using Trace = std::vector<std::string>;

}  // namespace gpulib_test
