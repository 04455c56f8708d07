// The scene lighting table: "scenes.json" parsed once, each entry completed from "default" and
// its kind's entry, so that a lookup is one map access.

#include "qel_render/enhanced/effects/lighting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace qel_render::enhanced::effects {

namespace {

namespace json = qel_core::json;

// Only what differs from the record's defaults.
constexpr std::string_view kScenesJson = R"({
  "default": {},
  "field": {},
  "field:55": {"sky_depth": 16000},
  "field:719": {"additive_model_depth": true},
  "battle": {"fog_range": [0.6, 1.6], "vignette": 0.25},
  "battle:75": {"additive_model_depth": true},
  "worldmap": {"fog_range": [0.35, 1.0], "fog_color": [0.62, 0.7, 0.82], "shaft_source": [0.7, -0.2]}
}
)";

// A number that stays finite in single precision: 1e39 is a number, but no float.
json::Result<float> finite_f32(json::Node node) {
  auto f = json::read_f32(node);
  // The finiteness check runs only on a successful read, so a node that is no number keeps the
  // error of the reader itself.
  if (f && !std::isfinite(*f)) return std::unexpected(json::invalid_value(node, "a finite f32"));
  return f;
}

// The target is assigned only after a successful read, so a refused value leaves the default in
// place.
json::Status read_into(json::Node node, float& target) {
  auto f = finite_f32(node);
  if (!f) return std::unexpected(std::move(f.error()));
  target = *f;
  return {};
}

// The returned field holds a reference to the target, which must therefore outlive the record read
// that uses it.
json::Field number(std::string_view key, float& target) {
  return {key, [&target](json::Node v) { return read_into(v, target); }};
}

template <std::size_t N>
json::Field floats(std::string_view key, std::array<float, N>& target) {
  // Elements are written one at a time, so an error at a later one can leave earlier ones already
  // replaced. Lighting::read returns the error and drops the whole record then.
  return {key, [&target](json::Node v) -> json::Status {
            return json::read_tuple(
                v, N, [&target](std::size_t k, json::Node e) { return read_into(e, target[k]); });
          }};
}

// "field:719" gives "field". A key without a colon gives itself, since find returns npos and
// substr then takes the whole text.
std::string_view kind_of(std::string_view key) { return key.substr(0, key.find(':')); }

using Table = std::map<std::string, Lighting, std::less<>>;

json::Result<Table> resolve(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return std::unexpected(std::move(document.error()));
  const json::Value entries = document->value();
  if (!entries.is_object()) return std::unexpected(json::invalid_type(document->root(), "a map"));
  // An absent name and an entry that is no object both give null, and the merge below skips a null
  // layer.
  const auto members = [&](std::string_view name) -> const json::Value* {
    const json::Value* v = json::member(entries, name);
    return v && v->is_object() ? v : nullptr;
  };
  Table table;
  for (const auto& [name, own] : entries.items()) {
    if (!own.is_object()) {
      return std::unexpected(json::Error{"entry \"" + name + "\" is not an object", std::nullopt});
    }
    json::Value merged = json::Value::object();
    // Later layers win key by key, and a value is replaced whole, arrays included. "battle:75"
    // takes fog_range [0.6, 1.6] and vignette 0.25 from "battle" and adds its own
    // additive_model_depth. For "battle" itself the kind layer and its own are the same entry, so
    // applying both changes nothing.
    for (const json::Value* layer : {members("default"), members(kind_of(name)), &own}) {
      if (!layer) continue;
      for (const auto& [key, value] : layer->items()) merged[key] = value;
    }
    const json::Document d = json::Document::of(merged);
    auto lighting = Lighting::read(d.root());
    if (!lighting) return std::unexpected(std::move(lighting.error()));
    table.emplace(name, *lighting);
  }
  return table;
}

// The table is built on the first call and shared by later ones, so the references handed out stay
// valid.
const Table& resolved() {
  // A table that does not read is a fault of the build, so it stops the program at once.
  static const Table table = [] {
    auto t = resolve(kScenesJson);
    if (!t) {
      std::fprintf(stderr, "scenes.json: %s\n", t.error().message().c_str());
      std::abort();
    }
    return std::move(*t);
  }();
  return table;
}

}  // namespace

Lighting Lighting::for_scene(std::string_view key) {
  const Table& table = resolved();
  // Entries are already merged, so the first hit is complete: "field:55" finds its own, "field:12"
  // falls back to "field", and an unknown kind to "default".
  for (const std::string_view name : {key, kind_of(key), std::string_view("default")}) {
    if (const auto it = table.find(name); it != table.end()) return it->second;
  }
  return {};
}

json::Result<Lighting> Lighting::read(json::Node node) {
  // The fields write straight into this record, which starts from its defaults.
  Lighting l;
  const json::Status read = json::read_record(
      node, "Lighting",
      {floats("direction", l.direction), floats("color", l.color), floats("ambient", l.ambient),
       floats("fog_color", l.fog_color), floats("fog_range", l.fog_range),
       floats("shaft_source", l.shaft_source), number("shaft_threshold", l.shaft_threshold),
       number("bloom_threshold", l.bloom_threshold), number("exposure", l.exposure),
       number("contrast", l.contrast), number("saturation", l.saturation),
       number("warmth", l.warmth), number("vignette", l.vignette),
       number("shadow_lean", l.shadow_lean), number("shadow_length", l.shadow_length),
       number("cast_shadow", l.cast_shadow), number("contact_shadow", l.contact_shadow),
       number("sky_depth", l.sky_depth),
       json::field("additive_model_depth", l.additive_model_depth)});
  if (!read) return std::unexpected(read.error());
  return l;
}

}  // namespace qel_render::enhanced::effects
