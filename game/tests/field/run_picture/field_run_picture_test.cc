// A displayed field frame through the real GPU device: the field run's harness boots the game
// on a kit map of a textured floor, a pillar of flat faces and two sprite actors whose set-up
// scripts give them their sprites (the slice kit's scenery), the first of which uploads a ring
// picture and shows it as the overlay sprite set's first sprite, a textured rectangle; runs it
// some frames and compares the picture the display shows with a golden PNG.
#include <gtest/gtest.h>

#include <filesystem>

#include "qel_testkit/golden_picture.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/slice/scenery.h"
#include "qel_testkit/window_memory.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace {

namespace kit = qel_testkit::field;
namespace models_kit = qel_testkit::models;
namespace slice = qel_testkit::slice;
using O = kit::Operand;
using u16 = std::uint16_t;

constexpr u32 kActors = 2;
constexpr u32 kShownFrame = 24;  // field frames before the picture is taken
// The floor's texture: a 16-bit image at (768, 0), 64 by 64.
constexpr u16 kFloorX = 768, kFloorY = 0;
constexpr u16 kFloorPage = 0x10C;  // 16-bit texels, page x 768, y 0
using qel_testkit::slice::rgb15;

// The overlay sprite set's first sprite: 16 by 16 texels of 4 bits at (224, 112) of the page at
// (960, 256) in the first draw buffer and of the page at (960, 320) in the second, its palette
// at (256, 247); shown with its corner at (kRingX, kRingY) of the screen.
constexpr u32 kRingPicture = 0;  // the picture file 2043 + 0 of directory 4
constexpr u32 kPictureFileBase = 2043;
constexpr u16 kRingColumn = 960 + 224 / 4, kRingRows[2] = {256 + 112, 320 + 112};
constexpr u16 kRingPaletteX = 256, kRingPaletteY = 247;
constexpr std::int32_t kRingX = 40, kRingY = 40, kCornerAnchor = 2;
constexpr std::int32_t kKeepPalette = 255;
constexpr std::int32_t kPastTheEntry = 40;  // field frames, the entry's among them

// A ring of 16 texels across: colour 1 on a ring, colour 2 inside it, 0 (clear) outside.
kit::TimImage ring_image(u16 row) {
  kit::TimImage t;
  t.mode = 0;  // 4-bit texels
  t.x = kRingColumn;
  t.y = row;
  t.width = 4;
  t.height = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; x += 4) {
      u16 word = 0;
      for (int k = 0; k < 4; ++k) {
        const int dx = 2 * (x + k) - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
        const u16 texel = d > 225 ? 0 : d > 100 ? 1 : 2;
        word = static_cast<u16>(word | texel << (4 * k));
      }
      t.pixels.push_back(word);
    }
  }
  kit::TimImage::Palette p{kRingPaletteX, kRingPaletteY, 16, 1, std::vector<u16>(16, 0)};
  p.colors[1] = rgb15(31, 31, 0);
  p.colors[2] = rgb15(0, 16, 31);
  t.palette = p;
  return t;
}

// Each actor takes the sprite of its own slot in its set-up run and then waits; the first, once
// the field runs, uploads the ring picture for both draw buffers and shows the overlay sprite
// set's first sprite every frame.
std::expected<Bytes, std::string> scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  for (u32 i = 0; i < kActors; ++i) {
    const std::string n = std::to_string(i);
    a.label("setup" + n).op("field_event_set_sprite", {O::immediate(static_cast<std::int32_t>(i))});
    a.op("field_event_return");
    a.label("main" + n);
    if (i == 0) {
      // Past the entry's fade: the field puts the column it borrowed back as the entry ends,
      // over anything uploaded there before.
      a.op("field_event_wait_countdown", {O::immediate(kPastTheEntry)});
      for (const u16 row : kRingRows) {
        a.op("field_event_tim", {O::byte(0)});
        a.op("field_event_tim",
             {O::byte(1), O::half(kRingPicture), O::half(kRingColumn), O::half(row),
              O::half(kKeepPalette), O::byte(0x80 | 0x40 | 0x20 | 0x10)});
        a.op("field_event_tim", {O::byte(2)});
      }
      a.op("field_event_overlay_sprites", {O::byte(0)});
      a.label("show").op("field_event_overlay_sprites",
                         {O::byte(1), O::immediate(0), O::immediate(kRingX), O::immediate(kRingY),
                          O::immediate(kCornerAnchor)});
      a.op("field_event_wait_countdown", {O::immediate(1)});
      a.op("field_event_jump", {O::label("show")});
      continue;
    }
    a.op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label("main" + n)});
  }
  return setup_and_main_package(a, kActors);
}

OwnScene picture_scene() {
  OwnScene s;
  s.map = QEL_FIELD_RUN_PICTURE_MAP;
  s.describe = [](kit::MapDescription& d,
                  const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    d.contents.image_runs = {{slice::floor_texture(kFloorX, kFloorY, rgb15(10, 20, 12),
                                                   rgb15(6, 12, 8), rgb15(28, 24, 6))}};
    const models_kit::Model floor = slice::floor_model(256, 64, kFloorPage);
    const models_kit::Model pillar = slice::block_model(
        40, 40, 120,
        {{{200, 60, 40}, {40, 60, 200}, {200, 180, 40}, {60, 180, 90}, {220, 220, 220}}});
    d.contents.geometry_groups = {models_kit::build_group({&floor, 1}).bytes,
                                  models_kit::build_group({&pillar, 1}).bytes};
    d.contents.sprite_sets = {slice::figure_sprite(rgb15(6, 10, 28)),
                              slice::figure_sprite(rgb15(26, 8, 8))};
    return {};
  };
  const u32 table_bytes = models_kit::kPrimitiveTypeBytes * models_kit::kPrimitiveTypeCount;
  // The ring picture's file, one for both rows: the upload places it.
  s.field_files = {{kPictureFileBase + kRingPicture, kit::tim_bytes(ring_image(kRingRows[0]))}};
  qel_testkit::WindowMemory table(models_kit::kPrimitiveTypes, table_bytes);
  (void)models_kit::install_primitive_types(table);
  auto bytes = table.bytes(models_kit::kPrimitiveTypes, table_bytes);
  s.executable = {{models_kit::kPrimitiveTypes, Bytes(bytes->begin(), bytes->end())}};
  return s;
}

qel_testkit::golden::Picture displayed(FieldRun& run) {
  auto shown = run.gpu().display_rgba8();
  return {shown.width, shown.height, std::move(shown.pixels)};
}

TEST(FieldRunPicture, TheDisplayedFrameShowsTheFloorThePillarBothSpritesAndTheOverlayRing) {
  FieldRun run(picture_scene());
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  auto ran = run.run_field_frames(kShownFrame);
  ASSERT_TRUE(ran) << ran.error();
  const auto matched = qel_testkit::golden::match(
      displayed(run), std::filesystem::path(QEL_GOLDEN_DIR) / "field_run_picture.png",
      ::testing::TempDir());
  EXPECT_TRUE(matched) << matched.error();
}

}  // namespace
}  // namespace field_run
