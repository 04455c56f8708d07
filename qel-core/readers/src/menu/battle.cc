// The battle's targets: the command panel's ring and attack buttons rebuilt from its glyph
// tables, the item and skill lists, and the combatants projected to the screen with the battle
// camera.
#include <algorithm>
#include <array>
#include <cmath>

#include "menu/game_memory.h"
#include "menu/kinds.h"
#include "qel_core/readers/menu.h"

namespace qel_core::menu {

namespace {

using memory::GameMemory;
using namespace game;
using detail::whole_rect;

// --- Glyphs ------------------------------------------------------------------------------------

// A glyph's image pieces as rectangles; a read failure gives none.
std::optional<std::vector<Rect>> image_pieces(GameMemory& memory, std::uint32_t table,
                                              std::uint32_t image, std::int64_t x, std::int64_t y) {
  // The offset counts from the start of the table, not from its own entry: image 3 reads the u16
  // at table + 10 and adds that value to `table`.
  const auto offset = u16_at(memory, table + kImageOffsets + 2 * image);
  if (!offset) return std::nullopt;
  const std::uint32_t at = table + *offset;
  const auto count = s16_at(memory, at);
  if (!count) return std::nullopt;
  std::vector<Rect> out;
  // A negative count is taken as 0, so such an image yields an empty list and not a failure;
  // callers treat the two differently.
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(std::max<std::int16_t>(*count, 0));
       j++) {
    // Only the first four 16-bit values of a piece are read, its size and then its shift from the
    // glyph's position. Piece 2 lies at image + 64, that is 8 + 2 * 28.
    const std::uint32_t piece = at + kPieceSize * j + kPieces;
    const auto width = u16_at(memory, piece);
    const auto height = u16_at(memory, piece + 2);
    const auto dx = s16_at(memory, piece + 4);
    const auto dy = s16_at(memory, piece + 6);
    if (!width || !height || !dx || !dy) return std::nullopt;
    out.push_back(whole_rect(x + *dx, y + *dy, *width, *height));
  }
  return out;
}

// The glyph of one entry: its image is the actor's byte for an indirect id, and a shaded glyph
// is enabled while the actor's shade word is 0.
std::optional<PanelGlyph> panel_glyph(GameMemory& memory, std::uint32_t entry, std::uint32_t actor,
                                      std::uint32_t table, std::uint16_t id) {
  // The id at +0 was already read by `glyph_set`, which has to look for the end marker first.
  const auto x = s16_at(memory, entry + 2);
  const auto y = s16_at(memory, entry + 4);
  const auto shade = u16_at(memory, entry + 6);
  if (!x || !y || !shade) return std::nullopt;
  PanelGlyph out{.id = id};
  std::uint32_t image = id;
  // The low byte of an indirect id is an offset into the actor's block: 0x4005 takes its image
  // from byte 5. `out.id` keeps the id from the table, so the later tests for arrows and buttons
  // compare table ids and not image numbers.
  if (id >= kIndirectGlyph) {
    const auto indirect = u8_at(memory, actor + (id & 0xFFu));
    if (!indirect) return std::nullopt;
    image = *indirect;
  }
  // The low four bits choose the shade word: 0x2003 reads the u16 at actor + 34, that is 28 + 2 *
  // 3. Smaller shade values read nothing and leave `enabled` at its default.
  if (*shade >= kShadedGlyph) {
    const auto word = u16_at(memory, actor + kActorShades + 2 * (*shade & 0xFu));
    if (!word) return std::nullopt;
    out.enabled = *word == 0;
  }
  // An empty image still returns a glyph, only without rectangles. Dropping it would shift the
  // glyphs after it, and `battle_ring` finds its four commands by position.
  if (image == kEmptyImage) return out;
  auto rects = image_pieces(memory, table, image, *x, *y);
  if (!rects) return std::nullopt;
  out.rects = std::move(*rects);
  return out;
}

// Reads entries until the end marker or `kMaxGlyphs`, whichever comes first. One failed entry
// gives up the whole set, so a glyph's index in the result always equals its index in the game's
// table.
std::optional<GlyphSet> glyph_set(GameMemory& memory, std::uint32_t glyphs, std::uint32_t actor,
                                  std::uint32_t table) {
  GlyphSet out;
  for (std::uint32_t k = 0; k < kMaxGlyphs; k++) {
    const std::uint32_t entry = glyphs + kGlyphEntrySize * k;
    const auto id = u16_at(memory, entry);
    if (!id) return std::nullopt;
    // This has to come before `panel_glyph`: 0xFFFF is also above `kIndirectGlyph` and would be
    // read as an indirect id.
    if (*id == kGlyphEnd) break;
    auto glyph = panel_glyph(memory, entry, actor, table, *id);
    if (!glyph) return std::nullopt;
    out.push_back(std::move(*glyph));
  }
  return out;
}

// --- Targets on the battle ground --------------------------------------------------------------

// The battle camera's view: rotation terms row by row, then the translation.
struct View {
  // Fixed point with 4096 standing for 1.0, which `row` divides out after summing. The 64-bit type
  // matters: three products of 16-bit values can reach 3 * 2^30, more than a signed 32-bit integer
  // holds.
  std::array<std::int64_t, 9> rotation{};
  std::array<std::int64_t, 3> translation{};

  std::int64_t row(std::size_t k, const std::array<std::int64_t, 3>& p) const {
    return (rotation[3 * k] * p[0] + rotation[3 * k + 1] * p[1] + rotation[3 * k + 2] * p[2]) /
           4096;
  }
};

// The 32 bytes are little-endian: nine s16 rotation terms at 0 to 17, two bytes that are skipped,
// then three s32 translations at 20, 24 and 28.
std::optional<View> battle_view(GameMemory& memory) {
  const auto raw = bytes(memory, kBattleCameraMatrix, 32);
  if (!raw) return std::nullopt;
  const auto& b = *raw;
  View out;
  for (std::size_t k = 0; k < 9; k++) {
    // The cast to 16 bits restores the sign: bytes 00 F0 make 0xF000, which becomes -4096, or
    // -1.0.
    out.rotation[k] = static_cast<std::int16_t>(b[2 * k] | b[2 * k + 1] << 8);
  }
  for (std::size_t k = 0; k < 3; k++) {
    const std::size_t at = 20 + 4 * k;
    out.translation[k] = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
        static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
  }
  return out;
}

// One combatant's entry: its sprite projected to the screen; none behind the camera or on a
// failed read.
std::optional<Entry> combatant(GameMemory& memory, const View& view, std::uint8_t slot,
                               bool selectable) {
  // `slot` indexes two tables of `kBattleSlots` records with no check here; `candidates` filters
  // it before the call.
  const auto sprite = pointer_at(memory, kBattleAreaSprites + 4 * slot);
  if (!sprite) return std::nullopt;
  std::array<std::int64_t, 3> p{};
  for (std::uint32_t k = 0; k < 3; k++) {
    const auto fixed = s32_at(memory, *sprite + 4 * k);
    if (!fixed) return std::nullopt;
    // The position is 16.16 fixed point and the shift keeps the whole part, rounding down: -1.5
    // becomes -2.
    p[k] = *fixed >> 16;
  }
  const auto stored_height = u16_at(memory, *sprite + kSpriteHeight);
  // The ground x and z come from the slot's own record, while the projection uses the sprite's
  // position, so the two are read separately.
  const std::uint32_t ground = kBattleAreaSlots + kSlotSize * slot;
  const auto x = s16_at(memory, ground + kSlotX);
  const auto z = s16_at(memory, ground + kSlotZ);
  if (!stored_height || !x || !z) return std::nullopt;
  // Row 2 of the view gives the depth. It must be known to be positive before the divisions below,
  // which would otherwise divide by zero or mirror the point.
  const std::int64_t depth = view.row(2, p) + view.translation[2];
  if (depth <= 0) return std::nullopt;
  // Perspective with a factor of 512 around the screen point (160, 164). At depth 1024 the scale
  // is 0.5, so a view x of 100 lands at 50 + 160 = 210.
  const float scale = 512.0f / static_cast<float>(depth);
  const float sx = static_cast<float>(view.row(0, p) + view.translation[0]) * scale + 160.0f;
  const float sy = static_cast<float>(view.row(1, p) + view.translation[1]) * scale + 164.0f;
  // A stored height of 0 counts as 100, both for the rectangle and in the reported `height`.
  const std::uint16_t height = *stored_height == 0 ? 100 : *stored_height;
  const float size =
      std::clamp(static_cast<float>(height) * 512.0f / static_cast<float>(depth), 24.0f, 224.0f);
  // The projected point is the middle of the rectangle's bottom edge. A height of 100 at depth
  // 1024 gives a size of 50, so a box 35 wide and 50 high standing on that point; the clamp keeps
  // the height between 24 and 224.
  return Entry{
      .rect = {sx - 0.35f * size, sy - size, 0.7f * size, size},
      .ground = Ground{.slot = slot,
                       .x = *x,
                       .z = *z,
                       .selectable = selectable,
                       .sprite = {static_cast<std::int32_t>(p[0]), static_cast<std::int32_t>(p[1]),
                                  static_cast<std::int32_t>(p[2])},
                       .height = height},
  };
}

// The candidates in order, with the one in the cursor slot selected; every candidate counts as
// selectable without a mask.
std::optional<TargetEntries> candidates(GameMemory& memory, std::uint8_t cursor_slot,
                                        std::optional<std::uint16_t> mask) {
  const auto slots = bytes(memory, kBattleTargetCandidates, kBattleSlots);
  const auto view = slots ? battle_view(memory) : std::nullopt;
  if (!view) return std::nullopt;
  TargetEntries out;
  for (const std::uint8_t slot : *slots) {
    // Values past the last slot name no combatant and are skipped, which also keeps the table
    // reads in `combatant` within range.
    if (slot >= kBattleSlots) continue;
    // Bit n of the mask belongs to slot n, not to the position in the list: 0x0005 makes slots 0
    // and 2 selectable.
    auto entry = combatant(memory, *view, slot, !mask || (*mask >> slot & 1u));
    // One combatant that can't be read or projected gives up the whole list instead of returning
    // part of it.
    if (!entry) return std::nullopt;
    // The index is taken before the push, so it is this entry's own position and not its slot
    // number: slots 3, 5, 4 with the cursor on 5 select entry 1. With a repeated slot the first
    // one wins.
    if (slot == cursor_slot && !out.selected) out.selected = out.entries.size();
    out.entries.push_back(std::move(*entry));
  }
  return out;
}

// Passing the mask keeps combatants that can't be chosen in the list, marked as not selectable. An
// empty list counts as no targets at all.
std::optional<Targets> battle_targeting(GameMemory& memory) {
  const auto mask = u16_at(memory, kBattleTargetCandidateMask);
  const auto cursor = u8_at(memory, kBattleTargetCursorSlot);
  if (!mask || !cursor) return std::nullopt;
  auto shown = candidates(memory, *cursor, *mask);
  if (!shown || shown->entries.empty()) return std::nullopt;
  return Targets{.kind = Kind::BattleTargets,
                 .entries = std::move(shown->entries),
                 .selected = shown->selected,
                 .steps = Compass{}};
}

// --- Lists -------------------------------------------------------------------------------------

struct BattleListLayout {
  // `left` and `top` are where the cursor stands in the first cell, and the widths and heights are
  // the steps from one cell to the next.
  std::uint32_t columns = 0;
  std::int64_t column_width = 0;
  std::int64_t row_height = 0;
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t rows = 0;
};
// `battle_list` takes the first layout whose grid holds the cursor. No cursor position fits two of
// these, since their columns start at different x except for the first two at 42, whose rows share
// no y. A new layout has to keep that true.
constexpr std::array<BattleListLayout, 4> kBattleListLayouts{{
    {2, 132, 16, 42, 56, 6},
    {2, 130, 13, 42, 99, 8},
    {2, 140, 16, 30, 100, 4},
    {1, 128, 16, 140, 88, 4},
}};

// The cell of the layout the cursor stands on, if it stands on one.
std::optional<std::int64_t> cell(std::int64_t at, std::int64_t start, std::int64_t step,
                                 std::int64_t cells) {
  // Only an exact cell start counts: from 42 in steps of 132, 174 is cell 1 and 175 is none. The
  // negative test is needed because -132 % 132 is also 0 and would give cell -1.
  const std::int64_t from = at - start;
  if (from < 0 || from % step != 0 || from / step >= cells) return std::nullopt;
  return from / step;
}

// Which list is open is worked out from the cursor sprite's position alone; the list's contents
// are not read, so every cell of the layout becomes an entry, filled or not.
std::optional<Targets> battle_list(GameMemory& memory) {
  const auto ui = pointer_at(memory, kBattleUi);
  const auto open = ui ? u8_at(memory, *ui + kUiListOpen) : std::nullopt;
  if (!open || *open == 0) return std::nullopt;
  auto graphics = pointer_at(memory, kBattleGraphics);
  const auto second = graphics ? u8_at(memory, *ui + kUiCursorSecond) : std::nullopt;
  if (!second) return std::nullopt;
  // Bit 0 tells which of two adjoining cursor sprites is current; moving the base pointer by one
  // sprite lets the same offsets serve for both.
  if (*second & 1u) *graphics += kSpriteSize;
  const auto cx = s16_at(memory, *graphics + kGraphicsCursorX);
  const auto cy = s16_at(memory, *graphics + kGraphicsCursorX + 2);
  if (!cx || !cy) return std::nullopt;
  for (const BattleListLayout& layout : kBattleListLayouts) {
    const auto column = cell(*cx, layout.left, layout.column_width, layout.columns);
    const auto row = cell(*cy, layout.top, layout.row_height, layout.rows);
    if (!column || !row) continue;
    Targets out{.kind = Kind::BattleList, .steps = Grid{layout.columns}};
    for (std::int64_t r = 0; r < layout.rows; r++) {
      for (std::int64_t c = 0; c < layout.columns; c++) {
        // Cells go in row by row, which the selected index below relies on. The width is 4 less
        // than the step, leaving a gap between columns.
        out.entries.push_back({.rect = whole_rect(layout.left + c * layout.column_width,
                                                  layout.top + r * layout.row_height,
                                                  layout.column_width - 4, layout.row_height)});
      }
    }
    // With the first layout, a cursor at (174, 88) is column 1, row 2, so entry 2 * 2 + 1 = 5.
    out.selected = static_cast<std::size_t>(*row * layout.columns + *column);
    return out;
  }
  return std::nullopt;
}

// --- The command ring --------------------------------------------------------------------------

// The presses of ring slots 0 to 3, also the order the first four glyphs of a ring page are in.
constexpr std::array<GameAction, 4> kRingActions{GameAction::Right, GameAction::Down,
                                                 GameAction::Left, GameAction::Up};
constexpr std::uint16_t kRingArrowA = 84;
constexpr std::uint16_t kRingArrowB = 88;

// The comparisons include equality, so rectangles that merely share an edge touch, and pieces
// drawn side by side merge into one box.
bool touch(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
         b.y <= a.y + a.height;
}

Rect enclosing(const Rect& a, const Rect& b) {
  const std::array<Rect, 2> both{a, b};
  return union_of(both);
}

// The arrows' rectangles merged into boxes: each joins the first box it touches.
std::vector<Rect> arrow_boxes(const GlyphSet& set) {
  std::vector<Rect> boxes;
  for (const PanelGlyph& glyph : set) {
    if (glyph.id != kRingArrowA && glyph.id != kRingArrowB) continue;
    for (const Rect& rect : glyph.rects) {
      // The test is against the box as grown so far, so the order of the pieces affects which box
      // a piece joins.
      const auto joined = std::find_if(boxes.begin(), boxes.end(),
                                       [&](const Rect& box) { return touch(box, rect); });
      if (joined == boxes.end()) {
        boxes.push_back(rect);
      } else {
        *joined = enclosing(*joined, rect);
      }
    }
  }
  return boxes;
}

// The entry that presses toward a box, placed around it: the top box upward, the others to the
// side their centre lies on.
Entry arrow_entry(const Rect& box, const Rect& top, GameAction ring_action) {
  const float centre = box.x + box.width / 2;
  const float top_centre = top.x + top.width / 2;
  Entry out;
  // `top` is a copy of one of the boxes, so exact comparison finds it again.
  if (box == top) {
    out.press = GameAction::Up;
    out.rect = {centre - 18, box.y - 24, 36, box.height + 26};
  } else if (centre < top_centre) {
    out.press = GameAction::Left;
    // Side boxes reach 24 pixels outward and 2 inward: a box from x 100 to 110 gives 76 to 112 on
    // the left and 98 to 134 on the right. A centre level with the top box's goes right.
    out.rect = {box.x - 24, box.y - 24, box.width + 26, box.height + 26};
  } else {
    out.press = GameAction::Right;
    out.rect = {box.x - 2, box.y - 24, box.width + 26, box.height + 26};
  }
  // Set when the arrow's direction differs from the current slot's own action: on slot 0, whose
  // action is Right, the right arrow leaves it false and the up arrow sets it.
  out.twice = out.press != ring_action;
  return out;
}

std::optional<Targets> battle_ring(GameMemory& memory, std::uint32_t page) {
  const auto slot = ring_slot(page);
  if (!slot) return std::nullopt;
  const auto sets = panel_glyph_sets(memory, page);
  // The first set must hold at least four glyphs, because the loop below indexes it by ring slot
  // without another check.
  if (!sets || sets->empty() || sets->front().size() < kRingActions.size()) return std::nullopt;
  const GlyphSet& set = sets->front();
  const std::vector<Rect> boxes = arrow_boxes(set);
  Targets out{.kind = Kind::BattleRing, .steps = Direct{}};
  if (!boxes.empty()) {
    const Rect top =
        *std::min_element(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) {
          return detail::total_order_key(a.y) < detail::total_order_key(b.y);
        });
    for (const Rect& box : boxes)
      out.entries.push_back(arrow_entry(box, top, kRingActions[slot->slot]));
  }
  // These follow the arrows, so `selected` has to skip them: three boxes and slot 2 select entry
  // 5. A disabled command keeps its entry, without a `select` action, so the positions hold.
  for (std::size_t k = 0; k < kRingActions.size(); k++) {
    Entry entry{.rect = union_of(set[k].rects)};
    if (set[k].enabled) entry.select = kRingActions[k];
    out.entries.push_back(entry);
  }
  out.selected = boxes.size() + slot->slot;
  return out;
}

// --- Attack combos -----------------------------------------------------------------------------

constexpr std::uint16_t kFirstButton = 11;
// Indexed by glyph id less `kFirstButton`: ids 11 to 14, so 14 is AttackWeak. `is_button` takes
// its range from this array's size.
constexpr std::array<GameAction, 4> kButtonActions{GameAction::AttackEnd, GameAction::AttackFierce,
                                                   GameAction::AttackStrong,
                                                   GameAction::AttackWeak};

bool is_button(const PanelGlyph& glyph) {
  return glyph.id >= kFirstButton && glyph.id < kFirstButton + kButtonActions.size();
}

struct Button {
  Rect box;
  GameAction action;
};

// The buttons of the set, each grown over the labels beside it: a label joins the rightmost
// button that starts left of it and spans its vertical centre.
std::vector<Button> attack_buttons(const GlyphSet& set) {
  std::vector<Button> buttons;
  for (const PanelGlyph& glyph : set) {
    if (is_button(glyph) && !glyph.rects.empty()) {
      buttons.push_back({union_of(glyph.rects), kButtonActions[glyph.id - kFirstButton]});
    }
  }
  // A second pass, since a label may come before its button in the set. No button is added from
  // here on, so the pointer into the vector stays valid.
  for (const PanelGlyph& glyph : set) {
    if (is_button(glyph) || glyph.rects.empty()) continue;
    const Rect label = union_of(glyph.rects);
    const float middle = label.y + label.height / 2;
    Button* beside = nullptr;
    for (Button& button : buttons) {
      const Rect& b = button.box;
      // The box tested may already have grown over earlier labels. Growth never moves its left
      // edge, as a label has to start at or right of it. Among buttons with equal x the later one
      // wins.
      if (b.x <= label.x && b.y <= middle && middle < b.y + b.height &&
          (!beside || b.x >= beside->box.x)) {
        beside = &button;
      }
    }
    if (beside) beside->box = enclosing(beside->box, label);
  }
  return buttons;
}

// Entries are the buttons first, then the combatants once a target can be chosen. The buttons come
// from the first set that contains one.
std::optional<Targets> battle_attack(GameMemory& memory, std::uint32_t page) {
  const auto sets = panel_glyph_sets(memory, page);
  if (!sets) return std::nullopt;
  const auto set = std::find_if(sets->begin(), sets->end(), [](const GlyphSet& s) {
    return std::any_of(s.begin(), s.end(), is_button);
  });
  if (set == sets->end()) return std::nullopt;
  Targets out{.kind = Kind::BattleAttack, .steps = Compass{}, .confirm = false};
  for (const Button& button : attack_buttons(*set)) {
    out.entries.push_back({.rect = button.box, .press = button.action});
  }
  const auto turn = pointer_at(memory, kBattleTurnState);
  const auto no_targets = turn ? u8_at(memory, *turn + kTurnNoTargets) : std::nullopt;
  if (!no_targets) return std::nullopt;
  // While targets are locked the buttons alone are the result; a failed read on the way, by
  // contrast, gives no targets at all.
  if (*no_targets != 0) return out;
  const auto cursor = u8_at(memory, *turn + kTurnTargetCursor);
  auto shown = cursor ? target_entries(memory, *cursor) : std::nullopt;
  if (!shown) return std::nullopt;
  // The selection moves past the buttons: with four of them, combatant 1 becomes entry 5.
  if (shown->selected) out.selected = out.entries.size() + *shown->selected;
  for (Entry& entry : shown->entries) out.entries.push_back(std::move(entry));
  return out;
}

// The attack kind reads pages 100 and 101 as the panel pages they show.
std::uint32_t attack_page(std::uint8_t page) {
  // Without this mapping `panel_glyph_sets` would refuse both pages, as they lie beyond
  // `kLastPage`.
  if (page == 101) return 25;
  if (page == 100) return 5;
  return page;
}

}  // namespace

// Each read depends on the one before it, so a null or failed step falls through to the next
// check. A hidden panel gives none, even if its tables could still be read.
std::optional<std::vector<GlyphSet>> panel_glyph_sets(GameMemory& memory, std::uint32_t page) {
  if (page > kLastPage) return std::nullopt;
  const auto ui = pointer_at(memory, kBattleUi);
  const auto shown = ui ? u8_at(memory, *ui + kUiPanelShown) : std::nullopt;
  if (!shown || *shown == 0) return std::nullopt;
  const auto turn = pointer_at(memory, kBattleTurnState);
  const auto actor_index = turn ? u8_at(memory, *turn + kTurnActor) : std::nullopt;
  const auto table = actor_index ? pointer_at(memory, kBattleGlyphTable) : std::nullopt;
  const auto glyph_page =
      table ? pointer_at(memory, kBattleCommandPanelPages + 4 * page) : std::nullopt;
  if (!glyph_page) return std::nullopt;
  const std::uint32_t actor = *turn + kActorBlockSize * *actor_index;
  std::vector<GlyphSet> out;
  for (std::uint32_t k = 0; k < 2; k++) {
    const auto list = u8_at(memory, *glyph_page + k);
    if (!list) return std::nullopt;
    // The list byte is only compared with this marker; the set is chosen by the byte two further
    // on. A marker in first place gives an empty result, not a failure, so callers must check for
    // it.
    if (*list == kNoList) break;
    const auto set_index = u8_at(memory, *glyph_page + kPageSets + k);
    const auto glyphs = set_index
                            ? pointer_at(memory, kBattleCommandPanelGlyphSets + 4 * *set_index)
                            : std::nullopt;
    auto set = glyphs ? glyph_set(memory, *glyphs, actor, *table) : std::nullopt;
    if (!set) return std::nullopt;
    out.push_back(std::move(*set));
  }
  return out;
}

std::optional<RingSlot> ring_slot(std::uint32_t page) {
  struct Group {
    std::uint32_t first = 0;  // four ring pages from here
    std::uint8_t half = 0;
  };
  constexpr std::array<Group, 4> kGroups{{{1, 0}, {7, 1}, {16, 0}, {21, 1}}};
  for (const Group& group : kGroups) {
    // The groups cover pages 1 to 4, 7 to 10, 16 to 19 and 21 to 24. Page 18 is slot 2 of half 0,
    // while pages 0 and 5 are no ring pages. The slot also indexes `kRingActions`.
    if (page >= group.first && page - group.first < 4) {
      return RingSlot{static_cast<std::uint8_t>(page - group.first), group.half};
    }
  }
  return std::nullopt;
}

std::optional<TargetEntries> target_entries(GameMemory& memory, std::uint8_t cursor_slot) {
  return candidates(memory, cursor_slot, std::nullopt);
}

Rect union_of(std::span<const Rect> rects) {
  // No rectangles give a default `Rect`, which is what a glyph with an empty image ends up with in
  // `battle_ring`.
  if (rects.empty()) return {};
  float left = rects[0].x;
  float top = rects[0].y;
  float right = rects[0].x + rects[0].width;
  float bottom = rects[0].y + rects[0].height;
  for (const Rect& r : rects.subspan(1)) {
    left = std::fmin(left, r.x);
    top = std::fmin(top, r.y);
    right = std::fmax(right, r.x + r.width);
    bottom = std::fmax(bottom, r.y + r.height);
  }
  // Edges are merged first and turned back into a size here: {0, 0, 10, 10} with {5, -5, 20, 10}
  // gives {0, -5, 25, 15}.
  return {left, top, right - left, bottom - top};
}

std::optional<Targets> detail::battle(GameMemory& memory, const context::Battle& shown) {
  // The order decides when several flags are set: attack comes first and adds the combatants
  // itself. With no flag set the page is tried as a ring page, and `battle_ring` returns none for
  // others.
  if (shown.attack) return battle_attack(memory, attack_page(shown.page));
  if (shown.targeting) return battle_targeting(memory);
  if (shown.list) return battle_list(memory);
  return battle_ring(memory, shown.page);
}

}  // namespace qel_core::menu
