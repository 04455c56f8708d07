// The game context of synthetic game memories, as its JSON text.
#include "qel_core/readers/context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/refusing_memory.h"

namespace qel_core::context {
namespace context_test {
namespace {

using namespace qel_testkit::game_memory;
using namespace qel_testkit::game_memory::globals;

using Layout = std::function<void(ModuleMemory&)>;

// The three blocks sit far enough apart to share one memory. MenuAndBattleOnTheirOwn relies on
// that when it lays out a menu state and a turn state together and reads both back.
constexpr std::uint32_t kMenuAt = kFreeRam;
constexpr std::uint32_t kTurnAt = kFreeRam + 0x10000;
constexpr std::uint32_t kUiAt = kFreeRam + 0x11000;
// The answer when mode 1 has a menu request but the menu state cannot be used, because of a debug
// start or a pointer outside RAM. The field still reports a menu, with zeros and false throughout,
// where menu mode (5) over the same bad pointer gives kNone.
constexpr char kZeroMenu[] =
    R"({"kind":"menu","screen":0,"cursor":0,"choice":0,"choices":0,"commands":false,)"
    R"("open":false,"switch":false,"quantities":false})";
constexpr char kNone[] = R"({"kind":"none"})";

// The values are non-zero and mostly different, so a swapped or dropped field shows in the text.
// The list stays closed here, since an open list turns the commands off in the JSON.
const MenuState kItemShop{.screen = 4,
                          .cursor = 2,
                          .choice = 1,
                          .choices = 3,
                          .commands = true,
                          .member_switch = true,
                          .quantity_entry = true};
// The expected text of kItemShop, where `member_switch` appears as "switch" and `quantity_entry`
// as "quantities". The comparison is by text, so key order matters too.
constexpr char kItemShopJson[] =
    R"({"kind":"menu","screen":4,"cursor":2,"choice":1,"choices":3,"commands":true,)"
    R"("open":false,"switch":true,"quantities":true})";

// A field with no control polled, no menu request and no dialogue. The first cases pair it with no
// mode, 0 and 6 to show that field data in memory does not make a field context by itself.
void standing_field(ModuleMemory& m) { put_field(m); }

// The request word is 3 because not every non-zero value counts as a menu for the context: 0x1FF
// in the same word still reads as walking.
void field_menu_requested(ModuleMemory& m) {
  put_field(m);
  m.put_u32(kFieldMenuRequest, 3);
}

void item_shop(ModuleMemory& m) { put_menu_state(m, kMenuAt, kItemShop); }

// The valid state is laid out first and then its pointer is replaced. The block at kMenuAt stays
// intact, so a reader that reached it some other way would return kItemShopJson and fail the case.
void state_outside_ram(ModuleMemory& m) {
  item_shop(m);
  m.put_u32(kMenuStateCurrent, 0x00100000);
}

// Builds a battle memory. Without `ui` no UI block is placed, and an idle turn must still give its
// page, attack flag and ap.
Layout battle_turn(TurnState turn, std::optional<BattleUi> ui = std::nullopt,
                   std::uint8_t frame_mode = 0) {
  // The capture is by value because the layout is stored in the case table and runs after this
  // function's parameters are gone.
  return [=](ModuleMemory& m) {
    put_turn_state(m, kTurnAt, turn);
    if (ui) put_battle_ui(m, kUiAt, *ui);
    m.put_u8(kBattleFrameMode, frame_mode);
  };
}

// Writes the battle text by hand instead of calling the code under test. The arguments are what
// the reader should report, not what memory holds: a busy turn on page 101 with its list open is
// expected as attack false, ap 0 and list false.
std::string battle_json(int page, bool attack, int ap, bool list, bool targeting, bool message) {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  return std::string(R"({"kind":"battle","page":)") + std::to_string(page) + R"(,"attack":)" +
         flag(attack) + R"(,"ap":)" + std::to_string(ap) + R"(,"list":)" + flag(list) +
         R"(,"targeting":)" + flag(targeting) + R"(,"message":)" + flag(message) + "}";
}

// The mode is passed beside the memory, so one layout can be read under several modes. item_shop
// gives a menu in mode 5, while in mode 3 it takes a movement mode other than 0 and a menu request
// as well.
TEST(ReadContext, OneTableOfGameMemories) {
  struct Case {
    std::string what;
    Layout lay_out;
    Mode mode;
    std::string json;
  };
  // Two layouts below capture this by reference, which holds because the table is run before the
  // test body ends.
  const DialogueWindow choosing{.choice_status = 0, .choice_count = 3, .choice_index = 1};
  // Map word 0x1141 must lose its 0x1000 bit and become 0x141, which is 321. That map's buttons
  // are 0xF1DC, or 61916 in decimal. Map 322 has no row in the button table and so gives 0.
  const std::vector<Case> cases = {
      {"no mode reported", standing_field, std::nullopt, kNone},
      {"the kernel menu", standing_field, 0, kNone},
      {"a movie", standing_field, 6, kNone},
      {"walking",
       [](ModuleMemory& m) {
         // The field is laid out before the control word is set. That word alone turns the event a
         // plain field gives in mode 1 into a walk.
         put_field(m);
         m.put_u32(kFieldPlayerControlPolled, 1);
       },
       1, R"({"kind":"walk"})"},
      {"an event on a map whose word has bits above 12",
       [](ModuleMemory& m) { put_field(m, 0x1141); }, 1,
       R"({"kind":"event","map":321,"buttons":61916})"},
      {"an event on a map not in the table", [](ModuleMemory& m) { put_field(m, 322); }, 1,
       R"({"kind":"event","map":322,"buttons":0})"},
      {"the last of several choosing windows wins",
       [&](ModuleMemory& m) {
         // Windows 0 and 1 are both choosing, and the later one must win with count 2 and index 0.
         // Windows 2 and 3 also have status 0, but `busy` and `age` rule them out; ignoring either
         // field would give a count of 9 or 7.
         put_field(m);
         const DialogueWindow windows[] = {
             choosing,
             {.choice_status = 0, .choice_count = 2, .choice_index = 0},
             {.choice_status = 0, .choice_count = 9, .busy = 1},
             {.choice_status = 0, .choice_count = 7, .age = 4},
         };
         put_dialogue_windows(m, windows);
       },
       1, R"({"kind":"dialogue","choice":{"count":2,"index":0}})"},
      {"a choice count read as unsigned",
       [](ModuleMemory& m) {
         // The count of -1 is held in 16 bits as 0xFFFF and must come out as 65535. The window is
         // in the fourth slot, so this also shows that the scan reaches the last one.
         put_field(m);
         const DialogueWindow windows[] = {
             {}, {}, {}, {.choice_status = 0, .choice_count = -1, .choice_index = 5}};
         put_dialogue_windows(m, windows);
       },
       1, R"({"kind":"dialogue","choice":{"count":65535,"index":5}})"},
      {"a dialogue without a choice",
       [](ModuleMemory& m) {
         // Status 1 means there is a dialogue but no choice in it, so the count of 3 must not leak
         // out and the choice is null.
         put_field(m);
         const DialogueWindow windows[] = {{.choice_status = 1, .choice_count = 3}, {}, {}, {}};
         put_dialogue_windows(m, windows);
       },
       1, R"({"kind":"dialogue","choice":null})"},
      {"a dialogue over walking control",
       [&](ModuleMemory& m) {
         // Control is polled as in the walking case, yet the dialogue must take precedence over
         // it.
         put_field(m);
         m.put_u32(kFieldPlayerControlPolled, 1);
         const DialogueWindow windows[] = {{}, choosing, {}, {}};
         put_dialogue_windows(m, windows);
       },
       1, R"({"kind":"dialogue","choice":{"count":3,"index":1}})"},
      {"a menu from the field",
       [](ModuleMemory& m) {
         field_menu_requested(m);
         item_shop(m);
       },
       1, kItemShopJson},
      {"a menu started by a debug request",
       [](ModuleMemory& m) {
         // The menu state is complete and readable here. The debug byte alone makes the field case
         // fall back to the zero menu.
         field_menu_requested(m);
         item_shop(m);
         m.put_u8(kMenuStateDebugStart, 1);
       },
       1, kZeroMenu},
      {"the field's menu branch over a state outside RAM",
       [](ModuleMemory& m) {
         field_menu_requested(m);
         state_outside_ram(m);
       },
       1, kZeroMenu},
      {"menu mode over a state outside RAM", state_outside_ram, 5, kNone},
      {"menu mode", item_shop, 5, kItemShopJson},
      {"an open list hides the commands",
       [](ModuleMemory& m) {
         // A copy of kItemShop with two fields changed. `commands` and `quantity_entry` are still
         // true in memory, yet both must read false on screen 0 with the list open, while the
         // cursor, the choice and the switch flag pass through.
         MenuState open = kItemShop;
         open.screen = 0;
         open.list_open = true;
         put_menu_state(m, kMenuAt, open);
       },
       5,
       R"({"kind":"menu","screen":0,"cursor":2,"choice":1,"choices":3,"commands":false,)"
       R"("open":true,"switch":true,"quantities":false})"},
      {"the world map ignores a menu request while standing",
       [](ModuleMemory& m) {
         // The movement mode is left at 0, so the request is ignored even though a readable menu
         // state is present. The scene number comes from the mode index word.
         item_shop(m);
         m.put_u32(kWorldmapMenuRequested, 1);
         m.put_u32(kWorldmapModeIndex, 7);
       },
       3, R"({"kind":"world_map","movement":0,"scene":7})"},
      {"a menu from the world map",
       [](ModuleMemory& m) {
         // With movement mode 2 the same request counts, and the menu replaces the world map
         // altogether.
         item_shop(m);
         m.put_u32(kWorldmapMovementMode, 2);
         m.put_u32(kWorldmapMenuRequested, 1);
       },
       3, kItemShopJson},
      {"the world map moving without a menu request",
       [](ModuleMemory& m) {
         // The index has its top bit set to show that the scene is written unsigned, as 4294967295
         // and not -1.
         m.put_u32(kWorldmapMovementMode, 3);
         m.put_u32(kWorldmapModeIndex, 0xFFFFFFFF);
       },
       3, R"({"kind":"world_map","movement":3,"scene":4294967295})"},
      {"the arena", [](ModuleMemory& m) { m.put_u32(kArenaModeState, 9); }, 4,
       R"({"kind":"arena","state":9})"},
      {"an idle turn on an attack page", battle_turn({.page = 101, .ap = 12}), 2,
       battle_json(101, true, 12, false, false, false)},
      {"an idle turn with the list open on a list page",
       battle_turn({.page = 2, .ap = 3}, BattleUi{.list_open = true}), 2,
       battle_json(2, false, 3, true, false, false)},
      {"a busy turn",
       battle_turn({.page = 101, .busy_731 = 1}, BattleUi{.list_open = true, .target_choice = 1}),
       2, battle_json(101, false, 0, false, false, false)},
      {"a busy turn on its other byte",
       battle_turn({.page = 2, .busy_737 = 5}, BattleUi{.list_open = true}), 2,
       battle_json(2, false, 0, false, false, false)},
      {"choosing a target", battle_turn({.page = 3}, BattleUi{.target_choice = 1}), 2,
       battle_json(3, false, 0, false, true, false)},
      {"a target choice under an open list",
       battle_turn({.page = 3}, BattleUi{.list_open = true, .target_choice = 1}), 2,
       battle_json(3, false, 0, false, false, false)},
      {"a message in frame mode 2", battle_turn({.page = 3}, BattleUi{.message_200 = 1}, 2), 2,
       battle_json(3, false, 0, false, false, true)},
      {"no message in another frame mode", battle_turn({.page = 3}, BattleUi{.message_176 = 1}, 1),
       2, battle_json(3, false, 0, false, false, false)},
      {"a turn state outside RAM",
       [](ModuleMemory& m) {
         battle_turn({.page = 5})(m);
         m.put_u32(kBattleTurnState, 0x7FFFFFFF);
       },
       2, kNone},
  };
  // A fresh memory for each case keeps words set by one layout from reaching the next.
  for (const Case& k : cases) {
    ModuleMemory m;
    k.lay_out(m);
    const Context shown = read_context(m.memory(), k.mode);
    // The direct text writer and the JSON value are separate paths to the same output, so both are
    // held to one expected string.
    EXPECT_EQ(to_compact(shown), k.json) << k.what;
    EXPECT_EQ(json::write_compact(to_json(shown)), k.json) << k.what;
  }
}

// Modes 1, 2 and 5 need something readable before they report a context, so refused reads end in
// None. Modes 3 and 4 still report their kind with default values.
TEST(ReadContext, RefusedReadsGiveNone) {
  RefusingMemory nothing;
  for (const std::uint32_t mode : {1u, 2u, 5u}) {
    EXPECT_EQ(read_context(nothing, mode), Context(None{})) << mode;
  }
  // The world map and the arena read 0 for what they cannot read.
  EXPECT_EQ(read_context(nothing, 3), Context(WorldMap{}));
  EXPECT_EQ(read_context(nothing, 4), Context(Arena{}));
}

// menu() and battle() take no mode, so one memory can answer both. On an untouched memory they
// return nothing, not a zeroed value.
TEST(ReadContext, MenuAndBattleOnTheirOwn) {
  ModuleMemory m;
  EXPECT_EQ(menu(m.memory()), std::nullopt);
  EXPECT_EQ(battle(m.memory()), std::nullopt);
  item_shop(m);
  // Page 25 is an attack page like 101, while pages 2 and 3 are not. No UI block is laid out, so
  // the list, targeting and message flags are expected at their defaults.
  battle_turn({.page = 25, .ap = 2})(m);
  const Menu shown = *menu(m.memory());
  EXPECT_EQ(to_compact(Context(shown)), kItemShopJson);
  EXPECT_EQ(battle(m.memory()), (Battle{.page = 25, .attack = true, .ap = 2}));
  // A sub-block outside RAM leaves the menu unread.
  m.put_u32(kMenuAt + kMenuStateList, 0x80200000);
  EXPECT_EQ(menu(m.memory()), std::nullopt);
}

// A choice has its own pair of writers besides being nested in a dialogue, and the two must agree
// on key order as well as values.
TEST(ChoiceJson, ValueAndTextAgree) {
  const Choice choice{4, 2};
  EXPECT_EQ(to_compact(choice), R"({"count":4,"index":2})");
  EXPECT_EQ(json::write_compact(to_json(choice)), R"({"count":4,"index":2})");
}

}  // namespace
}  // namespace context_test
}  // namespace qel_core::context
