// The JSON forms of the targets: keys in declaration order, "select" and "selected" always
// written, "press", "twice" and "ground" only when they say something.
#include "qel_core/json/json.h"

#include "menu/kinds.h"
#include "qel_core/readers/menu.h"

namespace qel_core::menu {

namespace {

using json::OrderedValue;

// Used for rect coordinates, so all four share one float form. The whole numbers of Ground and
// Entry bypass it and are assigned as they are.
OrderedValue number(float value) { return OrderedValue(json::f32(value)); }

// An absent action becomes JSON null, not a missing key. A caller that wants the key left out must
// test the action first, as the entry form does for "press".
OrderedValue action_or_null(const std::optional<GameAction>& action) {
  if (!action) return nullptr;
  return std::string(action::name(*action));
}

// Starts an object with its "kind" key; callers add their own keys afterwards, so "kind" comes
// first in the output.
OrderedValue kind(std::string_view name) {
  OrderedValue out = OrderedValue::object();
  out["kind"] = std::string(name);
  return out;
}

}  // namespace

OrderedValue to_json(const Rect& rect) {
  OrderedValue out = OrderedValue::object();
  out["x"] = number(rect.x);
  out["y"] = number(rect.y);
  out["width"] = number(rect.width);
  out["height"] = number(rect.height);
  return out;
}

OrderedValue to_json(const Ground& ground) {
  OrderedValue out = OrderedValue::object();
  out["slot"] = ground.slot;
  out["x"] = ground.x;
  out["z"] = ground.z;
  out["selectable"] = ground.selectable;
  out["sprite"] = OrderedValue::array({ground.sprite[0], ground.sprite[1], ground.sprite[2]});
  out["height"] = ground.height;
  return out;
}

// A missing "twice" means false and a missing "press" or "ground" means none, so a reader of this
// JSON must supply those defaults itself.
OrderedValue to_json(const Entry& entry) {
  OrderedValue out = OrderedValue::object();
  out["rect"] = to_json(entry.rect);
  out["select"] = action_or_null(entry.select);
  if (entry.press) out["press"] = action_or_null(entry.press);
  if (entry.twice) out["twice"] = true;
  if (entry.ground) out["ground"] = to_json(*entry.ground);
  return out;
}

// There is no catch-all lambda, so a new alternative of Steps fails to compile here until it is
// given a form.
OrderedValue to_json(const Steps& steps) {
  return std::visit(detail::Overloaded{
                        [](const Ring& ring) {
                          OrderedValue out = kind("ring");
                          out["count"] = ring.count;
                          out["next"] = action_or_null(ring.next);
                          return out;
                        },
                        [](const Direct&) { return kind("direct"); },
                        [](const Compass&) { return kind("compass"); },
                        [](const Grid& grid) {
                          OrderedValue out = kind("grid");
                          out["columns"] = grid.columns;
                          return out;
                        },
                    },
                    steps);
}

OrderedValue to_json(const Targets& targets) {
  // The enum value indexes the name table directly, so the table must follow the order of Kind and
  // have a name for each value.
  OrderedValue out = kind(kKindNames[static_cast<std::size_t>(targets.kind)]);
  OrderedValue entries = OrderedValue::array();
  for (const Entry& entry : targets.entries) entries.push_back(to_json(entry));
  out["entries"] = std::move(entries);
  // Both arms are spelled as OrderedValue because the conditional needs one type. Selecting entry
  // 0 writes 0, which stays distinct from no selection.
  out["selected"] = targets.selected ? OrderedValue(*targets.selected) : OrderedValue();
  out["steps"] = to_json(targets.steps);
  out["confirm"] = targets.confirm;
  return out;
}

// No targets at all is null, while targets without entries still give a full object with an empty
// "entries" array.
OrderedValue to_json(const std::optional<Targets>& targets) {
  if (!targets) return nullptr;
  return to_json(*targets);
}

OrderedValue to_json(const PanelGlyph& glyph) {
  OrderedValue out = OrderedValue::object();
  OrderedValue rects = OrderedValue::array();
  for (const Rect& rect : glyph.rects) rects.push_back(to_json(rect));
  out["rects"] = std::move(rects);
  out["id"] = glyph.id;
  out["enabled"] = glyph.enabled;
  return out;
}

std::string to_compact(const std::optional<Targets>& targets) {
  return json::write_compact(to_json(targets));
}

}  // namespace qel_core::menu
