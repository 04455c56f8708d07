// The host side of the field view suite: one test module with the geometry tables, the kit's
// synthetic overlay (handlers and camera tables) and the heap set up, a field of actors and a
// walk mesh laid out by the field kit, the camera record read and written whole, and single
// script commands run as one step of the interpreter.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "field_view_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/field/walk_mesh.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace qel_testkit::field {
inline std::ostream& operator<<(std::ostream& o, const ViewRecord::Vector& v) {
  return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace qel_testkit::field

namespace field_view_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::ActorRecord;
using qel_testkit::field::DescriptorRecord;
using qel_testkit::field::EventPackageBuilder;
using qel_testkit::field::FieldActors;
using qel_testkit::field::FieldOverlay;
using qel_testkit::field::ScriptAssembler;
using qel_testkit::field::ViewRecord;
using qel_testkit::field::WalkMesh;
using O = qel_testkit::field::Operand;
using Vec = ViewRecord::Vector;
using Matrix = DescriptorRecord::Matrix;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// Where the fixture lays out the field (below the heap).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kMesh = 0x80028000;
constexpr u32 kPackage = 0x80034000;
constexpr u32 kPackageRoom = 0x4000;
constexpr u32 kScratch = 0x80043000;  // the tests' own vectors and matrices
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kActorCount = 4;
constexpr u32 kCameraMayEnter = 1u << 23;

constexpr s32 fixed(s32 whole) { return static_cast<s32>(static_cast<u32>(whole) << 16); }
inline Vec at_whole(s32 x, s32 y, s32 z) { return {fixed(x), fixed(y), fixed(z), 0}; }

using field_suite::overlay;

// What one script command did: where it left pc, whether it yielded, how far it raised the
// run's budget.
struct Outcome {
  u16 pc;
  bool yielded;
  s32 budget_raise;
};

class CameraTest : public field_suite::FieldModuleTest {
 protected:
  CameraTest() : FieldModuleTest(kRecords, kActorCount) {}
  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::install_geometry_and_overlay(ram));
    call(kHeapInit);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    ASSERT_TRUE(field.place(ram));
    set_view(ViewRecord::after_map_load());
    set(L::kRandSeed, 1);
  }

  // Memory.

  // The camera and the field.
  ViewRecord view() { return record<ViewRecord>(L::kView); }
  void set_view(const ViewRecord& v) { set_record(L::kView, v); }
  template <class Edit>
  void edit_view(Edit&& edit) {
    ViewRecord v = view();
    edit(v);
    set_view(v);
  }
  s32 counter() const { return sword(L::kWorkCameraCounter); }
  qel_testkit::field::PlacedMesh place(WalkMesh& mesh) {
    auto ram = module.memory();
    auto placed = mesh.place(ram, kMesh);
    EXPECT_TRUE(placed) << (placed ? "" : placed.error());
    return placed.value_or(qel_testkit::field::PlacedMesh{});
  }
  // A flat floor of `columns` x `rows` square cells of `cell` units from (0, 0) at height y,
  // whose triangles (cell k is 2k and 2k + 1) the camera may enter where `open` says so; the
  // others get the attribute word `closed`.
  void place_grid(s16 cell, u32 columns, u32 rows, const std::function<bool(u32)>& open, s16 y = 0,
                  u32 closed = 0) {
    WalkMesh mesh;
    const u8 open_attribute = mesh.attribute(kCameraMayEnter);
    const u8 closed_attribute = mesh.attribute(closed);
    mesh.grid(0, 0, 0, cell, columns, rows, y);
    for (u32 t = 0; t < 2 * columns * rows; ++t) {
      mesh.at(0, t).attribute = open(t) ? open_attribute : closed_attribute;
    }
    place(mesh);
  }
  void place_open_floor(u32 columns, u32 rows, s16 y = 0) {
    place_grid(
        64, columns, rows, [](u32) { return true; }, y);
  }
  // The follow rectangle as the bounds command stores it: x from b0 to b0 + b2, z from b1 + b3
  // to b1.
  void set_bounds(s16 b0, s16 b1, s16 b2, s16 b3) {
    edit_view([&](ViewRecord& v) {
      v.bounds[0] = b0;
      v.bounds[1] = b1;
      v.bounds[2] = b2;
      v.bounds[3] = b3;
    });
  }
  // A view that draws the world unturned 512 units ahead at a projection plane of 512, and
  // descriptor i's model matrix moved by (x, y): its origin projects to (160 + x, 112 + y).
  void view_descriptor_at(u32 i, s32 x, s32 y) {
    edit_view([](ViewRecord& v) {
      v.scaled_world = Matrix{};
      v.scaled_world.t[2] = 512;
    });
    DescriptorRecord d = descriptor(i);
    d.matrix.t[0] = x;
    d.matrix.t[1] = y;
    set_descriptor(i, d);
    call(kSetGeometry, {512});
  }
  Vec vec(u32 address) const { return {sword(address), sword(address + 4), sword(address + 8), 0}; }
  void set_vec(u32 address, const Vec& v) {
    set(address, static_cast<u32>(v.x));
    set(address + 4, static_cast<u32>(v.y));
    set(address + 8, static_cast<u32>(v.z));
  }
  s32 variable(u32 n) const { return static_cast<s16>(half(L::kEventVariables + 2 * n)); }
  void set_variable(u32 n, s32 v) { set_half(L::kEventVariables + 2 * n, static_cast<u16>(v)); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }
  void step() { call(kCameraStep); }
  void steps(u32 n) {
    for (u32 f = 0; f < n; ++f) step();
  }

  // Scripts: the code as actor 0's, which runs with pc at `at_pc`.
  void load(const ScriptAssembler& a) {
    ASSERT_TRUE(field_suite::place_script(module.memory(), a, kActorCount, kPackage, kPackageRoom));
  }
  // One command as one step of the interpreter, by actor 0 from pc 0.
  Outcome command(std::string_view routine, std::vector<O> operands = {}) {
    auto a = ScriptAssembler(overlay());
    a.op(routine, std::move(operands));
    load(a);
    return step_from(0);
  }
  Outcome step_from(u16 at_pc) {
    make_current(0, at_pc);
    set(L::kEventYieldRequested, 0);
    set(L::kEventBatchLimit, 8);
    call(kStep);
    return {pc(0), word(L::kEventYieldRequested) != 0, sword(L::kEventBatchLimit) - 8};
  }
  // The opcode bytes in front of a command's operands (the extended prefix, if any).
  static u16 opcode_length(std::string_view routine) {
    return overlay().opcode(routine).value().extended ? 2 : 1;
  }
};

}  // namespace field_view_test
