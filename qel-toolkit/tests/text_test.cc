#include "qel_toolkit/text.h"

#include <cairo.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_MULTIPLE_MASTERS_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "freetype_library.h"
#include "qel_toolkit/element.h"
#include "qel_toolkit_testkit/command.h"
#include "qel_toolkit_testkit/golden.h"

namespace qel_toolkit {
namespace {

std::filesystem::path embedded_font_file(Face face, const char* name) {
  std::filesystem::path dir = QEL_TOOLKIT_TEST_OUTPUT;
  std::filesystem::create_directories(dir);
  // ctest runs each test in a process of its own, several at once: one file per process.
  auto path = dir / (std::to_string(getpid()) + "-" + name);
  auto data = font_data(face);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), data.size());
  return path;
}

struct ShapeCase {
  std::string text;
  float size;
  int weight;
};

class ShapedAdvances : public ::testing::TestWithParam<ShapeCase> {};

// hb-shape shapes the same font file at the same scale (size x 64 units a pixel) and weight.
TEST_P(ShapedAdvances, EqualHbShapeOnTheEmbeddedFont) {
  const ShapeCase& c = GetParam();
  auto font_file = embedded_font_file(Face::Inter, "inter.ttf");
  int scale = static_cast<int>(c.size * TextEngine::kScale);
  std::string output = run_command(std::string(QEL_HB_SHAPE) +
                                   " --no-glyph-names --font-size=" + std::to_string(scale) +
                                   " --variations=wght=" + std::to_string(c.weight) + " '" +
                                   font_file.string() + "' '" + c.text + "'");
  std::filesystem::remove(font_file);
  std::regex glyph(R"(([0-9]+)=([0-9]+)(@-?[0-9]+,-?[0-9]+)?\+(-?[0-9]+))");
  std::vector<std::pair<std::uint32_t, int>> expected;
  for (std::sregex_iterator it(output.begin(), output.end(), glyph), end; it != end; ++it) {
    expected.emplace_back(std::stoul((*it)[1]), std::stoi((*it)[4]));
  }
  ASSERT_FALSE(expected.empty()) << output;
  auto shaped = TextEngine::current().shape({FontFamily::Sans, c.size, c.weight}, c.text);
  ASSERT_EQ(shaped.size(), expected.size()) << output;
  for (std::size_t i = 0; i < shaped.size(); ++i) {
    EXPECT_EQ(shaped[i].id, expected[i].first) << "glyph " << i;
    EXPECT_FLOAT_EQ(shaped[i].advance * TextEngine::kScale, expected[i].second) << "glyph " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Inter, ShapedAdvances,
                         ::testing::Values(ShapeCase{"Settings", 17, 650},
                                           ShapeCase{"Hold to rewind", 13, 400},
                                           ShapeCase{"Português (Brasil) — fi ffl", 12.5f, 600},
                                           ShapeCase{"Wave 1/2 AVAT", 10.5f, 400}));

TEST(TextEngine, ForeignCharactersFallBackToTheJapaneseSubset) {
  auto shaped = TextEngine::current().shape({FontFamily::Sans, 13, 400}, "日本語 A");
  ASSERT_EQ(shaped.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shaped[i].face, Face::Japanese);
    EXPECT_NE(shaped[i].id, 0u) << "the subset holds the panel's Japanese words";
  }
  EXPECT_EQ(shaped[4].face, Face::Inter);
  auto mono = TextEngine::current().shape({FontFamily::Mono, 13, 400}, "60 FPS");
  EXPECT_EQ(mono[0].face, Face::DejaVuSansMono);
  EXPECT_FLOAT_EQ(mono[0].advance, mono[3].advance) << "monospace";
}

TEST(TextEngine, AnOverlongLineElidesWithAnEllipsis) {
  auto& engine = TextEngine::current();
  Font font{FontFamily::Sans, 13, 400};
  std::string title = "Graphics: effects and console limits";
  float natural = engine.measure(font, title).natural_width;
  TextBlock whole = engine.lay_out(font, title, Wrap::NoWrap, Overflow::Elide, natural + 1);
  EXPECT_FALSE(whole.elided);

  TextBlock cut = engine.lay_out(font, title, Wrap::NoWrap, Overflow::Elide, 92);
  ASSERT_EQ(cut.lines.size(), 1u);
  EXPECT_TRUE(cut.elided);
  EXPECT_LE(cut.lines[0].width, 92);
  auto ellipsis = engine.shape(font, "…");
  ASSERT_FALSE(cut.lines[0].glyphs.empty());
  EXPECT_EQ(cut.lines[0].glyphs.back().id, ellipsis[0].id) << "the line ends with …";
  // The kept part is the longest prefix that fits with the ellipsis.
  std::size_t kept = cut.lines[0].glyphs.size() - 1;
  float longer = engine.measure(font, title.substr(0, kept + 1) + "…").natural_width;
  EXPECT_GT(longer, 92);

  TextBlock nothing = engine.lay_out(font, title, Wrap::NoWrap, Overflow::Elide, 2);
  ASSERT_EQ(nothing.lines[0].glyphs.size(), 1u) << "at worst the ellipsis alone";
}

// The lines the engine keeps are the ones a layout gives, wrapped, elided or plain, also once
// so many other texts were laid out that its cache started afresh.
TEST(TextEngine, TheKeptLinesAreTheLinesALayoutGives) {
  auto& engine = TextEngine::current();
  Font font{FontFamily::Sans, 13, 400};
  const std::string text = "Hold the rewind button\nto step back";
  const auto same = [](const TextBlock& a, const TextBlock& b) {
    if (a.lines.size() != b.lines.size() || a.height != b.height || a.width != b.width ||
        a.elided != b.elided)
      return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
      const TextLine &x = a.lines[i], &y = b.lines[i];
      if (x.width != y.width || x.baseline != y.baseline || x.glyphs.size() != y.glyphs.size())
        return false;
      for (std::size_t g = 0; g < x.glyphs.size(); ++g)
        if (x.glyphs[g].id != y.glyphs[g].id || x.glyphs[g].x != y.glyphs[g].x) return false;
    }
    return true;
  };
  for (const auto& [wrap, overflow] :
       {std::pair{Wrap::WordWrap, Overflow::Clip}, std::pair{Wrap::NoWrap, Overflow::Elide},
        std::pair{Wrap::NoWrap, Overflow::Clip}}) {
    const TextBlock laid_out = engine.lay_out(font, text, wrap, overflow, 70);
    EXPECT_TRUE(same(engine.kept_lines(font, text, wrap, overflow, 70), laid_out));
    for (int i = 0; i < 4200; ++i)
      engine.kept_lines(font, "filler " + std::to_string(i), wrap, overflow, 70);
    EXPECT_TRUE(same(engine.kept_lines(font, text, wrap, overflow, 70), laid_out))
        << "after the cache started afresh";
  }
}

TEST(TextEngine, WordWrapBreaksBetweenWordsAndOverflowsOnlyAnUnbreakableRun) {
  auto& engine = TextEngine::current();
  Font font;
  TextMetrics metrics = engine.measure(font, "one two three");
  TextBlock block =
      engine.lay_out(font, "one two three", Wrap::WordWrap, Overflow::Clip, metrics.min_width);
  ASSERT_EQ(block.lines.size(), 3u);
  EXPECT_FLOAT_EQ(block.height, 3 * metrics.line_height);
  for (const TextLine& line : block.lines) EXPECT_LE(line.width, metrics.min_width + 1e-3);
  TextBlock narrow = engine.lay_out(font, "unbreakable", Wrap::WordWrap, Overflow::Clip, 5);
  EXPECT_EQ(narrow.lines.size(), 1u);
  TextBlock lines = engine.lay_out(font, "a\nb\r\nc", Wrap::NoWrap, Overflow::Clip, 100);
  EXPECT_EQ(lines.lines.size(), 3u) << "mandatory breaks break";
}

TEST(TextEngine, InvalidUtf8IsShownAsReplacementCharacters) {
  auto shaped = TextEngine::current().shape({}, std::string("A\xFF\xC0\x80"
                                                            "B",
                                                            5));
  // FF, the overlong C0 80 (whose lead and continuation each count) and B.
  EXPECT_EQ(shaped.size(), 5u);
  EXPECT_EQ(shaped[4].cluster, 4u);
}

TEST(TextEngine, RightToLeftRunsAreOrderedVisually) {
  // Hebrew falls back to no glyph in the embedded fonts, but the order still follows bidi:
  // the two Hebrew letters come out in reverse, between the Latin words.
  auto shaped = TextEngine::current().shape({}, "ab \u05D0\u05D1 cd");
  ASSERT_EQ(shaped.size(), 8u);
  EXPECT_EQ(shaped[3].cluster, 4u);
  EXPECT_EQ(shaped[4].cluster, 3u);
}

// The visual order of a line as fribidi gives it on its own: levels from the paragraph rules,
// then the line reordered (rules L1 to L3); entry v is the character shown at position v.
std::vector<std::uint32_t> fribidi_visual_order(const std::u32string& line) {
  const auto n = static_cast<FriBidiStrIndex>(line.size());
  std::vector<FriBidiCharType> types(line.size());
  std::vector<FriBidiBracketType> brackets(line.size());
  std::vector<FriBidiLevel> levels(line.size());
  std::vector<FriBidiStrIndex> map(line.size());
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
  const auto* chars = reinterpret_cast<const FriBidiChar*>(line.data());
  fribidi_get_bidi_types(chars, n, types.data());
  fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                                levels.data()),
            0);
  EXPECT_NE(
      fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr, map.data()),
      0);
  return {map.begin(), map.end()};
}

TEST(TextEngine, MixedDirectionLinesFollowFribidisVisualOrder) {
  // Latin in Hebrew and Hebrew in Latin, numbers inside a right-to-left run (level 2),
  // brackets, trailing spaces (reset to the paragraph's level) and an explicit override.
  const std::u32string lines[] = {U"ab \u05D0\u05D1 cd",          U"\u05D0\u05D1 ab \u05D2",
                                  U"ab \u05D0 12 34 \u05D1 cd",   U"\u05D0 (ab) [\u05D1] \u05D2",
                                  U"\u05D0\u05D1 ab 12  ",        U"x \u202Eabc\u202C y \u05D0",
                                  U"12 \u05D0\u05D1 ab \u05D2 34"};
  for (const std::u32string& line : lines) {
    std::string utf8;
    for (const char32_t c : line) {
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | c >> 6);
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | c >> 12);
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    const auto shaped = TextEngine::current().shape({}, utf8);
    std::vector<std::uint32_t> clusters;
    for (const auto& glyph : shaped) clusters.push_back(glyph.cluster);
    EXPECT_EQ(clusters, fribidi_visual_order(line)) << utf8;
  }
}

std::uint64_t ink(const Frame& frame) {
  std::uint64_t total = 0;
  for (std::size_t i = 3; i < frame.rgba.size(); i += 4) total += frame.rgba[i];
  return total;
}

Frame draw_weighted(int weight) {
  auto text = make_text("Quit Tessalune Ostravel?");
  text->text().font_size.set(15);
  text->text().font_weight.set(weight);
  text->text().color.set(Color::argb(0xFFFFFFFF));
  return qel_toolkit_testkit::render(text, 240, 24).value();
}

TEST(TextDrawing, Weight650InksMoreThan600) {
  std::uint64_t regular = ink(draw_weighted(400)), semibold = ink(draw_weighted(600)),
                heavier = ink(draw_weighted(650));
  EXPECT_GT(semibold, regular);
  EXPECT_GT(heavier, semibold);
}

TEST(TextDrawing, AlignmentPlacesTheLineInItsBox) {
  auto draw = [](HorizontalAlignment h, VerticalAlignment v) {
    auto text = make_text("Reset");
    text->text().color.set(Color::argb(0xFFFFFFFF));
    text->text().horizontal_alignment.set(h);
    text->text().vertical_alignment.set(v);
    return qel_toolkit_testkit::render(text, 200, 60).value();
  };
  auto inked_columns = [](const Frame& f) {
    std::uint32_t left = f.width, right = 0, top = f.height, bottom = 0;
    for (std::uint32_t y = 0; y < f.height; ++y)
      for (std::uint32_t x = 0; x < f.width; ++x)
        if (f.pixel(x, y)[3] > 64) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return std::array<std::uint32_t, 4>{left, right, top, bottom};
  };
  auto start = inked_columns(draw(HorizontalAlignment::Left, VerticalAlignment::Top));
  auto centre = inked_columns(draw(HorizontalAlignment::Center, VerticalAlignment::Center));
  auto end = inked_columns(draw(HorizontalAlignment::Right, VerticalAlignment::Bottom));
  EXPECT_LE(start[0], 2u);
  EXPECT_GE(end[1], 196u);
  EXPECT_NEAR((centre[0] + centre[1]) / 2.0, 100, 2);
  EXPECT_NEAR((centre[2] + centre[3]) / 2.0, 30, 3);
  EXPECT_LT(start[3], 20u);
  EXPECT_GT(end[2], 40u);
}

// More weights than the engine keeps faces for, then each again after its face was let go.
TEST(TextDrawing, EachWeightDrawsTheSameWhenAskedAgain) {
  std::vector<int> weights;
  for (int w = 300; w <= 800; w += 50) weights.push_back(w);
  std::vector<Frame> first;
  for (const int w : weights) first.push_back(draw_weighted(w));
  for (std::size_t i = 1; i < weights.size(); ++i) {
    EXPECT_GT(ink(first[i]), ink(first[i - 1])) << "weight " << weights[i];
  }
  for (std::size_t i = weights.size(); i-- > 0;) {
    EXPECT_EQ(draw_weighted(weights[i]).rgba, first[i].rgba) << "weight " << weights[i];
  }
}

TEST(FreeTypeLibrary, CountsWhatFreeTypeHoldsTillItIsGivenBack) {
  auto library = FreeTypeLibrary::make();
  ASSERT_TRUE(library);
  const std::size_t idle = library->blocks();
  const auto data = font_data(Face::Inter);
  FT_Face face = nullptr;
  ASSERT_EQ(
      FT_New_Memory_Face(library->get(), data.data(), static_cast<FT_Long>(data.size()), 0, &face),
      0);
  EXPECT_GT(library->blocks(), idle);
  // The face keeps its axes' description from the first ask; each ask lends a copy.
  FT_MM_Var* axes = nullptr;
  ASSERT_EQ(FT_Get_MM_Var(face, &axes), 0);
  FT_Done_MM_Var(library->get(), axes);
  const std::size_t opened = library->blocks();
  ASSERT_EQ(FT_Get_MM_Var(face, &axes), 0);
  EXPECT_EQ(library->blocks(), opened + 1);
  FT_Done_MM_Var(library->get(), axes);
  EXPECT_EQ(library->blocks(), opened);
  // What a user of the library never gives back goes with it (a leak under the sanitizers).
  ASSERT_EQ(FT_Get_MM_Var(face, &axes), 0);
  FT_Done_Face(face);
  EXPECT_EQ(library->blocks(), idle + 1);
}

// Cairo keeps a thread's faces in its caches after the thread's engine has gone: FreeType's
// library stays for them and ends with the last. In a process of its own, whose Cairo caches
// can be emptied.
TEST(FreeTypeLibraryDeathTest, EndsWithTheLastFaceCairoHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::size_t before = FreeTypeLibrary::alive();
        std::thread([] {
          for (const int w : {400, 650, 700}) (void)draw_weighted(w);
        }).join();
        if (FreeTypeLibrary::alive() != before + 1) std::_Exit(1);
        cairo_debug_reset_static_data();
        std::_Exit(FreeTypeLibrary::alive() == before ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qel_toolkit
