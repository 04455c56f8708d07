// The host side of the models suite: one test module with the geometry tables, the kit's
// primitive types and the heap set up; model blobs the kit's builder lays out, placed on the
// heap; readers and writers of module memory and the coprocessor's registers; and the
// doubles' log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "field/global_addresses.h"
#include "gte/gte.h"
#include "models/global_addresses.h"
#include "models_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"

namespace models_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::models;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kGteData = gte::kData;
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kStaging = 0x80010000;     // records the tests place by hand
constexpr u32 kTerminator = 0x00FFFFFF;  // an ordering table's empty entry

// Globals.
constexpr u32 kScreenXLimit = game_globals::model_screen_x_limit,
              kScreenYLimit = game_globals::model_screen_y_limit,
              kOtDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kBoxTestMode = game_globals::model_box_test_mode,
              kTpageOverrideMode = game_globals::model_tpage_override_mode;
constexpr u32 kClutOverrideDisabled = game_globals::model_clut_override_disabled,
              kEffectiveTpage = game_globals::model_effective_tpage;
constexpr u32 kEffectiveClut = game_globals::model_effective_clut,
              kTpageOverride = game_globals::model_tpage_override;
constexpr u32 kClutOverride = game_globals::model_clut_override,
              kCurrentPacket = game_globals::model_current_packet;
constexpr u32 kLitColorCache = game_globals::model_lit_color_cache,
              kCurrentPrimitiveGroup = game_globals::model_current_primitive_group;
constexpr u32 kCurrentNormals = game_globals::model_current_normals,
              kCurrentAuxData = game_globals::model_current_aux_data;
constexpr u32 kCurrentVertices = game_globals::model_current_vertices, kOt = game_globals::model_ot;
constexpr u32 kDrawnCount = game_globals::model_drawn_primitive_count,
              kSubmittedCount = game_globals::model_submitted_primitive_count;
constexpr u32 kHeapNextClass = game_globals::heap_next_class;
// Host words.
constexpr u32 kProjectionCounter = 0x70000000, kProjectionClass = 0x70000004;
constexpr u32 kProjectionSource = 0x70000008, kTracking = 0x70000018;
constexpr u32 kLinkCount = 0x70300000, kLinks = 0x70300010;
constexpr u32 kWideViewSwitch = 0x70500004, kDeferredSwitch = 0x70A00000;
constexpr u32 kDeferredCount = 0x70A00004, kDeferredLinks = 0x70A00010;

// SpriteModel offsets.
namespace off {
constexpr u32 kFlags = 0, kVertexCount = 2, kPrimitiveCount = 4, kGroupCount = 6, kVertices = 8;
constexpr u32 kNormals = 12, kGroups = 16, kAux = 20, kLitCache = 24, kMorphs = 28;
constexpr u32 kBoxMin = 32, kBoxMax = 40, kAuxSize = 48, kPacketSize = 52;
}  // namespace off

// A logged call of a wide-view double.
struct Call {
  u32 tag;
  std::vector<u32> args;  // 11 words
};

class ModelsTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    // Again here: some tests make the module afresh and set it up once more.
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(kit::install_primitive_types(ram));
    call(kHeapInit);
  }

  // Memory.
  void set_svector(u32 a, s16 x, s16 y, s16 z) {
    set_half(a, static_cast<u16>(x));
    set_half(a + 2, static_cast<u16>(y));
    set_half(a + 4, static_cast<u16>(z));
    set_half(a + 6, 0);
  }
  void put(u32 a, std::span<const u8> data) { std::memcpy(memory + a, data.data(), data.size()); }
  void gte_control(u32 reg, u32 v) { set(kGteControl + 4 * reg, v); }
  u32 gte_data(u32 reg) const { return word(kGteData + 4 * reg); }
  // The coprocessor as the geometry library sets it up, then an unrotated view: offset, screen
  // distance and depth translation as given.
  void plain_view(s32 h, s32 ofx = 0, s32 ofy = 0, s32 trz = 0) {
    call(kInitGeom);
    const u32 rotation[5] = {4096, 0, 4096, 0, 4096};
    for (u32 r = 0; r < 5; ++r) gte_control(r, rotation[r]);
    gte_control(5, 0);
    gte_control(6, 0);
    gte_control(7, static_cast<u32>(trz));
    gte_control(24, static_cast<u32>(ofx) << 16);
    gte_control(25, static_cast<u32>(ofy) << 16);
    gte_control(26, static_cast<u32>(h));
  }

  // Runs one entry; no yield to the host inside it.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  // Runs one entry expected to stop the game; the trap's text.
  std::string call_trapping(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    return result ? std::string("no trap") : result.error().text;
  }

  // A blob placed in a heap block of its own size; its address.
  u32 place(const kit::Blob& blob) {
    const u32 block = call(kHeapAlloc, {static_cast<u32>(blob.bytes.size())});
    put(block, blob.bytes);
    return block;
  }

  // The doubles' log.
  std::vector<Call> calls() const {
    std::vector<Call> out;
    const u32 n = word(kCalls);
    for (u32 k = 0; k < n && k < kCallCapacity; ++k) {
      const u32 r = kCalls + 4 + 4 * kCallWords * k;
      Call c{word(r), {}};
      for (u32 i = 1; i < kCallWords; ++i) c.args.push_back(word(r + 4 * i));
      out.push_back(c);
    }
    return out;
  }
  std::size_t calls_tagged(u32 tag) const {
    std::size_t n = 0;
    for (const Call& c : calls()) n += c.tag == tag;
    return n;
  }

  // Keeps a copy of every record handed to the present import.
  struct Presented {
    u32 kind;
    std::vector<u8> record;
  };
  void capture_presents() {
    imports.on("present", [this](const auto& c, auto& ram) {
      std::vector<u8> record(c.args[2]);
      EXPECT_TRUE(ram.read(c.args[1], record));
      presented.push_back({c.args[0], record});
      return qel_core::module::ImportResult::done();
    });
  }

  std::vector<Presented> presented;
};

}  // namespace models_test
