/*
 * Checks how a translator's text becomes the game's bytes, and how text from outside is tidied
 * first. encode() takes a UTF-8 string with controls in braces and the Added letters from
 * two_letters(), and returns the bytes with the widest line in columns and the tallest page in
 * rows, or a message. Separate tests pin the column widths and the one-byte map it relies on. The
 * second half covers replace_invalid_utf8(), utf8_error() and trim_white_space(), which work on
 * plain strings.
 */
#include "qel_core/text/locale/encode.h"

#include <gtest/gtest.h>

#include "qel_core/memory/utf8.h"

namespace encode_test {
namespace {

using qel_core::locale::Added;
using qel_core::locale::encode;
using qel_core::locale::Encoded;
using Bytes = std::vector<std::uint8_t>;

// One narrow and one wide letter. Only codes listed in wide take 3 columns, so é measures 2 and
// the dash 3.
Added two_letters() {
  Added added;
  added.codes = {{U'é', 0xFF20}, {U'—', 0xFF21}};
  added.wide = {0xFF21};
  return added;
}

struct Case {
  const char* text;
  Bytes bytes;
  std::uint32_t columns;
  std::uint32_t rows;
};

TEST(Encode, TextsBecomeTheGamesCodesWithTheirMeasure) {
  // Columns are those of the widest line, rows those of the tallest page. In "Hi{n}there{p}Bye"
  // the line "there" gives 5 * 2 = 10 columns and the first page gives 2 rows. {n} becomes 1, {p}
  // becomes 2 and a final 0 is added. Hex braces put raw codes in, and {00FF} yields the single
  // byte FF. Controls can have a width too: {res 1 +2} counts 36, and the x after it brings the
  // line to 38. {wait 5} counts nothing.
  const Case cases[] = {
      {"", {0}, 0, 1},
      {"Hi{n}there{p}Bye",
       {0x27, 0x45, 0x01, 0x50, 0x44, 0x41, 0x4E, 0x41, 0x02, 0x21, 0x55, 0x41, 0x00},
       10,
       2},
      // An unclosed brace reads to the end of the text.
      {"A{n", {0x20, 0x01, 0}, 2, 2},
      {"{FF21}", {0xFF, 0x21, 0}, 3, 1},
      {"{FF20}", {0xFF, 0x20, 0}, 2, 1},
      {"{FE05}", {0xFE, 0x05, 0}, 3, 1},
      {"{00FF}", {0xFF, 0}, 3, 1},
      {"{8F}{16}", {0x8F, 0x16, 0}, 5, 1},
      {"{wait     5}", {0x0F, 0x00, 5, 0}, 0, 1},
      {"{res 1 +2}x", {0x0F, 0x03, 1, 2, 0x54, 0}, 38, 1},
      {"{item}{name 3}{num 0}{signed 9}{button 4}",
       {0x0F, 4, 0x0F, 5, 3, 0x0F, 9, 0, 0x0F, 0x0C, 9, 0x0F, 0x0F, 4, 0},
       94,
       1},
      {"é—", {0xFF, 0x20, 0xFF, 0x21, 0}, 5, 1},
      {"０→", {0x61, 0x72, 0}, 6, 1},
      // Pages of 3 and 2 lines: the tallest page and the widest line of either.
      {"a{n}b{n}c{p}dddd{n}e",
       {0x3D, 1, 0x3E, 1, 0x3F, 2, 0x40, 0x40, 0x40, 0x40, 1, 0x41, 0},
       8,
       3},
  };
  for (const Case& c : cases) {
    const auto encoded = encode(c.text, two_letters());
    // The streamed message is built only when the assertion fails, so error() is not asked of a
    // successful result.
    ASSERT_TRUE(encoded) << c.text << ": " << encoded.error();
    EXPECT_EQ(*encoded, (Encoded{c.bytes, c.columns, c.rows})) << c.text;
  }
}

TEST(Encode, FailuresAreNamed) {
  // Hex codes need capitals and no space, otherwise the braces are looked up as a control name.
  // Messages quote the braces as written. Operands are limited to one byte, 0 to 255. A malformed
  // byte is reported as U+FFFD, the character that takes its place.
  const std::pair<const char*, const char*> cases[] = {
      {"{ff21}", "unknown control {ff21}"},
      {"{FF 21}", "unknown control {FF 21}"},
      {"{wait}", "{wait} takes 1 operand(s)"},
      {"{n 1}", "{n 1} takes 0 operand(s)"},
      {"{wait 256}", "{wait 256}: \"256\" is not 0-255"},
      {"{wait -1}", "{wait -1}: \"-1\" is not 0-255"},
      {"{}", "empty braces"},
      {"{   }", "empty braces"},
      {"a}", "a } without its {"},
      {"\t", "no glyph for '\\t'"},
      {"ж", "no glyph for 'ж'"},
      {"\xFF", "no glyph for '\xEF\xBF\xBD'"},
  };
  for (const auto& [text, message] : cases) {
    const auto encoded = encode(text, two_letters());
    ASSERT_FALSE(encoded) << text;
    EXPECT_EQ(encoded.error(), message);
  }
}

TEST(Encode, AddedCodesHaveTheirWidths) {
  const Added added = two_letters();
  // The pairs sit on the borders: 0x10 and 0x60 are the ends of the narrow one-byte range, with
  // 0x0F and 0x61 just outside. 0xFFFE is narrow although it was not added, while 0xFFFF is wide.
  const std::pair<std::uint16_t, std::uint32_t> cases[] = {
      {0x10, 2},   {0x60, 2},   {0x0F, 3},   {0x61, 3},   {0xFF20, 2},
      {0xFF21, 3}, {0xFFFE, 2}, {0xFFFF, 3}, {0xFE05, 3}, {0x8140, 3}};
  for (const auto& [code, columns] : cases) EXPECT_EQ(added.columns(code), columns) << code;
}

TEST(Encode, TheOneByteMapFollowsTheFontsOrder) {
  using qel_core::locale::ONE_BYTE;
  // The entries fix where each run starts. Ten digits from 0x16 end at 0x1F, so A is 0x20; 26
  // capitals end at 0x39, so [ is 0x3A. The narrow part closes with ? at 0x60, and the full-width
  // digits begin at 0x61.
  const std::pair<char32_t, std::uint8_t> cases[] = {
      {U' ', 0x10},  {U'+', 0x11}, {U'0', 0x16}, {U'A', 0x20},  {U'[', 0x3A},
      {U'=', 0x3C},  {U'a', 0x3D}, {U'!', 0x57}, {U'"', 0x58},  {U'?', 0x60},
      {U'０', 0x61}, {U'※', 0x71}, {U'×', 0x7F}, {U'『', 0x84}, {U'「', 0x92}};
  for (const auto& [character, code] : cases) EXPECT_EQ(ONE_BYTE.find(character), code);
  // Characters without a code must give nullopt rather than a default code such as 0.
  EXPECT_EQ(ONE_BYTE.find(U'\0'), std::nullopt);
  EXPECT_EQ(ONE_BYTE.find(U'*'), std::nullopt);
  EXPECT_EQ(ONE_BYTE.find(U';'), std::nullopt);
}

}  // namespace
}  // namespace encode_test

namespace encode_test {
namespace {

struct OutsideText {
  std::string text;
  std::string kept;
  std::optional<std::string> error;
};

TEST(OutsideTexts, ValidUtf8IsKeptAndEachMalformedByteBecomesOneReplacement) {
  // U+FFFD in UTF-8, three bytes long, so a replacement can make the text longer.
  const std::string r = "\xEF\xBF\xBD";
  // The error names only the first bad byte, while kept has one replacement for each. A surrogate
  // of three bytes therefore becomes three replacements. The literal after \xFF is split because a
  // hex escape would otherwise take in the b. The text with a 0 inside needs its length of 3, or
  // the string would end at "a".
  const OutsideText cases[] = {
      {"", "", std::nullopt},
      {"plain \xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",
       "plain \xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", std::nullopt},
      {r, r, std::nullopt},  // U+FFFD written out is valid
      {"a\xFF"
       "b",
       "a" + r + "b", "invalid UTF-8 at byte 1"},
      {"\xC3", r, "invalid UTF-8 at byte 0"},  // cut short at the end
      {"\xE2\x80"
       "x",
       r + r + "x", "invalid UTF-8 at byte 0"},                         // cut short inside
      {"\xC0\xAF", r + r, "invalid UTF-8 at byte 0"},                   // overlong
      {"ok\xED\xA0\x80", "ok" + r + r + r, "invalid UTF-8 at byte 2"},  // a surrogate
      {std::string("a\0b", 3), std::string("a\0b", 3), std::nullopt},
  };
  for (const OutsideText& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qel_core::replace_invalid_utf8(c.text), c.kept);
    EXPECT_EQ(qel_core::locale::utf8_error(c.text), c.error);
  }
}

TEST(OutsideTexts, TrimmingTakesUnicodeWhiteSpaceFromBothEndsAndKeepsWhatIsNotUtf8) {
  // Unlike the replacement above, trimming leaves malformed bytes unchanged, and they also stop
  // it: in " \xFF " only the two spaces go.
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"  a b  ", "a b"},
      {"\xE3\x80\x80name\xC2\xA0", "name"},        // ideographic and no-break spaces
      {"\xE2\x80\x83x\xE2\x80\xA8", "x"},          // em space, line separator
      {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},  // an overlong space is no space
      {" \xFF ", "\xFF"},
      {"\xE2\x80", "\xE2\x80"},          // cut short
      {"\xE2\x80\x8B", "\xE2\x80\x8B"},  // zero width space is not white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qel_core::locale::trim_white_space(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace encode_test
