// The host side of the world-map effects suite: the effects test module with the world kit's
// overlay (its code at the dispatch rows, the identity matrix and the geometry's tables), the
// emitter and particle records as the host writes and reads them, and the words a frame reads.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gte/gte.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/effect_tables.h"
#include "qel_testkit/worldmap/overlay.h"
#include "system/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_effects_ids.h"

namespace worldmap_effects_test {

using u8 = std::uint8_t;
using s8 = std::int8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;
using s32 = std::int32_t;
namespace kit = qel_testkit::worldmap;

// Globals the routines read and write.
constexpr u32 kEmittersPointer = game_globals::worldmap_effect_emitters;
constexpr u32 kSlotsPointer = game_globals::worldmap_effect_slots;
constexpr u32 kEffectQuads = game_globals::worldmap_effect_quads;
constexpr u32 kShapes = game_globals::worldmap_effect_particle_shapes;
constexpr u32 kUvs = game_globals::worldmap_effect_particle_uvs;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kCameraTarget = game_globals::worldmap_camera;
constexpr u32 kCameraMatrix = game_globals::worldmap_camera_matrix;
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle;
constexpr u32 kCurrentDisplayBuffer = game_globals::worldmap_current_display_buffer;
constexpr u32 kDisplayBufferIndex = game_globals::worldmap_display_buffer_index;
constexpr u32 kBlocksX = game_globals::worldmap_area_blocks_x,
              kBlocksZ = game_globals::worldmap_area_blocks_z;
constexpr u32 kGteControl = gte::kControl;

// Where the host puts what the area data and the mode would.
constexpr u32 kEmitterRecords = 0x80110000;  // 512 x 84 bytes
constexpr u32 kDisplayBuffer = 0x80120000;   // one DisplayBuffer record
constexpr u32 kOt = 0x80121000;              // 1,024 entries
constexpr u32 kQuadBuffers = 0x80124000;     // two buffers of 256 quads
constexpr u32 kEnd = 0x00FFFFFF;

constexpr u32 kEmitters = 512, kSlots = 256;

using Emitter = kit::EmitterRecord;

#pragma pack(push, 1)
struct Particle {
  s16 emitter, angle, life, shape;
  s32 position[4], velocity[4], acceleration[4];
  u16 scale_x, scale_y;
  s16 scale_step_x, scale_step_y;
  u8 r, g, b, flags;
  s8 r_step, g_step, b_step;
  u8 options;
  u16 tpage, pad;
};
#pragma pack(pop)
static_assert(sizeof(Emitter) == 84 && sizeof(Particle) == 76);

class Imports final : public qel_core::module::ImportHandler {
 public:
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory&) override {
    message = std::string(call.name);
    if (message == "bad_call") {
      message += " " + std::to_string(call.arg(0)) + " " + std::to_string(call.arg(1));
    }
    return qel_core::module::ImportResult::trap();
  }
  std::string message;
};

struct LoggedCall {
  u32 kind, a, b, c;
  bool operator==(const LoggedCall&) const = default;
};

class EffectsWorld : public qel_testkit::BasicModuleHost<Imports> {
 public:
  std::optional<std::string> start() {
    auto overlay = kit::WorldmapOverlay::load();
    if (!overlay) return overlay.error();
    auto ram = module.memory();
    if (auto installed = overlay->install(ram); !installed) return installed.error();
    set(kEmittersPointer, kEmitterRecords);
    set(kSectionBytes, 0x10000);  // room for every billboard list and their points
    set(kCurrentDisplayBuffer, kDisplayBuffer);
    set(kDisplayBuffer + 112, kOt);
    clear_ot();
    return failure;
  }

  void put(u32 a, const void* p, std::size_t n) { std::memcpy(memory + a, p, n); }
  void get(u32 a, void* p, std::size_t n) const { std::memcpy(p, memory + a, n); }

  Emitter emitter(u32 n) const {
    Emitter e;
    get(kEmitterRecords + 84 * n, &e, sizeof e);
    return e;
  }
  void set_emitter(u32 n, const Emitter& e) { put(kEmitterRecords + 84 * n, &e, sizeof e); }
  u32 slots() const { return word(kSlotsPointer); }
  Particle particle(u32 k) const {
    Particle p;
    get(slots() + 76 * k, &p, sizeof p);
    return p;
  }
  void set_particle(u32 k, const Particle& p) { put(slots() + 76 * k, &p, sizeof p); }

  void clear_ot() {
    for (u32 k = 0; k < 1024; ++k) set(kOt + 4 * k, kEnd);
  }
  // The quads linked into the ordering table, nearest entry last, as the GPU would walk them.
  std::vector<u32> linked() const {
    std::vector<u32> out;
    for (u32 k = 1024; k-- > 0;) {
      for (u32 p = word(kOt + 4 * k) & 0xFFFFFF, n = 0; p != kEnd && n < 4096; ++n) {
        out.push_back(0x80000000 | p);
        p = word(0x80000000 | p) & 0xFFFFFF;
      }
    }
    return out;
  }

  std::vector<LoggedCall> calls() const {
    std::vector<LoggedCall> out;
    for (u32 k = 0; k < std::min(word(kCallLog), kCallLogCalls); ++k) {
      const u32 e = kCallLog + 4 + 16 * k;
      out.push_back({word(e), word(e + 4), word(e + 8), word(e + 12)});
    }
    return out;
  }
  void clear_calls() { set(kCallLog, 0); }

  // The screen as the mode sets it up: centre (160, 108), projection distance `h`, and a flat
  // depth cue whose factor is `cue` at every depth.
  void set_screen(s32 h = 256, s32 cue = 0) {
    set(kGteControl + 4 * 24, 160 << 16);
    set(kGteControl + 4 * 25, 108 << 16);
    set(kGteControl + 4 * 26, static_cast<u32>(h));
    set(kGteControl + 4 * 27, 0);
    set(kGteControl + 4 * 28, static_cast<u32>(cue << 12));
  }
  // A camera at the world origin looking along +z in view space, unrolled.
  void set_camera(s32 target_x = 0, s32 target_z = 0) {
    const s16 m[10] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0};
    put(kCameraMatrix, m, sizeof m);
    for (u32 i = 0; i < 3; ++i) set(kCameraMatrix + 20 + 4 * i, 0);
    set(kCameraTarget, static_cast<u32>(target_x));
    set(kCameraTarget + 4, 0);
    set(kCameraTarget + 8, static_cast<u32>(target_z));
    for (u32 i = 0; i < 4; ++i) set_half(kCameraAngle + 2 * i, 0);
  }

  // An entry's result; a trap is kept in `failure` (the first one) and gives 0xDEADDEAD.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = qel_testkit::call_test(module, entry, a, b, c);
    if (!result && !failure) failure = result.error().text + " " + imports.message;
    return result.value_or(0xDEADDEAD);
  }

  std::optional<std::string> failure;
};

class WorldmapEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto failed = w.start();
    ASSERT_FALSE(failed) << *failed;
  }
  void TearDown() override { EXPECT_FALSE(w.failure) << *w.failure; }

  EffectsWorld w;
};

// The game's C library generator: seed * 1103515245 + 12345, the value bits 16 to 30.
struct Generator {
  u32 seed;
  s32 next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
};

}  // namespace worldmap_effects_test
