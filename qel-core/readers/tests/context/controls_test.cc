// The flags the input layers ask for: field controls, script buttons, combo input, the pause
// and the file screen.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qel_core/readers/context.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_core::context {
namespace controls_test {
namespace {

using namespace qel_testkit::game_memory;
using namespace qel_testkit::game_memory::globals;

using Layout = std::function<void(ModuleMemory&)>;

// The blocks are 0x10000 apart so that a test can lay out more than one without overlap.
constexpr std::uint32_t kMenuAt = kFreeRam;
constexpr std::uint32_t kDataAt = kFreeRam + 0x10000;
constexpr std::uint32_t kTurnAt = kFreeRam + 0x20000;
// The item number that joins the picture table to the inventory: the map's row names it and the
// party must hold it.
constexpr std::uint8_t kMapItem = 42;

// The rows of the field maps' script buttons as the game's table gives them.
constexpr char kScriptButtonRows[] =
    "0: 0x004C; 4: 0x00E0; 14: 0x0020; 15: 0xF080; 94: 0x0020; 95: 0x0040; 98: 0x0020; "
    "100: 0x0040; 118: 0x0020; 123: 0x0020; 125: 0x0022; 129: 0x0020; 130: 0xF040; "
    "131: 0xF070; 132: 0xF070; 133: 0xF070; 135: 0xF070; 144: 0xF070; 147: 0xF040; "
    "153: 0xF070; 154: 0xF070; 194: 0x0020; 197: 0xF000; 198: 0x0020; 228: 0xA000; "
    "293: 0x0020; 296: 0x0020; 305: 0x5040; 306: 0x5040; 307: 0x5040; 312: 0xF080; "
    "318: 0xF080; 319: 0x0020; 321: 0xF1DC; 326: 0x0020; 336: 0x0040; 406: 0xB080; "
    "423: 0x0020; 424: 0x0020; 426: 0x0020; 428: 0x0020; 430: 0x0020; 431: 0x0020; "
    "432: 0xF0F0; 435: 0x0020; 436: 0x0020; 444: 0x0020; 445: 0x0020; 447: 0x0020; "
    "448: 0x0020; 449: 0x0020; 450: 0x0020; 475: 0xF040; 476: 0xF040; 477: 0xF040; "
    "478: 0xF040; 479: 0xF040; 480: 0xF040; 481: 0xF040; 482: 0xF040; 483: 0x0020; "
    "484: 0xF040; 485: 0xF040; 486: 0xF040; 487: 0xF040; 488: 0xF0FF; 490: 0x0020; "
    "491: 0xF040; 492: 0xF040; 516: 0x0010; 565: 0xF060; 596: 0x0010; 603: 0x0010; "
    "628: 0x0010; 641: 0x0010; 642: 0x0010; 685: 0x0020; 695: 0x0020; 699: 0xF0F0; "
    "709: 0x0010; 717: 0x0010; 720: 0xF060; 722: 0x5000; 723: 0xF0FF";

// Turns the text above into a map from map number to buttons. The piece " 14: 0x0020" becomes key
// 14 and value 0x0020. A repeated map number would overwrite the earlier row and leave the map
// short, which the size check in the test below would catch.
std::map<std::uint32_t, std::uint16_t> script_button_rows() {
  std::map<std::uint32_t, std::uint16_t> rows;
  std::istringstream text(kScriptButtonRows);
  std::string row;
  // The last row has no semicolon after it; getline still returns it at the end of the text.
  while (std::getline(text, row, ';')) {
    const auto colon = row.find(':');
    // Map numbers are decimal and buttons hexadecimal. stoul skips the space left after each
    // separator, and base 16 accepts the 0x prefix.
    rows[std::stoul(row.substr(0, colon))] =
        static_cast<std::uint16_t>(std::stoul(row.substr(colon + 1), nullptr, 16));
  }
  return rows;
}

// The three literal checks do not depend on the parser, so they still mean something if it goes
// wrong. The size is an ASSERT because comparing against a badly parsed table would only produce
// thousands of misleading failures.
TEST(ScriptButtons, EveryRowOfTheTableAndNothingElse) {
  EXPECT_EQ(script_buttons(321), 0xF1DC);
  EXPECT_EQ(script_buttons(322), 0);
  EXPECT_EQ(script_buttons(723), 0xF0FF);
  const auto rows = script_button_rows();
  ASSERT_EQ(rows.size(), 84u);
  // Covers the whole 16-bit range, so stray rows are found as well as missing ones. It also pins
  // down that script_buttons does not mask its argument: 0x1141 must give 0 here, while
  // field_script_buttons reduces that word to map 321 first.
  for (std::uint32_t map = 0; map < 0x10000; map++) {
    const auto row = rows.find(map);
    EXPECT_EQ(script_buttons(map), row == rows.end() ? 0 : row->second) << map;
  }
}

// A field on `map` whose picture the party can show: the picture table lists the map with its
// item, and the party holds one.
Layout field_with_picture(std::uint32_t map_word, std::uint32_t listed_map, std::uint8_t count) {
  // The map word and the listed map are separate so that a case can make them disagree. The rows
  // {7, 3} and {5, 1} come first in their tables, so a reader that looks at the first entry alone
  // fails. A count of 0 leaves the item's number in its slot with nothing held.
  return [=](ModuleMemory& m) {
    put_field(m, map_word);
    const MapPicture pictures[] = {{7, 3}, {listed_map, kMapItem}};
    put_picture_table(m, pictures);
    const Held items[] = {{5, 1}, {kMapItem, count}};
    put_inventory(m, kDataAt, items);
  };
}

// The whole struct is compared, so a flag that is set when it should not be fails a case just as a
// missing one does.
TEST(FieldControls, OneTableOfGameMemories) {
  struct Case {
    std::string what;
    Layout lay_out;
    Mode mode;
    FieldControls controls;
  };
  // The picture lookup keeps 14 bits of the map word, unlike the script buttons. 0x5141 becomes
  // 0x1141 and matches a row for 0x1141, but 0x1141 stays as it is and does not match a row for
  // 321.
  const std::vector<Case> cases = {
      {"outside the field", field_with_picture(321, 321, 1), 2, {}},
      {"no mode reported", field_with_picture(321, 321, 1), std::nullopt, {}},
      {"a field standing still", field_with_picture(321, 400, 1), 1, {.in_field = true}},
      {"walking",
       [](ModuleMemory& m) {
         put_field(m);
         m.put_u32(kFieldPlayerControlPolled, 1);
       },
       1,
       {.in_field = true, .walking = true}},
      {"a pending mode change keeps only in_field",
       [](ModuleMemory& m) {
         // Sets up the picture item, walking and a menu request together, then a next mode. Each
         // would raise its own flag without the mode change, so this shows that the change
         // suppresses them all and leaves `in_field`.
         field_with_picture(321, 321, 1)(m);
         m.put_u32(kFieldPlayerControlPolled, 1);
         m.put_u32(kFieldMenuRequest, 3);
         m.put_u32(kModeNextMode, 2);
       },
       1,
       {.in_field = true}},
      {"a menu request",
       [](ModuleMemory& m) {
         // Control is polled as well, but a pending menu request must turn `walking` off.
         put_field(m);
         m.put_u32(kFieldPlayerControlPolled, 1);
         m.put_u32(kFieldMenuRequest, 3);
       },
       1,
       {.in_field = true, .menu_pending = true}},
      {"menu word 0x1FF is a request though its first byte is 0xFF",
       [](ModuleMemory& m) {
         // The whole word has to be tested: a reader that took the low byte 0xFF as "no request"
         // would miss this one.
         put_field(m);
         m.put_u32(kFieldMenuRequest, 0x1FF);
       },
       1,
       {.in_field = true, .menu_pending = true}},
      {"the map's picture item held",
       field_with_picture(321, 321, 2),
       1,
       {.in_field = true, .map_item = true}},
      {"the item's slot empty", field_with_picture(321, 321, 0), 1, {.in_field = true}},
      {"map word 0x1141 finds no picture for map 321",
       field_with_picture(0x1141, 321, 1),
       1,
       {.in_field = true}},
      {"map word 0x5141 keeps 14 bits",
       field_with_picture(0x5141, 0x1141, 1),
       1,
       {.in_field = true, .map_item = true}},
      {"the table ends before the map",
       [](ModuleMemory& m) {
         // Rows are 32 bytes apart with the item 16 bytes in. The end mark overwrites the second
         // row, which listed map 321, and a matching row is put after it. A search that ran past
         // the mark would find that row and set `map_item`.
         field_with_picture(321, 321, 1)(m);
         m.put_u32(kFieldPictureTable + 32, 0xFFFF);
         m.put_u32(kFieldPictureTable + 64, 321);
         m.put_u32(kFieldPictureTable + 64 + 16, kMapItem);
       },
       1,
       {.in_field = true}},
      {"the game data outside RAM",
       [](ModuleMemory& m) {
         // The picture row still matches, but the inventory is reached through this pointer, so
         // the item cannot be found. The rest of the field flags must not suffer from it.
         field_with_picture(321, 321, 1)(m);
         m.put_u32(kGameCurrentData, 0x1F800000);
       },
       1,
       {.in_field = true}},
  };
  for (const Case& k : cases) {
    ModuleMemory m;
    k.lay_out(m);
    EXPECT_EQ(field_controls(m.memory(), k.mode), k.controls) << k.what;
  }
}

// The two readers differ on this word: field_controls reports a pending menu for 0x1FF, while the
// context goes on to the control word and reports walking.
TEST(FieldControls, MenuWord0x1FFIsNoMenuToTheContext) {
  ModuleMemory m;
  put_field(m);
  m.put_u32(kFieldMenuRequest, 0x1FF);
  m.put_u32(kFieldPlayerControlPolled, 1);
  EXPECT_EQ(read_context(m.memory(), 1), Context(Walk{}));
}

// The word 0x1141 is reduced to map 321 before the lookup, which gives 0xF1DC. The mode must be 1
// and no next mode may be waiting.
TEST(FieldScriptButtons, OnlyInASettledField) {
  ModuleMemory m;
  put_field(m, 0x1141);
  EXPECT_EQ(field_script_buttons(m.memory(), 1), 0xF1DC);
  EXPECT_EQ(field_script_buttons(m.memory(), 2), 0);
  EXPECT_EQ(field_script_buttons(m.memory(), std::nullopt), 0);
  // A next mode equal to the current one still counts as a pending change, so the buttons drop to
  // 0.
  m.put_u32(kModeNextMode, 1);
  EXPECT_EQ(field_script_buttons(m.memory(), 1), 0);
}

// Starts from the one state that allows combo input, an idle turn on attack page 100 in mode 2,
// and then breaks one condition at a time.
TEST(ComboInput, ABattleOnAnAttackPageWithNoModeChange) {
  ModuleMemory m;
  put_turn_state(m, kTurnAt, {.page = 100});
  EXPECT_TRUE(combo_input(m.memory(), 2));
  EXPECT_FALSE(combo_input(m.memory(), 1));
  EXPECT_FALSE(combo_input(m.memory(), std::nullopt));
  m.put_u32(kModeNextMode, 1);
  EXPECT_FALSE(combo_input(m.memory(), 2));
  // The next mode is cleared again so that the last refusal can come from the busy byte alone.
  m.put_u32(kModeNextMode, 0);
  put_turn_state(m, kTurnAt, {.page = 100, .busy_737 = 1});
  EXPECT_FALSE(combo_input(m.memory(), 2));
}

// The two pause sources are tested separately in each mode, including no mode at all. The sound
// driver's bit counts everywhere, the arena's byte in mode 4 alone.
TEST(GamePaused, TheSoundDriversPauseInEveryModeAndTheArenasMenuInTheArena) {
  const std::vector<Mode> modes = {std::nullopt, 0, 1, 2, 3, 4, 5, 6};
  for (const Mode mode : modes) {
    const std::string what = mode ? "mode " + std::to_string(*mode) : "no mode";
    ModuleMemory m;
    EXPECT_FALSE(game_paused(m.memory(), mode)) << what;
    m.put_u8(kArenaMenuPaused, 1);
    // Comparing an empty mode with 4 gives false, so the "no mode" pass needs no special case.
    EXPECT_EQ(game_paused(m.memory(), mode), mode == 4u) << what;
    // Cleared so that in mode 4 the next check depends on the sound driver's flag and not on the
    // arena's byte.
    m.put_u8(kArenaMenuPaused, 0);
    m.put_u16(kSoundDriverFlags, 0x0040);
    EXPECT_TRUE(game_paused(m.memory(), mode)) << what;
    // 0xFFBF has every bit set except 0x0040, so a test for any non-zero flag would wrongly report
    // a pause.
    m.put_u16(kSoundDriverFlags, 0xFFBF);
    EXPECT_FALSE(game_paused(m.memory(), mode)) << what;
  }
}

// Either of two bytes can show the file screen, one in the flag block and one in the file block,
// each behind its own pointer in the menu state. The cases cover the bytes, the pointers and the
// debug start separately.
TEST(FileScreen, EachPathOfTheTest) {
  struct Case {
    std::string what;
    Layout lay_out;
    Mode mode;
    bool shown;
  };
  // The state is captured by value, since the layout runs long after this lambda's parameter is
  // gone.
  const auto menu = [](MenuState state) {
    return [=](ModuleMemory& m) { put_menu_state(m, kMenuAt, state); };
  };
  const std::vector<Case> cases = {
      {"the flag block's byte in menu mode", menu({.file_screen = true}), 5, true},
      {"the file block's byte in menu mode", menu({.file_screen_shown = true}), 5, true},
      {"neither byte", menu({}), 5, false},
      {"the flag block's byte in the field", menu({.file_screen = true}), 1, true},
      {"the flag block's byte before any mode", menu({.file_screen = true}), std::nullopt, true},
      {"a debug start outside menu mode",
       [](ModuleMemory& m) {
         // Outside menu mode a debug start makes the state count as absent, so the set byte is
         // ignored. The next case has the same memory in mode 5, where the debug byte makes no
         // difference.
         put_menu_state(m, kMenuAt, {.file_screen = true});
         m.put_u8(kMenuStateDebugStart, 1);
       },
       1, false},
      {"a debug start in menu mode",
       [](ModuleMemory& m) {
         put_menu_state(m, kMenuAt, {.file_screen = true});
         m.put_u8(kMenuStateDebugStart, 1);
       },
       5, true},
      {"the state outside RAM",
       [](ModuleMemory& m) {
         put_menu_state(m, kMenuAt, {.file_screen = true});
         // Both blocks are reached through the state, so losing this pointer loses them together.
         m.put_u32(kMenuStateCurrent, 0x80200000);
       },
       5, false},
      {"the flag block outside RAM, the file block's byte set",
       [](ModuleMemory& m) {
         // With the flag block's pointer at 0, the answer has to come from the file block. One
         // unreadable block must not end the test early.
         put_menu_state(m, kMenuAt, {.file_screen = true, .file_screen_shown = true});
         m.put_u32(kMenuAt + kMenuStateFlags, 0);
       },
       5, true},
      {"both blocks outside RAM",
       [](ModuleMemory& m) {
         // Both bytes are set in memory, so a false answer shows that neither block was read once
         // its pointer was replaced.
         put_menu_state(m, kMenuAt, {.file_screen = true, .file_screen_shown = true});
         m.put_u32(kMenuAt + kMenuStateFlags, 0);
         m.put_u32(kMenuAt + kMenuStateFile, 0xFFFFFFFF);
       },
       5, false},
  };
  for (const Case& k : cases) {
    ModuleMemory m;
    k.lay_out(m);
    EXPECT_EQ(file_screen(m.memory(), k.mode), k.shown) << k.what;
  }
}

}  // namespace
}  // namespace controls_test
}  // namespace qel_core::context
