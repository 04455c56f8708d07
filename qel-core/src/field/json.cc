// The JSON forms of field points, picks, reach answers, the random-encounter draw and the field
// reply's actor entries, keys in their documented order.
#include "qel_core/json.h"

#include "qel_core/field/field.h"

namespace qel_core::field {

namespace {

using json::OrderedValue;

// Indexed by the value of Reach when writing and cast back to it when reading, so the names must
// stay in the enum's order.
constexpr std::string_view kReachNames[] = {"walk", "jump", "invalid"};

}  // namespace

OrderedValue to_json(const V3& v) {
  OrderedValue out = OrderedValue::object();
  out["x"] = json::f32(v.x);
  out["y"] = json::f32(v.y);
  out["z"] = json::f32(v.z);
  return out;
}

OrderedValue to_json(Reach reach) {
  // No range check: a Reach value without a name in the table would read past its end.
  return std::string(kReachNames[static_cast<std::size_t>(reach)]);
}

OrderedValue to_json(const Hit& hit) {
  OrderedValue out = OrderedValue::object();
  out["point"] = to_json(hit.point);
  out["triangle"] = hit.triangle;
  out["layer"] = hit.layer;
  out["reach"] = to_json(hit.reach);
  return out;
}

OrderedValue to_json(const RandomDraw& draw) {
  OrderedValue out = OrderedValue::object();
  out["map"] = draw.map;
  out["period"] = draw.period;
  out["count"] = draw.count;
  out["window"] = draw.window;
  OrderedValue steps = OrderedValue::array();
  for (const std::uint16_t s : draw.steps) steps.push_back(s);
  out["steps"] = std::move(steps);
  return out;
}

OrderedValue actor_entry(const Actor& actor, std::optional<std::array<float, 2>> screen) {
  OrderedValue out = OrderedValue::object();
  out["index"] = actor.index;
  out["position"] = to_json(actor.position);
  // Left as default-constructed when there is no screen position, so the "screen" key is present
  // either way and a client need not test for it.
  OrderedValue point;
  if (screen) {
    point = OrderedValue::array();
    point.push_back(OrderedValue(json::f32((*screen)[0])));
    point.push_back(OrderedValue(json::f32((*screen)[1])));
  }
  out["screen"] = std::move(point);
  out["radius"] = actor.radius;
  return out;
}

json::Result<V3> read_v3(json::Node node) {
  V3 v;
  // Other members beside x, y and z are skipped, so a larger object that holds a point can be read
  // as one.
  const auto read = json::read_record(
      node, "V3",
      {json::field("x", v.x, true), json::field("y", v.y, true), json::field("z", v.z, true)},
      json::UnknownKeys::Skip);
  if (!read) return std::unexpected(read.error());
  return v;
}

json::Result<Reach> read_reach(json::Node node) {
  const auto k = json::read_choice(node, kReachNames);
  if (!k) return std::unexpected(k.error());
  // The choice is a position in the name table: "jump" is at 1 and becomes the Reach with value 1.
  return static_cast<Reach>(*k);
}

}  // namespace qel_core::field
