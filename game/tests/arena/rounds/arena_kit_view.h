// The kit bout over the real arena view: the kit overlay's spark tables with the code rows they
// name, the screen and display buffers, the harness's rig over a layer, and a kit stage (its
// ground looks, colours, draw table, row limits and packet areas), as the bout benchmark and the
// winner suite draw it. Users define the dispatch map's file names.
#pragma once

#include <cstring>

#include "arena_kit_fixture.h"
#include "field/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_testkit/arena/effect_tables.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/geometry_tables.h"
#include "system/global_addresses.h"
#include "tests/shared/host/arena_kit_code.h"

namespace arena_rounds_test {

class KitView : public KitRounds {
 protected:
  static constexpr u32 kLayerLength = 4096;
  // False when a table cannot be laid or the view's set-up gives no rig.
  bool set_up_view() {
    auto ram = module.memory();
    return qel_testkit::geometry_tables::install(ram) && lay_effect_tables() && lay_view();
  }

 private:
  bool lay_effect_tables() {
    namespace fx = qel_testkit::arena::effects;
    if (!arena_kit_code::place(memory, fx::code_rows())) return false;
    const auto shapes = fx::spark_shapes();
    for (u32 k = 0; k < shapes.size(); ++k) set(g::arena_spark_shapes + 4 * k, shapes[k]);
    const auto rules = fx::placement_rules();
    for (u32 k = 0; k < rules.size(); ++k) set(g::arena_spark_placement_rules + 4 * k, rules[k]);
    set(g::arena_spark_update_callbacks, fx::update_callback());
    for (u32 k = 0; k < 3; ++k)
      set_half(g::arena_effect_trail_sizes + 2 * k, static_cast<u16>(fx::kTrailSizes[k]));
    return true;
  }
  bool lay_view() {
    namespace kit = qel_testkit::arena;
    set(g::model_screen_x_limit, 320);
    set(g::model_screen_y_limit, 217u << 16);
    set(g::field_model_ot_depth_shift, 2);
    set(g::gpu_ot_end, 0xFFFFFF);  // the graphics library's end packet
    for (u32 m : {g::arena_identity_matrix, g::arena_display_screen_scale}) {
      for (u32 k = 0; k < 8; k++) set(m + 4 * k, 0);
      for (u32 k = 0; k < 3; k++) set_half(m + 8 * k, 4096);
    }
    set(g::arena_display_draw_buffer, g::arena_display_buffers);
    if (call(kViewSetUp, {kLayerLength}) == 0) return false;
    kit::StageFloor floor;
    floor.height = [](u32 c, u32 r) {
      return static_cast<std::int16_t>(((c * 7 + r * 3) % 11) - 5);
    };
    floor.look = [](u32 c, u32 r) {
      return kit::GroundLook{static_cast<u8>((c + r) % 4), static_cast<u8>((c / 3 + r) % 4),
                             static_cast<u8>(c % 16), static_cast<u8>(r % 16)};
    };
    const auto grid = kit::loaded_height_grid(floor);
    const u32 at = call(kHeapAlloc, {static_cast<u32>(grid.size()), 0});
    std::memcpy(memory + at, grid.data(), grid.size());
    set(g::arena_stage_height_grid, at);
    const auto colours = kit::stage_colour_table(
        {{{40, 60, 120}, {24, 24, 32}, {90, 110, 150}, {128, 128, 128}, 0}});
    std::memcpy(memory + g::arena_stage_color_table, colours.data(), colours.size());
    const auto table = kit::ground_draw_table();
    std::memcpy(memory + g::arena_stage_ground_draw_table, table.data(), table.size());
    const kit::RowLimits l = kit::round_row_limits(60);
    std::memcpy(memory + g::arena_stage_row_left_limits, l.left.data(), 128);
    std::memcpy(memory + g::arena_stage_row_right_limits, l.right.data(), 128);
    set(g::arena_stage_span_right_columns, 0x1F800000);
    set(g::arena_stage_span_left_columns, 0x1F800080);
    for (u32 b = 0; b < 2; b++) {
      set(g::arena_stage_ground_packets + 4 * b, call(kHeapAlloc, {0x30000, 0}));
      set(g::arena_stage_wall_quads + 4 * b, call(kHeapAlloc, {64 * 40, 0}));
    }
    return true;
  }
};

}  // namespace arena_rounds_test
