// The host side of the mode test module: scripted imports with the test kit's recording GPU,
// vertical blanks that pass at each frame's wait until a frame limit, a "disc" of staged files,
// the console's recorded output, and the ordered trace of the doubles' marks and imports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "mode/global_addresses.h"
#include "mode_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/gpu_recorder.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/shared/host/heap_blocks.h"

namespace mode_test {

using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;
using qel_core::module::AsyncState;
using qel_core::module::ImportResult;

// Console globals the tests read or set.
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kCharOutput = game_globals::console_char_output;
constexpr u32 kMaxWidth = game_globals::gpu_max_width;
constexpr u32 kFreshEntry = 0x10000FC0;
constexpr u32 kExecutableFirstWord = game_globals::mode_executable_first_word;
constexpr u32 kNextMode = game_globals::mode_next_mode;
constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;
constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kOverlayBlock = game_globals::mode_overlay_block;
constexpr u32 kOverlayBlockMode = game_globals::mode_overlay_block_mode;
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kFreeMark = 0x84000000;

constexpr u32 kVsyncYield = 1;

class ModeModule : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    gpu.install(imports);
    imports.on("yield", [this](const auto& call, auto& memory) {
      if (call.arg(0) != kVsyncYield || frames == frame_limit) return ImportResult::suspend();
      if (on_frame) on_frame(frames);
      frames += 1;
      (void)memory.write_u32(kVblankCount, memory.read_u32(kVblankCount).value() + 1);
      return ImportResult::done();
    });
    initial_stack = module.stack_pointer();
    set_half(kMaxWidth, 1024);
    set_half(kMaxWidth + 2, 512);
    set(kCharOutput, kRecordingChar);
    run(kHeapInit);
  }

  struct Ran {
    u32 value = 0;
    bool suspended = false;
  };

  // Calls an entry; one that suspends (at the frame limit, a restart or a wait that never
  // ends here) is abandoned there.
  Ran run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    Ran ran{result.value_or(0xDEADDEAD), module.async_state() == AsyncState::Unwinding};
    if (ran.suspended) {
      module.stop_unwind();
      module.set_stack_pointer(initial_stack);
    }
    return ran;
  }
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const Ran ran = run(entry, a, b, c);
    EXPECT_FALSE(ran.suspended) << "entry " << entry << " suspended";
    return ran.value;
  }

  // A text in staging memory; its address.
  u32 text(const std::string& s) {
    Bytes data(s.begin(), s.end());
    data.push_back(0);
    return stage(data);
  }
  // Bytes in staging memory, word-aligned; their address.
  u32 stage(std::span<const std::uint8_t> data) {
    const u32 at = staged_;
    EXPECT_LE(at + data.size(), kStagingEnd);
    set_bytes(at, data);
    staged_ = (at + static_cast<u32>(data.size()) + 3) & ~3u;
    return at;
  }
  void put_file(u32 file, std::span<const std::uint8_t> data) {
    set(kDiscTable + 8 * file, stage(data));
    set(kDiscTable + 8 * file + 4, static_cast<u32>(data.size()));
  }
  // A file of this size whose bytes are never read.
  void put_file_size(u32 file, u32 size) { set(kDiscTable + 8 * file + 4, size); }

  void set_mode(u32 m, u32 entry, u32 bss_start, u32 bss_end, u32 loaded) {
    const u32 at = kModeTable + 16 * m;
    set(at, entry);
    set(at + 4, bss_start);
    set(at + 8, bss_end);
    set(at + 12, loaded);
  }

  std::vector<u32> used_blocks() {
    auto memory = module.memory();
    return heap_test::used_blocks(memory);
  }

  std::string output() {
    const auto* p = module.memory().base() + kOutputText;
    return std::string(reinterpret_cast<const char*>(p), word(kOutputCount));
  }

  // The doubles' marks and the named imports, in call order.
  std::vector<std::string> trace(const std::vector<std::string>& kept = {"mode", "restart"}) const {
    std::vector<std::string> out;
    for (const auto& c : imports.calls()) {
      if (c.name == "debug_break" && (c.args.at(0) & kMarkMask) == kMark) {
        out.push_back(describe_mark((c.args[0] >> 16) & 0xFF, c.args[0] & 0xFFFF));
        continue;
      }
      if (std::find(kept.begin(), kept.end(), c.name) == kept.end()) continue;
      std::string line = c.name;
      for (u32 a : c.args) line += " " + std::to_string(a);
      out.push_back(line);
    }
    return out;
  }

  static std::string describe_mark(u32 id, u32 a) {
    enum Form { kPair, kDecimal, kHex };
    struct Mark {
      u32 id;
      const char* name;
      Form form;
    };
    static constexpr Mark kMarks[] = {
        {kCdSelect, "select", kPair},
        {kCdRead, "read", kPair},
        {kCdReadList, "list", kDecimal},
        {kCdSync, "sync", kDecimal},
        {kStopSeq, "stop seq", kHex},
        {kReleaseSeq, "release seq", kHex},
        {kReleaseWaveBank, "release bank", kHex},
        {kEntered, "enter", kHex},
    };
    char text[48];
    for (const Mark& m : kMarks) {
      if (m.id != id) continue;
      if (m.form == kPair) std::snprintf(text, sizeof text, "%s %u,%u", m.name, a >> 8, a & 0xFF);
      if (m.form == kDecimal) std::snprintf(text, sizeof text, "%s %u", m.name, a);
      if (m.form == kHex) std::snprintf(text, sizeof text, "%s %x", m.name, a);
      return text;
    }
    std::snprintf(text, sizeof text, "mark %u %x", id, a);
    return text;
  }

  qel_testkit::GpuRecorder gpu;
  // Frames whose vertical blank passes before the next wait suspends.
  int frame_limit = 0;
  int frames = 0;
  std::function<void(int)> on_frame;
  u32 initial_stack = 0;

 private:
  u32 staged_ = kStaging;
};

inline Bytes pattern(std::size_t size, u32 seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; i++)
    out[i] = static_cast<std::uint8_t>((i * 7 + seed * 13) ^ (i >> 5));
  return out;
}

}  // namespace mode_test
