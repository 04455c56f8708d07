// The text engine: fonts, shaping, direction, line breaks, measurement, wrapping and elision, with
// its caches.
#include "qel_toolkit/text.h"

#include <cairo-ft.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb-ot.h>
#include <hb.h>
#include <linebreak.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "freetype_library.h"
#include "qel_core/memory/utf8.h"
#include "text_faces.h"

namespace qel_toolkit {
namespace {

// UTF-8 is decoded to characters, cut at hard breaks, then wrapped, elided or kept whole, and
// shape_line turns a piece into placed glyphs. Measuring sums advances from that same shaping. The
// font bytes feed two sides: HarfBuzz for shaping and coverage, and Cairo over FreeType for
// drawing. Results go into caches that are emptied when full, so references into them are
// short-lived. A thread has an engine of its own, which is why nothing here locks.
constexpr char32_t kEllipsis = 0x2026;
constexpr std::size_t kCacheLimit = 4096;
// Face values are cast to indexes and the constructor loads 0 up to this count, so a new face has
// to raise it too.
constexpr std::size_t kFaceCount = 3;
// Text past this many characters is neither measured nor drawn, and sizes stay within reason.
constexpr std::size_t kMaxCharacters = 1 << 16;
constexpr float kMaxFontSize = 1024;
// Weights of a variable face kept as Cairo faces of their own, the ones used last.
constexpr std::size_t kWeightsKept = 8;

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(std::min(text.size(), kMaxCharacters));
  for (std::size_t i = 0; i < text.size() && out.size() < kMaxCharacters;) {
    const qel_core::Decoded decoded = qel_core::decode_utf8(text, i);
    out.push_back(decoded.character);
    // The loop ends only if the decoder moves on by at least one byte, malformed input included.
    i += decoded.length;
  }
  return out;
}

// Blanks are trimmed from line ends and do not cause a change of font; the no-break and
// ideographic spaces count as well.
bool is_blank(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }
bool is_hard_break(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x0B || c == 0x0C ||
         c == 0x85;
}

// Whether the UTF-8 text may hold a hard break: one of the ASCII ones, or any byte of a
// character past ASCII (a few of which break). Most labels hold neither and are one line.
bool may_hold_hard_break(std::string_view text) {
  for (const char c : text) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and fail the test.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || byte == '\n' || byte == '\r' || byte == 0x0B || byte == 0x0C) return true;
  }
  return false;
}

// Characters of right-to-left scripts and explicit direction marks; text without them keeps the
// left-to-right order and skips the bidi algorithm.
bool may_turn_right_to_left(char32_t c) {
  // Broad ranges on purpose of the test: a character included needlessly costs a bidi pass, while
  // one left out would be shown in logical order.
  return (c >= 0x590 && c < 0x900) || (c >= 0xFB1D && c < 0xFE00) || (c >= 0xFE70 && c < 0xFF00) ||
         (c >= 0x200E && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         (c >= 0x10800 && c < 0x11000) || (c >= 0x1E800 && c < 0x1F000);
}

float font_size(float size) {
  // NaN would pass through the clamp and reach the rounding to an integer scale, so sizes that are
  // not finite become 0.
  return std::isfinite(size) ? std::clamp(size, 0.0f, kMaxFontSize) : 0.0f;
}

// A variable face's weight axis: where it is among the axes, its range, every axis's default.
struct WeightAxis {
  FT_UInt index = 0;
  // In 16.16 fixed point: weight 400 is 400 * 65536 = 26214400.
  FT_Fixed lowest = 0, highest = 0;
  // Setting a variation takes a coordinate for every axis, so the others need their defaults.
  std::vector<FT_Fixed> defaults;
};

struct FaceData {
  // Neither HarfBuzz nor FreeType copies these bytes here, so they must outlive the objects made
  // from them.
  std::span<const std::uint8_t> data;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* probe = nullptr;          // unscaled, for glyph coverage
  cairo_font_face_t* cairo = nullptr;  // as the font comes, for no weight asked
  bool variable = false;
  std::optional<WeightAxis> weight_axis;
  // Other weights, each a FreeType face set to it (Cairo 1.16 loses the copies it makes of
  // variations given as font options), the one used last first.
  std::vector<std::pair<FT_Fixed, cairo_font_face_t*>> weighted;
};

std::optional<WeightAxis> weight_axis_of(FT_Library library, FT_Face face) {
  FT_MM_Var* axes = nullptr;
  // Fails for a face without variations, which then has no weight axis.
  if (FT_Get_MM_Var(face, &axes) != 0) return std::nullopt;
  std::optional<WeightAxis> found;
  for (FT_UInt i = 0; i < axes->num_axis; ++i) {
    if (axes->axis[i].tag != FT_MAKE_TAG('w', 'g', 'h', 't')) continue;
    found = WeightAxis{i, axes->axis[i].minimum, axes->axis[i].maximum, {}};
    for (FT_UInt a = 0; a < axes->num_axis; ++a) found->defaults.push_back(axes->axis[a].def);
    // Leaves the loop and not the function, because the axes FreeType allocated are still to be
    // freed below.
    break;
  }
  FT_Done_MM_Var(library, axes);
  return found;
}

}  // namespace

struct TextEngine::Impl {
  Impl() : library(FreeTypeLibrary::make()) {
    // libunibreak prepares its tables here, before the first call that looks for breaks.
    init_linebreak();
    for (std::size_t i = 0; i < kFaceCount; ++i) load(static_cast<Face>(i));
  }
  ~Impl() {
    for (auto& [key, font] : fonts) hb_font_destroy(font);
    for (auto& face : faces) {
      // Null where FreeType could not read the font.
      if (face.cairo) cairo_font_face_destroy(face.cairo);
      for (const auto& [weight, cairo] : face.weighted) cairo_font_face_destroy(cairo);
      hb_font_destroy(face.probe);
      hb_face_destroy(face.face);
      hb_blob_destroy(face.blob);
    }
    // The FreeType faces go with their Cairo faces (see cairo_face_of), the library with the
    // last of them.
  }

  void load(Face which) {
    FaceData& face = faces[static_cast<std::size_t>(which)];
    face.data = font_data(which);
    face.blob = hb_blob_create(reinterpret_cast<const char*>(face.data.data()),
                               static_cast<unsigned>(face.data.size()), HB_MEMORY_MODE_READONLY,
                               nullptr, nullptr);
    face.face = hb_face_create(face.blob, 0);
    face.probe = hb_font_create(face.face);
    hb_ot_font_set_funcs(face.probe);
    face.variable = hb_ot_var_has_data(face.face);
    // Asking for no weight also finds the weight axis, which cairo_face needs before it can make
    // other weights.
    face.cairo = cairo_face_of(face, std::nullopt);
  }

  // A Cairo face over a FreeType face of its own, set to the weight if one is given; none where
  // FreeType cannot read the font. Cairo keeps the FreeType face, and with it the library, and
  // releases them with its own face.
  cairo_font_face_t* cairo_face_of(FaceData& face, std::optional<FT_Fixed> weight) {
    if (!library) return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(library->get(), face.data.data(), static_cast<FT_Long>(face.data.size()),
                           0, &ft) != 0)
      return nullptr;
    if (!weight) {
      face.weight_axis = weight_axis_of(library->get(), ft);
    } else if (face.weight_axis) {
      // Starts from the defaults and replaces one coordinate, so axes such as optical size keep
      // their usual setting.
      std::vector<FT_Fixed> coordinates = face.weight_axis->defaults;
      coordinates[face.weight_axis->index] = *weight;
      FT_Set_Var_Design_Coordinates(ft, static_cast<FT_UInt>(coordinates.size()),
                                    coordinates.data());
    }
    // What the Cairo face owns. The library is shared because a Cairo face can outlive the engine
    // while something still draws with it.
    struct Held {
      FT_Face face;
      std::shared_ptr<FreeTypeLibrary> library;
    };
    cairo_font_face_t* cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
    static cairo_user_data_key_t key;
    auto* held = new Held{ft, library};
    // The callback frees the face before the record, since deleting the record may release the
    // last hold on the library. On failure Cairo has not taken the record, so the same pieces are
    // released by hand.
    if (cairo_font_face_set_user_data(cairo, &key, held, [](void* h) {
          FT_Done_Face(static_cast<Held*>(h)->face);
          delete static_cast<Held*>(h);
        }) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(cairo);
      FT_Done_Face(ft);
      delete held;
      return nullptr;
    }
    return cairo;
  }

  // The result is borrowed: a face of another weight may be dropped once eight newer ones push it
  // out, so a caller that keeps it needs a reference of its own.
  cairo_font_face_t* cairo_face(Face which, int weight) {
    FaceData& face = faces[static_cast<std::size_t>(which)];
    if (weight == 0 || !face.weight_axis || !face.cairo) return face.cairo;
    const WeightAxis& axis = *face.weight_axis;
    // The inner clamp keeps the product within 32 bits (32767 * 65536 = 2147418112); the outer one
    // keeps it on the axis. Requests beyond an end of the axis therefore share one entry.
    const FT_Fixed wanted =
        std::clamp<FT_Fixed>(static_cast<FT_Fixed>(std::clamp(weight, -32767, 32767)) * 65536,
                             axis.lowest, axis.highest);
    auto& kept = face.weighted;
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == wanted; });
    if (found != kept.end()) {
      // Moves the face found to the front and keeps the order of the rest: using c in a, b, c
      // gives c, a, b. The last entry is then the one unused for longest.
      std::rotate(kept.begin(), found, found + 1);
      return kept.front().second;
    }
    cairo_font_face_t* made = cairo_face_of(face, wanted);
    // Checked before the eviction, so a failure costs no kept face and the text is drawn in the
    // font's own weight.
    if (!made) return face.cairo;
    if (kept.size() == kWeightsKept) {
      // Scaled fonts still drawing with it keep it alive.
      cairo_font_face_destroy(kept.back().second);
      kept.pop_back();
    }
    kept.insert(kept.begin(), {wanted, made});
    return made;
  }

  hb_font_t* font(Face which, float size, int weight) {
    int scale = static_cast<int>(std::lround(font_size(size) * kScale));
    FaceData& face = faces[static_cast<std::size_t>(which)];
    // A fixed face looks the same at any weight, so its requests share one font.
    if (!face.variable) weight = 0;
    auto key = std::make_tuple(static_cast<int>(which), scale, weight);
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    // Emptying the cache destroys fonts handed out earlier. Use a returned font before asking for
    // another, as shape_line does for its runs.
    if (fonts.size() > 256) {
      for (auto& [k, f] : fonts) hb_font_destroy(f);
      fonts.clear();
    }
    hb_font_t* font = hb_font_create(face.face);
    hb_ot_font_set_funcs(font);
    hb_font_set_scale(font, scale, scale);
    if (weight != 0) {
      hb_variation_t variation{HB_TAG('w', 'g', 'h', 't'), static_cast<float>(weight)};
      hb_font_set_variations(font, &variation, 1);
    }
    fonts.emplace(key, font);
    return font;
  }

  Face primary(const Font& f) const {
    return f.family == FontFamily::Mono ? Face::DejaVuSansMono : Face::Inter;
  }

  Face face_for(Face first, char32_t c) {
    hb_codepoint_t glyph;
    // Blanks and control characters stay with the first face without a look at its coverage.
    if (c < 0x20 || is_blank(c) ||
        hb_font_get_nominal_glyph(faces[static_cast<int>(first)].probe, c, &glyph))
      return first;
    for (Face other : {Face::Inter, Face::Japanese}) {
      if (other != first &&
          hb_font_get_nominal_glyph(faces[static_cast<int>(other)].probe, c, &glyph))
        return other;
    }
    // No face has the character, so the first one shows its missing-glyph shape.
    return first;
  }

  struct LineMetrics {
    float ascent = 0, descent = 0, gap = 0;
    float height() const { return ascent + descent + gap; }
  };
  LineMetrics metrics(const Font& f) {
    hb_font_extents_t extents{};
    // Taken from the primary face alone, so a character from a fallback font does not change the
    // line height.
    hb_font_get_h_extents(font(primary(f), f.size, f.weight), &extents);
    // HarfBuzz measures upwards and gives descenders as negative, hence the sign.
    return {extents.ascender / float(kScale), -extents.descender / float(kScale),
            extents.line_gap / float(kScale)};
  }

  // Shapes text[begin, end) as one visual line: font runs, bidi runs in visual order, glyph
  // positions from x 0. Clusters index the whole text.
  std::vector<PlacedGlyph> shape_line(const Font& f, const std::u32string& text, std::size_t begin,
                                      std::size_t end, float* width) {
    std::vector<PlacedGlyph> glyphs;
    *width = 0;
    if (begin >= end) return glyphs;
    std::size_t length = end - begin;
    std::vector<FriBidiLevel> levels(length, 0);
    // order[v]: the character (from begin) shown at visual position v.
    std::vector<FriBidiStrIndex> order(length);
    std::iota(order.begin(), order.end(), 0);
    bool any_rtl = std::any_of(text.begin() + begin, text.begin() + end, may_turn_right_to_left);
    if (any_rtl) {
      const auto n = static_cast<FriBidiStrIndex>(length);
      std::vector<FriBidiCharType> types(length);
      std::vector<FriBidiBracketType> brackets(length);
      const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data() + begin);
      fribidi_get_bidi_types(chars, n, types.data());
      fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
      // Neutral, so the first strong character decides; the result is written back and used for
      // the reordering.
      FriBidiParType direction = FRIBIDI_PAR_ON;
      if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                              levels.data()) == 0 ||
          fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr,
                               order.data()) == 0) {
        // Zero from either call means failure. Levels and order may be half written by then, so
        // both go back to plain left to right.
        std::fill(levels.begin(), levels.end(), 0);
        std::iota(order.begin(), order.end(), 0);
      }
    }
    Face first = primary(f);
    struct Run {
      std::size_t begin, end;
      Face face;
      FriBidiLevel level;
    };
    // Runs in visual order, each a logical range of one face and level: shaped right to left
    // at odd levels.
    std::vector<Run> runs;
    // Right-to-left runs are met from their last character and grow downwards. Two Latin letters
    // and two Hebrew ones have levels 0 0 1 1 and order 0 1 3 2: that gives [0, 2), then [3, 4),
    // which widens to [2, 4).
    for (const FriBidiStrIndex at : order) {
      const std::size_t i = begin + static_cast<std::size_t>(at);
      Face face = face_for(first, text[i]);
      FriBidiLevel level = levels[static_cast<std::size_t>(at)];
      Run* last = runs.empty() ? nullptr : &runs.back();
      if (last && last->face == face && last->level == level && level % 2 == 0 && last->end == i) {
        last->end = i + 1;
      } else if (last && last->face == face && last->level == level && level % 2 == 1 &&
                 last->begin == i + 1) {
        last->begin = i;
      } else {
        runs.push_back({i, i + 1, face, level});
      }
    }
    hb_buffer_t* buffer = hb_buffer_create();
    float x = 0;
    for (const Run& run : runs) {
      hb_buffer_clear_contents(buffer);
      // The whole text goes in with the run marked inside it, so HarfBuzz sees the neighbours when
      // it joins letters and its clusters index the whole text.
      hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                          static_cast<int>(text.size()), static_cast<unsigned>(run.begin),
                          static_cast<int>(run.end - run.begin));
      // Set before the guess, which fills in just what is unset, here the script and language.
      hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(font(run.face, f.size, f.weight), buffer, nullptr, 0);
      unsigned count = 0;
      hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
      hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
      for (unsigned g = 0; g < count; ++g) {
        // HarfBuzz's y points up and the placed glyph's down. Right-to-left output is already in
        // visual order, so x simply grows.
        glyphs.push_back({infos[g].codepoint, run.face, x + positions[g].x_offset / float(kScale),
                          -positions[g].y_offset / float(kScale), infos[g].cluster,
                          positions[g].x_advance / float(kScale)});
        x += positions[g].x_advance / float(kScale);
      }
    }
    hb_buffer_destroy(buffer);
    *width = x;
    return glyphs;
  }

  // The advance of each character of a line shaped whole (a ligature's goes to its first).
  std::vector<float> advances(const Font& f, const std::u32string& text, std::size_t begin,
                              std::size_t end) {
    std::vector<float> result(end - begin, 0.0f);
    float width = 0;
    for (const PlacedGlyph& glyph : shape_line(f, text, begin, end, &width)) {
      std::size_t cluster = std::clamp<std::size_t>(glyph.cluster, begin, end - 1);
      // Added, not assigned, because several glyphs can share a cluster, such as a letter and its
      // marks. An empty range gives no glyphs, so end - 1 is not reached for it.
      result[cluster - begin] += glyph.advance;
    }
    return result;
  }

  // Break opportunities: result[i] is the libunibreak value for the break after character i.
  std::vector<char> breaks(const std::u32string& text) {
    std::vector<char> result(text.size());
    if (!text.empty()) {
      set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(text.data()), text.size(), "en",
                           result.data());
    }
    return result;
  }

  struct Paragraph {
    std::size_t begin, end;  // without the break characters
  };
  // Gives one more piece than there are breaks: empty text is one empty paragraph, and "a\r\n"
  // gives [0, 1) and [3, 3).
  std::vector<Paragraph> paragraphs(const std::u32string& text) {
    std::vector<Paragraph> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!is_hard_break(text[i])) continue;
      result.push_back({start, i});
      // A CR and LF pair is one break; without the skip it would add an empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    result.push_back({start, text.size()});
    return result;
  }

  // Stops at begin, so a piece of nothing but blanks comes out empty.
  std::size_t trim_end(const std::u32string& text, std::size_t begin, std::size_t end) {
    while (end > begin && is_blank(text[end - 1])) --end;
    return end;
  }

  TextMetrics measure(const Font& f, std::string_view utf8) {
    const std::string& key = cache_key(measure_key, f, utf8, -1, 0);
    if (auto found = measures.find(key); found != measures.end()) return found->second;
    std::u32string text = decode_utf8(utf8);
    auto brks = breaks(text);
    LineMetrics line = metrics(f);
    TextMetrics result{0, 0, line.height(), line.ascent};
    for (const Paragraph& p : paragraphs(text)) {
      auto widths = advances(f, text, p.begin, p.end);
      float total = 0;
      // Trailing blanks do not count, here or in the runs below, which matches place_line.
      for (std::size_t i = p.begin; i < trim_end(text, p.begin, p.end); ++i)
        total += widths[i - p.begin];
      result.natural_width = std::max(result.natural_width, total);
      std::size_t run_start = p.begin;
      for (std::size_t i = p.begin; i < p.end; ++i) {
        // Closes a run that cannot be broken. For "to the lake" the runs are "to ", "the " and
        // "lake", and the widest without its blank becomes the least width.
        if (i + 1 == p.end || brks[i] == LINEBREAK_ALLOWBREAK) {
          float run = 0;
          for (std::size_t k = run_start; k < trim_end(text, run_start, i + 1); ++k)
            run += widths[k - p.begin];
          result.min_width = std::max(result.min_width, run);
          run_start = i + 1;
        }
      }
    }
    remember(measures, key, result);
    return result;
  }

  // Greedy word wrap of one paragraph: [begin, end) pieces.
  std::vector<Paragraph> wrap(const Font& f, const std::u32string& text,
                              const std::vector<char>& brks, Paragraph p, float width) {
    std::vector<Paragraph> lines;
    auto widths = advances(f, text, p.begin, p.end);
    std::size_t line_start = p.begin;
    while (line_start < p.end) {
      float used = 0;
      // Zero can stand for none yet, because a real end is at least 1.
      std::size_t fit_end = 0;  // the last break that fits
      std::size_t i = line_start;
      for (; i < p.end; ++i) {
        used += widths[i - p.begin];
        bool boundary = i + 1 == p.end || brks[i] == LINEBREAK_ALLOWBREAK;
        if (!boundary) continue;
        // Blanks may hang past the edge. At 10 per character and width 45, "aaaa " uses 50 but
        // trims to 40, so it fits; "aaaa bbbb" needs 90 and the second word starts the next line.
        float trimmed = used;
        for (std::size_t k = trim_end(text, line_start, i + 1); k <= i; ++k)
          trimmed -= widths[k - p.begin];
        // The first break is taken even when too wide, so the outer loop moves on. The small
        // allowance stops rounding from wrapping text laid out at its own measured width.
        if (trimmed <= width + 1e-3f || fit_end == 0) {
          fit_end = i + 1;
          if (trimmed > width + 1e-3f) break;  // one run longer than the line: it overflows
        } else {
          break;
        }
      }
      if (fit_end == 0) fit_end = p.end;
      lines.push_back({line_start, fit_end});
      line_start = fit_end;
    }
    // An empty paragraph still gives a line, so blank lines keep their height.
    if (lines.empty()) lines.push_back(p);
    return lines;
  }

  TextLine place_line(const Font& f, const std::u32string& text, Paragraph piece) {
    TextLine line;
    std::size_t end = trim_end(text, piece.begin, piece.end);
    line.glyphs = shape_line(f, text, piece.begin, end, &line.width);
    return line;
  }

  TextLine elide(const Font& f, const std::u32string& text, Paragraph piece, float width,
                 bool* elided) {
    TextLine whole = place_line(f, text, piece);
    if (whole.width <= width + 1e-3f) return whole;
    *elided = true;
    std::u32string ellipsis(1, kEllipsis);
    float ellipsis_width = 0;
    shape_line(f, ellipsis, 0, 1, &ellipsis_width);
    std::vector<float> widths(piece.end - piece.begin, 0.0f);
    for (const PlacedGlyph& glyph : whole.glyphs) {
      std::size_t cluster = std::clamp<std::size_t>(glyph.cluster, piece.begin, piece.end - 1);
      // Glyphs come in visual order, but the cut below goes by characters, so advances are
      // gathered per character.
      widths[cluster - piece.begin] += glyph.advance;
    }
    std::size_t cut = piece.begin;
    float used = 0;
    // Keeps room for the ellipsis. At width 50, ellipsis 10 and 12 per character, three fit (36 +
    // 10 = 46) and a fourth would make 58.
    while (cut < piece.end && used + widths[cut - piece.begin] + ellipsis_width <= width) {
      used += widths[cut - piece.begin];
      ++cut;
    }
    // Shape the kept part with the ellipsis; step back while kerning or shaping makes it wider.
    for (int attempt = 0; attempt < 16; ++attempt) {
      // Drops a blank before the ellipsis, so it follows the last word directly.
      std::size_t keep = trim_end(text, piece.begin, cut);
      std::u32string shortened = text.substr(piece.begin, keep - piece.begin) + ellipsis;
      TextLine line;
      line.glyphs = shape_line(f, shortened, 0, shortened.size(), &line.width);
      // The shortened string starts at 0, so clusters are moved back to the whole text; the
      // ellipsis gets the index of the first character dropped.
      for (PlacedGlyph& glyph : line.glyphs)
        glyph.cluster += static_cast<std::uint32_t>(piece.begin);
      // With no character left the ellipsis is returned alone, even if it is wider than the line.
      if (line.width <= width + 1e-3f || keep == piece.begin) return line;
      cut = keep - 1;
    }
    return whole;
  }

  // The kept block: valid until the next block is laid out, which may empty the cache.
  const TextBlock& lay_out(const Font& f, std::string_view utf8, Wrap wrap_mode, Overflow overflow,
                           float width) {
    // Wrap and overflow are packed into one number, so layouts that differ in either have separate
    // entries.
    const std::string& key = cache_key(
        block_key, f, utf8, static_cast<int>(wrap_mode) * 2 + static_cast<int>(overflow), width);
    if (auto found = blocks.find(key); found != blocks.end()) return found->second;
    std::u32string text = decode_utf8(utf8);
    LineMetrics line_metrics = metrics(f);
    TextBlock block;
    auto brks = wrap_mode == Wrap::WordWrap ? breaks(text) : std::vector<char>{};
    for (const Paragraph& p : paragraphs(text)) {
      if (wrap_mode == Wrap::WordWrap) {
        for (const Paragraph& piece : wrap(f, text, brks, p, width))
          block.lines.push_back(place_line(f, text, piece));
      } else if (overflow == Overflow::Elide) {
        block.lines.push_back(elide(f, text, p, width, &block.elided));
      } else {
        block.lines.push_back(place_line(f, text, p));
      }
    }
    float lh = line_metrics.height();
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      // Half the gap goes above the text and half below. Ascent 12, descent 3 and gap 2 give a
      // line of 17 and baselines at 13 and 30.
      block.lines[i].baseline =
          lh * static_cast<float>(i) + line_metrics.ascent + line_metrics.gap / 2;
      block.width = std::max(block.width, block.lines[i].width);
    }
    block.height = lh * static_cast<float>(block.lines.size());
    return remember(blocks, key, std::move(block));
  }

  // Written into `key`, whose memory the next lookup reuses: most lookups find what they ask.
  static const std::string& cache_key(std::string& key, const Font& f, std::string_view text,
                                      int mode, float width) {
    key.assign(text);
    key.push_back('\0');
    auto append = [&](const void* data, std::size_t size) {
      key.append(static_cast<const char*>(data), size);
    };
    // Fields go in one by one, since the bytes of the whole struct could include padding. They
    // follow the text at a fixed total size, so different requests cannot run together into the
    // same key.
    append(&f.family, sizeof f.family);
    append(&f.size, sizeof f.size);
    append(&f.weight, sizeof f.weight);
    append(&mode, sizeof mode);
    append(&width, sizeof width);
    return key;
  }

  template <class Map, class Value>
  static const Value& remember(Map& map, const std::string& key, Value value) {
    // Cleared before the insertion, so the reference returned is good but earlier ones are not.
    // Below the limit, insertions leave references into the map intact.
    if (map.size() >= kCacheLimit) map.clear();
    return map.insert_or_assign(key, std::move(value)).first->second;
  }

  std::shared_ptr<FreeTypeLibrary> library;
  std::array<FaceData, kFaceCount> faces;
  std::map<std::tuple<int, int, int>, hb_font_t*> fonts;
  std::unordered_map<std::string, TextMetrics> measures;
  std::unordered_map<std::string, TextBlock> blocks;
  std::string measure_key, block_key;
};

TextEngine::TextEngine() : impl_(new Impl) {}
TextEngine::~TextEngine() { delete impl_; }

TextEngine& TextEngine::current() {
  // Made on a thread's first use and destroyed when that thread ends.
  thread_local TextEngine engine;
  return engine;
}

TextMetrics TextEngine::measure(const Font& font, std::string_view text) {
  return impl_->measure(font, text);
}

float TextEngine::height_for_width(const Font& font, std::string_view text, float width) {
  // The wrapped block stays in the cache, so a later clipped layout at the same width finds it
  // ready.
  return impl_->lay_out(font, text, Wrap::WordWrap, Overflow::Clip, width).height;
}

TextBlock TextEngine::lay_out(const Font& font, std::string_view text, Wrap wrap, Overflow overflow,
                              float width) {
  // Copied out of the cache, so the caller may keep it across later layouts, unlike the result of
  // kept_lines.
  return impl_->lay_out(font, text, wrap, overflow, width);
}

const TextBlock& TextEngine::kept_lines(const Font& font, std::string_view text, Wrap wrap,
                                        Overflow overflow, float width) {
  return impl_->lay_out(font, text, wrap, overflow, width);
}

std::vector<ShapedGlyph> TextEngine::shape(const Font& font, std::string_view text) {
  std::u32string decoded = decode_utf8(text);
  float width = 0;
  // Shaped as one line with no split at hard breaks. Clusters count decoded characters, not bytes.
  auto glyphs = impl_->shape_line(font, decoded, 0, decoded.size(), &width);
  std::vector<ShapedGlyph> result;
  for (const PlacedGlyph& glyph : glyphs) {
    result.push_back({glyph.id, glyph.face, glyph.advance, glyph.cluster});
  }
  return result;
}

std::size_t TextEngine::line_count(std::string_view text) {
  // Spares most labels the decoding. Text with bytes past ASCII takes the full count, even if it
  // turns out to hold no break.
  if (!may_hold_hard_break(text)) return 1;
  return impl_->paragraphs(decode_utf8(text)).size();
}

cairo_font_face_t* cairo_face(Face face, int weight) {
  // Comes from the calling thread's engine and stays owned by it.
  return TextEngine::current().impl().cairo_face(face, weight);
}

}  // namespace qel_toolkit
