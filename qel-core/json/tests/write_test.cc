#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "jq.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/utf8.h"

namespace qel_core::json {
namespace {

using testing::jq;

TEST(Writers, CompactRepliesSortKeysAtEveryDepth) {
  Value v = Value::object();
  v["status"] = "ok";
  v["blocked"] = false;
  v["frames"] = {{"z", 1}, {"a", Value::array()}, {"m", Value::object()}};
  EXPECT_EQ(write_compact(v), R"({"blocked":false,"frames":{"a":[],"m":{},"z":1},"status":"ok"})");
}

TEST(Writers, ReplaceTextThatIsNotUtf8WithoutThrowing) {
  const Value v = {{"error", std::string("bad \xFF\xC3 byte")}};
  EXPECT_EQ(write_compact(v), "{\"error\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD byte\"}");
  EXPECT_EQ(write_pretty(v), "{\n  \"error\": \"bad \xEF\xBF\xBD\xEF\xBF\xBD byte\"\n}");
}

TEST(Writers, PrettyFormsKeepTheirKeyOrder) {
  OrderedValue settings = OrderedValue::object();
  settings["master_volume"] = 80;
  settings["presentation"] = {{"scale", "Fit"}, {"filter", "Nearest"}};
  settings["app_bindings"] = OrderedValue::object();
  settings["list"] = OrderedValue::array();
  settings["pair"] = {1, "two"};
  EXPECT_EQ(write_pretty(settings),
            "{\n"
            "  \"master_volume\": 80,\n"
            "  \"presentation\": {\n"
            "    \"scale\": \"Fit\",\n"
            "    \"filter\": \"Nearest\"\n"
            "  },\n"
            "  \"app_bindings\": {},\n"
            "  \"list\": [],\n"
            "  \"pair\": [\n"
            "    1,\n"
            "    \"two\"\n"
            "  ]\n"
            "}");
  const Value sorted = {{"zeta", 1}, {"alpha", {{"b", 2}, {"a", 3}}}};
  EXPECT_EQ(write_pretty(sorted),
            "{\n  \"alpha\": {\n    \"a\": 3,\n    \"b\": 2\n  },\n  \"zeta\": 1\n}");
}

TEST(Writers, AFloatIsWrittenInItsShortest32BitForm) {
  EXPECT_EQ(write_compact(f32(28.648f)), "28.648");
  EXPECT_EQ(write_compact(f32(0.1f)), "0.1");
  EXPECT_EQ(write_compact(f32(1.0f)), "1.0");
  EXPECT_EQ(write_compact(f32(-3.4028235e38f)), "-3.4028235e+38");
  EXPECT_EQ(write_compact(f32(1.0f / 0.0f)), "null");
  // Whole numbers, on either side of the 2^24 at which floats stop holding every integer.
  EXPECT_EQ(write_compact(f32(-300.0f)), "-300.0");
  EXPECT_EQ(write_compact(f32(-0.0f)), "-0.0");
  EXPECT_EQ(write_compact(f32(16777215.0f)), "16777215.0");
  EXPECT_EQ(write_compact(f32(16777216.0f)), "16777216.0");
  EXPECT_EQ(write_compact(f32(1e30f)), "1e+30");
  // Read back as a 32-bit float, it is the float written.
  EXPECT_EQ(*read_f32(parse("28.648")->root()), 28.648f);
}

TEST(Writers, AFloatIsTheDoubleItsShortestTextReadsAs) {
  // Floats of every magnitude and sign, their bit patterns drawn at random.
  std::mt19937 random(11);
  for (int k = 0; k < 20000; ++k) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    char text[32];
    const auto made = std::to_chars(text, text + sizeof text, value);
    double read = 0;
    std::from_chars(text, made.ptr, read);
    const Value written = f32(value);
    ASSERT_TRUE(written.is_number_float()) << value;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*written.get_ptr<const double*>()),
              std::bit_cast<std::uint64_t>(read))
        << std::string_view(text, made.ptr);
  }
}

// The shortest digits that read back, in the library's layout: a point from 1e-4 up to below
// 1e15, an exponent of at least two digits otherwise.
TEST(Writers, ADoubleIsWrittenInItsShortestDigits) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {28.648, "28.648"},
      {100.0, "100.0"},
      {123456789012345.0, "123456789012345.0"},
      {999999999999999.9, "999999999999999.9"},
      {1e15, "1e+15"},
      {1.5e16, "1.5e+16"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e-5, "1e-05"},
      {-1.25e-7, "-1.25e-07"},
      {1e100, "1e+100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      // Where a 17-digit text also reads back, 16 digits are written.
      {44894639494472384.0, "4.489463949447238e+16"},
      // Of two equally short texts, the one nearer the value.
      {1006285874.8007812, "1006285874.8007812"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(write_compact(Value(c.value)), c.text) << c.text;
}

class DoubleSeeds : public ::testing::TestWithParam<std::uint64_t> {};

// The significant digits of a written number: its mantissa's digits but leading and trailing
// zeros.
std::size_t significant_digits(std::string_view text) {
  std::string digits;
  for (const char c : text.substr(0, text.find('e'))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? 0 : digits.find_last_not_of('0') - first + 1;
}

// Any finite double, read back, is the same double, and with one digit fewer (the nearest such
// text, from printf) it would not be.
TEST_P(DoubleSeeds, ADoubleReadsBackAndNoShorterTextWould) {
  std::mt19937_64 random(GetParam());
  for (int k = 0; k < 20000; ++k) {
    const double value =
        k % 2 ? std::bit_cast<double>(random())
              : static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    if (!std::isfinite(value)) continue;
    const std::string text = write_compact(Value(value));
    const auto read = parse_value(text);
    ASSERT_TRUE(read && read->is_number_float()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*read->get_ptr<const double*>()),
              std::bit_cast<std::uint64_t>(value))
        << text;
    const std::size_t digits = significant_digits(text);
    if (digits <= 1) continue;
    char shorter[40];
    std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits - 2), value);
    ASSERT_NE(std::bit_cast<std::uint64_t>(std::strtod(shorter, nullptr)),
              std::bit_cast<std::uint64_t>(value))
        << text << " and " << shorter;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixed, DoubleSeeds, ::testing::Values(1, 2, 3, 5, 8));

// Escapes: a quote, a backslash and the control characters, the short forms where JSON has them;
// every whole UTF-8 sequence as it is, those beyond the first plane too; each byte that starts no
// whole sequence as one U+FFFD.
TEST(Writers, StringsEscapeControlsAndMendBrokenUtf8ByteByByte) {
  const std::string kMend = "\xEF\xBF\xBD";
  struct Case {
    std::string text, written;
  };
  const std::vector<Case> cases = {
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1F", 3), R"("\u0000\u0001\u001f")"},
      {"\x7F", "\"\x7F\""},
      {"\xC3\xA9\xE2\x82\xAC", "\"\xC3\xA9\xE2\x82\xAC\""},
      {"\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", "\"\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\""},
      {"\xFF", "\"" + kMend + "\""},
      {"\xE2\x82"
       "A",
       "\"" + kMend + kMend + "A\""},                                     // a sequence cut short
      {"\xF0\x9F\x98", "\"" + kMend + kMend + kMend + "\""},              // cut short by the end
      {"\xC0\xAF", "\"" + kMend + kMend + "\""},                          // an overlong form
      {"\xED\xA0\x80", "\"" + kMend + kMend + kMend + "\""},              // a surrogate
      {"\xF4\x90\x80\x80", "\"" + kMend + kMend + kMend + kMend + "\""},  // above U+10FFFF
      {"\x80\n", "\"" + kMend + "\\n\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_compact(Value(c.text)), c.written) << c.written;
    // What is written reads back as the text, mended.
    const auto read = parse_value(c.written);
    ASSERT_TRUE(read && read->is_string()) << c.written;
    EXPECT_EQ(*read->get_ptr<const std::string*>(), replace_invalid_utf8(c.text)) << c.written;
  }
  // A character beyond the first plane given as its two escapes is written as its UTF-8.
  EXPECT_EQ(write_compact(*parse_value(R"("\ud83d\ude00")")), "\"\xF0\x9F\x98\x80\"");
}

TEST(Equality, AnIntegerNeverEqualsAFloat) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"1", "1.0", false},
      {"1", "1", true},
      {"-1", "-1", true},
      {"1.5", "1.5", true},
      {"[1, {\"a\": 2}]", "[1, {\"a\": 2.0}]", false},
      {"[1, {\"a\": 2}]", "[1, {\"a\": 2}]", true},
      {"{\"a\": 1}", "{\"b\": 1}", false},
      {"\"1\"", "1", false},
      {"null", "null", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal(*parse_value(c.a), *parse_value(c.b)), c.equal) << c.a << " " << c.b;
  }
  EXPECT_TRUE(equal(Value(5), *parse_value("5")));  // signed and unsigned storage alike
}

TEST(Writers, JqReadsWhatTheyWriteAndSortsTheGenericFormToTheCompactOne) {
  const Value mixed = *parse_value(R"({"zeta": [1, -2, 28.648, "t\u00e9xt \"q\" \\ \n"],
      "alpha": {"b": null, "a": true, "c": {}}, "m": [], "n": {"y": [[]], "x": 0.5}})");
  const std::string pretty = write_pretty(mixed);
  EXPECT_EQ(jq("-S -c .", pretty), write_compact(mixed));
  EXPECT_EQ(jq("-c .", write_compact(mixed)), write_compact(mixed));
  OrderedValue settings = OrderedValue::object();
  settings["b"] = {{"z", 1}, {"a", OrderedValue::array()}};
  settings["a"] = "x";
  EXPECT_EQ(jq("-c .", write_pretty(settings)), R"({"b":{"z":1,"a":[]},"a":"x"})");
  EXPECT_EQ(write_compact(generic(settings)), R"({"a":"x","b":{"a":[],"z":1}})");
  EXPECT_EQ(jq("-S -c .", write_pretty(generic(settings))), write_compact(generic(settings)));
}

TEST(Diagnostics, OneLineForms) {
  EXPECT_EQ(diagnostic::record("Presentation", {{"scale", "Fit"},
                                                {"filter", "Nearest"},
                                                {"show_fps", "false"},
                                                {"fullscreen", "false"}}),
            "Presentation { scale: Fit, filter: Nearest, show_fps: false, fullscreen: false }");
  EXPECT_EQ(diagnostic::record("Unit", {}), "Unit");
  EXPECT_EQ(diagnostic::variant("Fixed", "10"), "Fixed(10)");
  const std::vector<std::string> names = {diagnostic::quoted("Back"), diagnostic::quoted("South")};
  EXPECT_EQ(diagnostic::list(names), R"(["Back", "South"])");
  EXPECT_EQ(diagnostic::list({}), "[]");
  const std::vector<std::pair<std::string, std::string>> entries = {{"Rewind", "1"}, {"Save", "2"}};
  EXPECT_EQ(diagnostic::map(entries), "{Rewind: 1, Save: 2}");
  EXPECT_EQ(diagnostic::quoted("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u{1}\"");
  EXPECT_EQ(diagnostic::number(28.648f), "28.648");
  EXPECT_EQ(diagnostic::number(2.0), "2.0");
  EXPECT_EQ(diagnostic::number(1e21), "1e21");
  EXPECT_EQ(diagnostic::number(1.5e-7), "1.5e-7");
}

}  // namespace
}  // namespace qel_core::json
