// The host side of the field draw suite: one test module with the real GPU device behind it
// (each wait runs the device's due work at once), the heap, the geometry tables and the kit's
// synthetic overlay set up, the draw blocks as the field starts them, the doubles' call log, and
// single script commands run as one step of the interpreter.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "field/global_addresses.h"
#include "field_draw_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "tests/field/shared/host/gpu_event_yield.h"
#include "tests/shared/host/call_log.h"

namespace field_draw_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::EventPackageBuilder;
using qel_testkit::field::FieldActors;
using qel_testkit::field::ScriptAssembler;
using O = qel_testkit::field::Operand;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The game's globals and records at their console addresses.
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
constexpr u32 kDrawBlockSize = 33012;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kDrawSecondOtEnabled = game_globals::field_draw_second_ot_enabled;
constexpr u32 kBlockDraw = 0;
constexpr u32 kBlockDraw2 = 92;
constexpr u32 kBlockDisp = 184;
constexpr u32 kBlockOt = 204;
constexpr u32 kBlockOt2 = 204 + 4 * 4097;
constexpr u32 kBlockOverlayOt = 32980;
constexpr u32 kFades = game_globals::field_work + 76;
constexpr u32 kFadeChannelSize = 88;
constexpr u32 kFadeMode = game_globals::field_fade_mode;
constexpr u32 kFadedOut = game_globals::field_faded_out;
constexpr u32 kMenuFadeTiles = game_globals::field_menu_fade_tiles;
constexpr u32 kMenuFadeDrawModes = game_globals::field_menu_fade_draw_modes;
constexpr u32 kMenuFadeSourceRect = game_globals::field_menu_fade_source_rect;
constexpr u32 kScreenPieces = game_globals::field_screen_pieces;
constexpr u32 kScreenPiecesScale = game_globals::field_screen_pieces_scale;
constexpr u32 kHeapFirstBlock = 0x80059324;
constexpr u32 kVramWidth = 1024;
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kTerminator = 0x00FFFFFF;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;  // the library's terminating packet
constexpr u32 kOtEndLink = kOtEnd & 0x00FFFFFF;
constexpr u32 kMovePacket = game_globals::gpu_move_packet;
constexpr u32 kLinkMask = 0x00FFFFFF;

// Where the tests keep their own records (below the heap).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kPackage = 0x80034000;
constexpr u32 kPackageRoom = 0x4000;
constexpr u32 kScratch = 0x80043000;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kStagingRect = 0x80043F00;
constexpr u32 kStaging = 0x80140000;  // free heap room no test's blocks reach
constexpr u32 kActorCount = 2;

// One logged call of a double.
struct Call {
  u32 tag;
  u32 args[kCallWords - 1];
};

class FieldDrawTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    gpu_event_yield::host_gpu(imports, hosted, kVblankCount);
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::install_geometry_and_overlay(ram));
    field_suite::set_gpu_limits(memory);
    call(kHeapInit);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    ASSERT_TRUE(field.place(ram));
    field_suite::set_library_packets(memory);
    set(kFadeMode, 2);
    call(kStartField);
  }

  // Memory.
  void set_rect(u32 address, s16 x, s16 y, s16 w, s16 h) {
    set_half(address, static_cast<u16>(x));
    set_half(address + 2, static_cast<u16>(y));
    set_half(address + 4, static_cast<u16>(w));
    set_half(address + 6, static_cast<u16>(h));
  }
  std::vector<s16> rect(u32 address) const {
    return {shalf(address), shalf(address + 2), shalf(address + 4), shalf(address + 6)};
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args,
                                   [this] { return last_imports(); });
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }
  // The last imports the module called, for a failure's message.
  std::string last_imports() const {
    std::string out;
    const auto& all = imports.calls();
    for (std::size_t k = all.size() > 4 ? all.size() - 4 : 0; k < all.size(); ++k) {
      out += " " + all[k].name;
      for (const u32 a : all[k].args) out += " " + std::to_string(a);
    }
    return out;
  }

  // The doubles' calls, in order.
  std::vector<Call> calls() const {
    return call_log::read_records<Call>(memory, kCalls, kCallCapacity);
  }
  u32 count_calls(u32 tag) const {
    u32 n = 0;
    for (const Call& c : calls()) n += c.tag == tag;
    return n;
  }
  void clear_calls() { set(kCalls, 0); }
  std::vector<u32> debug_stops() const {
    std::vector<u32> codes;
    for (const auto& c : imports.calls()) {
      if (c.name == "debug_break") codes.push_back(c.args.at(0));
    }
    return codes;
  }

  // The draw blocks.
  static u32 block(u32 b) { return kDrawBlocks + kDrawBlockSize * b; }
  u32 current_block() const { return word(kCurrentDrawBlock); }
  u32 buffer() const { return word(kDrawBufferIndex); }
  static u32 overlay_entry(u32 b, u32 k) { return block(b) + kBlockOverlayOt + 4 * k; }
  static u32 scene_entry(u32 b, u32 k) { return block(b) + kBlockOt + 4 * k; }
  // The primitives linked at an ordering-table entry, in drawing order, up to the next entry.
  std::vector<u32> chain(u32 entry, u32 next_entry) const {
    std::vector<u32> out;
    u32 p = word(entry) & kLinkMask;
    while ((p | 0x80000000) != next_entry && p != kTerminator && p != kOtEndLink &&
           out.size() < 64) {
      out.push_back(p | 0x80000000);
      p = word(p | 0x80000000) & kLinkMask;
    }
    return out;
  }

  // x and y of a quad's four vertices (POLY_FT4).
  std::vector<s16> positions(u32 q) const {
    std::vector<s16> out;
    for (u32 k = 0; k < 4; ++k) {
      out.push_back(shalf(q + 8 + 8 * k));
      out.push_back(shalf(q + 10 + 8 * k));
    }
    return out;
  }

  // Video memory as the device holds it.
  u16 pixel(u32 x, u32 y) { return hosted.gpu.vram()[y * kVramWidth + x]; }
  // A rectangle of video memory filled through the game's own upload.
  void fill_vram(u32 x, u32 y, u32 w, u32 h, const std::function<u16(u32, u32)>& colour) {
    for (u32 row = 0; row < h; ++row) {
      for (u32 col = 0; col < w; ++col) set_half(kStaging + 2 * (row * w + col), colour(col, row));
    }
    set_rect(kStagingRect, static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w),
             static_cast<s16>(h));
    call(kLoadImage, {kStagingRect, kStaging});
  }

  // Scripts: the code as actor 0's, which runs with pc at `at_pc`.
  void load(const ScriptAssembler& a) {
    ASSERT_TRUE(field_suite::place_script(module.memory(), a, kActorCount, kPackage, kPackageRoom));
  }
  u16 pc() const { return half(field.actor(0) + L::kActorPc); }
  void step_from(u16 at_pc) {
    field_suite::make_current(memory, field.descriptor(0), field.actor(0), 0, at_pc);
    set(L::kEventYieldRequested, 0);
    call(kStep);
  }
  bool yielded() const { return word(L::kEventYieldRequested) != 0; }

  qel_testkit::HostedGpu hosted;
  FieldActors field{kRecords, kActorCount};
};

// 15-bit colours and the device's per-channel blending of 5-bit values.
struct Rgb5 {
  u32 r, g, b;
};
inline Rgb5 channels(u16 c) { return {c & 31u, (c >> 5) & 31u, (c >> 10) & 31u}; }
inline u16 colour(const Rgb5& c) { return static_cast<u16>(c.r | c.g << 5 | c.b << 10); }
inline u32 blended(u32 rate, u32 back, u32 front) {
  s32 v = 0;
  switch (rate) {
    case 0:
      v = static_cast<s32>((back + front) >> 1);
      break;
    case 1:
      v = static_cast<s32>(back + front);
      break;
    case 2:
      v = static_cast<s32>(back) - static_cast<s32>(front);
      break;
    default:
      v = static_cast<s32>(back + (front >> 2));
      break;
  }
  return static_cast<u32>(std::clamp(v, 0, 31));
}
// A semi-transparent flat colour (8 bits a channel) over a 15-bit pixel, as the device blends.
inline u16 blend_flat(u32 rate, u16 back, u8 r, u8 g, u8 b) {
  const Rgb5 c = channels(back);
  return colour(
      {blended(rate, c.r, r >> 3u), blended(rate, c.g, g >> 3u), blended(rate, c.b, b >> 3u)});
}

}  // namespace field_draw_test
