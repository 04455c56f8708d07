// The host side of the screen effects suite: one test module with the heap, the geometry, the
// synthetic battle overlay, the real GPU device behind the GPU imports (a vertical-blank wait
// ends a host frame: the blank count moves on), the battle's two frame buffers as kit-built
// records drawing to the top left, an ordering table and a packet area; readers and writers of
// module memory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_shatter_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/transitions.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/global_addresses.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_shatter_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
using s8 = std::int8_t;
using s64 = std::int64_t;
namespace kit = qel_testkit::battle;

// Where the suite puts things.
constexpr u32 kOt = 0x80100000, kOtEntries = 4096;
constexpr u32 kQueue = 0x80110000, kQueueBytes = 0x8000;
constexpr u32 kSprite = 0x80120000, kRenderer = kSprite + 0x200;
constexpr u32 kObject = 0x80121000;  // a TMD object
constexpr u32 kOldPackets = 0x80124000;
constexpr u32 kOperands = 0x80126000;
// Console globals.
constexpr u32 kSpriteOtBase = game_globals::sprite_ot,
              kQueueNextFree = game_globals::sprite_queue_next_free,
              kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kMainList = game_globals::task_main_list, kDrawList = game_globals::task_draw_list;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kHeapFirstBlock = game_globals::heap_first_block;
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kArea = game_globals::battle_area;
constexpr u32 kBuffers = kArea + 2928, kBufferBytes = 16496, kBufferOt = 112, kDispEnv = 92;
constexpr u32 kCurrent = kArea + 35920, kAreaOt = kArea + 35924,
              kBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kGearPlaces = game_globals::battle_gear_image_places;
// The effects' globals.
constexpr u32 kShatterUpperLeft = game_globals::battle_shatter_upper_left_triangle,
              kShatterLowerRight = game_globals::battle_shatter_lower_right_triangle;
constexpr u32 kShatterLaunch = game_globals::battle_shatter_launch_velocity,
              kShatterOt = game_globals::battle_shatter_ot;
constexpr u32 kModuleVariant = game_globals::battle_module_burst_variant,
              kDebrisOrigin = game_globals::battle_module_debris_origin;
constexpr u32 kBurstUpperLeft = game_globals::battle_module_burst_upper_left_triangle,
              kBurstLowerRight = game_globals::battle_module_burst_lower_right_triangle;
constexpr u32 kBurstOt = game_globals::battle_module_burst_current_ot;
constexpr u32 kModuleBytes = 0xE80;
// Task records.
namespace node {
constexpr u32 kOwner = 0, kData = 4, kUpdate = 8, kDestroy = 12;
}

class ScreenEffectsTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    hosted.attach(imports);
    // A wait for a vertical blank is the end of a host frame: the next one starts a blank later.
    imports.on("yield", [this](const auto& c, auto& ram) {
      hosted.run_due_events(ram);
      if (!c.args.empty() && c.args[0] == 1) {
        const auto count = ram.read_u32(kVblankCount);
        (void)ram.write_u32(kVblankCount, count.value_or(0) + 1);
        host_frames += 1;
        if (on_host_frame) on_host_frame();
      }
      return qel_core::module::ImportResult::done();
    });
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    const auto overlay = kit::BattleOverlay::load();
    ASSERT_TRUE(overlay) << overlay.error();
    const auto installed = overlay->install(ram);
    ASSERT_TRUE(installed) << installed.error();
    call(kHeapInit);
    call(kClearLists);
    call(kInitGeom);
    call(kSetGeomOffset, {160, 120});
    call(kSetGeomScreen, {256});
    set(kSpriteOtBase, kOt);
    clear_ot();
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + kQueueBytes);
    set(kBuffer, 0);
    for (const u32 a : {kFreedLater, kFreedAfterSync, kPacketBuilds, kSizeAsked}) set(a, 0);
    set_frame_buffers();
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    set(game_globals::gpu_move_packet,
        0x04FFFFFF);  // the copy packet's tag and command, boot image data
    set(game_globals::gpu_move_packet + 4, 0x80000000);
    set(game_globals::gpu_ot_end, 0x00FFFFFF);  // the reversed tables' end packet, boot image data
  }
  // A reversed table: each entry leads to the one below, entry 0 ends the list.
  void clear_ot() {
    set(kOt, 0x00FFFFFF);
    for (u32 i = 1; i < kOtEntries; ++i) set(kOt + 4 * i, (kOt + 4 * (i - 1)) & 0xFFFFFF);
  }
  // Both frame buffers draw and show the top left 320 x 224, background cleared to (r, g, b).
  void set_frame_buffers(u8 r = 0, u8 g = 0, u8 b = 0) {
    for (u32 k = 0; k < 2; ++k) {
      const u32 f = kBuffers + kBufferBytes * k;
      for (u32 i = 0; i < kDispEnv + 20; ++i) memory[f + i] = 0;
      set_half(f + 4, 320);  // clip w
      set_half(f + 6, 224);  // clip h
      memory[f + 23] = 1;    // dfe
      memory[f + 24] = 1;    // isbg
      memory[f + 25] = r;
      memory[f + 26] = g;
      memory[f + 27] = b;
      set_half(f + kDispEnv + 4, 320);
      set_half(f + kDispEnv + 6, 224);
      for (u32 i = 0; i < kOtEntries; ++i) set(f + kBufferOt + 4 * i, 0x00FFFFFF);
    }
    set(kCurrent, kBuffers);
    set(kAreaOt, kBuffers + kBufferOt);
  }
  // The kit's triangles of both effects: each vertex projects, at rotation 0 from its piece's
  // starting place, onto its corner of the piece's half cell.
  void put_triangles() {
    const auto t = kit::standard_transition_triangles();
    put_triangle(kShatterUpperLeft, t.shatter_upper_left);
    put_triangle(kShatterLowerRight, t.shatter_lower_right);
    put_triangle(kBurstUpperLeft, t.burst_upper_left);
    put_triangle(kBurstLowerRight, t.burst_lower_right);
  }
  void put_triangle(u32 at, const kit::Triangle& t) {
    for (u32 k = 0; k < 3; ++k) {
      set_half(at + 8 * k, static_cast<u16>(t[k].x));
      set_half(at + 8 * k + 2, static_cast<u16>(t[k].y));
      set_half(at + 8 * k + 4, static_cast<u16>(t[k].z));
      set_half(at + 8 * k + 6, 0);
    }
  }
  // Makes the kit's image of an effect module resident, with its digests known.
  void make_resident(const char* overlay) {
    auto ram = module.memory();
    auto m = kit::BattleOverlay::effect_module(overlay, kModuleBytes);
    ASSERT_TRUE(m) << m.error();
    ASSERT_TRUE(kit::BattleOverlay::install_digests(ram, m->digests));
    for (u32 i = 0; i < m->bytes.size(); ++i)
      memory[kit::BattleOverlay::kModuleArea + i] = m->bytes[i];
  }

  static u32 w(s32 v) { return static_cast<u32>(v); }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("") << " "
        << hosted.error.value_or("");

    return result.value_or(0xDEADDEAD);
  }
  void command(u32 number, u32 argument = kOperands, u32 sprite = kSprite) {
    call(kCommand, {number, sprite, argument});
  }
  // The used blocks of the heap.
  u32 used_blocks() const {
    u32 used = 0;
    for (u32 b = word(kHeapFirstBlock), guard = 0; guard < 10000; b = word(b - 8), ++guard) {
      const u32 tag = (word(b - 4) >> 21) & 0xF;
      if (tag == 1) break;
      if (tag != 0) used += 1;
    }
    return used;
  }
  bool in_list(u32 head, u32 n) const {
    for (u32 at = word(head), guard = 0; at != 0 && guard < 1000; at = word(at + 24), ++guard)
      if (at == n) return true;
    return false;
  }
  // The primitives linked at an entry of a table, in the order the GPU meets them.
  std::vector<u32> linked(u32 ot, u32 entry) const {
    std::vector<u32> out;
    u32 p = word(ot + 4 * entry) & 0xFFFFFF;
    const u32 first = ot & 0xFFFFFF, end = first + 4 * kOtEntries;
    for (u32 guard = 0; p != 0xFFFFFF && !(p >= first && p < end) && guard < 2048; ++guard) {
      out.push_back(0x80000000u | p);
      p = word(0x80000000u | p) & 0xFFFFFF;
    }
    return out;
  }
  std::vector<u16> vram() {
    const auto v = hosted.gpu.vram();
    return {v.begin(), v.end()};
  }
  void load_vram(u32 x, u32 y, u32 width, u32 height, const std::vector<u16>& pixels) {
    std::vector<u32> words{0xA0000000, x | y << 16, width | height << 16};
    for (std::size_t i = 0; i < pixels.size(); i += 2)
      words.push_back(pixels[i] | static_cast<u32>(i + 1 < pixels.size() ? pixels[i + 1] : 0)
                                      << 16);
    hosted.gpu.core().write_gp0_words(words);
  }

  qel_testkit::HostedGpu hosted;
  u32 host_frames = 0;
  std::function<void()> on_host_frame;
};

// The console's C library random sequence from a seed.
struct Rand {
  u32 seed;
  s32 next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
};

}  // namespace battle_shatter_test
