// The host side of the arena task suite: the module with the kit's synthetic arena laid out
// (the overlay's tables, directory 48's files staged for the disc doubles), the real GPU device
// behind it, the doubles' log, and the task run frame by frame through its yields.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_task_ids.h"
#include "mode/global_addresses.h"
#include "mode/mode.h"
#include "qel_testkit/arena/arena_disc.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"

namespace arena_task_test {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
namespace g = game_globals;
namespace kit = qel_testkit::arena;
using Bytes = std::vector<u8>;

inline constexpr u32 kReservedEnd = 0x800A2000;
inline constexpr u32 kOptions = g::game_data + offsetof(GameData, options);
inline constexpr u32 kProgress = g::game_data + offsetof(GameData, progress);
inline constexpr u32 kStory = g::game_data + offsetof(GameData, vars);

struct LogRecord {
  Call call;
  u32 a, b, c, d;
};

struct TaskWorld : qel_testkit::ModuleHost {
  // Lays the overlay and stages the files; `thresholds` go in the select data's roster rules.
  void lay(const std::vector<s16>& thresholds = {}, const kit::StageFloor& floor = {},
           u32 own_seq = 1) {
    hosted.attach(imports);
    set_half(g::gpu_max_width, 1024);
    set_half(g::gpu_max_height, 512);
    set(g::gpu_move_packet, 0x04FFFFFF);
    set(g::gpu_move_packet + 4, 0x80000000);
    auto view = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(view).has_value());
    call(kHeapInit);
    const u32 reserved = call(kHeapAlloc, {kReservedEnd - kit::kOverlayArea - 0x10, 0});
    ASSERT_LE(reserved, kit::kOverlayArea + 0x10);
    auto overlay = kit::arena_overlay({{kit::kOwnSeq, {u8(own_seq), 0, 0, 0}}});
    ASSERT_TRUE(overlay.has_value()) << overlay.error();
    // The heap's first header lies in the overlay's first bytes, which hold nothing.
    std::copy(overlay->image.begin() + 0x10, overlay->image.end(),
              memory + kit::kOverlayArea + 0x10);
    std::vector<Bytes> files = kit::arena_directory();
    files[kit::kSelectDataFile - 1] = qel_testkit::lzss::pack(kit::select_data(thresholds));
    files[kit::kStageHeightsFile - 1] = kit::pack_stage_height_file(floor);
    u32 at = kStage;
    for (u32 f = kit::kMusicFile; f <= kit::kTextureBankFile; ++f) {
      const Bytes& b = files[f - 1];
      ASSERT_LE(at + b.size(), kStageEnd);
      std::copy(b.begin(), b.end(), memory + at);
      set(kStagedFiles + 8 * f, at);
      set(kStagedFiles + 8 * f + 4, static_cast<u32>(b.size()));
      at = (at + static_cast<u32>(b.size()) + 3) & ~3u;
    }
    set(g::mode_music_seq, 0x4D0D);
    set(kBoutRequests, 0xFFFFFFFF);
    set(kBoutRequests + 4, 0xFFFFFFFF);
  }
  // Runs the task up to its first yield and then through `frames` more of them, `between`
  // before each resumption with the frame's number.
  void run_task(u32 frames = 0, const std::function<void(u32)>& between = {}) {
    set(kLogCount, 0);
    run_resumed(kRunTask, 0, frames, between);
  }
  // The same for any entry; returns its result, or nothing when it was stopped.
  std::optional<u32> run_resumed(u32 entry, u32 a, u32 frames,
                                 const std::function<void(u32)>& between = {}) {
    u32 frame = 0;
    set(kArgs, a);
    auto r = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, frames, [&] {
      finish_gpu();
      if (between) between(frame);
      frame++;
    });
    finish_gpu();
    if (!r) {
      EXPECT_NE(r.error().text.find("never ends"), std::string::npos) << r.error().text;
      return std::nullopt;
    }
    return *r;
  }
  void finish_gpu() {
    auto view = module.memory();
    hosted.finish_due_work(view, 10000);
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  std::vector<LogRecord> log() const {
    std::vector<LogRecord> out;
    for (u32 n = 0; n < word(kLogCount) && n < kLogRecords; ++n) {
      const u32 r = kLog + 20 * n;
      out.push_back(
          {static_cast<Call>(word(r)), word(r + 4), word(r + 8), word(r + 12), word(r + 16)});
    }
    return out;
  }
  std::vector<LogRecord> only(Call c) const {
    std::vector<LogRecord> out;
    for (const auto& r : log())
      if (r.call == c) out.push_back(r);
    return out;
  }
  u32 destination(u32 request) const { return word(g::arena_mode_files + 8 * request + 4); }
  u16 vram(u32 x, u32 y) { return hosted.gpu.vram()[1024 * y + x]; }

  qel_testkit::HostedGpu hosted;
};

}  // namespace arena_task_test
