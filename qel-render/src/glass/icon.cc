// The glass tiles' icons and stroke-font text as distance functions, and the anti-aliased rule
// that lays a shape over a pixel.
#include "qel_render/glass/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace qel_render::glass {

// ---------------------------------------------------------------------------------------------
// Icon

Icon Icon::shape(Kind kind) {
  // Arrow, Turn, Text and Labelled need a direction, a text or an inner icon, which this function
  // cannot supply, so asking for them gives None, which paints nothing.
  Icon icon;
  const bool plain = kind == Cross || kind == Circle || kind == Triangle || kind == Box ||
                     kind == Plus || kind == Minus || kind == Pause || kind == Gear;
  icon.kind = plain ? kind : None;
  return icon;
}

Icon Icon::arrow(Direction direction) {
  Icon icon;
  icon.kind = Arrow;
  icon.direction = direction;
  return icon;
}

Icon Icon::turn(Direction direction) {
  Icon icon;
  icon.kind = Turn;
  icon.direction = direction;
  return icon;
}

Icon Icon::of_text(std::string text) {
  Icon icon;
  icon.kind = Text;
  icon.text = std::move(text);
  return icon;
}

Icon Icon::labelled(Icon inner, std::string text) {
  // An inner icon already kMaxDepth labels deep loses its outermost label, and the new one brings
  // it back to kMaxDepth. This bounds the recursion in copying, comparing, hashing and painting.
  // The inner icon is copied in full before the assignment frees the one it was read from.
  if (inner.kind == Labelled && inner.depth() >= kMaxDepth) inner = Icon(*inner.inner);
  Icon icon;
  icon.kind = Labelled;
  icon.text = std::move(text);
  icon.inner = std::make_unique<Icon>(std::move(inner));
  return icon;
}

// Each icon owns its inner one, so a copy duplicates the whole chain.
Icon::Icon(const Icon& other)
    : kind(other.kind),
      direction(other.direction),
      text(other.text),
      inner(other.inner ? std::make_unique<Icon>(*other.inner) : nullptr) {}

Icon& Icon::operator=(const Icon& other) {
  // The copy is complete before anything here is replaced, so a failed allocation leaves this icon
  // unchanged.
  if (this != &other) *this = Icon(other);
  return *this;
}

// Compares just the fields that the kind uses; a leftover direction on a Cross makes no
// difference.
bool Icon::operator==(const Icon& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case Arrow:
    case Turn:
      return direction == other.direction;
    case Text:
      return text == other.text;
    case Labelled:
      if ((inner == nullptr) != (other.inner == nullptr)) return false;
      return (!inner || *inner == *other.inner) && text == other.text;
    default:
      return true;
  }
}

// Must mix in no field that operator== ignores, or equal icons could hash apart and a tile would
// not be found again.
std::size_t Icon::hash() const {
  std::size_t h = kind;
  switch (kind) {
    case Arrow:
    case Turn:
      hash_into(h, static_cast<std::size_t>(direction));
      break;
    case Text:
      hash_into(h, std::hash<std::string>{}(text));
      break;
    case Labelled:
      if (inner) hash_into(h, inner->hash());
      hash_into(h, std::hash<std::string>{}(text));
      break;
    default:
      break;
  }
  return h;
}

// Counts labels from the outside in: a bare Cross is 0, a labelled one 1.
int Icon::depth() const {
  int depth = 0;
  for (const Icon* at = this; at->kind == Labelled && at->inner; at = at->inner.get()) depth++;
  return depth;
}

// ---------------------------------------------------------------------------------------------
// Distances

namespace {

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float length(Vec2 a) { return std::sqrt(dot(a, a)); }
Vec2 minus(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

// Projects p onto the line and clamps to the ends. For p (3,4) and the segment (0,0) to (2,0), t
// is 6/4, clamped to 1, and the distance is that from (2,0), about 4.12. The 1e-9 keeps a segment
// of no length from dividing by zero; it then acts as a point.
float segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 pa = minus(p, a), ba = minus(b, a);
  const float t = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-9f), 0.0f, 1.0f);
  return length({pa.x - t * ba.x, pa.y - t * ba.y});
}

// Negative inside. The three edge products share a sign there whichever way round the corners are
// given, so callers need not care about the winding.
float triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  const float d = std::min({segment(p, a, b), segment(p, b, c), segment(p, c, a)});
  const float e0 = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
  const float e1 = (p.y - b.y) * (c.x - b.x) - (p.x - b.x) * (c.y - b.y);
  const float e2 = (a.x - c.x) * (p.y - c.y) - (p.x - c.x) * (a.y - c.y);
  const bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
  return inside ? -d : d;
}

// bx and by are half sizes measured from the centre and include the corner radius. With 10, 10 and
// r 2, the point (13,0) gives q (5,-8) and distance 5 - 2 = 3, while the centre gives -8 - 2 =
// -10.
float rounded_box(Vec2 p, float bx, float by, float r) {
  const Vec2 q{std::abs(p.x) - bx + r, std::abs(p.y) - by + r};
  return length({std::max(q.x, 0.0f), std::max(q.y, 0.0f)}) + std::min(std::max(q.x, q.y), 0.0f) -
         r;
}

Colour lerp3(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Coverage falls from 1 to 0 across `ramp`, centred on the outline moved out by `offset`: with
// offset 0 and ramp 1.2, d of -0.6, 0 and 0.6 give 1, 0.5 and 0. The colour is blended over the
// pixel and divided by the new alpha, so it stays unpremultiplied: half coverage on a clear pixel
// gives the full colour at alpha 0.5.
void lay(Rgba& pixel, float d, float offset, float ramp, float opacity, Colour colour) {
  const float m = std::clamp(0.5f - (d - offset) / ramp, 0.0f, 1.0f) * opacity;
  if (m <= 0) return;
  const float alpha = (1 - m) * pixel.a + m;
  if (alpha <= 1e-6f) return;
  const float kept = (1 - m) * pixel.a;
  pixel.r = (kept * pixel.r + m * colour.r) / alpha;
  pixel.g = (kept * pixel.g + m * colour.g) / alpha;
  pixel.b = (kept * pixel.b + m * colour.b) / alpha;
  // Written last, since the blend above needs the old alpha.
  pixel.a = alpha;
}

// Counts UTF-8 characters by skipping continuation bytes: an e with an acute accent is two bytes
// but counts once.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  }));
}

// ---------------------------------------------------------------------------------------------
// The stroke font: a cell 4 units wide and 6 high, x from the left, y from the top; polylines
// split by ';', points 'x,y' split by spaces.

namespace {

struct Glyph {
  char key;
  const char* polylines;
};

// Keys have to be ASCII, as font() uses them to index 128 lists. A character without an entry,
// such as the space, still takes up a cell but shows nothing.
constexpr std::array<Glyph, 38> kGlyphs{{
    {'+', "0,3 4,3; 2,1 2,5"},
    {'-', "0.5,3 3.5,3"},
    {'0', "1,0 3,0 4,1.5 4,4.5 3,6 1,6 0,4.5 0,1.5 1,0; 3.5,0.5 0.5,5.5"},
    {'1', "1,1 2,0 2,6; 1,6 3,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {'3', "0,0.5 1,0 3,0 4,1 4,2 3,3 1.5,3; 3,3 4,4 4,5 3,6 1,6 0,5.5"},
    {'4', "3,6 3,0 0,4 4,4"},
    {'5', "4,0 0,0 0,3 3,3 4,4 4,5 3,6 1,6 0,5.5"},
    {'6', "3.5,0 1.5,0 0,2 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', "0,0 4,0 1.5,6"},
    {'8', "1,0 3,0 4,1 4,2 3,3 1,3 0,2 0,1 1,0; 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,4 2.5,6 0.5,6"},
    {'A', "0,6 2,0 4,6; 1,3.5 3,3.5"},
    {'B', "0,0 0,6; 0,0 3,0 3.5,1.5 3,3; 0,3 3,3 4,4.5 3,6 0,6"},
    {'C', "4,0.5 3,0 1,0 0,1.5 0,4.5 1,6 3,6 4,5.5"},
    {'D', "0,0 0,6; 0,0 2.5,0 4,1.5 4,4.5 2.5,6 0,6"},
    {'E', "4,0 0,0 0,6 4,6; 0,3 3,3"},
    {'F', "4,0 0,0 0,6; 0,3 3,3"},
    {'G', "4,0.5 3,0 1,0 0,1.5 0,4.5 1,6 3,6 4,5 4,3.5 2.5,3.5"},
    {'H', "0,0 0,6; 4,0 4,6; 0,3 4,3"},
    {'I', "1,0 3,0; 2,0 2,6; 1,6 3,6"},
    {'J', "4,0 4,4.5 3,6 1,6 0,4.5"},
    {'K', "0,0 0,6; 4,0 0,3.5; 1.5,2.5 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,3.5 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1.5 4,4.5 3,6 1,6 0,4.5 0,1.5 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2.5 3,3.5 0,3.5"},
    {'Q', "1,0 3,0 4,1.5 4,4.5 3,6 1,6 0,4.5 0,1.5 1,0; 2.5,4.5 4,6"},
    {'R', "0,6 0,0 3,0 4,1 4,2.5 3,3.5 0,3.5; 2,3.5 4,6"},
    {'S', "4,0.5 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5.5"},
    {'T', "0,0 4,0; 2,0 2,6"},
    {'U', "0,0 0,4.5 1,6 3,6 4,4.5 4,0"},
    {'V', "0,0 2,6 4,0"},
    {'W', "0,0 1,6 2,2.5 3,6 4,0"},
    {'X', "0,0 4,6; 4,0 0,6"},
    {'Y', "0,0 2,3; 4,0 2,3 2,6"},
    {'Z', "0,0 4,0 0,6 4,6"},
}};

struct Stroke {
  Vec2 a, b;
};

// The table turned into strokes once, indexed by byte.
const std::array<std::vector<Stroke>, 128>& font() {
  static const auto strokes = [] {
    std::array<std::vector<Stroke>, 128> table;
    for (const Glyph& glyph : kGlyphs) {
      auto& out = table[static_cast<unsigned char>(glyph.key)];
      std::string_view rest = glyph.polylines;
      // Tells whether `last` holds a point to draw from. "0,3 4,3; 2,1 2,5" gives two strokes,
      // because the ';' lifts the pen between (4,3) and (2,1).
      bool have = false;
      Vec2 last;
      while (!rest.empty()) {
        if (rest.front() == ' ') {
          rest.remove_prefix(1);
          continue;
        }
        if (rest.front() == ';') {
          have = false;
          rest.remove_prefix(1);
          continue;
        }
        // At the end of the string the search finds nothing, and min() turns that into the
        // remaining length.
        const std::size_t end = std::min(rest.find_first_of(" ;"), rest.size());
        const std::string point(rest.substr(0, end));
        rest.remove_prefix(end);
        const std::size_t comma = point.find(',');
        const Vec2 at{std::stof(point.substr(0, comma)), std::stof(point.substr(comma + 1))};
        if (have) out.push_back({last, at});
        last = at;
        have = true;
      }
    }
    return table;
  }();
  return strokes;
}

// The glyph of a character: a to z fold onto A to Z; code points beyond ASCII have none.
const std::vector<Stroke>* glyph_of(std::uint32_t code) {
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  if (code >= 128) return nullptr;
  const auto& strokes = font()[code];
  return strokes.empty() ? nullptr : &strokes;
}

// Code points of UTF-8 text, continuation bytes skipped; only ASCII matters to the font.
std::vector<std::uint32_t> code_points(std::string_view text) {
  std::vector<std::uint32_t> out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A longer character is stored as its first byte, which is beyond ASCII, so glyph_of() finds
    // no glyph and it becomes one blank cell.
    if ((byte & 0xc0) != 0x80) out.push_back(byte);
  }
  return out;
}

}  // namespace

// Distance to the centre lines of the strokes, for text of height f centred on x 0 and y cy;
// callers subtract the half width. kFar means no stroke is near.
float text_distance(std::string_view text, float x, float y, float cy, float f) {
  const float l = f / 6;
  // Plain ASCII, the usual label, is read in place; other text is decoded first.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::vector<std::uint32_t> wide = ascii ? std::vector<std::uint32_t>{} : code_points(text);
  const std::size_t total = ascii ? text.size() : wide.size();
  const auto code_at = [&](std::size_t i) -> std::uint32_t {
    return ascii ? static_cast<unsigned char>(text[i]) : wide[i];
  };
  const float n = static_cast<float>(total);
  // A cell is 4 units wide with a gap of 1.5, and the last gap is dropped. With f 12 and three
  // characters, l is 2, the width 33 - 3 = 30 and half is 15; the cells start at -15, -4 and 7,
  // and the last ends at 15.
  const float half = (-1.5f * l + n * 5.5f * l) * 0.5f;
  // Points well outside the text's box leave early with kFar, so the result is a true distance
  // just near the text.
  if (std::abs(x) > 0.4f * f + 1 + half || std::abs(y - cy) > 0.4f * f + 1 + 0.5f * f) return kFar;
  float best = kFar;
  const float top = cy - 0.5f * f;
  const float advance = 5.5f * l;
  // Outward from the cell under the point: a cell no nearer than the best found ends that side,
  // so a long text costs only the cells near the point. Same minimum as a left-to-right scan.
  const auto count = static_cast<std::ptrdiff_t>(total);
  // In the example above, x 0 gives floor(15 / 11) = 1, the middle cell. A text of no height would
  // divide by zero, hence the test.
  std::ptrdiff_t start =
      advance > 0 ? static_cast<std::ptrdiff_t>(std::floor((x + half) / advance)) : 0;
  start = std::clamp<std::ptrdiff_t>(start, 0, count > 0 ? count - 1 : 0);
  const auto visit = [&](std::ptrdiff_t i) {
    const float left = -half + static_cast<float>(i) * advance;
    // The sideways gap to the cell is never more than the distance to a stroke in it, so a cell
    // this far away cannot improve on `best`.
    if (std::max(left - x, x - left - 4 * l) >= best) return false;
    if (const auto* strokes = glyph_of(code_at(static_cast<std::size_t>(i)))) {
      for (const Stroke& s : *strokes) {
        best = std::min(best, segment({x, y}, {left + s.a.x * l, top + s.a.y * l},
                                      {left + s.b.x * l, top + s.b.y * l}));
      }
    }
    return true;
  };
  // Glyphless cells leave best unchanged, so the walk goes on past them.
  for (std::ptrdiff_t i = start; i < count; ++i) {
    if (!visit(i) && i > start) break;
  }
  // `best` carries over from the walk to the right, so this side usually ends sooner.
  for (std::ptrdiff_t i = start - 1; i >= 0; --i) {
    if (!visit(i)) break;
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Icons

namespace {

float gear(float x, float y, float s) {
  constexpr float pi = std::numbers::pi_v<float>;
  const float r = std::sqrt(x * x + y * y);
  const float theta = std::atan2(y, x);
  float phi = std::fmod(theta + pi / 8, pi / 4);
  // fmod keeps the sign of its first argument, so negative angles are lifted into range here.
  if (phi < 0) phi += pi / 4;
  phi -= pi / 8;
  const Vec2 q{r * std::cos(phi) - 0.66f * s, r * std::sin(phi)};
  const float tooth = rounded_box(q, 0.2f * s, 0.15f * s, 0.04f * s);
  // min() joins the disc and the tooth, and max() then cuts out the round hole in the middle.
  return std::max(std::min(r - 0.6f * s, tooth), 0.27f * s - r);
}

float turn(Direction direction, float x, float y, float s, float w) {
  constexpr float pi = std::numbers::pi_v<float>;
  // Left is drawn as the mirror image of the other direction.
  const float xm = direction == Direction::Left ? -x : x;
  const Vec2 q{xm + 0.15f * s, y - 0.05f * s};
  const float radius = 0.58f * s;
  float theta = std::atan2(q.y, q.x);
  // The ring is open from angle 0 to this one. Larger angles go back a full turn, so the drawn
  // part is one unbroken range up to 0.
  if (theta > 2.6915927f) theta -= 2 * pi;
  const float arc = theta <= 0
                        ? std::abs(length(q) - radius)
                        : std::min(length(minus(q, {-0.9004471f * radius, 0.4349655f * radius})),
                                   length(minus(q, {radius, 0})));
  // The head sits on the arc's end at angle 0 and points down, as y grows downwards. It is solid,
  // so w is taken off the arc alone.
  const float head = triangle(q, {radius, 0.5f * s}, {radius - 0.34f * s, -0.02f * s},
                              {radius + 0.34f * s, -0.02f * s});
  return std::min(arc - w, head);
}

// Turns the point instead of the shape, which is defined pointing up. For Left, the tip (-0.85s,
// 0) becomes (0, -0.85s), the tip of the upright triangle. The swap also mirrors, which does not
// show on a symmetric shape.
float arrow(Direction direction, float x, float y, float s) {
  Vec2 uv{x, y};
  switch (direction) {
    case Direction::Up:
      break;
    case Direction::Down:
      uv = {x, -y};
      break;
    case Direction::Left:
      uv = {y, x};
      break;
    case Direction::Right:
      uv = {y, -x};
      break;
  }
  return triangle(uv, {0, -0.85f * s}, {0.8f * s, 0.55f * s}, {-0.8f * s, 0.55f * s});
}

}  // namespace

// Negative inside the painted shape; w is half the line width. A label is passed over here and the
// innermost icon measured, since paint_icon() lays the texts itself.
float icon_distance(const Icon& icon, float x, float y, float s, float w) {
  const Icon* at = &icon;
  while (at->kind == Icon::Labelled) {
    if (!at->inner) return kFar;
    at = at->inner.get();
  }
  const Vec2 p{x, y};
  switch (at->kind) {
    case Icon::Arrow:
      return arrow(at->direction, x, y, s);
    case Icon::Cross:
      return std::min(segment(p, {-0.7f * s, -0.7f * s}, {0.7f * s, 0.7f * s}),
                      segment(p, {-0.7f * s, 0.7f * s}, {0.7f * s, -0.7f * s})) -
             w;
    case Icon::Circle:
      // The absolute value turns the solid disc into its outline, and taking off w gives that
      // outline its thickness. Triangle and Box work the same way.
      return std::abs(length(p) - 0.72f * s) - w;
    case Icon::Triangle:
      return std::abs(triangle(p, {0, -0.8f * s}, {0.8f * s, 0.6f * s}, {-0.8f * s, 0.6f * s})) - w;
    case Icon::Box:
      return std::abs(rounded_box(p, 0.66f * s, 0.66f * s, 1)) - w;
    case Icon::Plus:
      return std::min(segment(p, {-0.75f * s, 0}, {0.75f * s, 0}),
                      segment(p, {0, -0.75f * s}, {0, 0.75f * s})) -
             w;
    case Icon::Minus:
      return segment(p, {-0.75f * s, 0}, {0.75f * s, 0}) - w;
    case Icon::Pause:
      // Folding x at 0 and moving by 0.36s puts both bars onto one box. The bars are solid, so w
      // plays no part.
      return rounded_box({std::abs(std::abs(x) - 0.36f * s), y}, 0.17f * s, 0.62f * s, 0.06f * s);
    case Icon::Gear:
      return gear(x, y, s);
    case Icon::Turn:
      return turn(at->direction, x, y, s, w);
    case Icon::Text: {
      const float d = text_distance(at->text, x, y, 0, 1.1f * s);
      // kFar is passed on untouched, because taking the stroke width off it would spoil equality
      // tests against it.
      return d == kFar ? kFar : d - std::min(0.8f * w, 0.155f * 1.1f * s);
    }
    case Icon::None:
    case Icon::Labelled:
      break;
  }
  return kFar;
}

void paint_icon(Rgba& pixel, const Icon& icon, float x, float y, float s, float w, Colour colour) {
  if (icon.kind == Icon::None) return;
  float d = 0, halo = 0;
  if (icon.kind == Icon::Labelled) {
    if (!icon.inner) return;
    // Adding to y moves the inner icon up: with s 50 it is drawn at size 36, 18 above the centre,
    // while the label is centred 40 below.
    paint_icon(pixel, *icon.inner, x, y + 0.36f * s, 0.72f * s, 0.85f * w, colour);
    // An empty label counts as one character; with 0 the divisor below would be negative.
    const float n = static_cast<float>(std::max<std::size_t>(characters(icon.text), 1));
    // Limits the label to a width of 2.6s. Up to six characters keep the full height of 0.48s;
    // seven give 15.6s / 37, about 0.42s.
    const float f = std::min(0.48f * s, 15.6f * s / (5.5f * n - 1.5f));
    const float k = std::min(0.8f * w, 0.155f * f);
    const float t = text_distance(icon.text, x, y, 0.8f * s, f);
    d = t == kFar ? kFar : t - k;
    halo = 1.125f * k;
  } else if (icon.kind == Icon::Text) {
    d = icon_distance(icon, x, y, s, w);
    // Repeats the half width that icon_distance() takes off for Text, so the halo stays in
    // proportion to the strokes.
    halo = 1.125f * std::min(0.8f * w, 0.155f * 1.1f * s);
  } else {
    d = icon_distance(icon, x, y, s, w);
    halo = 0.9f * w;
  }
  // The dark shape, widened by the halo, has to go down first; the colour then covers its middle
  // and leaves a dark rim.
  lay(pixel, d, halo, 1.2f, 0.85f, kDark);
  lay(pixel, d, 0, 1.2f, 1, colour);
}

}  // namespace qel_render::glass
