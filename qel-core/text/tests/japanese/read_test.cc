#include "qel_core/text/japanese/read.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "qel_core/text/japanese/media.h"

namespace qel_core::japanese::testing {
namespace {

kit::Bytes one_text_table(std::initializer_list<std::uint8_t> characters) {
  return release::text_table(std::vector<kit::Bytes>{text(characters)});
}

// The English release of one disc: a battle menu table, a default name and a movie.
kit::TessaluneDisc english_disc(std::uint8_t number) {
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  disc.disc_number(number);
  release::Release r;
  r.battle_menus[0] = one_text_table({0x41, static_cast<std::uint8_t>(0x30 + number)});
  r.movies = {{.sectors = 200, .seed = number}};
  release::add(disc, r);
  return disc;
}

kit::TessaluneDisc japanese_disc(std::uint8_t number, std::optional<kit::Bytes> font) {
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  disc.disc_number(number);
  release::Release r;
  r.font = std::move(font);
  r.battle_menus[0] = one_text_table({0x20, static_cast<std::uint8_t>(0x20 + number)});
  // Both Japanese movies carry the English disc 1 movie's pictures.
  r.movies = {{.sectors = 201, .seed = 1}};
  release::add(disc, r);
  return disc;
}

const kit::Bytes kFont = release::font(3, 4, 2);

struct Images {
  std::array<std::unique_ptr<MemorySource>, 2> english;
  std::array<std::unique_ptr<MemorySource>, 2> japanese;
  Sources english_sources() const { return {english[0].get(), english[1].get()}; }
  Sources japanese_sources() const { return {japanese[0].get(), japanese[1].get()}; }
  std::expected<Japanese, std::string> read() const {
    return japanese::read(english_sources(), japanese_sources());
  }
};

TEST(JapaneseReading, WithoutAJapaneseDiscThereIsNoFont) {
  Images images;
  images.english[0] = image_of(english_disc(1));
  EXPECT_EQ(images.read(), std::unexpected(std::string(kNoFont)));
}

TEST(JapaneseReading, JapaneseDiscTwoAlone) {
  Images images;
  images.english[0] = image_of(english_disc(1));
  images.english[1] = image_of(english_disc(2));
  images.japanese[1] = image_of(japanese_disc(2, kFont));
  const auto got = images.read();
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->font, kFont);
  // Slot 2's table is paired; slot 1, without its Japanese disc, is not read for texts.
  EXPECT_EQ(got->paired, 1u);
  EXPECT_EQ(got->entries, 1u);
  EXPECT_EQ(got->translations.texts.size(), 1u);
  EXPECT_EQ(got->translations.texts.at(locale::fnv1a64(text({0x41, 0x32}))).bytes,
            bytes({0xF0, 0x20, 0xF0, 0x22, 0}));
  // English disc 1's movie is Japanese disc 2's; disc 2's own has no match.
  ASSERT_EQ(got->media[0].size(), 1u);
  EXPECT_EQ(got->media[0][0].disc, 2u);
  EXPECT_EQ(got->media[0][0].sectors, 201u);
  EXPECT_TRUE(got->media[1].empty());
}

TEST(JapaneseReading, TheFirstFontThatUnpacksDecides) {
  kit::Bytes bad = kFont;
  bad[4] = 0xF9;
  Images images;
  images.english[0] = image_of(english_disc(1));
  images.japanese[0] = image_of(japanese_disc(1, bad));
  images.japanese[1] = image_of(japanese_disc(2, kFont));
  EXPECT_EQ(images.read(), std::unexpected(std::string(kNoFont)));
  // A font file that does not unpack passes the turn to the next disc.
  kit::TessaluneDisc broken = japanese_disc(1, std::nullopt);
  broken.replace(1, 6, bytes({0xFF, 0xFF, 0xFF, 0x00}));
  images.japanese[0] = image_of(broken);
  const auto got = images.read();
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->font, kFont);
  EXPECT_EQ(got->paired, 1u);  // slot 1 pairs with the disc that gave no font
}

TEST(JapaneseReading, AnUnreadableIndexEndsTheReading) {
  Images images;
  images.english[1] = image_of(english_disc(2));
  images.japanese[0] = image_of(japanese_disc(1, kFont));
  images.english[1]->failing.insert(40);
  const auto got = images.read();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(
      got.error(),
      qel_disc::source::Error::out_of_range(40, 1, images.english[1]->sector_count()).message());
}

TEST(JapaneseReading, FontChecks) {
  auto with = [](std::size_t at, std::uint16_t value) {
    kit::Bytes f = kFont;
    f[at] = static_cast<std::uint8_t>(value);
    f[at + 1] = static_cast<std::uint8_t>(value >> 8);
    return f;
  };
  kit::Bytes seven = release::font(0, 0, 7);
  kit::Bytes past = seven;
  past.push_back(0);
  kit::Bytes none = release::font(0, 0, 0);
  const std::pair<kit::Bytes, bool> cases[] = {
      {kFont, true},          {kit::Bytes(kFont.begin(), kFont.begin() + 13), false},
      {with(4, 0xF9), false}, {with(12, 0x11), false},
      {seven, true},          {past, false},
      {none, false},          {with(2, 0xFFFF), false},  // the table ends past the font: no area
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(usable_font(cases[k].first), cases[k].second) << k;
  }
}

}  // namespace
}  // namespace qel_core::japanese::testing
