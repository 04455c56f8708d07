// UTF-8's shortest forms written and read back, and what reading makes of malformed bytes.
#include "qel_core/memory/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qel_core {
namespace {

TEST(Utf8, EachCharacterIsWrittenInItsShortestFormAndReadBack) {
  const struct {
    char32_t character;
    std::string bytes;
  } cases[] = {
      {0x00, std::string("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    std::string written = "<";
    append_utf8(written, c.character);
    EXPECT_EQ(written, "<" + c.bytes);
    const Decoded read = decode_utf8(written, 1);
    EXPECT_EQ(read.character, c.character);
    EXPECT_EQ(read.length, c.bytes.size());
  }
}

TEST(Utf8, AMalformedSequenceReadsAsOneReplacementByteAndIsMendedSo) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string text;
    std::string mended;
  } cases[] = {
      {"\x80", r},                          // a continuation without a lead
      {"\xC1\xBF", r + r},                  // overlong
      {"\xE0\x9F\xBF", r + r + r},          // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF0\x9F\x98", r + r + r},          // cut short
      {"\xC3"
       "a",
       r + "a"},  // the next byte is read again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Decoded read = decode_utf8(c.text, 0);
    EXPECT_EQ(read.character, char32_t{0xFFFD});
    EXPECT_EQ(read.length, 1u);
    EXPECT_FALSE(valid_utf8(c.text));
    EXPECT_EQ(replace_invalid_utf8(c.text), c.mended);
  }
}

}  // namespace
}  // namespace qel_core
