// Motion between traced frames: camera and placements matched and blended, primitives
// re-projected through them, and a traced vertex's camera-space point.
#include "qel_render/enhanced/frame/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace qel_render::enhanced::frame {

using qel_gpu::trace::Camera;
using qel_gpu::trace::Placement;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

namespace {

// The traced placement's fields under the names the matching reads them by.
std::uint32_t sequence(const Placement& p) { return p.number; }
std::uint32_t source(const Placement& p) { return p.key; }
// Zero means no slot; partners then matches the placement by source alone.
std::uint32_t slot(const Placement& p) { return p.first; }
std::uint32_t stride(const Placement& p) { return p.second; }

// A key's placement, or ambiguous when two that differ share it.
struct Entry {
  const Placement* placement = nullptr;
  bool ambiguous = false;
};
using Entries = std::unordered_map<std::uint32_t, Entry>;

// The first placement under a key stays there. A later one that differs from it only marks the
// entry, so an exact repeat does no harm while a conflict makes the key unusable. Entries point
// into the caller's span.
void enter(Entries& entries, std::uint32_t key, const Placement& p) {
  const auto [at, added] = entries.try_emplace(key, Entry{&p, false});
  if (!added && !same(*at->second.placement, p)) at->second.ambiguous = true;
}

// The unambiguous entry under the key when it is a placement of the source.
const Placement* of_source(const Entries& entries, std::uint32_t key, std::uint32_t from) {
  const auto at = entries.find(key);
  if (at == entries.end() || at->second.ambiguous || source(*at->second.placement) != from)
    return nullptr;
  return at->second.placement;
}

// A tally of placements found one stride below or above their present slot, kept once per source
// and once over the whole frame.
struct Votes {
  std::uint32_t down = 0, up = 0;
};

double distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The largest of v, 1 and h2, a NaN h2 left out.
float at_least(float v, float h2) {
  const float floor = std::isnan(h2) ? 1.0f : std::max(h2, 1.0f);
  // A NaN v passes through, because std::max returns its first argument when the comparison is
  // false.
  return std::max(v, floor);
}

}  // namespace

// Number and stride are left out, so records that differ in those alone still count as one
// placement.
bool same(const Placement& a, const Placement& b) {
  return slot(a) == slot(b) && source(a) == source(b) && a.rotation == b.rotation &&
         a.translation == b.translation;
}

// Gives one entry per current placement, in the same order, null where no partner is found. The
// pointers lead into previous, which must outlive the result. A direct slot match wins; the rest
// follow a vote on which way the slots shifted.
std::vector<const Placement*> partners(std::span<const Placement> previous,
                                       std::span<const Placement> current) {
  Entries by_slot, by_source;
  for (const Placement& p : previous) {
    // Slotless placements go into a map of their own, so one is never paired with a placement that
    // has a slot.
    if (slot(p) != 0) {
      enter(by_slot, slot(p), p);
    } else {
      enter(by_source, source(p), p);
    }
  }
  std::unordered_map<std::uint32_t, Votes> votes;
  Votes totals;
  for (const Placement& p : current) {
    // Only placements without a direct match vote, since the others need no direction.
    if (slot(p) == 0 || of_source(by_slot, slot(p), source(p))) continue;
    // With slot 100 and stride 20, down looks under 80 and up under 120. A stride of 0 looks under
    // the slot that has just failed, so neither side is found.
    const bool down = of_source(by_slot, slot(p) - stride(p), source(p)) != nullptr;
    const bool up = of_source(by_slot, slot(p) + stride(p), source(p)) != nullptr;
    // A match on both sides, or on neither, tells nothing about the direction.
    if (down == up) continue;
    Votes& mine = votes[source(p)];
    (up ? mine.up : mine.down) += 1;
    (up ? totals.up : totals.down) += 1;
  }
  std::vector<const Placement*> found;
  found.reserve(current.size());
  for (const Placement& p : current) {
    if (slot(p) == 0) {
      const auto at = by_source.find(source(p));
      found.push_back(at == by_source.end() || at->second.ambiguous ? nullptr
                                                                    : at->second.placement);
      continue;
    }
    if (const Placement* direct = of_source(by_slot, slot(p), source(p))) {
      found.push_back(direct);
      continue;
    }
    const auto mine = votes.find(source(p));
    const Votes own = mine == votes.end() ? Votes{} : mine->second;
    // A source whose own votes tie, or that has none, follows the whole frame. With one vote each
    // way for the source and totals of 3 up and 1 down, the slot above is tried.
    const Votes& decided = own.up != own.down ? own : totals;
    if (decided.up == decided.down) {
      found.push_back(nullptr);
      continue;
    }
    const std::uint32_t neighbour =
        decided.up > decided.down ? slot(p) + stride(p) : slot(p) - stride(p);
    // The neighbour may still be absent, ambiguous or of another source, which leaves null here.
    found.push_back(of_source(by_slot, neighbour, source(p)));
  }
  return found;
}

// Builds the tracks for a new frame from those of the one before: the camera first, then one entry
// per placement, indexed by its number less the first number. The previous placements must be the
// ones that previous was built from, because their numbers index its table.
Moved Moved::next(const Moved& previous, std::span<const Placement> previous_placements,
                  const std::optional<Camera>& camera, std::span<const Placement> placements,
                  double now) {
  const std::optional<View> v = camera ? View::of(*camera) : std::nullopt;
  // Without a view the state is left empty, so the next call finds no earlier camera and starts a
  // fresh track.
  if (!v) return {};
  Moved moved;
  bool unchanged = false;
  if (!previous.camera) {
    moved.camera = Track<View>{Clock::fresh(now), std::nullopt, *v};
  } else if (previous.camera->to.affine == v->affine) {
    // An equal transform keeps the clock and the start view, so a blend under way carries on
    // instead of starting again.
    moved.camera = Track<View>{previous.camera->clock, previous.camera->from, *v};
    unchanged = true;
  } else {
    // The new blend starts from the earlier view's target. A cut leaves it no start, so there is
    // nothing to blend from.
    const View& before = previous.camera->to;
    moved.camera = Track<View>{Clock::moved(previous.camera->clock, now),
                               before.cut_to(*v) ? std::nullopt : std::optional<View>(before), *v};
  }
  moved.inverse = v->affine.inverse();
  if (!moved.inverse) return {};

  moved.first = placements.empty() ? 0 : sequence(placements.front());
  // Counts the numbers from the first placement to the last, both included: 10 to 14 gives 5. The
  // sum is widened so that adding one cannot wrap to zero.
  const std::uint64_t span =
      placements.empty() ? 0 : std::uint64_t{sequence(placements.back()) - moved.first} + 1;
  // Bounds the table when the numbers are sparse. Three placements allow a span of up to 70; at 71
  // there are no slots, the loop below skips each placement, and they follow the scene's motion
  // instead.
  const std::uint64_t slots = span <= 2 * std::uint64_t{placements.size()} + 64 ? span : 0;
  moved.placed.assign(slots, std::nullopt);

  const std::vector<const Placement*> partner = partners(previous_placements, placements);
  // The distance from eye to pivot, at least 1, is the scale by which a placement's step is judged
  // a jump.
  const double d = std::max(distance(v->eye, v->pivot), 1.0);
  for (std::size_t k = 0; k < placements.size(); ++k) {
    const Placement& p = placements[k];
    const Affine own = Affine::of(p);
    const std::optional<Affine> own_inverse = own.inverse();
    // A number below the first wraps to a very high index and fails the slot test, as does one
    // past the end.
    const std::uint32_t i = sequence(p) - moved.first;
    if (!own_inverse || i >= slots) continue;
    // Composing with the camera's inverse takes the view out, so that tracks compare places in the
    // scene across frames and not places before the camera.
    const Affine to = own.then(*moved.inverse);
    const Placed* prior = nullptr;
    if (const Placement* q = partner[k]) {
      // The partner may have no entry in the earlier table, for instance when its transform had no
      // inverse. The track then starts fresh.
      const std::uint32_t at = sequence(*q) - previous.first;
      if (at < previous.placed.size() && previous.placed[at]) prior = &*previous.placed[at];
    }
    Track<Affine> track{Clock::fresh(now), std::nullopt, to};
    if (prior) {
      const Placement& q = *partner[k];
      // Equal placement fields mean standing still only while the camera is unchanged too, as the
      // tracked transform is made from both. The running clock and start are then kept.
      if (unchanged && q.rotation == p.rotation && q.translation == p.translation) {
        track = {prior->track.clock, prior->track.from, to};
      } else {
        // Written as a negated comparison so that a NaN distance counts as a jump. With eye and
        // pivot 500 apart, a step of 400 blends and one of 600 drops its start.
        const bool jumped = !(distance(to.translation, prior->track.to.translation) <= d);
        track = {Clock::moved(prior->track.clock, now),
                 jumped ? std::nullopt : std::optional<Affine>(prior->track.to), to};
      }
    }
    moved.placed[i] = Placed{track, *own_inverse};
  }
  return moved;
}

// True while the camera or at least one placement is still blending; motion gives nothing once
// this turns false.
bool Moved::moving(double now) const {
  if (camera && camera->moving(now)) return true;
  return std::any_of(placed.begin(), placed.end(),
                     [now](const std::optional<Placed>& p) { return p && p->track.moving(now); });
}

std::optional<Motion> Moved::motion(double now) const {
  if (!moving(now) || !inverse || !camera) return std::nullopt;
  const double alpha = camera->clock.alpha(now);
  // Without a start view, or once the blend is complete, the target is used as it stands.
  const Affine blended = camera->from && alpha < 1 ? View::between(*camera->from, camera->to, alpha)
                                                   : camera->to.affine;
  Motion m;
  // Undoes the traced camera and applies the blended one. This serves the primitives that have no
  // moving placement of their own.
  m.scene = inverse->then(blended).rows();
  m.first = first;
  m.placements.reserve(placed.size());
  for (const std::optional<Placed>& p : placed) {
    if (!p || !p->track.moving(now)) {
      // The empty entry keeps the table aligned with the placement numbers, and map answers it
      // with the scene's rows.
      m.placements.emplace_back();
      continue;
    }
    // Leads from the traced camera space back through the placement to where it stood in the scene
    // when the blend began. The dereference relies on a moving track having a start.
    const Affine before = p->inverse.then(*p->track.from);
    // Blends towards the plain camera inverse, which is where the placement was traced. At alpha 1
    // the result equals the scene's own rows.
    const Affine carried = before.lerp(*inverse, p->track.clock.alpha(now));
    m.placements.emplace_back(carried.then(blended).rows());
  }
  return m;
}

// A source number below the first, past the table or with an empty entry falls back to the scene.
// The reference points into this Motion and lasts no longer than it.
const Rows& Motion::map(const Primitive& primitive) const {
  const std::uint32_t number = primitive.source;
  if (number >= first) {
    const std::uint32_t i = number - first;
    if (i < placements.size() && placements[i]) return *placements[i];
  }
  return scene;
}

// Edits the primitives in place, so applying it twice to one list would move them twice. Flat
// primitives and those without a projection stay put.
void Motion::apply(std::span<TraceOp> ops, std::optional<ScreenOffset> scene_offset) const {
  for (TraceOp& op : ops) {
    auto* p = std::get_if<Primitive>(&op);
    if (!p || !p->projection || p->class_of == qel_gpu::trace::Class::kFlat) continue;
    // When an offset is given, primitives projected about another centre are left alone; without
    // one this test lets them through.
    if (scene_offset && projection_offset(*p) != scene_offset) continue;
    const Rows& rows = map(*p);
    const float h = static_cast<float>(p->projection->second);
    // Half the projection distance is the smallest depth divided by. With h at 320, a vertex at
    // depth 100 is projected as if at 160.
    const float h2 = h * 0.5f;
    const std::size_t n = vertex_count(*p);
    const auto points = view_points(*p, n);
    // One vertex without a camera-space point leaves the whole primitive unmoved, since shifting
    // only some corners would tear it.
    if (!points) continue;
    for (std::size_t i = 0; i < n; ++i) {
      qel_gpu::trace::TraceVertex& v = p->vertices[i];
      const std::array<float, 3>& from = (*points)[i];
      const std::array<float, 3> to = mapped(rows, from);
      const float zp = at_least(from[2], h2), zq = at_least(to[2], h2);
      // Adds the change in projection rather than projecting anew, which keeps the offset and any
      // fraction the position already holds. With h 256 and depth 512, x going from 100 to 120
      // projects from 50 to 60, so the position moves by 10.
      for (int k = 0; k < 2; ++k) v.position[k] += h * (to[k] / zq - from[k] / zp);
      v.x = whole(v.position[0]);
      v.y = whole(v.position[1]);
      // Zero marks a vertex without depth and must stay zero. Otherwise the depth shifts with the
      // point and stays at 1 or more.
      if (v.depth > 0) v.depth = std::max(v.depth + to[2] - std::max(from[2], 1.0f), 1.0f);
      if (v.view) v.view = to;
    }
    if (p->anchor) {
      auto& [f, e] = *p->anchor;
      const float plane = std::max(h, 1.0f);
      // The projection was checked at the top of the loop, which the dereferences here rely on.
      const std::array<float, 2> c{static_cast<float>(projection_offset(*p)->x + p->offset_x),
                                   static_cast<float>(projection_offset(*p)->y + p->offset_y)};
      const float ze = at_least(e, h2);
      const std::array<float, 3> from{(f[0] - c[0]) * ze / plane, (f[1] - c[1]) * ze / plane, e};
      const std::array<float, 3> to = mapped(rows, from);
      const float zq = at_least(to[2], h2);
      // The old projected place is just the distance from the centre over the plane, because the
      // depth multiplied in above cancels out.
      for (int k = 0; k < 2; ++k) f[k] += h * (to[k] / zq - (f[k] - c[k]) / plane);
      e = std::max(to[2], 1.0f);
    }
  }
}

// Prefers the point stored with the vertex, then one worked back from its depth, else gives none.
// An index past the vertex array throws.
std::optional<std::array<float, 3>> view_point(const Primitive& primitive, std::size_t i) {
  const qel_gpu::trace::TraceVertex& v = primitive.vertices.at(i);
  if (v.view) return v.view;
  if (v.depth > 0) return unproject(primitive, v.position, v.depth);
  return std::nullopt;
}

// All or nothing: the first vertex without a point empties the result. At most four vertices fit,
// and entries past n stay zero.
std::optional<std::array<std::array<float, 3>, 4>> view_points(const Primitive& primitive,
                                                               std::size_t n) {
  std::array<std::array<float, 3>, 4> points{};
  for (std::size_t i = 0; i < n; ++i) {
    const auto point = view_point(primitive, i);
    if (!point) return std::nullopt;
    points[i] = *point;
  }
  return points;
}

// Reverses the projection about the primitive's centre. With plane 256, centre 160 and depth 512,
// a screen x of 210 gives (210 - 160) * 512 / 256 = 100. Without a projection offset the plane
// stays 1.
std::array<float, 3> unproject(const Primitive& primitive, std::array<float, 2> s, float z) {
  float plane = 1;
  std::array<float, 2> c{static_cast<float>(primitive.offset_x),
                         static_cast<float>(primitive.offset_y)};
  if (const auto offset = projection_offset(primitive)) {
    plane = std::max(static_cast<float>(primitive.projection->second), 1.0f);
    c[0] += offset->x;
    c[1] += offset->y;
  }
  return {(s[0] - c[0]) * z / plane, (s[1] - c[1]) * z / plane, z};
}

// Counts the writes with an upload that overlap the rectangle on both axes. Edges that merely
// touch do not count: columns 0 to 16 against 16 to 32 give an overlap of 0.
std::uint64_t drawn(std::span<const TraceOp> ops, const VramRect& rect) {
  const auto overlap = [](std::uint16_t a, std::uint16_t a_size, std::uint16_t b,
                          std::uint16_t b_size) {
    const auto end =
        std::min(static_cast<std::uint16_t>(a + a_size), static_cast<std::uint16_t>(b + b_size));
    return static_cast<int>(end) - static_cast<int>(std::max(a, b));
  };
  std::uint64_t count = 0;
  for (const TraceOp& op : ops) {
    const auto* w = std::get_if<qel_gpu::trace::Write>(&op);
    if (!w || !w->upload) continue;
    if (overlap(w->rect.x, w->rect.w, rect.x, rect.w) > 0 &&
        overlap(w->rect.y, w->rect.h, rect.y, rect.h) > 0)
      ++count;
  }
  return count;
}

std::uint64_t drawing_ops(std::span<const TraceOp> ops) {
  return static_cast<std::uint64_t>(std::ranges::count_if(ops, [](const TraceOp& op) {
    return std::holds_alternative<qel_gpu::trace::Primitive>(op) ||
           std::holds_alternative<qel_gpu::trace::Fill>(op) ||
           std::holds_alternative<qel_gpu::trace::Copy>(op);
  }));
}

// Rounds down, so -0.5 becomes -1, and saturates at the integer limits, because converting an
// out-of-range float is undefined. The comparison is made in double, which holds 2147483647
// exactly where float does not.
std::int32_t whole(float v) {
  if (std::isnan(v)) return 0;
  const double down = std::floor(static_cast<double>(v));
  if (down >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (down <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(down);
}

}  // namespace qel_render::enhanced::frame
