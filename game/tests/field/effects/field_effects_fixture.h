// The host side of the field effects suite: one test module with the geometry tables, the kit's
// synthetic overlay and the heap set up, a field of four actors laid out by the field kit, a draw
// block of its own, particle pictures and the octant table of the suite's own making, and the
// host mirrors of the template and particle records read and written whole.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "field/global_addresses.h"
#include "field_effects_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "system/gpu.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace field_effects_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::ActorRecord;
using qel_testkit::field::DescriptorRecord;
using qel_testkit::field::EventPackageBuilder;
using qel_testkit::field::FieldActors;
using qel_testkit::field::ScriptAssembler;
using O = qel_testkit::field::Operand;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using s8 = std::int8_t;

// Where the fixture lays out the field (below the heap).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kDrawBlock = 0x80030000;  // FieldDrawBlock, 33,012 bytes
constexpr u32 kPackage = 0x8003A000;
constexpr u32 kPackageRoom = 0x4000;
constexpr u32 kScratch = 0x80043000;  // the tests' own vectors
constexpr u32 kDebugConsoleBlock = 0x80044000;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kActorCount = 4;

// The game's addresses the suite reads and sets.
constexpr u32 kTemplates = game_globals::field_templates;
constexpr u32 kSlotEmitters = game_globals::field_slot_emitters;
constexpr u32 kSlotOwners = game_globals::field_effect_slot_owners;
constexpr u32 kSlotStates = game_globals::field_effect_slot_states;
constexpr u32 kLaunch = game_globals::field_launch;
constexpr u32 kEditedTemplate = game_globals::field_edited_template;
constexpr u32 kTemplateActor = game_globals::field_template_actor;
constexpr u32 kLastOwner = game_globals::field_unread_effect_last_owner;
constexpr u32 kParticleSprites = game_globals::field_particle_sprites;
constexpr u32 kOctantTable = game_globals::field_octant_offset_table;
constexpr u32 kVramColumnSaved = game_globals::field_vram_column_saved;
constexpr u32 kPartyRebuilding = game_globals::field_party_rebuilding;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kCameraPitch = game_globals::field_camera_pitch;
constexpr u32 kView = game_globals::field_view;
constexpr u32 kViewAngle = kView + 270;
constexpr u32 kViewScaledWorld = kView + 0x1E4;
constexpr u32 kWorkEffectsKept = L::kWork + 0x2C4;
constexpr u32 kWorkLayerColorMatrix = L::kWork + 0x1C4;
constexpr u32 kWorkLightColor = L::kWork + 0x270;
constexpr u32 kWorkLightBase = L::kWork + 0x288;
constexpr u32 kWorkLightRadius = L::kWork + 0x2A0;
constexpr u32 kWorkLightPosition = L::kWork + 0x2AC;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kRcossin = game_globals::system_cossin_tbl;
constexpr u32 kBlockOt = 204;
constexpr u32 kSlots = 64;
constexpr u32 kTemplateBytes = 120;
constexpr u32 kParticleBytes = 192;
constexpr u32 kActorFacing = 0x108;
constexpr u32 kActorScale = 0xF4;
constexpr u32 kLink = 0xFFFFFF;

// Host mirrors of the game's records.
struct Vec16 {
  s16 x = 0, y = 0, z = 0, pad = 0;
  bool operator==(const Vec16&) const = default;
};
struct Vec32 {
  s32 x = 0, y = 0, z = 0, pad = 0;
  bool operator==(const Vec32&) const = default;
};
struct Template {
  s16 unused_00;
  u16 start_delay;
  u16 emit_frames;
  s16 count;
  s32 speed;
  Vec16 spawn_offset, aim_point, acceleration;
  s16 speed_factor;
  u16 spawn_radius, aim_spread, flags;
  u32 particles;
  s16 facing_offsets[8][2];
  s16 draw_scale, actor, sprite;
  u16 spawn_interval, life;
  Vec16 particle_scale, scale_step;
  u8 color[3], unused_6d;
  s8 color_step[3];
  u8 unused_71;
  s16 gear_actor, gear_node;
  u16 angle;
};
static_assert(sizeof(Template) == 120);
// A particle's quad, as the game's GPU header lays it out.
using Quad = POLY_FT4;
struct Particle {
  u16 in_use, delay, life, angle;
  Vec32 position, velocity, acceleration;
  Vec16 scale, scale_step;
  u8 color[4];
  s8 color_step[4];
  Quad quads[2];
  Vec16 corners[4];
};
static_assert(sizeof(Particle) == 192);
struct Launch {
  s32 actor, frame, layer_actor, layer_node, record;
};

// The suite's particle pictures: picture k is (4 + k) x (3 + k) half sizes about (k, 2k) (picture
// 0 centred on the particle), its uv words 10k + 1 ... 10k + 8.
inline std::array<u16, 12> sprite_words(u32 k) {
  std::array<u16, 12> w{};
  w[0] = static_cast<u16>(4 + k), w[1] = static_cast<u16>(3 + k);
  w[2] = static_cast<u16>(k), w[3] = static_cast<u16>(2 * k);
  for (u32 i = 0; i < 8; ++i) w[4 + i] = static_cast<u16>(10 * k + 1 + i);
  return w;
}
// The suite's octant table: octant k takes offset row 7 - k.
constexpr u8 octant_row(u32 k) { return static_cast<u8>(7 - k); }

// The console's random numbers, stepped beside the game's.
struct Random {
  u32 seed;
  s32 next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
  s32 below(s32 range) { return (range * next() + 1) >> 15; }
};

class EffectsTest : public field_suite::FieldModuleTest {
 public:
  EffectsTest() : FieldModuleTest(kRecords, kActorCount) {}
  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::install_geometry_and_overlay(ram));
    call(kHeapInit);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    ASSERT_TRUE(field.place(ram));
    set(L::kEventActorCount, kActorCount);
    for (u32 s = 0; s < kSlots; ++s) set_half(kSlotOwners + 2 * s, 0xFFFF);
    for (u32 k = 0; k < 21; ++k) {
      const auto w = sprite_words(k);
      std::memcpy(memory + kParticleSprites + 24 * k, w.data(), 24);
    }
    for (u32 k = 0; k < 8; ++k) set_byte(kOctantTable + k, octant_row(k));
    set(kCurrentDrawBlock, kDrawBlock);
    clear_scene();
    set(kDepthShift, 0);
    set(kRandSeed, 1);
    call(kSetGeometry, {256});
  }

  // Memory.
  std::vector<u8> bytes(u32 address, u32 n) const {
    return std::vector<u8>(memory + address, memory + address + n);
  }
  template <class T>
  T read(u32 address) const {
    T t;
    std::memcpy(&t, memory + address, sizeof(T));
    return t;
  }
  template <class T>
  void write(u32 address, const T& t) {
    std::memcpy(memory + address, &t, sizeof(T));
  }

  // The records.
  static u32 template_address(u32 k) { return kTemplates + kTemplateBytes * k; }
  Template edited(u32 k) const { return read<Template>(template_address(k)); }
  template <class Edit>
  void edit(u32 k, Edit&& e) {
    Template t = edited(k);
    e(t);
    write(template_address(k), t);
  }
  u8 state(u32 s) const { return byte(kSlotStates + s); }
  s16 owner(u32 s) const { return shalf(kSlotOwners + 2 * s); }
  u32 block(u32 s) const { return word(kSlotEmitters + 4 * s); }
  u32 copy_address(u32 s, u32 k) const { return block(s) + kTemplateBytes * k; }
  Template copy(u32 s, u32 k) const { return read<Template>(copy_address(s, k)); }
  u32 particle_address(u32 s, u32 k, u32 p) const {
    return copy(s, k).particles + kParticleBytes * p;
  }
  Particle particle(u32 s, u32 k, u32 p) const { return read<Particle>(particle_address(s, k, p)); }
  template <class Edit>
  void edit_particle(u32 s, u32 k, u32 p, Edit&& e) {
    Particle q = particle(s, k, p);
    e(q);
    write(particle_address(s, k, p), q);
  }
  u32 active_slots() const {
    u32 n = 0;
    for (u32 s = 0; s < kSlots; ++s) n += state(s) == 1 ? 1 : 0;
    return n;
  }

  void set_facing(u32 i, s16 facing) {
    set_half(field.actor(i) + kActorFacing, static_cast<u16>(facing));
  }
  void set_actor_position(u32 i, s32 x, s32 y, s32 z) {
    set(field.actor(i) + 32, static_cast<u32>(x) << 16);
    set(field.actor(i) + 36, static_cast<u32>(y) << 16);
    set(field.actor(i) + 40, static_cast<u32>(z) << 16);
  }

  // The scene table of the fixture's block: every entry empty, and the packets linked at entry k.
  void clear_scene() {
    for (u32 k = 0; k < 4097; ++k) set(kDrawBlock + kBlockOt + 4 * k, kLink);
  }
  std::vector<u32> entry_packets(u32 k) const {
    std::vector<u32> out;
    for (u32 p = word(kDrawBlock + kBlockOt + 4 * k) & kLink; p != kLink && out.size() < 512;
         p = word(0x80000000 | p) & kLink) {
      out.push_back(0x80000000 | p);
    }
    return out;
  }
  // Each entry holding a packet, with its packets.
  std::vector<std::pair<u32, std::vector<u32>>> linked_entries() const {
    std::vector<std::pair<u32, std::vector<u32>>> out;
    for (u32 k = 0; k < 4097; ++k) {
      if ((word(kDrawBlock + kBlockOt + 4 * k) & kLink) != kLink)
        out.push_back({k, entry_packets(k)});
    }
    return out;
  }
  // The quad of particle p of copy k of slot s in draw buffer 0.
  u32 quad_address(u32 s, u32 k, u32 p) const { return particle_address(s, k, p) + 0x50; }

  // The view: the world unturned `distance` units ahead.
  void set_view_ahead(s32 distance) {
    const DescriptorRecord::Matrix m;
    write(kViewScaledWorld, m);
    set(kViewScaledWorld + 28, static_cast<u32>(distance));
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }
  void reset(s32 actor = 0) { call(kResetTemplates, {u(actor)}); }
  void start(s32 owner = 0) { call(kStart, {u(owner)}); }
  void stop(s32 owner, s32 kill) { call(kStop, {u(owner), u(kill)}); }
  void stage() { call(kStage); }
  void stages(u32 n) {
    for (u32 f = 0; f < n; ++f) stage();
  }

  // Scripts: the code as actor 0's, which runs with pc at `at_pc`.
  void load(const ScriptAssembler& a) {
    ASSERT_TRUE(field_suite::place_script(module.memory(), a, kActorCount, kPackage, kPackageRoom));
  }
  struct Outcome {
    u16 pc;
    s32 budget_raise;
  };
  // Where a command of `length` run from pc 0 leaves pc: past the extended prefix, if any.
  static u16 after(std::string_view routine, u32 length) {
    return static_cast<u16>((field_suite::overlay().opcode(routine).value().extended ? 1 : 0) +
                            length);
  }
  // One command as one step of the interpreter, by `by` from pc 0.
  Outcome command(std::string_view routine, std::vector<O> operands = {}, u32 by = 0) {
    auto a = ScriptAssembler(field_suite::overlay());
    a.op(routine, std::move(operands));
    load(a);
    make_current(by, 0);
    set(L::kEventYieldRequested, 0);
    set(L::kEventBatchLimit, 8);
    call(kStep);
    return {pc(by), sword(L::kEventBatchLimit) - 8};
  }
};

}  // namespace field_effects_test
