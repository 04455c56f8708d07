// The built-in globals schema as generated from the game program: it parses, keeps the
// format's conventions, names every global the host reaches by path with the size the host
// relies on, and lays records out as the translated game program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_core/schema/schema.h"
#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace {

using qel_core::inspect::Schema;
using qel_core::inspect::Type;
using Kind = Type::Kind;

// Reads in binary so the bytes arrive unchanged. A path that can't be opened gives an empty
// string, with no error of its own; the parse or the checks on the probes then have to show it.
std::string file_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class BuiltinSchema : public ::testing::Test {
 protected:
  // A fatal assertion here makes the test framework skip the test body, so the tests can use the
  // schema without asking again whether it parsed.
  void SetUp() override {
    auto parsed = Schema::parse(file_text(QEL_SCHEMA_DOCUMENT));
    ASSERT_TRUE(parsed) << parsed.error().message();
    schema = std::move(*parsed);
    module.set_handler(&imports);
  }

  Schema schema;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

// Checks the document's own consistency in three passes: over the types, then over the record
// names, then over the globals. Most checks are EXPECTs, so one run can report several bad
// entries.
TEST_F(BuiltinSchema, EveryReferencePointsToAnEarlierEntryAndNoTwoEntriesAreAlike) {
  ASSERT_FALSE(schema.types.empty());
  for (std::size_t k = 0; k < schema.types.size(); k++) {
    const Type& t = schema.types[k];
    std::vector<qel_core::inspect::TypeRef> refs;
    if (t.kind == Kind::Typedef || t.kind == Kind::Array) refs.push_back(t.target);
    // A pointer's target comes in two forms: a number is an index into the types, and a string is
    // "record " and a name. Just the number is subject to the order rule, so a record can hold a
    // pointer to its own kind through the string form.
    if (t.kind == Kind::Pointer && t.to.is_number_unsigned()) refs.push_back(schema.pointee(t.to));
    for (const auto& m : t.members) refs.push_back(m.type);
    for (const auto& r : refs) {
      // A reference may be absent, and then there is nothing to order. For entry 5 the indexes 0
      // to 4 pass; 5 itself fails too, so following indexes can't loop.
      if (r) {
        EXPECT_LT(*r, k) << "entry " << k;
      }
    }
    // Named structs have to be reached through the string form, which keeps one spelling for such
    // a pointer. A typedef, an unnamed struct or another kind may be the target of an index.
    if (t.kind == Kind::Pointer && t.to.is_number_unsigned()) {
      const Type& target = schema.types[*schema.pointee(t.to)];
      EXPECT_FALSE(target.kind == Kind::Struct && target.name)
          << "entry " << k << " points to a named struct by index";
    }
    if (t.kind == Kind::Struct && t.name) {
      EXPECT_EQ(schema.records.count(*t.name), 1u) << *t.name << " is a record";
    }
    if (t.kind == Kind::Pointer && t.to.is_string()) {
      const auto* text = t.to.get_ptr<const std::string*>();
      ASSERT_TRUE(text->starts_with("record ")) << *text;
      // The prefix "record " is 7 characters long, so "record GameData" looks up "GameData".
      EXPECT_TRUE(schema.records.contains(text->substr(7))) << *text << " is a record";
    }
  }
  std::set<std::string> entries;
  for (const Type& t : schema.types) {
    // Two entries are alike when their fields written as JSON give the same text. An absent index
    // is written as the largest integer, since 0 would read as a reference to entry 0. Members and
    // values are appended in their order, so the same members in another order make a different
    // entry.
    qel_core::json::Value key = {static_cast<int>(t.kind),
                                 t.name.value_or(""),
                                 t.size,
                                 t.encoding,
                                 t.target.value_or(UINT64_MAX),
                                 t.count,
                                 t.to};
    for (const auto& m : t.members) {
      key.push_back({m.name.value_or(""), m.offset, m.type.value_or(UINT64_MAX),
                     m.bit_size.value_or(UINT32_MAX), m.bit_offset.value_or(UINT32_MAX)});
    }
    for (const auto& [name, value] : t.values) key.push_back({name, value});
    EXPECT_TRUE(entries.insert(qel_core::json::write_compact(key)).second)
        << "a repeated entry: " << qel_core::json::write_compact(key);
  }
  // The other direction of the check on named structs above: a record's index must lead back to a
  // struct of that very name.
  for (const auto& [name, index] : schema.records) {
    ASSERT_LT(index, schema.types.size());
    EXPECT_EQ(schema.types[index].kind, Kind::Struct) << name;
    EXPECT_EQ(schema.types[index].name, name);
  }
  for (const auto& [name, global] : schema.globals) {
    // A global has both a type and an image, or neither.
    EXPECT_EQ(global.type.has_value(), global.image.has_value()) << name;
  }
}

TEST_F(BuiltinSchema, TheHostsPathsLocateWithTheirSizes) {
  ASSERT_TRUE(module.memory().write_u32(0x800625A0, 0));
  // This is the address of field_current_event_actor, so the path with "->" below has a pointer to
  // follow: 0x80100000 plus the member's offset 4 gives the expected 0x80100004.
  ASSERT_TRUE(module.memory().write_u32(0x800B0078, 0x80100000));
  struct Path {
    std::string path;
    std::uint32_t size;
    std::uint32_t address = 0;  // checked when given
  };
  // Rows without an address have just their size checked. The indexed rows pin the array strides:
  // battle_scene_select_values[1][2] lies 1 * 12 + 2 * 4 = 20 bytes after [0][0], at 0x801E1DB4,
  // which holds for rows of three words.
  const std::vector<Path> paths = {
      {"mode_next_mode", 4},
      {"mode_kernel_menu_running", 4},
      {"mode_field_map_id", 4, 0x8004F34C},
      {"mode_field_entered_once", 4},
      {"game_data.map", 2, 0x8006F94E},
      {"game_data.entry[2]", 2, 0x8006F954},
      {"game_data.gold", 4, 0x8006D634 + 6436},
      {"menu_state_current", 4},
      {"cd_movie_request_kind", 1, 0x8004FE44},
      {"cd_movie_request_index", 1, 0x8004FE45},
      {"cd_movie_request_next_mode", 1, 0x8004FE46},
      {"cd_movie_request_unskippable", 1, 0x8004FE47},
      {"cd_movie_request_last_frame", 2, 0x8005A4BA},
      {"movie_mode_stop_timer", 4, 0x80077014},
      {"movie_mode_unskippable", 4, 0x80077028},
      {"field_exit_game_mode", 4},
      {"field_menu_request", 4, 0x800ADB64},
      {"field_mode_exit_not_requested", 4},
      {"field_work.encounter_inhibition", 2, 0x800B2176},
      {"movie_player_state", 1, 0x801E8964},
      {"movie_shown_frame", 4, 0x801E8988},
      {"movie_end_frame", 4, 0x801D68CC},
      {"battle_scene_select_values[0][0]", 4, 0x801E1DA0},
      {"battle_scene_select_values[1][2]", 4, 0x801E1DB4},
      {"battle_scene_select_values[2][2]", 4},
      {"battle_scene_select_values[3][0]", 4, 0x801E1DC4},
      {"battle_scene_select_shown_columns[1][0]", 1, 0x801E1DD3},
      {"battle_scene_select_shown_columns[2][0]", 1, 0x801E1DD6},
      {"field_current_event_actor", 4, 0x800B0078},
      {"field_current_event_actor->layer_flags", 4, 0x80100004},
      {"mode_executable_first_word", 4, 0x80010000},
      {"field_music_wave_table[145]", 1, 0x800ADFCC + 145},
      {"sound_pitch_table[3071]", 2, 0x80050BF0 + 2 * 3071},
      {"field_movie_sound_cues[511]", 4, 0x800AE060 + 4 * 511},
  };
  auto memory = module.memory();
  for (const Path& p : paths) {
    const auto at = schema.locate(p.path, memory);
    // A path that doesn't locate ends the test, as there is no address or type to go on with; a
    // wrong size or address is noted and the loop goes on.
    ASSERT_TRUE(at) << p.path << ": " << at.error().message();
    EXPECT_EQ(schema.size_of(at->type), p.size) << p.path;
    if (p.address) {
      EXPECT_EQ(at->address, p.address) << p.path;
    }
  }
  // The size check above would accept a plain 4-byte number here, so the kind is checked as well.
  const auto pointer = schema.resolve(schema.globals.at("menu_state_current").type);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->kind, Kind::Pointer);
  EXPECT_EQ(schema.globals.at("game_data").image, "slus_273.01");
  EXPECT_EQ(schema.globals.at("battle_scene_select_values").image, "ovl2606");
}

// Line k of the probe list names what the probe's entry k answers: a record's size ("record
// Name -") or one member's offset ("record Name member"), a typed global's size ("size name")
// or its address ("address name"), as the game program's own constant gives it.
class ProbedSchema : public BuiltinSchema {
 protected:
  struct Probe {
    std::string what, name, member;
    std::uint32_t answer;
  };
  // Runs the module once per line and pairs the line with its answer. The entry number is the
  // count of probes gathered so far, so a line may not be skipped or reordered without shifting
  // the ones after it.
  std::vector<Probe> probes() {
    std::istringstream lines(file_text(QEL_SCHEMA_PROBE_LIST));
    std::vector<Probe> out;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      Probe p;
      words >> p.what >> p.name >> p.member;
      const auto answer = qel_testkit::call_test(module, static_cast<std::uint32_t>(out.size()));
      // The fatal ASSERT forms need a function that returns void. A failed call is therefore
      // noted, and its probe is kept with 0xFFFFFFFF, which holds its place in the numbering.
      EXPECT_TRUE(answer) << line << ": " << answer.error().text;
      p.answer = answer.value_or(0xFFFFFFFF);
      out.push_back(std::move(p));
    }
    return out;
  }
};

TEST_F(ProbedSchema, RecordsAreLaidOutAsTheGameProgramLaysThemOut) {
  std::set<std::string> probed;
  for (const Probe& p : probes()) {
    if (p.what != "record") continue;
    const auto found = schema.records.find(p.name);
    ASSERT_NE(found, schema.records.end()) << p.name;
    const Type& t = schema.types[found->second];
    probed.insert(p.name);
    if (p.member == "-") {
      EXPECT_EQ(t.size, p.answer) << "sizeof " << p.name;
      continue;
    }
    // Unnamed members have an empty name and never match a probe.
    const auto m = std::find_if(t.members.begin(), t.members.end(),
                                [&](const auto& m) { return m.name == p.member; });
    ASSERT_NE(m, t.members.end()) << p.name << "." << p.member;
    EXPECT_EQ(m->offset, p.answer) << "offsetof " << p.name << "." << p.member;
  }
  // Names not in the schema have already failed above, so equal counts mean equal sets. This asks
  // for at least one probe per record, not for one per member.
  EXPECT_EQ(probed.size(), schema.records.size()) << "every record is probed";
  // Known names guard against a comparison that holds because both sides are empty.
  EXPECT_TRUE(probed.contains("GameData"));
  EXPECT_TRUE(probed.contains("FieldWork"));
}

// Every typed global of the tables and of the headers' declarations locates by its name at the
// address the game program's constant holds, with the size its type has there.
TEST_F(ProbedSchema, EveryTypedGlobalTheGameProgramDeclaresIsThereAtItsAddressAndSize) {
  auto memory = module.memory();
  std::set<std::string> sized, placed;
  for (const Probe& p : probes()) {
    if (p.what != "size" && p.what != "address") continue;
    ASSERT_TRUE(schema.globals.contains(p.name)) << p.name << " is missing";
    const auto at = schema.locate(p.name, memory);
    ASSERT_TRUE(at) << p.name << ": " << at.error().message();
    if (p.what == "size") {
      EXPECT_EQ(schema.size_of(at->type), p.answer) << "sizeof " << p.name;
      sized.insert(p.name);
    } else {
      EXPECT_EQ(at->address, p.answer) << "address of " << p.name;
      placed.insert(p.name);
    }
  }
  // A global needs both its size line and its address line; one without the other fails here.
  EXPECT_EQ(sized, placed);
  std::set<std::string> typed;
  for (const auto& [name, global] : schema.globals) {
    if (global.type) typed.insert(name);
  }
  // Globals without a type are left out, since there is no size to compare. A typed global that
  // the probe list lacks fails here, while a probed name that the schema lacks has failed in the
  // loop.
  EXPECT_EQ(typed, sized) << "every typed global of the document is one the game declares";
  for (const char* name : {"field_current_event_actor", "battle_scene_select_shown_columns",
                           "gear_model_color_matrix", "sound_tick_count", "cd_last_mode"}) {
    EXPECT_TRUE(sized.contains(name)) << name;
  }
}

}  // namespace
