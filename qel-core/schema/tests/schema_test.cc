/*
 * Runs paths against the fixture schema and an emulated game memory, and checks the addresses,
 * types, sizes and JSON values that come back. Tests write the bytes they need first, then locate
 * a path and, where wanted, decode the place it names. Results and errors are both turned into
 * text, so one table can hold successes and failures side by side. Many fixture globals share a
 * single address, so the same few bytes are read through different types.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel_testkit/game_memory/module_memory.h"
#include "schema_fixture.h"

namespace qel_core::inspect::testing {
namespace {

// Each test gets its own memory and its own copy of the schema, so it can write bytes or add types
// and globals without affecting the others.
class Inspect : public ::testing::Test {
 protected:
  qel_testkit::game_memory::ModuleMemory module_memory;
  // The reference is bound during construction, so module_memory has to be declared before it.
  memory::RawMemory& memory = module_memory.memory();
  Schema schema = fixture_schema();

  std::string located(std::string_view path) {
    const auto at = schema.locate(path, memory);
    if (!at) return at.error().message();
    char text[48];
    // The printed index is the declared type, not the resolved one: game_data.map gives 9, the
    // typedef u16, rather than its base type 4. The longest text is 31 characters, which fits the
    // buffer.
    std::snprintf(text, sizeof text, "0x%08x %s", at->address,
                  at->type ? std::to_string(*at->type).c_str() : "untyped");
    return text;
  }
  std::string decoded(std::string_view path, std::uint32_t depth) {
    const auto at = schema.locate(path, memory);
    // A failure to locate and a failure to decode come back in the same form, so a case does not
    // show which step refused.
    if (!at) return at.error().message();
    const auto v = schema.decode(*at, memory, depth);
    return v ? json::write_compact(*v) : v.error().message();
  }
};

TEST_F(Inspect, PathsReachTheirPlaces) {
  // The arrow and index cases on this pointer need a target: layer_flags lies 4 bytes in, at
  // 0x80123404.
  ASSERT_TRUE(memory.write_u32(kActorPointerAt, 0x80123400));
  // For game_data.entry[2] the sum is 0x8006d634 + 8988 + 2 * 2 = 0x8006f954. The raw pointer
  // reads as zero and has no target type, so index 3 steps three words to 0x0000000c.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"game_data", "0x8006d634 11"},
      {"game_data.map", "0x8006f94e 9"},
      {"game_data.entry[2]", "0x8006f954 9"},
      {"game_data.entry[ 2 ]", "0x8006f954 9"},
      {"game_data.entry[+2]", "0x8006f954 9"},
      {"battle_scene_select_values[1][2]", "0x801e1db4 6"},
      {"field_current_event_actor->layer_flags", "0x80123404 5"},
      {"field_current_event_actor[2]", "0x80123670 14"},
      {"raw_pointer[3]", "0x0000000c untyped"},
      {"", "no global named "},
      {"game_data .map", "no global named game_data "},
      {"game_date", "no global named game_date"},
      {"game_data.", "bad path: no member "},
      {"game_data.gild", "bad path: no member gild"},
      {"game_data.entry[-1]", "bad path: index"},
      {"game_data.entry[]", "bad path: index"},
      {"game_data.entry[x]", "bad path: index"},
      {"game_data.entry[4294967296]", "bad path: index"},
      {"game_data.entry[3]", "bad path: index 3 >= 3"},
      {"game_data.entry[2", "bad path: missing ]"},
      {"battle_scene_select_values[4][0]", "bad path: index 4 >= 4"},
      {"empty[0]", "bad path: index 0 >= 0"},
      {"mode_next_mode[0]", "bad path: not an array or pointer before [0]"},
      {"mode_next_mode->x", "bad path: -> on a non-pointer"},
      {"untyped_label->x", "bad path: -> on a non-pointer"},
      {"game_data.map]", "bad path: unexpected ]"},
      {"game_data-map", "bad path: unexpected -map"},
      {"game_data.map.x", "bad path: .x on a non-record"},
      {"field_current_event_actor->", "bad path: no member "},
      {"menu_state_current->cursor", "bad path: .cursor on a non-record"},
      {"raw_pointer->x", "bad path: .x on a non-record"},
      {"loop.x", "bad path: .x on a non-record"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(located(path), expected) << path;
}

TEST_F(Inspect, PointersAreFollowedThroughMemory) {
  const std::uint32_t edge = 0x801FFFFE;
  const Global g{edge, "field", kActorPointer};
  schema.globals["edge_pointer"] = g;
  // Locating already fails here, because the arrow must read four bytes of pointer and only the
  // first two are in bounds.
  EXPECT_EQ(located("edge_pointer->unk0"), "game memory access 0x801ffffe+0x4 is out of bounds");
  // The pointer itself is readable this time, and locating merely adds 4 to its value. The error
  // comes from decoding, at 0xfffffff4.
  ASSERT_TRUE(memory.write_u32(kActorPointerAt, 0xFFFFFFF0));
  EXPECT_EQ(decoded("field_current_event_actor->layer_flags", 0),
            "game memory access 0xfffffff4+0x4 is out of bounds");
}

TEST_F(Inspect, SizesFollowTheirTypes) {
  // The looping typedef and the index 9999 both resolve to no type and so count as 4 bytes. The
  // base of size 0 reports 0 here, although decoding it reads one byte.
  const std::vector<std::pair<TypeRef, std::uint32_t>> cases = {
      {std::nullopt, 4}, {kU16, 2},          {kGameData, 9048}, {kEntries, 6},
      {kRows, 48},       {kActorPointer, 4}, {kCode, 4},        {kHidden, 4},
      {kMood, 1},        {kLoop, 4},         {kTiny, 0},        {9999, 4},
  };
  for (const auto& [type, size] : cases) {
    EXPECT_EQ(schema.size_of(type), size) << (type ? std::to_string(*type) : "untyped");
  }
  EXPECT_EQ(schema.pointee(json::Value(std::uint64_t{kU16})), TypeRef(kU16));
  EXPECT_EQ(schema.pointee("record FieldActor"), TypeRef(kFieldActor));
  // The prefix matches but leaves an empty name, which the records do not contain.
  EXPECT_EQ(schema.pointee("record "), std::nullopt);
  EXPECT_EQ(schema.pointee(-1), std::nullopt);
  EXPECT_EQ(schema.pointee(1.0), std::nullopt);
}

TEST_F(Inspect, ValuesDecodeByTheirTypes) {
  ASSERT_TRUE(memory.write_u16(kGameDataAt + 8986, 0x0102));
  ASSERT_TRUE(memory.write_u16(kGameDataAt + 8988, 7));
  ASSERT_TRUE(memory.write_u16(kGameDataAt + 8990, 0xFFFF));
  // Row 1 starts 12 bytes in and column 2 another 8, so this is the element [1][2], holding -2 as
  // a signed word.
  ASSERT_TRUE(memory.write_u32(kRowsAt + 12 + 8, 0xFFFFFFFE));
  ASSERT_TRUE(memory.write_u32(kActorPointerAt, 0x80123400));
  // Read as u16 the start is 0xFEFF, or 65279, and as s16 it is -257. The eight bytes together
  // make 0xA50000FEFF, the 708669669119 expected of the wide base. In the flags, "high" is (0xFEFF
  // >> 4) & 31 = 15.
  const std::vector<std::uint8_t> misc = {0xFF, 0xFE, 0x00, 0x00, 0xA5, 0x00, 0x00, 0x00};
  ASSERT_TRUE(memory.write(kMiscAt, misc));
  // The number in each row is the depth: game_data at 1 opens the record but leaves its array as a
  // summary, and at 2 opens both. Keys come out sorted, so "entry" precedes "gold" despite the
  // member order.
  const std::vector<std::tuple<std::string, std::uint32_t, std::string>> cases = {
      {"game_data.map", 0, "258"},
      {"game_data.entry", 0, R"("[3] @0x8006f950")"},
      {"game_data.entry", 1, "[7,65535,0]"},
      {"game_data", 0, R"("{..} @0x8006d634")"},
      {"game_data", 1, R"({"entry":"[3] @0x8006f950","gold":0,"map":258})"},
      {"game_data", 2, R"({"entry":[7,65535,0],"gold":0,"map":258})"},
      {"battle_scene_select_values[1][2]", 0, "-2"},
      {"field_current_event_actor", 0, R"("0x80123400")"},
      {"untyped_label", 0, "65279"},
      {"half", 0, "-257"},
      {"mood", 0, R"("Gone")"},
      {"flags", 1, R"({"_4":165,"high":15,"low":7,"second":10,"whole":65279})"},
      {"backwards", 1, R"({"a":254,"b":254})"},
      {"pair", 1, R"({"byte":255,"half":65279})"},
      {"tiny", 0, "255"},
      {"wide", 0, "708669669119"},
      {"code", 3, R"("@0x80100000")"},
      {"hidden", 0, R"("@0x80100000")"},
      {"edge", 0, "game memory access 0x801ffffe+0x4 is out of bounds"},
  };
  for (const auto& [path, depth, expected] : cases) {
    EXPECT_EQ(decoded(path, depth), expected) << path << " " << depth;
  }
  // Only the first byte changes; 5 matches none of 0, 1 and -1, so the plain number is shown.
  ASSERT_TRUE(memory.write_u8(kMiscAt, 0x05));
  EXPECT_EQ(decoded("mood", 0), "5") << "no enumerator has the value";
}

TEST_F(Inspect, AnArrayShowsAtMostItsFirst256Elements) {
  const auto at = schema.locate("bytes", memory);
  ASSERT_TRUE(at);
  // The array has 1000 elements, so this shows the cut, while the summary at depth 0 below still
  // gives the full count.
  EXPECT_EQ(schema.decode(*at, memory, 1)->size(), 256u);
  EXPECT_EQ(*schema.decode(*at, memory, 0), "[1000] @0x80100000");
}

TEST_F(Inspect, AllOnesReadBySignedness) {
  // The same two bytes are all ones in both halves of the test; only the encoding of the base type
  // behind the typedef decides between -1 and 65535.
  ASSERT_TRUE(memory.write_u16(kMiscAt, 0xFFFF));
  EXPECT_EQ(decoded("half", 0), "-1");
  ASSERT_TRUE(memory.write_u16(kGameDataAt + 8986, 0xFFFF));
  EXPECT_EQ(decoded("game_data.map", 0), "65535");
}

TEST_F(Inspect, AnUnnamedMemberIsKeyedByItsPosition) {
  schema.types.push_back(
      Type::structure(std::nullopt, 3, {{"a", 0, kU8}, {"b", 1, kU8}, {std::nullopt, 2, kU8}}));
  // The index is taken from the grown list, so the type must be added before the global that
  // refers to it.
  schema.globals["triple"] = {kMiscAt, "field", schema.types.size() - 1};
  ASSERT_TRUE(memory.write(kMiscAt, std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(decoded("triple", 1), R"({"_2":3,"a":1,"b":2})");
}

}  // namespace
}  // namespace qel_core::inspect::testing
