// The member cards' number rows, the victory fanfare with the wait for the confirm button, and
// a won item merged into its inventory list.
#include "battle/hud/hud.h"
#include "battle/results/results.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace battle;

namespace {

// The digit places a row uses and the x of its first; glyphs stand 8 pixels apart.
struct Row {
  u32 first_digit;
  s32 x;
};
constexpr Row kLevelPlaces{6, 144};
constexpr Row kTotalPlaces{1, 176};
constexpr Row kToCountPlaces{2, 248};
constexpr u32 kDigits = 9;
constexpr s32 kGlyphStep = 8;
constexpr s32 kRowATop = 32, kRowBTop = 40, kCardStep = 32;
constexpr u8 kMaxStack = 99;
struct Tint {
  u8 r, g, b;
};
constexpr Tint kRowATint{128, 64, 64};
constexpr Tint kRowBTint{64, 128, 64};

u32 card(u32 i) { return at<u32>(kMemberCards + 4 * i); }
u8& card_byte(u32 i, u32 offset) { return folded<u8>(card(i) + offset); }
bool second_rows_shown() { return card_byte(0, kCardSecondRowsShown) != 0; }
bool slot_empty(u32 i) { return area().slots[i].field2 == kEmptySlot; }
u32 buffer() { return static_cast<u32>(area().buffer) & 1; }
s32 row_top(u32 i, u32 row) {
  return (row == 0 ? kRowATop : kRowBTop) + kCardStep * static_cast<s32>(i);
}

// One row of one card: the value's digits from the row's first place on, blanks left empty; the
// count stays within the group's room.
void build_row(u32 i, const CardGroup& group, const Row& places, u32 row, u32 value) {
  battle_split_decimal_digits(value);
  u8& count = card_byte(i, group.count);
  for (u32 k = places.first_digit; k < kDigits; ++k) {
    const u8 digit = at<u8>(hud::kDecimalDigits + k);
    if (digit != kBlankDigit && count < group.room) {
      const u32 entry = card(i) + group.offset + kGlyphCellBytes * count;
      const s32 x = places.x + kGlyphStep * static_cast<s32>(k - places.first_digit);
      const s32 used = battle_build_glyph(digit, entry, x, row_top(i, row));
      const u32 room = group.room - count;
      count = static_cast<u8>(count + (used < 0 ? 0 : static_cast<u32>(used) > room ? room : used));
    }
    qel_loop_poll();
  }
  card_byte(i, group.count + 1) = static_cast<u8>(area().buffer);
}

void tint_row(u32 i, const CardGroup& group, Tint tint) {
  const u8 count = card_byte(i, group.count);
  for (u32 j = 0; j < count && j < group.room; ++j) {
    const u32 quad = card(i) + group.offset + kGlyphCellBytes * j + kGlyphQuadBytes * buffer();
    SetShadeTex(quad, 0);
    POLY_FT4& p = folded<POLY_FT4>(quad);
    p.r0 = tint.r, p.g0 = tint.g, p.b0 = tint.b;
    qel_loop_poll();
  }
}

enum class Figure { kTotals, kToCount };
u32 figure(Figure f, u32 i, u32 pool) {
  const BattleWork& w = folded<BattleWork>(at<u32>(kWorkPointer));
  return f == Figure::kTotals ? w.expTotals[i][pool] : static_cast<u32>(w.toCount[i][pool]);
}

// A card's two rows emptied; false for an empty slot, which stays so (after its poll).
bool start_card(u32 i, const CardGroup (&groups)[2]) {
  card_byte(i, groups[0].count) = 0;
  card_byte(i, groups[1].count) = 0;
  if (!slot_empty(i)) return true;
  qel_loop_poll();
  return false;
}

// Both experience rows of every card, from the work area.
void build_exp_rows(Figure f) {
  const CardGroup(&groups)[2] = f == Figure::kTotals ? kTotalRows : kToCountRows;
  const Row& places = f == Figure::kTotals ? kTotalPlaces : kToCountPlaces;
  for (u32 i = 0; i < kCardCount; ++i) {
    if (!start_card(i, groups)) continue;
    build_row(i, groups[0], places, 0, figure(f, i, 0));
    if (second_rows_shown()) build_row(i, groups[1], places, 1, figure(f, i, 1));
    qel_loop_poll();
  }
}

// Stops when the list holds the id, or at its first free entry; polls after each entry passed.
u32 find_entry(u32 ids, u32 capacity, u8 id) {
  for (u32 k = 0; k < capacity; ++k) {
    if (folded<u8>(ids + k) == id) return k;
    qel_loop_poll();
  }
  return capacity;
}

}  // namespace

extern "C" {

void battle_results_build_card_levels(u32 use_game_data) {
  for (u32 i = 0; i < kCardCount; ++i) {
    if (!start_card(i, kLevelRows)) continue;
    const SlotFlags& saved = at<SlotFlags>(kSlotFlags + sizeof(SlotFlags) * i);
    const CharacterRecord& now = mode::character_record(at<u8>(kPartyCharacterIds + i));
    build_row(i, kLevelRows[0], kLevelPlaces, 0, use_game_data != 0 ? now.level : saved.unk2[3]);
    if (second_rows_shown()) {
      build_row(i, kLevelRows[1], kLevelPlaces, 1, use_game_data != 0 ? now.level2 : saved.unk2[4]);
      tint_row(i, kLevelRows[0], kRowATint);
      tint_row(i, kLevelRows[1], kRowBTint);
    }
    qel_loop_poll();
  }
}

void battle_results_build_card_exp_totals() { build_exp_rows(Figure::kTotals); }

void battle_results_build_card_exp_to_count() { build_exp_rows(Figure::kToCount); }

void battle_results_start_fanfare() {
  if (at<u8>(kFanfarePlayed) != 0) return;
  at<u8>(kFanfareStarted) = 1;
  for (const u32 effect : kFanfareEffects) battle_results_play_sound_effect(effect);
  at<u8>(kFanfarePlayed) = 1;
}

void battle_results_wait_for_cross_with_fanfare() {
  battle_results_start_fanfare();
  battle_wait_frame();
  u8& waiting = folded<u8>(at<u32>(kUi) + kUiKeepPressedKey);
  waiting = 1;
  while (pressed_key() != kKeyConfirm) {
    battle_wait_frame();
    qel_loop_poll();
  }
  folded<u8>(at<u32>(kUi) + kUiKeepPressedKey) = 0;
}

void battle_results_add_to_inventory_list(u32 id, u32 count, u32 ids, u32 counts, u32 capacity) {
  if (capacity == 0) return;
  const u8 item = static_cast<u8>(id);
  u32 k = find_entry(ids, capacity, item);
  if (k < capacity) {
    u8& held = folded<u8>(counts + k);
    const u32 sum = held + count;
    held = static_cast<u8>(sum > kMaxStack ? kMaxStack : sum);
    return;
  }
  k = find_entry(ids, capacity, 0);
  if (k == capacity) return;  // a full list drops the item
  folded<u8>(ids + k) = item;
  folded<u8>(counts + k) = static_cast<u8>(count);
}

}  // extern "C"
