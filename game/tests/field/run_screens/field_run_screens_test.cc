// The menu and the screen transitions in the running field: the game program booted through the
// real runtime on the kit map, the menu mode standing in (it records its screen, paints over the
// video memory the field saves and returns a result). Triangle opens the menu: the field shows
// its picture darkening and brightening again through the GPU device and runs on with its video
// memory, party and actors as before. Scripts start transitions of kinds 1 to 3, the hold of
// kind 3 ended by a later one; kind 4, which no transition command asks for, the host writes.
// Each runs the field's frames under it, its length in frames, before the frame loop goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "field/global_addresses.h"
#include "field_run_screens_ids.h"
#include "mode/global_addresses.h"
#include "qel_testkit/field/script_assembler.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace {

namespace kit = qel_testkit::field;
using namespace field_run_screens_test;
using O = kit::Operand;
using s32 = std::int32_t;

constexpr u32 kCounter = 120;  // counted every field frame by actor 2
constexpr u32 kMenuRequest = game_globals::field_menu_request;
constexpr u32 kTransitionKind = game_globals::field_transition_kind;
constexpr u32 kTransitionFrames = game_globals::field_transition_frames;
constexpr u32 kGridRadius = game_globals::field_screen_grid_fade_radius;
constexpr u32 kPartyFileIds = game_globals::mode_party_file_ids;
constexpr std::uint16_t kPadTriangle = 0x1000;
constexpr u32 kVramWidth = 1024;

// The blocks the field saves across the menu, and where they wait: rows the menu flow's copies
// of the picture leave alone.
constexpr u32 kBlocks[6][2] = {{384, 256}, {448, 256}, {512, 256},
                               {576, 256}, {384, 288}, {448, 288}};
constexpr u32 kPlaces[6][2] = {{0, 480}, {64, 480}, {128, 480}, {192, 480}, {256, 480}, {320, 480}};

Bytes vram_tables() {
  Bytes b;
  for (const auto* table : {kBlocks, kPlaces}) {
    for (u32 i = 0; i < 6; ++i) {
      for (u32 k = 0; k < 2; ++k) {
        b.push_back(static_cast<std::uint8_t>(table[i][k]));
        b.push_back(static_cast<std::uint8_t>(table[i][k] >> 8));
      }
    }
  }
  return b;
}

// Actor 0 is under player control; actor 1 runs the transitions when `transitions` is set;
// actor 2 counts the field's frames; actor 3 idles.
std::expected<Bytes, std::string> scripts(const kit::FieldOverlay& o, bool transitions) {
  kit::ScriptAssembler a(o);
  const auto idle = [&](const std::string& label) {
    a.label(label).op("field_event_yield");
    a.op("field_event_jump", {O::label(label)});
  };
  const auto wait = [&](s32 n) { a.op("field_event_wait_countdown", {O::immediate(n)}); };
  a.label("setup0");
  a.op("field_event_set_controlled", {O::actor(0)});
  a.op("field_event_set_actor_flags", {O::immediate(0)});
  // The frame end clears to this colour: a picture to darken.
  a.op("field_event_set_clear_color", {O::immediate(200), O::immediate(160), O::immediate(120)});
  a.op("field_event_return");
  a.label("main0").op("field_event_loop_player_control");
  a.label("setup").op("field_event_return");
  a.label("main1");
  if (transitions) {
    wait(120);
    a.op("field_event_request_transition1", {O::immediate(10)});
    wait(20);
    a.op("field_event_request_transition2", {O::immediate(10)});
    wait(20);
    a.op("field_event_request_transition3", {O::immediate(6)});
    wait(15);
    a.op("field_event_request_transition1", {O::immediate(6)});
  }
  idle("idle1");
  a.label("main2");
  a.op("field_event_add_variable",
       {O::variable(kCounter), O::selected_immediate(1), O::flag_byte()});
  a.op("field_event_yield");
  a.op("field_event_jump", {O::label("main2")});
  idle("main3");
  a.label("nothing").op("field_event_return");
  std::vector<EntryLabel> entries;
  for (u32 i = 0; i < 4; ++i) {
    entries.push_back({i, 0, i == 0 ? "setup0" : "setup"});
    entries.push_back({i, 1, "main" + std::to_string(i)});
    for (u32 e : {2u, 3u}) entries.push_back({i, e, "nothing"});
  }
  return labelled_package(a, 4, entries);
}

OwnScene screens_scene(bool transitions) {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [transitions](kit::MapDescription& d,
                             const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = scripts(o, transitions);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  s.overlay_data = {{kVramBlocks, vram_tables()}};
  return s;
}

class FieldRunScreens : public ::testing::Test {
 protected:
  s32 sword(u32 address) { return static_cast<s32>(run_->word(address)); }
  // The shown picture's summed colour channels.
  std::uint64_t shown_brightness() {
    const auto vram = run_->gpu().vram();
    const auto [x0, y0] = run_->gpu().display_start();
    std::uint64_t sum = 0;
    for (u32 y = 0; y < 224; ++y) {
      for (u32 x = 0; x < 320; ++x) {
        const std::uint16_t p = vram[kVramWidth * ((y0 + y) % 512) + (x0 + x) % kVramWidth];
        sum += (p & 31) + ((p >> 5) & 31) + ((p >> 10) & 31);
      }
    }
    return sum;
  }
  std::vector<std::uint16_t> saved_areas() {
    const auto vram = run_->gpu().vram();
    std::vector<std::uint16_t> out;
    const auto area = [&](u32 x0, u32 y0, u32 w, u32 h) {
      for (u32 y = y0; y < y0 + h; ++y) {
        for (u32 x = x0; x < x0 + w; ++x) out.push_back(vram[kVramWidth * y + x]);
      }
    };
    for (const auto& b : kBlocks) area(b[0], b[1], 64, 32);
    area(704, 256, 64, 256);
    area(960, 256, 64, 256);
    return out;
  }
  std::vector<u32> actors() {
    std::vector<u32> out;
    for (u32 i = 0; i < 4; ++i) {
      for (u32 k = 0; k < 3; ++k)
        out.push_back(run_->word(run_->actor(i) + kActorPosition + 4 * k));
    }
    for (u32 k = 0; k < 3; ++k) out.push_back(run_->word(kPartyFileIds + 4 * k));
    return out;
  }
  std::optional<FieldRun> run_;
};

TEST_F(FieldRunScreens, TriangleOpensTheMenuAndTheFieldDarkensBrightensAndRunsOn) {
  run_.emplace(screens_scene(false));
  auto started = run_->start();
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(run_->run_field_frames(40));
  const std::vector<std::uint16_t> vram_before = saved_areas();
  const std::vector<u32> actors_before = actors();
  const std::uint64_t bright = shown_brightness();
  ASSERT_GT(bright, 0u) << "the kit map shows a picture";
  auto& pads = run_->runtime().services().pads;
  pads.ports[0].buttons = kPadTriangle;
  ASSERT_TRUE(run_->run_host_frame());
  pads.ports[0].buttons = 0;
  // Darkening up to the menu, then brightening until the frame loop goes on.
  std::vector<std::uint64_t> before_menu, after_menu;
  for (int n = 0; run_->word(kMenuLog) == 0; ++n) {
    ASSERT_LT(n, 200) << "the menu never opened";
    ASSERT_TRUE(run_->run_host_frame());
    before_menu.push_back(shown_brightness());
  }
  EXPECT_EQ(run_->word(kMenuLog), 1u);
  EXPECT_EQ(run_->word(kMenuLog + 4), 0u) << "Triangle's screen";
  EXPECT_EQ(run_->word(kMenuLog + 8), 0u) << "the result code is cleared for the menu";
  const u32 frames = run_->frame_count();
  for (int n = 0; run_->frame_count() < frames + 1; ++n) {
    ASSERT_LT(n, 200) << "the frame loop never went on";
    ASSERT_TRUE(run_->run_host_frame());
    after_menu.push_back(shown_brightness());
  }
  EXPECT_EQ(sword(kMenuRequest), 255);
  ASSERT_GE(before_menu.size(), 32u);
  ASSERT_GE(after_menu.size(), 32u);
  const std::uint64_t darkest = *std::min_element(before_menu.begin(), before_menu.end());
  // Level 31 takes 124 of 255 from each channel of the clear colour (200, 160, 120): a quarter
  // of its brightness is left.
  EXPECT_LT(darkest * 3, bright) << "the picture darkened before the menu";
  EXPECT_EQ(darkest, before_menu.back()) << "darkest as the menu opens";
  EXPECT_LT(after_menu.front() * 3, bright) << "the picture comes back dark";
  EXPECT_EQ(after_menu.back(), bright) << "and brightens again";
  EXPECT_TRUE(std::is_sorted(before_menu.rbegin(), before_menu.rend())) << "darkening only";
  EXPECT_TRUE(std::is_sorted(after_menu.begin(), after_menu.end())) << "brightening only";
  // What the menu painted over is back; the actors and the party are as they were.
  EXPECT_EQ(saved_areas(), vram_before);
  EXPECT_EQ(actors(), actors_before);
  const s32 counted = run_->variable(kCounter);
  ASSERT_TRUE(run_->run_field_frames(10));
  EXPECT_GE(run_->variable(kCounter), counted + 10);
  // A second Triangle opens it again.
  pads.ports[0].buttons = kPadTriangle;
  ASSERT_TRUE(run_->run_host_frame());
  pads.ports[0].buttons = 0;
  for (int n = 0; run_->word(kMenuLog) == 1; ++n) {
    ASSERT_LT(n, 200) << "the menu never opened again";
    ASSERT_TRUE(run_->run_host_frame());
  }
}

// One pass of the frame loop per logged frame: the field's frames counted in it (1 without a
// transition, the transition's own frames more with one) and the transition kind it started with.
struct Pass {
  s32 counted;
  s32 kind;
};

TEST_F(FieldRunScreens, ScriptsStartEachTransitionKind) {
  run_.emplace(screens_scene(true));
  auto started = run_->start();
  ASSERT_TRUE(started) << started.error();
  // Kind 1 copies the picture, the clear colour (200, 160, 120), to x 704, y 256 first.
  constexpr std::uint16_t kClearColour = 25 | 20 << 5 | 15 << 10;
  const auto captured = [&] { return run_->gpu().vram()[kVramWidth * 300 + 800] & 0x7FFF; };
  ASSERT_NE(captured(), kClearColour) << "nothing captured yet";
  std::vector<Pass> long_passes;
  s32 last_count = run_->variable(kCounter);
  u32 last_frame = run_->frame_count();
  s32 kind_seen = 0;
  bool grid_set = false;
  for (int n = 0; n < 1500 && long_passes.size() < 4; ++n) {
    // Once the scripts' three are done, kind 4 with 20 frames, written by the host.
    if (long_passes.size() == 3 && !grid_set) {
      auto& memory = run_->runtime().memory();
      ASSERT_TRUE(memory.write_u32(kTransitionFrames, 20));
      ASSERT_TRUE(memory.write_u32(kTransitionKind, 4));
      grid_set = true;
    }
    ASSERT_TRUE(run_->run_host_frame());
    const s32 kind = sword(kTransitionKind);
    if (kind != 0 && kind_seen == 0) kind_seen = kind;
    if (run_->frame_count() == last_frame) continue;
    ASSERT_EQ(run_->frame_count(), last_frame + 1);
    const s32 count = run_->variable(kCounter);
    if (count - last_count > 1) {
      long_passes.push_back({count - last_count, kind_seen});
      if (long_passes.size() == 1) {
        EXPECT_EQ(captured(), kClearColour) << "the picture kind 1 broke up";
      }
      EXPECT_EQ(kind, 0) << "each transition ends in its pass";
      kind_seen = 0;
    }
    last_count = count;
    last_frame = run_->frame_count();
  }
  ASSERT_EQ(long_passes.size(), 4u);
  // Kinds 1 and 2 over 10 frames beside the frame that asked; the hold's 6 frames in, its hold,
  // then kind 1's 6 frames; the grid's 20.
  EXPECT_EQ(long_passes[0].counted, 11);
  EXPECT_EQ(long_passes[0].kind, 1);
  EXPECT_EQ(long_passes[1].counted, 11);
  EXPECT_EQ(long_passes[1].kind, 2);
  EXPECT_GT(long_passes[2].counted, 1 + 6 + 6);
  EXPECT_EQ(long_passes[2].kind, 3);
  EXPECT_EQ(long_passes[3].counted, 21);
  EXPECT_EQ(long_passes[3].kind, 4);
  EXPECT_EQ(sword(kGridRadius), 120);
  // The frame loop goes on.
  ASSERT_TRUE(run_->run_field_frames(5));
}

}  // namespace
}  // namespace field_run
