// The host side of the gear model suite: one test module with the geometry tables, the model
// kit's primitive types and the heap set up; script and model files the kit writes, placed on
// the heap; actors made from them; readers and writers of module memory, the actors' and
// nodes' fields, the doubles' log and the heap's blocks in use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "gear_model/global_addresses.h"
#include "gear_model_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "tests/shared/host/heap_blocks.h"

namespace gear_model_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using s64 = std::int64_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::gear_model;
namespace models_kit = qel_testkit::models;
using Bytes = kit::Bytes;

constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kStaging = 0x80010000;  // records the tests place by hand
constexpr u32 kModelLists = game_globals::gear_model_model_lists,
              kModelListIndex = game_globals::gear_model_model_list_index,
              kGroupCopy = game_globals::gear_model_group_copy;
constexpr u32 kCurrentMask = game_globals::gear_model_current_actor_mask,
              kPendingHalfFrames = game_globals::gear_model_pending_half_frames,
              kAnchors = game_globals::gear_model_anchors;
constexpr u32 kActors = game_globals::gear_model_actors,
              kWindPhase = game_globals::gear_model_wind_phase,
              kParticlePool = game_globals::gear_model_particle_pool;
constexpr u32 kTweenPool = game_globals::gear_model_tween_pool,
              kCurrentIndex = game_globals::gear_model_current_actor_index;
constexpr u32 kHeapEnd = 0x801FBFF0;  // the end sentinel's header

// GearModelActor offsets.
namespace actor_off {
constexpr u32 kModelTable = 0, kNodes = 4, kEntryTable = 8, kSharedScript = 12, kScriptPc = 16;
constexpr u32 kAnimationTable = 20, kSharedAnimationTable = 24, kScale = 28, kUnk30 = 30;
constexpr u32 kIndex = 32, kSourceIndex = 33, kUnk35 = 35, kUnk36 = 36, kShadowHalfX = 38;
constexpr u32 kShadowHalfZ = 40, kAnimationByte = 42, kCallDepth = 43, kQueuedActors = 44;
constexpr u32 kQueuedEntries = 48, kEnabled = 52, kBusy = 53, kAttached = 54, kSignal = 56;
constexpr u32 kShadowLevel = 57, kCallMark = 58, kWaitTag = 60, kWaitTicks = 64;
constexpr u32 kRepeatTicks = 66, kTimer = 68, kTimerLimit = 70, kArrivalDistance = 72;
constexpr u32 kFlags = 74, kArrivalWatch = 76, kTimerWatch = 80, kLandingWatch = 84;
constexpr u32 kAnchorMode = 88, kAnchorNode = 90, kAttachActor = 92, kGroundY = 96;
constexpr u32 kOwnsBank = 98, kAnchorOffset = 100, kAngularVelocity = 112;
constexpr u32 kAngularAcceleration = 118, kVelocity = 124, kAcceleration = 130, kTarget = 136;
constexpr u32 kDistanceUnit = 142, kVramX = 144, kVramY = 146, kImageOffsetX = 148;
constexpr u32 kClutY = 150, kAnimFrame = 152, kGroupBlock = 168, kScriptFile = 172;
constexpr u32 kSoundTable = 176, kShadowQuads = 184, kCallMask = 266, kTrailCount = 268;
constexpr u32 kSurfaceCount = 269, kImageAnimCount = 270, kTrails = 272, kSurfaces = 276;
constexpr u32 kImageAnims = 280, kBytes = 308;
constexpr u32 kScaledPose = 55, kWindY = 62, kAttachRotation = 93, kAttachNode = 94;
constexpr u32 kAttachOffset = 106, kAnimEvents = 164, kAltSoundTable = 180;
}  // namespace actor_off

// ModelNode offsets.
namespace node_off {
constexpr u32 kParent = 0, kDirty = 4, kAnglesDirty = 5, kOrderYxz = 6, kShown = 7, kModel = 8;
constexpr u32 kNumber = 10, kLocal = 12, kPose = 44, kScale = 76, kBillboard = 82, kAngles = 84;
constexpr u32 kTranslation = 92, kPackets0 = 104, kPackets1 = 108, kTweens = 112, kBytes = 124;
}  // namespace node_off

// A logged call of a double.
struct Call {
  u32 tag;
  std::vector<u32> args;  // 11 words
};

// A bank as the effect-bank doubles read it: its id at +20.
inline Bytes effect_bank(u16 id) {
  Bytes b(32, 0);
  b[20] = static_cast<u8>(id);
  b[21] = static_cast<u8>(id >> 8);
  return b;
}

// One flat triangle, for a model group.
inline models_kit::Model triangle(s16 size) {
  models_kit::Model m;
  m.vertices = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}};
  models_kit::Primitive p;
  p.indices = {0, 1, 2, 0};
  p.aux = {0x40, 0x80, 0xC0, 0x20};
  m.groups.push_back({models_kit::kF3, {p}});
  m.box_min = {0, 0, 0};
  m.box_max = {size, size, 0};
  return m;
}

// A model file of two triangles and a chain of nodes: node 1 with model 0 and no parent,
// node 2 a joint under node 1, node 3 with model 1 under node 2; one image at (8, 0) and one
// palette at (16, 2).
inline kit::ModelFile model_file() {
  kit::ModelFile f;
  f.images.push_back({0x1100, 0, 0, 8, 0, 2, 1, {0x1111, 0x2222}});
  f.images.push_back({0x1101, 0, 0, 16, 2, 1, 1, {0x3333}});
  f.models = {triangle(40), triangle(60)};
  f.nodes = {{0, kit::kNone}, {kit::kNone, 0}, {1, 1}};
  f.header = {7, 30, 20, 4096, 0x85, 0, 1, 2};
  return f;
}

class GearModelTest : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    // Again here: some tests make the module afresh and set it up once more.
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(models_kit::install_primitive_types(ram));
    hosted.attach(imports);
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    call(kHeapInit);
  }

  // Runs one entry; no yield to the host inside it.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  // Runs one entry whose polls yield at every nth call, resuming it after each; the yields.
  u32 call_yielding(u32 entry, std::initializer_list<u32> args, u32 n) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    u32 yields = 0;
    set(kPollCount, 0x10000 - n);
    auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 1000000, [&] {
      ++yields;
      set(kPollCount, 0x10000 - n);
    });
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return yields;
  }

  // Bytes placed in a heap block of their own size; its address.
  u32 place(const Bytes& b) {
    const u32 block = call(kHeapAlloc, {static_cast<u32>(b.size()), 0});
    put(block, b);
    return block;
  }
  // An actor made in the slot from the files, the model file freed after, as the field does.
  u32 create(u32 slot, const Bytes& script, const Bytes& model, u32 position = 0, s16 vram_x = 576,
             s16 vram_y = 256, s16 clut_y = 252) {
    const u32 s = place(script);
    const u32 m = place(model);
    script_at = s;
    call(kCreate, {slot, s, m, static_cast<u32>(vram_x), static_cast<u32>(vram_y),
                   static_cast<u32>(clut_y), position});
    call(kHeapFree, {m});
    return actor(slot);
  }
  // Fills the heap's free space with a pattern, so that fields nothing writes stand out.
  void soil_heap() {
    const u32 start = word(heap_test::kFirstBlock);
    std::memset(memory + start, 0xEE, kHeapEnd - start);
  }
  u32 actor(u32 slot) const { return word(kActors + 4 * slot); }
  u32 nodes(u32 slot) const { return word(actor(slot) + actor_off::kNodes); }
  u32 node(u32 slot, u32 k) const { return nodes(slot) + node_off::kBytes * k; }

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
  std::vector<Call> calls_tagged(u32 tag) const {
    std::vector<Call> out;
    for (const Call& c : calls()) {
      if (c.tag == tag) out.push_back(c);
    }
    return out;
  }
  void clear_calls() { set(kCalls, 0); }

  // The heap's blocks in use (address and header word), after the free blocks are joined.
  std::vector<std::pair<u32, u32>> heap_in_use() {
    call(kHeapCoalesce);
    auto ram = module.memory();
    std::vector<std::pair<u32, u32>> out;
    for (const u32 b : heap_test::used_blocks(ram)) out.push_back({b, word(b - 4)});
    return out;
  }

  // What the GPU device still has due, done; then the pixel at (x, y).
  u16 pixel(u32 x, u32 y) {
    auto ram = module.memory();
    hosted.finish_due_work(ram);
    return hosted.gpu.vram()[y * 1024 + x];
  }

  qel_testkit::HostedGpu hosted;
  u32 script_at = 0;  // the script file of the last create
};

}  // namespace gear_model_test
