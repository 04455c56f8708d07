// What the battle menus' run suite and benchmark set up before a run: the menus' memory, the
// HUD records and glyph sheet from the kit's menu art, the font, the device's drawing area with
// the art's page and palettes, the digit images rendered by the module, the command-name
// strip's messages, the draw modes and the heap over its span.
#pragma once

#include <cstdint>
#include <cstring>
#include <expected>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_menus_run_ids.h"
#include "dialogue/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/start.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/font_globals.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/slice/font.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"
#include "tests/battle/menus/battle_menus_memory.h"

namespace battle_menus_run_test {

inline void put_text(std::uint8_t* memory, std::uint32_t at, const std::string& s) {
  std::memset(memory + at, 0, 32);
  std::memcpy(memory + at, s.data(), s.size() < 31 ? s.size() : 31);
}
inline void pool_text(std::uint8_t* memory, std::uint32_t slot, const std::string& s) {
  put_text(memory, battle_menus_test::kTextPool + 32 * slot, s);
}

// An image load into the device's video memory.
inline void load_image(qel_testkit::HostedGpu& hosted, std::uint32_t x, std::uint32_t y,
                       std::uint32_t w, std::uint32_t h, const std::vector<std::uint16_t>& pixels) {
  std::vector<std::uint32_t> words{0xA0000000, x | y << 16, w | h << 16};
  for (std::size_t i = 0; i < pixels.size(); i += 2)
    words.push_back(pixels[i] |
                    static_cast<std::uint32_t>(i + 1 < pixels.size() ? pixels[i + 1] : 0) << 16);
  hosted.gpu.core().write_gp0_words(words);
}

inline std::expected<void, std::string> set_up_run(qel_game::native::NativeModule& module,
                                                   qel_testkit::HostedGpu& hosted,
                                                   const qel_testkit::battle::MenuHudArt& art,
                                                   std::uint32_t width, std::uint32_t height) {
  using namespace battle_menus_test;
  using console_memory::set_half;
  using console_memory::set_word;
  namespace kit = qel_testkit::battle;
  constexpr std::uint32_t kGpuMaxSize = game_globals::gpu_max_width,
                          kFrameMode = game_globals::battle_frame_mode;
  constexpr std::uint32_t kWindowColour = game_globals::window_color,
                          kWindowBlend = game_globals::window_semi_transparency_mode;
  constexpr std::uint32_t kPlane0Clut = game_globals::text_plane0_clut,
                          kPlane1Clut = game_globals::text_plane1_clut;
  constexpr std::uint32_t kSheet = 0x801A4000, kMessageImages = 0x801A6000;
  constexpr std::uint32_t kDigitImages = game_globals::battle_digit_text_images,
                          kDigitTexts = kRunStaging + 0x2000;
  std::uint8_t* memory = module.memory().base();
  const auto call =
      [&](std::uint32_t entry,
          std::initializer_list<std::uint32_t> args) -> std::expected<void, std::string> {
    std::uint32_t k = 0;
    for (const std::uint32_t a : args) set_word(memory, kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    if (!r) return std::unexpected(r.error().message());
    return {};
  };
  set_up_menu_memory(memory);
  set_word(memory, kGpuMaxSize, 1024 | 512u << 16);
  auto ram = module.memory();
  if (auto done = kit::set_up_hud(ram,
                                  {.ui = kUiBlock,
                                   .graphics = kGraphicsBlock,
                                   .sheet = kSheet,
                                   .text_images = kMessageImages,
                                   .gauge_image = art.gauge_image},
                                  art.cells);
      !done) {
    return done;
  }
  memory[kFrameMode] = 1;
  memory[kWindowColour] = 8;
  memory[kWindowColour + 1] = 24;
  memory[kWindowColour + 2] = 72;
  set_word(memory, kWindowBlend, 0);
  set_half(memory, kPlane0Clut, art.text_cluts[0]);
  set_half(memory, kPlane1Clut, art.text_cluts[1]);
  set_word(memory, kFrameLimit, 400);
  set_word(memory, kit::kOtEnd, kit::kOtTerminator);
  // The slice kit's font where the text renderer looks for it.
  const std::vector<std::uint8_t> font = qel_testkit::slice::font();
  if (font.size() > 0x8000) return std::unexpected("the font is larger than its block");
  std::memcpy(memory + kFontBlock, font.data(), font.size());
  qel_testkit::install_font_globals(memory, kFontBlock);
  // The device draws a picture of the given size at the top left, over the kit's page.
  hosted.gpu.core().write_gp0_words(std::vector<std::uint32_t>{
      0xE1000000, 0xE2000000, 0xE3000000, 0xE4000000 | (width - 1) | (height - 1) << 10, 0xE5000000,
      0xE6000000});
  load_image(hosted, art.page_x, 0, 64, 256, art.page);
  load_image(hosted, 0, art.clut_row, static_cast<std::uint32_t>(art.palettes.size()), 1,
             art.palettes);
  // The battle set-up's digit images: "0" to "9" rendered by the module's renderer.
  for (std::uint32_t d = 0; d < 10; ++d) {
    const std::uint32_t image = kDigitImageBase + 0x100 * d;
    std::memset(memory + image, 0, 0x100);
    put_text(memory, kDigitTexts + 32 * d, std::string(1, static_cast<char>('0' + d)));
    if (auto done = call(kRender, {kDigitTexts + 32 * d, image, 3, 0}); !done) return done;
    set_word(memory, kDigitImages + 4 * d, image);
  }
  // The command-name strip's battle messages 10 to 31. Icon cell k shows message 10 + k in
  // plane 0 and message 21 + k in plane 1: cells 5 and 6 label EP and the figure, 7 to 9 name
  // the side, 12, 13 and 21 the range.
  const char* names[22] = {"ATTACK", "ART",  "ITEM", "GEAR",   "FLEE",  "EP",  "HIT",   "ALLY",
                           "FOE",    "BOTH", "AUTO", "SCAN",   "ONE",   "ROW", "BOOST", "FUEL",
                           "HOLD",   "WAIT", "SWAP", "DEFEND", "COMBO", "AREA"};
  for (std::uint32_t m = 10; m < 32; ++m) pool_text(memory, 16 + m % 22, names[m - 10]);
  if (auto done = call(kSetUpHud, {}); !done) return done;
  if (auto done = call(kHeapInit, {}); !done) return done;
  set_word(memory, kLog, 0);
  return {};
}

}  // namespace battle_menus_run_test
