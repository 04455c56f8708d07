#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <random>
#include <string>

#include "jq.h"
#include "qel_core/json/json.h"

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
