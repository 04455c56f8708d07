// The host side of the field map suite: one test module with the real GPU device behind it
// (each wait runs the device's due work at once), the heap, the geometry tables and the kit's
// synthetic overlay set up, a kit map bundle read ahead into a heap block as the mode kernel
// leaves it, and the doubles' call log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "field/global_addresses.h"
#include "field_map_entries.h"
#include "field_map_host.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "tests/shared/host/call_log.h"

namespace field_map_test {

namespace L = qel_testkit::field::layout;
namespace K = qel_testkit::field;
using K::ScriptAssembler;
using qel_core::module::AsyncState;
using O = qel_testkit::field::Operand;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// The game's globals and records at their console addresses.
constexpr u32 kReadAheadBlock = game_globals::mode_read_ahead_block;
constexpr u32 kReadAheadSlot = game_globals::mode_read_ahead_slot;
constexpr u32 kReadAheadMap = game_globals::mode_read_ahead_map;
constexpr u32 kReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kGameCurrentData = game_globals::game_current_data;
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGameDataVars = kGameData + 0x1930;
constexpr u32 kView = game_globals::field_view;
constexpr u32 kWork = game_globals::field_work;
constexpr u32 kComponents = kView + 0x28C;
constexpr u32 kDescriptorCount = kComponents;
constexpr u32 kDescriptors = kComponents + 4;
constexpr u32 kGeometry = kComponents + 8;
constexpr u32 kCollision = kComponents + 12;
constexpr u32 kSprites = kComponents + 16;
constexpr u32 kLayerCount = kComponents + 72;
constexpr u32 kViewLights = kView + 0x248;
constexpr u32 kViewBackColor = kView + 0x284;
constexpr u32 kSpriteSlots = game_globals::field_sprite_slots;
constexpr u32 kSecondOt = game_globals::field_draw_second_ot_enabled;
constexpr u32 kPanorama = game_globals::field_panorama;
constexpr u32 kPanoramaEnabled = 0x800B00B2;
constexpr u32 kEncounterSet = game_globals::field_encounter_set;
constexpr u32 kMessageTable = game_globals::field_message_table;
constexpr u32 kSpriteCreatedCount = game_globals::field_sprite_created_count;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kVramWidth = 1024;
constexpr u32 kHeapStart = game_globals::heap_boot_first_block;
constexpr u32 kHeapEnd = game_globals::heap_boot_end;
// Descriptor, instance and actor members.
constexpr u32 kDescInstance = 0;
constexpr u32 kDescModel = 4;
constexpr u32 kDescShadow = 8;
constexpr u32 kDescMatrixT = 32;
constexpr u32 kDescTransformT = 64;
constexpr u32 kDescSpriteFlags = 90;
constexpr u32 kInstMesh = 4;
constexpr u32 kInstPackets = 8;
constexpr u32 kInstMode = 18;
constexpr u32 kInstAnims = 20;
constexpr u32 kInstCenter = 24;
constexpr u32 kInstRadius = 32;

// Where the tests keep their own records (below the heap).
constexpr u32 kScratch = 0x80043000;
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kStaging = 0x80046000;

// One logged call of a double.
struct Call {
  u32 tag;
  u32 args[kCallWords - 1];
};

class FieldMapTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    host_gpu(imports, hosted);
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::install_geometry_and_overlay(ram));
    field_suite::set_gpu_limits(memory);
    call(kHeapInit);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    set(kGameCurrentData, kGameData);
    set(kFileSize, 0x800);
    set(kMorphChannelCount, 3);
    write_sprite_image();
  }

  // Memory.
  void put(u32 address, const std::vector<u8>& bytes) {
    std::memcpy(memory + address, bytes.data(), bytes.size());
  }
  void fill(u32 address, u32 bytes, u8 v) { std::memset(memory + address, v, bytes); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  // A run that stops the game program, with the codes of the `missing` calls it made.
  std::vector<u32> call_stopping(u32 entry) {
    set(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_FALSE(result.has_value());
    std::vector<u32> codes;
    for (const auto& c : imports.calls()) {
      if (c.name == "missing") codes.push_back(c.args.at(0));
    }
    return codes;
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }

  // The doubles' calls, in order.
  std::vector<Call> calls() const {
    return call_log::read_records<Call>(memory, kCalls, kCallCapacity);
  }
  std::vector<Call> calls_of(u32 tag) const {
    std::vector<Call> out;
    for (const Call& c : calls()) {
      if (c.tag == tag) out.push_back(c);
    }
    return out;
  }
  void clear_calls() { set(kCalls, 0); }

  // The image record every double sprite gets: its first frame 40 units high.
  void write_sprite_image() {
    const u32 record = kScratch, frames = kScratch + 0x100, animations = kScratch + 0x200;
    set(record, frames);
    set(record + 16, animations);
    set_half(frames, 5);
    set_half(frames + 2, 0x10);
    set_byte(frames + 0x10 + 3, 40);
    set_half(animations + 2, 8);
    set_half(animations + 12, 4);
    set_byte(animations + 16, 1);
    set(kSpriteImage, record);
  }

  // The bundle, read ahead into a heap block as the mode kernel leaves it.
  void read_ahead(const K::MapContents& map) {
    const auto b = K::map_bundle(map);
    ASSERT_TRUE(b) << b.error();
    bundle = call(kAlloc, {static_cast<u32>(b->size()), 1});
    put(bundle, *b);
    set(kReadAheadBlock, bundle);
    set(kReadAheadSlot, 3);
    set(kReadAheadMap, 7);
  }
  void load(const K::MapContents& map) {
    read_ahead(map);
    call(kLoad);
  }

  // Records of the loaded map.
  u32 descriptor(u32 i) const { return word(kDescriptors) + L::kDescriptorSize * i; }
  u32 actor(u32 i) const { return word(descriptor(i) + L::kDescriptorActor); }
  u16 flags(u32 i) const { return half(descriptor(i) + L::kDescriptorFlags); }
  u32 instance(u32 i) const { return word(descriptor(i) + kDescInstance); }

  // Video memory as the device holds it.
  u16 pixel(u32 x, u32 y) { return hosted.gpu.vram()[y * kVramWidth + x]; }

  // An event package whose actors each run their own start-up code from entry 0 (entry 2 at
  // `entry2`, the same code unless given).
  K::Bytes package(const std::vector<ScriptAssembler>& actors, bool empty_entry2 = false) {
    K::EventPackageBuilder p(static_cast<u32>(actors.size()));
    std::vector<u8> code;
    if (empty_entry2) code.push_back(0);
    for (u32 i = 0; i < actors.size(); ++i) {
      const auto c = actors[i].assemble();
      EXPECT_TRUE(c) << c.error();
      const u16 pc = static_cast<u16>(code.size());
      p.entry(i, 0, pc);
      p.entry(i, 2, empty_entry2 ? 0 : pc);
      code.insert(code.end(), c->begin(), c->end());
    }
    p.code(code);
    const auto bytes = p.build();
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes.value_or(K::Bytes{});
  }
  ScriptAssembler script() const { return ScriptAssembler(field_suite::overlay()); }
  ScriptAssembler ends() const {
    auto a = script();
    a.op("field_event_return");
    return a;
  }
  ScriptAssembler shows_first_sprite() const {
    auto a = script();
    a.op("field_event_show_first_sprite").op("field_event_return");
    return a;
  }

  // A model group: its model 16 bytes in, with a packet byte count and a bounding box.
  static K::Bytes model_group(u32 packet_bytes, std::array<s16, 3> lo, std::array<s16, 3> hi) {
    K::Bytes g(16 + 56, 0);
    std::memcpy(&g[16 + 52], &packet_bytes, 4);
    for (u32 c = 0; c < 3; ++c) {
      std::memcpy(&g[16 + 32 + 2 * c], &lo[c], 2);
      std::memcpy(&g[16 + 40 + 2 * c], &hi[c], 2);
    }
    return g;
  }
  // A map with the empty sections the loader needs: no images, groups, descriptors or actors;
  // one sprite set.
  K::MapContents empty_map() {
    K::MapContents m;
    m.event_package = package({});
    m.sprite_sets = {K::Bytes(8, 0)};
    return m;
  }

  qel_testkit::HostedGpu hosted;
  u32 bundle = 0;
};

}  // namespace field_map_test
