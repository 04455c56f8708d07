// The host side of the field actors suite: one test module with the geometry tables and the
// heap set up, a field of actors and a walk mesh laid out by the field kit, and readers and
// callers of the routines under test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "field_actors_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/walk_mesh.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace field_actors_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::ActorRecord;
using qel_testkit::field::DescriptorRecord;
using qel_testkit::field::FieldActors;
using qel_testkit::field::MeshVertex;
using qel_testkit::field::SpriteRecord;
using qel_testkit::field::WalkMesh;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// Where the fixture lays out the field (below the heap).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kMesh = 0x80028000;
constexpr u32 kScratch = 0x80043000;  // the tests' own records: steps, points, edges
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDebugConsole = game_globals::console_current;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kHeapStart = game_globals::heap_boot_first_block;
constexpr u32 kActorCount = 8;

// A logged call of a routine not built yet.
struct Call {
  u32 tag, a, b, c;
  bool operator==(const Call&) const = default;
};

// A VECTOR and an SVECTOR as the routines read and write them.
struct Vec {
  s32 x = 0, y = 0, z = 0;
  bool operator==(const Vec&) const = default;
};
struct Point {
  s16 x = 0, y = 0, z = 0;
  bool operator==(const Point&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Vec& v) {
  return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& o, const Point& p) {
  return o << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }

class FieldActorsTest : public field_suite::FieldModuleTest {
 protected:
  FieldActorsTest() : FieldModuleTest(kRecords, kActorCount) {}
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    call(kHeapInit);
    set(L::kMonitorAbsent, 1);
    set(L::kUpdateRan, 1);
    set(kDebugConsole, kDebugConsoleBlock);  // open, so its printf prints
    for (u32 p = 0; p < 3; ++p) set(L::kModePartyActors + 4 * p, 255);
    set(L::kWorkControlled, 200);  // nobody of the field
    ASSERT_TRUE(field.place(ram));
  }

  // Memory.
  void set_vec(u32 address, const Vec& v) {
    for (u32 i = 0; i < 3; ++i) set(address + 4 * i, static_cast<u32>((&v.x)[i]));
  }
  Vec vec(u32 address) const {
    return {static_cast<s32>(word(address)), static_cast<s32>(word(address + 4)),
            static_cast<s32>(word(address + 8))};
  }
  Point point(u32 address) const {
    return {static_cast<s16>(half(address)), static_cast<s16>(half(address + 2)),
            static_cast<s16>(half(address + 4))};
  }

  // The field's records.
  u32 actor_at(u32 i) const { return field.actor(i); }
  // Places the mesh; its attribute table and arrays where the kit put them.
  qel_testkit::field::PlacedMesh place(WalkMesh& mesh) {
    auto ram = module.memory();
    auto placed = mesh.place(ram, kMesh);
    EXPECT_TRUE(placed) << (placed ? "" : placed.error());
    return placed.value_or(qel_testkit::field::PlacedMesh{});
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  s32 scall(u32 entry, std::initializer_list<u32> args = {}) {
    return static_cast<s32>(call(entry, args));
  }
  // The polls the last call made.
  u32 polls() const { return word(kPollCount); }

  std::vector<Call> calls() const {
    std::vector<Call> out;
    for (u32 i = 0; i < word(kCalls) && i < kCallCapacity; ++i) {
      const u32 e = kCalls + 4 + 16 * i;
      out.push_back({word(e), word(e + 4), word(e + 8), word(e + 12)});
    }
    return out;
  }
  void clear_calls() { set(kCalls, 0); }
  std::string console() const {
    return std::string(reinterpret_cast<const char*>(memory + kConsoleText), word(kConsoleCount));
  }

  static u32 u(s32 v) { return static_cast<u32>(v); }

  // The floor lookup and the walks, with their outputs first filled with a mark so that what
  // they leave unwritten shows.
  static constexpr u32 kStep = kScratch, kEdge = kScratch + 0x20, kPoint = kScratch + 0x40;
  static constexpr u32 kAttribute = kScratch + 0x50, kNormal = kScratch + 0x60;
  static constexpr u8 kMark = 0x5A;
  struct Found {
    s32 triangle;
    Point point;
    Vec normal;
  };
  Found find(s32 x, s32 z, u32 layer) {
    mark();
    const s32 t = scall(kFindFloorTriangle, {u(x), u(z), layer, kPoint, kNormal});
    return {t, point(kPoint), vec(kNormal)};
  }
  struct Walked {
    s32 result;
    Point first, second;  // the edge record
    Point point;
    u32 attribute;
    u32 polls;
  };
  Walked walk(u32 i, const Vec& step, s32 mode = 0, bool attribute_aware = false) {
    mark();
    set_vec(kStep, step);
    const u32 position = actor_at(i) + L::kActorPosition;
    const s32 r = attribute_aware
                      ? scall(kWalkAttributeAware,
                              {kStep, position, actor_at(i), kEdge, kPoint, u(mode), kAttribute})
                      : scall(kWalk, {kStep, position, actor_at(i), kEdge, kPoint, u(mode)});
    return {r, point(kEdge), point(kEdge + 8), point(kPoint), word(kAttribute), polls()};
  }
  // The geometry library's unit vector, 4096 long as its tables make it.
  Vec unit(const Vec& v) {
    set_vec(kScratch + 0x80, v);
    call(kVectorNormal, {kScratch + 0x80, kScratch + 0x90});
    return vec(kScratch + 0x90);
  }
  void mark() { std::memset(memory + kScratch, kMark, 0x100); }
  static constexpr s16 kMarkHalf = 0x5A5A;
  static constexpr Point kMarkedPoint = {kMarkHalf, kMarkHalf, kMarkHalf};
  // Puts actor i at whole (x, y, z) on triangle t of a layer.
  void stand(u32 i, s32 x, s32 y, s32 z, s16 t, s16 layer = 0) {
    ActorRecord a = actor(i);
    a.place(x, y, z);
    a.layer = layer;
    a.triangle[layer] = t;
    set_actor(i, a);
  }
};

}  // namespace field_actors_test
