// The host side of the arena menus suite: the module with the kit's menu data laid at the
// arena's globals (glyphs, pages and items with the code their handlers' rows check, caption
// texts, the settings' tables, the display buffers' areas), the GPU device behind it, the
// doubles' log, and host models the tests compare with (the glyph advance, the text a frame's
// quads spell, the box blur).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "arena/global_addresses.h"
#include "arena/hud.h"
#include "arena/menus.h"
#include "arena_menus_ids.h"
#include "qel_testkit/arena/menu_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"
#include "system/pad.h"
#include "tests/shared/host/arena_kit_code.h"

namespace arena_menus_test {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
namespace kit = qel_testkit::arena::menus;
namespace g = game_globals;

// A menu page's record, by its number.
inline u32 page(u32 n) { return arena::menu_page(n); }

// The address range that lay_world takes from the heap in one block, 0x32500 bytes, so that later
// allocations cannot land on the arena's globals.
inline constexpr u32 kOverlayEnd = 0x800A2000, kOverlayStart = 0x8006FB00;
// The areas follow one another: strings end where the caption table begins, and the table has
// 0x1000 bytes before the ordering table entry.
inline constexpr u32 kStrings = 0x80003000, kStringsEnd = 0x80006000;
inline constexpr u32 kCaptionTable = 0x80006000;
inline constexpr u32 kOt = 0x80007000;
inline constexpr u32 kScratch = 0x80007100;  // test records: images, rectangles, pages
// A packet link carries 24 address bits; all of them set ends the list.
inline constexpr u32 kTerminator = 0xFFFFFF;

// Five words, in the order the doubles write them, 20 bytes to a record.
struct LogRecord {
  u32 call, a, b, c, d;
};

// The host's box blur of a 320 x 218 frame, one pass, as the pause screen defines it.
inline std::vector<u16> host_blur(const std::vector<u16>& in) {
  // The sums read the input only, yet a pass done in place gives the same result, since pixel i
  // needs just itself and pixels after it.
  std::vector<u16> out = in;
  auto ch = [](u32 p, u32 s) { return (p >> s) & 31; };
  // The last i is 69438, whose lower right neighbour 69759 is the frame's last pixel. The bottom
  // row and the pixel before it keep their input. The rows are not treated apart: the last pixel
  // of a row averages with the first of the next.
  for (u32 i = 0; i + 1 < 320 * 217; ++i) {
    const u32 q[4] = {in[i], in[i + 1], in[i + 320], in[i + 321]};
    u32 v = 0;
    for (const u32 s : {0u, 5u, 10u})
      v |= ((ch(q[0], s) + ch(q[1], s) + ch(q[2], s) + ch(q[3], s)) / 4) << s;
    // Only three 5-bit channels are put back, so bit 15 of an averaged pixel is 0. Division drops
    // the remainder: 31, 31, 31 and 0 give 93 / 4 = 23.
    out[i] = static_cast<u16>(v);
  }
  return out;
}

// Kept free of the test framework's base class so that the benchmark can build on the same world.
struct MenusWorld : qel_testkit::ModuleHost {
  // The order matters: the heap is set up before anything is allocated, and the overlay's block is
  // taken before the quads and the caption image. A false result means the world is unusable, and
  // the caller must stop.
  bool lay_world() {
    hosted.attach(imports);
    imports.on("pause_reached", [this](const auto&, auto&) {
      pauses_reached += 1;
      return qel_core::module::ImportResult::done();
    });
    set_half(g::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(g::gpu_max_height, 512);
    set(g::gpu_move_packet,
        0x04FFFFFF);  // the library's image move packet, as the executable has it
    set(g::gpu_move_packet + 4, 0x80000000);
    call(kHeapInit);
    const u32 overlay = call(kHeapAlloc, {kOverlayEnd - kOverlayStart, 0});
    // A block starting above this actor would leave it, and what lies below it, open to later
    // allocations.
    if (overlay > g::arena_second_actor) return false;
    if (!place_code()) return false;
    call(kInstallFixedTables);
    lay_text();
    lay_pages();
    lay_settings();
    for (u32 b = 0; b < 2; ++b) {
      const u32 d = arena::display_buffer(b);
      set_half(d, 0);
      // The two display areas lie one above the other, at y 0 and y 256.
      set_half(d + 2, 256 * b);
      set_half(d + 4, 320);
      set_half(d + 6, 218);
    }
    set_half(g::arena_display_height, 218);
    set_byte(g::arena_display_buffer_index, 0);
    clear_ot();
    return true;
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }

  bool place_code() { return arena_kit_code::place(memory, kit::code_rows()); }

  // A NUL-terminated string in the module's string area.
  u32 text(const std::string& s) {
    const u32 a = next_string;
    for (u32 k = 0; k < s.size(); ++k) set_byte(a + k, static_cast<u8>(s[k]));
    set_byte(a + static_cast<u32>(s.size()), 0);
    // Adding 4 and clearing the low bits leaves room for the NUL and aligns the next string: 11
    // characters take 12 bytes, 12 take 16. Space is not given back, so a test's strings add up.
    next_string = (a + static_cast<u32>(s.size()) + 4) & ~3u;
    EXPECT_LT(next_string, kStringsEnd);
    return a;
  }

  void lay_text() {
    const auto glyphs = kit::glyphs();
    for (u32 i = 0; i < glyphs.size(); ++i) {
      const auto& gl = glyphs[i];
      set(g::arena_text_glyphs + 4 * i, gl.u | gl.v << 8 | gl.width << 16 | u32(gl.height) << 24);
    }
    set(g::arena_text_width_scale, 256);
    for (u32 b = 0; b < 2; ++b) {
      // Each buffer holds 100 quads of 40 bytes, and one count serves both.
      quads[b] = call(kHeapAlloc, {4000, 0});
      for (u32 k = 0; k < 100; ++k) set(quads[b] + 40 * k, 0);
      set(g::arena_text_quads + 4 * b, quads[b]);
    }
    set(g::arena_text_quad_count, 0);
    set_half(g::arena_text_tpage, kFontTpage);
    set_half(g::arena_text_clut, kFontClut);
  }
  // The page's row bit and its colour depth bits stay 0, which places the font in the upper half
  // of video memory with 4-bit texels.
  static constexpr u16 kFontTpage = static_cast<u16>(1 << 5 | kit::kFontX >> 6);  // 4-bit, rate 1
  static constexpr u16 kFontClut = static_cast<u16>(kit::kFontClutY << 6 | kit::kFontClutX >> 4);

  void lay_pages() {
    const auto pages = kit::pages();
    for (u32 n = 0; n < 8; ++n) {
      const auto& p = pages[n];
      const u32 page = arena::menu_page(n);
      for (u32 k = 0; k < 60; k += 4) set(page + k, 0);
      set_byte(page, p.title_width);
      set(page + 4, p.items);
      set_half(page + 8, static_cast<u16>(p.item_list.size()));
      set_half(page + 10, static_cast<u16>(p.parent));
      set(page + 12, p.draw);
      for (u32 k = 0; k < p.item_list.size(); ++k) {
        const auto& it = p.item_list[k];
        const u32 r = p.items + 20 * k;
        set(r, it.flags | it.caption << 8);
        set(r + 4, text(it.text));
        set(r + 8, it.handler);
        set(r + 12, static_cast<u32>(it.arg));
        set(r + 16, 0);
      }
      // The routine gets only the page's address, so the record and its items must be complete by
      // now.
      call(kLayout, {page});
    }
    const auto captions = kit::caption_texts();
    for (u32 k = 0; k < captions.size(); ++k) set(kCaptionTable + 4 * k, text(captions[k]));
    set(g::arena_menu_caption_texts, kCaptionTable);
    const u32 image = call(kHeapAlloc, {1716, 0});
    // Both caption records point at the same image block.
    for (u32 c = 0; c < 2; ++c) set(g::arena_menu_captions + 48 * c, image);
    set(kCaptionWidth, 120);
  }

  void lay_settings() {
    const auto levels = kit::level_names();
    for (u32 k = 0; k < 3; ++k) set(g::arena_menu_level_names + 4 * k, text(levels[k]));
    const auto commands = kit::command_names();
    for (u32 k = 0; k < 14; ++k) set(g::arena_menu_ai_command_names + 4 * k, text(commands[k]));
    const auto rates = kit::frame_rates();
    for (u32 k = 0; k < 11; ++k) set_byte(g::arena_menu_frame_rates + k, rates[k]);
    const auto speeds = kit::motion_speeds();
    for (u32 k = 0; k < 8; ++k)
      set(g::arena_menu_motion_speeds + 4 * k, static_cast<u32>(speeds[k]));
    // Every world starts with its settings at 0, whatever an earlier test chose.
    for (u32 k = 0; k < 16; k += 4) set(g::arena_settings + k, 0);
    set(g::arena_mode_anim_speed, 256);
  }

  void clear_ot() { set(kOt, kTerminator); }
  // The packets linked on the entry, first drawn first.
  std::vector<u32> linked() const {
    std::vector<u32> out;
    u32 link = word(kOt) & 0xFFFFFF;
    // The limit ends the walk even if a packet links back to an earlier one.
    while (link != kTerminator && out.size() < 1000) {
      // The link lacks the address's top byte, so the 0x80000000 base is put back before the
      // packet is read.
      out.push_back(0x80000000 | link);
      link = word(0x80000000 | link) & 0xFFFFFF;
    }
    return out;
  }

  std::vector<LogRecord> log() const {
    std::vector<LogRecord> out;
    // The doubles stop counting at kLogRecords, so the count does not lead past the last record;
    // calls beyond it are missing here.
    for (u32 n = 0; n < word(kLogCount); ++n) {
      const u32 r = kLog + 20 * n;
      out.push_back({word(r), word(r + 4), word(r + 8), word(r + 12), word(r + 16)});
    }
    return out;
  }
  // Gives just the first argument of each matching call, in call order; for a model load that is
  // the side.
  std::vector<u32> logged(u32 call_kind) const {
    std::vector<u32> out;
    for (const auto& r : log())
      if (r.call == call_kind) out.push_back(r.a);
    return out;
  }
  // Old records stay in memory but are not read once the count is 0.
  void clear_log() { set(kLogCount, 0); }

  // The pad words of a port as the pad service leaves them.
  void pad(u32 port, u16 pressed, u16 repeated = 0, u16 held = 0) {
    // Leaving out the last two arguments clears those words, so an earlier hold does not linger.
    // The words stay as set until the next call.
    const u32 o = port * pad::kPortStride;
    set_half(g::pad_port0_pressed + o, pressed);
    set_half(g::pad_port0_repeated + o, repeated);
    set_half(g::pad_port0_held + o, held);
  }

  // The host's advance of a character at the current scale, or 0 without a glyph.
  s32 advance(char c) const {
    const u32 i = glyph_index(c);
    if (i >= 43) return 0;
    // At scale 256 a glyph 7 wide advances 9; at 231 it advances 6 + 2 = 8, as the gap of 2 is not
    // scaled.
    return ((sword(g::arena_text_width_scale) * kit::glyphs()[i].width) >> 8) + 2;
  }
  // Digits take 0 to 9, letters 10 to 35 and the seven signs 36 to 42, the same order quad_text
  // spells by. The 99 for other characters, lower case included, is no valid index, so check it
  // before a table lookup.
  static u32 glyph_index(char c) {
    if (c >= '0' && c <= '9') return static_cast<u32>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<u32>(c - 'A') + 10;
    const std::string signs = "!:-/# '";
    const auto p = signs.find(c);
    return p == std::string::npos ? 99 : 36 + static_cast<u32>(p);
  }
  // The gap after the last character counts too.
  s32 host_measure(const std::string& s) const {
    s32 w = 0;
    for (const char c : s) w += advance(c);
    return w;
  }

  u32 quad_count() const { return word(g::arena_text_quad_count); }
  u32 quad(u32 n, u32 b = 0) const { return quads[b] + 40 * n; }
  s16 quad_x(u32 n, u32 b = 0) const { return shalf(quad(n, b) + 8); }
  s16 quad_y(u32 n, u32 b = 0) const { return shalf(quad(n, b) + 10); }
  // The characters the frame's quads spell (by their glyph's texel corner), in queue order.
  std::string quad_text(u32 first = 0, u32 b = 0) const {
    std::string out;
    const auto glyphs = kit::glyphs();
    const std::string order = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!:-/# '";
    for (u32 n = first; n < quad_count(); ++n) {
      const u8 u = byte(quad(n, b) + 12), v = byte(quad(n, b) + 13);
      // A quad whose texel corner fits no glyph shows as a question mark, which no glyph spells,
      // so it cannot match expected text.
      char c = '?';
      for (u32 i = 0; i < 43; ++i)
        if (glyphs[i].u == u && glyphs[i].v == v) c = order[i];
      out.push_back(c);
    }
    return out;
  }

  std::vector<u16> copy_pixels() const {
    std::vector<u16> px(320 * 218);
    // The address is read afresh each time and is only meaningful while the pause screen holds its
    // copy.
    const u32 copy = word(g::arena_menu_screen_copy);
    for (u32 i = 0; i < px.size(); ++i) px[i] = half(copy + 2 * i);
    return px;
  }
  void set_copy_pixels(const std::vector<u16>& px) {
    const u32 copy = word(g::arena_menu_screen_copy);
    // Writes as many pixels as it is given, so the vector must not exceed the copy's 320 x 218.
    for (u32 i = 0; i < px.size(); ++i) set_half(copy + 2 * i, px[i]);
  }

  qel_testkit::HostedGpu hosted;
  u32 quads[2] = {0, 0};
  u32 next_string = kStrings;
  u32 pauses_reached = 0;
};

class Menus : public ::testing::Test, public MenusWorld {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lay_world());
    // Each test gets a world of its own and starts with an empty log, whatever the setup called.
    clear_log();
  }
};

}  // namespace arena_menus_test
