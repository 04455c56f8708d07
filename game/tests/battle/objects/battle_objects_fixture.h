// The host side of the battle objects suite: one test module with the geometry tables, the
// model kit's primitive types and the heap set up; model groups the kit's builder lays out,
// part lists, surface sources and TMD objects written here from their formats; readers and
// writers of module memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_objects_ids.h"
#include "field/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_objects_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::models;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kStaging = 0x80010000;  // records the tests place by hand
constexpr u32 kHeapQuietFailures = game_globals::heap_quiet_failures;
constexpr u32 kOwnerTagWord = game_globals::heap_owner_tag;
constexpr u32 kOtDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kClutOverrideDisabled = game_globals::model_clut_override_disabled;
constexpr u32 kQueueBlockEnd = game_globals::sprite_queue_block_end,
              kQueueNextFree = game_globals::sprite_queue_next_free;
constexpr u32 kBlendTpage = game_globals::battle_tmd_blend_tpage;
constexpr u32 kScratch = 0x1F800000;

// ModelPart offsets.
namespace part {
constexpr u32 kBytes = 124;
constexpr u32 kParent = 0, kTransformDirty = 4, kRotationDirty = 5, kOrderYXZ = 6, kVisible = 7;
constexpr u32 kModelIndex = 8, kNumber = 10, kLocal = 12, kWorld = 44, kScale = 76, kPad = 82;
constexpr u32 kRotation = 84, kTranslation = 92, kPackets = 104, kPacketsAlt = 108;
constexpr u32 kRotationTween = 112, kPositionTween = 116, kScaleTween = 120;
}  // namespace part

// A matrix as nine elements and three translations.
struct Matrix {
  s32 m[3][3] = {};
  s32 t[3] = {};
  bool operator==(const Matrix&) const = default;
};

// The rules' composition: the 3 x 3 of a x b in 4.12, and t = (a x t_b >> 12) + t_a.
inline Matrix compose(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (u32 i = 0; i < 3; i++) {
    for (u32 j = 0; j < 3; j++) {
      s32 sum = 0;
      for (u32 k = 0; k < 3; k++) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = static_cast<s16>(sum >> 12);
    }
    s32 t = 0;
    for (u32 k = 0; k < 3; k++) t += a.m[i][k] * b.t[k];
    r.t[i] = (t >> 12) + a.t[i];
  }
  return r;
}

class BattleObjectsTest : public qel_testkit::ModuleTest {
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

  void put(u32 a, std::span<const u8> data) { std::memcpy(memory + a, data.data(), data.size()); }

  Matrix matrix(u32 a) const {
    Matrix m;
    for (u32 r = 0; r < 3; r++)
      for (u32 c = 0; c < 3; c++) m.m[r][c] = shalf(a + 6 * r + 2 * c);
    for (u32 i = 0; i < 3; i++) m.t[i] = sword(a + 20 + 4 * i);
    return m;
  }

  // Runs one entry with up to twenty argument words.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  static u32 w(s32 v) { return static_cast<u32>(v); }

  // A blob placed in a heap block of its own size; its address.
  u32 place(std::span<const u8> blob) {
    const u32 block = call(kHeapAlloc, {static_cast<u32>(blob.size())});
    put(block, blob);
    return block;
  }
  // Whether the heap still has a block of `size` (a probe that is given back).
  u32 heap_free_probe(u32 size) {
    set(kHeapQuietFailures, 1);
    const u32 b = call(kHeapAlloc, {size});
    if (b != 0) call(kHeapFree, {b});
    set(kHeapQuietFailures, 0);
    return b;
  }

  // Element k of a hierarchy.
  static u32 el(u32 h, u32 k) { return h + part::kBytes * k; }
  // A hierarchy of n elements placed by hand at h: all clean, scale 1.0, no rotation, no links.
  void make_hierarchy(u32 h, u32 n) {
    for (u32 k = 0; k < n; k++) {
      const u32 e = el(h, k);
      for (u32 i = 0; i < part::kBytes; i += 4) set(e + i, 0);
      for (u32 i = 0; i < 3; i++) set_half(e + part::kScale + 2 * i, 4096);
      set_half(e + part::kNumber, static_cast<u16>(k == 0 ? n : k));
    }
    set_byte(h + part::kOrderYXZ, 1);
  }
  s16 angle(u32 e, u32 axis) const { return shalf(e + part::kRotation + 2 * axis); }
  s32 position(u32 e, u32 axis) const { return sword(e + part::kTranslation + 4 * axis); }
  s16 scale_of(u32 e, u32 axis) const { return shalf(e + part::kScale + 2 * axis); }
};

}  // namespace battle_objects_test
