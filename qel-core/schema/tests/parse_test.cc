/*
 * Checks how schema text becomes a Schema and which reason is given when it does not. One test
 * reads a full document and looks at the parsed fields, while a table of small documents pins the
 * exact error texts. The table builds its inputs mostly through a helper that wraps one global and
 * one type list, and compares a single string for success and failure alike. The last tests cover
 * repeated names and the position carried by an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel_core/schema/schema.h"

namespace qel_core::inspect {
namespace {

using Kind = Type::Kind;

// A document with one global and the given type list; `extra` adds top-level text.
std::string document(std::string_view global, std::string_view types, std::string_view extra = "") {
  // For the global {"address": 1} and the type list 7 this yields {"globals": {"g": {"address":
  // 1}}, "types": [7]}. The arguments are pasted in as raw text, so a case can pass malformed
  // entries as well as valid ones.
  return R"({"globals": {"g": )" + std::string(global) + R"(}, "types": [)" + std::string(types) +
         "]" + std::string(extra) + "}";
}

// Returns the bare reason rather than message(), so the expected texts need no line or column.
std::string reason_of(std::string_view text) {
  const auto s = Schema::parse(text);
  return s ? "parsed" : s.error().reason;
}

TEST(SchemaParse, ReadsEveryKindOfEntryInADocument) {
  // The second type lists its keys in reverse, so the parser may not depend on "kind" coming
  // first. The typedef "far" uses the largest 64-bit index and must still parse, because indices
  // are not checked against the list at this stage. The last pointer has no "to", and white space
  // follows the closing brace.
  const auto s = Schema::parse(R"({
    "records": {"Pair": 3},
    "types": [
      {"kind": "base", "name": "unsigned short", "size": 2, "encoding": "unsigned"},
      {"encoding": "signed", "size": 4, "name": "int", "kind": "base"},
      {"kind": "typedef", "name": "u16", "type": 0},
      {"kind": "struct", "name": "Pair", "size": 8, "members": [
        {"name": "a", "offset": 0, "type": 2},
        {"offset": 4, "type": 0, "bit_size": 3, "bit_offset": 36}]},
      {"kind": "pointer", "to": "record Pair", "size": 4},
      {"kind": "array", "of": 1, "count": 5},
      {"kind": "union", "name": null, "size": 2, "members": []},
      {"kind": "enum", "size": 1, "values": {"Off": 0, "Gone": -9223372036854775808}},
      {"kind": "function", "name": "skipped"},
      {"kind": "opaque", "name": "Secret"},
      {"kind": "typedef", "name": "far", "type": 18446744073709551615},
      {"kind": "pointer"}
    ],
    "globals": {"pair": {"address": 2147931700, "image": "slus_273.01", "type": 3},
                "label": {"address": 0}}
  }  )");
  // The checks below dereference the result, so the test has to stop here if parsing failed.
  ASSERT_TRUE(s) << s.error().message();
  // This must be fatal too: the entries up to index 11 are accessed without a bounds check.
  ASSERT_EQ(s->types.size(), 12u);
  EXPECT_EQ(s->types[0].kind, Kind::Base);
  EXPECT_EQ(s->types[0].name, "unsigned short");
  EXPECT_EQ(s->types[1].encoding, "signed");
  EXPECT_EQ(s->types[1].size, 4u);
  EXPECT_EQ(s->types[2].target, TypeRef(0));
  const Type& pair = s->types[3];
  ASSERT_EQ(pair.members.size(), 2u);
  EXPECT_EQ(pair.members[0].name, "a");
  // An absent bit size stays empty instead of becoming 0, which is how decoding tells a plain
  // member from a bit field.
  EXPECT_EQ(pair.members[0].bit_size, std::nullopt);
  EXPECT_EQ(pair.members[1].name, std::nullopt);
  EXPECT_EQ(pair.members[1].offset, 4u);
  EXPECT_EQ(pair.members[1].bit_size, 3u);
  // The offset passes 32 and is kept as written; splitting it into a word and a bit is left to
  // decoding.
  EXPECT_EQ(pair.members[1].bit_offset, 36u);
  EXPECT_EQ(s->types[4].kind, Kind::Pointer);
  // The pointer names its record, so this goes through the records map, where "Pair" is 3.
  EXPECT_EQ(s->pointee(s->types[4].to), TypeRef(3));
  EXPECT_EQ(s->types[5].target, TypeRef(1));
  EXPECT_EQ(s->types[5].count, 5u);
  EXPECT_EQ(s->types[6].kind, Kind::Union);
  EXPECT_EQ(s->types[6].name, std::nullopt);
  EXPECT_EQ(s->types[7].kind, Kind::Enum);
  EXPECT_EQ(s->types[7].name, std::nullopt);
  // The lowest signed 64-bit value must survive without passing through a floating-point number.
  EXPECT_EQ(s->types[7].values.at("Gone"), INT64_MIN);
  EXPECT_EQ(s->types[8].kind, Kind::Function);
  EXPECT_EQ(s->types[9].name, "Secret");
  EXPECT_EQ(s->types[10].target, TypeRef(UINT64_MAX));
  EXPECT_TRUE(s->types[11].to.is_null());
  const Global& g = s->globals.at("pair");
  // 0x8006D634 is the decimal 2147931700 from the text; it lies above the signed 32-bit range, so
  // the address has to be read as unsigned.
  EXPECT_EQ(g.address, 0x8006D634u);
  EXPECT_EQ(g.image, "slus_273.01");
  EXPECT_EQ(g.type, TypeRef(3));
  const Global& label = s->globals.at("label");
  // Address 0 is a valid value, not a sign of a missing one, and the absent image and type stay
  // empty.
  EXPECT_EQ(label.address, 0u);
  EXPECT_EQ(label.image, std::nullopt);
  EXPECT_EQ(label.type, std::nullopt);
  EXPECT_EQ(s->records.at("Pair"), 3u);
}

TEST(SchemaParse, EdgeCasesOfTheReadingRules) {
  // This type and the global below are valid, so a case that combines one of them with a faulty
  // part fails for that part alone.
  const std::string base = R"({"kind": "base", "name": "int", "size": 4, "encoding": "signed"})";
  const std::string g = R"({"address": 1})";
  // Each row holds a label, a document and the expected reason. Unknown keys may repeat, whereas a
  // known field given twice is an error. A number outside the range is an "invalid value", as with
  // 4294967296, one past the largest u32, but 4.0 is an "invalid type" although it is whole. A
  // record name without a "records" section still parses, since names are looked up later.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"no records", document(g, R"({"kind": "pointer", "to": "record Pair"})"), "parsed"},
      {"a pointer's size", document(g, R"({"kind": "pointer", "to": 0, "size": 99})"), "parsed"},
      {"a function's name", document(g, R"({"kind": "function", "name": "f"})"), "parsed"},
      {"an enum without a name", document(g, R"({"kind": "enum", "size": 4, "values": {"a": -5}})"),
       "parsed"},
      {"bit_size alone",
       document(g, R"({"kind": "struct", "size": 4, "members": [{"offset": 0, "bit_size": 2}]})"),
       "parsed"},
      {"a repeated unknown key", document(R"({"address": 1, "x": 1, "x": [2]})", base), "parsed"},
      {"white space after", document(g, base) + " \n\t\r ", "parsed"},
      {"a kind in capitals", document(g, R"({"kind": "Struct", "size": 0, "members": []})"),
       "unknown variant `Struct`, expected one of `base`, `typedef`, `pointer`, `array`, "
       "`struct`, `union`, `enum`, `function`, `opaque`"},
      {"no kind", document(g, R"({"name": "int", "size": 4})"), "missing field `kind`"},
      {"a kind twice", document(g, R"({"kind": "function", "kind": "function"})"),
       "duplicate field `kind`"},
      {"a kind that is no text", document(g, R"({"kind": 1})"),
       "invalid type: integer `1`, expected a string"},
      {"a number for a type", document(g, "7"), "invalid type: integer `7`, expected struct Type"},
      {"a text for a type", document(g, R"("base")"),
       "invalid type: string \"base\", expected struct Type"},
      {"true for a type", document(g, "true"),
       "invalid type: boolean `true`, expected struct Type"},
      {"false for a type", document(g, "false"),
       "invalid type: boolean `false`, expected struct Type"},
      {"null for a type", document(g, "null"), "invalid type: null, expected struct Type"},
      {"address 2^32", document(R"({"address": 4294967296})", base),
       "invalid value: integer `4294967296`, expected u32"},
      {"address -1", document(R"({"address": -1})", base),
       "invalid value: integer `-1`, expected u32"},
      {"address 4.0", document(R"({"address": 4.0})", base),
       "invalid type: floating point `4.0`, expected u32"},
      {"no address", document(R"({"image": null})", base), "missing field `address`"},
      {"an address twice", document(R"({"address": 1, "address": 1})", base),
       "duplicate field `address`"},
      {"a member without offset",
       document(g, R"({"kind": "struct", "size": 4, "members": [{"name": "a", "type": 0}]})"),
       "missing field `offset`"},
      {"a base without encoding", document(g, R"({"kind": "base", "name": "int", "size": 4})"),
       "missing field `encoding`"},
      {"a typedef without a name", document(g, R"({"kind": "typedef", "type": 0})"),
       "missing field `name`"},
      {"an array without count", document(g, R"({"kind": "array", "of": 0})"),
       "missing field `count`"},
      {"an index below 0", document(g, R"({"kind": "array", "of": -1, "count": 1})"),
       "invalid value: integer `-1`, expected u64"},
      {"an enumerator past i64",
       document(g, R"({"kind": "enum", "size": 4, "values": {"a": )"
                   R"(9223372036854775808}})"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"a character after the object", document(g, base) + " x", "trailing characters"},
      {"no globals", R"({"types": []})", "missing field `globals`"},
      {"no types", R"({"globals": {}})", "missing field `types`"},
      {"types twice", R"({"globals": {}, "types": [], "types": []})", "duplicate field `types`"},
      {"an array for the document", R"([{}, []])",
       "invalid type: sequence, expected struct Schema"},
  };
  // The label is printed on a mismatch, and EXPECT lets the remaining rows run.
  for (const auto& [what, text, reason] : cases) EXPECT_EQ(reason_of(text), reason) << what;
}

TEST(SchemaParse, RepeatedNamesKeepTheLast) {
  // Names inside globals, values and records are map keys, so a repeat replaces the earlier entry,
  // unlike a repeated field of the schema or of a type. Record R ends at 5 although the list has
  // one type, so that index is not checked while parsing.
  const auto s = Schema::parse(R"({"globals": {"g": {"address": 1}, "g": {"address": 2}},
    "types": [{"kind": "enum", "size": 1, "values": {"a": 1, "a": 2}}],
    "records": {"R": 0, "R": 5}})");
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->globals.at("g").address, 2u);
  EXPECT_EQ(s->types[0].values.at("a"), 2);
  EXPECT_EQ(s->records.at("R"), 5u);
}

TEST(SchemaParse, TheErrorNamesItsPlace) {
  // The newline puts the faulty kind on the second line; "Base" fails because kinds are matched by
  // case.
  const auto s = Schema::parse("{\"globals\": {},\n \"types\": [{\"kind\": \"Base\"}]}");
  // Reading error() from a result that holds a value is undefined, so the test must end here if
  // the text parsed.
  ASSERT_FALSE(s);
  ASSERT_TRUE(s.error().at);
  EXPECT_EQ(s.error().at->line, 2u);
  // The column is left open, so only the line number and the form of the message are fixed.
  EXPECT_NE(s.error().message().find(" at line 2 column "), std::string::npos);
}

}  // namespace
}  // namespace qel_core::inspect
