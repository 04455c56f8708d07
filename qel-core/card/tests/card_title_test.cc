/*
 * Checks title decoding at two levels. Single pairs with lead bytes 0x81 to 0x84 are compared with
 * iconv's answer, where no value on both sides counts as agreement. Whole 64-byte titles are then
 * compared with expected text and the offset at which decoding stopped, if it did.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include "qel_core/card/card_file.h"

namespace qel_core::devices::card_file {
namespace {

// The system's code page 932 converter, the reference the table must agree with.
std::optional<char32_t> reference(std::uint8_t lead, std::uint8_t trail) {
  static iconv_t converter = iconv_open("UTF-32LE", "CP932");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  std::uint32_t out = 0;
  char* in_at = in;
  char* out_at = reinterpret_cast<char*>(&out);
  std::size_t in_left = 2, out_left = 4;
  // The converter is static and shared by all calls, so its state is reset here lest a failed pair
  // affect the next.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0) {
    return std::nullopt;
  }
  return static_cast<char32_t>(out);
}

TEST(CardTitle, SymbolRowsDecodeAsCodePage932) {
  int defined = 0;
  for (int lead = 0x81; lead <= 0x84; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const auto expected = reference(lead, trail);
      EXPECT_EQ(symbol_row_character(lead, trail), expected) << std::hex << lead << trail;
      defined += expected ? 1 : 0;
    }
  }
  // If the converter rejected everything, the loop could pass by comparing empty results, so a
  // minimum of real characters is required.
  EXPECT_GT(defined, 500);
}

// Takes at most 64 values; the zeros left after them end the title.
std::vector<std::uint8_t> title_bytes(std::initializer_list<int> bytes) {
  std::vector<std::uint8_t> title(64, 0);
  std::size_t i = 0;
  for (int b : bytes) title[i++] = static_cast<std::uint8_t>(b);
  return title;
}

// A stop offset is that of the lead byte, not the trail: 'A', 0x81, 0x7F stops at 1. Kanji pairs
// do not stop decoding but give one U+FFFD each.
TEST(CardTitle, Decoding) {
  struct Case {
    std::vector<std::uint8_t> title;
    std::string text;
    std::optional<std::size_t> stopped_at;
  };
  const Case cases[] = {
      {title_bytes({'A', ' ', '~'}), "A ~", std::nullopt},
      {title_bytes({0x82, 0xA0, 0x82, 0x60}), "\u3042\uFF21", std::nullopt},  // hiragana a, A
      {title_bytes({0xB1, 0xDF}), "\uFF71\uFF9F", std::nullopt},              // half-width kana
      {title_bytes({0x88, 0x9F, 'x'}), "\uFFFDx", std::nullopt},              // a kanji pair
      {title_bytes({0xE0, 0x40}), "\uFFFD", std::nullopt},
      {title_bytes({'A', 0x80, 'B'}), "A", 1},
      {title_bytes({'A', 0x81, 0x7F}), "A", 1},  // not a trail byte
      {title_bytes({'A', 0x81}), "A", 1},        // the pair runs into the NUL
      {title_bytes({0x81, 0xAD}), "", 0},        // undefined in the symbol rows
      {title_bytes({0x1F}), "", 0},
      {title_bytes({0xFD}), "", 0},
  };
  for (const auto& c : cases) {
    const Title title = decode_title(c.title);
    EXPECT_EQ(title.text, c.text);
    EXPECT_EQ(title.stopped_at, c.stopped_at);
  }
  // With no NUL in the field, only its length can end the pair begun at offset 63.
  std::vector<std::uint8_t> full(64, 'a');
  full[63] = 0x81;  // the pair's second byte lies past the title
  const Title cut = decode_title(full);
  EXPECT_EQ(cut.text, std::string(63, 'a'));
  EXPECT_EQ(cut.stopped_at, 63u);
}

}  // namespace
}  // namespace qel_core::devices::card_file
