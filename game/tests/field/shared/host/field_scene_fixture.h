// What the field drawing and views suites share on the host side: the tests' records at their
// made-up addresses, the scene tables of the current draw block, and a fixture that installs the
// geometry tables, clears the scene table to its end, lays down a view drawing straight ahead
// (a plane at 256) with no descriptors, and reads back the doubles' call log. Each suite names
// its own entries and log and adds what only it needs before it sets the geometry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "field/global_addresses.h"
#include "gte/gte.h"
#include "hooks/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace field_scene {

namespace kit = qel_testkit::field;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using call_log::Call;

// The game's globals at their console addresses.
constexpr u32 kView = game_globals::field_view;
constexpr u32 kViewDescriptors = game_globals::hooks_descriptors;
constexpr u32 kViewDescriptorCount = kit::layout::kViewComponents;  // the descriptor count first
constexpr u32 kEventActorCount = game_globals::field_event_actor_count;
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kBlockOt = 204;
constexpr u32 kSceneEntries = 4097;
constexpr u32 kGteData = gte::kData;
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kEnd = 0x00FFFFFF;

// The tests' records.
constexpr u32 kDescriptors = 0x80020000;
constexpr u32 kActors = 0x80021000;
constexpr u32 kSprites = 0x80022000;
constexpr u32 kRenderers = 0x80022800;
constexpr u32 kInstances = 0x80023800;
constexpr s32 kPlane = 256;

inline u32 descriptor_at(u32 i) { return kDescriptors + 92 * i; }
inline u32 actor_at(u32 i) { return kActors + 312 * i; }
inline u32 sprite_at(u32 i) { return kSprites + 180 * i; }
inline u32 renderer_at(u32 i) { return kRenderers + 84 * i; }
inline u32 instance_at(u32 i) { return kInstances + 36 * i; }
inline u32 scene_entry(u32 k) { return kDrawBlocks + kBlockOt + 4 * k; }

using Matrix = kit::DescriptorRecord::Matrix;
inline Matrix translation(s32 x, s32 y, s32 z) {
  Matrix m;
  m.t[0] = x, m.t[1] = y, m.t[2] = z;
  return m;
}

// The suite's module names its first entry, the cells its arguments go to and its call log.
template <u32 kInitDigests, u32 kArguments, call_log::Log kLog>
class SceneTest : public qel_testkit::ModuleTest {
 protected:
  // The scene every test starts from; the suite sets the geometry after its own additions.
  void start_scene() {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set(kCurrentDrawBlock, kDrawBlocks);
    set(kDrawBufferIndex, 0);
    set(kDepthShift, 2);
    for (u32 k = 0; k < kSceneEntries; ++k) set(scene_entry(k), kEnd);
    kit::ViewRecord v;
    v.projection = kPlane;
    v.scale = 4096;
    put(kView, v);
    set(kViewDescriptors, kDescriptors);
    set(kViewDescriptorCount, 0);
    set(kEventActorCount, 0);
  }

  // Memory.
  static u32 u(s32 v) { return static_cast<u32>(v); }
  static s16 low(u32 v) { return static_cast<s16>(v); }
  static s16 high(u32 v) { return static_cast<s16>(v >> 16); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value())
        << (result ? "" : result.error().text) << " " << imports.message.value_or("");
    return result.value_or(0xDEADDEAD);
  }
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  void clear_calls() { set(kLog.base, 0); }

  kit::ActorRecord actor(u32 i) const { return get<kit::ActorRecord>(actor_at(i)); }
  template <class Edit>
  void edit_actor(u32 i, Edit&& edit) {
    auto a = actor(i);
    edit(a);
    put(actor_at(i), a);
  }
  kit::ViewRecord view() const { return get<kit::ViewRecord>(kView); }
  template <class Edit>
  void edit_view(Edit&& edit) {
    auto v = view();
    edit(v);
    put(kView, v);
  }
};

}  // namespace field_scene
