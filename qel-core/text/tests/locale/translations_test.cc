/*
 * Checks how translation files become two maps keyed by 64-bit hashes, one for plain texts and one
 * for texts at a place, and how those maps survive their binary form. Lines built by key_line go
 * through read, which wraps them as a single file, and the tests compare the encoded bytes or the
 * exact error message. The hash functions are tested against values worked out by hand. The last
 * tests cover the language codes and the JSON form of a language.
 */
#include "qel_core/text/locale/translations.h"

#include <gtest/gtest.h>

#include "qel_core/text/locale/language.h"
#include "qel_core/text/locale/language_json.h"

namespace {

namespace locale = qel_core::locale;
using locale::Added;
using locale::TextFile;

// One key is in lower case and the other in upper case, since the parser accepts both.
constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kOther = "FEDCBA9876543210";

// The fixed file name is why the expected messages begin with menus.txt. No added letters are
// passed, so a text may use only characters that already have a code.
std::expected<locale::Translations, std::string> read(std::string_view text) {
  const TextFile files[] = {{"menus.txt", text}};
  return locale::parse(files, Added{});
}

// Single spaces part the three fields. An empty label therefore gives a line that begins with a
// space.
std::string key_line(const char* where, const std::string& hash, const char* translation) {
  return std::string(where) + " " + hash + " " + translation;
}

TEST(Translations, LinesGivePlainAndPlaceKeys) {
  // Five lines: one ending in CR LF, one of spaces only, one without a label, one place entry and
  // one with a hash but no translation. The line of spaces adds no entry.
  const std::string text = key_line("md001-0001", kKey, "Yes  {n}no") + "\r\n" + "   \n" +
                           key_line("", kOther, "x") + "\n" +
                           key_line("f001-0002", std::string(kKey) + "@" + kOther, "There") + "\n" +
                           "s000-0000 1111111111111111\n";
  const auto read_back = read(text);
  ASSERT_TRUE(read_back) << read_back.error();
  ASSERT_EQ(read_back->texts.size(), 3u);
  ASSERT_EQ(read_back->entries.size(), 1u);
  const auto& yes = read_back->texts.at(0x0123456789ABCDEF);
  // Both spaces before {n} are kept as 0x10 and {n} becomes 1. The carriage return leaves no byte,
  // and a zero closes the text.
  EXPECT_EQ(yes.bytes,
            (std::vector<std::uint8_t>{0x38, 0x41, 0x4F, 0x10, 0x10, 0x01, 0x4A, 0x4B, 0}));
  EXPECT_EQ(yes.columns, 10u);
  EXPECT_EQ(yes.rows, 2u);
  // A line that begins with a space has an empty label.
  EXPECT_EQ(read_back->texts.at(0xFEDCBA9876543210).bytes, (std::vector<std::uint8_t>{0x54, 0}));
  // The place entry is stored under the hash after the @. The same number is also a plain key, and
  // the two maps do not clash. Five letters and the terminator make six bytes.
  EXPECT_EQ(read_back->entries.at(0xFEDCBA9876543210).bytes.size(), 6u);
  // One space only: an empty translation.
  EXPECT_EQ(read_back->texts.at(0x1111111111111111), (locale::Encoded{{0}, 0, 1}));
}

TEST(Translations, FailuresNameTheFileAndLine) {
  // Wrong in two ways, a short hash and a stray brace, so that the message shows which check comes
  // first.
  const std::string bad_key_and_markup = key_line("a", "123", "}");
  // Blank lines count towards the line number, and a tab does not separate fields. A key is split
  // at its first @, so a second @ is reported as part of the second half. Repeats are found by
  // value: abcdef and ABCDEF are the same hash, quoted as the later line spells it. Place entries
  // repeat when the halves after the @ agree, even if the halves before it differ.
  const std::pair<std::string, std::string> cases[] = {
      {"label", "menus.txt:1: not `<where> <hash> <translation>`"},
      {std::string("label\t") + kKey, "menus.txt:1: not `<where> <hash> <translation>`"},
      {"\n\nlabel " + std::string(kKey).substr(1) + " x",
       "menus.txt:3: \"123456789abcdef\" is not 16 hex digits"},
      {"label " + std::string(kKey) + "0 x",
       "menus.txt:1: \"0123456789abcdef0\" is not 16 hex digits"},
      {"label 0123456789abcdeg x", "menus.txt:1: \"0123456789abcdeg\" is not 16 hex digits"},
      {"label " + std::string(kKey) + "@" + kOther + "@" + kOther + " x",
       "menus.txt:1: \"FEDCBA9876543210@FEDCBA9876543210\" is not 16 hex digits"},
      {"label 12@" + std::string(kOther) + " x", "menus.txt:1: \"12\" is not 16 hex digits"},
      // The translation is encoded before the key is read.
      {bad_key_and_markup, "menus.txt:1: a } without its {"},
      {key_line("a", kKey, "x") + "\n" + key_line("b", "0123456789ABCDEF", "y"),
       "menus.txt:2: hash 0123456789ABCDEF again"},
      {key_line("a", std::string(kKey) + "@" + kOther, "x") + "\n" +
           key_line("b", std::string(kOther) + "@" + kOther, "y"),
       "menus.txt:2: entry FEDCBA9876543210@FEDCBA9876543210 again"},
      {key_line("a", kKey, "x\t"), "menus.txt:1: no glyph for '\\t'"},
  };
  for (const auto& [text, message] : cases) {
    const auto read_back = read(text);
    // Stops before error() is called on a result that holds a value, which is undefined.
    ASSERT_FALSE(read_back) << text;
    EXPECT_EQ(read_back.error(), message);
  }
}

TEST(Translations, MapsAreSharedAcrossTheLanguagesFiles) {
  const std::string first = key_line("a", kKey, "x");
  const std::string place = key_line("b", std::string(kOther) + "@" + kKey, "y");
  // The same hash is plain in one file and the place half in the other, and both are kept.
  const TextFile apart[] = {{"system.txt", first}, {"field-7.txt", place}};
  const auto read_back = locale::parse(apart, Added{});
  ASSERT_TRUE(read_back) << read_back.error();
  EXPECT_TRUE(read_back->texts.contains(0x0123456789ABCDEF));
  EXPECT_TRUE(read_back->entries.contains(0x0123456789ABCDEF));
  const std::string later = "\n" + first;
  const TextFile twice[] = {{"system.txt", first}, {"world.txt", later}};
  const auto refused = locale::parse(twice, Added{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "world.txt:2: hash 0123456789abcdef again");
}

TEST(Translations, KeysAreFnv1a64OfTheTextAndItsPlace) {
  // With no bytes the hash is the FNV offset basis.
  EXPECT_EQ(locale::fnv1a64({}), 0xCBF29CE484222325u);
  const std::uint8_t a[] = {0x20, 0};
  // One step by hand: (basis ^ 0x20) * prime, then (… ^ 0) * prime.
  std::uint64_t expected = (0xCBF29CE484222325u ^ 0x20) * 0x100000001B3u;
  expected *= 0x100000001B3u;
  EXPECT_EQ(locale::fnv1a64(a), expected);
  // place_key hashes the text's bytes followed by three 16-bit values, low byte first: 60 becomes
  // 3C 00.
  const std::uint8_t with_place[] = {0x20, 0, 3, 0, 0x3C, 0, 31, 0};
  EXPECT_EQ(locale::place_key(a, 3, 60, 31), locale::fnv1a64(with_place));
  // Values above 255 show the byte order: 0x1234 gives 34 12 and 0x100 gives 00 01.
  const std::uint8_t high[] = {0x20, 0, 0x34, 0x12, 0, 1, 0xFF, 0xFF};
  EXPECT_EQ(locale::place_key(a, 0x1234, 0x100, 0xFFFF), locale::fnv1a64(high));
}

// Each map is a count followed by its entries: key, byte length, bytes, columns, rows. Small
// numbers take one byte; 251 announces two little-endian bytes and 253 eight, so 300 is 251, 0x2C,
// 1, as 0x2C + 256 = 300.
TEST(Translations, TheCompactBinaryFormKeepsBothMapsInKeyOrder) {
  locale::Translations t;
  t.texts = {{2, {{0x20, 0}, 300, 1}}, {0x1'0000'0000, {{0}, 0, 1}}};
  t.entries = {{7, {{0x21, 0x01, 0}, 2, 2}}};
  qel_disc::varint::Writer out;
  locale::write_binary(out, t);
  const std::vector<std::uint8_t> wanted = {
      2,                                                // texts
      2,   2, 0x20, 0, 251, 0x2C, 1, 1,                 // key 2: two bytes, 300 columns, 1 row
      253, 0, 0,    0, 0,   1,    0, 0, 0, 1, 0, 0, 1,  // key 2^32
      1,                                                // entries
      7,   3, 0x21, 1, 0,   2,    2};
  EXPECT_EQ(out.out, wanted);
  qel_disc::varint::Reader in(out.out);
  EXPECT_EQ(locale::read_translations(in), t);
  // Nothing may be left over once both maps are read.
  EXPECT_TRUE(in.done());

  // Keys that do not ascend, and a text cut short, are refused.
  std::vector<std::uint8_t> swapped = {2, 5, 1, 0, 0, 1, 4, 1, 0, 0, 1, 0};
  qel_disc::varint::Reader unordered(swapped);
  EXPECT_EQ(locale::read_translations(unordered), std::nullopt);
  // Drops the last byte, which is the row count of the only place entry.
  const std::vector<std::uint8_t> cut(out.out.begin(), out.out.end() - 1);
  qel_disc::varint::Reader short_text(cut);
  EXPECT_EQ(locale::read_translations(short_text), std::nullopt);
}

TEST(Languages, CodesMatchExactly) {
  // Case and trailing spaces matter: a code has to match in full or there is no language.
  const std::pair<const char*, std::optional<locale::Language>> cases[] = {
      {"en", locale::Language::English},
      {"en-x-qm", locale::Language::Quillmark},
      {"pt-BR", locale::Language::BrazilianPortuguese},
      {"ja", locale::Language::Japanese},
      {"EN", std::nullopt},
      {"pt-br", std::nullopt},
      {"", std::nullopt},
      {"fr ", std::nullopt}};
  for (const auto& [code, language] : cases) EXPECT_EQ(locale::from_code(code), language) << code;
}

TEST(Languages, JsonFormIsTheValuesName) {
  namespace json = qel_core::json;
  EXPECT_EQ(json::write_compact(locale::language_json(locale::Language::BrazilianPortuguese)),
            "\"BrazilianPortuguese\"");
  // The second half is either the language to read or the beginning of the error message. An
  // object with the name as its key and null as its value is read like the plain string.
  const std::pair<const char*, std::variant<locale::Language, std::string>> cases[] = {
      {"\"Japanese\"", locale::Language::Japanese},
      {"{\"French\": null}", locale::Language::French},
      {"\"japanese\"",
       std::string("unknown variant `japanese`, expected one of `English`, `Quillmark`, "
                   "`BrazilianPortuguese`, `French`, `Italian`, `Spanish`, `Japanese` at line 1 "
                   "column 10")},
      {"3", std::string("invalid type: integer `3`, expected")},
  };
  for (const auto& [text, wanted] : cases) {
    const auto document = json::parse(text);
    ASSERT_TRUE(document);
    const auto read_back = locale::read_language(document->root());
    // Null when the case holds a message, which sends it to the failure branch.
    if (const auto* language = std::get_if<locale::Language>(&wanted)) {
      ASSERT_TRUE(read_back) << text;
      EXPECT_EQ(*read_back, *language);
    } else {
      ASSERT_FALSE(read_back) << text;
      // Only the beginning is compared, so the case for 3 need not spell out what was expected
      // instead.
      EXPECT_TRUE(read_back.error().message().starts_with(std::get<std::string>(wanted)))
          << read_back.error().message();
    }
  }
}

}  // namespace
