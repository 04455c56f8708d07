// The host side of the field views suite: the field scene fixture with the screen offset at
// 160, 112, the host's records on, and up to eight descriptors with their actors, sprites,
// renderers and part tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "field_views_entries.h"
#include "sprite/global_addresses.h"
#include "tests/field/shared/host/field_scene_fixture.h"

namespace field_views_test {

using namespace field_scene;
using s64 = std::int64_t;

// The game's globals at their console addresses.
using kit::layout::kWorkControlled;
constexpr u32 kViewScaledWorld = kView + offsetof(kit::ViewRecord, scaled_world);
constexpr u32 kBlockOt2 = 204 + 4 * 4097;
constexpr u32 kCullMarginX = game_globals::field_model_cull_margin_x,
              kCullMarginY = game_globals::field_model_cull_margin_y;
constexpr u32 kCullMatrix = game_globals::field_instance_cull_matrix;
constexpr u32 kQueueNextFree = game_globals::sprite_queue_next_free,
              kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kQueue = 0x80060000, kQueueBytes = 0x8000;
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
constexpr u32 kPartTables = 0x80024000;  // 0x400 bytes each
constexpr u32 kMatrices = 0x80027000;    // 32 bytes each
constexpr s32 kOffsetX = 160, kOffsetY = 112;

inline u32 parts_at(u32 i) { return kPartTables + 0x400 * i; }
inline u32 record_at(u32 n) { return kRecords + 40 * (n & 0xFFFF); }
inline u32 kept_at(u32 n) { return kKept + 64 * n; }

constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};

class FieldViewsTest : public SceneTest<kInitDigests, kArguments, kLog> {
 protected:
  void SetUp() override {
    start_scene();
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

  // The host's wide view: margins, depth offset and first-person word.
  void widen(u32 margins, u32 depth_offset, u32 first_person) {
    set(kWidened, margins);
    set(kDepthOffset, depth_offset);
    set(kFirstPerson, first_person);
  }
};

}  // namespace field_views_test
