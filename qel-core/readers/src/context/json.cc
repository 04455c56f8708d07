// The JSON forms of the context: "kind" first, then the kind's fields in their order.
#include "qel_core/json/json.h"

#include "qel_core/readers/context.h"

namespace qel_core::context {

namespace {

using json::OrderedValue;

// Every form of a context starts from this object and then adds its own keys, so the order of the
// assignments below is the order of the output. Moving a line changes the text that to_compact
// writes.
OrderedValue kind(const char* name) {
  OrderedValue out = OrderedValue::object();
  out["kind"] = name;
  return out;
}

OrderedValue form(const None&) { return kind("none"); }

OrderedValue form(const Walk&) { return kind("walk"); }

OrderedValue form(const Event& e) {
  OrderedValue out = kind("event");
  out["map"] = e.map;
  out["buttons"] = e.buttons;
  return out;
}

OrderedValue form(const Dialogue& d) {
  OrderedValue out = kind("dialogue");
  // The key is written even without a choice, then holding a default-built value, so the set of
  // keys stays the same.
  out["choice"] = d.choice ? to_json(*d.choice) : OrderedValue();
  return out;
}

OrderedValue form(const Menu& m) {
  OrderedValue out = kind("menu");
  out["screen"] = m.screen;
  out["cursor"] = m.cursor;
  out["choice"] = m.choice;
  out["choices"] = m.choices;
  out["commands"] = m.commands;
  out["open"] = m.open;
  // The key differs from the member's name because switch is a reserved word in C++.
  out["switch"] = m.member_switch;
  out["quantities"] = m.quantities;
  return out;
}

OrderedValue form(const Battle& b) {
  OrderedValue out = kind("battle");
  out["page"] = b.page;
  out["attack"] = b.attack;
  out["ap"] = b.ap;
  out["list"] = b.list;
  out["targeting"] = b.targeting;
  out["message"] = b.message;
  return out;
}

OrderedValue form(const WorldMap& w) {
  OrderedValue out = kind("world_map");
  out["movement"] = w.movement;
  out["scene"] = w.scene;
  return out;
}

OrderedValue form(const Arena& a) {
  OrderedValue out = kind("arena");
  out["state"] = a.state;
  return out;
}

}  // namespace

OrderedValue to_json(const Context& context) {
  // Overload resolution picks the form for the alternative held, so a new alternative in Context
  // needs its own form or this does not build.
  return std::visit([](const auto& shown) { return form(shown); }, context);
}

// Serves both as a document of its own and as the value nested under a dialogue's "choice", so a
// changed key shows up in both.
OrderedValue to_json(const Choice& choice) {
  OrderedValue out = OrderedValue::object();
  out["count"] = choice.count;
  out["index"] = choice.index;
  return out;
}

std::string to_compact(const Context& context) { return json::write_compact(to_json(context)); }

std::string to_compact(const Choice& choice) { return json::write_compact(to_json(choice)); }

}  // namespace qel_core::context
