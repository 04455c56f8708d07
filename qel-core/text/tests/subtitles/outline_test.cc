// The outline cross-checked with ImageMagick: dilating the text mask by the 3 x 3 square and
// taking the text away leaves exactly the outline pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qel_core/text/subtitles/picture.h"
#include "synthetic.h"

namespace outline_test {
namespace {

namespace subtitles = qel_core::subtitles;
namespace testing = subtitles::testing;
using qel_core::locale::Language;
using subtitles::Picture;

// One byte per pixel, row by row: 255 where the pixel has exactly this colour, otherwise 0. The
// outline and text masks can therefore be compared index by index.
std::vector<std::uint8_t> mask_of(const Picture& picture,
                                  const std::array<std::uint8_t, 4>& colour) {
  std::vector<std::uint8_t> mask(std::size_t{picture.width} * picture.height);
  for (std::uint32_t y = 0; y < picture.height; y++) {
    for (std::uint32_t x = 0; x < picture.width; x++) {
      mask[std::size_t{y} * picture.width + x] = testing::is(picture, x, y, colour) ? 255 : 0;
    }
  }
  return mask;
}

// ImageMagick's `-morphology Dilate Square:1` of a grey mask, through binary PGM files.
std::vector<std::uint8_t> dilated(const std::vector<std::uint8_t>& mask, std::uint32_t width,
                                  std::uint32_t height) {
  // The process id keeps test runs that go on at the same time out of each other's files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qel-outline-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path in = folder / "mask.pgm", out = folder / "dilated.pgm";
  {
    // The inner block closes the stream, so the whole mask is on disk before the command reads it.
    std::ofstream file(in, std::ios::binary);
    // A binary PGM header: magic, width and height, largest value, then a single newline before
    // the pixel bytes.
    file << "P5\n" << width << " " << height << "\n255\n";
    file.write(reinterpret_cast<const char*>(mask.data()),
               static_cast<std::streamsize>(mask.size()));
  }
  const std::string command = std::string(QEL_IMAGEMAGICK_CONVERT) + " '" + in.string() +
                              "' -morphology Dilate Square:1 '" + out.string() + "'";
  // ASSERT cannot be used in a function that returns a value. If the command leaves no output
  // file, width and height stay 0 and the caller stops on the size check.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream file(out, std::ios::binary);
  std::string magic;
  std::uint32_t w = 0, h = 0, maximum = 0;
  file >> magic >> w >> h >> maximum;
  // Takes the one whitespace byte after the largest value; left in place, it would shift every
  // pixel by one.
  file.get();
  std::vector<std::uint8_t> result(std::size_t{w} * h);
  file.read(reinterpret_cast<char*>(result.data()), static_cast<std::streamsize>(result.size()));
  std::filesystem::remove_all(folder);
  EXPECT_EQ(magic, "P5");
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(maximum, 255u);
  return result;
}

void expect_outline_is_dilation(const Picture& picture) {
  const std::vector<std::uint8_t> text = mask_of(picture, subtitles::kText);
  const std::vector<std::uint8_t> outline = mask_of(picture, subtitles::kOutline);
  const std::vector<std::uint8_t> grown = dilated(text, picture.width, picture.height);
  // Has to stop here, since the loop indexes grown with positions from text.
  ASSERT_EQ(grown.size(), text.size());
  std::size_t outlined = 0;
  for (std::size_t k = 0; k < text.size(); k++) {
    // The dilated mask still contains the text, which is taken out again. A lone text pixel away
    // from the edges grows to 3 x 3 = 9 pixels and leaves 8 for the outline.
    const bool wanted = grown[k] == 255 && text[k] == 0;
    EXPECT_EQ(outline[k] == 255, wanted)
        << "pixel " << k % picture.width << "," << k / picture.width;
    outlined += wanted;
  }
  // A blank picture would pass the loop, so at least one outline pixel is required.
  EXPECT_GT(outlined, 0u);
}

TEST(SubtitleOutline, IsTheTextDilatedLessTheTextInEachFont) {
  testing::SyntheticSet files = testing::SyntheticSet::with_timings("1.4.1 3 54\n");
  // Mixes accented, turned and full-width characters over two rows, so glyphs of different widths
  // and shapes meet.
  files.texts[0] = "1.4.1 Wind, \u00E8 and \u00A1rain!{n}\uFF10 over 42 lakes\n";
  files.texts[6] = "1.4.1 あ漢{n}いか字\n";
  files.japanese_font = "あ 10\nい 70\n漢 F801\n字 F941\nか F850\n";
  files.glyphs[2] = "accent grave 0=.#... 1=..#..\nè e grave\naccent none\n¡ ! none turn\n";
  const auto set = subtitles::build(files.files());
  ASSERT_TRUE(set) << set.error();
  testing::ModuleMemory memory;
  testing::put_game_font(memory);
  testing::put_japanese_font(memory);
  // English draws from the game's font and Japanese from its own, so both are covered.
  for (const Language language : {Language::English, Language::Japanese}) {
    const auto picture = subtitles::draw(*set, memory.memory(), set->lines[0], language);
    ASSERT_TRUE(picture);
    expect_outline_is_dilation(*picture);
  }
}

TEST(SubtitleOutline, IsTheTextDilatedLessTheTextForScatteredInk) {
  std::vector<subtitles::GlyphRow> rows(3);
  // A fixed seed gives the same ink on each run, and the unsigned arithmetic below wraps modulo
  // 2^32.
  std::uint32_t seed = 12345;
  for (auto& row : rows) {
    for (int g = 0; g < 5; g++) {
      subtitles::Glyph glyph{g % 2 ? 12u : 8u, {}};
      for (auto& byte : glyph.rows) {
        seed = seed * 1103515245 + 12345;
        // A bit is set only where two bits of the seed, four apart, are both set. That thins the
        // ink and leaves gaps for the outline to fill.
        byte = static_cast<std::uint8_t>((seed >> 16) & (seed >> 20));
      }
      row.push_back(glyph);
    }
  }
  // Makes the middle row shorter than the others, 40 wide against 48, so rows of unequal width are
  // outlined too.
  rows[1].pop_back();
  expect_outline_is_dilation(subtitles::picture(rows));
}

}  // namespace
}  // namespace outline_test
