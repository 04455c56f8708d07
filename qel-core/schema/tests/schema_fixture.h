#pragma once

// A small schema in the shape of the built-in one: the game_data record, a two-level array,
// a record pointer, an enumeration, bit fields and the edge types of decoding.

#include "qel_core/game_globals.h"
#include "qel_core/schema/schema.h"

namespace qel_core::inspect::testing {

// Type indices of the fixture.
enum : std::uint64_t {
  kUnsignedInt,
  kInt,
  kUnsignedChar,
  kShort,
  kUnsignedShort,  // base types
  kU32,
  kS32,
  kU8,
  kS16,
  kU16,           // their typedefs
  kEntries,       // u16[3]
  kGameData,      // struct GameData
  kRow,           // s32[3]
  kRows,          // s32[4][3]
  kFieldActor,    // struct FieldActor
  kActorPointer,  // pointer to "record FieldActor"
  kUntypedPointer,
  kMood,          // enum of one byte
  kFlags,         // struct with bit fields
  kBackwards,     // struct whose members are b then a
  kPair,          // union of u8 and u16
  kBytes,         // u8[1000]
  kEmpty,         // u8[0]
  kTiny,          // base of size 0
  kWide,          // base of size 12
  kCode,          // function
  kHidden,        // opaque
  kGhostPointer,  // pointer to a record the schema lacks
  kLoop,          // a typedef naming itself
};

inline constexpr std::uint32_t kGameDataAt = game_globals::game_data;
inline constexpr std::uint32_t kRowsAt = game_globals::battle_scene_select_values;
inline constexpr std::uint32_t kActorPointerAt = game_globals::field_current_event_actor;
inline constexpr std::uint32_t kNextModeAt = 0x80050000;
inline constexpr std::uint32_t kMiscAt = 0x80100000;

inline Schema fixture_schema() {
  Schema s;
  s.types = {
      Type::base("unsigned int", 4, "unsigned"),
      Type::base("int", 4, "signed"),
      Type::base("unsigned char", 1, "unsigned"),
      Type::base("short", 2, "signed"),
      Type::base("unsigned short", 2, "unsigned"),
      Type::typedef_of("u32", kUnsignedInt),
      Type::typedef_of("s32", kInt),
      Type::typedef_of("u8", kUnsignedChar),
      Type::typedef_of("s16", kShort),
      Type::typedef_of("u16", kUnsignedShort),
      Type::array(kU16, 3),
      Type::structure("GameData", 9048,
                      {{"gold", 6436, kU32}, {"map", 8986, kU16}, {"entry", 8988, kEntries}}),
      Type::array(kS32, 3),
      Type::array(kRow, 4),
      Type::structure("FieldActor", 312, {{"unk0", 0, kU32}, {"layer_flags", 4, kU32}}),
      Type::pointer("record FieldActor"),
      Type::pointer(nullptr),
      Type::enumeration("Mood", 1, {{"Calm", 0}, {"Angry", 1}, {"Gone", -1}}),
      Type::structure("Flags", 8,
                      {{"low", 0, kU32, 3, 0},
                       {"high", 0, kU32, 5, 4},
                       {"second", 0, kU32, 4, 36},
                       {"whole", 0, kU32, 32, 0},
                       {std::nullopt, 4, kU8}}),
      Type::structure("Backwards", 2, {{"b", 0, kU8}, {"a", 1, kU8}, {"b", 1, kU8}}),
      Type::union_of(std::nullopt, 2, {{"byte", 0, kU8}, {"half", 0, kU16}}),
      Type::array(kU8, 1000),
      Type::array(kU8, 0),
      Type::base("tiny", 0, "unsigned"),
      Type::base("wide", 12, "unsigned"),
      Type::function(),
      Type::opaque("Secret"),
      Type::pointer("record MenuState"),
      Type::typedef_of("Loop", kLoop),
  };
  s.records = {{"GameData", kGameData}, {"FieldActor", kFieldActor}};
  s.globals = {
      {"game_data", {kGameDataAt, "slus_273.01", kGameData}},
      {"battle_scene_select_values", {kRowsAt, "ovl2606", kRows}},
      {"field_current_event_actor", {kActorPointerAt, "field", kActorPointer}},
      {"mode_next_mode", {kNextModeAt, "slus_273.01", kS32}},
      {"untyped_label", {kMiscAt, std::nullopt, std::nullopt}},
      {"raw_pointer", {kMiscAt, "field", kUntypedPointer}},
      {"mood", {kMiscAt, "field", kMood}},
      {"flags", {kMiscAt, "field", kFlags}},
      {"backwards", {kMiscAt, "field", kBackwards}},
      {"pair", {kMiscAt, "field", kPair}},
      {"bytes", {kMiscAt, "field", kBytes}},
      {"empty", {kMiscAt, "field", kEmpty}},
      {"tiny", {kMiscAt, "field", kTiny}},
      {"wide", {kMiscAt, "field", kWide}},
      {"half", {kMiscAt, "field", kS16}},
      {"code", {kMiscAt, "field", kCode}},
      {"hidden", {kMiscAt, "field", kHidden}},
      {"menu_state_current", {kMiscAt, "slus_273.01", kGhostPointer}},
      {"loop", {kMiscAt, "field", kLoop}},
      {"edge", {0x801FFFFE, "field", kU32}},
  };
  return s;
}

}  // namespace qel_core::inspect::testing
