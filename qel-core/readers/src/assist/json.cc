// The JSON forms of the assist's intent, phase and outcome.
#include <array>

#include "qel_core/readers/assist.h"

namespace qel_core::assist {

namespace {

// Converts the assist's values to and from JSON. An intent goes both ways: to_json writes an
// object tagged by "kind", and read_intent checks that tag, then hands the same node to read_walk
// or read_interact. Phases and outcomes are only written, by using the enum value as an index into
// these tables, so each table must keep the order of its enum. read_intent likewise relies on
// "walk" being entry 0.
constexpr std::array<std::string_view, 2> kKinds{"walk", "interact"};
constexpr std::array<std::string_view, 6> kPhaseNames{"moving",  "awaiting_jump", "leaping",
                                                      "jumping", "pressing",      "confirming"};
// The display form differs from the JSON form just in awaitingjump, which has no underscore. A new
// phase needs an entry at the same index in both tables.
constexpr std::array<std::string_view, 6> kPhaseTexts{"moving",  "awaitingjump", "leaping",
                                                      "jumping", "pressing",     "confirming"};
constexpr std::array<std::string_view, 8> kOutcomeNames{"arrived",     "confirmed",   "replaced",
                                                        "interrupted", "unreachable", "stuck",
                                                        "target_lost", "stopped"};
constexpr std::array<std::string_view, 8> kOutcomeTexts{"arrived",     "confirmed",   "replaced",
                                                        "interrupted", "unreachable", "stuck",
                                                        "targetlost",  "stopped"};

// The field keeps a reference to target, so target must outlive the read_record call that fills
// it. A point that fails to parse leaves target unchanged.
json::Field point_field(std::string_view key, V3& target, bool required) {
  return {key,
          [&target](json::Node v) -> json::Status {
            auto read = field::read_v3(v);
            if (!read) return std::unexpected(read.error());
            target = *read;
            return {};
          },
          required};
}

json::Result<Intent> read_walk(json::Node node) {
  Walk walk;
  V3 beyond;
  // Tells a given point from an absent one, since beyond holds a V3 either way.
  bool has_beyond = false;
  json::Field beyond_field{"beyond", [&](json::Node v) -> json::Status {
                             auto read = field::read_v3(v);
                             if (!read) return std::unexpected(read.error());
                             beyond = *read;
                             has_beyond = true;
                             return {};
                           }};
  // Unknown keys are skipped because the node still carries the "kind" tag, which is not among
  // these fields.
  const json::Status read = json::read_record(
      node, "Intent",
      {point_field("to", walk.to, true), json::field("triangle", walk.triangle, true),
       json::field("layer", walk.layer, true), std::move(beyond_field)},
      json::UnknownKeys::Skip);
  if (!read) return std::unexpected(read.error());
  if (has_beyond) walk.beyond = beyond;
  return walk;
}

json::Result<Intent> read_interact(json::Node node) {
  Interact interact;
  const json::Status read = json::read_record(
      node, "Intent", {json::field("actor", interact.actor, true)}, json::UnknownKeys::Skip);
  if (!read) return std::unexpected(read.error());
  return interact;
}

}  // namespace

json::OrderedValue to_json(const Intent& intent) {
  json::OrderedValue out = json::OrderedValue::object();
  if (const auto* walk = std::get_if<Walk>(&intent)) {
    out["kind"] = "walk";
    out["to"] = field::to_json(walk->to);
    out["triangle"] = walk->triangle;
    out["layer"] = walk->layer;
    // An absent point leaves the key out instead of writing null, and read_walk turns the missing
    // key back into no point.
    if (walk->beyond) out["beyond"] = field::to_json(*walk->beyond);
  } else {
    out["kind"] = "interact";
    out["actor"] = std::get<Interact>(intent).actor;
  }
  return out;
}

json::Result<Intent> read_intent(json::Node node) {
  // Checked before the tag lookup, so a non-object is reported as a wrong type and not as a
  // missing "kind".
  if (!node.is_object())
    return std::unexpected(json::invalid_type(node, "internally tagged enum Intent"));
  const auto tag = node.find("kind");
  if (!tag) return std::unexpected(json::missing_field(node, "kind"));
  const auto kind = json::read_choice(*tag, kKinds);
  if (!kind) return std::unexpected(kind.error());
  return *kind == 0 ? read_walk(node) : read_interact(node);
}

json::OrderedValue to_json(Phase phase) {
  return std::string(kPhaseNames[static_cast<std::size_t>(phase)]);
}

// Gives null while there is no outcome.
json::OrderedValue to_json(std::optional<Outcome> outcome) {
  if (!outcome) return nullptr;
  return std::string(kOutcomeNames[static_cast<std::size_t>(*outcome)]);
}

std::string_view display(Phase phase) { return kPhaseTexts[static_cast<std::size_t>(phase)]; }
std::string_view display(Outcome outcome) {
  return kOutcomeTexts[static_cast<std::size_t>(outcome)];
}

}  // namespace qel_core::assist
