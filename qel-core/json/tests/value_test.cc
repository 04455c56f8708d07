// The layer's own values against the JSON library they replaced: the same text from the same
// value, the same equality, the same shape from the same brace list.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <utility>

#include "qel_core/json/json.h"
#include "qel_core/memory/utf8.h"

namespace qel_core::json {
namespace {

template <class V>
std::string library_text(const V& v, int indent) {
  // An indent of -1 gives the compact form. The false leaves UTF-8 unescaped, as the layer's
  // writer does, and the replace handler keeps broken UTF-8 from throwing.
  return v.dump(indent, ' ', false, V::error_handler_t::replace);
}

// Strings that reach every branch of the writer: plain text, escapes, controls, UTF-8 and bytes
// that are no UTF-8.
std::string random_text(std::mt19937_64& random) {
  static constexpr const char* kPieces[] = {"a",
                                            "key",
                                            " ",
                                            "\"",
                                            "\\",
                                            "\n",
                                            "\t",
                                            "\r",
                                            "\b",
                                            "\f",
                                            "\x01",
                                            "\x1F",
                                            "\x7F",
                                            "\xC3\xA9",
                                            "\xE2\x82\xAC",
                                            "\xF0\x9F\x98\x80",
                                            "\xFF",
                                            "\xC3",
                                            "\xE2\x82",
                                            "\xED\xA0\x80",
                                            "/",
                                            "\0"};
  std::string out;
  const int pieces = static_cast<int>(random() % 6);
  for (int k = 0; k < pieces; k++) {
    const std::size_t which = random() % std::size(kPieces);
    // The last piece is a NUL byte, which a std::string built from a C pointer would take for the
    // end and drop, so it is made by length instead.
    out += which + 1 == std::size(kPieces) ? std::string(1, '\0') : std::string(kPieces[which]);
  }
  return out;
}

// The families whose shortest digits the library's own writer finds too: whole numbers, short
// decimals, powers of ten and the values written as null. Floats' and random bit patterns'
// digits are held to the shortest that reads back in write_test.cc.
double random_double(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0:
      return static_cast<double>(static_cast<std::int32_t>(random()));  // whole numbers
    case 1:
      return static_cast<double>(random() % 100000) / 1000.0;  // short decimals
    case 2:
      // The cast to int comes before the subtraction, which would wrap around in unsigned
      // arithmetic. The exponents run from -30 to 29.
      return std::pow(10.0, static_cast<int>(random() % 60) - 30);  // both notations' edges
    default:
      return random() % 2 ? -0.0 : std::numeric_limits<double>::infinity();
  }
}

// One random value built in both forms by the same steps.
template <class V, class L>
void grow(std::mt19937_64& random, int depth, V& ours, L& theirs) {
  // From depth 4 on the draw is out of 7 instead of 9, which leaves out arrays and objects and so
  // ends the recursion.
  const int choice = static_cast<int>(random() % (depth < 4 ? 9 : 7));
  switch (choice) {
    case 0:
      ours = nullptr;
      theirs = nullptr;
      return;
    case 1:
      ours = random() % 2 == 0;
      // The bool is read back from the first value instead of drawn again; a second draw could
      // differ and would shift all that follows.
      theirs = *ours.template get_ptr<const bool*>();
      return;
    case 2: {
      const auto i = static_cast<std::int64_t>(random());
      ours = i;
      theirs = i;
      return;
    }
    case 3: {
      // The shift of 0 to 63 bits spreads the numbers over all magnitudes; unshifted draws would
      // nearly all be huge.
      const std::uint64_t u = random() >> (random() % 64);
      ours = u;
      theirs = u;
      return;
    }
    case 4:
    case 5: {
      const double d = random_double(random);
      ours = d;
      theirs = d;
      return;
    }
    case 6: {
      // The library writes broken UTF-8 its own way: it is given the text mended as the layer
      // mends it (each byte that starts no whole sequence one U+FFFD).
      const std::string s = random_text(random);
      ours = s;
      theirs = replace_invalid_utf8(s);
      return;
    }
    case 7: {
      // Made an array before any element is pushed, so that a count of zero leaves [] on both
      // sides and not null.
      ours = V::array();
      theirs = L::array();
      const int n = static_cast<int>(random() % 5);
      for (int k = 0; k < n; k++) {
        V o;
        L t;
        grow(random, depth + 1, o, t);
        ours.push_back(std::move(o));
        theirs.push_back(std::move(t));
      }
      return;
    }
    default: {
      ours = V::object();
      theirs = L::object();
      const int n = static_cast<int>(random() % 5);
      for (int k = 0; k < n; k++) {
        // Keys mended first: mending could merge two keys or change their order.
        const std::string key = replace_invalid_utf8(random_text(random));
        V o;
        L t;
        grow(random, depth + 1, o, t);
        // The same key can be drawn twice, most easily the empty one. Both sides then overwrite
        // the member, and in the ordered form it must keep its first place.
        ours[key] = std::move(o);
        theirs[key] = std::move(t);
      }
      return;
    }
  }
}

class Seeds : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(Seeds, EveryValueIsWrittenAsTheLibraryWroteIt) {
  // The engine's sequence is fixed by its seed, so a failure comes back on each run, and the k
  // printed with it tells which round it was.
  std::mt19937_64 random(GetParam());
  for (int k = 0; k < 400; k++) {
    Value ours;
    nlohmann::json theirs;
    grow(random, 0, ours, theirs);
    ASSERT_EQ(write_compact(ours), library_text(theirs, -1)) << k;
    ASSERT_EQ(write_pretty(ours), library_text(theirs, 2)) << k;

    // Drawn from the same engine as the sorted pair, so swapping or dropping a call to grow
    // changes all later values for that seed.
    OrderedValue ordered;
    nlohmann::ordered_json kept;
    grow(random, 0, ordered, kept);
    ASSERT_EQ(write_compact(ordered), library_text(kept, -1)) << k;
    ASSERT_EQ(write_pretty(ordered), library_text(kept, 2)) << k;
  }
}

TEST_P(Seeds, ValuesAreEqualWhenTheLibrarySaidSo) {
  std::mt19937_64 random(GetParam());
  const auto number = [&](Value& ours, nlohmann::json& theirs) {
    // Just five whole numbers, -2 to 2, so that two separate draws often meet with the same number
    // in different storage, such as a signed 1, an unsigned 1 and 1.0.
    const std::int64_t small = static_cast<std::int64_t>(random() % 5) - 2;
    switch (random() % 4) {
      case 0:
        ours = small;
        theirs = small;
        break;
      case 1:
        // The sign is dropped first: -2 cast as it is would become a number near 2^64.
        ours = static_cast<std::uint64_t>(small < 0 ? -small : small);
        theirs = static_cast<std::uint64_t>(small < 0 ? -small : small);
        break;
      case 2:
        ours = static_cast<double>(small);
        theirs = static_cast<double>(small);
        break;
      default:
        ours = static_cast<double>(small) + 0.5;
        theirs = static_cast<double>(small) + 0.5;
    }
  };
  for (int k = 0; k < 2000; k++) {
    Value a, b;
    nlohmann::json x, y;
    if (random() % 3 == 0) {
      // Starting at depth 3 allows one level of array or object, whose members are then scalars.
      grow(random, 3, a, x);
      grow(random, 3, b, y);
    } else {
      number(a, x);
      number(b, y);
    }
    // This is the == operator, for which the library counts 1 and 1.0 as equal. The function
    // equal, tested in write_test.cc, tells them apart.
    ASSERT_EQ(a == b, x == y) << write_compact(a) << " " << write_compact(b);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixed, Seeds, ::testing::Values(1, 2, 3, 5, 8, 13, 21, 34));

TEST(Values, BraceListsTakeTheLibrarysShape) {
// The macro is variadic because braces do not shield commas from the preprocessor. The list is
// pasted right behind each type name, so all four types are built from the very same tokens, and
// the last line has no semicolon because the caller writes it.
#define SAME(...)                                                                           \
  EXPECT_EQ(write_compact(Value __VA_ARGS__), library_text(nlohmann::json __VA_ARGS__, -1)) \
      << #__VA_ARGS__;                                                                      \
  EXPECT_EQ(write_compact(OrderedValue __VA_ARGS__),                                        \
            library_text(nlohmann::ordered_json __VA_ARGS__, -1))                           \
      << #__VA_ARGS__
  // A list becomes an object when each of its elements is a pair that starts with a string. The
  // lines below break that rule one way at a time: bare elements, one element that is no pair,
  // three items in place of two, and a number as the key.
  SAME({{"b", 1}, {"a", 2}});
  SAME({{"b", 1}, {"a", 2}, {"b", 3}});
  SAME({"a", 1});
  SAME({{"a", 1}, 2});
  SAME({{"a", 1, 2}});
  SAME({{1, "a"}});
  SAME({{"a", {{"b", {1, 2}}}}});
  SAME({});
  SAME({1});
  SAME({nullptr, true, -1, 2u, 1.5, "x"});
  // The extra parentheses end up in the expansion, so this is a constructor call that is given a
  // brace list, where the lines above initialize with the braces themselves.
  SAME(({{"a", 1}}));
#undef SAME
  EXPECT_EQ(write_compact(Value::array({{"a", 1}})),
            library_text(nlohmann::json::array({{"a", 1}}), -1));
  EXPECT_EQ(write_compact(Value::object()), "{}");
  EXPECT_EQ(write_compact(Value::array()), "[]");
  EXPECT_EQ(write_compact(Value(std::vector<int>{1, 2})), "[1,2]");
  EXPECT_EQ(write_compact(Value(std::map<std::string, int>{{"b", 2}, {"a", 1}})),
            R"({"a":1,"b":2})");
}

TEST(Values, BuildersGrowNullAndKeepOrder) {
  Value v;
  v["z"] = 1;
  v["a"]["b"] = "x";
  EXPECT_EQ(write_compact(v), R"({"a":{"b":"x"},"z":1})");
  OrderedValue o;
  o["z"] = 1;
  o["a"] = 2;
  // Assigning to a key that exists changes the value but not its place, so "z" stays ahead of "a".
  o["z"] = 3;
  EXPECT_EQ(write_compact(o), R"({"z":3,"a":2})");
  EXPECT_TRUE(o.emplace("q", 4).second);
  // Unlike assignment, emplace leaves an existing member as it was: "z" is still 3 in the text
  // below.
  EXPECT_FALSE(o.emplace("z", 5).second);
  EXPECT_EQ(o.erase("a"), 1u);
  EXPECT_EQ(o.erase("a"), 0u);
  EXPECT_EQ(write_compact(o), R"({"z":3,"q":4})");

  Value list;
  // Indexing a null with a number makes it an array, and the places before the index, 0 and 1, are
  // filled with null.
  list[2] = true;
  list.push_back("end");
  list.emplace_back(7);
  EXPECT_EQ(write_compact(list), R"([null,null,true,"end",7])");
  list.erase(std::size_t{0});
  EXPECT_EQ(list.front(), nullptr);
  EXPECT_EQ(list.back(), 7);

  Value merged = {{"a", 1}, {"b", 2}};
  merged.update({{"b", 3}, {"c", 4}});
  EXPECT_EQ(write_compact(merged), R"({"a":1,"b":3,"c":4})");
}

// At an array's end: a write one past the last element grows it by one, a read there is null
// and leaves it alone.
TEST(Values, BuildersAtAnArraysEnd) {
  Value list = {1, 2, 3};
  // The const reference selects the reading form of the index operator, which does not grow the
  // array; it looks at the same list, so later changes show through it.
  const Value& look = list;
  EXPECT_TRUE(look[3].is_null());
  EXPECT_EQ(look[std::size_t{2}], 3);
  EXPECT_EQ(list.size(), 3u);
  list[3] = "x";
  EXPECT_EQ(write_compact(list), R"([1,2,3,"x"])");
  // Index 3 exists by now, so this replaces "x" and the size stays at 4.
  list[std::size_t{3}] = 4;
  EXPECT_EQ(write_compact(list), "[1,2,3,4]");
  Value empty = Value::array();
  EXPECT_TRUE(static_cast<const Value&>(empty)[0].is_null());
  empty[0] = true;
  EXPECT_EQ(write_compact(empty), "[true]");
  // The place of an element erased from the end is past the end: nothing is read there.
  list.erase(std::size_t{3});
  EXPECT_TRUE(look[3].is_null());
  EXPECT_EQ(write_compact(list), "[1,2,3]");
}

TEST(Values, TheOtherKeyOrderKeepsTheValue) {
  const OrderedValue ordered = {{"b", 1}, {"a", {1, "x", {{"d", nullptr}, {"c", true}}}}};
  // Conversion sorts the keys at every depth, including those of the object inside the array.
  const Value sorted = ordered;
  EXPECT_EQ(write_compact(sorted), R"({"a":[1,"x",{"c":true,"d":null}],"b":1})");
  EXPECT_EQ(write_compact(generic(ordered)), write_compact(sorted));
  // Going back to the ordered form keeps the sorted order; the order first given is not recovered.
  EXPECT_EQ(write_compact(OrderedValue(sorted)), write_compact(sorted));
  const OrderedValue scalar = f32(1.5f);
  EXPECT_EQ(write_compact(scalar), "1.5");
  EXPECT_EQ(write_compact(OrderedValue(Value(-2))), "-2");
}

TEST(Values, AChildMovedIntoItsParentIsKept) {
  Value v = {{"inner", {{"x", 1}}}, {"other", 2}};
  // The source lives inside the storage that the assignment gives up, so the child must be taken
  // out before the old contents are destroyed. The copy from w below has the same need.
  v = std::move(v["inner"]);
  EXPECT_EQ(write_compact(v), R"({"x":1})");
  Value w = {{"inner", {1, 2}}};
  w = w["inner"];
  EXPECT_EQ(write_compact(w), "[1,2]");
}

TEST(Values, LookingNeverChangesAValue) {
  const Value v = {{"a", {1, 2}}};
  EXPECT_TRUE(v["missing"].is_null());
  EXPECT_TRUE(v["a"][5].is_null());
  // A numeric index on an object reads as null, as a missing key does.
  EXPECT_TRUE(v[0].is_null());
  EXPECT_EQ(v.find("missing"), v.end());
  EXPECT_EQ(v.find("a")->size(), 2u);
  EXPECT_FALSE(Value(3).contains("a"));
  EXPECT_EQ(write_compact(v), R"({"a":[1,2]})");
}

TEST(Values, IterationAndItemsFollowTheKeys) {
  OrderedValue o = {{"b", 1}, {"a", 2}};
  std::string seen;
  for (const auto& [key, member] : o.items()) seen += key + "=" + write_compact(member) + ";";
  EXPECT_EQ(seen, "b=1;a=2;");
  for (auto& member : o) member = 0;
  EXPECT_EQ(write_compact(o), R"({"b":0,"a":0})");
  int count = 0;
  // Iterating a scalar visits the scalar itself once, and null has nothing to visit. The 100 in
  // the next loop makes an unwanted pass show in the count.
  for (const Value& element : Value(5)) count += element == 5;
  for ([[maybe_unused]] const Value& element : Value()) count += 100;
  EXPECT_EQ(count, 1);
}

// Every kind counts and empties as the library's does: null has nothing, any other primitive
// counts one, and clearing keeps the kind.
TEST(Values, SizeAndClearAreTheLibrarysForEveryKind) {
  // 7 and -7 are both listed because they are stored differently, unsigned and signed, and
  // clearing has to bring each to 0.
  for (const char* text : {"null", "true", "false", "7", "-7", "1.5", R"("ab")", R"("")", "[1,[2]]",
                           "[]", R"({"a":1,"b":{}})", "{}"}) {
    SCOPED_TRACE(text);
    Value v = parse_value(text).value();
    nlohmann::json library = nlohmann::json::parse(text);
    EXPECT_EQ(v.size(), library.size());
    EXPECT_EQ(v.empty(), library.empty());
    v.clear();
    library.clear();
    EXPECT_EQ(write_compact(v), library_text(library, -1));
    EXPECT_EQ(v.size(), library.size());
  }
}

TEST(Values, PayloadsAreReachedByTheirOwnTypesOnly) {
  // The storage kind decides, not the number: an int64 1 is stored signed, while a parsed 1 is
  // stored unsigned, and asking for the other kind gives a null pointer and no conversion.
  const Value signed_one = std::int64_t{1};
  const Value parsed_one = parse_value("1").value();
  EXPECT_NE(signed_one.get_ptr<const std::int64_t*>(), nullptr);
  EXPECT_EQ(signed_one.get_ptr<const std::uint64_t*>(), nullptr);
  EXPECT_NE(parsed_one.get_ptr<const std::uint64_t*>(), nullptr);
  EXPECT_EQ(parse_value("-1").value().get_ptr<const std::uint64_t*>(), nullptr);
  EXPECT_EQ(Value("x").get_ptr<const double*>(), nullptr);
  EXPECT_EQ(*Value("x").get_ptr<const std::string*>(), "x");
}

TEST(ValuesDeathTest, ABuilderOnTheWrongKindEndsTheProgram) {
  // The death test runs the statement in a child process and looks for "misused" in what it prints
  // to standard error, so this word in the layer's message is part of the check.
  EXPECT_DEATH(Value("x").push_back(1), "misused");
  EXPECT_DEATH(Value(1)["key"] = 2, "misused");
  // The outer parentheses keep the comma in the list from splitting the macro's arguments. Index 2
  // is the first one out of range for two elements.
  EXPECT_DEATH((Value{1, 2}).erase(std::size_t{2}), "misused") << "one past the end";
}

}  // namespace
}  // namespace qel_core::json
