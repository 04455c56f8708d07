// The host side of the dialogue test module: the real GPU device behind the module's GPU imports
// (each wait runs the device's due work at once), the host's text speed, staged texts, tables and
// fonts, the system text's tables, and the window records read back as the game lays them out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "dialogue/global_addresses.h"
#include "dialogue_ids.h"
#include "mode/global_addresses.h"
#include "qel_testkit/font_globals.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/text_tables.h"
#include "qel_testkit/translation_package.h"
#include "system/global_addresses.h"
#include "tests/shared/host/heap_blocks.h"
#include "tests/shared/host/staging_area.h"

namespace dialogue_test {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using Bytes = std::vector<std::uint8_t>;
namespace locale = qel_testkit::locale;
namespace text_kit = qel_testkit::text;

// Console globals the tests read or set.
constexpr u32 kSystemResources = game_globals::text_system_resources;
constexpr u32 kSystemData = game_globals::text_system_data;
constexpr u32 kTextPalette = game_globals::text_palette;
constexpr u32 kPlane0Clut = game_globals::text_plane0_clut;
constexpr u32 kPlane1Clut = game_globals::text_plane1_clut;
constexpr u32 kNumberCodes = game_globals::text_number_codes;
constexpr u32 kDecodedBuffer = game_globals::text_decoded_buffer;
constexpr u32 kScratchGlyph = game_globals::dialogue_scratch_glyph;
constexpr u32 kButtonAssignment = game_globals::pad_button_assignment;
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kPartySlots = kGameData + 7476;
constexpr u32 kSingleLineWindow = game_globals::window_single_line_window;
constexpr u32 kSingleLineLayout = game_globals::window_single_line_layout;
constexpr u32 kHeapNextClass = game_globals::heap_next_class;
constexpr u32 kMaxWidth = game_globals::gpu_max_width;

// The game's primitive and window records as the host reads them back.
struct Sprt {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0;
  u8 u0, v0;
  u16 clut;
  s16 w, h;
};
struct Tile {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0, w, h;
};
struct DrMode {
  u32 tag;
  u32 code[2];
};
struct Line {
  Sprt sprite[2][2];
  s16 rect_x, rect_y, rect_w, rect_h;
  s16 width;
  u8 plane, slot, row, unk5D;
  u16 clut;
};
struct Win {
  s16 x, y, screen_x, screen_y, image_width, width, lines, image_row;
  u16 flags;
  s16 stride, line_height, top, page_lines;
  u8 unk1A[2];
  u32 text, resume;
  u8 unk24[4];
  u32 layout, image;
  DrMode left_mode, right_mode;
  Tile tile[2];
  u8 speed, budget, saved_speed, wait_kind, ending, mark, highlight, nested;
  std::int32_t values[4];
  s16 selection, queued, hold, delay, delay_frames;
  u8 unk8A[2];
  u32 queue;
};
static_assert(sizeof(Line) == 96 && sizeof(Win) == 144);

// Window.flags.
constexpr u16 kWrapped = 0x0001;
constexpr u16 kNoTile = 0x0002;
constexpr u16 kActive = 0x0004;
constexpr u16 kWaiting = 0x0008;
constexpr u16 kHeld = 0x0010;
constexpr u16 kPageStart = 0x0020;
constexpr u16 kNewPage = 0x0040;
constexpr u16 kInserted = 0x0080;
constexpr u16 kFast = 0x0100;
constexpr u16 kSkippable = 0x0200;

// The synthetic font: one-byte codes from 32, narrow below 64; a glyph's rows are its code's.
constexpr u8 kFirstCode = 32;
constexpr u8 kNarrowCount = 32;
constexpr u32 kFontCodes = 96;
inline locale::Font synthetic_font() {
  locale::Font font;
  font.first_one_byte = kFirstCode;
  font.narrow_one_byte = kNarrowCount;
  font.first_lead = 254;
  for (u32 g = 0; g < kFontCodes; g++) {
    for (u32 i = 0; i < 22; i++) {
      font.glyphs.push_back(static_cast<u8>((g * 37 + i * 11 + (i >> 1)) & (i % 2 ? 0xF0 : 0xFF)));
    }
  }
  return font;
}

// Digits 0 to 9, then '-' and '+'; the second digit set from 16: 'a' to 'j', 'm' and 'p'.
inline Bytes number_code_table() {
  std::vector<std::pair<u8, u8>> pairs(28, {0, '?'});
  for (u8 d = 0; d < 10; d++) {
    pairs[d] = {0, static_cast<u8>('0' + d)};
    pairs[16 + d] = {0, static_cast<u8>('a' + d)};
  }
  pairs[10] = {0, '-'};
  pairs[11] = {0, '+'};
  pairs[26] = {0, 'm'};
  pairs[27] = {0, 'p'};
  return text_kit::code_table(pairs);
}

class DialogueModule : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    hosted.attach(imports);
    imports.answer("text_speed", 0);
    initial_stack_ = module.stack_pointer();
    set_half(kMaxWidth, 1024);
    set_half(kMaxWidth + 2, 512);
    call(kHeapInit);
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    const u32 result = qel_testkit::call_entry(module, imports, kArgs, entry, args);
    // Nothing here suspends the game for good (a fatal error would, through the mode switch):
    // one that did is stopped, so the next call starts clean.
    if (module.async_state() == qel_core::module::AsyncState::Unwinding) {
      module.stop_unwind();
      module.set_stack_pointer(initial_stack_);
    }
    return result;
  }

  Bytes text_at(u32 address) {
    Bytes out;
    for (u32 a = address; byte(a) != 0 && out.size() < 4096; a++) out.push_back(byte(a));
    return out;
  }

  // Bytes in staging memory, word-aligned; their address.
  u32 stage(std::span<const std::uint8_t> data) {
    const u32 at = staging_.take(data.size());
    put(at, data);
    return at;
  }
  u32 stage_text(std::string_view s) { return stage(locale::game_text(s)); }
  // Room for a record, zeroed.
  u32 stage_zeros(std::size_t size) { return stage(Bytes(size, 0)); }

  // The system text as boot leaves it: the block in place, its tables relocated.
  u32 install_system_text(const std::map<u32, Bytes>& tables) {
    const u32 block = stage(text_kit::system_text(tables));
    call(kRelocateOffsetTable, {block});
    set(kSystemData, block);
    set(kSystemResources, block + 4);
    return block;
  }
  u32 system_table(u32 k) { return word(word(kSystemResources) + 4 * k); }

  // The game's own font in console RAM, with the game's copies of its fields.
  u32 install_game_font(const locale::Font& font) {
    const u32 record = stage(font.record());
    qel_testkit::install_font_globals(memory, record);
    return record;
  }

  locale::Installed install(const locale::Package& package) {
    auto ram = module.memory();
    auto installed = locale::install(package, ram);
    EXPECT_TRUE(installed.has_value()) << (installed ? "" : installed.error());
    return installed.value_or(locale::Installed{});
  }

  Win window(u32 address) const { return get<Win>(address); }
  void put_window(u32 address, const Win& w) { put(address, w); }
  Line line(u32 window_address, u32 index) const {
    return get<Line>(window(window_address).layout + 96 * index);
  }
  // Changes one window field through a copy of the record.
  template <class Change>
  void edit(u32 address, Change change) {
    Win w = window(address);
    change(w);
    put_window(address, w);
  }

  // A window record in staging memory, opened.
  u32 open_window(u32 image_x, u32 image_row, u32 screen_x, u32 screen_y, u32 width, u32 lines) {
    const u32 w = stage_zeros(sizeof(Win));
    call(kWindowOpen, {w, image_x, image_row, screen_x, screen_y, width, lines});
    return w;
  }

  std::vector<u32> used_blocks() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
  u32 block_class(u32 block) { return word(block - 4) >> 26; }
  u32 block_size(u32 block) { return word(block - 8) - block - 8; }

  qel_testkit::HostedGpu hosted;
  qel_core::devices::gpu::Gpu& gpu = hosted.gpu;

 private:
  StagingArea staging_{kStaging, kStagingEnd};
  u32 initial_stack_ = 0;
};

}  // namespace dialogue_test
