#pragma once

// The text engine: the embedded fonts, shaping (HarfBuzz over the fonts' own tables), direction
// (fribidi), line breaks (libunibreak), measurement, word wrap and end elision. Lengths are
// logical pixels. Text is UTF-8; an invalid byte counts as U+FFFD. Only the first 65,536
// characters of a text are laid out, and font sizes are kept within 0 to 1024.
//
// `TextEngine::current()`: `measure` (natural width, longest unbreakable run, line height),
// `lay_out` (word wrap or "…" elision), `shape` (glyph advances, as `hb-shape` gives them at `size
// x 64` units; a line with right-to-left text takes its levels and its visual order from fribidi,
// `fribidi_reorder_line`). Fonts are embedded at build time: Inter's variable font, DejaVu Sans
// Mono, and the subset of IPAex Gothic holding the characters of `fonts/japanese_words.txt` (add
// the panel's Japanese words there).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel_toolkit {

// Sans is Inter (variable, weights 400 to 650 and beyond); Mono is DejaVu Sans Mono. Both fall
// back to Inter and then to the embedded Japanese subset for characters they lack.
enum class FontFamily { Sans, Mono };

struct Font {
  FontFamily family = FontFamily::Sans;
  float size = 13;
  int weight = 400;
  friend bool operator==(const Font&, const Font&) = default;
};

// The embedded faces, in the order glyphs name them.
enum class Face : std::uint8_t { Inter, DejaVuSansMono, Japanese };

// The embedded font file of a face (Japanese: the subset made at build time).
std::span<const std::uint8_t> font_data(Face face);

struct TextMetrics {
  float natural_width = 0;  // the whole text on one line (mandatory breaks still break)
  float min_width = 0;      // the longest run that cannot be broken
  float line_height = 0;
  float ascent = 0;
  friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

// One glyph placed on its line: x from the line's left end, y the baseline offset.
struct PlacedGlyph {
  std::uint32_t id = 0;
  Face face = Face::Inter;
  float x = 0;
  float y = 0;
  std::uint32_t cluster = 0;  // index of its first character in the text
  float advance = 0;
};

struct TextLine {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;     // advance width without trailing blanks
  float baseline = 0;  // from the block's top
};

struct TextBlock {
  std::vector<TextLine> lines;
  float width = 0;   // the widest line
  float height = 0;  // lines times line height
  bool elided = false;
};

enum class Wrap { NoWrap, WordWrap };
enum class Overflow { Clip, Elide };

// The advance of each glyph of one line of text, shaped as the engine shapes it; for tests.
struct ShapedGlyph {
  std::uint32_t id = 0;
  Face face = Face::Inter;
  float advance = 0;
  std::uint32_t cluster = 0;
};

class TextEngine {
 public:
  // The UI thread's engine; fonts load on first use.
  static TextEngine& current();

  TextMetrics measure(const Font& font, std::string_view text);
  float height_for_width(const Font& font, std::string_view text, float width);
  // Lays text out into lines: word-wrapped at `width` (WordWrap), or one line per mandatory
  // break, whose end is replaced by "…" where it passes `width` (Elide).
  TextBlock lay_out(const Font& font, std::string_view text, Wrap wrap, Overflow overflow,
                    float width);
  // The same lines as the engine keeps them, not copied (a layout and a frame ask for the same
  // texts again and again): valid until the engine lays out another text.
  const TextBlock& kept_lines(const Font& font, std::string_view text, Wrap wrap, Overflow overflow,
                              float width);
  std::vector<ShapedGlyph> shape(const Font& font, std::string_view text);
  // The lines of text without wrapping: its mandatory breaks plus one.
  std::size_t line_count(std::string_view text);

  // The engine's own HarfBuzz scale: font units are size x this many per pixel.
  static constexpr int kScale = 64;

  struct Impl;
  Impl& impl() { return *impl_; }
  ~TextEngine();

 private:
  TextEngine();
  Impl* impl_;
};

}  // namespace qel_toolkit
