// A displayed field frame through the real GPU device: the field run's harness boots the game
// on a kit map of a textured floor, a pillar of flat faces and two sprite actors whose set-up
// scripts give them their sprites, runs it some frames and compares the picture the display
// shows with a golden PNG.
#include <gtest/gtest.h>

#include <filesystem>

#include "field_run_host.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/window_memory.h"

namespace field_run {
namespace {

namespace kit = qel_testkit::field;
namespace models_kit = qel_testkit::models;
namespace sprite_kit = qel_testkit::sprite;
using O = kit::Operand;
using u16 = std::uint16_t;

constexpr u32 kActors = 2;
constexpr u32 kShownFrame = 24;  // field frames before the picture is taken
// The floor's texture: a 16-bit image at (768, 0), 64 by 64.
constexpr u16 kFloorX = 768, kFloorY = 0, kFloorSize = 64;
constexpr u16 kFloorPage = 0x10C;  // 16-bit texels, page x 768, y 0
constexpr u16 rgb(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }

kit::TimImage floor_texture() {
  kit::TimImage t;
  t.mode = 2;
  t.x = kFloorX;
  t.y = kFloorY;
  t.width = t.height = kFloorSize;
  for (u32 y = 0; y < kFloorSize; ++y) {
    for (u32 x = 0; x < kFloorSize; ++x) {
      const bool edge = x < 2 || y < 2;
      const bool dark = ((x / 16) + (y / 16)) % 2 == 1;
      t.pixels.push_back(edge ? rgb(28, 24, 6) : dark ? rgb(6, 12, 8) : rgb(10, 20, 12));
    }
  }
  return t;
}

// A floor of 8 x 8 textured quads, 64 units each, on y 0, each showing a quarter of the texture
// (the pattern repeats every two quads).
models_kit::Model floor_model() {
  constexpr int kCells = 8, kCell = 64;
  models_kit::Model m;
  for (int z = 0; z <= kCells; ++z) {
    for (int x = 0; x <= kCells; ++x) {
      m.vertices.push_back({static_cast<std::int16_t>(-256 + kCell * x), 0,
                            static_cast<std::int16_t>(-256 + kCell * z)});
    }
  }
  models_kit::Group g{models_kit::kFt4, {}};
  for (int z = 0; z < kCells; ++z) {
    for (int x = 0; x < kCells; ++x) {
      models_kit::Primitive p;
      const auto v = static_cast<std::uint16_t>((kCells + 1) * z + x);
      const auto below = static_cast<std::uint16_t>(v + kCells + 1);
      // Wound so that the face turns up toward the camera.
      p.indices = {static_cast<std::uint16_t>(v + 1), v, static_cast<std::uint16_t>(below + 1),
                   below};
      if (g.primitives.empty()) p.commands = {0xC4000000u | kFloorPage};
      const std::uint8_t u0 = static_cast<std::uint8_t>(32 * (x % 2)), v0 = static_cast<std::uint8_t>(32 * (z % 2));
      const std::uint8_t u1 = static_cast<std::uint8_t>(u0 + 31), v1 = static_cast<std::uint8_t>(v0 + 31);
      p.aux = {128, 128, 128, 0x2C, u1, v0, u0, v0, u1, v1, u0, v1};
      g.primitives.push_back(p);
    }
  }
  m.groups.push_back(g);
  m.box_min = {-256, -1, -256};
  m.box_max = {256, 1, 256};
  return m;
}

// A pillar 40 units square and 120 high: four flat faces of their own colours.
models_kit::Model pillar_model() {
  models_kit::Model m;
  const std::int16_t h = -120, r = 20;
  m.vertices = {{-r, h, -r}, {r, h, -r}, {-r, 0, -r}, {r, 0, -r},
                {-r, h, r},  {r, h, r},  {-r, 0, r},  {r, 0, r}};
  models_kit::Group g{models_kit::kF4, {}};
  const std::array<std::array<std::uint16_t, 4>, 4> faces = {
      {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 6, 2}, {1, 5, 3, 7}}};
  const std::array<std::array<std::uint8_t, 3>, 4> colours = {
      {{200, 60, 40}, {40, 60, 200}, {200, 180, 40}, {60, 180, 90}}};
  for (std::size_t k = 0; k < faces.size(); ++k) {
    models_kit::Primitive p;
    p.indices = faces[k];
    p.aux = {colours[k][0], colours[k][1], colours[k][2], 0x28};
    g.primitives.push_back(p);
  }
  m.groups.push_back(g);
  m.box_min = {-r, h, -r};
  m.box_max = {r, 0, r};
  return m;
}

// A sprite of one pixel-cell frame, 32 x 48 texels of 4 bits: a figure of its own colour with
// a lighter head, facing method 0, shown for good.
Bytes sprite_resource(u16 body) {
  sprite_kit::AnimationResource r;
  r.animations = {{0, {{1}}, {0x10, 0x3F, 0xE1, 0xFF, 0xFF}}};
  sprite_kit::PixelCell cell{32, 48, false, {}};
  for (u32 y = 0; y < 48; ++y) {
    for (u32 x = 0; x < 32; x += 4) {
      u16 h = 0;
      for (u32 k = 0; k < 4; ++k) {
        const u32 px = x + k;
        const bool head = y < 14 && px >= 10 && px < 22;
        const bool trunk = y >= 14 && px >= 6 && px < 26;
        const bool leg = y >= 36 && (px == 12 || px == 13 || px == 18 || px == 19);
        const u32 index = head ? 2 : (trunk && !(y >= 36 && !leg)) ? 1 : 0;
        h = static_cast<u16>(h | index << (4 * k));
      }
      cell.texels.push_back(h);
    }
  }
  r.pixel_cells = {cell};
  r.frames = {{0x01, {0x00, static_cast<std::uint8_t>(-16), static_cast<std::uint8_t>(-48)},
               8, 48, 8, 48, {{0, 0, 0}}}};
  r.part_count = 1;
  r.palettes = {1, 0, 0, 0};
  const u16 colours[16] = {0, body, rgb(31, 27, 20)};
  for (const u16 c : colours) {
    r.palettes.push_back(static_cast<std::uint8_t>(c));
    r.palettes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  constexpr u32 kBase = 0x80100000;
  qel_testkit::WindowMemory memory(kBase, 0x4000);
  auto placed = r.place(memory, kBase);
  if (!placed) return {};
  auto bytes = memory.bytes(kBase, placed->end - kBase);
  return Bytes(bytes->begin(), bytes->end());
}

// Each actor takes the sprite of its own slot in its set-up run and then waits.
std::expected<Bytes, std::string> scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  for (u32 i = 0; i < kActors; ++i) {
    const std::string n = std::to_string(i);
    a.label("setup" + n).op("field_event_set_sprite", {O::immediate(static_cast<std::int32_t>(i))});
    a.op("field_event_return");
    a.label("main" + n).op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label("main" + n)});
  }
  return setup_and_main_package(a, kActors);
}

OwnScene picture_scene() {
  OwnScene s;
  s.map = QEL_FIELD_RUN_PICTURE_MAP;
  s.describe = [](kit::MapDescription& d, const kit::FieldOverlay& o)
      -> std::expected<void, std::string> {
    auto events = scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    d.contents.image_runs = {{floor_texture()}};
    const models_kit::Model floor = floor_model(), pillar = pillar_model();
    d.contents.geometry_groups = {models_kit::build_group({&floor, 1}).bytes,
                                  models_kit::build_group({&pillar, 1}).bytes};
    d.contents.sprite_sets = {sprite_resource(rgb(6, 10, 28)), sprite_resource(rgb(26, 8, 8))};
    return {};
  };
  const u32 table_bytes = models_kit::kPrimitiveTypeBytes * models_kit::kPrimitiveTypeCount;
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

TEST(FieldRunPicture, TheDisplayedFrameShowsTheFloorThePillarAndBothSprites) {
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
