/*
 * Checks the JSON layer's typed readers by running small texts through them and comparing either
 * the value read or the exact words of the error. Where a test is a table, a text is parsed, the
 * root node goes to a reader, and success and failure alike are turned into one string to compare.
 * Errors from parsed text end with a line and column, those of the last character of the offending
 * token or of the closing bracket; an error's reason holds the words without that position. The
 * last two tests read arguments out of a command value and integers out of plain text, where the
 * outcomes carry no position.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "qel_core/json/json.h"

namespace qel_core::json {
namespace {

Document doc(std::string_view text) {
  auto d = parse(text);
  EXPECT_TRUE(d) << text;
  // The expectation above is not fatal, so a text that fails to parse yields a null document and
  // the test can go on to its other cases.
  return d ? std::move(*d) : Document::of(nullptr);
}

template <class T>
std::string outcome(const Result<T>& r) {
  if (!r) return r.error().message();
  // Chosen at compile time, since std::to_string has no overload for a string. A std::uint8_t is
  // promoted on its way into std::to_string, so 5 comes out as "5" and not as a character.
  if constexpr (std::is_same_v<T, std::string>) {
    return *r;
  } else {
    return std::to_string(*r);
  }
}

TEST(Readers, IntegersOfEveryWidth) {
  struct Case {
    std::string text;
    std::string u8, u32, i8, i64;
  };
  // The texts sit on the edges of the widths: 255 is the largest u8 but above i8's 127, -128 is
  // the smallest i8, and 4294967296 is 2^32, one more than u32 holds. A whole number out of range
  // is an "invalid value"; a fraction or a string is an "invalid type" whatever the width.
  const std::vector<Case> cases = {
      {"5", "5", "5", "5", "5"},
      {"255", "255", "255", "invalid value: integer `255`, expected i8 at line 1 column 3", "255"},
      {"300", "invalid value: integer `300`, expected u8 at line 1 column 3", "300",
       "invalid value: integer `300`, expected i8 at line 1 column 3", "300"},
      {"-1", "invalid value: integer `-1`, expected u8 at line 1 column 2",
       "invalid value: integer `-1`, expected u32 at line 1 column 2", "-1", "-1"},
      {"-128", "invalid value: integer `-128`, expected u8 at line 1 column 4",
       "invalid value: integer `-128`, expected u32 at line 1 column 4", "-128", "-128"},
      {"4294967296", "invalid value: integer `4294967296`, expected u8 at line 1 column 10",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 10",
       "invalid value: integer `4294967296`, expected i8 at line 1 column 10", "4294967296"},
      {"1.5", "invalid type: floating point `1.5`, expected u8 at line 1 column 3",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 3",
       "invalid type: floating point `1.5`, expected i8 at line 1 column 3",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 3"},
      {"\"5\"", "invalid type: string \"5\", expected u8 at line 1 column 3",
       "invalid type: string \"5\", expected u32 at line 1 column 3",
       "invalid type: string \"5\", expected i8 at line 1 column 3",
       "invalid type: string \"5\", expected i64 at line 1 column 3"},
  };
  for (const Case& c : cases) {
    const Document d = doc(c.text);
    EXPECT_EQ(outcome(read_integer<std::uint8_t>(d.root())), c.u8) << c.text;
    EXPECT_EQ(outcome(read_integer<std::uint32_t>(d.root())), c.u32) << c.text;
    EXPECT_EQ(outcome(read_integer<std::int8_t>(d.root())), c.i8) << c.text;
    EXPECT_EQ(outcome(read_integer<std::int64_t>(d.root())), c.i64) << c.text;
  }
}

TEST(Readers, DescribeEachKindOfValueAlike) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", "invalid type: null, expected a boolean"},
      {"[1]", "invalid type: sequence, expected a boolean"},
      {"{}", "invalid type: map, expected a boolean"},
      {"\"a\\\"b\"", "invalid type: string \"a\\\"b\", expected a boolean"},
      {"7", "invalid type: integer `7`, expected a boolean"},
      {"2.0", "invalid type: floating point `2.0`, expected a boolean"},
  };
  for (const auto& [text, message] : cases) {
    const Value v = *parse_value(text);
    // A document made from a value has no source text behind it, so the message ends without a
    // line and column. The same kind of error from parsed text, below the loop, has them.
    EXPECT_EQ(read_boolean(Document::of(v).root()).error().message(), message) << text;
  }
  EXPECT_EQ(read_string(doc("true").root()).error().message(),
            "invalid type: boolean `true`, expected a string at line 1 column 4");
}

// The order matters: read_choice answers with the index of the name, so "Wide" reads as 2. The
// count matters too, as three names are listed after "expected one of" and two are joined by "or".
constexpr std::array<std::string_view, 3> kThree{"Mono", "Stereo", "Wide"};
constexpr std::array<std::string_view, 2> kTwo{"Fixed", "Uncapped"};

TEST(Readers, ChoicesByNameOrOneMemberMap) {
  // A choice is a bare string or a map with one member whose value is null. The column shows which
  // part was refused: in {"Stereo": 1} it is the 1 at column 12, in {"Loud": null} the key that
  // ends at column 7, and for a wrong member count the closing brace.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"Wide\"", "2"},
      {"{\"Stereo\": null}", "1"},
      {"\"wide\"",
       "unknown variant `wide`, expected one of `Mono`, `Stereo`, `Wide` at line 1 "
       "column 6"},
      {"2", "invalid type: integer `2`, expected string or map at line 1 column 1"},
      {"{\"Stereo\": 1}", "invalid type: integer `1`, expected unit at line 1 column 12"},
      {"{}", "invalid value: map, expected map with a single key at line 1 column 2"},
      {"{\"Mono\": null, \"Wide\": null}",
       "invalid value: map, expected map with a single key at line 1 column 28"},
      {"{\"Loud\": null}",
       "unknown variant `Loud`, expected one of `Mono`, `Stereo`, `Wide` "
       "at line 1 column 7"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(outcome(read_choice(doc(text).root(), kThree)), expected) << text;
  }
  EXPECT_EQ(read_choice(doc("\"Slow\"").root(), kTwo).error().reason,
            "unknown variant `Slow`, expected `Fixed` or `Uncapped`");
}

TEST(Readers, VariantsThatCarryAValue) {
  // The flag says whether the variant carries a value: one that does must come as a one-member
  // map, and one that does not may be a bare name.
  constexpr std::array<VariantShape, 2> shapes{{{"Fixed", true}, {"Uncapped", false}}};
  // Held in a variable so that the document is still alive when the variant's value is read some
  // statements later.
  const Document fixed = doc("{\"Fixed\": 10}");
  const auto v = read_variant(fixed.root(), shapes);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->index, 0u);
  EXPECT_EQ(v->value->unsigned_value(), 10u);
  EXPECT_EQ(read_variant(doc("\"Fixed\"").root(), shapes).error().message(),
            "invalid type: unit variant, expected newtype variant at line 1 column 7");
  EXPECT_FALSE(read_variant(doc("\"Uncapped\"").root(), shapes)->value);
}

// The defaults differ from the values the cases write, so a field that was left alone can be told
// from one that was read.
struct Panel {
  std::uint8_t opacity = 100;
  bool gestures = true;
  std::string label = "x";
  std::size_t pointer = 1;
};

constexpr std::array<std::string_view, 2> kPointers{"Eye", "Head"};

// Fields are written straight into p, and those absent from the input keep what p held. The order
// of the field list is part of the behaviour: it gives the positions for the array form and the
// order of names in the unknown field message. The pointer is stored as an index into kPointers.
Status read_panel(Node node, Panel& p, UnknownKeys unknown, bool label_required = false) {
  return read_record(
      node, "Panel",
      {field("opacity", p.opacity), field("gestures", p.gestures),
       field("label", p.label, label_required), choice_field("pointer", p.pointer, kPointers)},
      unknown);
}

TEST(Readers, RecordsByKeyOrByPosition) {
  struct Case {
    std::string text;
    UnknownKeys unknown;
    std::string outcome;  // the record read, or the message
  };
  auto shown = [](const Panel& p) {
    return std::to_string(p.opacity) + " " + (p.gestures ? "true" : "false") + " " + p.label + " " +
           std::to_string(p.pointer);
  };
  // An array fills the fields from the front and may stop early: [7, false] sets opacity and
  // gestures and leaves "x" and 1. Five elements for four fields are refused. A repeated key is an
  // error at its second appearance, not an overwrite.
  const std::vector<Case> cases = {
      {"{}", UnknownKeys::Refuse, "100 true x 1"},
      {"{\"pointer\": \"Eye\", \"opacity\": 5}", UnknownKeys::Refuse, "5 true x 0"},
      {"{\"volume\": 3, \"opacity\": 5}", UnknownKeys::Skip, "5 true x 1"},
      {"{\"volume\": 3}", UnknownKeys::Refuse,
       "unknown field `volume`, expected one of `opacity`, `gestures`, `label`, `pointer` at line "
       "1 column 9"},
      {"{\"opacity\": 1, \"opacity\": 2}", UnknownKeys::Refuse,
       "duplicate field `opacity` at line 1 column 24"},
      {"[7, false]", UnknownKeys::Refuse, "7 false x 1"},
      {"[7, false, \"y\", \"Eye\", 1]", UnknownKeys::Refuse,
       "invalid length 5, expected fewer elements in array at line 1 column 25"},
      {"[256]", UnknownKeys::Refuse,
       "invalid value: integer `256`, expected u8 at line 1 column 4"},
      {"true", UnknownKeys::Refuse,
       "invalid type: boolean `true`, expected struct Panel at line 1 column 4"},
  };
  for (const Case& c : cases) {
    // A fresh panel for each case, since a value left by an earlier one would show up where a
    // default is expected.
    Panel p;
    const Document d = doc(c.text);
    const Status read = read_panel(d.root(), p, c.unknown);
    EXPECT_EQ(read ? shown(p) : read.error().message(), c.outcome) << c.text;
  }
  Panel p;
  EXPECT_EQ(read_panel(doc("{\n\"opacity\": 1\n}").root(), p, UnknownKeys::Refuse, true)
                .error()
                .message(),
            "missing field `label` at line 3 column 1");
  // In the array form a required field that is not reached is reported as a wrong length, against
  // all 4 fields, although label is the third.
  EXPECT_EQ(read_panel(doc("[1, true]").root(), p, UnknownKeys::Refuse, true).error().message(),
            "invalid length 2, expected 4 elements at line 1 column 9");
}

TEST(Readers, TwoNamesAreJoinedByOr) {
  Panel p;
  // No policy for unknown keys is passed, so this also pins the default, which is to refuse them.
  const Status read = read_record(doc("{\"x\": 1}").root(), "Pair",
                                  {field("enabled", p.gestures), field("dwell", p.opacity)});
  EXPECT_EQ(read.error().reason, "unknown field `x`, expected `enabled` or `dwell`");
}

TEST(Readers, TuplesAndSequences) {
  std::vector<std::uint32_t> got;
  auto each = [&](std::size_t, Node n) -> Status {
    auto v = read_integer<std::uint32_t>(n);
    if (!v) return std::unexpected(v.error());
    got.push_back(*v);
    return {};
  };
  EXPECT_EQ(read_tuple(doc("[1, 2]").root(), 3, each).error().message(),
            "invalid length 2, expected 3 elements at line 1 column 6");
  EXPECT_TRUE(read_tuple(doc("[1, 2, 3]").root(), 3, each));
  // The vector is not cleared after the short tuple above, so this also shows that the length is
  // checked before the callback runs; otherwise 1 and 2 would be in it twice.
  EXPECT_EQ(got, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(read_sequence(doc("{}").root(), [](Node) -> Status { return {}; }).error().reason,
            "invalid type: map, expected a sequence");
}

TEST(Arguments, ReadOnlyTheFormsTheyName) {
  // Numbers are judged by how they are written: 1.0 and 1e3 are whole but count as floats, so they
  // are no integer arguments. The value of "big" is 2^64, one more than 64 unsigned bits hold.
  const Value command = *parse_value(R"({"minus": -1, "float": 1.0, "exp": 1e3, "text": "3",
      "null": null, "big": 18446744073709551616, "wide": 4294967296, "top": 4294967295,
      "zero": 0, "flag": true, "x": -2.5})");
  struct Case {
    std::string key;
    std::optional<std::uint64_t> integer;
    std::optional<std::uint32_t> u32;
  };
  const std::vector<Case> cases = {
      {"minus", {}, {}},         {"float", {}, {}},
      {"exp", {}, {}},           {"text", {}, {}},
      {"null", {}, {}},          {"big", {}, {}},
      {"wide", 4294967296u, {}}, {"top", 4294967295u, 4294967295u},
      {"zero", 0u, 0u},          {"absent", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integer_argument(command, c.key), c.integer) << c.key;
    EXPECT_EQ(u32_argument(command, c.key), c.u32) << c.key;
  }
  EXPECT_EQ(integer_argument(Value{{"n", 5}}, "n"), 5u);  // built in code as a signed int
  EXPECT_EQ(boolean_argument(command, "flag"), true);
  EXPECT_EQ(boolean_argument(command, "zero"), std::nullopt);
  EXPECT_EQ(string_argument(command, "text"), "3");
  EXPECT_EQ(string_argument(command, "zero"), std::nullopt);
  // A coordinate may be written as a float or as an integer, so -1 is accepted here though
  // integer_argument refuses it.
  EXPECT_EQ(coordinate_argument(command, "x"), -2.5f);
  EXPECT_EQ(coordinate_argument(command, "minus"), -1.0f);
  EXPECT_EQ(coordinate_argument(command, "text"), std::nullopt);
  // A key made of digits does not index an array.
  EXPECT_EQ(integer_argument(*parse_value("[1,2]"), "0"), std::nullopt);
}

TEST(Integers, ParseInTheSystemsOwnWords) {
  struct Case {
    std::string text;
    unsigned radix;
    std::string u8, i8;
  };
  // A minus sign is an invalid digit for an unsigned type, so -1 is not "too small" for u8; that
  // message is for signed types, as with -129. A lone sign has its own outcome apart from the
  // empty text, and spaces are not trimmed.
  const std::vector<Case> cases = {
      {"0A", 16, "10", "10"},
      {"+f", 16, "15", "15"},
      {"-1", 10, "invalid digit found in string", "-1"},
      {"-128", 10, "invalid digit found in string", "-128"},
      {"-129", 10, "invalid digit found in string", "number too small to fit in target type"},
      {"256", 10, "number too large to fit in target type",
       "number too large to fit in target type"},
      {"", 10, "cannot parse integer from empty string", "cannot parse integer from empty string"},
      {"+", 10, "invalid digit found in string", "invalid digit found in string"},
      {"zz", 16, "invalid digit found in string", "invalid digit found in string"},
      {" 1", 10, "invalid digit found in string", "invalid digit found in string"},
  };
  for (const Case& c : cases) {
    // The error here is itself the message, a string, unlike the readers' errors, which have to be
    // asked for one.
    auto shown = [](auto r) { return r ? std::to_string(*r) : r.error(); };
    EXPECT_EQ(shown(parse_integer<std::uint8_t>(c.text, c.radix)), c.u8) << c.text;
    EXPECT_EQ(shown(parse_integer<std::int8_t>(c.text, c.radix)), c.i8) << c.text;
  }
  // The digits alone are one more than INT64_MAX, so the sign has to be taken into account before
  // the range is checked.
  EXPECT_EQ(parse_integer<std::int64_t>("-9223372036854775808").value(), INT64_MIN);
  EXPECT_EQ(parse_integer<std::uint32_t>("4294967295").value(), 4294967295u);
  EXPECT_FALSE(parse_integer<std::uint32_t>("4294967296"));
}

}  // namespace
}  // namespace qel_core::json
