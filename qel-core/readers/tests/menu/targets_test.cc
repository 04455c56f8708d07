// The targets of dialogue choices and the menu's screens, read from synthetic game memories.
#include "qel_testkit/game_memory/targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "expected.h"
#include "qel_core/readers/menu.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/refusing_memory.h"

namespace qel_core::menu {
namespace targets_test {
namespace {

using namespace qel_testkit::game_memory;
using namespace testing;
using Layout = std::function<void(ModuleMemory&)>;

// The tests build a small synthetic game memory, read the screen's context from it, ask for that
// screen's targets, and compare the answer as compact JSON text. A layout is a stored function
// that fills a memory, so a table row can describe a screen before a memory for it exists. The
// table test and the golden test share one list of cases and one way of getting the context, so
// both see the same screens. In both, the layout has to run before the context is read. The
// remaining tests spoil pointers or refuse reads and expect no value at all, never a partial one.
constexpr std::uint32_t kMenuAt = kFreeRam;
// Serves in two places: as a case's whole expected text when there are no targets, and as the
// selected entry when targets exist but none of them is selected.
constexpr char kNull[] = "null";

// --- Dialogue choice ---------------------------------------------------------------------------

const ChoiceLines kLines{
    .first = 1, .left = 40, .top = 100, .width = 120, .line_height = 14, .first_shown = 0};

// Leaves the busy and timer fields at their defaults, which is what lets the window qualify; the
// cases that disqualify a window set one of those fields.
DialogueWindow choosing(std::int16_t count, std::int16_t index) {
  return {.choice_status = 0, .choice_count = count, .choice_index = index};
}

Layout dialogue(std::vector<DialogueWindow> windows, std::vector<ChoiceLines> lines) {
  // Captures by value, because the layout runs long after the arguments of the call that made it
  // are gone.
  return [=](ModuleMemory& m) {
    put_field(m);
    put_dialogue_windows(m, windows);
    // Lines belong to the window with the same index. The list may be shorter than the windows;
    // windows beyond its end get no lines placed.
    for (std::uint32_t w = 0; w < lines.size(); w++) put_choice_lines(m, w, lines[w]);
  };
}

// Lines from 114 down, 14 apart, as kLines places them.
std::vector<std::string> choice_lines(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; i++) out.push_back(entry(rect(24, 114 + 14 * i, 136, 14)));
  return out;
}

// --- Menu --------------------------------------------------------------------------------------

struct MenuLayout {
  MenuState state;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> flags;  // flag block bytes
  // Optional last step for bytes that need the block addresses, which are known only once the menu
  // state has been placed.
  std::function<void(ModuleMemory&, const MenuBlocks&, const MenuSpriteBlocks&)> more;
};

Layout menu(MenuLayout layout) {
  return [=](ModuleMemory& m) {
    // The order matters: the state yields the block addresses that the sprite blocks and the flag
    // bytes are placed by.
    const MenuBlocks blocks = put_menu_state(m, kMenuAt, layout.state);
    const MenuSpriteBlocks sprites = put_menu_sprite_blocks(m, blocks);
    // Written after the state, so a case's own flag bytes replace whatever the state put there.
    for (const auto& [offset, value] : layout.flags) m.put_u8(blocks.flags + offset, value);
    // The first seven rows are the commands and the last two, at x 200, the choices. Expected
    // rectangles start 14 left of and 6 above a highlight: (30, 40) gives (16, 34), and (200, 60)
    // gives (186, 54).
    const Highlight main_rows[] = {{30, 40},  {30, 56},  {30, 72},  {30, 88}, {30, 104},
                                   {30, 120}, {30, 136}, {200, 60}, {200, 76}};
    put_highlights(m, kMainMenuHighlights, main_rows);
    // The same offsets apply here, so x 10 becomes -4 and the rows 20, 40 and 60 become 14, 34 and
    // 54. A negative x is kept and not clipped to the screen.
    const Highlight shop_rows[] = {{10, 20}, {10, 40}, {10, 60}};
    put_highlights(m, kItemShopHighlights, shop_rows);
    // Calling an empty std::function throws, and most menu cases leave this one unset.
    if (layout.more) layout.more(m, blocks, sprites);
  };
}

// The cursor and the choice differ on purpose: a result that selects 2 came from the commands, one
// that selects 1 from the choices.
MenuState main_menu(std::uint8_t choices = 0, bool list_open = false) {
  return {.screen = 0,
          .cursor = 2,
          .choice = 1,
          .choices = choices,
          .list_open = list_open,
          .commands = true};
}

// The yes/no question over the item shop, its highlight bytes Y and Z.
MenuLayout yes_no(std::uint8_t y, std::uint8_t z) {
  // The shop's commands stay readable under the question. With both highlight bytes 0 the answer
  // falls back to them, with entry 1 selected from this cursor.
  return {.state = {.screen = 4, .cursor = 1, .commands = true},
          .flags = {{menu_flags::kYesNoAsked, 1}, {menu_flags::kYesNoOpen, 1}},
          .more = [=](ModuleMemory& m, const MenuBlocks&, const MenuSpriteBlocks& s) {
            m.put_u8(s.yes_no + kYesNoHighlight, y);
            m.put_u8(s.yes_no + kYesNoHighlight + 1, z);
            m.put_u8(s.yes_no + kYesNoPieces + 2, 1);  // item 2 shows sprite 5
            // A decoy: no expected rectangle derives from (1, 1), so using sprite 4 in place of 5
            // fails the case. Sprites 5 and 6 give rectangles 4 left and 6 up, as (100, 80) gives
            // (96, 74).
            put_sprite_position(m, s.yes_no, 4, 1, 1);
            put_sprite_position(m, s.yes_no, 5, 100, 80);
            put_sprite_position(m, s.yes_no, 6, 160, 80);
          }};
}

// A list on `screen` of kind `depth` with the cursor at (x0, y0) in sprite 0, or in sprite 1.
MenuLayout listed(std::uint8_t screen, std::uint8_t depth, std::int16_t x0, std::int16_t y0,
                  bool second = false) {
  // The commands flag is set as well, so the cases on screen 0 also show that an open list is
  // reported in preference to the commands.
  return {.state = {.screen = screen, .commands = true},
          .flags = {{menu_flags::kListShown, depth}},
          .more = [=](ModuleMemory& m, const MenuBlocks&, const MenuSpriteBlocks& s) {
            m.put_u8(s.cursor + kCursorSecond, second ? 3 : 2);
            put_sprite_position(m, s.cursor, second ? 1 : 0, x0, y0);
            // Puts the unused sprite far from the list, so reading the wrong one moves every
            // rectangle and fails the case.
            if (second) put_sprite_position(m, s.cursor, 0, 300, 300);
          }};
}

std::vector<double> steps_from(double first, double step, int count) {
  std::vector<double> out;
  for (int k = 0; k < count; k++) out.push_back(first + step * k);
  return out;
}

struct Case {
  // Printed when the case fails. The golden lines are listed under the same texts, so a case
  // renamed here must be renamed there too.
  std::string what;
  Layout lay_out;
  std::variant<context::Mode, context::Context> shown;  // read in the mode, or as given
  std::string json;
};

constexpr context::Mode kField = context::kFieldMode;
constexpr context::Mode kMenu = context::kMenuMode;

// The case's context: read from memory in its mode, or as the case gives it.
context::Context shown_in(const Case& c, ModuleMemory& m) {
  // Null when the case holds a finished context; the variant has just these two alternatives, so
  // the std::get below cannot throw.
  const auto* mode = std::get_if<context::Mode>(&c.shown);
  return mode ? context::read_context(m.memory(), *mode) : std::get<context::Context>(c.shown);
}

// Cases that give their context by hand ask for something the memory does not back up. A context
// for screen 4 over a memory showing screen 0, for instance, must give null, because the targets
// are checked against memory and not taken from the context alone.
std::vector<Case> all_cases() {
  // Fails to qualify through its busy field alone, since its status is 0 like that of a qualifying
  // window.
  const DialogueWindow busy{.choice_status = 0, .busy = 1};
  // Lines placed unlike kLines, so taking the lines of the wrong window changes the rectangles.
  const ChoiceLines other{.left = 0, .top = 0, .width = 50, .line_height = 10};
  // The list cases work back from the cursor to the first entry. At (92, 33) on screen 0 the
  // cursor is in column 1, row 1: the columns are 92 - 136 = -44 and 92, the top is 33 - 16 = 17,
  // and the selected entry is 1 * 2 + 1 = 3. At y 200 the row is held at 7, so the top becomes 200
  // - 7 * 16 = 88 and entry 15 is selected. With rows 13 apart, y 89 in row 3 gives a top of 50.
  return {
      {"a choice of three", dialogue({choosing(3, 1)}, {kLines}), kField,
       targets("dialogue_choice", choice_lines(3), "1", ring(3, "Down"))},
      {"a count of nine gives eight lines", dialogue({choosing(9, 0)}, {kLines}), kField,
       targets("dialogue_choice", choice_lines(8), "0", ring(8, "Down"))},
      {"a negative index selects nothing", dialogue({choosing(2, -1)}, {kLines}), kField,
       targets("dialogue_choice", choice_lines(2), kNull, ring(2, "Down"))},
      {"a line height of 0 counts as 1",
       dialogue({choosing(2, 0)}, {{.left = 16, .top = 50, .width = 10, .line_height = 0}}), kField,
       targets("dialogue_choice", {entry(rect(0, 50, 26, 1)), entry(rect(0, 51, 26, 1))}, "0",
               ring(2, "Down"))},
      {"of two qualifying windows the lower is used",
       dialogue({busy, choosing(3, 1), choosing(1, 0)}, {other, kLines, other}), kField,
       targets("dialogue_choice", choice_lines(3), "1", ring(3, "Down"))},
      {"a running timer disqualifies a window",
       dialogue({busy, {.choice_status = 0, .choice_count = 1, .timer = 4}, choosing(3, 2)},
                {other, other, kLines}),
       kField, targets("dialogue_choice", choice_lines(3), "2", ring(3, "Down"))},
      {"no window qualifies", dialogue({busy, busy, busy, busy}, {kLines}),
       context::Dialogue{context::Choice{3, 1}}, kNull},
      {"a dialogue without a choice", dialogue({choosing(3, 1)}, {kLines}), context::Dialogue{},
       kNull},

      {"the main menu's commands", menu({.state = main_menu()}), kMenu,
       targets("commands", grid({16}, steps_from(34, 16, 7), 74, 14), "2", ring(7, "Up"))},
      {"a screen byte unlike the context's", menu({.state = main_menu()}),
       context::Menu{.screen = 4, .cursor = 2}, kNull},
      {"the commands flag cleared", menu({.state = {.screen = 0}}), kMenu, kNull},
      {"a screen without highlight tables", menu({.state = {.screen = 2, .commands = true}}), kMenu,
       kNull},
      {"two choices after the commands",
       menu({.state = main_menu(2, true), .flags = {{menu_flags::kChoices, 1}}}), kMenu,
       targets("choices", grid({186}, {54, 70}, 74, 14), "1", ring(2, "Up"))},
      {"no choices", menu({.state = main_menu(0, true), .flags = {{menu_flags::kChoices, 1}}}),
       kMenu, kNull},
      {"five choices", menu({.state = main_menu(5, true), .flags = {{menu_flags::kChoices, 1}}}),
       kMenu, kNull},
      {"choices without their flag", menu({.state = main_menu(2, true)}), kMenu, kNull},

      {"yes/no with Y 0 selects the second", menu(yes_no(0, 1)), kMenu,
       targets(
           "yes_no",
           {entry(rect(96, 74, 56, 24), R"("Left")"), entry(rect(156, 74, 56, 24), R"("Right")")},
           "1", kDirect)},
      {"yes/no with Y set selects the first", menu(yes_no(1, 0)), kMenu,
       targets(
           "yes_no",
           {entry(rect(96, 74, 56, 24), R"("Left")"), entry(rect(156, 74, 56, 24), R"("Right")")},
           "0", kDirect)},
      {"yes/no with Y and Z 0 gives the shop's commands", menu(yes_no(0, 0)), kMenu,
       targets("commands", grid({-4}, {14, 34, 54}, 86, 14), "1", ring(3, "Up"))},

      {"list on screen 0 with x0 at 92 is column 1", menu(listed(0, 1, 92, 33)), kMenu,
       targets("list", grid({-44, 92}, steps_from(17, 16, 8), 132, 16), "3", grid_steps(2))},
      {"list on screen 0 with x0 at 91 is column 0", menu(listed(0, 1, 91, 33)), kMenu,
       targets("list", grid({91, 227}, steps_from(17, 16, 8), 132, 16), "2", grid_steps(2))},
      {"a row above 7 is clamped and the entries shift", menu(listed(0, 1, 92, 200)), kMenu,
       targets("list", grid({-44, 92}, steps_from(88, 16, 8), 132, 16), "15", grid_steps(2))},
      {"list of kind 2 on screen 0", menu(listed(0, 2, 50, 46)), kMenu,
       targets("list", grid({50}, steps_from(20, 13, 8), 132, 13), "2", grid_steps(1))},
      {"gear shop list from the second cursor sprite", menu(listed(5, 1, 20, 89, true)), kMenu,
       targets("list", grid({20}, steps_from(50, 13, 8), 228, 13), "3", grid_steps(1))},
      {"a list on screen 1", menu(listed(1, 1, 20, 89)), kMenu, kNull},
  };
}

TEST(Targets, OneTableOfGameMemories) {
  const std::vector<Case> cases = all_cases();
  for (const Case& c : cases) {
    // A fresh memory for each case, so no bytes of an earlier screen can make a later one pass.
    ModuleMemory m;
    c.lay_out(m);
    EXPECT_EQ(to_compact(targets(m.memory(), shown_in(c, m))), c.json) << c.what;
  }
}

TEST(Targets, RefusedReadsAndForeignPointersGiveNone) {
  RefusingMemory refusing;
  // The context names a real choice, so the missing result comes from the refused reads and not
  // from a dialogue without a choice.
  EXPECT_FALSE(targets(refusing, context::Dialogue{context::Choice{2, 0}}));
  EXPECT_FALSE(targets(refusing, context::Menu{}));
  EXPECT_FALSE(targets(refusing, context::Battle{.page = 1}));
  EXPECT_FALSE(shop_amounts(refusing));

  ModuleMemory m;
  menu({.state = main_menu()})(m);
  // Read once, while the memory is intact, and reused below: the later failures then come from the
  // target reader's own reads.
  const auto shown = context::read_context(m.memory(), context::kMenuMode);
  // Shows that the layout gives targets before anything is spoiled; without this the checks below
  // could pass for another reason.
  ASSERT_TRUE(targets(m.memory(), shown));
  m.put_u32(globals::kMenuStateCurrent, 0x00100000);
  EXPECT_FALSE(targets(m.memory(), shown)) << "a state pointer outside console RAM";
  // Restores the state pointer, so that the flag pointer is the only thing wrong in the next
  // check.
  m.put_u32(globals::kMenuStateCurrent, kMenuAt);
  // This address is itself inside RAM, 16 bytes before its end at 0x80200000, so it is the reads
  // further into the block that fail.
  m.put_u32(kMenuAt + kMenuStateFlags, 0x801FFFF0);
  EXPECT_FALSE(targets(m.memory(), shown)) << "a flag block that runs off the memory";
}

TEST(Targets, OtherContextsGiveNone) {
  ModuleMemory m;
  // Each element is wrapped in Context because a braced list in a range-for needs a single element
  // type.
  for (const context::Context& shown :
       {context::Context{context::None{}}, context::Context{context::Walk{}},
        context::Context{context::Event{}}, context::Context{context::WorldMap{}},
        context::Context{context::Arena{}}}) {
    EXPECT_FALSE(targets(m.memory(), shown));
  }
}

TEST(ShopAmounts, SumsTheShopsQuantityBytes) {
  ModuleMemory m;
  const MenuSpriteBlocks s = put_menu_sprite_blocks(m, put_menu_state(m, kMenuAt, {.screen = 4}));
  std::vector<std::uint8_t> amounts(48);
  // The last value is 200 + 47 = 247, so the bytes do not wrap and the sum below stays a plain
  // series.
  std::iota(amounts.begin(), amounts.end(), std::uint8_t{200});  // 200 to 247: past one byte
  m.put(s.shop + kShopAmounts, amounts);
  // Lies directly behind the 48 counters; counting it would give 10827 in place of 10728.
  m.put_u8(s.shop + kShopAmounts + 48, 99);  // not a counter
  // 9600 + 1128 = 10728, which also needs a sum wider than the bytes it adds.
  EXPECT_EQ(shop_amounts(m.memory()), 48u * 200 + 47 * 48 / 2);
  // An address below 0x80000000 is not console RAM; the result is then none, which callers can
  // tell from a total of 0.
  m.put_u32(kMenuAt + 1104, 0x7FFFFFF0);
  EXPECT_EQ(shop_amounts(m.memory()), std::nullopt);
}

TEST(Readers, ReadLittleEndianAndRefuseForeignPointers) {
  ModuleMemory m;
  // Stored as the bytes 01 80 FE FF. The top bit is set at both 16 and 32 bits, so the signed
  // reads must extend it: 0x8001 is 32769 - 65536 = -32767, and the whole word is -98303.
  m.put_u32(kFreeRam, 0xFFFE8001);
  // The three pointers mark the edges of RAM: its last byte, the first address after it, and the
  // last address before it.
  m.put_u32(kFreeRam + 4, 0x801FFFFF);
  m.put_u32(kFreeRam + 8, 0x80200000);
  m.put_u32(kFreeRam + 12, 0x7FFFFFFF);
  auto& memory = m.memory();
  EXPECT_EQ(u8_at(memory, kFreeRam), 0x01);
  EXPECT_EQ(u16_at(memory, kFreeRam), 0x8001);
  EXPECT_EQ(s16_at(memory, kFreeRam), -32767);
  EXPECT_EQ(s32_at(memory, kFreeRam), -98303);
  EXPECT_EQ(bytes(memory, kFreeRam, 3), (std::vector<std::uint8_t>{0x01, 0x80, 0xFE}));
  EXPECT_EQ(pointer_at(memory, kFreeRam + 4), 0x801FFFFFu);
  EXPECT_EQ(pointer_at(memory, kFreeRam + 8), std::nullopt);
  EXPECT_EQ(pointer_at(memory, kFreeRam + 12), std::nullopt);
  // Two of the four bytes exist, yet the read gives none and not a value made of half a word.
  EXPECT_EQ(s32_at(memory, 0x801FFFFE), std::nullopt) << "a read past the module memory";
  // One byte over the limit refuses the whole read; the result is not cut down to the limit.
  EXPECT_EQ(bytes(memory, kFreeRam, kMaxBytes + 1), std::nullopt);
}

// The compact JSON line of one screen of each kind, as the "targets" command answers.
TEST(Targets, GoldenLinePerKind) {
  // Written out in full, without the helpers that build the table's expected texts, so a mistake
  // in those helpers cannot hide here. The lines also fix the field order and the form of numbers,
  // such as 24.0.
  const Golden golden = {
      {"a choice of three",
       R"({"kind":"dialogue_choice","entries":[{"rect":{"x":24.0,"y":114.0,"width":136.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":24.0,"y":128.0,"width":136.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":24.0,"y":142.0,"width":136.0,"height":14.0},"select":null}],"selected":1,"steps":{"kind":"ring","count":3,"next":"Down"},"confirm":true})"},
      {"the main menu's commands",
       R"({"kind":"commands","entries":[{"rect":{"x":16.0,"y":34.0,"width":74.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":16.0,"y":50.0,"width":74.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":16.0,"y":66.0,"width":74.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":16.0,"y":82.0,"width":74.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":16.0,"y":98.0,"width":74.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":16.0,"y":114.0,"width":74.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":16.0,"y":130.0,"width":74.0,"height":14.0},"select":null}],"selected":2,"steps":{"kind":"ring","count":7,"next":"Up"},"confirm":true})"},
      {"two choices after the commands",
       R"({"kind":"choices","entries":[{"rect":{"x":186.0,"y":54.0,"width":74.0,"height":14.0},"select":null},)"
       R"({"rect":{"x":186.0,"y":70.0,"width":74.0,"height":14.0},"select":null}],"selected":1,"steps":{"kind":"ring","count":2,"next":"Up"},"confirm":true})"},
      {"yes/no with Y 0 selects the second",
       R"({"kind":"yes_no","entries":[{"rect":{"x":96.0,"y":74.0,"width":56.0,"height":24.0},"select":"Left"},)"
       R"({"rect":{"x":156.0,"y":74.0,"width":56.0,"height":24.0},"select":"Right"}],"selected":1,"steps":{"kind":"direct"},"confirm":true})"},
      {"gear shop list from the second cursor sprite",
       R"({"kind":"list","entries":[{"rect":{"x":20.0,"y":50.0,"width":228.0,"height":13.0},"select":null},)"
       R"({"rect":{"x":20.0,"y":63.0,"width":228.0,"height":13.0},"select":null},)"
       R"({"rect":{"x":20.0,"y":76.0,"width":228.0,"height":13.0},"select":null},)"
       R"({"rect":{"x":20.0,"y":89.0,"width":228.0,"height":13.0},"select":null},)"
       R"({"rect":{"x":20.0,"y":102.0,"width":228.0,"height":13.0},"select":null},)"
       R"({"rect":{"x":20.0,"y":115.0,"width":228.0,"height":13.0},"select":null},)"
       R"({"rect":{"x":20.0,"y":128.0,"width":228.0,"height":13.0},"select":null},)"
       R"({"rect":{"x":20.0,"y":141.0,"width":228.0,"height":13.0},"select":null}],"selected":3,"steps":{"kind":"grid","columns":1},"confirm":true})"},
  };
  expect_golden_lines(all_cases(), golden, shown_in);
}

}  // namespace
}  // namespace targets_test
}  // namespace qel_core::menu
