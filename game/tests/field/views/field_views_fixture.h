// The host side of the field views suite: one test module with the geometry tables installed, a
// view drawing straight ahead (offset 160, 112, a plane at 256), the scene tables of the current
// draw block cleared to their ends, the host's records on, and up to eight descriptors with
// their actors, sprites, renderers and part tables; the doubles' call log read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "tests/shared/host/call_log.h"
#include "qel_testkit/console_memory.h"
#include "field_views_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "field/global_addresses.h"
#include "sprite/global_addresses.h"
#include "gte/gte.h"

namespace field_views_test {

namespace kit = qel_testkit::field;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using s64 = std::int64_t;
using call_log::Call;

// The game's globals at their console addresses.
namespace layout = kit::layout;
using layout::kEventActorCount;
using layout::kView;
using layout::kViewDescriptors;
using layout::kWorkControlled;
constexpr u32 kViewScaledWorld = kView + offsetof(kit::ViewRecord, scaled_world);
constexpr u32 kViewDescriptorCount = layout::kViewComponents;  // the descriptor count first
constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kBlockOt = 204;
constexpr u32 kBlockOt2 = 204 + 4 * 4097;
constexpr u32 kSceneEntries = 4097;
constexpr u32 kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kCullMarginX = game_globals::field_model_cull_margin_x,
              kCullMarginY = game_globals::field_model_cull_margin_y;
constexpr u32 kCullMatrix = game_globals::field_instance_cull_matrix;
constexpr u32 kQueueNextFree = game_globals::sprite_queue_next_free,
              kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kQueue = 0x80060000, kQueueBytes = 0x8000;
constexpr u32 kGteData = gte::kData;
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kEnd = 0x00FFFFFF;
constexpr u32 kRam = 0x80000000, kRamBytes = 0x200000;

// The host's areas.
constexpr u32 kRecordCount = 0x70000000;
constexpr u32 kRecords = 0x70000020;
constexpr u32 kRecording = 0x70000018;
constexpr u32 kKeptCount = 0x70500000;
constexpr u32 kWidened = 0x70500004, kDepthOffset = 0x70500008, kFirstPerson = 0x7050000C;
constexpr u32 kKept = 0x70500020;
constexpr u32 kRevealing = 0x70A00000;
constexpr u32 kLinkCount = 0x70300000;

// The tests' records.
constexpr u32 kDescriptors = 0x80020000;
constexpr u32 kActors = 0x80021000;
constexpr u32 kSprites = 0x80022000;
constexpr u32 kRenderers = 0x80022800;
constexpr u32 kPartTables = 0x80024000;  // 0x400 bytes each
constexpr u32 kInstances = 0x80023800;
constexpr u32 kMatrices = 0x80027000;  // 32 bytes each
constexpr s32 kPlane = 256;
constexpr s32 kOffsetX = 160, kOffsetY = 112;

inline u32 descriptor_at(u32 i) { return kDescriptors + 92 * i; }
inline u32 actor_at(u32 i) { return kActors + 312 * i; }
inline u32 sprite_at(u32 i) { return kSprites + 180 * i; }
inline u32 renderer_at(u32 i) { return kRenderers + 84 * i; }
inline u32 parts_at(u32 i) { return kPartTables + 0x400 * i; }
inline u32 instance_at(u32 i) { return kInstances + 36 * i; }
inline u32 scene_entry(u32 k) { return kDrawBlocks + kBlockOt + 4 * k; }
inline u32 record_at(u32 n) { return kRecords + 40 * (n & 0xFFFF); }
inline u32 kept_at(u32 n) { return kKept + 64 * n; }

using Matrix = kit::DescriptorRecord::Matrix;
inline Matrix translation(s32 x, s32 y, s32 z) {
  Matrix m;
  m.t[0] = x, m.t[1] = y, m.t[2] = z;
  return m;
}

class FieldViewsTest : public qel_testkit::ModuleTest {
 protected:
  static constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

  void SetUp() override {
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
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + kQueueBytes);
    set(kRecording, 1);
    call(kSetGeometry, {static_cast<u32>(kPlane), u(kOffsetX), u(kOffsetY)});
  }

  // Memory.
  std::vector<u8> bytes(u32 address, u32 n) const {
    return std::vector<u8>(memory + address, memory + address + n);
  }
  // Console memory without the call log, and the geometry unit's registers.
  std::vector<u8> game_memory() const {
    std::vector<u8> out = bytes(kRam, kCalls - kRam);
    const std::vector<u8> rest = bytes(kTestCellsEnd, kRam + kRamBytes - kTestCellsEnd);
    out.insert(out.end(), rest.begin(), rest.end());
    const std::vector<u8> gte = bytes(kGteData, 256);
    out.insert(out.end(), gte.begin(), gte.end());
    return out;
  }
  std::array<u32, 64> gte_registers() const {
    std::array<u32, 64> r;
    for (u32 k = 0; k < 64; ++k) r[k] = word(kGteData + 4 * k);
    return r;
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }
  static s16 low(u32 v) { return static_cast<s16>(v); }
  static s16 high(u32 v) { return static_cast<s16>(v >> 16); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArguments + 4 * i++, a);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text) << " "
                                    << imports.message.value_or("");
    return result.value_or(0xDEADDEAD);
  }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  void clear_calls() { set(kCalls, 0); }

  // Actor i: a shown sprite actor of the actor passes at `place`, with its sprite, renderer and
  // a part table of `parts` parts.
  void add_actor(u32 i, const Matrix& place, u32 parts = 2) {
    kit::DescriptorRecord d;
    d.model = sprite_at(i);
    d.actor = actor_at(i);
    d.flags = 0x40;
    d.matrix = place;
    put(descriptor_at(i), d);
    put(actor_at(i), kit::ActorRecord::after_reset());
    kit::SpriteRecord s;
    s.renderer = renderer_at(i);
    s.flags = parts << 2;
    put(sprite_at(i), s);
    std::memset(memory + renderer_at(i), 0, 84);
    set(renderer_at(i) + 48, parts_at(i));
    for (u32 k = 0; k < 0x100; ++k) set(parts_at(i) + 4 * k, 0x1000 * i + k);
    set(kEventActorCount, std::max(word(kEventActorCount), i + 1));
    set(kViewDescriptorCount, std::max(word(kViewDescriptorCount), i + 1));
  }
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

  // The host's wide view: margins, depth offset and first-person word.
  void widen(u32 margins, u32 depth_offset, u32 first_person) {
    set(kWidened, margins);
    set(kDepthOffset, depth_offset);
    set(kFirstPerson, first_person);
  }
};

}  // namespace field_views_test
