// The battle's targets: the command ring, attack buttons, lists and target candidates read from
// synthetic battle memories, and the glyph sets they are built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "expected.h"
#include "qel_core/json/json.h"
#include "qel_core/readers/menu.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/targets.h"

namespace qel_core::menu {
namespace battle_test {
namespace {

using namespace qel_testkit::game_memory;
using namespace testing;
using Layout = std::function<void(ModuleMemory&)>;

// Builds small game memories from layout functions and compares the targets read from them with
// JSON worked out by hand. A layout only writes to the ModuleMemory it is given, so it can sit in
// a table, run inside another layout, or be replayed on a fresh memory. The case table pairs a
// layout with a battle context and the expected text; one test runs it whole, another looks cases
// up by name and compares them with complete literal lines. The other tests call the glyph, ring,
// candidate and union functions directly, largely for limits and unreadable input.
constexpr std::uint32_t kTurnAt = kFreeRam + 0x10000;
constexpr std::uint32_t kUiAt = kFreeRam + 0x11000;
constexpr std::uint32_t kTableAt = kFreeRam + 0x20000;
constexpr std::uint32_t kPagesAt = kFreeRam + 0x60000;
constexpr std::uint32_t kSetsAt = kFreeRam + 0x61000;
constexpr std::uint32_t kSpritesAt = kFreeRam + 0x70000;
constexpr std::uint32_t kGraphicsAt = kFreeRam + 0x80000;
constexpr char kNull[] = "null";

// Images by number: 1 a 32x16 block, 2 two small pieces, the arrows 84 and 88, the buttons 13
// and 14, the labels 30 and 31.
const std::vector<GlyphImage> kImages = {
    {1, {{32, 16, 0, 0}}},  {2, {{10, 8, 0, 0}, {10, 8, 12, 4}}},
    {84, {{10, 10, 0, 0}}}, {88, {{10, 10, 0, 0}}},
    {13, {{16, 16, 0, 0}}}, {14, {{16, 16, 0, 0}}},
    {30, {{40, 10, 0, 0}}}, {31, {{40, 10, 0, 0}}},
};

// The first four glyphs of a ring page: a plain one, a shaded one whose shade word is set
// (disabled), one whose image the actor's byte 5 names, and an empty one.
const std::vector<GlyphEntry> kRingCommands = {
    {1, 100, 150, 0}, {2, 140, 170, 0x2001}, {0x4005, 60, 170, 0}, {0xFF, 7, 7, 0}};
// Two arrows that touch (one box), one on the left and one on the right, lower down.
const std::vector<GlyphEntry> kArrows = {
    {84, 150, 100, 0}, {88, 158, 104, 0}, {84, 120, 130, 0}, {88, 180, 130, 0}};

// The panel shown with the turn's actor 1 (its block at +64): byte 5 names image 1 and shade 1
// is set. Glyph set `k` lies at kSetsAt + 0x100 k.
void panel(ModuleMemory& m, std::uint8_t page) {
  put_battle_ui(m, kUiAt, {});
  m.put_u8(kUiAt + kUiPanelShown, 1);
  put_turn_state(m, kTurnAt, {.page = page});
  m.put_u8(kTurnAt + kTurnActor, 1);
  m.put_u8(kTurnAt + 64 + 5, 1);
  // Shade words are 16 bits each from +28 of the actor's block, so the extra 2 is shade 1 times
  // two bytes. It is the shade that glyph word 0x2001 refers to, and its being set is what turns
  // that glyph's enabled flag off.
  m.put_u16(kTurnAt + 64 + 28 + 2, 7);
  put_glyph_table(m, kTableAt, kImages);
}

void glyph_set(ModuleMemory& m, std::uint32_t set, std::vector<GlyphEntry> entries) {
  put_glyph_set(m, set, kSetsAt + 0x100 * set, entries);
}

std::vector<GlyphEntry> joined(std::vector<GlyphEntry> a, const std::vector<GlyphEntry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A ring page showing set 3 alone.
Layout ring_page(std::uint8_t page, std::vector<GlyphEntry> set) {
  // Captured by value: the layout runs long after the arguments of the call that made it are gone.
  return [=](ModuleMemory& m) {
    panel(m, page);
    // The 0xFF closes the page after its first set, so the set number 0 paired with it is not
    // read. No set 0 is laid out here.
    put_glyph_page(m, page, kPagesAt + 16 * page, {0, 0xFF}, {3, 0});
    glyph_set(m, 3, set);
  };
}

// The camera looks down z from 1024 units in front of the origin, one to one.
void camera(ModuleMemory& m) {
  put_battle_camera(
      m, {.rotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, .translation = {0, 0, 1024}});
}

// Sprite positions are held with 16 fraction bits. The product must fit 32 bits, so units have to
// stay within -32768 to 32767; the largest used here, 19456, gives 1,275,068,416.
constexpr std::int32_t fixed(std::int32_t units) { return units * 65536; }

// The height of 0 is deliberate input: the reader reports it as 100, which is why near_entry
// expects a height of 100 and a box 50 pixels tall.
const Combatant kNear{
    .slot = 2, .position = {fixed(64), fixed(-32), 0}, .height = 0, .ground_x = 10, .ground_z = 20};
const Combatant kFar{.slot = 5,
                     .position = {fixed(-128), 0, fixed(1024)},
                     .height = 300,
                     .ground_x = -30,
                     .ground_z = 40};

// Places combatant k's sprite 64 bytes after the one before it, then lists `slots` as the
// candidates. Bit n of `mask` stands for slot n, not for the n-th candidate: mask 0x0004 over
// slots 2, 5 and 12 leaves just slot 2 selectable. `cursor` is a slot number too, whereas the
// "selected" it leads to is an index into the entries.
Layout candidates(std::vector<Combatant> combatants, std::vector<std::uint8_t> slots,
                  std::uint16_t mask, std::uint8_t cursor) {
  return [=](ModuleMemory& m) {
    camera(m);
    for (std::uint32_t k = 0; k < combatants.size(); k++) {
      put_combatant(m, kSpritesAt + 64 * k, combatants[k]);
    }
    put_target_candidates(m, slots, mask, cursor);
  };
}

// Starts with a comma because entry() appends it straight after the select member. `sprite` is a
// finished JSON array in whole units, without the fraction bits that memory holds.
std::string ground(int slot, int x, int z, bool selectable, const std::string& sprite, int height) {
  return R"(,"ground":{"slot":)" + std::to_string(slot) + R"(,"x":)" + std::to_string(x) +
         R"(,"z":)" + std::to_string(z) + R"(,"selectable":)" + (selectable ? "true" : "false") +
         R"(,"sprite":)" + sprite + R"(,"height":)" + std::to_string(height) + "}";
}

// kNear and kFar projected: 50 and 75 pixels tall at 1024 and 2048 units deep.
std::string near_entry(bool selectable = true) {
  // The scale is 512 / depth, around screen point (160, 164). At depth 1024 that is 0.5: the foot
  // lands at x 160 + 64 / 2 = 192 and y 164 - 32 / 2 = 148. The box stands on the foot, 100 / 2 =
  // 50 tall and 0.7 of that, 35, wide, so it starts at 192 - 17.5 = 174.5 and 148 - 50 = 98.
  return entry(rect(174.5, 98, 35, 50), kNull, ground(2, 10, 20, selectable, "[64,-32,0]", 100));
}
std::string far_entry(bool selectable = true) {
  // Depth is 1024 + 1024 = 2048, so the scale is 0.25: foot at 160 - 32 = 128 and y 164, height
  // 300 / 4 = 75, width 52.5.
  return entry(rect(101.75, 89, 52.5, 75), kNull,
               ground(5, -30, 40, selectable, "[-128,0,1024]", 300));
}

// The turn's page is 100, yet the buttons are drawn from glyph page 5. With `no_targets` set only
// the buttons are expected; otherwise the candidates follow them, and `cursor` is the slot that
// picks the selected entry. Slot 5 is the second candidate behind two buttons, hence index 3.
Layout attack_page(std::uint8_t no_targets, std::uint8_t cursor) {
  return [=](ModuleMemory& m) {
    panel(m, 100);
    m.put_u8(kTurnAt + kTurnNoTargets, no_targets);
    m.put_u8(kTurnAt + kTurnTargetCursor, cursor);
    put_glyph_page(m, 5, kPagesAt + 16 * 5, {0, 1}, {4, 5});
    // A drawable glyph in the page's first set: it must yield no entry, since the buttons come
    // from the second set.
    glyph_set(m, 4, {{1, 10, 10, 0}});
    // A button without pieces, the weak and strong buttons, a label beside the weak one and
    // one beside nothing.
    glyph_set(
        m, 5,
        {{12, 0, 0, 0}, {14, 40, 150, 0}, {13, 40, 170, 0}, {30, 60, 152, 0}, {31, 60, 200, 0}});
    // The candidates' own cursor is slot 0, which none of them has. If it were used in place of
    // the turn's cursor, the selection would come out null instead of 3.
    candidates({kNear, kFar}, {2, 5}, 0x7FF, 0)(m);
  };
}

// The weak button spans x 40 to 56, and its label, 40 wide from x 60, stretches the box to 100, so
// the width is 60. The label at y 200 is level with neither button and the strong one keeps its
// plain 16x16.
const std::vector<std::string> kAttackButtons = {
    entry(rect(40, 150, 60, 16), kNull, R"(,"press":"AttackWeak")"),
    entry(rect(40, 170, 16, 16), kNull, R"(,"press":"AttackStrong")")};

// The open list is recognised from the position of its cursor sprite alone, so x and y decide
// which layout, column and row the case shows. Negative coordinates keep their bit pattern through
// the cast.
Layout battle_list(std::int16_t x, std::int16_t y, bool second = false) {
  return [=](ModuleMemory& m) {
    put_battle_ui(m, kUiAt, {.list_open = true});
    m.put_u8(kUiAt + kUiCursorSecond, second ? 1 : 0);
    m.put_u32(battle_globals::kGraphics, kGraphicsAt);
    // The second cursor sprite lies 40 bytes after the first.
    const std::uint32_t cursor = kGraphicsAt + (second ? 40 : 0) + 10192;
    m.put_u16(cursor, static_cast<std::uint16_t>(x));
    m.put_u16(cursor + 2, static_cast<std::uint16_t>(y));
    // Gives the unused first sprite another x, so that reading the wrong sprite cannot produce the
    // expected cell.
    if (second) m.put_u16(kGraphicsAt + 10192, 42);
  };
}

std::vector<double> steps_from(double first, double step, int count) {
  std::vector<double> out;
  for (int k = 0; k < count; k++) out.push_back(first + step * k);
  return out;
}

std::vector<std::string> then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The four command entries of kRingCommands.
const std::vector<std::string> kCommandEntries = {
    entry(rect(100, 150, 32, 16), R"("Right")"), entry(rect(140, 170, 22, 12)),
    entry(rect(60, 170, 32, 16), R"("Left")"), entry(rect(0, 0, 0, 0), R"("Up")")};

// The "twice" member is left out altogether when false, not written as false.
std::string press(const std::string& action, bool twice) {
  return R"(,"press":")" + action + "\"" + (twice ? R"(,"twice":true)" : "");
}

// `what` is also the key by which the golden lines find their case. It has to be unique, since the
// first match is taken, and renaming a case means renaming its golden line.
struct Case {
  std::string what;
  Layout lay_out;
  context::Battle shown;
  std::string json;
};

// Ring cases list the arrow boxes first, then the commands, so "selected" is the number of arrows
// plus the ring slot: 3 + 0 on page 1, 3 + 3 on page 4, 2 + 1 on page 22. An arrow needs a single
// press when the cursor already stands on the command of that direction, otherwise two. Boxes grow
// 24 pixels up and 2 down, and side arrows 24 outward and 2 inward: the left one at (120, 130)
// becomes x 96 to 132, y 106 to 142.
std::vector<Case> all_cases() {
  // On page 22 the lower arrow's centre, 154 + 5 = 159, equals that of the top box spanning 150 to
  // 168; the tie goes to Right. The height limits keep the foot at y 164: at depth 20480 a height
  // of 100 would be 2.5 pixels and becomes 24, while at depth 24 it would be over 2000 and becomes
  // 224. A list cursor must hit a cell exactly: (174, 72) is row 1, column 1 of two columns, index
  // 3, but y 57 fits no row and gives null.
  return {
      {"ring page 1: slot 0 presses Right once",
       ring_page(1, joined(kRingCommands, kArrows)),
       {.page = 1},
       targets("battle_ring",
               then({entry(rect(141, 76, 36, 40), kNull, press("Up", true)),
                     entry(rect(96, 106, 36, 36), kNull, press("Left", true)),
                     entry(rect(178, 106, 36, 36), kNull, press("Right", false))},
                    kCommandEntries),
               "3", kDirect)},
      {"ring page 4: slot 3 presses Up once",
       ring_page(4, joined(kRingCommands, kArrows)),
       {.page = 4},
       targets("battle_ring",
               then({entry(rect(141, 76, 36, 40), kNull, press("Up", false)),
                     entry(rect(96, 106, 36, 36), kNull, press("Left", true)),
                     entry(rect(178, 106, 36, 36), kNull, press("Right", true))},
                    kCommandEntries),
               "6", kDirect)},
      {"a box centred under the top one goes Right",
       ring_page(22,
                 joined(kRingCommands, {{84, 150, 100, 0}, {88, 158, 104, 0}, {84, 154, 160, 0}})),
       {.page = 22},
       targets("battle_ring",
               then({entry(rect(141, 76, 36, 40), kNull, press("Up", true)),
                     entry(rect(152, 136, 36, 36), kNull, press("Right", true))},
                    kCommandEntries),
               "3", kDirect)},
      {"ring page 5", ring_page(5, joined(kRingCommands, kArrows)), {.page = 5}, kNull},
      {"ring page 11", ring_page(11, joined(kRingCommands, kArrows)), {.page = 11}, kNull},
      {"a ring set of three glyphs",
       ring_page(1, {{1, 100, 150, 0}, {2, 140, 170, 0}, {1, 60, 170, 0}}),
       {.page = 1},
       kNull},

      {"attack wins over targeting; byte 745 leaves the buttons alone",
       attack_page(1, 5),
       {.page = 100, .attack = true, .targeting = true},
       targets("battle_attack", kAttackButtons, kNull, kCompass, false)},
      {"attack buttons then the targets",
       attack_page(0, 5),
       {.page = 100, .attack = true},
       targets("battle_attack", then(kAttackButtons, {near_entry(), far_entry()}), "3", kCompass,
               false)},
      {"attack page without panel",
       candidates({kNear}, {2}, 0x7FF, 2),
       {.page = 25, .attack = true},
       kNull},

      {"targets: the mask says which are selectable",
       candidates({kNear, kFar}, {2, 5, 12}, 0x0004, 5),
       {.list = true, .targeting = true},
       targets("battle_targets", {near_entry(true), far_entry(false)}, "1", kCompass)},
      {"targets: a cursor slot outside the candidates",
       candidates({kNear, kFar}, {2, 5}, 0x7FF, 7),
       {.targeting = true},
       targets("battle_targets", {near_entry(), far_entry()}, kNull, kCompass)},
      {"targets: none at all", candidates({kNear}, {11, 12}, 0x7FF, 2), {.targeting = true}, kNull},
      {"targets: a candidate on the camera plane",
       candidates({kNear, {.slot = 3, .position = {0, 0, fixed(-1024)}}}, {2, 3}, 0x7FF, 2),
       {.targeting = true},
       kNull},
      {"targets: far ones are at least 24 tall",
       candidates({{.slot = 0, .position = {0, 0, fixed(19456)}, .height = 100}}, {0}, 1, 0),
       {.targeting = true},
       targets(
           "battle_targets",
           {entry(rect(151.6, 140, 16.8, 24), kNull, ground(0, 0, 0, true, "[0,0,19456]", 100))},
           "0", kCompass)},
      {"targets: near ones are at most 224 tall",
       candidates({{.slot = 0, .position = {0, 0, fixed(-1000)}, .height = 100}}, {0}, 1, 0),
       {.targeting = true},
       targets(
           "battle_targets",
           {entry(rect(81.6, -60, 156.8, 224), kNull, ground(0, 0, 0, true, "[0,0,-1000]", 100))},
           "0", kCompass)},

      {"list cursor at (174, 72): first layout, column 1, row 1",
       battle_list(174, 72),
       {.list = true},
       targets("battle_list", grid({42, 174}, steps_from(56, 16, 6), 128, 16), "3", grid_steps(2))},
      {"list cursor at (42, 57)", battle_list(42, 57), {.list = true}, kNull},
      {"list cursor in the second sprite on the third layout",
       battle_list(30, 100, true),
       {.list = true},
       targets("battle_list", grid({30, 170}, steps_from(100, 16, 4), 136, 16), "0",
               grid_steps(2))},
      {"list cursor on the one-column layout",
       battle_list(140, 136),
       {.list = true},
       targets("battle_list", grid({140}, steps_from(88, 16, 4), 124, 16), "3", grid_steps(1))},
  };
}

TEST(BattleTargets, OneTableOfBattleMemories) {
  const std::vector<Case> cases = all_cases();
  for (const Case& c : cases) {
    // A fresh memory for each case, so nothing one layout wrote can help or disturb the next.
    ModuleMemory m;
    c.lay_out(m);
    EXPECT_EQ(to_compact(targets(m.memory(), c.shown)), c.json) << c.what;
  }
}

TEST(PanelGlyphSets, ReadTheGlyphsOfAPage) {
  ModuleMemory m;
  // The turn's page is 0 although page 1 is read below: panel_glyph_sets goes by its argument.
  panel(m, 0);
  put_glyph_page(m, 1, kPagesAt + 16, {0, 2}, {3, 4});
  glyph_set(m, 3, kRingCommands);
  glyph_set(m, 4, {{84, -5, 2, 0}});
  const auto sets = panel_glyph_sets(m.memory(), 1);
  ASSERT_TRUE(sets);
  ASSERT_EQ(sets->size(), 2u);
  ASSERT_EQ((*sets)[0].size(), 4u);
  std::string glyphs;
  // Pieces stay separate at this level, offset by the glyph's position: the second piece of image
  // 2 is at 140 + 12, 170 + 4. The id is the whole glyph word, so 0x4005 appears as 16389 and not
  // as the image it resolves to.
  for (const PanelGlyph& g : (*sets)[0]) glyphs += json::write_compact(to_json(g));
  EXPECT_EQ(
      glyphs,
      R"({"rects":[{"x":100.0,"y":150.0,"width":32.0,"height":16.0}],"id":1,"enabled":true})"
      R"({"rects":[{"x":140.0,"y":170.0,"width":10.0,"height":8.0},)"
      R"({"x":152.0,"y":174.0,"width":10.0,"height":8.0}],"id":2,"enabled":false})"
      R"({"rects":[{"x":60.0,"y":170.0,"width":32.0,"height":16.0}],"id":16389,"enabled":true})"
      R"({"rects":[],"id":255,"enabled":true})");
  // Glyph positions are signed; -5 must not come back as 65531.
  EXPECT_EQ((*sets)[1], (GlyphSet{{.rects = {{-5, 2, 10, 10}}, .id = 84}}));

  // 25 entries at most: a set without its end marker stops there.
  glyph_set(m, 4, std::vector<GlyphEntry>(30, {84, 0, 0, 0}));
  EXPECT_EQ(panel_glyph_sets(m.memory(), 1)->at(1).size(), 25u);
  // A page whose list ends at once is readable and empty. That is a different answer from nullopt,
  // which stands for a page that cannot be read.
  put_glyph_page(m, 1, kPagesAt + 16, {0xFF, 0}, {3, 4});
  EXPECT_EQ(panel_glyph_sets(m.memory(), 1), std::vector<GlyphSet>{});
}

// Starts from a page that reads well and spoils one thing at a time. One bad part refuses the
// whole page: with only set 4's pointer spoiled, the readable set 3 is not returned either. The
// last table address does lie inside RAM, but with just 16 bytes left, so checking the start
// address alone would not be enough.
TEST(PanelGlyphSets, RefuseWhatCannotBeRead) {
  struct Refusal {
    std::string what;
    std::function<void(ModuleMemory&)> spoil;
    std::uint32_t page = 1;
  };
  const std::vector<Refusal> refusals = {
      {"a page above 25", [](ModuleMemory&) {}, 26},
      {"the panel not shown", [](ModuleMemory& m) { m.put_u8(kUiAt + kUiPanelShown, 0); }},
      {"a glyph set outside RAM",
       [](ModuleMemory& m) { m.put_u32(battle_globals::kGlyphSets + 4 * 4, 0x00001000); }},
      {"a glyph table outside RAM",
       [](ModuleMemory& m) { m.put_u32(battle_globals::kGlyphTable, 0xA0000000); }},
      {"a glyph table at the end of RAM",
       [](ModuleMemory& m) { m.put_u32(battle_globals::kGlyphTable, 0x801FFFF0); }},
  };
  for (const Refusal& r : refusals) {
    ModuleMemory m;
    panel(m, 0);
    put_glyph_page(m, 1, kPagesAt + 16, {0, 2}, {3, 4});
    // Page 26 is laid out properly as well, so its refusal comes from the page limit and not from
    // absent data.
    put_glyph_page(m, 26, kPagesAt + 16 * 26, {0, 0xFF}, {3, 4});
    glyph_set(m, 3, kRingCommands);
    glyph_set(m, 4, {{84, -5, 2, 0}});
    // Proves the layout is readable before it is spoiled; without this a broken layout would pass
    // as a refusal.
    ASSERT_TRUE(panel_glyph_sets(m.memory(), 1)) << r.what;
    r.spoil(m);
    EXPECT_EQ(panel_glyph_sets(m.memory(), r.page), std::nullopt) << r.what;
  }
}

// Tests the first and last page of each group with the pages next to them. The first member is the
// page's offset in its group, 10 - 7 = 3 for page 10; the second is 0 for the groups at 1 and 16
// and 1 for those at 7 and 21.
TEST(RingSlot, PagesInGroupsOfFour) {
  const std::vector<std::pair<std::uint32_t, std::optional<RingSlot>>> pages = {
      {0, std::nullopt},    {1, RingSlot{0, 0}},  {4, RingSlot{3, 0}},  {5, std::nullopt},
      {6, std::nullopt},    {7, RingSlot{0, 1}},  {10, RingSlot{3, 1}}, {11, std::nullopt},
      {15, std::nullopt},   {16, RingSlot{0, 0}}, {19, RingSlot{3, 0}}, {20, std::nullopt},
      {21, RingSlot{0, 1}}, {24, RingSlot{3, 1}}, {25, std::nullopt},   {101, std::nullopt}};
  for (const auto& [page, slot] : pages) EXPECT_EQ(ring_slot(page), slot) << page;
}

TEST(TargetEntries, ListEveryCandidateAsSelectable) {
  ModuleMemory m;
  // The empty mask and the cursor 0 must both be ignored: this call takes the cursor slot as an
  // argument and marks the candidates selectable. Entries follow the order of the list, so slot 2
  // is at index 1.
  candidates({kNear, kFar}, {5, 2}, 0x0000, 0)(m);
  const auto shown = target_entries(m.memory(), 2);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->entries.size(), 2u);
  EXPECT_EQ(shown->selected, 1u);
  EXPECT_TRUE(shown->entries[0].ground->selectable);
  EXPECT_TRUE(shown->entries[1].ground->selectable);
  EXPECT_EQ(shown->entries[1].ground->slot, 2);

  // Replaces slot 5's pointer in the table of 4-byte sprite pointers. The whole answer is then
  // refused, rather than slot 5 being dropped and the indices shifting.
  m.put_u32(battle_globals::kSprites + 4 * 5, 0x00200000);
  EXPECT_FALSE(target_entries(m.memory(), 2)) << "one candidate's sprite outside RAM";
}

TEST(UnionOf, EnclosesAllAndPassesOverNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Rect> rects = {{10, 20, 5, 5}, {0, 30, 2, 10}, {nan, nan, 1, 1}};
  // x runs from 0 to 15 and y from 20 to 40. The rect with NaN corners contributes nothing, and no
  // rects at all give the zero rect, as for a glyph without pieces.
  EXPECT_EQ(union_of(rects), (Rect{0, 20, 15, 20}));
  EXPECT_EQ(union_of({}), Rect{});
}

// The compact JSON line of one screen of each kind, as the "targets" command answers.
TEST(BattleTargets, GoldenLinePerKind) {
  const Golden golden = {
      {"ring page 1: slot 0 presses Right once",
       R"({"kind":"battle_ring","entries":[{"rect":{"x":141.0,"y":76.0,"width":36.0,"height":40.0},"select":null,"press":"Up","twice":true},)"
       R"({"rect":{"x":96.0,"y":106.0,"width":36.0,"height":36.0},"select":null,"press":"Left","twice":true},)"
       R"({"rect":{"x":178.0,"y":106.0,"width":36.0,"height":36.0},"select":null,"press":"Right"},)"
       R"({"rect":{"x":100.0,"y":150.0,"width":32.0,"height":16.0},"select":"Right"},)"
       R"({"rect":{"x":140.0,"y":170.0,"width":22.0,"height":12.0},"select":null},)"
       R"({"rect":{"x":60.0,"y":170.0,"width":32.0,"height":16.0},"select":"Left"},)"
       R"({"rect":{"x":0.0,"y":0.0,"width":0.0,"height":0.0},"select":"Up"}],"selected":3,"steps":{"kind":"direct"},"confirm":true})"},
      {"attack buttons then the targets",
       R"({"kind":"battle_attack","entries":[{"rect":{"x":40.0,"y":150.0,"width":60.0,"height":16.0},"select":null,"press":"AttackWeak"},)"
       R"({"rect":{"x":40.0,"y":170.0,"width":16.0,"height":16.0},"select":null,"press":"AttackStrong"},)"
       R"({"rect":{"x":174.5,"y":98.0,"width":35.0,"height":50.0},"select":null,"ground":{"slot":2,"x":10,"z":20,"selectable":true,"sprite":[64,-32,0],"height":100}},)"
       R"({"rect":{"x":101.75,"y":89.0,"width":52.5,"height":75.0},"select":null,"ground":{"slot":5,"x":-30,"z":40,"selectable":true,"sprite":[-128,0,1024],"height":300}}],"selected":3,"steps":{"kind":"compass"},"confirm":false})"},
      {"targets: the mask says which are selectable",
       R"({"kind":"battle_targets","entries":[{"rect":{"x":174.5,"y":98.0,"width":35.0,"height":50.0},"select":null,"ground":{"slot":2,"x":10,"z":20,"selectable":true,"sprite":[64,-32,0],"height":100}},)"
       R"({"rect":{"x":101.75,"y":89.0,"width":52.5,"height":75.0},"select":null,"ground":{"slot":5,"x":-30,"z":40,"selectable":false,"sprite":[-128,0,1024],"height":300}}],"selected":1,"steps":{"kind":"compass"},"confirm":true})"},
      {"list cursor on the one-column layout",
       R"({"kind":"battle_list","entries":[{"rect":{"x":140.0,"y":88.0,"width":124.0,"height":16.0},"select":null},)"
       R"({"rect":{"x":140.0,"y":104.0,"width":124.0,"height":16.0},"select":null},)"
       R"({"rect":{"x":140.0,"y":120.0,"width":124.0,"height":16.0},"select":null},)"
       R"({"rect":{"x":140.0,"y":136.0,"width":124.0,"height":16.0},"select":null}],"selected":3,"steps":{"kind":"grid","columns":1},"confirm":true})"},
  };
  // The context is built from the case alone, so the memory that the helper passes along goes
  // unused here.
  expect_golden_lines(all_cases(), golden,
                      [](const Case& c, ModuleMemory&) { return context::Context(c.shown); });
}

}  // namespace
}  // namespace battle_test
}  // namespace qel_core::menu
