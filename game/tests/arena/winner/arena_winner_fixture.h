// The arena winner suite's fixture: the kit bout over the real view (the rounds suite's kit
// fighters and stage), the glyph text with the kit's font, gear names, level names and the
// overlay's banner, a fight played for a while to fill both pose rings, the mode's frames of a
// state, and the text the frame linked read back as characters and places.
#pragma once

#include <string>
#include <vector>

#include "arena_kit_view.h"
#include "arena_winner_ids.h"
#include "gte/gte.h"
#include "qel_testkit/arena/arena_disc.h"
#include "qel_testkit/arena/menu_tables.h"

namespace arena_winner_test {

using namespace arena_rounds_test;
namespace menus_kit = qel_testkit::arena::menus;

constexpr u32 kStrings = 0x80044000, kStringsEnd = 0x80045000;
constexpr u16 kFontTpage = static_cast<u16>(1 << 5 | kFontPageX >> 6);
constexpr u16 kFontClut = static_cast<u16>(menus_kit::kFontClutY << 6 | menus_kit::kFontClutX >> 4);
constexpr u32 kPadLeft = 0x8000, kPadRight = 0x2000, kPadL2 = 0x0001, kPadCircle = 0x0020;
constexpr s32 kStateDecision = 2, kStateLeave = 3, kStateReplay = 4, kStateWinner = 6,
              kStateVictory = 8;
// The scene header's winner values by their offsets, and its victory camera.
namespace header {
constexpr u32 pitch = 0x14, turn = 0x16, offset_y = 0x18, offset_z = 0x1A, scale = 0x1C, yaw = 0x1E,
              victory_angle = 0x24, victory_height = 0x26, victory_focus = 0x28,
              victory_distance = 0x2A, pose_loops = 0x2C;
}
constexpr u32 kPoseBytes = 12;
constexpr u32 kGteScreenDistance = gte::kControl + 4 * gte::H;

struct Glyphs {
  std::string text;
  s16 x, y;
};

class WinnerWorld : public KitView {
 protected:
  void SetUp() override {
    KitView::SetUp();
    ASSERT_TRUE(set_up_view());
    call(kSetResolution, {320});
    call(kTextSetUp);
    const auto glyphs = menus_kit::glyphs();
    for (u32 i = 0; i < glyphs.size(); ++i) {
      const auto& gl = glyphs[i];
      set(g::arena_text_glyphs + 4 * i, gl.u | gl.v << 8 | gl.width << 16 | u32(gl.height) << 24);
    }
    set_half(g::arena_text_tpage, kFontTpage);
    set_half(g::arena_text_clut, kFontClut);
    set_text_colour(255, 255, 255);
    next_string = kStrings;
    for (u32 k = 0; k < 49; ++k) {
      set(g::arena_select_gears + 12 * k, k);
      set(g::arena_select_gears + 12 * k + 8, text(qel_testkit::arena::gear_name(k)));
    }
    const auto levels = menus_kit::level_names();
    for (u32 k = 0; k < 3; ++k) set(g::arena_menu_level_names + 4 * k, text(levels[k]));
    const std::string banner = qel_testkit::arena::second_computer_banner();
    for (u32 k = 0; k <= banner.size(); ++k)
      set_byte(g::arena_victory_second_computer_banner + k, k < banner.size() ? banner[k] : 0);
    for (const u32 side : {0u, 1u}) {
      const u32 h = word(kActors[side] + actor::header);
      set_half(h + header::victory_angle, 0x300);
      set_half(h + header::victory_height, 500);
      set_half(h + header::victory_focus, 250);
      set_half(h + header::victory_distance, 400);
    }
    set(kCalls, 0);
  }

  void set_text_colour(u8 r, u8 gr, u8 b) {
    set_byte(g::arena_text_red, r), set_byte(g::arena_text_green, gr);
    set_byte(g::arena_text_blue, b);
  }
  u32 text(const std::string& s) {
    const u32 a = next_string;
    for (u32 k = 0; k < s.size(); ++k) set_byte(a + k, static_cast<u8>(s[k]));
    set_byte(a + static_cast<u32>(s.size()), 0);
    next_string = (a + static_cast<u32>(s.size()) + 4) & ~3u;
    EXPECT_LT(next_string, kStringsEnd);
    return a;
  }

  // A computer bout played for `frames` frames from the round start.
  void fight(u32 frames) {
    set(g::arena_mode_match_kind, 3);
    set_byte(kComputerFirst, 1);
    set_byte(kComputerSecond, 1);
    set_byte(kLevel, 2);
    round_start();
    for (u32 f = 0; f < frames; ++f) call(kViewFrame);
  }
  // A fight of `frames` frames, then the victory scene entered as the replay's skip enters it,
  // for the round's winner `side` in a match of `kind`.
  void enter_victory(u32 side, s32 kind, u32 frames = 120) {
    fight(frames);
    set(g::arena_mode_match_kind, static_cast<u32>(kind));
    set(g::arena_bout_winner_side, side);
    const u32 loser = kActors[1 - side] + actor::flags;
    set(loser, word(loser) | arena_rounds_test::kKnockedOut);
    set(g::arena_bout_frame_count, 60);
    set_state(kStateReplay);
    mode_frame({kPadCircle, 0, kPadCircle, 0});
    ASSERT_EQ(next_state(), kStateVictory);
    ASSERT_EQ(timer(), 149);
  }
  void set_state(s32 state) { call(kSetState, {static_cast<u32>(state)}); }
  // One frame of the mode's loop, with `pressed` and `held` of both pads delivered.
  void mode_frame(PadState pad = {}) { mode_frame_into(frames++ & 1, pad); }
  void mode_frame_into(u32 buffer, PadState pad = {}) {
    pads({pad});
    call(kModeFrame, {buffer});
  }
  s32 timer() const { return sword(g::arena_bout_replay_timer); }
  s32 next_state() const { return sword(g::arena_mode_next_state); }

  // The glyph quads the frame's overlay linked, as the characters and the place of each line.
  std::vector<Glyphs> linked_lines() const {
    std::vector<Glyphs> out;
    const auto glyphs = menus_kit::glyphs();
    const std::string order = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!:-/# '";
    const u32 quads = word(g::arena_text_quads + 4 * byte(g::arena_display_buffer_index));
    for (u32 n = 0; n < word(kLinkedText); ++n) {
      const u32 q = quads + 40 * n;
      const s16 x = shalf(q + 8), y = shalf(q + 10);
      char c = '?';
      for (u32 i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].u == byte(q + 12) && glyphs[i].v == byte(q + 13)) c = order[i];
      if (out.empty() || out.back().y != y) out.push_back({"", x, y});
      out.back().text.push_back(c);
    }
    return out;
  }
  std::vector<std::string> linked_texts() const {
    std::vector<std::string> out;
    for (const auto& l : linked_lines()) out.push_back(l.text);
    return out;
  }
  std::vector<u32> calls() const {
    std::vector<u32> out;
    for (u32 i = 0; i < std::min(word(kCalls), kCallLimit); ++i)
      out.push_back(word(kCalls + 4 + 4 * i));
    return out;
  }

  u32 next_string = kStrings;
  u32 frames = 0;
};

}  // namespace arena_winner_test
