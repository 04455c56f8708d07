// The JSON forms of field points, picks, reach answers and the random-encounter draw, keys in
// their documented order, and the field reply's actor entries.
#include "qel_core/json/json.h"

#include "qel_core/readers/field/field.h"

namespace qel_core::field {

namespace {

using json::OrderedValue;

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

json::Value actor_entry(std::size_t slot, const Actor& actor, const Camera& camera) {
  // Copying a made entry clones its nodes without comparing keys or balancing the tree, which
  // a field reply of up to 256 actors feels; the members are then set in their sorted order.
  static const json::Value kShape = {{"index", 0},
                                     {"position", {{"x", 0}, {"y", 0}, {"z", 0}}},
                                     {"radius", 0},
                                     {"screen", {0, 0}}};
  json::Value out = kShape;
  auto member = out.get_ref<json::Value::object_t&>().begin();
  (member++)->second = slot;
  auto axis = (member++)->second.get_ref<json::Value::object_t&>().begin();
  (axis++)->second = json::f32(actor.position.x);
  (axis++)->second = json::f32(actor.position.y);
  axis->second = json::f32(actor.position.z);
  (member++)->second = actor.radius;
  if (const auto shown = camera.project(actor.position)) {
    auto& pair = member->second.get_ref<json::Value::array_t&>();
    pair[0] = json::f32(shown->x);
    pair[1] = json::f32(shown->y);
  } else {
    member->second = nullptr;
  }
  return out;
}

json::Result<V3> read_v3(json::Node node) {
  V3 v;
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
  return static_cast<Reach>(*k);
}

}  // namespace qel_core::field
