// Layer models, the panorama, a texture scroll and an emitter light in the running field: the
// game program booted from its synthetic disc through the real runtime and devices runs the kit
// map with set-up scripts of this file's own, which register two layer models (their files on
// the disc), a texture scroll of four strips, a panorama linked at a depth of their choosing and
// an emitter that the walker drives. Over 120 frames the panorama is linked into the backdrop
// table one entry short of that depth, the GPU copies each strip of the scroll shifted by its
// phase as it steps by the strip's speed, the animator steps and draws the layer models with
// the layer lights, and the emitter's colour column follows the walker's distance.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "field/global_addresses.h"
#include "qel_gpu/trace.h"
#include "qel_testkit/field/layer_files.h"
#include "qel_testkit/field/layout.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "tests/field/run/field_run_host.h"
#include "tests/field/run/field_run_ids.h"

namespace field_run {
namespace {

using s32 = std::int32_t;
using s16 = std::int16_t;
using u16 = std::uint16_t;
namespace kit = qel_testkit::field;
namespace L = qel_testkit::field::layout;
using O = kit::Operand;

constexpr u32 kFrames = 120;
constexpr s32 kDepth = 600;
// The scroll: the map's 64 x 32 picture at (768, 0) in four strips of 8 rows, copied to (832,
// 64); every strip at speed 24 but strip 2 at 40.
constexpr s32 kScrollX = 768, kScrollY = 0, kScrollW = 64, kScrollH = 32, kStrips = 4;
constexpr s32 kCopyX = 832, kCopyY = 64;
constexpr s32 kSpeed = 24, kStrip2Speed = 40;
// The emitter: light 1 at (200, 0, -100), ahead of the walker (heading 0 walks along +x),
// driven by the walker, fading from (3000, 2000, 1000) to nothing over 512 units.
constexpr s32 kLight = 1;
constexpr s32 kEmitter[3] = {200, 0, -100};
constexpr s32 kStart[3] = {3000, 2000, 1000};
constexpr s32 kRange = 512;

constexpr u32 kTextureScrolls = game_globals::field_texture_scrolls;
constexpr u32 kPanorama = game_globals::field_panorama;
constexpr u32 kPanoramaBytes = 640 + 96 + 72 + 40;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kBlockOt = 204;
constexpr u32 kBlockOt2 = kBlockOt + 4 * 4097;
constexpr u32 kViewScaledWorld = game_globals::field_view + 0x1E4;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kRootTable = game_globals::system_root_table;
constexpr u32 kLink = 0xFFFFFF;

std::expected<Bytes, std::string> layer_scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  a.label("setup0");
  a.op("field_event_add_texture_scroll",
       {O::half(kScrollX), O::half(kScrollY), O::half(kScrollW), O::half(kScrollH),
        O::half(kStrips), O::half(kCopyX), O::half(kCopyY), O::half(kSpeed)});
  a.op("field_event_set_scroll_byte", {O::immediate(0), O::immediate(2), O::half(kStrip2Speed)});
  a.op("field_event_set_panorama", {O::half(640), O::half(256), O::half(128), O::half(64),
                                    O::half(500), O::half(0), O::half(1)});
  a.op("field_event_set_panorama_position", {O::selected_immediate(0), O::selected_immediate(2000),
                                             O::selected_immediate(-50), O::flag_byte()});
  std::vector<O> colours;
  for (const s32 v : {40, 60, 90, 20, 30, 50, 0, 10, 20, 0, 0, 0})
    colours.push_back(O::immediate(v));
  a.op("field_event_set_panorama_colors", colours);
  a.op("field_event_set_panorama_depth", {O::immediate(kDepth)});
  a.op("field_event_place_emitter",
       {O::selected_immediate(kLight), O::selected_immediate(kEmitter[0]),
        O::selected_immediate(kEmitter[2]), O::selected_immediate(kEmitter[1]), O::flag_byte(),
        O::actor(static_cast<s32>(kWalker))});
  std::vector<O> path = {O::selected_immediate(kLight)};
  for (const s32 v : {kStart[0], kStart[1], kStart[2], 0, 0, 0})
    path.push_back(O::selected_immediate(v));
  path.push_back(O::selected_immediate(kRange));
  path.push_back(O::flag_byte());
  a.op("field_event_set_emitter_path", path);
  a.op("field_event_set_layer_back_color", {O::immediate(20), O::immediate(30), O::immediate(40)});
  a.op("field_event_return");
  a.label("setup1").op("field_event_return");
  a.label("setup2").op("field_event_set_layer_sprite", {O::immediate(0)});
  a.op("field_event_return");
  a.label("setup3").op("field_event_set_layer_sprite", {O::immediate(1)});
  a.op("field_event_set_layer_row", {O::immediate(1), O::immediate(2)});
  a.op("field_event_return");
  for (u32 i = 0; i < 4; ++i) {
    const std::string idle = "idle" + std::to_string(i);
    a.label("main" + std::to_string(i)).label(idle);
    a.op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label(idle)});
  }
  return setup_and_main_package(a, 4);
}

OwnScene layer_scene() {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [](kit::MapDescription& d,
                  const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = layer_scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    kit::LayerModel first, second;
    second.model.header.scale = 2048;
    d.layer_files = kit::layer_files({first, second});
    return {};
  };
  return s;
}

class FieldRunLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    auto walking = run.set_walking(0);
    ASSERT_TRUE(walking) << walking.error();
    run.gpu().set_trace(true);
    (void)run.gpu().take_trace(false);
  }

  qel_core::memory::GameMemory& memory() { return run.runtime().memory(); }
  u32 word(u32 address) { return run.word(address); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  u16 half(u32 address) { return memory().read_u16(address).value_or(0); }
  s16 shalf(u32 address) { return static_cast<s16>(half(address)); }

  void frame() {
    // No yield of the loop's own inside a frame: the host regains the game at the frame end.
    ASSERT_TRUE(memory().write_u32(kPollCount, 0));
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
  }

  // The packets linked at entry k of a table, as far as 64.
  std::vector<u32> linked(u32 table, u32 k) {
    std::vector<u32> out;
    for (u32 p = word(table + 4 * k) & kLink; p != kLink && out.size() < 64;
         p = word(0x80000000 | p) & kLink) {
      const u32 node = 0x80000000 | p;
      if (node >= table && node < table + 4 * 4097) break;  // the next entry of the table
      out.push_back(node);
    }
    return out;
  }

  u32 scroll() { return word(kTextureScrolls + 4); }
  u16 phase(u32 strip) { return half(word(scroll() + 20) + 2 * strip); }
  static s32 speed(u32 strip) { return strip == 2 ? kStrip2Speed : kSpeed; }

  // The game's table root (the geometry library's): n leading zero bits rounded down to even,
  // the top eight significant bits indexing the root table the disc's data loads at 0x80056980.
  s32 table_root(std::uint32_t a) {
    if (a == 0) return 0;
    const std::uint32_t n = static_cast<std::uint32_t>(std::countl_zero(a)) & ~1u;
    const std::uint32_t x = n < 24 ? a >> (24 - n) : a << (n - 24);
    const std::uint32_t t = static_cast<std::uint16_t>(shalf(kRootTable + 2 * x));
    return static_cast<s32>((t << ((30 - n) >> 1)) >> 12);
  }
  // The walker's distance from the emitter as the light measures it: the whole parts'
  // differences, each taken as its low 16 bits, squared and summed.
  s32 distance(const std::array<s32, 3>& p) {
    std::uint32_t sum = 0;
    for (u32 k = 0; k < 3; ++k) {
      const s32 v = static_cast<s16>(kEmitter[k] - p[k]);
      sum += static_cast<std::uint32_t>(v * v);
    }
    return table_root(sum);
  }
  // The emitter column entry of colour c at distance d.
  static s32 light(s32 c, s32 d) {
    const s32 q = kStart[c] * 65536 / kRange;
    return static_cast<s32>((static_cast<std::int64_t>(q) * (kRange - d)) >> 16);
  }

  FieldRun run{layer_scene()};
};

TEST_F(FieldRunLayers, PanoramaScrollLayerModelsAndTheEmitterLightOverTheFrames) {
  namespace trace = qel_gpu::trace;
  ASSERT_EQ(sword(L::kWorkLayerModelCount), 2) << "two layer models registered";
  ASSERT_EQ(shalf(L::kWorkPanoramaDepth), kDepth);
  ASSERT_EQ(shalf(kTextureScrolls), 1);
  const u32 panorama = word(kPanorama);
  ASSERT_NE(panorama, 0u) << "the colours turned the panorama on";
  std::uint8_t shift = 0;
  ASSERT_TRUE(memory().read(L::kWorkLayerImageShifts + 1, {&shift, 1}));
  EXPECT_EQ(shift, 2) << "the second model's image shift from its set-up";

  std::array<u16, kStrips> last_phase{};
  for (u32 k = 0; k < kStrips; ++k) last_phase[k] = phase(k);
  const u32 first_steps = word(field_run_test::kGearStepLog);
  s32 first_distance = -1, last_distance = -1;
  u32 copies_checked = 0;
  for (u32 f = 0; f < kFrames; ++f) {
    SCOPED_TRACE(::testing::Message() << "frame " << f);
    frame();
    const u32 block = word(kCurrentDrawBlock);
    const u32 buffer = word(kDrawBufferIndex);

    // The panorama: in the backdrop table at entry depth - 1, its packets inside its record.
    const auto backdrop = linked(block + kBlockOt2, kDepth - 1);
    ASSERT_FALSE(backdrop.empty());
    for (const u32 p : backdrop) {
      EXPECT_GE(p, panorama);
      EXPECT_LT(p, panorama + kPanoramaBytes);
    }

    // The scroll: each strip's phase steps by its speed, and the GPU copies the strip in two
    // pieces about its shift, the phase's sixteenths modulo the width.
    std::vector<trace::Copy> copies;
    for (const auto& op : run.gpu().take_trace(false).ops) {
      if (const auto* c = std::get_if<trace::Copy>(&op)) {
        if (c->source_x >= kScrollX && c->source_x < kScrollX + kScrollW &&
            c->source_y < kScrollH) {
          copies.push_back(*c);
        }
      }
    }
    for (u32 k = 0; k < kStrips; ++k) {
      SCOPED_TRACE(k);
      const u16 now = phase(k);
      EXPECT_EQ(now, static_cast<u16>(last_phase[k] + speed(k)));
      last_phase[k] = now;
      const s32 shift = (static_cast<s16>(now) >> 4) % kScrollW;
      const u16 row = static_cast<u16>(kScrollY + 8 * k), to = static_cast<u16>(kCopyY + 8 * k);
      const auto has = [&](u16 sx, u16 dx, u16 w) {
        for (const auto& c : copies) {
          if (c.source_x == sx && c.source_y == row && c.destination_x == dx &&
              c.destination_y == to && c.width == w && c.height == 8) {
            return true;
          }
        }
        return false;
      };
      if (shift > 0) {
        EXPECT_TRUE(
            has(kScrollX, static_cast<u16>(kCopyX + kScrollW - shift), static_cast<u16>(shift)));
      }
      EXPECT_TRUE(
          has(static_cast<u16>(kScrollX + shift), kCopyX, static_cast<u16>(kScrollW - shift)));
      ++copies_checked;
    }

    // The layer models: stepped and drawn once a frame with the view, the layer lights and the
    // current scene table.
    const u32 steps = word(field_run_test::kGearStepLog);
    EXPECT_EQ(steps, first_steps + f + 1);
    EXPECT_EQ(word(field_run_test::kGearStepLog + 4), kViewScaledWorld);
    EXPECT_EQ(word(field_run_test::kGearStepLog + 8), L::kWorkLayerLightMatrix);
    EXPECT_EQ(word(field_run_test::kGearStepLog + 12), block + kBlockOt);
    EXPECT_EQ(word(field_run_test::kGearStepLog + 16), buffer);
    EXPECT_EQ(word(field_run_test::kGearStepLog + 20), 1u);

    // The emitter light: column 1 of the colour matrix from the walker's whole position.
    const u32 walker = run.actor(kWalker);
    const std::array<s32, 3> p = {sword(walker + 32) >> 16, sword(walker + 36) >> 16,
                                  sword(walker + 40) >> 16};
    const s32 d = distance(p);
    if (f == 0) first_distance = d;
    if (f == 30) last_distance = d;
    for (s32 c = 0; c < 3; ++c) {
      EXPECT_EQ(shalf(L::kWorkLayerColorMatrix + 2 * (3 * c + kLight)), light(c, d))
          << "colour " << c << " at distance " << d;
    }
  }
  EXPECT_EQ(copies_checked, kFrames * kStrips);
  ASSERT_GT(first_distance, 0);
  EXPECT_LT(last_distance, first_distance) << "the walker came nearer the emitter";
}

}  // namespace
}  // namespace field_run
