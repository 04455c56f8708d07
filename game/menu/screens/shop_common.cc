// What the item shop and the gear shop share: the command strip's restore after a command, the
// eight work blocks, the resource file's entries up to the stock table, the portrait frames,
// and a price's digit codes.
#include "dialogue/dialogue.h"
#include "item_shop/item_shop.h"
#include "menu/screens/shop.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"

namespace menu::screens {
namespace {

// Prepares what a shop screen needs before it runs and formats its prices. The setup steps work
// through the shared menu state, and load_shop_resources writes through its card_state pointer, so
// that block must exist first. set_up_portrait_frames and price_codes instead fill arrays their
// caller owns.
constexpr u32 kSaveNamePrefix = 20430;  // in the card state
constexpr s32 kSaveNamePrefixBytes = 13;
constexpr s16 kFrameTop = 166, kFrameBottom = 188, kFrameWidth = 24;

void set_red(LINE_F3& line) { line.r0 = 255, line.g0 = 0, line.b0 = 0; }

constexpr u16 kDigitCode = 16, kBlankCode = 0xC3;
constexpr u32 kPriceDigits = 5;

}  // namespace

void restore_command_strip() {
  MenuState& s = state();
  MenuScreenImages& w = command_lists();
  w.dim_request = 0;
  w.dim_state = 1;
  MenuFlagBlock& f = flags();
  f.highlight_sprite_shown = 1;
  f.highlight_shown = 1;
  s.command_cursor_shown = 255;
  f.choice_window_shown = 0;
  highlight().width = kStripHighlightWidth;
}

void allocate_shop_blocks() {
  item_shop_alloc_or_free_card_state(1);
  item_shop_alloc_or_free_flags(1);
  item_shop_alloc_or_free_screen_images(1);
  item_shop_alloc_or_free_sprite_lists(1);
  item_shop_alloc_or_free_table_directory(1);
  item_shop_alloc_or_free_prims(1);
  item_shop_alloc_or_free_name_entry_block(1);
  item_shop_alloc_or_free_shop_details(1);
}

// Returns the size word at the head of the packed entry; the unpacked table goes out through
// `table`, in a block separate from the file.
u32 load_shop_resources(u32 stock_word, s32 policy, u32& table) {
  MenuState& s = state();
  const u32 file = at<u32>(kStateResourceFile);
  const u32 icon = read_save_icon();
  libc_memmove(s.card_state + kSaveNamePrefix, kScreenProgram, kSaveNamePrefixBytes);
  finish_shared_resources(icon);
  load_party_portraits(file);
  if (debug_start() != 0) add_debug_effect_bank();
  s.effect_bank = at<u32>(field_audio::kSoundEffectBank);
  // The file opens with a table of word-sized addresses, so stock_word 3 is read at byte 12. This
  // and the size must be read before the file is freed.
  const u32 packed = folded<u32>(file + 4 * stock_word);
  const u32 size = folded<u32>(packed);
  table = text_unpack_lzss_alloc(packed, policy);
  heap_free(file);
  return size;
}

// Two open three-point lines close one box: with x = 40, `upper` runs (40,166), (64,166), (64,188)
// and `lower` runs (40,166), (40,188), (64,188).
void set_up_portrait_frames(u32 x_table, LINE_F3 (&upper)[2 * kPortraitSlots],
                            LINE_F3 (&lower)[2 * kPortraitSlots], u8 (&shown)[kPortraitSlots]) {
  for (u32 p = 0; p < kPortraitSlots; p++) {
    const s16 x = table_entry(x_table, static_cast<s32>(p));
    // Each slot has two identical copies side by side: slot 3 fills entries 6 and 7.
    for (u32 b = 0; b < 2; b++) {
      LINE_F3& top = upper[2 * p + b];
      LINE_F3& bottom = lower[2 * p + b];
      SetLineF3(address_of(&top));
      set_red(top);
      top.x0 = x, top.y0 = kFrameTop;
      top.x1 = static_cast<s16>(x + kFrameWidth), top.y1 = kFrameTop;
      top.x2 = static_cast<s16>(x + kFrameWidth), top.y2 = kFrameBottom;
      SetLineF3(address_of(&bottom));
      set_red(bottom);
      bottom.x0 = x, bottom.y0 = kFrameTop;
      bottom.x1 = x, bottom.y1 = kFrameBottom;
      bottom.x2 = static_cast<s16>(x + kFrameWidth), bottom.y2 = kFrameBottom;
    }
    shown[p] = 0;
  }
}

// Fills codes[0] to codes[4] only, so the caller must set the last two. 305 gives 0xC3, 0xC3, 19,
// 16, 21.
void price_codes(u16 price, u16 (&codes)[7]) {
  s32 rest = price;
  bool leading = true;
  constexpr s32 kDivisors[kPriceDigits] = {10000, 1000, 100, 10, 1};
  for (u32 k = 0; k < kPriceDigits; k++) {
    const s32 digit = kDivisors[k] == 1 ? rest : qel_mips_div(rest, kDivisors[k]);
    rest -= digit * kDivisors[k];
    // The units place always ends the blanks, so a price of 0 still shows one zero.
    if (digit != 0 || k + 1 == kPriceDigits) leading = false;
    codes[k] = leading ? kBlankCode : static_cast<u16>(digit + kDigitCode);
  }
}

}  // namespace menu::screens
