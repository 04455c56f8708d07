// The screen distortion in the running field, through the real GPU device: the game program
// booted from its synthetic disc runs the kit map, where actor 0's script keeps a screen band,
// starts the distortion at rest and later moves it by known amounts. Each frame the host puts a
// test pattern in the band for the frame end to upload into the picture. A frame at rest equals
// the frame before the distortion pixel for pixel, and a frame with the columns and rows moved
// by (ax, ay) shows the pattern moved by them in the cells that only translate. In a scene of its
// own the status panel is built from file 170 of the disc and linked every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_testkit/field/screen_tables.h"
#include "runtime/cells.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace {

using s32 = std::int32_t;
using u16 = std::uint16_t;
namespace kit = qel_testkit::field;
using O = kit::Operand;

constexpr u32 kWork = game_globals::field_work;
constexpr u32 kDistortionActive = kWork;
constexpr u32 kEffectValue = kWork + 8;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kBandRect = game_globals::field_screen_band_rect;
constexpr u32 kBandWork = game_globals::field_screen_band_work_pixels;
constexpr u32 kBandUploadPending = game_globals::field_screen_band_upload_pending;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kHideCompass =
    game_globals::mode_debug_hide_compass;  // the mode kernel's debug switch
constexpr u32 kVramWidth = 1024;
constexpr s32 kBandTop = 48, kBandRows = 96, kBandWidth = 256;
constexpr s32 kAx = 6, kAy = 4;
constexpr u32 kRestWait = 70, kMoveWait = 10;
constexpr u32 kFrameLimit = 140;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kBlockOverlayOt = 32980;
constexpr u32 kLink = 0xFFFFFF;
constexpr u32 kPanelBuilt = game_globals::field_built;
constexpr u32 kPanelDrawCount = game_globals::field_draw_count;
constexpr u32 kPanelWait = 100;

// Actor 0 sets the clear colour, keeps the band, waits, starts the distortion at rest, waits, then
// moves it by (kAx, kAy) in one frame; the others idle.
std::expected<Bytes, std::string> distortion_scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  const auto idle = [&](const std::string& l) {
    a.label(l).op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label(l)});
  };
  const auto distortion = [&](s32 ax, s32 ay) {
    a.op("field_event_screen_distortion",
         {O::immediate(ax), O::immediate(ay), O::immediate(0), O::immediate(0), O::immediate(0),
          O::immediate(0), O::immediate(1)});
  };
  for (u32 i = 0; i < 4; ++i) {
    a.label("setup" + std::to_string(i)).op("field_event_return");
    a.label("main" + std::to_string(i));
    if (i == 0) {
      // A clear colour the grid's quads draw (a black texel is transparent to them).
      a.op("field_event_set_clear_color", {O::immediate(8), O::immediate(16), O::immediate(24)});
      a.op("field_event_screen_band",
           {O::byte(0), O::immediate(kBandTop), O::immediate(kBandRows)});
      a.op("field_event_wait_countdown", {O::immediate(kRestWait)});
      distortion(0, 0);
      a.op("field_event_wait_countdown", {O::immediate(kMoveWait)});
      distortion(kAx, kAy);
    }
    idle("idle" + std::to_string(i));
  }
  return setup_and_main_package(a, 4);
}

// Actor 0 waits, then builds the status panel; the others idle.
std::expected<Bytes, std::string> panel_scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  for (u32 i = 0; i < 4; ++i) {
    a.label("setup" + std::to_string(i)).op("field_event_return");
    a.label("main" + std::to_string(i));
    if (i == 0) {
      a.op("field_event_wait_countdown", {O::immediate(kPanelWait)});
      a.op("field_event_build_status_panel");
    }
    a.label("idle" + std::to_string(i)).op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label("idle" + std::to_string(i))});
  }
  return setup_and_main_package(a, 4);
}

OwnScene panel_scene() {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [](kit::MapDescription& d,
                  const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = panel_scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  s.field_files.push_back({kit::kStatusPanelSheetFile, kit::status_panel_sheet()});
  return s;
}

OwnScene distortion_scene() {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [](kit::MapDescription& d,
                  const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = distortion_scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  s.overlay_data.push_back({kit::kDistortionStripSources, kit::distortion_strip_source_bytes()});
  return s;
}

u16 pattern(s32 x, s32 y) {
  return static_cast<u16>(1 + static_cast<u32>(x * 37 + y * 101) % 0x7FFE);
}
bool in_band(s32 x, s32 y) {
  return x >= 0 && x < kBandWidth && y >= kBandTop && y < kBandTop + kBandRows;
}

// A frame's picture (320 x 224) and the distortion's state it was drawn with.
struct Frame {
  std::vector<u16> picture;
  bool active = false;
  s32 ax = 0, ay = 0;
  bool flat = true;
  u16 at(s32 x, s32 y) const { return picture[static_cast<std::size_t>(320 * y + x)]; }
};

class FieldRunDistortion : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    // The compass, drawn after the scene, would be drawn without dithering once the distortion's
    // texture-window mode has switched it off; hidden, the frames compare whole.
    ASSERT_TRUE(memory().write_u32(kHideCompass, 1));
  }
  qel_core::memory::GameMemory& memory() { return run.runtime().memory(); }
  s32 sword(u32 address) { return static_cast<s32>(run.word(address)); }

  // The frame just built (the game waits at its end): its state, then the band's pattern for
  // its upload; one field frame on, its picture is complete.
  std::optional<Frame> next_frame() {
    Frame f;
    f.active = (run.word(kDistortionActive) & 0xFFFF) != 0;
    f.ax = sword(kEffectValue) >> 16;
    f.ay = sword(kEffectValue + 4) >> 16;
    for (u32 k = 0; k < 6; ++k) f.flat = f.flat && sword(kEffectValue + 4 * k) == 0;
    const u32 buffer = run.word(kDrawBufferIndex);
    if (const u32 work = run.word(kBandWork); work != 0) {
      Bytes band(2 * kBandWidth * kBandRows);
      for (s32 y = 0; y < kBandRows; ++y) {
        for (s32 x = 0; x < kBandWidth; ++x) {
          const u16 p = pattern(x, kBandTop + y);
          band[2 * (kBandWidth * y + x)] = static_cast<std::uint8_t>(p);
          band[2 * (kBandWidth * y + x) + 1] = static_cast<std::uint8_t>(p >> 8);
        }
      }
      EXPECT_TRUE(memory().write(work, band));
      const std::int16_t rect[4] = {0, static_cast<std::int16_t>(256 * buffer + kBandTop),
                                    kBandWidth, kBandRows};
      for (u32 k = 0; k < 4; ++k)
        EXPECT_TRUE(memory().write_u16(kBandRect + 2 * k, static_cast<u16>(rect[k])));
      EXPECT_TRUE(memory().write_u32(kBandUploadPending, 1));
    }
    EXPECT_TRUE(memory().write_u32(kPollCount, 0));
    if (auto ran = run.run_field_frames(1); !ran) {
      ADD_FAILURE() << ran.error();
      return std::nullopt;
    }
    const auto vram = run.gpu().vram();
    for (u32 y = 0; y < 224; ++y) {
      for (u32 x = 0; x < 320; ++x) f.picture.push_back(vram[(256 * buffer + y) * kVramWidth + x]);
    }
    return f;
  }

  FieldRun run{distortion_scene()};
};

TEST_F(FieldRunDistortion, AtRestThePictureIsUnchangedAndAMoveShiftsThePatternByIt) {
  std::optional<Frame> before, rest, moved;
  u32 rest_frames = 0, moved_frames = 0;
  for (u32 n = 0; n < kFrameLimit && !moved; ++n) {
    auto f = next_frame();
    ASSERT_TRUE(f);
    if (!f->active) {
      before = std::move(f);
    } else if (f->flat && ++rest_frames == 3) {
      rest = std::move(f);
    } else if (f->ax == kAx && f->ay == kAy && ++moved_frames == 2) {
      moved = std::move(f);
    }
  }
  ASSERT_TRUE(before && rest && moved) << "the script's distortion never ran its course";
  // The pattern reached the picture before the distortion started.
  u32 pattern_pixels = 0;
  for (s32 y = kBandTop; y < kBandTop + kBandRows; ++y) {
    for (s32 x = 0; x < kBandWidth; ++x) pattern_pixels += before->at(x, y) == pattern(x, y);
  }
  ASSERT_GT(pattern_pixels, static_cast<u32>(kBandWidth * kBandRows / 2));

  u32 differing = 0;
  for (s32 y = 0; y < 224; ++y) {
    for (s32 x = 0; x < 320; ++x) differing += rest->at(x, y) != before->at(x, y);
  }
  EXPECT_EQ(differing, 0u) << "the flat grid redraws the picture as it was";

  // Columns 1 to 18 and rows 1 to 12 (with the bottom band's 14 and 15) only translate; pixels
  // where the picture before held something over the pattern are left out.
  u32 compared = 0, moved_wrong = 0;
  for (s32 y = 16 + kAy; y < 208 + kAy; ++y) {
    for (s32 x = 16 + kAx; x < 304 + kAx; ++x) {
      const s32 sx = x - kAx, sy = y - kAy;
      if (!in_band(x, y) || !in_band(sx, sy)) continue;
      if (before->at(x, y) != pattern(x, y) || before->at(sx, sy) != pattern(sx, sy)) continue;
      ++compared;
      moved_wrong += moved->at(x, y) != pattern(sx, sy);
    }
  }
  EXPECT_GT(compared, 10000u);
  EXPECT_EQ(moved_wrong, 0u) << "of " << compared;
}

}  // namespace
}  // namespace field_run

namespace field_run {
namespace {

class FieldRunStatusPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    // The piece and frame tables lie past the overlay data the harness writes: the host puts
    // them in place before the script builds the panel.
    ASSERT_TRUE(
        run.runtime().memory().write(kit::kStatusPanelPieces, kit::status_panel_piece_bytes()));
    ASSERT_TRUE(
        run.runtime().memory().write(kit::kStatusPanelFrames, kit::status_panel_frame_bytes()));
  }
  // One field frame, with no yield of the loop's own inside it.
  bool frame() {
    return run.runtime().memory().write_u32(kPollCount, 0) && run.run_field_frames(1).has_value();
  }
  // The quads linked at overlay entry 4 of the block the frame just built.
  std::vector<u32> panel_links() {
    std::vector<u32> out;
    const u32 overlay = run.word(kCurrentDrawBlock) + kBlockOverlayOt;
    for (u32 p = run.word(overlay + 16) & kLink; p != kLink && out.size() < 256;
         p = run.word(0x80000000 | p) & kLink) {
      const u32 node = 0x80000000 | p;
      if (node >= overlay && node < overlay + 32) break;
      out.push_back(node);
    }
    return out;
  }

  FieldRun run{panel_scene()};
};

TEST_F(FieldRunStatusPanel, TheBuildReadsFile170AndEveryFrameLinksThePanel) {
  u32 frames = 0;
  for (; run.word(kPanelBuilt) == 0; ++frames) {
    ASSERT_LT(frames, kFrameLimit) << "the panel was never built";
    EXPECT_TRUE(panel_links().empty());
    ASSERT_TRUE(frame());
  }
  ASSERT_GT(frames, 0u) << "the panel was built before the first frame";
  // The sheet and its palette in video memory, as the disc's file holds them.
  const auto vram = run.gpu().vram();
  for (u32 v = 0; v < kit::kStatusPanelSheetRows; v += 7) {
    for (u32 w = 0; w < kit::kStatusPanelSheetWords; w += 3) {
      u16 expected = 0;
      for (u32 n = 0; n < 4; ++n)
        expected |= static_cast<u16>(kit::status_panel_texel(4 * w + n, v) << (4 * n));
      ASSERT_EQ(vram[v * kVramWidth + 896 + w], expected);
    }
  }
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(vram[232 * kVramWidth + i], kit::status_panel_colour(i));
  for (u32 f = 0; f < 40; ++f) {
    SCOPED_TRACE(f);
    const u32 count = run.word(kPanelDrawCount);
    const auto links = panel_links();
    // Piece 42 shows in the 16 frames out of 32 whose count (before the frame's step) has bit 4
    // clear.
    EXPECT_EQ(links.size(), ((count - 1) & 16) == 0 ? 109u : 108u);
    ASSERT_TRUE(frame());
    EXPECT_EQ(run.word(kPanelDrawCount), count + 1) << "one step a frame";
  }
}

}  // namespace
}  // namespace field_run
