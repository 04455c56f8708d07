// Traced primitives into renderer vertices and draw commands: which are drawn, the attributes
// every vertex carries, each shape as triangles, and the keys and scissors of their draws.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qel_render/enhanced/builder.h"

namespace qel_render::enhanced {

namespace {

using qel_gpu::raster::Point;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceVertex;
using qel_gpu::trace::VramRect;

// Turns traced primitives into vertices and the draw ranges that cover them. `Builder::primitive`
// decides whether one is drawn, `attributes` works out its class, texture source and flags,
// `build_triangles` appends its shape, and `push_commands` picks scissors, depth mode and
// programs. `triangles_from` and `commands_for` run the last two stages apart, while
// `world_primitive` and `tint` handle placed and full-screen geometry themselves. The shapes share
// one vertex list, so a draw range is the stretch between its length before and after an append.
constexpr std::uint8_t kInterface = 0, kWorld = 1, kModel = 2, kSprite = 3;
// `kLine` has to stay the highest shape, because `primitive` and `triangles_from` reject anything
// above it.
constexpr std::uint8_t kTriangle = 0, kQuad = 1, kRectangle = 2, kLine = 3;

std::uint8_t traced_class(const Primitive& p) { return static_cast<std::uint8_t>(p.class_of); }

std::int16_t as_signed(std::uint16_t c) { return static_cast<std::int16_t>(c); }

// Twice the signed area of (a, b, c), on integer positions.
std::int64_t turn(const TraceVertex& a, const TraceVertex& b, const TraceVertex& c) {
  // Widened to 64 bits before subtracting, so neither differences nor products overflow. The
  // result is positive for the console's front winding: (0, 0), (4, 0), (0, 3) gives 4 * 3 - 0 =
  // 12, twice the area of 6.
  return (std::int64_t{b.x} - a.x) * (std::int64_t{c.y} - a.y) -
         (std::int64_t{c.x} - a.x) * (std::int64_t{b.y} - a.y);
}

// The same on precise positions.
double precise_turn(const TraceVertex& a, const TraceVertex& b, const TraceVertex& c) {
  return (double(b.position[0]) - a.position[0]) * (double(c.position[1]) - a.position[1]) -
         (double(c.position[0]) - a.position[0]) * (double(b.position[1]) - a.position[1]);
}

// A quad's second triangle (1, 3, 2) faces the viewer on precise positions.
bool second_faces(const Primitive& p) {
  const auto& v = p.vertices;
  // Tests the fourth corner alone; callers have already required positive depth of the first
  // three.
  if (v[3].depth <= 0) return false;
  // The positive turn of (1, 3, 2) written as a comparison. It is strict, so a second triangle
  // without area does not count as facing.
  return (double(v[2].position[1]) - v[1].position[1]) *
             (double(v[3].position[0]) - v[1].position[0]) >
         (double(v[2].position[0]) - v[1].position[0]) *
             (double(v[3].position[1]) - v[1].position[1]);
}

// An upright quad's corners shade it as one plane (a0 + a3 = a1 + a2 for each colour channel
// and texel coordinate), so its two triangles agree along the inner edge.
bool one_plane(const Primitive& p) {
  const auto& v = p.vertices;
  // For shades 10, 20, 30 and 40 both sums are 50 and the quad is flat; with 50 as the last shade
  // they are 60 and 50, and the triangles would disagree along the inner edge.
  const auto flat = [&v](auto of) { return of(v[0]) + of(v[3]) == of(v[1]) + of(v[2]); };
  for (const int shift : {0, 8, 16})
    if (!flat([shift](const TraceVertex& t) { return int((t.colour >> shift) & 255); }))
      return false;
  return !p.textured || (flat([](const TraceVertex& t) { return int(as_signed(t.u)); }) &&
                         flat([](const TraceVertex& t) { return int(as_signed(t.v)); }));
}

// Some outline edge is neither horizontal nor vertical, so the plain triangles would not cover
// the console's pixels; or a quad's inner edge, which crosses native pixels at any scale above
// 1, would split them between two shadings.
bool needs_rows(const Primitive& p) {
  // Corner pairs, one per edge. A quad's corners are stored row by row, so its outline runs 0, 1,
  // 3, 2 and leaves out the inner edge 1-2. The triangle's last pair is padding that `count` never
  // reaches.
  static constexpr std::array<std::size_t, 8> kQuadEdges = {0, 1, 1, 3, 3, 2, 2, 0};
  static constexpr std::array<std::size_t, 8> kTriangleEdges = {0, 1, 1, 2, 2, 0, 0, 0};
  const auto& edges = p.shape == kQuad ? kQuadEdges : kTriangleEdges;
  const std::size_t count = p.shape == kQuad ? 4 : 3;
  for (std::size_t k = 0; k < count; k++) {
    const TraceVertex& a = p.vertices[edges[2 * k]];
    const TraceVertex& b = p.vertices[edges[2 * k + 1]];
    // An edge is slanted when both coordinates differ. A triangle with any area always has such an
    // edge: (0, 0), (8, 0), (0, 8) has it between its last two corners.
    if (a.x != b.x && a.y != b.y) return true;
  }
  return p.shape == kQuad && !one_plane(p);
}

// Within the console's size limit for one triangle.
bool fits(const std::array<const TraceVertex*, 3>& t) {
  const auto [min_x, max_x] = std::minmax({t[0]->x, t[1]->x, t[2]->x});
  const auto [min_y, max_y] = std::minmax({t[0]->y, t[1]->y, t[2]->y});
  // The widest span is 1023 across and 511 down, so x from -512 to 511 still fits while y from 0
  // to 512 does not.
  return std::int64_t{max_x} - min_x <= 1023 && std::int64_t{max_y} - min_y < 512;
}

Point point_of(const TraceVertex& v) { return {v.x, v.y}; }

// The console floors a texel coordinate exactly: on a triangle of doubled area A one that is
// not whole lies at least 1 / A below the next. The draw shader's nudge of 1 / 8192 at the
// native sample point, halved up to twice as A grows, stays below half that while floats can
// still tell it apart.
std::uint32_t nudge_halvings(const Primitive& p) {
  const auto& v = p.vertices;
  // The larger triangle of a quad decides for both, as the flag word is shared. A 100 by 50
  // upright quad has doubled areas of 5000, above 4096 but not above 8192, and gets one halving.
  std::int64_t most = std::abs(turn(v[0], v[1], v[2]));
  if (p.shape == kQuad) most = std::max(most, std::abs(turn(v[1], v[3], v[2])));
  return most <= 4096 ? 0 : most <= 8192 ? 1 : 2;
}

}  // namespace

std::array<float, 2> trusted_position(const TraceVertex& v) {
  const std::array<float, 2> traced{float(v.x), float(v.y)};
  // One axis out of reach discards both, so a vertex never mixes a precise coordinate with a
  // traced one.
  for (std::size_t k = 0; k < 2; k++) {
    // A NaN fails the comparison as well as a value out of reach.
    if (!(std::abs(v.position[k] - traced[k]) <= kMostPreciseOffset)) return traced;
  }
  return v.position;
}

std::uint8_t effective_class(const Primitive& p, const std::optional<ScreenOffset>& scene_offset) {
  // A primitive projected around another screen offset than the scene's is treated as interface.
  // With no projection or no scene offset there is nothing to compare, and the traced class
  // stands.
  const std::uint8_t traced = traced_class(p);
  if (traced != kInterface && p.projection && scene_offset &&
      *projection_offset(p) != *scene_offset)
    return kInterface;
  return traced;
}

// Finds primitives that face away or vanish on whole pixels but face the viewer on precise
// positions. Corners traced at (0, 0), (10, 0), (5, 0) turn by 0; with the third precisely at y
// 0.4 they turn by 4, and the sliver is restored.
bool Builder::restores_sliver(const RenderOptions& options, bool seal, const Primitive& p) {
  const std::uint8_t c = traced_class(p);
  const bool candidate = (c == kModel && (p.shape == kTriangle || p.shape == kQuad)) ||
                         (c == kWorld && p.shape == kTriangle && seal);
  if (!candidate) return false;
  // Snapping keeps the whole-pixel shape and viewport culling keeps the console's choice, so with
  // either there is nothing to restore.
  if (options.fidelity.vertex_snapping || options.culling.viewport) return false;
  const auto& v = p.vertices;
  if (turn(v[0], v[1], v[2]) > 0) return false;
  if (v[0].depth <= 0 || v[1].depth <= 0 || v[2].depth <= 0) return false;
  if (precise_turn(v[0], v[1], v[2]) > 0) return true;
  return p.shape == kQuad && second_faces(p);
}

std::optional<VramRect> Builder::capture_source(const Primitive& p) const {
  if (!capture) return std::nullopt;
  // The main capture rectangle is tried before the other areas, so it wins when a primitive
  // samples both. `build_triangles` uses the rectangle returned to shift texel coordinates.
  if (samples(p, capture->rect)) return capture->rect;
  for (const auto& [rect, is_display] : capture_areas)
    if (samples(p, rect)) return rect;
  return std::nullopt;
}

std::optional<std::array<float, 2>> Builder::feedback_source(const Primitive& p) const {
  if (!feedback) return std::nullopt;
  // Searches the newest copy first, since a later copy overwrites an earlier one at the same
  // place. The result is the shift from copy to source: a source at (320, 0) copied to (640, 256)
  // gives (-320, -256).
  for (auto c = copies.rbegin(); c != copies.rend(); ++c)
    if (samples(p, c->destination))
      return std::array<float, 2>{float(c->source_x) - float(c->destination.x),
                                  float(c->source_y) - float(c->destination.y)};
  if (samples(p, *feedback)) return std::array<float, 2>{0, 0};
  return std::nullopt;
}

bool Builder::backdrop(const Primitive& p) const {
  if (!vram) return false;
  if (!p.textured || p.semi || (p.shape != kTriangle && p.shape != kQuad)) return false;
  if (traced_class(p) != kWorld && traced_class(p) != kModel) return false;
  const std::uint32_t x0 = p.area[0], y0 = p.area[1];
  // The most recent fill holding the top left corner of the drawing area counts as the colour
  // behind the scene. Without such a fill, or with colour 0, no primitive is taken for background.
  const auto behind = std::find_if(fills.rbegin(), fills.rend(), [&](const RecordedFill& f) {
    return f.rect.x <= x0 && x0 < f.rect.x + f.rect.w && f.rect.y <= y0 && y0 < f.rect.y + f.rect.h;
  });
  if (behind == fills.rend() || behind->colour == 0) return false;
  const std::uint16_t colour = behind->colour;
  const VramWords words = vram->words();
  const auto at = [&](std::int32_t u, std::int32_t v) {
    return texel(words, p, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v));
  };
  const std::size_t n = vertex_count(p);
  // A cheap test before the outline walk: one corner texel of another colour settles it.
  for (std::size_t k = 0; k < n; k++)
    if (at(p.vertices[k].u, p.vertices[k].v) != colour) return false;
  static constexpr std::array<std::size_t, 4> kQuadOutline = {0, 1, 3, 2};
  static constexpr std::array<std::size_t, 4> kTriangleOutline = {0, 1, 2, 0};
  const auto& outline = n == 4 ? kQuadOutline : kTriangleOutline;
  std::uint64_t hits = 0, count = 0;
  for (std::size_t k = 0; k < n; k++) {
    const TraceVertex& a = p.vertices[outline[k]];
    const TraceVertex& b = p.vertices[outline[(k + 1) % n]];
    const std::int32_t ua = as_signed(a.u), va = as_signed(a.v);
    const std::int32_t du = as_signed(b.u) - ua, dv = as_signed(b.v) - va;
    // One step per texel along the longer axis, and at least one so that an edge without length is
    // still sampled and the division is defined. From (0, 0) to (8, 4) there are 8 steps, and step
    // 3 reads (3, 1).
    const std::int32_t steps = std::max({std::abs(du), std::abs(dv), 1});
    // Stops short of the edge's end, which the next edge samples as its start, so no corner is
    // counted twice.
    for (std::int32_t i = 0; i < steps; i++) {
      hits += at(ua + i * du / steps, va + i * dv / steps) == colour;
      count++;
    }
  }
  // At least nine tenths in whole numbers: 36 hits of 40 pass, 35 do not.
  return 10 * hits >= 9 * count;
}

bool Builder::in_sky(const Primitive& p) const {
  if (p.backdrop) return true;
  if (sky <= 0) return false;
  const std::size_t n = vertex_count(p);
  // A vertex without a view position fails the test, so a primitive counts as sky only when each
  // of its corners is known to be that far away. A `sky` of zero or less turns this off.
  return std::all_of(p.vertices.begin(), p.vertices.begin() + n,
                     [this](const TraceVertex& v) { return v.view && (*v.view)[2] >= sky; });
}

// Works out what all vertices of a primitive share. Order matters: the capture and feedback
// sources come first, since `original`, the filter choice and the flags depend on them.
Attributes Builder::attributes(const Primitive& p) const {
  Attributes a;
  const std::size_t n = vertex_count(p);
  const auto* used_end = p.vertices.begin() + n;
  a.class_of = effective_class(p, scene_offset);
  a.projected =
      std::all_of(p.vertices.begin(), used_end, [](const auto& v) { return v.depth > 0; });
  a.capture_source = capture_source(p);
  a.capture = a.capture_source.has_value();
  a.feedback = feedback_source(p);
  const std::uint8_t traced = traced_class(p);
  // Uses the traced class and not the effective one, so a world primitive demoted to interface by
  // its screen offset is not original and takes the world filter setting.
  a.original = traced == kInterface && !a.capture && !a.feedback;
  a.perspective = a.projected && traced != kInterface && p.shape != kRectangle &&
                  !options.fidelity.affine_textures;

  const bool filtered = a.class_of == kSprite ? options.filtering.sprites
                        : a.class_of == kInterface && a.original ? options.filtering.interface
                                                                 : options.filtering.world;
  // True when vertex colours alter the picture. On a flat textured primitive 0x808080 is the
  // neutral colour, so that shade alone does not count as baked.
  const bool baked = p.gouraud || (p.textured && !p.raw &&
                                   std::any_of(p.vertices.begin(), used_end, [](const auto& v) {
                                     return (v.colour & 0xFFFFFF) != 0x808080;
                                   }));
  const std::uint32_t aux = p.movie       ? AUX_INTERFACE
                            : backdrop(p) ? AUX_BACKGROUND
                                          : a.class_of + 1u;

  std::uint32_t flags = 0;
  if (p.textured && (p.shape == kTriangle || p.shape == kQuad)) {
    // Starts from an inverted range so that the first corner sets both ends. Coordinates are
    // clamped to 0 to 255 so that each fits one byte of `limits`.
    std::int32_t u0 = 255, v0 = 255, u1 = 0, v1 = 0;
    for (std::size_t k = 0; k < n; k++) {
      const std::int32_t u = std::clamp<std::int32_t>(as_signed(p.vertices[k].u), 0, 255);
      const std::int32_t v = std::clamp<std::int32_t>(as_signed(p.vertices[k].v), 0, 255);
      u0 = std::min(u0, u), v0 = std::min(v0, v), u1 = std::max(u1, u), v1 = std::max(v1, v);
    }
    // Bytes from the lowest are least u, least v, greatest u, greatest v: u 16 to 31 with v 0 to
    // 63 packs to 0x3F1F0010. The last is shifted as unsigned to stay clear of the sign bit.
    a.limits = static_cast<std::uint32_t>(u0 | v0 << 8 | u1 << 16) | static_cast<std::uint32_t>(v1)
                                                                         << 24;
    flags |= FLAG_CLAMP;
  }
  if (p.textured && (p.shape == kTriangle || p.shape == kQuad))
    flags |= nudge_halvings(p) << NUDGE_SHIFT;
  if (p.textured) flags |= FLAG_TEXTURED;
  if (p.raw) flags |= FLAG_RAW;
  if (p.dither) flags |= FLAG_DITHER;
  if (p.semi) flags |= FLAG_SEMI;
  if (p.mask & 1) flags |= FLAG_MASK_SET;
  if (p.textured && filtered) flags |= FLAG_LINEAR;
  if (p.shape == kRectangle) flags |= FLAG_RECTANGLE;
  if (baked) flags |= FLAG_BAKED;
  flags |= ((p.mode >> 5) & 3) << BLEND_SHIFT;
  flags |= (aux & 15) << CLASS_SHIFT;
  if (a.original) flags |= FLAG_ORIGINAL;
  if (p.shape == kLine) flags |= FLAG_LINE;
  if (a.capture) flags |= FLAG_CAPTURE;
  if (a.feedback) flags |= FLAG_FEEDBACK;
  if (in_sky(p)) flags |= FLAG_BACKDROP;
  // The first three words pass the traced state on unchanged; the flag word holds everything
  // decided here, and `world_primitive` edits it afterwards.
  a.mode = {p.mode, p.clut, p.window, flags};
  return a;
}

bool Builder::widens(const Primitive& p, const Attributes& a) const {
  return p.shape != kLine && widen != 0 && !p.textured && a.class_of == kInterface &&
         covers_screen(p);
}

void Builder::primitive(const Primitive& p) {
  if (p.shape > kLine) return;
  if (p.dialogue && options.dialogue_hidden) return;
  const bool revealed = p.revealed;
  if (revealed) {
    // Revealed primitives are normally kept. In sliver mode, or with viewport culling and no near
    // plane, only restored slivers survive, and since `restores_sliver` refuses under viewport
    // culling, that setting drops them all.
    const bool must_restore = reveal == Reveal::Slivers || (!near && options.culling.viewport);
    if (must_restore && !restores_sliver(options, seal, p)) return;
  }
  std::uint32_t first = 0;
  const auto& v = p.vertices;
  // Revealed primitives were not drawn by the console, so those facing away are removed here.
  // Sprites, semi-transparent world primitives and corners without depth are exempt.
  const bool facing_test = revealed && space == Space::Vram && !near &&
                           traced_class(p) != kSprite && !(p.semi && traced_class(p) == kWorld) &&
                           (p.shape == kTriangle || p.shape == kQuad) && v[0].depth > 0 &&
                           v[1].depth > 0 && v[2].depth > 0;
  if (facing_test && precise_turn(v[0], v[1], v[2]) <= 0) {
    if (p.shape != kQuad || !second_faces(p)) return;
    // The first triangle faces away but the second does not, so building starts at the second.
    first = 1;
  }
  counters.primitives++;
  counters.revealed += revealed ? 1 : 0;
  const Attributes a = attributes(p);
  // Comes before `start` is read, so that the primitive's range begins after anything this call
  // may append.
  if (a.feedback) start_feedback();
  const std::uint32_t start = static_cast<std::uint32_t>(vertices.size());
  const bool widened = build_triangles(p, first, a);
  push_commands(p, a, widened, start);
}

// Appends the triangles without commands or the checks of `primitive`, and returns where they
// begin, for a later `commands_for`. The start is returned even when nothing was added.
std::uint32_t Builder::triangles_from(const Primitive& p, std::uint32_t first) {
  const std::uint32_t start = static_cast<std::uint32_t>(vertices.size());
  if (p.shape <= kLine) build_triangles(p, first, attributes(p));
  return start;
}

bool Builder::build_triangles(const Primitive& p, std::uint32_t first, const Attributes& a) {
  const std::size_t start = vertices.size();
  const std::size_t n = vertex_count(p);
  const bool near_applies = near && a.class_of != kInterface;
  // Without a near plane, depth is held at no less than half the projection distance: at a
  // distance of 320, a corner at depth 100 is treated as 160. With the plane active, clipping
  // deals with close corners.
  const std::optional<float> half_h = !near_applies && p.projection
                                          ? std::optional<float>(p.projection->second * 0.5f)
                                          : std::nullopt;
  const auto [page_x, page_y] = page_origin(p);

  std::array<Vertex, 4> converted{};
  for (std::size_t k = 0; k < n; k++) {
    const TraceVertex& t = p.vertices[k];
    Vertex& out = converted[k];
    const bool whole = options.fidelity.vertex_snapping || a.original || a.capture || t.depth <= 0;
    out.position = whole ? std::array<float, 2>{float(t.x), float(t.y)} : trusted_position(t);
    // Moves coordinates to pixel centres. The edge tests at the end of this method allow for the
    // half.
    out.position[0] += 0.5f, out.position[1] += 0.5f;
    out.color = {float(t.colour & 255) / 255.0f, float((t.colour >> 8) & 255) / 255.0f,
                 float((t.colour >> 16) & 255) / 255.0f, 1};
    const float d = half_h ? std::max(t.depth, *half_h) : t.depth;
    out.depth = a.projected ? d : 0;
    // A common scale on w cancels out in perspective interpolation, so 1024 affects the size of w
    // and not the result. `perspective` implies that every corner has positive depth.
    out.w = a.perspective ? d / 1024 : 1;
    out.uv = {float(as_signed(t.u)), float(as_signed(t.v))};
    out.mode = a.mode;
    out.limits = a.limits;
    // Runs before the texture shifts below, so the hook sees coordinates as traced, relative to
    // the texture page.
    if (hook) hook(out);
    if (capture && a.capture_source) {
      // Moves coordinates from the area actually sampled to the main capture rectangle; the shift
      // is zero when they are the same.
      out.uv[0] += float(capture->rect.x) - float(a.capture_source->x);
      out.uv[1] += float(capture->rect.y) - float(a.capture_source->y);
    }
    if (a.feedback) {
      // Adds the page origin to get positions in video memory, then the shift that leads from a
      // copy back to its source.
      out.uv[0] += (*a.feedback)[0] + float(page_x);
      out.uv[1] += (*a.feedback)[1] + float(page_y);
    }
  }
  const bool widened = widens(p, a);

  const TraceVertex* t = p.vertices.data();
  if (p.shape == kRectangle) {
    vertices.insert(vertices.end(), {converted[0], converted[1], converted[2], converted[1],
                                     converted[3], converted[2]});
  } else if (p.shape == kLine && a.class_of == kInterface && !hook) {
    // Lines longer than the console's limits are dropped, here on whole coordinates and in the
    // next branch on the converted ones.
    if (std::abs(std::int64_t{t[1].x} - t[0].x) < 1024 &&
        std::abs(std::int64_t{t[1].y} - t[0].y) <= 511)
      push_line(vertices, point_of(t[0]), point_of(t[1]), converted[0], converted[1]);
  } else if (p.shape == kLine) {
    const auto& p0 = converted[0].position;
    const auto& p1 = converted[1].position;
    const float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
    const bool along_x = std::abs(dx) >= std::abs(dy);
    // `e` lengthens the line by half a pixel at each end along its longer axis and `m` gives it
    // half a pixel on either side. From (10, 10) to (20, 10), with centres added, the quad spans x
    // 10 to 21 and y 10 to 11. A line without length becomes one pixel.
    const std::array<float, 2> e = along_x ? std::array<float, 2>{dx < 0 ? -0.5f : 0.5f, 0}
                                           : std::array<float, 2>{0, dy < 0 ? -0.5f : 0.5f};
    const std::array<float, 2> m =
        along_x ? std::array<float, 2>{0, 0.5f} : std::array<float, 2>{0.5f, 0};
    const auto corner = [](const Vertex& v, std::array<float, 2> at) {
      Vertex c = v;
      c.position = at;
      return c;
    };
    if (std::abs(dx) < 1024 && std::abs(dy) < 512) {
      const Vertex c0 = corner(converted[0], {p0[0] - e[0] - m[0], p0[1] - e[1] - m[1]});
      const Vertex c1 = corner(converted[0], {p0[0] - e[0] + m[0], p0[1] - e[1] + m[1]});
      const Vertex c2 = corner(converted[1], {p1[0] + e[0] - m[0], p1[1] + e[1] - m[1]});
      const Vertex c3 = corner(converted[1], {p1[0] + e[0] + m[0], p1[1] + e[1] + m[1]});
      vertices.insert(vertices.end(), {c0, c1, c2, c1, c3, c2});
    }
  } else {
    const std::size_t count = p.shape == kQuad ? 2 : 1;
    // A corner with no view position counts as depth 0 and so forces clipping whenever the near
    // distance is positive.
    const bool clip_near = near_applies && std::any_of(t, t + n, [this](const TraceVertex& v) {
                             return (v.view ? (*v.view)[2] : 0.0f) < near->distance;
                           });
    // A texel coordinate interpolated across a whole polygon, which the GPU clips at the
    // target's edges and reaches through a division by the target's extent, can fall a hair
    // short of a whole texel that the console floors exactly (on a large polygon by more than
    // the draw shader's nudge): a textured polygon takes its coordinates from each row's own
    // corners whatever its outline.
    const bool rows_allowed =
        (a.original || console_rows) && !hook && !widened && (needs_rows(p) || p.textured);
    for (std::size_t triangle = first; triangle < count; triangle++) {
      const std::array<std::size_t, 3> corner =
          triangle == 0 ? std::array<std::size_t, 3>{0, 1, 2} : std::array<std::size_t, 3>{1, 2, 3};
      const std::array<Vertex, 3> three = {converted[corner[0]], converted[corner[1]],
                                           converted[corner[2]]};
      if (clip_near) {
        // Clipped triangles go around the size, facing and row steps below. `emitted` rises by one
        // however many triangles clipping leaves.
        std::array<ClipCorner, 3> clipped;
        for (std::size_t k = 0; k < 3; k++)
          clipped[k] = {t[corner[k]].view.value_or(std::array<float, 3>{0, 0, 0}), three[k]};
        const ScreenOffset screen = projection_offset(p).value_or(ScreenOffset{});
        push_clipped(vertices, clipped, *near,
                     {float(screen.x) + float(p.offset_x), float(screen.y) + float(p.offset_y)},
                     options.fidelity.vertex_snapping, a.perspective);
        counters.emitted++;
        continue;
      }
      const std::array<const TraceVertex*, 3> traced = {&t[corner[0]], &t[corner[1]],
                                                        &t[corner[2]]};
      // The limit applies to what the console could draw. Revealed primitives and those under the
      // near plane are exempt.
      if (!p.revealed && !near_applies && !fits(traced)) {
        counters.too_large++;
        continue;
      }
      if (options.culling.back_faces && a.class_of != kInterface && !near) {
        // The second triangle is wound (1, 3, 2) like the first.
        const std::int64_t area = triangle == 0 ? turn(t[0], t[1], t[2]) : turn(t[1], t[3], t[2]);
        // Reduced to a sign so that the product with `winding` cannot overflow. A triangle without
        // area gives 0 and is kept.
        const std::int64_t facing = (area > 0) - (area < 0);
        if (facing * winding < 0) {
          counters.culled++;
          continue;
        }
      }
      counters.emitted++;
      // Rows cost many vertices, so they stop once the budget is spent and later triangles go in
      // whole. A triangle begun with any budget left is finished, and the subtraction stops at
      // zero instead of wrapping.
      if (rows_allowed && row_budget > 0) {
        const qel_gpu::raster::ClipRect area{p.area[0], p.area[1], p.area[2], p.area[3]};
        const std::uint32_t rows =
            push_rows(vertices, {point_of(*traced[0]), point_of(*traced[1]), point_of(*traced[2])},
                      three, area);
        row_budget -= std::min<std::uint64_t>(rows, row_budget);
      } else if (a.class_of == kWorld && seal && !p.semi && a.projected) {
        grow(vertices, three);
      } else {
        vertices.insert(vertices.end(), three.begin(), three.end());
      }
    }
    const std::span<const Vertex> corners(converted.data(), n);
    if (capture && capture->side > 0 && a.capture_source)
      push_capture_sides(vertices, corners, capture->rect, capture->side, {page_x, page_y});
    if (feedback && widen != 0 && a.feedback)
      push_feedback_sides(vertices, corners, *feedback, widen);
  }

  if (widened) {
    // Pushes vertices on the screen's edges outwards and leaves the rest. With an area of 0 to 319
    // and `widen` 53, a corner at 0 moves from 0.5 to -52.5 and one at 320 from 320.5 to 373.5.
    const float left = float(p.area[0]) + 0.5f, right = float(p.area[2]) + 1.0f;
    for (std::size_t k = start; k < vertices.size(); k++) {
      float& x = vertices[k].position[0];
      if (x <= left) {
        x -= float(widen);
      } else if (x >= right) {
        x += float(widen);
      }
    }
  }
  return widened;
}

// Counterpart of `triangles_from`: recomputes the same attributes and covers everything from
// `first` to the current end, so it must run before other vertices are appended.
void Builder::commands_for(const Primitive& p, std::uint32_t first) {
  const Attributes a = attributes(p);
  push_commands(p, a, widens(p, a), first);
}

void Builder::push_commands(const Primitive& p, const Attributes& a, bool widened,
                            std::uint32_t first) {
  // Plain interface primitives keep the console's drawing area; the listed kinds may reach into
  // the margins.
  const std::int64_t w =
      (p.revealed || a.class_of != kInterface || widened || a.capture || a.feedback) ? widen : 0;
  const std::int64_t x0 = p.area[0], y0 = p.area[1], x1 = p.area[2], y1 = p.area[3];
  const auto height = static_cast<std::uint32_t>(std::max<std::int64_t>(y1 - y0 + 1, 0));
  std::array<Scissor, 2> scissors{};
  std::size_t count = 1;
  if (p.revealed && reveal == Reveal::Margins && !restores_sliver(options, seal, p)) {
    const auto margin = static_cast<std::uint32_t>(w);
    // Leaves the native area out, so a revealed primitive appears in the two side strips alone.
    // For x 0 to 319 and a margin of 53 they start at -53 and 320. In the other branch one scissor
    // of 426 pixels covers everything.
    scissors[0] = {static_cast<std::int32_t>(x0 - w), static_cast<std::int32_t>(y0), margin,
                   height};
    scissors[1] = {static_cast<std::int32_t>(x1 + 1), static_cast<std::int32_t>(y0), margin,
                   height};
    count = 2;
  } else {
    const auto width =
        static_cast<std::uint32_t>(std::max<std::int64_t>((x1 + w) - (x0 - w) + 1, 0));
    scissors[0] = {static_cast<std::int32_t>(x0 - w), static_cast<std::int32_t>(y0), width, height};
  }

  // A primitive without depth at every corner is painted in order, as is everything when painter
  // ordering is on and there is no near plane.
  const DepthMode depth = a.projected && (near || !options.fidelity.painter_ordering)
                              ? (nearer ? DepthMode::Nearer : DepthMode::Ordered)
                              : DepthMode::Off;
  const std::uint32_t blend = (p.mode >> 5) & 3;
  const bool marked =
      p.semi && space == Space::Vram &&
      ((a.class_of == kModel && blend == 1 && additive_model_depth && p.textured && !p.backdrop) ||
       (a.class_of == kInterface && !covers_screen(p)));
  const auto end = static_cast<std::uint32_t>(vertices.size());
  // The interface keeps the console's colours under every profile, its blends included.
  if (p.semi && blend_base_scale && (options.fidelity.color_15bit || a.original) &&
      space == Space::Vram)
    return push_semi_over_bases(p, std::span(scissors).first(count), depth, marked, first, end);
  for (std::size_t k = 0; k < count; k++) {
    const Scissor& scissor = scissors[k];
    if (p.semi) {
      // A textured primitive draws the same vertices twice: `OpaqueTexels` has no blend state and
      // replaces colour, then `Semi` blends. Untextured ones need the second alone.
      if (p.textured) push_range({Program::OpaqueTexels, 0, depth, space}, scissor, first, end);
      push_range({Program::Semi, blend, depth, space}, scissor, first, end);
      if (marked) push_range({Program::Mark, 0, depth, space}, scissor, first, end);
    } else {
      push_range({Program::Opaque, 0, depth, space}, scissor, first, end);
    }
  }
}

// Places a primitive at given 3D points. The vertex fields are reused: position and depth carry
// the point, and w carries the billboard lift. Fewer than three points add nothing and points past
// the fourth are ignored.
void Builder::world_primitive(const Primitive& p, std::span<const std::array<float, 3>> points,
                              bool table, Space in, bool flip, std::optional<float> billboard) {
  if (points.size() < 3) return;
  const std::size_t n = std::min<std::size_t>(points.size(), 4);
  const Attributes a = attributes(p);
  // The shape here is a triangle or quad even when the traced primitive was a line.
  std::uint32_t flags = a.mode[3] & ~FLAG_LINE;
  if (table) flags |= FLAG_TABLE;
  if (billboard) flags |= FLAG_BILLBOARD;
  const float lift = billboard.value_or(0.0f);

  std::array<Vertex, 4> placed{};
  for (std::size_t k = 0; k < n; k++) {
    const TraceVertex& t = p.vertices[k];
    Vertex& out = placed[k];
    out.position = {points[k][0], points[k][1]};
    out.depth = points[k][2];
    out.w = lift;
    out.color = {float(t.colour & 255) / 255.0f, float((t.colour >> 8) & 255) / 255.0f,
                 float((t.colour >> 16) & 255) / 255.0f, 1};
    out.uv = {float(as_signed(t.u)), float(as_signed(t.v))};
    out.mode = {a.mode[0], a.mode[1], a.mode[2], flags};
    out.limits = a.limits;
  }
  const auto first = static_cast<std::uint32_t>(vertices.size());
  const auto triangle = [&](std::size_t i, std::size_t j, std::size_t k) {
    // Swapping two corners reverses the winding, which matters in `CulledEye`, where back faces
    // are removed.
    if (flip) std::swap(j, k);
    vertices.insert(vertices.end(), {placed[i], placed[j], placed[k]});
  };
  triangle(0, 1, 2);
  if (n == 4) triangle(1, 3, 2);

  counters.primitives++;
  counters.emitted += n == 4 ? 2 : 1;
  counters.revealed += p.revealed ? 1 : 0;

  const auto end = static_cast<std::uint32_t>(vertices.size());
  const DepthMode depth = table ? DepthMode::Tested : DepthMode::Ordered;
  if (p.semi) {
    if (p.textured) push_range({Program::OpaqueTexels, 0, depth, in}, std::nullopt, first, end);
    // Always `Tested`, so blended surfaces are hidden by nearer ones but do not hide what is drawn
    // after them.
    push_range({Program::Semi, (p.mode >> 5) & 3, DepthMode::Tested, in}, std::nullopt, first, end);
  } else {
    push_range({Program::Opaque, 0, depth, in}, std::nullopt, first, end);
  }
}

void Builder::tint(const std::array<std::array<float, 4>, 4>& colours, bool semi,
                   std::uint32_t blend) {
  std::uint32_t flags = FLAG_CLIP;
  if (semi) flags |= FLAG_SEMI | (blend & 3) << BLEND_SHIFT;
  // Corners of the whole target in clip space, top row first, matching the order of `colours`;
  // `FLAG_CLIP` marks the positions as such.
  constexpr std::array<std::array<float, 2>, 4> kCorners{{{-1, 1}, {1, 1}, {-1, -1}, {1, -1}}};
  std::array<Vertex, 4> corner{};
  for (std::size_t k = 0; k < 4; k++) {
    corner[k].position = kCorners[k];
    corner[k].w = 1;
    corner[k].color = colours[k];
    corner[k].mode = {0, 0, 0, flags};
  }
  const auto first = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(),
                  {corner[0], corner[1], corner[2], corner[1], corner[3], corner[2]});
  const auto end = static_cast<std::uint32_t>(vertices.size());
  // A tint that is not semi-transparent asks for blend 4, the plain case of `tint_blend`.
  const std::uint32_t key_blend = semi ? blend : 4;
  push_range({Program::Tint, key_blend, DepthMode::Off, Space::Eye}, std::nullopt, first, end);
  // Both ranges use the same six vertices, so one tint serves the eye and pane spaces.
  push_range({Program::Tint, key_blend, DepthMode::Off, Space::Pane}, std::nullopt, first, end);
}

}  // namespace qel_render::enhanced
