// The battle records and globals: every record's size and offsets as the game program compiles
// them and as the host compiles the same declaration for the kits, against one table of the
// records' layouts; the addresses the host's readers and the kits already use, against the game's
// header; and the globals this system places itself, clear of every other global of the built-in
// schema.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "battle_frame_fixture.h"
#include "context/game_memory.h"
#include "menu/game_memory.h"
#include "qel_core/schema/schema.h"
#include "qel_testkit/battle/loads.h"
#include "qel_testkit/battle/setup.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/scene_sources.h"
#include "qel_testkit/game_memory/targets.h"

namespace battle_frame_test {
namespace battle_records_test {
namespace {

// One expected number for a record's layout, judged twice: the game module's own answer is
// compared with value in one test, and on_host, which the host compiler works out when this file
// is built, is compared with it in another.
struct Row {
  const char* record;
  const char* member;  // none: the record's size
  u32 value;
  u32 on_host;  // the kits' answer: the game's declaration as the host compiles it
};

// Each line of the layout rows expands through the three macros into one initializer, so the table
// keeps the order of those lines. That order is a rule: the module's answers carry no names and
// are matched to the rows by index alone. A field and an alias expand alike here; both are checked
// by offsetof. The table is built on the first call and shared by the tests after that.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
#define BATTLE_SIZE(record, bytes) {#record, nullptr, bytes, sizeof(kit::record)},
#define BATTLE_FIELD(record, member, offset) \
  {#record, #member, offset, offsetof(kit::record, member)},
#define BATTLE_ALIAS(record, member, offset) \
  {#record, #member, offset, offsetof(kit::record, member)},
#include "battle/global_addresses.h"
#include "tests/battle/shared/battle_layout_rows.h"
#undef BATTLE_SIZE
#undef BATTLE_FIELD
#undef BATTLE_ALIAS
  };
  return table;
}

// A null member marks a size row, so it is tested before a string is made of it; building a
// std::string from null is undefined. A field row reads as record, dot, member, and a size row as
// the record followed by " size".
std::string name_of(const Row& r) {
  return std::string(r.record) + (r.member ? std::string(".") + r.member : " size");
}

class BattleRecords : public BattleFrameTest {};

// The module writes one word per row, in the order of the table, and each is compared with the
// number in that row. The host's on_host column plays no part here, so a failure points at the
// game's side of the declaration.
TEST_F(BattleRecords, EveryRecordIsLaidOutAsTheTableGivesIt) {
  // The results area holds kResultWords words and each row takes one. A longer table would make
  // the loop below read past the area, so the test stops here instead of going on with an EXPECT.
  ASSERT_LE(rows().size(), kResultWords);
  // The answers come back in memory at kResults, not as the call's result, so this has to run
  // before the first word is read.
  call(kLayout);
  for (std::size_t k = 0; k < rows().size(); ++k) {
    const Row& r = rows()[k];
    // Row k is the word at kResults + 4k, so row 3 is read at kResults + 12. If the module listed
    // its rows in another order, or left one out, the names reported from that place on would be
    // misleading; look at the first failure first.
    EXPECT_EQ(word(kResults + 4 * static_cast<u32>(k)), r.value) << name_of(r);
  }
}

// No module call is needed, as both columns are known to the host. Since the test above holds the
// module to the same value column, both passing means the two compilers agree on these sizes and
// offsets, which the kits depend on when they use the host's declaration for the game's memory.
TEST_F(BattleRecords, TheKitsRecordsHaveTheSameLayoutOnTheHost) {
  for (const Row& r : rows()) EXPECT_EQ(r.on_host, r.value) << name_of(r);
}

// The readers of the menu targets and the game context, and the kits that lay their records out,
// name battle addresses of their own: the same as the header's.
TEST_F(BattleRecords, TheHostsReadersUseTheHeadersAddresses) {
  // Fills kResults with one word per Address enumerator; the lambda below reads those words, so
  // the call comes first.
  call(kAddresses);
  // Uses the enumerator itself as the index into the results. It reads memory each time it is
  // called, so its answers hold until another call writes over kResults. Some entries are sizes or
  // offsets within a record, such as kAddressSlotBytes and kAddressSlotX, and not addresses.
  const auto header = [this](Address a) { return word(kResults + 4 * a); };
  namespace menu = qel_core::menu::game;
  namespace context = qel_core::context::game;
  namespace gm = qel_testkit::game_memory;
  // Pairs a constant that host code carries with the enumerator under which the module reports its
  // own value.
  struct Case {
    const char* name;
    u32 reader;
    Address header;
  };
  // Several readers may name the same global, and each has its own row: the area's sprites appear
  // for the menu, the kit and the scene sources. When a global moves, the failures then list each
  // of the copies here that has to follow. A new host-side copy of a battle address needs a row to
  // be covered.
  const Case cases[] = {
      {"menu graphics", menu::kBattleGraphics, kAddressGraphics},
      {"menu candidate mask", menu::kBattleTargetCandidateMask, kAddressTargetCandidateMask},
      {"menu cursor slot", menu::kBattleTargetCursorSlot, kAddressTargetCursorSlot},
      {"menu candidates", menu::kBattleTargetCandidates, kAddressTargetCandidates},
      {"menu camera matrix", menu::kBattleCameraMatrix, kAddressCameraMatrix},
      {"menu area sprites", menu::kBattleAreaSprites, kAddressAreaSprites},
      {"menu area slots", menu::kBattleAreaSlots, kAddressAreaSlots},
      {"menu slot size", menu::kSlotSize, kAddressSlotBytes},
      {"menu slot x", menu::kSlotX, kAddressSlotX},
      {"menu slot z", menu::kSlotZ, kAddressSlotZ},
      {"context turn state", context::kBattleTurnState, kAddressTurnState},
      {"context ui", context::kBattleUi, kAddressUi},
      {"context frame mode", context::kBattleFrameMode, kAddressFrameMode},
      {"kit graphics", gm::battle_globals::kGraphics, kAddressGraphics},
      {"kit candidate mask", gm::battle_globals::kCandidateMask, kAddressTargetCandidateMask},
      {"kit cursor slot", gm::battle_globals::kCursorSlot, kAddressTargetCursorSlot},
      {"kit candidates", gm::battle_globals::kCandidates, kAddressTargetCandidates},
      {"kit slots", gm::battle_globals::kSlots, kAddressAreaSlots},
      {"kit sprites", gm::battle_globals::kSprites, kAddressAreaSprites},
      {"kit camera matrix", gm::battle_globals::kCameraMatrix, kAddressCameraMatrix},
      {"kit frame mode", gm::globals::kBattleFrameMode, kAddressFrameMode},
      {"kit turn state", gm::globals::kBattleTurnState, kAddressTurnState},
      {"kit ui", gm::globals::kBattleUi, kAddressUi},
      {"scene area", gm::scene_sources::kBattleArea, kAddressArea},
      {"scene sprites", gm::scene_sources::kBattleSprites, kAddressAreaSprites},
      {"battle kit area", kit::kArea, kAddressArea},
      {"battle kit work", kit::kWork, kAddressWork},
      {"battle kit camera", kit::kCamera, kAddressCamera},
      {"battle kit combatant", sizeof(kit::Combatant), kAddressCombatantBytes},
      {"battle kit buffers", kit::buffer_address(0), kAddressBuffers},
      {"battle kit frame mode", kit::kFrameMode, kAddressFrameMode},
      {"current", kCurrent, kAddressCurrent},
      {"ot", kOt, kAddressOt},
      {"frame ticks", kFrameTicks, kAddressFrameTicks},
  };
  // An EXPECT, so one run reports all the constants that differ and not just the first.
  for (const Case& c : cases) EXPECT_EQ(c.reader, header(c.header)) << c.name;
}

// The game-memory kit's writers put a combatant's ground place and sprite, the turn state and
// the battle UI where the game's records have them.
TEST_F(BattleRecords, TheGameMemoryKitsWritersMatchTheRecords) {
  // Googletest makes a new fixture object for each test, so the addresses are asked for again and
  // not taken from the test before.
  call(kAddresses);
  const auto header = [this](Address a) { return word(kResults + 4 * a); };
  namespace gm = qel_testkit::game_memory;
  // The writers work on this memory of their own, while header still reads the fixture's module.
  // The checks below therefore take places from the game's side and contents from m.
  gm::ModuleMemory m;
  // Slot 4 makes the stride count, since with slot 0 a wrong slot size would go unseen. The
  // negative x and the differing z show a lost sign or swapped fields.
  gm::put_combatant(m, 0x80100000, {.slot = 4, .ground_x = -3, .ground_z = 9});
  // The slots lie one after another, so slot 4 begins four slot sizes past the first.
  const u32 slot = header(kAddressAreaSlots) + header(kAddressSlotBytes) * 4;
  // The place is stored as 16 bits and read back unsigned, so -3 is expected as 0xFFFD; without
  // the cast the comparison would be with a negative int.
  EXPECT_EQ(console_memory::half(m.base(), slot + header(kAddressSlotX)), static_cast<u16>(-3));
  EXPECT_EQ(console_memory::half(m.base(), slot + header(kAddressSlotZ)), 9u);
  // The sprites are a table of four-byte pointers indexed by slot, so slot 4's is 16 bytes in.
  EXPECT_EQ(console_memory::word(m.base(), header(kAddressAreaSprites) + 4 * 4), 0x80100000u);
  // The records themselves are left at their defaults: what is checked for the turn state and the
  // UI is that the game's pointer global receives the address given here.
  gm::put_turn_state(m, 0x80110000, {});
  gm::put_battle_ui(m, 0x80120000, {});
  EXPECT_EQ(console_memory::word(m.base(), header(kAddressTurnState)), 0x80110000u);
  EXPECT_EQ(console_memory::word(m.base(), header(kAddressUi)), 0x80120000u);
}

// Opened as binary so that the bytes arrive without newline translation. A file that cannot be
// opened is not reported here: the result is then an empty string, and it is left to the caller to
// check what parsing makes of it.
std::string file_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The globals no address is given for lie in a gap of the battle overlay's data, in the set-up
// overlay's data after its last routine (what its image carries), or in the module's own data,
// and overlap no other global in memory with them: the boot executable's, the battle's and its
// high overlays', the resident libraries'; in module data, every other mode's too, as no overlay
// load replaces it. None lies in the overlay's B-spline weights, which its image fills.
TEST(BattleGlobals, TheChosenAddressesOverlapNoOtherGlobal) {
  auto parsed = qel_core::inspect::Schema::parse(file_text(QEL_SCHEMA_DOCUMENT));
  // The result is dereferenced on the next line, so a failed parse has to end the test here, with
  // the parser's message.
  ASSERT_TRUE(parsed) << parsed.error().message();
  // A reference into parsed, which must therefore stay alive for as long as schema, or anything
  // taken from it, is used.
  const auto& schema = *parsed;
  // This list is kept by hand, and the placement checks below run for these names alone. A global
  // newly given a place by this system has to be added here, spelled as in the schema.
  const char* chosen[] = {"battle_stage_frame_remainder",
                          "battle_surface_wind_phase",
                          "battle_highlight_pulse_phase",
                          "battle_highlight_pulse_level",
                          "battle_gear_objects_loaded",
                          "battle_gear_image_places_taken",
                          "battle_gear_file_read_count",
                          "battle_gear_file_table",
                          "battle_pause_vblank_count",
                          "battle_light_trackers",
                          "battle_shadows_enabled",
                          "battle_enemy_set_file",
                          "battle_enemy_read_list",
                          "battle_continue_to_movie_mode",
                          "battle_resume_event_script_at_end",
                          "battle_skip_result_screens",
                          "battle_exit_requested",
                          "battle_defeat_allowed_by_event_script",
                          "battle_unread_setup_flag",
                          "battle_setup_member_sprite_files",
                          "battle_setup_member_image_widths",
                          "battle_setup_member_image_x",
                          "battle_start_mode",
                          "battle_enemy_set_copy",
                          "battle_setup_images_to_upload",
                          "battle_stage_texture_scrolls",
                          "battle_stage_model_parts",
                          "battle_stage_model_table",
                          "battle_setup_burst_variant",
                          "battle_setup_shatter_in_place",
                          "battle_setup_burst_current_ot",
                          "battle_setup_shatter_current_ot",
                          "battle_setup_burst_upper_left_triangle",
                          "battle_setup_burst_lower_right_triangle",
                          "battle_setup_shatter_upper_left_triangle",
                          "battle_setup_shatter_lower_right_triangle",
                          "battle_stage_circles",
                          "battle_stage_circle_count",
                          "battle_camera_ground_triangle",
                          "battle_camera_ground_height",
                          "battle_camera_ground_key",
                          "battle_panel_glyph_x_table",
                          "battle_message_text_window"};
  // A half-open range: the first address after the weights is where battle_curve_cell_weights
  // begins. The end comes from the game's header and follows it if it moves, while the start is a
  // literal and does not.
  constexpr u32 kWeights = 0x800C37E8, kWeightsEnd = game_globals::battle_curve_cell_weights;
  // Also half-open, 0xA50 or 2,640 bytes long. A global may end exactly at kSetupDataEnd but not
  // beyond it.
  constexpr u32 kSetupData = 0x801E8998, kSetupDataEnd = 0x801E93E8;  // to the script overlay
  constexpr u32 kModuleGlobals = 0x101E0000, kModuleGlobalsEnd = 0x10200000;
  // Looks at a start address alone; whether a global also ends within the module's range is
  // checked separately in the loop below.
  const auto in_module = [&](u32 address) {
    return address >= kModuleGlobals && address < kModuleGlobalsEnd;
  };
  // Picks out images belonging to other modes, by exact name or by the prefix "ovl". The overlap
  // check uses it to pass over globals that may share addresses with a battle overlay because they
  // are not in memory at the same time.
  const auto other_mode = [](const std::string& image) {
    for (const char* other : {"field", "field_dialogue", "worldmap", "movie", "mdec", "slot39"}) {
      if (image == other) return true;
    }
    return image.starts_with("ovl");
  };
  // Starting values turned inside out, so that the first global found replaces both.
  u32 lowest = 0xFFFFFFFF, highest = 0;
  for (const auto& [name, g] : schema.globals) {
    // Module globals are left out because their addresses, from 0x101E0000, lie far below the
    // overlay's: a single one would pull lowest down and empty the lower bound of its meaning. A
    // global with no image compares unequal to "battle" and is left out as well.
    if (g.image != "battle" || in_module(g.address)) continue;
    lowest = std::min(lowest, g.address);
    highest = std::max(highest, g.address);
  }
  for (const char* name : chosen) {
    // A name the schema lacks makes at throw, which fails the test without going through the
    // remaining names.
    const auto& g = schema.globals.at(name);
    // The global covers from up to but not including to; the comparisons that follow all rely on
    // this half-open form.
    const u32 from = g.address, to = g.address + schema.size_of(g.type);
    if (in_module(from)) {
      // The start is already known to be in the module's range, so the end is what remains to be
      // checked.
      EXPECT_LE(to, kModuleGlobalsEnd) << name;
    } else if (g.image == "battlesetup") {
      EXPECT_GE(from, kSetupData) << name;
      EXPECT_LE(to, kSetupDataEnd) << name;
    } else {
      // Whatever is neither module data nor in the set-up overlay has to belong to the battle
      // overlay; a global of some other image fails here.
      EXPECT_EQ(g.image, "battle") << name;
      // The bounds are strict, and the scan above counted the chosen globals too. One that was
      // itself the lowest or the highest battle global would therefore fail, so each must have
      // another battle global on either side of it.
      EXPECT_GT(from, lowest) << name;
      EXPECT_LT(to, highest) << name;
      // Either wholly before the weights or wholly after them. Touching is allowed: a global that
      // ends at 0x800C37E8 passes, while one that ends a byte later does not.
      EXPECT_TRUE(to <= kWeights || kWeightsEnd <= from) << name << " lies in the weights";
    }
    // Runs over the whole schema, so the chosen globals are also compared with one another.
    for (const auto& [other, o] : schema.globals) {
      // A global without a type has no size to compare, so it is passed over, as is the chosen
      // global itself.
      if (other == name || !o.type) continue;
      // Only a chosen global outside module data may ignore the other modes' images. A global with
      // no image gives an empty name, which matches none of them, so it is still compared.
      if (!in_module(from) && other_mode(o.image.value_or(""))) continue;
      const u32 o_from = o.address, o_to = o.address + schema.size_of(o.type);
      // Two half-open ranges are apart when one ends no later than the other begins. Neighbours
      // may touch: 100 to 104 and 104 to 108 are apart, 100 to 105 and 104 to 108 are not.
      EXPECT_TRUE(to <= o_from || o_to <= from) << name << " overlaps " << other;
    }
  }
  // The names the schema gives to parts of the battle area lie inside it, at its fields.
  const auto& area = schema.globals.at("battle_area");
  // The offsets below are literals that assume this layout, so a changed record size ends the test
  // before they are compared.
  ASSERT_EQ(schema.size_of(area.type), 60928u);
  struct Inside {
    const char* name;
    u32 offset;
  };
  // Offsets are in bytes from the start of the area. Two are written as a sum because their fields
  // are counted from a part that begins at 36408: the last is 36408 + 24502 = 60910, still inside
  // the 60928 bytes.
  for (const Inside i :
       {Inside{"battle_turns_active", 36264}, Inside{"battle_frame_ticks", 36268},
        Inside{"battle_drawing_buffer_byte", 35972}, Inside{"battle_turn_hud_hidden", 2682},
        Inside{"battle_acting_slot", 2674}, Inside{"battle_light_matrix", 36068},
        Inside{"battle_committed_action", 36408 + 24492},
        Inside{"battle_held_slot_mask", 36408 + 24502}}) {
    EXPECT_EQ(schema.globals.at(i.name).address, area.address + i.offset) << i.name;
  }
}

// The battle kit's addresses of the loads', the tick's and the turns' globals are the schema's.
TEST(BattleGlobals, TheKitsAddressesAreTheSchemas) {
  // These are plain tests with no fixture, so the schema is parsed again here and no game module
  // is called.
  auto parsed = qel_core::inspect::Schema::parse(file_text(QEL_SCHEMA_DOCUMENT));
  ASSERT_TRUE(parsed) << parsed.error().message();
  const auto& schema = *parsed;
  struct Named {
    const char* name;
    u32 kit;
  };
  // The kit's constants are separate copies of the schema's addresses. When the schema moves a
  // global, its kit constant has to change with it, and a constant newly added to the kit is not
  // compared until it has a row here.
  for (const Named n : {Named{"battle_command_file", kit::kCommandFile},
                        Named{"battle_command_file_slot", kit::kCommandFileSlot},
                        Named{"battle_wave_bank_5_loaded", kit::kWaveBank5Loaded},
                        Named{"battle_image_upload_requested", kit::kImageUploadRequested},
                        Named{"battle_wave_bank_7_loaded", kit::kWaveBank7Loaded},
                        Named{"battle_command_file_started", kit::kCommandFileStarted},
                        Named{"battle_command_menu_module_block", kit::kCommandMenuModuleBlock},
                        Named{"battle_command_menu_file3_block", kit::kCommandMenuFile3Block},
                        Named{"battle_slot_flags", kit::kSlotFlags},
                        Named{"battle_camera_framing_angles", kit::kCameraFramingAngles},
                        Named{"battle_transferred_wave_bank", kit::kTransferredWaveBank},
                        Named{"battle_command_menu_sounds_enabled", kit::kCommandMenuSoundsEnabled},
                        Named{"battle_gear_object_load_count", kit::kGearObjectLoadCount},
                        Named{"battle_gear_objects_loaded", kit::kGearObjectsLoaded},
                        Named{"battle_gear_file_read_count", kit::kGearFileReadCount},
                        Named{"battle_object_file_list", kit::kObjectFileList},
                        Named{"battle_gear_image_places_taken", kit::kGearImagePlacesTaken},
                        Named{"battle_gear_image_places", kit::kGearImagePlaces},
                        Named{"battle_gear_file_table", kit::kGearFileTable},
                        Named{"battle_party_character_ids", kit::kPartyCharacterIds},
                        Named{"battle_uses_fixed_party", kit::kUsesFixedParty},
                        Named{"battle_glyph_table", kit::kGlyphTable},
                        Named{"battle_ui", kit::kUi},
                        Named{"battle_sound_bank_of_event_script", kit::kSoundBankOfEventScript},
                        Named{"sprite_loaded_battle_module", kit::kLoadedBattleModule},
                        Named{"battle_work_ptr", kit::kWorkPointer},
                        Named{"battle_paused", kit::kPaused},
                        Named{"battle_graphics", kit::kGraphics},
                        Named{"battle_turn_state", kit::kTurnState},
                        Named{"battle_turn_queue", kit::kTurnQueue},
                        Named{"battle_alive_mask", kit::kAliveMask},
                        Named{"battle_turns_active", kit::kTurnsActive},
                        Named{"battle_atb_enabled", kit::kAtbEnabled},
                        Named{"battle_slots_counting_while_down", kit::kSlotsCountingWhileDown},
                        Named{"battle_enemy_reactions", kit::kEnemyReactions},
                        Named{"battle_saved_command_seals", kit::kSavedCommandSeals},
                        Named{"battle_pressed_key", kit::kPressedKey},
                        Named{"battle_direction_input", kit::kDirectionInput},
                        Named{"battle_console_opened", kit::kConsoleOpened},
                        Named{"battle_list_page_scroll_request", kit::kListPageScrollRequest},
                        Named{"battle_list_page_scroll", kit::kListPageScroll},
                        Named{"battle_state_of_event_script", kit::kStateOfEventScript},
                        Named{"battle_member_cards", kit::kMemberCards},
                        Named{"battle_pause_vblank_count", kit::kPauseVblankCount},
                        Named{"battle_current_command", kit::kCurrentCommand},
                        Named{"battle_attacker_record", kit::kAttackerRecord},
                        Named{"battle_attacker_gear", kit::kAttackerGear},
                        Named{"battle_enemy_ai_blocks", kit::kEnemyAiBlocks},
                        Named{"battle_formation_groups", kit::kFormationGroupEntries},
                        Named{"battle_enemy_name_indices", kit::kEnemyNameIndices},
                        Named{"battle_enemy_name_table", kit::kEnemyNameTable},
                        Named{"battle_enemy_data_file", kit::kEnemyDataFile},
                        Named{"battle_enemy_set_file", kit::kEnemySetFile},
                        Named{"battle_enemy_read_list", kit::kEnemyReadList},
                        Named{"mode_battle_setup_archive", kit::kSetupArchivePointer},
                        Named{"mode_battle_scene_file", kit::kSceneFilePointer},
                        Named{"battle_item_name_table", kit::kItemNameTable},
                        Named{"battle_message_table", kit::kMessageTable},
                        Named{"battle_item_effects", kit::kItemEffects},
                        Named{"battle_party_panel_layout", kit::kPartyPanelLayout},
                        Named{"battle_party_member_count", kit::kPartyMemberCount},
                        Named{"battle_uses_event_script", kit::kUsesEventScript},
                        Named{"battle_digit_text_images", kit::kDigitTextImages},
                        Named{"battle_item_counts", kit::kItemCounts},
                        Named{"battle_item_ids", kit::kItemIds},
                        Named{"battle_item_inventory_ids", kit::kItemInventoryIds},
                        Named{"battle_gear_part_ids", kit::kGearPartIds},
                        Named{"battle_gear_part_counts", kit::kGearPartCounts},
                        Named{"battle_direction_arrows", kit::kDirectionArrows},
                        Named{"mode_battle_party_ids", kit::kModePartyIds},
                        Named{"formation_active", kit::kFormationActive},
                        Named{"battle_command_layouts_by_character", kit::kCommandLayouts},
                        Named{"battle_command_seal_bits", kit::kCommandSealBits},
                        Named{"battle_panel_x_by_layout", kit::kPanelXByLayout}}) {
    // Checked before at, so that a missing name is reported by name and not as an exception. It
    // ends the test, whereas a wrong address below lets the remaining names be compared.
    ASSERT_TRUE(schema.globals.contains(n.name)) << n.name;
    EXPECT_EQ(schema.globals.at(n.name).address, n.kit) << n.name;
  }
}

}  // namespace
}  // namespace battle_records_test
}  // namespace battle_frame_test
