// The settings record's forms, its tolerant reader and its rules.
#include "qel_settings/settings.h"

#include "qel_core/readers/encounters.h"
#include "shape.h"

namespace qel_settings {

namespace binaural = qel_core::binaural;
using qel_core::time::FastForwardRate;

json::OrderedValue OutsideForm<binaural::Config>::to_json(const binaural::Config& config) {
  return binaural::config_json(config);
}
json::Result<binaural::Config> OutsideForm<binaural::Config>::read(json::Node node) {
  return binaural::read_config(node);
}
std::string OutsideForm<binaural::Config>::diagnostic(const binaural::Config& config) {
  return binaural::config_text(config);
}

json::OrderedValue OutsideForm<FastForwardRate>::to_json(const FastForwardRate& rate) {
  if (rate.uncapped) return "Uncapped";
  json::OrderedValue out = json::OrderedValue::object();
  out["Fixed"] = rate.n;
  return out;
}
json::Result<FastForwardRate> OutsideForm<FastForwardRate>::read(json::Node node) {
  return FastForwardRate::read(node);
}
std::string OutsideForm<FastForwardRate>::diagnostic(const FastForwardRate& rate) {
  return rate.diagnostic();
}

std::string settings_file(const Settings& settings) {
  return json::write_pretty(to_json(settings));
}

namespace {

Check from_optional(const std::optional<std::string>& refusal) {
  if (refusal) return std::unexpected(*refusal);
  return {};
}

Check refuse(std::string message) { return std::unexpected(std::move(message)); }

// Rule 14: the first pair in action order sharing a keyboard chord, then a gamepad chord.
Check distinct_chords(const controls::AppBindings& bindings) {
  for (auto first = bindings.begin(); first != bindings.end(); ++first) {
    for (auto second = std::next(first); second != bindings.end(); ++second) {
      if (controls::same_chord(first->second.keyboard, second->second.keyboard) ||
          controls::same_chord(first->second.gamepad, second->second.gamepad)) {
        return refuse(std::string(name(first->first)) + " and " + std::string(name(second->first)) +
                      " use the same binding chord");
      }
    }
  }
  return {};
}

// Whether strict reading of the candidate succeeds and the record passes validation.
bool acceptable(const json::Value& candidate) {
  const json::Document document = json::Document::of(candidate);
  const auto record = qel_settings::read<Settings>(document.root());
  return record && record->validate().has_value();
}

// Whether `merged` holds an object at every name of the path.
bool objects_along(const json::Value& merged, const std::vector<std::string>& path) {
  const json::Value* at = &merged;
  for (const std::string& key : path) {
    const auto found = at->find(key);
    if (found == at->end() || !found->is_object()) return false;
    at = &*found;
  }
  return true;
}

// Puts `stored` at `path` in a copy of `merged` and keeps the copy when it is acceptable. The
// copy lives only here, so that no candidate outlives its own judgement.
bool taken_whole(json::Value& merged, const std::vector<std::string>& path,
                 const json::Value& stored, const shape::Shape& place) {
  std::optional<json::Value> seen = shape::seen(stored, place);
  if (!seen) return false;
  json::Value candidate = merged;
  json::Value* at = &candidate;
  for (const std::string& key : path) {
    json::Value& next = (*at)[key];
    if (!next.is_object()) next = json::Value::object();
    at = &next;
  }
  *at = std::move(*seen);
  if (!acceptable(candidate)) return false;
  merged = std::move(candidate);
  return true;
}

// Puts `stored` at `path` when the result is acceptable; otherwise takes an object's members
// one by one in ascending order of their names (the generic value keeps them so). Arrays are
// never taken apart. A member the strict reader refuses at its place refuses every candidate
// that holds it, at any depth, and one it passes over reads as `merged` already does: neither
// is built, so each value of the document is copied and read only as many times as the forms
// are deep. The depth is bounded by the parser's nesting limit.
void take(json::Value& merged, std::vector<std::string>& path, const json::Value& stored,
          const shape::Shape& place) {
  if (taken_whole(merged, path, stored, place)) return;
  if (!stored.is_object()) return;
  for (const auto& [key, value] : stored.items()) {
    const shape::Step next = shape::step(place, key);
    if (next.kind == shape::Step::Kind::Refused) continue;
    const shape::Shape* inner = next.shape;
    if (next.kind == shape::Step::Kind::Ignored) {
      if (objects_along(merged, path)) continue;
      // The walk would put an empty object in place of what `merged` holds: judge it whole.
      inner = &shape::detail::opaque(std::numeric_limits<std::size_t>::max());
    }
    path.push_back(key);
    take(merged, path, value, *inner);
    path.pop_back();
  }
}

// Default shortcuts for the actions without an entry, each chord only where no entry already
// has it.
void fill_default_shortcuts(controls::AppBindings& bindings) {
  for (const auto& [action, binding] : controls::defaults()) {
    if (bindings.contains(action)) continue;
    const auto taken = [&](auto side) {
      for (const auto& entry : bindings) {
        if (controls::same_chord(entry.second.*side, binding.*side)) return true;
      }
      return false;
    };
    controls::AppBinding added;
    if (!taken(&controls::AppBinding::keyboard)) added.keyboard = binding.keyboard;
    if (!taken(&controls::AppBinding::gamepad)) added.gamepad = binding.gamepad;
    bindings.emplace(action, std::move(added));
  }
}

}  // namespace

namespace shape {

namespace {

enum class Sight : std::uint8_t { Refused, Whole, Pruned };

// Whether the reader refuses the value, reads all of it, or passes over some of its members.
Sight sight(const json::Value& value, const Shape& shape) {
  using Kind = Shape::Kind;
  const bool container = value.is_object() || value.is_array();
  if (shape.kind == Kind::Scalar && container) return Sight::Refused;
  if (shape.kind == Kind::List && value.is_object()) return Sight::Refused;
  if (!value.is_object() || (shape.kind != Kind::Record && shape.kind != Kind::Map)) {
    return Sight::Whole;
  }
  Sight all = Sight::Whole;
  for (const auto& [key, member] : value.items()) {
    const Step next = step(shape, key);
    if (next.kind == Step::Kind::Refused) return Sight::Refused;
    if (next.kind == Step::Kind::Ignored) {
      all = Sight::Pruned;
      continue;
    }
    const Sight inner = sight(member, *next.shape);
    if (inner == Sight::Refused) return Sight::Refused;
    if (inner == Sight::Pruned) all = Sight::Pruned;
  }
  return all;
}

// A copy without the members passed over, of a value the reader does not refuse.
json::Value pruned(const json::Value& value, const Shape& shape) {
  if (!value.is_object() || (shape.kind != Shape::Kind::Record && shape.kind != Shape::Kind::Map)) {
    return value;
  }
  json::Value out = json::Value::object();
  for (const auto& [key, member] : value.items()) {
    const Step next = step(shape, key);
    if (next.kind == Step::Kind::Into) out[key] = pruned(member, *next.shape);
  }
  return out;
}

}  // namespace

std::optional<json::Value> seen(const json::Value& value, const Shape& shape) {
  switch (sight(value, shape)) {
    case Sight::Refused:
      return std::nullopt;
    case Sight::Whole:
      return value;
    case Sight::Pruned:
      break;
  }
  return pruned(value, shape);
}

}  // namespace shape

std::expected<Settings, std::string> Settings::read(json::Node node) {
  if (!node.is_object()) return std::unexpected("settings are not a JSON object");
  json::Value merged = to_generic(Settings::defaults());
  std::vector<std::string> path;
  take(merged, path, node.value(), shape::of<Settings>());
  const json::Document document = json::Document::of(merged);
  auto record = qel_settings::read<Settings>(document.root());
  // `merged` is the defaults or a candidate found acceptable, so it always reads.
  Settings settings = record ? std::move(*record) : Settings::defaults();
  fill_default_shortcuts(settings.app_bindings);
  return settings;
}

Check Settings::validate() const {
  if (auto c = from_optional(fast_forward_rate.validate()); !c) return c;
  if (auto c = graphics.validate(); !c) return c;
  if (mouse_sensitivity < 10 || mouse_sensitivity > 200) {
    return refuse("mouse sensitivity must be 10–200 percent");
  }
  if (mouse_deadzone > 100) return refuse("mouse deadzone must be 0–100 pixels");
  if (rewind_interval_seconds < 1 || rewind_interval_seconds > 3600) {
    return refuse("rewind interval must be 1–3600 seconds");
  }
  if (rewind_history_seconds < 1 || rewind_history_seconds > 3600) {
    return refuse("rewind history must be 1–3600 seconds");
  }
  if (rewind_interval_seconds > rewind_history_seconds) {
    return refuse("rewind interval cannot exceed the history length");
  }
  if (master_volume > 100) return refuse("volume must be 0-100");
  if (auto_advance.dwell < 30 || auto_advance.dwell > 600) {
    return refuse("the auto-advance dwell must be 30–600 vertical blanks");
  }
  if (assisted.touch_opacity < 10 || assisted.touch_opacity > 100) {
    return refuse("the touch controls' opacity must be 10–100 percent");
  }
  if (auto c = from_optional(binaural.validate()); !c) return c;
  if (auto c = game_bindings.validate(); !c) return c;
  for (const auto& [action, binding] : app_bindings) {
    if (auto c = binding.validate(); !c) return c;
  }
  return distinct_chords(app_bindings);
}

std::vector<std::uint16_t> Settings::random_battles_off() const {
  if (random_battles == RandomBattles::Original) return {};
  const auto maps = qel_core::encounters::platforming_maps();
  return {maps.begin(), maps.end()};
}

}  // namespace qel_settings
