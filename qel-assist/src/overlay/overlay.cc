// Overlay marks and the side keys beside the pane.

#include "qel_assist/overlay.h"

#include <algorithm>
#include <limits>

namespace qel_assist::overlay {

namespace ctx = qel_core::context;
namespace field = qel_core::field;
using dispatch::Pointed;

namespace {

constexpr float kPointerRing = 9;
constexpr float kGroundRing = 14;

// A mark on the picture is a centre and two half-axis vectors; equal, perpendicular ones make a
// circle.
Mark pointer_ring(float x, float y) {
  return {OnPicture{{x, y}, {kPointerRing, 0}, {0, kPointerRing}}, kPointer};
}

// The picture point of a pointer that has one.
std::optional<std::array<float, 2>> point_of(const Pointed& pointed) {
  if (const auto* p = std::get_if<dispatch::Picture>(&pointed)) return std::array{p->x, p->y};
  if (const auto* p = std::get_if<dispatch::Pane>(&pointed)) return std::array{p->x, p->y};
  return std::nullopt;
}

// The length is not carried over, so callers must pass it to the pick separately.
field::Ray ray_of(const dispatch::Ray& ray) {
  return {{ray.origin[0], ray.origin[1], ray.origin[2]},
          {ray.direction[0], ray.direction[1], ray.direction[2]}};
}

std::optional<Mark> battle_pointer(const Pointed& pointed, const qel_core::menu::Targets* targets) {
  if (const auto point = point_of(pointed)) return pointer_ring((*point)[0], (*point)[1]);
  if (targets == nullptr) return std::nullopt;
  // point_of() has already ruled out Picture and Pane, so the ray is the alternative left. A new
  // alternative in Pointed would make this get throw.
  const auto& ray = std::get<dispatch::Ray>(pointed);
  const auto index = targets->near_ray(ray.origin, ray.direction, ray.length, ray.tolerance);
  if (!index || *index >= targets->entries.size()) return std::nullopt;
  const auto& ground = targets->entries[*index].ground;
  if (!ground) return std::nullopt;
  const std::array<float, 3> at{static_cast<float>(ground->sprite[0]),
                                static_cast<float>(ground->sprite[1]),
                                static_cast<float>(ground->sprite[2])};
  // The ring grows with the target but never falls below kGroundRing: a height of 100 gives 35,
  // while a height of 30 would give 10.5 and is raised to 14.
  return Mark{OnGround{at, std::max(0.35f * static_cast<float>(ground->height), kGroundRing)},
              kPointer};
}

std::optional<Mark> walk_pointer(const Pointed& pointed, const field::Field* f, bool world) {
  if (f == nullptr) {
    if (const auto point = point_of(pointed)) return pointer_ring((*point)[0], (*point)[1]);
    return std::nullopt;
  }
  if (const auto* picture = std::get_if<dispatch::Picture>(&pointed)) {
    // The picture point is cast through the field's camera onto the floor, and the mark's kind
    // comes from the reach of the hit. If the ray, the pick or the projection fails, the flat ring
    // below is used, so a pointer on the picture still shows.
    if (const auto ray = f->camera.ray({picture->x, picture->y}))
      if (const auto hit = f->pick_ray(*ray, std::numeric_limits<float>::infinity()))
        if (auto mark = floor(static_cast<std::uint8_t>(hit->reach), f->camera, hit->point,
                              kGroundRing, world))
          return mark;
    return pointer_ring(picture->x, picture->y);
  }
  if (const auto* pane = std::get_if<dispatch::Pane>(&pointed))
    return pointer_ring(pane->x, pane->y);
  const auto& ray = std::get<dispatch::Ray>(pointed);
  const auto hit = f->pick_ray(ray_of(ray), ray.length);
  // Unlike a picture point, a ray that hits nothing has no flat position to fall back to.
  if (!hit) return std::nullopt;
  return Mark{OnGround{{hit->point.x, hit->point.y, hit->point.z}, kGroundRing},
              static_cast<std::uint8_t>(hit->reach)};
}

std::optional<Mark> pointer_mark(const ctx::Context& context, const Pointed& pointed,
                                 const field::Field* f, const qel_core::menu::Targets* targets,
                                 bool world) {
  if (std::holds_alternative<ctx::None>(context)) return std::nullopt;
  if (std::holds_alternative<ctx::Battle>(context)) return battle_pointer(pointed, targets);
  if (std::holds_alternative<ctx::Walk>(context)) return walk_pointer(pointed, f, world);
  if (const auto point = point_of(pointed)) return pointer_ring((*point)[0], (*point)[1]);
  return std::nullopt;
}

}  // namespace

std::string_view label(QuantityKey key) {
  // The enumerator's value is the index, so this order must match QuantityKey and the numbers
  // side_keys() casts to it.
  constexpr std::array<std::string_view, 4> kLabels{"+", "-", "ALL", "NONE"};
  return kLabels[static_cast<std::size_t>(key)];
}

// The first matching case decides: event or dialogue, then a menu with quantities, then battle
// targets. Anything else gives an empty list.
std::vector<SideKey> side_keys(const ctx::Context& context, const qel_core::menu::Targets* targets,
                               bool auto_advance) {
  std::vector<SideKey> keys;
  if (std::holds_alternative<ctx::Event>(context) ||
      std::holds_alternative<ctx::Dialogue>(context)) {
    keys.push_back({"AUTO", dispatch::out::AutoAdvance{}, auto_advance});
    return keys;
  }
  if (const auto* menu = std::get_if<ctx::Menu>(&context); menu && menu->quantities) {
    for (std::uint32_t k = 0; k < 4; ++k)
      keys.push_back(
          {std::string(label(static_cast<QuantityKey>(k))), dispatch::out::Quantity{k}, false});
    return keys;
  }
  if (targets == nullptr || targets->kind != qel_core::menu::Kind::BattleTargets) return keys;
  std::uint32_t allies = 0, foes = 0;
  for (std::size_t i = 0; i < targets->entries.size(); ++i) {
    const auto& ground = targets->entries[i].ground;
    if (!ground) continue;
    const bool ally = ground->slot < 3;
    // Counting comes before the selectable test so that numbers stay with their targets: if the
    // second of three foes cannot be selected, the keys read FOE 1 and FOE 3. The key itself sends
    // the entry index i, not this number.
    const std::uint32_t number = ally ? ++allies : ++foes;
    if (!ground->selectable) continue;
    keys.push_back({(ally ? "ALLY " : "FOE ") + std::to_string(number),
                    dispatch::out::Target{i, true}, targets->selected == i});
  }
  return keys;
}

// In the world the ring keeps its ground position and radius. On the picture it is approximated by
// projecting the centre and the points r along +x and -z, whose offsets from the centre become the
// half axes.
std::optional<Mark> floor(std::uint8_t kind, const Camera& camera, V3 p, float r, bool world) {
  if (world) return Mark{OnGround{{p.x, p.y, p.z}, r}, kind};
  std::array<std::array<float, 2>, 3> seen{};
  const V3 points[3] = {p, {p.x + r, p.y, p.z}, {p.x, p.y, p.z - r}};
  for (int i = 0; i < 3; ++i) {
    const V3 v = camera.view(points[i]);
    // Guards the division below: a point behind the camera or too close to it drops the whole
    // mark, even if the other two are visible.
    if (!(v.z > 1)) return std::nullopt;
    // The view axis lands on (160, 112). With a projection of 400, a view point of (10, 0, 200)
    // lands on (180, 112).
    seen[i] = {v.x * camera.projection / v.z + 160, v.y * camera.projection / v.z + 112};
  }
  const auto& [c, a, b] = seen;
  return Mark{OnPicture{c, {a[0] - c[0], a[1] - c[1]}, {b[0] - c[0], b[1] - c[1]}}, kind};
}

std::optional<Mark> destination(const Camera& camera, V3 point) {
  return floor(kDestination, camera, point, kDestinationRadius, false);
}

// The marks come out in a fixed order: receiving region, destination, pointer. Each is left out on
// its own when its input is absent or cannot be placed.
std::vector<Mark> marks(const ctx::Context& context, const std::optional<Pointed>& pointed,
                        const field::Field* f, const std::optional<V3>& goal,
                        const qel_core::menu::Targets* targets, bool world) {
  std::vector<Mark> out;
  if (pointed && targets != nullptr) {
    if (const auto point = point_of(*pointed)) {
      if (const auto region =
              dispatch::receiving_region(context, targets, (*point)[0], (*point)[1])) {
        const auto [x0, y0, x1, y1] = *region;
        // The half extents are widened by 3 to put the outline just outside the region: x from 100
        // to 140 gives a centre of 120 and a half width of 23.
        out.push_back(
            {OnPicture{
                 {(x0 + x1) / 2, (y0 + y1) / 2}, {(x1 - x0) / 2 + 3, 0}, {0, (y1 - y0) / 2 + 3}},
             kRegion});
      }
    }
  }
  if (f != nullptr && goal) {
    if (auto ring = floor(kDestination, f->camera, *goal, kDestinationRadius, world))
      out.push_back(*ring);
  }
  if (pointed) {
    if (auto mark = pointer_mark(context, *pointed, f, targets, world)) out.push_back(*mark);
  }
  return out;
}

Camera shown(const Camera& camera,
             const std::optional<qel_render::enhanced::view::DrawnCamera>& drawn,
             const std::optional<qel_render::enhanced::view::Viewpoint>& viewpoint) {
  Camera out = camera;
  // The drawn camera must replace the pose before the viewpoint is applied, because seen() works
  // on the result. With neither present the camera comes back unchanged.
  if (drawn) {
    out.rotation = drawn->rows;
    out.translation = drawn->translation;
  }
  if (viewpoint)
    out = out.seen(viewpoint->rows, viewpoint->translation, viewpoint->focal,
                   {viewpoint->centre[0], viewpoint->centre[1]});
  return out;
}

// Works on a copy, so the caller's field keeps its own camera. Picks and floor marks made with the
// result go through the same camera that is shown.
field::Field seen(const field::Field& f,
                  const std::optional<qel_render::enhanced::view::DrawnCamera>& drawn,
                  const std::optional<qel_render::enhanced::view::Viewpoint>& viewpoint) {
  field::Field out = f;
  out.camera = shown(f.camera, drawn, viewpoint);
  return out;
}

}  // namespace qel_assist::overlay
