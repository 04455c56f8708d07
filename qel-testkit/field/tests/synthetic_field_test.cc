/*
 * Builds a synthetic field from a grid, drawables, a camera and work values, places it in console
 * RAM and checks what the game would read there. Settings must be made before place(), which
 * writes them out and returns the addresses of the arrays it laid down. The tests follow those
 * addresses as well as the game's fixed globals.
 */
#include "qel_testkit/field/synthetic_field.h"

#include <gtest/gtest.h>

#include "qel_core/game_globals.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/window_memory.h"

namespace qel_testkit::field {
namespace synthetic_field_test {
namespace {

constexpr std::uint32_t kBase = 0x80000000;
constexpr std::uint32_t kField = 0x80100000;

// The address must lie inside the window, because the result is dereferenced without a check.
std::uint32_t u32(WindowMemory& m, std::uint32_t at) { return *m.read_u32(at); }
std::uint16_t u16(WindowMemory& m, std::uint32_t at) { return *m.read_u16(at); }

TEST(SyntheticField, CellsShareAttributeWordsAndHolesAddTheHoleBit) {
  WindowMemory m(kBase, 0x200000);
  SyntheticField field;
  // Each cell makes two triangles, so cell 0 owns triangles 0 and 1, cell 1 owns 2 and 3, and cell
  // 2 owns 4 and 5. Cell 1 is only a hole, while cell 2 is a hole that also has an attribute.
  field.grid(0, {.cell = 32,
                 .columns = 3,
                 .rows = 1,
                 .attributes = {{0, 0x4}, {2, 0x4}},
                 .holes = {1, 2},
                 .thickness = -2});
  const auto placed = field.place(m, kField);
  ASSERT_TRUE(placed) << placed.error();
  const auto& layer = field.mesh().layer(0);
  ASSERT_EQ(layer.triangles.size(), 6u);
  const auto word = [&](std::uint32_t t) {
    // A triangle holds an index into the table of 4-byte attribute words, not the word itself.
    return u32(m, placed->mesh.attributes + 4 * layer.triangles[t].attribute);
  };
  EXPECT_EQ(word(0), 0x4u);
  EXPECT_EQ(word(1), 0x4u);
  EXPECT_EQ(word(2), kHoleWord);
  EXPECT_EQ(word(5), kHoleWord | 0x4);
  EXPECT_EQ(layer.triangles[0].attribute, layer.triangles[1].attribute);
  // The grid's thickness ends up as the clearance of a hole's triangle.
  EXPECT_EQ(layer.triangles[4].clearance, -2);
}

TEST(SyntheticField, DrawablesCameraAndWorkLandAtTheGameAddresses) {
  WindowMemory m(kBase, 0x200000);
  SyntheticField field;
  field.grid(0, {});
  field.drawable({.x = 5, .y = -6, .z = 7, .radius = 12, .layer = 2});
  field.drawable({.has_actor = false});
  field.camera.projection = 300;
  field.camera.angle = -9;
  field.work = {.controlled = 1,
                .open_windows = 2,
                .party_processing_mode = 3,
                .half_turn = 4,
                .random_count = 5,
                .map = 0x1234};
  const auto placed = field.place(m, kField);
  ASSERT_TRUE(placed) << placed.error();

  EXPECT_EQ(u32(m, 0x800AFB0C), 2u);
  EXPECT_EQ(u32(m, 0x800AFB10), placed->descriptors);
  // Descriptors stand 92 bytes apart.
  const std::uint32_t d0 = placed->descriptors, d1 = placed->descriptors + 92;
  EXPECT_EQ(u32(m, d0 + 32), 5u);
  EXPECT_EQ(u32(m, d0 + 36), static_cast<std::uint32_t>(-6));
  EXPECT_EQ(u32(m, d0 + 76), placed->actors[0]);
  // A drawable without an actor keeps its descriptor but has a null actor pointer.
  EXPECT_EQ(u32(m, d1 + 76), 0u);
  EXPECT_EQ(u16(m, placed->actors[0] + 16), 2);
  EXPECT_EQ(u16(m, placed->actors[0] + 30), 12);
  // Only one actor record of 312 bytes is laid down, so the placed data ends right after it.
  EXPECT_EQ(placed->end, placed->actors[0] + 312);

  EXPECT_EQ(u16(m, 0x800AFA64), 4096);  // scaled_world's first rotation element
  EXPECT_EQ(u32(m, 0x800AF9F8), 300u);
  // The angle is a signed half, so -9 is compared as 0xFFF7.
  EXPECT_EQ(u16(m, 0x800AF98C), static_cast<std::uint16_t>(-9));
  EXPECT_EQ(u32(m, game_globals::field_work + 500), 1u);
  EXPECT_EQ(u16(m, game_globals::field_work + 252), 2);
  EXPECT_EQ(m.read_u8(game_globals::field_work + 340).value(), 3);
  EXPECT_EQ(u16(m, game_globals::field_work + 732), 4);
  EXPECT_EQ(u32(m, game_globals::field_work + 548), 5u);
  EXPECT_EQ(u32(m, game_globals::mode_field_map_id), 0x1234u);
}

}  // namespace
}  // namespace synthetic_field_test
}  // namespace qel_testkit::field
