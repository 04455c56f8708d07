// The arena view suite's host side: the module's memory with the heap, the screen, a kit stage
// (its colour records, row limits, draw table and ground map), the wall quads and ground packet
// areas, a display layer, and the host's coprocessor for the projections the tests compare with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_view_ids.h"
#include "field/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"
#include "tests/arena/shared/arena_look_at.h"
#include "tests/arena/shared/arena_ot_chain.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace arena_view_test {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using gear_model_test::HostGte;
using gear_model_test::HostMatrix;
namespace kit = qel_testkit::arena;
namespace tables = qel_testkit::geometry_tables;

// The arena's globals the view reads and writes.
inline constexpr u32 kViewOrigin = game_globals::arena_view_origin,
                     kCameraPosition = game_globals::arena_camera_position,
                     kCameraFocus = game_globals::arena_camera_focus,
                     kBufferIndex = game_globals::arena_display_buffer_index,
                     kLayerOt = game_globals::arena_display_layer_ot,
                     kRootWord = game_globals::arena_display_order_table,
                     kDrawBuffer = game_globals::arena_display_draw_buffer,
                     kDisplayBuffers = game_globals::arena_display_buffers,
                     kDriverFlags = game_globals::arena_mode_driver_flags,
                     kFrameCounter = game_globals::arena_mode_frame_counter,
                     kPlayKind = game_globals::arena_mode_match_kind,
                     kModeState = game_globals::arena_mode_state,
                     kDebugEnabled = game_globals::arena_debug_enabled,
                     kIdentity = game_globals::arena_identity_matrix,
                     kEnvironment = game_globals::arena_stage_environment,
                     kStageIndex = game_globals::arena_stage_index,
                     kColorTable = game_globals::arena_stage_color_table,
                     kBackR = game_globals::arena_view_back_r,
                     kBackG = game_globals::arena_view_back_g,
                     kBackB = game_globals::arena_view_back_b,
                     kSky = game_globals::arena_stage_sky_gradients,
                     kWallQuads = game_globals::arena_stage_wall_quads,
                     kDrawTable = game_globals::arena_stage_ground_draw_table,
                     kGroundPackets = game_globals::arena_stage_ground_packets,
                     kNarrowFan = game_globals::arena_stage_narrow_fan,
                     kHeightGrid = game_globals::arena_stage_height_grid,
                     kRowLeftLimits = game_globals::arena_stage_row_left_limits,
                     kRowRightLimits = game_globals::arena_stage_row_right_limits,
                     kSpanRight = game_globals::arena_stage_span_right_columns,
                     kSpanLeft = game_globals::arena_stage_span_left_columns,
                     kBannerTimer = game_globals::arena_text_banner_timer,
                     kBannerSprites = game_globals::arena_text_banner_sprites,
                     kHudPackets = game_globals::arena_hud_packets,
                     kHudTpages = game_globals::arena_hud_tpages,
                     kHudOverlays = game_globals::arena_hud_overlay_buffers,
                     kChargeBarV = game_globals::arena_hud_charge_bar_v,
                     kFirstActor = game_globals::arena_first_actor,
                     kSecondActor = game_globals::arena_second_actor,
                     kSoundVoices = game_globals::arena_sound_voices,
                     kScreenScale = game_globals::arena_display_screen_scale,
                     kModelColor = game_globals::model_color,
                     kDrawn = game_globals::model_drawn_primitive_count,
                     kSubmitted = game_globals::model_submitted_primitive_count,
                     kScreenXLimit = game_globals::model_screen_x_limit,
                     kScreenYLimit = game_globals::model_screen_y_limit,
                     kDepthShift = game_globals::field_model_ot_depth_shift;
// The host's areas: the projection count and ids, the links, the wide view and its reveals.
inline constexpr u32 kProjectionCount = 0x70000000, kSerials = 0x7000000C, kTracking = 0x70000018;
inline constexpr u32 kLinkCount = 0x70300000, kLinkWindow = 0x70300004, kLinks = 0x70300010;
inline constexpr u32 kRevealCount = 0x70500000, kReach = 0x70500004, kReveals = 0x70500020;
inline constexpr u32 kDeferredLinks = 0x70A00000;
inline constexpr u32 kRightTable = 0x1F800000, kLeftTable = 0x1F800080;
inline constexpr u32 kGteData = 0x100C1238, kGteControl = 0x100C12B8;

// The suite's own places: the grid, the packet areas, the wall quads, the table, a matrix.
inline constexpr u32 kGrid = 0x80100000;
inline constexpr u32 kPacketsA = 0x80110000, kPacketsB = 0x80140000;
inline constexpr u32 kWallsA = 0x80170000, kWallsB = 0x80171000;
inline constexpr u32 kOt = 0x80180000, kOtEntries = 4096;
inline constexpr u32 kView = 0x80010040;
inline constexpr u32 kTerminator = 0xFFFFFF;
inline constexpr u32 kOtEnd = game_globals::gpu_ot_end;  // the graphics library's end packet
inline constexpr s32 kCentre = 16256;
inline constexpr s32 kOffsetX = 160, kOffsetY = 109, kDistance = 192;

// The kit stage's three colour records.
inline const std::vector<kit::StageColour> kStages = {
    {{40, 60, 120}, {24, 24, 32}, {90, 110, 150}, {128, 128, 128}, 0},
    {{10, 10, 30}, {8, 8, 8}, {30, 20, 40}, {100, 90, 80}, 1},
    {{200, 120, 60}, {40, 30, 20}, {160, 100, 60}, {140, 140, 120}, 0}};
inline constexpr u32 kFootprint = 60;  // the round stage's radius in cells

// A ground triangle as the stage phase should emit it: facing (a packet at its entry) or not.
struct HostTriangle {
  bool facing = false;
  u32 entry = 0;
  std::array<u32, 7> words{};  // colour, then xy and uv words in turn
  std::array<u32, 3> sz{};
  u32 row = 0, column = 0, second = 0;
};

class ArenaView : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(tables::install(ram));
    ASSERT_TRUE(qel_testkit::models::install_primitive_types(ram));
    hosted.attach(imports);
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    call(kHeapInit);
    call(kSetScreen, {static_cast<u32>(kOffsetX), static_cast<u32>(kOffsetY), kDistance});
    gte.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, 0);
    set(kScreenXLimit, 320);
    set(kScreenYLimit, 217u << 16);
    set(kDepthShift, 2);
    for (u32 k = 0; k < 8; k++) set(kIdentity + 4 * k, 0);
    for (u32 k = 0; k < 3; k++) set_half(kIdentity + 8 * k, 4096);
    set(kSpanRight, kRightTable);
    set(kSpanLeft, kLeftTable);
    set(kGroundPackets, kPacketsA);
    set(kGroundPackets + 4, kPacketsB);
    set(kWallQuads, kWallsA);
    set(kWallQuads + 4, kWallsB);
    set(kLayerOt, kOt);
    set(kOtEnd, kTerminator);
    set(kHeightGrid, kGrid);
    memory[kBufferIndex] = 0;
    const auto colours = kit::stage_colour_table(kStages);
    std::memcpy(memory + kColorTable, colours.data(), colours.size());
    memory[kStageIndex] = 0;
    limits = kit::round_row_limits(kFootprint);
    std::memcpy(memory + kRowLeftLimits, limits.left.data(), 128);
    std::memcpy(memory + kRowRightLimits, limits.right.data(), 128);
    const auto table = kit::ground_draw_table();
    std::memcpy(memory + kDrawTable, table.data(), table.size());
    // The fighters cast no shadow unless a test gives them one (floor kind 1).
    for (const u32 a : {kFirstActor, kSecondActor}) set(a + 0xD0, 1u << 29);
    load_floor(kit_floor());
    // The wall quads as the mode prepares them: a 64 x 64 corner of the bank's wall page.
    const u32 page = static_cast<u32>(kit::kWallPageX >> 6);
    const u32 clut = static_cast<u32>(kit::kWallClutY << 6);
    for (const u32 base : {kWallsA, kWallsB}) {
      for (u32 q = 0; q < 64; q++) {
        const u32 p = base + 40 * q;
        set(p + 12, clut << 16);
        set(p + 20, page << 16 | 63);
        set(p + 28, 63u << 8);
        set(p + 36, 63u << 8 | 63);
      }
    }
  }
  // A gently rolling ground with every look of the draw table.
  static kit::StageFloor kit_floor() {
    kit::StageFloor f;
    f.height = [](u32 c, u32 r) { return static_cast<s16>(((c * 7 + r * 3) % 11) - 5); };
    f.look = [](u32 c, u32 r) {
      return kit::GroundLook{static_cast<u8>((c + r) % 4), static_cast<u8>((c / 3 + r) % 4),
                             static_cast<u8>(c % 16), static_cast<u8>(r % 16)};
    };
    return f;
  }
  void load_floor(const kit::StageFloor& f) {
    const auto grid = kit::loaded_height_grid(f);
    std::memcpy(memory + kGrid, grid.data(), grid.size());
  }

  void put(u32 at, const std::array<s32, 3>& v) {
    for (u32 k = 0; k < 3; k++) set(at + 4 * k, static_cast<u32>(v[k]));
  }
  void put_matrix(u32 at, const HostMatrix& m) {
    for (u32 k = 0; k < 9; k++) set_half(at + 2 * k, static_cast<u16>(m.m[k]));
    set_half(at + 18, 0);
    for (u32 k = 0; k < 3; k++) set(at + 20 + 4 * k, static_cast<u32>(m.t[k]));
  }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  void clear_ot(u32 ot = kOt, u32 entries = kOtEntries) { call(kClearOt, {ot, entries}); }

  // The camera from `position` looking at `focus`, as the rig's look-at makes it.
  HostMatrix look_at(const std::array<s32, 3>& position, const std::array<s32, 3>& focus) {
    return arena_test::look_at(gte, position, focus);
  }
  // The camera placed and its matrix at kView; the view origin is the focus.
  HostMatrix place_camera(const std::array<s32, 3>& position, const std::array<s32, 3>& focus) {
    put(kCameraPosition, position);
    put(kCameraFocus, focus);
    put(kViewOrigin, focus);
    const HostMatrix m = look_at(position, focus);
    put_matrix(kView, m);
    return m;
  }

  // Every packet linked from the table's far end, in the order the processor takes them.
  std::vector<u32> chain(u32 ot = kOt, u32 entries = kOtEntries) const {
    return arena_test::ot_chain(*this, ot, entries, kOtEnd);
  }

  u32 grid_word(u32 r, u32 c) const { return word(kGrid + 512 * r + 4 * c); }
  s16 grid_height(u32 r, u32 c) const { return static_cast<s16>(grid_word(r, c) & 0xFFFF); }

  // The ground as the stage phase draws it under camera matrix `cam`, from the span tables the
  // module left: every cell's two triangles projected on the host's coprocessor.
  std::vector<HostTriangle> host_ground(const HostMatrix& cam, const kit::StageColour& colour) {
    const std::array<s32, 3> origin{sword(kViewOrigin), sword(kViewOrigin + 4),
                                    sword(kViewOrigin + 8)};
    HostMatrix lift;
    lift.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    lift.t = {0, -origin[1], 0};
    const HostMatrix m2 = gte.compose(cam, lift);
    // The depth cue's coefficients as the phase's fog set them.
    for (const u32 reg : {27u, 28u}) gte.set_control(reg, word(kGteControl + 4 * reg));
    std::vector<HostTriangle> out;
    for (u32 r = 0; r < 127; r++) {
      const u32 end = std::min<u32>(memory[kRightTable + r], 127), first = memory[kLeftTable + r];
      if (end == 0 || end <= first) continue;
      for (u32 c = first; c < end; c++) {
        const s16 x0 = static_cast<s16>(256 * c - origin[0]),
                  z0 = static_cast<s16>(256 * r - origin[2]);
        const s16 x1 = static_cast<s16>(x0 + 256), z1 = static_cast<s16>(z0 + 256);
        const std::array<s32, 3> a{x0, grid_height(r, c), z0}, b{x1, grid_height(r + 1, c + 1), z1},
            cc{x1, grid_height(r, c + 1), z0}, d{x0, grid_height(r + 1, c), z1};
        const u32 w = grid_word(r, c);
        const u32 offset = (w >> 16) & 0xF0F0, group = kDrawTable + 8 * ((w >> 16) & 3);
        const u32 tex = word(kDrawTable + 32 + 4 * ((w >> 18) & 3));
        const std::array<std::array<s32, 3>, 3> tris[2] = {{a, b, cc}, {a, d, b}};
        const u32 uvs[2][2] = {{6, 2}, {4, 6}};
        for (u32 t = 0; t < 2; t++) {
          gte.load(m2);
          for (u32 k = 0; k < 3; k++) gte.set_v(k, tris[t][k][0], tris[t][k][1], tris[t][k][2]);
          gte.run(0x00080030);
          HostTriangle h;
          h.row = r, h.column = c, h.second = t;
          for (u32 k = 0; k < 3; k++) h.sz[k] = static_cast<u32>(gte.d(17 + k));
          const std::array<u32, 3> xy{static_cast<u32>(gte.d(12)), static_cast<u32>(gte.d(13)),
                                      static_cast<u32>(gte.d(14))};
          gte.run(0x1400006);
          h.facing = gte.d(24) > 0;
          gte.st.regs[6] =
              static_cast<u32>(colour.back[0] | colour.back[1] << 8 | colour.back[2] << 16) |
              0x24000000u;
          for (u32 k = 0; k < 3; k++)
            gte.set_control(21 + k, static_cast<u32>(colour.bottom[k]) << 4);
          gte.run(0x00780010);
          h.words[0] = static_cast<u32>(gte.d(22));
          h.words[1] = xy[0];
          h.words[2] = offset | (tex & 0xFFFF0000u) | half(group);
          h.words[3] = xy[1];
          h.words[4] = offset | (tex << 16) | half(group + uvs[t][0]);
          h.words[5] = xy[2];
          h.words[6] = static_cast<u16>(offset | half(group + uvs[t][1]));
          h.entry = *std::max_element(h.sz.begin(), h.sz.end()) >> 4;
          out.push_back(h);
        }
      }
    }
    return out;
  }

  kit::RowLimits limits;
  qel_testkit::HostedGpu hosted;
  HostGte gte;
};

// A kit bout: two kit fighters set up and placed facing each other on the kit stage, the
// arena's rig and its layer, the frame's root word of buffer 0, the HUD at rest, the sky across
// the picture.
inline constexpr u32 kOverlayEnd = 0x800A2000, kHeapFirst = 0x8006FB00;
inline constexpr u32 kRoster = 0x80090000;
inline constexpr u32 kRosterRules = game_globals::arena_select_roster_rules;
inline constexpr u32 kCursorX = game_globals::arena_text_cursor_x,
                     kCursorY = game_globals::arena_text_cursor_y;
inline constexpr u32 kVblank = game_globals::pad_vblank_count;
inline constexpr u32 kModelIdAt = 0x909, kOpponent = 0xD8;
inline constexpr u32 kSentinelCursor = 0x7777;
inline constexpr u32 kOverlayBytes = 784;

struct FrameSide {
  u32 model_id, parts;
  s32 x, z, angle;
};
inline constexpr FrameSide kFrameSides[2] = {{4, 8, kCentre - 500, kCentre + 100, 1024},
                                             {7, 10, kCentre + 500, kCentre - 100, -1024}};

class ViewFrame : public ArenaView {
 protected:
  void SetUp() override {
    ArenaView::SetUp();
    call(kHeapInit);
    ASSERT_LE(call(kHeapAlloc, {kOverlayEnd - kHeapFirst, 0}), kSecondActor);
    set(kRosterRules, kRoster);
    for (u32 k = 0; k < 49 * 32; k += 4) set(kRoster + k, 0);
    for (u32 s = 0; s < 2; s++) {
      const kit::Fighter f = kit::kit_fighter(kFrameSides[s].model_id, kFrameSides[s].parts);
      const kit::FighterLayout l = kit::build_fighter_file(f, 0x80030000);
      const u32 file = call(kHeapAlloc, {static_cast<u32>(l.bytes.size()), 0});
      std::memcpy(memory + file, l.bytes.data(), l.bytes.size());
      memory[actor(s) + kModelIdAt] = static_cast<u8>(kFrameSides[s].model_id);
      call(kInitFighter, {actor(s), file, s});
      put(actor(s), {kFrameSides[s].x, -200, kFrameSides[s].z});
      set(actor(s) + 0x54, static_cast<u32>(kFrameSides[s].angle));
      call(kPlace, {actor(s)});
      set(actor(s) + kOpponent, actor(1 - s));
      set(actor(s) + 0xD0, word(actor(s) + 0xD0) | 1u << 29);  // no ground shadow
    }
    for (u32 k = 0; k < 8; k++) set(kScreenScale + 4 * k, 0);
    for (u32 k = 0; k < 3; k++) set_half(kScreenScale + 8 * k, 4096);
    layer = call(kAllocLayer, {4096});
    ASSERT_NE(layer, 0u);
    rig = call(kAllocRig, {layer});
    ASSERT_LT(call(kHeapAlloc, {4, 0}), kGrid) << "the heap stays below the suite's areas";
    put(kCameraPosition, {kCentre - 300, -1300, kCentre - 2800});
    put(kCameraFocus, {kCentre, -300, kCentre});
    // The frame's root word: buffer 0's, empty.
    set(kDrawBuffer, kDisplayBuffers);
    // Buffer 0 draws the picture at the top left.
    for (u32 k = 0; k < 8; k += 4) set(kDisplayBuffers + k, 0);
    set_half(kDisplayBuffers + 4, 320);
    set_half(kDisplayBuffers + 6, 218);
    set(kRootWord, kDisplayBuffers + 112);
    set(kDisplayBuffers + 112, kTerminator);
    memory[kBufferIndex] = 0;
    set(kFrameCounter, 0);
    set(kPlayKind, 1);
    set(kModeState, 1);
    set_half(kCursorX, kSentinelCursor);
    set_half(kCursorY, kSentinelCursor);
    // The sky across the picture: a Gouraud quad from the top to row 150.
    for (u32 b = 0; b < 2; b++) {
      const u32 sky = kSky + 36 * b;
      set(sky + 4, 0x38000000);
      set(sky + 8, 0);
      set(sky + 16, 320);
      set(sky + 24, 150u << 16);
      set(sky + 32, 150u << 16 | 320);
    }
  }
  static u32 actor(u32 s) { return s == 0 ? kFirstActor : kSecondActor; }
  u32 ovl() const { return kHudOverlays + kOverlayBytes * memory[kBufferIndex]; }
  void frame(Entry e = kDrawBody) {
    set(kDisplayBuffers + 112, kTerminator);
    call(e, {rig});
  }
  // The root word's list, every packet the processor takes (the layer's entries aside).
  std::vector<u32> root_chain() {
    std::vector<u32> out;
    const u32 ot = word(layer + 4 + 4 * memory[kBufferIndex]);
    for (u32 p = word(kDisplayBuffers + 112) & kTerminator, n = 0; p != kTerminator; n++) {
      if (n > 20000) {
        ADD_FAILURE() << "the list loops";
        break;
      }
      const u32 a = 0x80000000 | p;
      if (a < ot || a >= ot + 4 * 4096) out.push_back(a);
      p = word(a) & kTerminator;
    }
    return out;
  }
  bool linked(u32 packet) {
    const auto c = root_chain();
    return std::find(c.begin(), c.end(), packet) != c.end();
  }
  u32 layer = 0, rig = 0;
};

}  // namespace arena_view_test
