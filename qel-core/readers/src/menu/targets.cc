// The dispatcher, the dialogue choice, the menu's yes/no, list, command and choice screens, and
// the shops' quantity counters.
#include <algorithm>
#include <array>

#include "menu/game_memory.h"
#include "menu/kinds.h"
#include "qel_core/readers/menu.h"

namespace qel_core::menu {

namespace {

using memory::GameMemory;
using namespace game;
using detail::whole_rect;

// The s16 values at the offsets from `base`, in order; none when one read fails.
template <std::size_t N>
std::optional<std::array<std::int16_t, N>> s16_fields(GameMemory& memory, std::uint32_t base,
                                                      const std::array<std::uint32_t, N>& offsets) {
  std::array<std::int16_t, N> out{};
  for (std::size_t k = 0; k < N; k++) {
    // The first failure ends the call, so callers never see an array in which some values are
    // still the initial zeros.
    const auto v = s16_at(memory, base + offsets[k]);
    if (!v) return std::nullopt;
    out[k] = *v;
  }
  return out;
}

// --- Dialogue choice ---------------------------------------------------------------------------

// The first window that is neither busy, aging, past its choice nor timed; the next window is
// tried as soon as one of them reads non-zero. None when none qualifies or a read fails.
std::optional<std::uint32_t> choosing_window(GameMemory& memory) {
  constexpr std::array<std::uint32_t, 4> kIdle{kWindowBusy, kWindowAge, kChoiceStatus,
                                               kWindowTimer};
  for (std::uint32_t w = 0; w < context::game::kDialogueWindowCount; w++) {
    const std::uint32_t at = dialogue_window(w);
    bool idle = true;
    // Stops at the first non-zero field, so the remaining fields of an unsuitable window are not
    // read and cannot fail the search.
    for (const std::uint32_t offset : kIdle) {
      const auto v = s16_at(memory, at + offset);
      // A failed read ends the whole search instead of passing to the next window, because a later
      // window must not be reported while an earlier one is unknown.
      if (!v) return std::nullopt;
      if (*v != 0) {
        idle = false;
        break;
      }
    }
    if (idle) return at;
  }
  return std::nullopt;
}

std::optional<Targets> dialogue_choice(GameMemory& memory) {
  const auto at = choosing_window(memory);
  if (!at) return std::nullopt;
  const auto read = s16_fields<8>(memory, *at,
                                  {kChoiceFirst, kChoiceCount, kChoiceIndex, kTextLeft, kTextTop,
                                   kTextWidth, kLineHeight, kFirstShownLine});
  if (!read) return std::nullopt;
  // The names bind by position, so they must stay in the order of the offsets passed to
  // s16_fields.
  const auto [first, count, index, left, top, width, line, shown] = *read;
  // A negative count becomes 0, which gives no entries and an empty ring, for which ring_step
  // returns none.
  const auto n = static_cast<std::uint32_t>(std::clamp<int>(count, 0, kMaxChoices));
  // A line height of zero or less counts as 1, so the rectangles keep some height.
  const std::int64_t height = std::max<std::int16_t>(line, 1);
  Targets out{.kind = Kind::DialogueChoice, .steps = Ring{n, GameAction::Down}};
  for (std::uint32_t i = 0; i < n; i++) {
    // Choices start at text line `first`, and the window may have scrolled to line `shown`. With
    // top 100, first 2, shown 1 and height 16, choice 0 lies at 116 and choice 1 at 132.
    const std::int64_t y = top + (first + std::int64_t{i} - shown) * height;
    // Reaches 16 to the left of the text, and the added width keeps the right edge at left +
    // width.
    out.entries.push_back({.rect = whole_rect(left - 16, y, width + 16, height)});
  }
  // A negative index means no selection. One beyond the choices is passed on as it is, and
  // ring_step finds no way from it.
  if (index >= 0) out.selected = static_cast<std::size_t>(index);
  return out;
}

// --- Menu screens ------------------------------------------------------------------------------

// Whether the yes/no question shows; none when a read fails.
std::optional<bool> yes_no_shown(GameMemory& memory, std::uint32_t flags, std::uint32_t block) {
  const auto asked = u8_at(memory, flags + kFlagYesNoA);
  if (!asked) return std::nullopt;
  // A block outside RAM means the question is not shown, which is an answer and not a failure. It
  // has to be tested before the highlight bytes are read through it.
  if (*asked == 0 || !context::game::in_ram(block)) return false;
  const auto open = u8_at(memory, flags + kFlagYesNoB);
  if (!open) return std::nullopt;
  if (*open == 0) return false;
  const auto y = u8_at(memory, block + kYesNoHighlight);
  const auto z = u8_at(memory, block + kYesNoHighlight + 1);
  if (!y || !z) return std::nullopt;
  // Either of the two neighbouring highlight bytes is enough for the question to count as shown.
  return *y != 0 || *z != 0;
}

// The entries carry their own presses, so no path from the current selection is needed: entry 0 is
// piece 2 with Left, entry 1 is piece 3 with Right.
std::optional<Targets> yes_no(GameMemory& memory, std::uint32_t block) {
  constexpr std::array<GameAction, 2> kSelect{GameAction::Left, GameAction::Right};
  Targets out{.kind = Kind::YesNo, .steps = Direct{}};
  for (std::uint32_t item = 2; item <= 3; item++) {
    const auto piece = u8_at(memory, block + kYesNoPieces + item);
    if (!piece) return std::nullopt;
    // Each piece has two sprites, and the low bit of its byte says which one holds the position.
    // Piece 2 with an odd byte uses sprite 5, piece 3 with an even byte uses sprite 6.
    const std::uint32_t sprite = block + kSpriteSize * (2 * item + (*piece & 1u));
    const auto x = s16_at(memory, sprite + kSpriteX);
    const auto y = s16_at(memory, sprite + kSpriteY);
    if (!x || !y) return std::nullopt;
    out.entries.push_back(
        {.rect = whole_rect(*x - 4, *y - 6, 56, 24), .select = kSelect[item - 2]});
  }
  const auto highlight = u8_at(memory, block + kYesNoHighlight);
  if (!highlight) return std::nullopt;
  // Zero marks the second entry and anything else the first, the reverse of the entry order.
  out.selected = *highlight == 0 ? 1 : 0;
  return out;
}

// The cursor's cell is the anchor: `list` places the other cells by their distance from
// cursor_column and cursor_row.
struct ListLayout {
  std::uint32_t columns = 1;
  std::int64_t column_width = 0;
  std::int64_t row_height = 0;
  std::int64_t cursor_column = 0;
  std::int64_t cursor_row = 0;
};

constexpr std::int64_t kListRows = 8;

// Where the list's columns and rows lie around the cursor at (x0, y0).
ListLayout list_layout(std::uint8_t screen, std::uint8_t depth, std::int64_t x0, std::int64_t y0) {
  ListLayout out;
  if (screen == 4 || screen == 5) {
    // Adding 6, about half a row, rounds to the nearest row, so a cursor drawn slightly off still
    // lands in its own. With y0 = 89, (89 - 50 + 6) / 13 gives row 3.
    out = {1, 232, 13, 0, (y0 - 50 + 6) / 13};
  } else if (depth == 2) {
    out = {1, 136, 13, 0, (y0 - 20 + 6) / 13};
  } else {
    // Two columns, told apart by the cursor's x at 92. With y0 = 49, (49 - 17 + 8) / 16 gives row
    // 2.
    out = {2, 136, 16, x0 >= 92 ? 1 : 0, (y0 - 17 + 8) / 16};
  }
  // A cursor above or below the expected area is held to rows 0 to 7, so the selected index stays
  // within the entries.
  out.cursor_row = std::clamp<std::int64_t>(out.cursor_row, 0, kListRows - 1);
  return out;
}

// None, whether from a closed list, another screen or a failed read, lets menu_screen go on to the
// highlighted commands.
std::optional<Targets> list(GameMemory& memory, std::uint8_t screen, std::uint32_t state,
                            std::uint32_t flags) {
  const auto depth = u8_at(memory, flags + kFlagListDepth);
  if (!depth || *depth == 0 || (screen != 0 && screen != 4 && screen != 5)) return std::nullopt;
  auto cursor = pointer_at(memory, state + kMenuCursorBlock);
  const auto second = cursor ? u8_at(memory, *cursor + kCursorSecond) : std::nullopt;
  if (!second) return std::nullopt;
  // An odd byte means the position is in the sprite after the first, so the address moves on by
  // one sprite before x and y are read.
  if (*second & 1u) *cursor += kSpriteSize;
  const auto x0 = s16_at(memory, *cursor + kSpriteX);
  const auto y0 = s16_at(memory, *cursor + kSpriteY);
  if (!x0 || !y0) return std::nullopt;
  const ListLayout layout = list_layout(screen, *depth, *x0, *y0);
  Targets out{.kind = Kind::List, .steps = Grid{layout.columns}};
  for (std::int64_t row = 0; row < kListRows; row++) {
    for (std::int64_t column = 0; column < layout.columns; column++) {
      // The selected cell's top left corner is exactly the cursor's position. In the two-column
      // layout with the cursor in the right column at x0 = 150, the left column starts at 150 -
      // 136 = 14. The 4 taken off the width leaves a gap between columns.
      out.entries.push_back(
          {.rect = whole_rect(*x0 + (column - layout.cursor_column) * layout.column_width,
                              *y0 + (row - layout.cursor_row) * layout.row_height,
                              layout.column_width - 4, layout.row_height)});
    }
  }
  // Counts along rows, matching the order of the loops above: row 2, column 1 of two columns is
  // entry 5.
  out.selected =
      static_cast<std::size_t>(layout.cursor_row * layout.columns + layout.cursor_column);
  return out;
}

// The highlight coordinates of a screen's commands and the choices that follow them.
struct Highlights {
  std::uint8_t screen = 0;
  std::int64_t base_width = 0;
  // Both the number of command rows and the index of the first choice row, since the choices
  // follow directly in the same tables.
  std::uint32_t commands = 0;
  std::uint32_t x_table = 0;  // s32 per row
  std::uint32_t y_table = 0;
};
constexpr std::array<Highlights, 3> kHighlights{{
    {0, 64, 7, kMenuHighlightX, kMenuHighlightY},          // main menu
    {5, 76, 4, kGearShopHighlightX, kGearShopHighlightY},  // gear shop
    {4, 76, 3, kItemShopHighlightX, kItemShopHighlightY},  // item shop
}};

// Rows `first` to `first + count - 1` of the tables; none when a read fails.
std::optional<std::vector<Entry>> table_rows(GameMemory& memory, const Highlights& tables,
                                             std::uint32_t first, std::uint32_t count) {
  std::vector<Entry> out;
  for (std::uint32_t r = first; r < first + count; r++) {
    const auto x = s32_at(memory, tables.x_table + 4 * r);
    const auto y = s32_at(memory, tables.y_table + 4 * r);
    if (!x || !y) return std::nullopt;
    // Widened to 64 bits before subtracting, so an extreme s32 cannot overflow. In the main menu a
    // row at x 100 starts at 86 and is 74 wide.
    out.push_back({.rect = whole_rect(std::int64_t{*x} - 14, std::int64_t{*y} - 6,
                                      tables.base_width + 10, 14)});
  }
  return out;
}

// Serves the commands and the choices from the same tables; list_open decides which rows are
// taken. A screen not in kHighlights gives none.
std::optional<Targets> highlighted(GameMemory& memory, const context::Menu& shown,
                                   std::uint32_t flags, bool list_open) {
  const auto tables = std::find_if(kHighlights.begin(), kHighlights.end(),
                                   [&](const Highlights& h) { return h.screen == shown.screen; });
  if (tables == kHighlights.end()) return std::nullopt;
  const auto commands = u8_at(memory, flags + kFlagCommands);
  if (!commands || *commands == 0) return std::nullopt;
  Targets out{.confirm = true};
  std::uint32_t first = 0;
  std::uint32_t count = tables->commands;
  if (list_open) {
    const auto choosing = u8_at(memory, flags + kFlagChoices);
    if (!choosing || *choosing == 0 || shown.choices < 1 || shown.choices > 4) return std::nullopt;
    // In the main menu, three choices are rows 7, 8 and 9. They become entries 0 to 2, so
    // `selected` counts from the first choice and not from the table's start.
    first = tables->commands;
    count = shown.choices;
    out.kind = Kind::Choices;
    out.selected = shown.choice;
  } else {
    out.kind = Kind::Commands;
    out.selected = shown.cursor;
  }
  auto rows = table_rows(memory, *tables, first, count);
  if (!rows) return std::nullopt;
  out.entries = std::move(*rows);
  // Up leads to the next higher entry here, while the dialogue's ring advances with Down.
  out.steps = Ring{count, GameAction::Up};
  return out;
}

// Tries the yes/no question, then the list, then the highlighted rows, and the first that applies
// is returned. The order matters because the flags of a lower layer may still be set while a
// higher one is open.
std::optional<Targets> menu_screen(GameMemory& memory, const context::Menu& shown) {
  const auto state = pointer_at(memory, kMenuStateCurrent);
  if (!state) return std::nullopt;
  const auto screen = u8_at(memory, kMenuStateScreen);
  // The screen in memory must still be the one the context describes; otherwise its cursor and
  // choices would be matched with another screen's tables.
  if (!screen || *screen != shown.screen) return std::nullopt;
  const auto flags = pointer_at(memory, *state + kMenuFlagBlock);
  // Read as a plain number and not through pointer_at, because yes_no_shown takes a value outside
  // RAM to mean no question.
  const auto block = s32_at(memory, *state + kMenuYesNoBlock);
  const auto list_block = pointer_at(memory, *state + kMenuListBlock);
  const auto list_open = list_block ? u8_at(memory, *list_block + kListOpen) : std::nullopt;
  if (!flags || !block || !list_open) return std::nullopt;
  const auto yes_no_block = static_cast<std::uint32_t>(*block);
  const auto asked = yes_no_shown(memory, *flags, yes_no_block);
  if (!asked) return std::nullopt;
  // Once the question shows, a failed read inside it gives none and does not fall through to the
  // list beneath.
  if (*asked) return yes_no(memory, yes_no_block);
  if (auto listed = list(memory, shown.screen, *state, *flags)) return listed;
  return highlighted(memory, shown, *flags, *list_open != 0);
}

}  // namespace

std::optional<Targets> targets(GameMemory& memory, const context::Context& context) {
  // The last lambda takes the remaining contexts, which have no targets. Return types are spelled
  // out where a body returns nullopt, since the visitor's lambdas must all return the same type.
  return std::visit(detail::Overloaded{
                        [&](const context::Dialogue& d) -> std::optional<Targets> {
                          if (!d.choice) return std::nullopt;
                          return dialogue_choice(memory);
                        },
                        [&](const context::Menu& m) { return menu_screen(memory, m); },
                        [&](const context::Battle& b) { return detail::battle(memory, b); },
                        [](const auto&) -> std::optional<Targets> { return std::nullopt; },
                    },
                    context);
}

// Adds up all the shop's counters. Each read depends on the one before, and a failure anywhere
// gives none, which stays distinct from a sum of 0.
std::optional<std::uint32_t> shop_amounts(GameMemory& memory) {
  const auto state = pointer_at(memory, kMenuStateCurrent);
  const auto shop = state ? pointer_at(memory, *state + kMenuShopBlock) : std::nullopt;
  const auto amounts = shop ? bytes(memory, *shop + kShopAmounts, kShopAmountBytes) : std::nullopt;
  if (!amounts) return std::nullopt;
  std::uint32_t sum = 0;
  // The sum is 32 bits wide, so it does not wrap like the byte counters: 200 and 100 give 300.
  for (const std::uint8_t b : *amounts) sum += b;
  return sum;
}

}  // namespace qel_core::menu
