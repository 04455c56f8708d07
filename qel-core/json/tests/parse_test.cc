/*
 * Pins down the JSON reader from outside: which texts it refuses and with what words and place,
 * which it accepts, and what the document it builds reports. The refusal tests feed short texts to
 * the parse functions and compare the error's message, or compare two entry points with each
 * other. A randomized test then damages valid texts and checks the parser against the separate
 * fault scan. The last tests walk a parsed tree for keys, kinds and end positions, and build one
 * from a value. The tests share no state, only the helper for nested arrays.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qel_core/json/json.h"
#include "syntax.h"

namespace qel_core::json {
namespace {

// The innermost array is empty, so the depth equals the count of opening brackets: 127 is accepted
// below and 128 refused.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The text is a std::string so that a zero byte inside it counts as input.
struct SyntaxCase {
  std::string text;
  std::string message;
};

TEST(Parse, EachSyntaxReasonNamesItsPlace) {
  // Columns count bytes from 1, and column 0 is a line break just read. Texts holding a zero byte
  // pass their length, since a plain literal would stop there. The depth limit counts objects too:
  // five bytes of object opening plus 127 brackets make 128 levels, refused at column 132.
  const std::vector<SyntaxCase> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"[x]", "expected value at line 1 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {std::string("{}\0{", 4), "trailing characters at line 1 column 3"},
      {std::string("[\0]", 3), "expected value at line 1 column 2"},
      {std::string("\"\0\"", 3),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.e", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[1" + std::string(400, '0') + "]", "number out of range at line 1 column 402"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
       "column 0"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {nested(128), "recursion limit exceeded at line 1 column 128"},
      {"{\"a\":" + nested(127) + "}", "recursion limit exceeded at line 1 column 132"},
  };
  for (const SyntaxCase& c : cases) {
    const auto parsed = parse(c.text);
    // Stops before error() is read from a successful result.
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
}

// An empty file's bytes come as a view without a pointer: read as the empty text, never handed to
// the C library (which the sanitized run of this suite would stop on).
TEST(Parse, AnEmptyViewWithoutAPointerIsTheEmptyText) {
  const std::string_view none;
  // Confirms the premise: a default view has a null pointer, while a view of "" has not, so the
  // latter would not exercise this case.
  ASSERT_EQ(none.data(), nullptr);
  const auto parsed = parse(none);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().message(), "EOF while parsing a value at line 1 column 0");
  const auto value = parse_value(none);
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message(), parsed.error().message());
}

// A file's text of nothing but white space is an empty file; any other is read as `parse` reads
// it, a value and its faults alike.
TEST(Parse, AFileOfOnlyWhiteSpaceIsEmpty) {
  const std::string_view none;
  for (const std::string_view text : {none, std::string_view(""), std::string_view(" \t\r\n\n")}) {
    EXPECT_EQ(parse_file(text).error().message(), "the file is empty") << text.size();
    EXPECT_EQ(parse_file_value(text).error().message(), "the file is empty") << text.size();
  }
  // A form feed is not JSON white space, so "\n\f" is a fault and not an empty file. Comparing
  // whole errors also shows that leading line breaks still count towards the place.
  for (const std::string_view text : {"\n[1", " x", "\n\f", "{\"a\": 1,}"}) {
    EXPECT_EQ(parse_file(text).error(), parse(text).error()) << text;
    EXPECT_EQ(parse_file_value(text).error(), parse(text).error()) << text;
  }
  const auto read = parse_file_value("\n [1, {\"a\": null}]\n");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, parse_value("[1, {\"a\": null}]").value());
}

TEST(Parse, AcceptsTheEdgesOfTheSyntax) {
  // Each text sits just inside a limit: 127 levels, with or without an object among them; 1e-400,
  // which underflows where 1e400 is refused; 2^64, one past the largest unsigned 64-bit integer;
  // and 0x7F, which JSON does not count as a control character.
  for (const std::string& text :
       {nested(127), std::string("{\"a\":") + nested(126) + "}", std::string(" 1e-400 "),
        std::string("\"\\ud83d\\ude00\""), std::string("-0"), std::string("1E+2"),
        std::string("18446744073709551616"), std::string("\"\xF0\x9F\x98\x80\x7F\""),
        std::string("\t[\r\n]")}) {
    EXPECT_TRUE(parse(text)) << text;
  }
}

// The library decides whether a text is JSON and the system's own scan names the fault: both
// must agree on every text, or a refusal would come without its reason.
TEST(Parse, TheLibraryAndTheFaultScanAgree) {
  // All seeds are valid. The nested one is one level short of the limit, so two inserted brackets
  // can cross it.
  const std::vector<std::string> seeds = {
      R"({"a": [1, -2.5e3, true, null, "x\u00e9\ud83d\ude00"], "b": {"c": "\\\"/"}})",
      R"([0, 10, -0.0, 1E5, 2e-3, "tab\tline", {}, [], [[]], {"k": {}}])",
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
      nested(126),
  };
  static constexpr char kAlphabet[] =
      "{}[]:,\"\\-+.eE0123456789 \n\tantrulfsx\x01\x80\xC3\xED\xF4\xFF";
  const std::string alphabet(kAlphabet, sizeof kAlphabet);  // the zero byte included
  // The fixed seed and plain remainders, instead of a library distribution, give the same texts on
  // each run and platform.
  std::mt19937 random(20240611);
  int refused = 0;
  for (int round = 0; round < 6000; round++) {
    std::string text = seeds[round % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); e++) {
      // The place may equal the size: an insertion then appends, while erasing and overwriting
      // must check for it.
      const std::size_t at = random() % (text.size() + 1);
      switch (random() % 4) {
        case 0:
          if (at < text.size()) text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 2:
          if (at < text.size()) text[at] = alphabet[random() % alphabet.size()];
          break;
        default:
          // Cuts the text off at a random place; cutting at 0 empties it and ends the edits.
          text.resize(at);
      }
    }
    const bool parsed = parse(text).has_value();
    const bool faulty = syntax::find_fault(text, kMaxDepth).has_value();
    // Exactly one of the two must hold: parsed, or a fault found.
    EXPECT_NE(parsed, faulty) << text;
    refused += faulty;
  }
  // Guards against edits too mild to test refusals: over a sixth of the 6000 texts must be faulty.
  EXPECT_GT(refused, 1000);
}

TEST(Document, KeepsKeysInTextOrderWithRepeatsAndWhereEachValueEnds) {
  const auto d = parse("{\"b\": 1,\n \"a\": [true, 2.5],\n \"b\": \"x\"}");
  ASSERT_TRUE(d);
  const Node root = d->root();
  std::vector<std::string> keys;
  std::vector<Position> key_ends, value_ends;
  for (const Node::Member m : root.children()) {
    keys.emplace_back(m.key);
    key_ends.push_back(*m.key_end);
    value_ends.push_back(*m.value.end());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(key_ends, (std::vector<Position>{{1, 4}, {2, 4}, {3, 4}}));
  EXPECT_EQ(value_ends, (std::vector<Position>{{1, 7}, {2, 17}, {3, 9}}));
  EXPECT_EQ(*root.end(), (Position{3, 10}));
  // With a repeated key the last member wins, in find and in the value, which also holds its keys
  // sorted.
  EXPECT_EQ(root.find("b")->string(), "x");
  EXPECT_EQ(write_compact(d->value()), R"({"a":[true,2.5],"b":"x"})");
}

TEST(Document, ANumberEndsAtItsLastDigit) {
  const auto d = parse("[12, -3,4.5e1]");
  ASSERT_TRUE(d);
  std::vector<std::uint64_t> columns;
  for (const Node::Member m : d->root().children()) columns.push_back(m.value.end()->column);
  EXPECT_EQ(columns, (std::vector<std::uint64_t>{3, 7, 13}));
  // Here the text itself ends the number, with no delimiter after it.
  EXPECT_EQ(parse(" 42")->root().end()->column, 3u);
}

TEST(Document, MadeFromAValueHasTheSameTreeWithoutPlaces) {
  const Value v = {{"z", {1, -2, 3.5}}, {"a", "text"}, {"n", nullptr}};
  const Document d = Document::of(v);
  EXPECT_FALSE(d.root().end());
  EXPECT_EQ(d.root().find("z")->size(), 3u);
  std::vector<Kind> kinds;
  for (const Node::Member m : d.root().find("z")->children()) kinds.push_back(m.value.kind());
  // Both 1 and -2 are int literals, so the sign decides the kind, not the C++ type.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Unsigned, Kind::Signed, Kind::Float}));
  // equal compares integers by value across the signed and unsigned kinds, but a float turned into
  // an integer would fail.
  EXPECT_TRUE(equal(d.value(), v));
}

}  // namespace
}  // namespace qel_core::json
