// Slide jumps: the two jump profiles, the ground-ray exit from a triangle, the march over a slide,
// the frame-by-frame flight along it, and the rise of slide ground ahead of a take-off.
#include "qel_core/readers/field/jump.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "qel_core/readers/field/graph.h"

namespace qel_core::field {

namespace {

// Field::flight checks a triangle side, marches from triangle to triangle with exit, aims at a
// spot behind the slide, and then steps a jump profile until ground meets the arc. The march
// leaves a list of crossings that Line measures the ground against. Rises are counted upward from
// the take-off, while y grows downward, so a rise is the take-off's y minus the ground's y.
// Field::rise_ahead walks the triangles the same way for a jump already made. The graph passed to
// flight is not changed, so other layers stop the arc only where their grids were built before.
constexpr std::uint32_t kMaxCrossings = 32;
constexpr float kLandingReach = 24;  // how far past the slide's end a jump aims at most
constexpr float kLandedSpan = 48;    // how much landable ground the march looks at

// Sample k: distance 0 for the first two, 12 a frame after; rise (k + 1)(r0 - k), the last 0.
template <std::size_t N>
constexpr std::array<Sample, N> profile(float r0) {
  // With r0 20.75 the rises start 20.75, 39.5, 56.25: each gain is 2 less than the one before. The
  // peak is 118.25 at sample 10.
  std::array<Sample, N> samples{};
  for (std::size_t k = 0; k < N; ++k) {
    const auto f = static_cast<float>(k);
    samples[k] = {k < 2 ? 0.0f : 12.0f * (f - 1), k + 1 == N ? 0.0f : (f + 1) * (r0 - f)};
  }
  return samples;
}

constexpr auto kShort = profile<22>(20.75f);
constexpr auto kLong = profile<26>(24.75f);

// A triangle of the march and the stretch of the jump line over it.
struct Crossing {
  // Entry and exit are distances from the take-off; each crossing begins where the one before it
  // ends.
  std::uint32_t triangle = 0;
  float entry = 0, exit = 0;
};

// The jump line over the slide and what the flight needs of the field along it.
class Line {
 public:
  // Keeps references to the field, the graph and the layers, so it must not outlive them. The
  // direction must be of unit length for distances to be in map units.
  Line(const Field& field, const Graph& graph, std::uint32_t layer, V3 origin, V3 direction,
       float height)
      : field_(field),
        graph_(graph),
        layers_(layers_of(field)),
        layer_(layer),
        origin_(origin),
        direction_(direction),
        height_(height) {}

  // The y is a placeholder of 0; only x and z are meant to be read.
  V3 at(float u) const { return {origin_.x + direction_.x * u, 0, origin_.z + direction_.z * u}; }
  float ground(std::uint32_t triangle, float u) const {
    const V3 p = at(u);
    return layers_[layer_].height(triangle, p.x, p.z);
  }
  std::uint32_t attribute(std::uint32_t triangle) const {
    return attribute_of(field_, layers_[layer_].triangles[triangle]);
  }

  // How high the ground over [from, to] rises above the take-off, slides and holes a unit more;
  // minus infinity where no crossing overlaps it.
  float rise_over(std::span<const Crossing> crossings, float from, float to) const {
    float highest = -std::numeric_limits<float>::infinity();
    for (const Crossing& c : crossings) {
      if (c.exit < from || c.entry > to) continue;
      const float bump = (attribute(c.triangle) & (kSlide | kHole)) ? 1.0f : 0.0f;
      // Each crossing is measured at the two ends of its part within the range. A take-off at y
      // 100 and slide ground at y 88 give 12 + 1 = 13.
      highest = std::max({highest, origin_.y - ground(c.triangle, std::max(from, c.entry)) + bump,
                          origin_.y - ground(c.triangle, std::min(to, c.exit)) + bump});
    }
    return highest;
  }

  // Whether a slab of another navigation layer stops the actor at distance u with rise r.
  bool blocked(float u, float r) const {
    const V3 p = at(u);
    for (std::uint32_t i = 0; i < graph_.layer_grids.size(); ++i) {
      if (i == layer_ || !graph_.layer_grids[i] || (i < 3 && (graph_.excluded_layers >> i & 1)))
        continue;
      const auto t = graph_.layer_grids[i]->locate(layers_[i], p.x, p.z);
      if (!t) continue;
      const auto slab = static_cast<float>(layers_[i].triangles[*t].thickness);
      if (!(slab >= 1)) continue;
      const float above = origin_.y - layers_[i].height(*t, p.x, p.z);
      const bool counts = r < above && !(graph_.attributes[graph_.nodes.node(i, *t)] & kHole);
      // The actor is hit when its feet are below the slab's surface and its head is above the
      // underside. With the surface 120 up, a slab of 20 and a height of 60, a rise of 50 is
      // blocked (110 > 100) and a rise of 40 is not.
      if (counts && height_ + r > above - slab) return true;
    }
    return false;
  }

 private:
  const Field& field_;
  const Graph& graph_;
  const std::vector<Layer>& layers_;
  std::uint32_t layer_;
  V3 origin_, direction_;
  float height_;
};

}  // namespace

std::span<const Sample> short_jump() { return kShort; }
std::span<const Sample> long_jump() { return kLong; }
std::span<const Sample> jump_of(const Actor& actor) {
  // Blocking class 4 takes the short profile, every other class the long one.
  return blocking_class(actor) == 4 ? short_jump() : long_jump();
}

std::optional<Exit> exit(const Layer& layer, std::uint32_t triangle, V3 o, V3 d, float start) {
  const auto c = layer.corners(triangle);
  std::optional<Exit> best;
  for (std::uint32_t k = 0; k < 3; ++k) {
    const V3 a = c[k], b = c[(k + 1) % 3];
    // Zero when the side is parallel to the ray, or has no length, so there is no single crossing
    // to solve for.
    const float h = (b.z - a.z) * d.x - (b.x - a.x) * d.z;
    if (std::fabs(h) < 1e-9f) continue;
    const float u = (d.z * (a.x - o.x) - d.x * (a.z - o.z)) / h;
    // The small margin keeps a ray through a corner from slipping between two sides.
    if (!(u >= -0.0001f && u <= 1.0001f)) continue;
    const float t = ((b.z - a.z) * (a.x - o.x) - (b.x - a.x) * (a.z - o.z)) / h;
    // Skips the side the ray came in by, which lies at the start distance itself.
    if (!(t > start + 0.001f)) continue;
    if (!best || t < best->distance) best = Exit{t, k};
  }
  return best;
}

// Applies the conditions under which Graph::expand sets a bit in slide_sides, read from the field
// instead of the graph. Change the two together, or the graph will offer sides that flight
// refuses.
bool leapable_side(const Field& field, const Actor& actor, std::uint32_t l, std::uint32_t t,
                   std::uint32_t side) {
  const auto& layers = layers_of(field);
  if (l >= layers.size() || t >= layers[l].triangles.size() || side > 2) return false;
  if (!collisions_apply(field, actor, l)) return false;
  const Layer& layer = layers[l];
  const std::int32_t link = layer.triangles[t].neighbours[side];
  if (link < 0 || static_cast<std::uint32_t>(link) >= layer.triangles.size()) return false;
  const std::uint32_t a = attribute_of(field, layer.triangles[t]);
  if ((a & kSlide) || leaps_class(a, leap_class(actor))) return false;
  const std::uint16_t index = layer.triangles[static_cast<std::uint32_t>(link)].attribute;
  if (index >= field.attributes.size()) return false;
  const std::uint32_t b = field.attributes[index];
  return (b & kSlide) && !blocks(b, blocking_class(actor)) && !(l == 0 && (b & kHole));
}

std::optional<std::pair<std::uint32_t, Jump>> Field::flight(const Actor& actor, const Graph& graph,
                                                            std::uint32_t l, std::uint32_t t,
                                                            std::uint32_t side,
                                                            std::span<const Sample> profile,
                                                            float height) const {
  if (!leapable_side(*this, actor, l, t, side)) return std::nullopt;
  // The check above has already failed for a field without layers, so the pointer is set here.
  const Layer& layer = (*layers)[l];
  const auto count = static_cast<std::int32_t>(layer.triangles.size());

  // Take off from the side's midpoint, straight across it, away from the triangle.
  const auto corners = layer.corners(t);
  const V3 a = corners[side], b = corners[(side + 1) % 3];
  const float ox = (a.x + b.x) * 0.5f, oz = (a.z + b.z) * 0.5f;
  const V3 origin{ox, layer.height(t, ox, oz), oz};
  const float ex = b.x - a.x, ez = b.z - a.z;
  // The lower limit avoids a division by zero on a side without length.
  const float length = std::max(std::sqrt(ex * ex + ez * ez), 0.001f);
  V3 direction{ez / length, 0, -ex / length};
  const V3 centre = layer.centroid(t);
  // The perpendicular may point either way. For a side from (0, 0) to (10, 0) it is (0, -1); with
  // the centroid at z -4 the product is 4, so it is turned to (0, 1).
  if (direction.x * (centre.x - ox) + direction.z * (centre.z - oz) > 0)
    direction = {-direction.x, 0, -direction.z};
  const Line line(*this, graph, l, origin, direction, height);

  // March over the slide to the landable ground behind it.
  const std::uint32_t blocking = blocking_class(actor);
  // A fixed buffer: the march stops as soon as it is full, before another write.
  std::array<Crossing, kMaxCrossings> marched;
  std::uint32_t crossed = 0;
  std::optional<std::uint32_t> landable;
  auto current = static_cast<std::uint32_t>(layer.triangles[t].neighbours[side]);
  float entry = 0;
  while (true) {
    const auto out = exit(layer, current, origin, direction, entry);
    if (!out) return std::nullopt;
    const std::uint32_t attribute = line.attribute(current);
    if (landable) {
      // Once landable ground is found, the march ends at the next slide or hole, or 48 units
      // further on. The triangle that ends it is not recorded.
      if ((attribute & (kSlide | kHole)) || entry >= marched[*landable].entry + kLandedSpan) break;
    } else if (!(attribute & (kSlide | kHole))) {
      landable = crossed;
    }
    marched[crossed++] = {current, entry, out->distance};
    const std::int32_t next = layer.triangles[current].neighbours[out->side];
    if (next < 0 || next >= count || crossed == kMaxCrossings) break;
    const std::uint32_t beyond = line.attribute(static_cast<std::uint32_t>(next));
    // Impassable ground ends the march but does not cancel the jump; what was crossed before may
    // still hold a landing.
    if (blocks(beyond, blocking) || (l == 0 && (beyond & kHole))) break;
    entry = out->distance;
    current = static_cast<std::uint32_t>(next);
  }
  const std::span<const Crossing> crossings(marched.data(), crossed);
  if (!landable) return std::nullopt;
  for (const Crossing& c : crossings) {
    // One such triangle anywhere on the line, landing ground included, rules the jump out.
    if (leaps_class(line.attribute(c.triangle), leap_class(actor))) return std::nullopt;
  }

  // Aim at most 24 units past the slide, and at most halfway over the landable ground.
  const float t0 = crossings[*landable].entry;
  float t1 = crossings[*landable].exit;
  for (std::uint32_t i = *landable; i < crossed; ++i) {
    if (line.attribute(crossings[i].triangle) & (kSlide | kHole)) break;
    t1 = crossings[i].exit;
  }
  // With landable ground from 100 to 130 the aim is 115, the halfway point; from 100 to 180 it is
  // 124, the reach limit.
  const float aim = std::min(t0 + kLandingReach, (t0 + t1) * 0.5f);

  // Fly the arc frame by frame until the ground comes up to it.
  const auto n = static_cast<std::uint32_t>(profile.size());
  if (n == 0) return std::nullopt;
  float v = profile[0].rise;
  // Recovers the constant loss of speed from the first two rises: 2 * 20.75 - 39.5 = 2. Adding v
  // and then lowering it by 2 reproduces the profile.
  const float gravity = 2 * profile[0].rise - (n > 1 ? profile[1].rise : 0);
  const float step_beyond = n > 1 ? profile[n - 1].distance - profile[n - 2].distance : 0;
  float s = 0, rise = 0, previous = 0;
  // Frames past the profile's end go on falling at its last forward step, which lets a jump land
  // below its take-off. Twice the profile's length is the limit.
  for (std::uint32_t frame = 0; frame < 2 * n; ++frame) {
    const float sample = frame < n ? profile[frame].distance : previous + step_beyond;
    const float new_rise = rise + v;
    float advanced = s;
    if (aim > s) {
      const float candidate = std::min(aim, s + std::max(sample - previous, 0.0f));
      const float ground = line.rise_over(crossings, s, candidate);
      // Both the old and the new rise must clear the ground over the whole stretch. Otherwise the
      // actor moves only up or down this frame, and the forward step is lost, not made up later.
      if (rise >= ground && new_rise >= ground && !line.blocked(candidate, new_rise))
        advanced = candidate;
    }
    if (v > 0 && line.blocked(advanced, new_rise)) {
      // A slab overhead ends the ascent: rise and distance stay for this frame, and the fall
      // starts from speed 0.
      v = 0;
    } else {
      v -= gravity;
      rise = new_rise;
      s = advanced;
    }
    // On a shared boundary the earlier crossing is found, so a landing exactly at the slide's end
    // counts as on the slide.
    const auto under = std::ranges::find_if(
        crossings, [s](const Crossing& c) { return c.entry <= s && s <= c.exit; });
    if (under == crossings.end()) return std::nullopt;
    const float ground = line.ground(under->triangle, s);
    // The ground is level with the arc or above it, so this frame decides the result: a landing,
    // or no jump if it comes down on a slide or hole.
    if (origin.y - ground >= rise) {
      const std::uint32_t attribute = line.attribute(under->triangle);
      if (s < t0 || (attribute & (kSlide | kHole))) return std::nullopt;
      const V3 p = line.at(s);
      // The pair's first member is the triangle landed on; the Jump itself carries the one taken
      // off from.
      return std::pair{under->triangle, Jump{t, l, origin, {p.x, ground, p.z}}};
    }
    previous = sample;
  }
  return std::nullopt;
}

float Field::rise_ahead(const Actor& actor, const Jump& jump, float from, float to) const {
  const auto& all = layers_of(*this);
  from = std::max(from, 0.0f);
  if (jump.layer >= all.size() || !(to > from)) return 0;
  const float gx = jump.to.x - jump.from.x, gz = jump.to.z - jump.from.z;
  const float length = std::sqrt(gx * gx + gz * gz);
  if (length < 0.001f) return 0;
  const V3 direction{gx / length, 0, gz / length};
  const Layer& layer = all[jump.layer];
  const auto start =
      layer.locate(jump.from.x + 0.5f * direction.x, jump.from.z + 0.5f * direction.z);
  if (!start || !collisions_apply(*this, actor, jump.layer)) return 0;

  const auto height = [&](std::uint32_t t, float u) {
    return layer.height(t, jump.from.x + direction.x * u, jump.from.z + direction.z * u);
  };
  std::optional<float> highest;
  std::uint32_t current = *start;
  float entry = 0;
  // The count limits the walk even if the links lead round in a circle.
  for (std::uint32_t k = 0; k < kMaxCrossings; ++k) {
    const auto out = exit(layer, current, jump.from, direction, entry);
    // Running out of mesh only ends the walk; the rise found so far is still returned.
    if (!out) break;
    if (out->distance >= from && (attribute_of(*this, layer.triangles[current]) & kSlide)) {
      // The stretch is cut to [from, to], and slide ground counts one unit higher, as in
      // Line::rise_over.
      const float rise = std::max(jump.from.y - height(current, std::max(entry, from)) + 1,
                                  jump.from.y - height(current, std::min(out->distance, to)) + 1);
      // Starts from the first rise and not from 0, so a slide that lies below gives a negative
      // answer: take-off y 100 and slide y 110 give -9.
      highest = std::max(highest.value_or(rise), rise);
    }
    if (out->distance >= to) break;
    const std::int32_t next = layer.triangles[current].neighbours[out->side];
    if (next < 0 || static_cast<std::uint32_t>(next) >= layer.triangles.size()) break;
    entry = out->distance;
    current = static_cast<std::uint32_t>(next);
  }
  return highest.value_or(0);
}

}  // namespace qel_core::field
