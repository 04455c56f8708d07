// The host side of the field distortion suite: one test module with the real GPU device behind
// it (each wait runs the device's due work at once), the heap, the geometry tables and the kit's
// synthetic overlay set up, the draw blocks as the field starts them, the doubles' call log,
// single script commands run as one step of the interpreter, and video memory read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "field/global_addresses.h"
#include "field_distortion_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/screen_tables.h"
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
#include "tests/shared/host/heap_blocks.h"

namespace field_distortion_test {

namespace L = qel_testkit::field::layout;
namespace kit = qel_testkit::field;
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
constexpr u32 kWork = game_globals::field_work;
constexpr u32 kDistortionActive = kWork + 0x00;
constexpr u32 kDistortionFading = kWork + 0x02;
constexpr u32 kEffectSteps = kWork + 0x04;
constexpr u32 kEffectValue = kWork + 0x08;
constexpr u32 kEffectStep = kWork + 0x20;
constexpr u32 kPhases = kWork + 0x38;
constexpr u32 kEffectBuffers = kWork + 0x3C;
constexpr u32 kFades = kWork + 0x4C;
constexpr u32 kBuffersAllocated = game_globals::field_distortion_buffers_allocated;
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
constexpr u32 kDrawBlockSize = 33012;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kTextureWindowModes = game_globals::field_texture_window_modes;
constexpr u32 kBlockDraw = 0;
constexpr u32 kBlockDisp = 184;
constexpr u32 kBlockOt = 204;
constexpr u32 kBlockOverlayOt = 32980;
constexpr u32 kRcossin = game_globals::system_cossin_tbl;
constexpr u32 kVramWidth = 1024;
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kTerminator = 0x00FFFFFF;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;
constexpr u32 kMovePacket = game_globals::gpu_move_packet;
constexpr u32 kLinkMask = 0x00FFFFFF;
constexpr u32 kQuadBytes = 40, kStripBytes = 800, kMoveBytes = 24;

// Where the tests keep their own records (below the heap's blocks).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kPackage = 0x80034000;
constexpr u32 kPackageRoom = 0x4000;
constexpr u32 kScratch = 0x80043000;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kStagingRect = 0x80043F00;
constexpr u32 kStaging = 0x80140000;
constexpr u32 kActorCount = 2;

struct Call {
  u32 tag;
  u32 args[kCallWords - 1];
};

// A quad's vertex positions, texture coordinates, page and palette (POLY_FT4).
struct Quad {
  s16 x[4], y[4];
  u8 u[4], v[4];
  u16 clut, tpage;
  u8 rgb[3], code;
};

class FieldDistortionTest : public qel_testkit::ModuleTest {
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
    write_bytes(kit::kDistortionStripSources, kit::distortion_strip_source_bytes());
    call(kStartField);
  }

  // Memory.
  void write_bytes(u32 address, const std::vector<u8>& b) {
    std::memcpy(memory + address, b.data(), b.size());
  }
  void set_rect(u32 address, s16 x, s16 y, s16 w, s16 h) {
    set_half(address, static_cast<u16>(x));
    set_half(address + 2, static_cast<u16>(y));
    set_half(address + 4, static_cast<u16>(w));
    set_half(address + 6, static_cast<u16>(h));
  }
  std::vector<s16> rect(u32 address) const {
    return {shalf(address), shalf(address + 2), shalf(address + 4), shalf(address + 6)};
  }
  Quad quad(u32 q) const {
    Quad out{};
    for (u32 k = 0; k < 4; ++k) {
      out.x[k] = shalf(q + 8 + 8 * k);
      out.y[k] = shalf(q + 10 + 8 * k);
      out.u[k] = byte(q + 12 + 8 * k);
      out.v[k] = byte(q + 13 + 8 * k);
    }
    out.clut = half(q + 14);
    out.tpage = half(q + 22);
    for (u32 c = 0; c < 3; ++c) out.rgb[c] = byte(q + 4 + c);
    out.code = byte(q + 7);
    return out;
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // The doubles' calls, in order.
  std::vector<Call> calls() const {
    return call_log::read_records<Call>(memory, kCalls, kCallCapacity);
  }
  u32 count_calls(u32 tag) const {
    u32 n = 0;
    for (const Call& c : calls()) n += c.tag == tag;
    return n;
  }
  std::vector<u32> used_heap() {
    auto ram = module.memory();
    auto used = heap_test::used_blocks(ram);
    if (!used.empty()) used.erase(used.begin());  // the block that keeps the globals
    return used;
  }

  // The draw blocks.
  static u32 block(u32 b) { return kDrawBlocks + kDrawBlockSize * b; }
  u32 current_block() const { return word(kCurrentDrawBlock); }
  u32 buffer() const { return word(kDrawBufferIndex); }
  // The packets linked at an ordering-table entry, in drawing order, up to the next entry.
  std::vector<u32> chain(u32 entry, u32 next_entry) const {
    std::vector<u32> out;
    u32 p = word(entry) & kLinkMask;
    while ((p | 0x80000000) != next_entry && p != kTerminator && out.size() < 1024) {
      out.push_back(p | 0x80000000);
      p = word(p | 0x80000000) & kLinkMask;
    }
    return out;
  }
  std::vector<u32> scene_chain(u32 k) const {
    const u32 ot = current_block() + kBlockOt;
    return chain(ot + 4 * k, ot + 4 * (k - 1));
  }

  // The console's cosine, as the game's table holds it.
  s32 cosine(s32 angle) const {
    return shalf(kRcossin + 2 + 4 * (static_cast<u32>(angle) & 0xFFF));
  }

  // Video memory.
  u16 pixel(u32 x, u32 y) { return hosted.gpu.vram()[y * kVramWidth + x]; }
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
    set(L::kEventBatchLimit, 8);
    call(kStep);
  }
  bool yielded() const { return word(L::kEventYieldRequested) != 0; }
  s32 budget_raise() const { return sword(L::kEventBatchLimit) - 8; }
  // Where a command of `length` run from pc 0 leaves pc: past the extended prefix, if any.
  static u16 after(std::string_view routine, u32 length) {
    return static_cast<u16>((field_suite::overlay().opcode(routine).value().extended ? 1 : 0) +
                            length);
  }
  // One command as one step of the interpreter from pc 0.
  void command(std::string_view routine, std::vector<O> operands = {}) {
    ScriptAssembler a(field_suite::overlay());
    a.op(routine, std::move(operands));
    load(a);
    step_from(0);
  }

  s32 value(u32 k) const { return sword(kEffectValue + 4 * k); }
  s32 step(u32 k) const { return sword(kEffectStep + 4 * k); }

  qel_testkit::HostedGpu hosted;
  FieldActors field{kRecords, kActorCount};
};

}  // namespace field_distortion_test
