// The field and assist commands' readers, replies and handlers.
#include "qel_core/commands/assist_commands.h"

#include <algorithm>
#include <array>
#include <utility>

#include "qel_core/commands/door.h"
#include "qel_core/commands/memory_paths.h"

namespace qel_core::control {

namespace {

using field::V3;

// The same bits as "left" and "right" in the kButtons table; quantity_frame returns them as whole
// pad masks, so a press holds no other button.
constexpr std::uint16_t kLeft = 0x0080;
constexpr std::uint16_t kRight = 0x0020;
// The presses an "all" or "none" may take at most; below it a press has been made.
constexpr std::uint32_t kLimitPresses = 99;

// One row of the op table: what quantity_operation copies into a fresh QuantityPresses. The
// presses field is a starting budget that quantity_frame counts down, and to_limit makes it watch
// the amount as well.
struct Op {
  std::string_view name;
  std::uint8_t code;
  std::uint32_t presses;
  bool to_limit;
};
// Code 1 ends up as a press of right and code 0 as a press of left. The "all" and "none" rows
// share these codes with "plus" and "minus" and differ in the budget and the limit watch.
constexpr std::array<Op, 4> kOps{{
    {"plus", 1, 1, false},
    {"minus", 0, 1, false},
    {"all", 1, kLimitPresses, true},
    {"none", 0, kLimitPresses, true},
}};

// The two numbers of a non-empty array: `x` when the first is not a number, `y` when the second
// is missing or not one.
std::expected<std::pair<float, float>, std::string> pair_of(const json::Value& array,
                                                            std::string_view x,
                                                            std::string_view y) {
  // The size is tested before each element is read, so [] fails with the x text and [5] with the y
  // text. Elements past the second are ignored.
  const auto first = array.empty() ? std::nullopt : json::coordinate_value(array[0]);
  if (!first) return std::unexpected(std::string(x));
  const auto second = array.size() > 1 ? json::coordinate_value(array[1]) : std::nullopt;
  if (!second) return std::unexpected(std::string(y));
  return std::pair(*first, *second);
}

// A non-empty array member, or none.
const json::Value* filled_array(const json::Value& command, std::string_view key) {
  // A missing member, one of another type and an empty array all give null, which lets walk_target
  // go on to its next way of naming a point.
  const json::Value* v = json::member(command, key);
  return v && v->is_array() && !v->empty() ? v : nullptr;
}

// The pointer leads into the field's own layers, so it must not outlive the field. Null covers
// both a field without layers and an index past the last one.
const field::Layer* layer_at(const field::Field& field, std::uint32_t layer) {
  if (!field.layers || layer >= field.layers->size()) return nullptr;
  return &(*field.layers)[layer];
}

// Steps 4.1 to 4.4 of navigate: the layer, the triangle, the floor point and its reach.
std::expected<field::Hit, std::string> ground_target(const json::Value& command,
                                                     const json::Value& to,
                                                     const field::Field& field,
                                                     const field::Actor& player,
                                                     const Assistance& slots) {
  const auto xz = pair_of(to, "to x", "to z");
  if (!xz) return std::unexpected(xz.error());
  const auto [x, z] = *xz;
  std::uint32_t layer = player.layer;
  // Only a layer the command asks for is held to walkable_layers; with three layers in the mesh, 0
  // and 1 pass and 2 is refused. Without a readable "layer" the player's own is used.
  if (const auto asked = json::integer_argument(command, "layer")) {
    if (*asked >= walkable_layers(field)) return std::unexpected(std::string("no such layer"));
    layer = static_cast<std::uint32_t>(*asked);
  }
  // The player's own layer may lie past the mesh the game holds now.
  const field::Layer* floor = layer_at(field, layer);
  // Stays empty when the layer does not exist or no triangle holds the point; both end in the same
  // floor message below.
  std::optional<std::uint32_t> triangle;
  if (const auto asked = json::integer_argument(command, "triangle");
      floor && asked && *asked < floor->triangles.size()) {
    // A triangle the command names is taken as it is, without checking that x and z fall inside
    // it. An index past the layer's triangles is not an error: the search by position takes over.
    triangle = static_cast<std::uint32_t>(*asked);
  } else if (floor) {
    triangle = floor->locate(x, z);
  }
  if (!triangle) return std::unexpected(std::string("not on that layer's floor"));
  // The command gives only x and z; the height comes from the chosen triangle, so it must be
  // settled first.
  const V3 point{x, floor->height(*triangle, x, z), z};
  // The reach is only recorded here. walk_target turns an Invalid one into a refusal, for this
  // path and for a screen pick alike.
  return field::Hit{.triangle = *triangle,
                    .layer = layer,
                    .point = point,
                    .reach = slots.reach_of(field, player, layer, *triangle, point)};
}

}  // namespace

// Names match exactly, case included. Fields not set here keep their defaults, so each operation
// starts with no press made and nothing observed.
std::expected<QuantityPresses, std::string> quantity_operation(std::string_view op) {
  const auto* found =
      std::find_if(kOps.begin(), kOps.end(), [&](const Op& o) { return o.name == op; });
  if (found == kOps.end()) return std::unexpected("unknown op " + std::string(op));
  return QuantityPresses{
      .presses_left = found->presses, .code = found->code, .to_limit = found->to_limit};
}

// Gives the pad mask of the next frame and changes op, so it is to be called once a frame until it
// gives nothing. Presses and releases alternate: "plus" yields 0x0020, then 0, then nothing.
std::optional<std::uint16_t> quantity_frame(QuantityPresses& op,
                                            FunctionRef<ShopAmounts()> amounts) {
  // This comes before the budget check so that the last press is followed by its release frame
  // too.
  if (op.releasing) {
    op.releasing = false;
    return 0;
  }
  if (op.presses_left == 0) return std::nullopt;
  // The amount is read on press frames only, so two looks are two calls apart. If "all" starts at
  // 1 with a maximum of 3 and each press counts by the next look, the looks read 1, 2, 3 and 3:
  // three presses go out and the fourth look ends the run.
  if (op.to_limit) {
    const ShopAmounts now = amounts();
    bool mark = false;
    // Until a change has been seen, an unchanged amount does not stop the run; only the budget of
    // 99 presses does. A hidden list counts as a change if the previous look still showed it.
    if (!op.moved) {
      mark = !now.list_showing;
    } else if (!now.list_showing) {
      // One look without the list is tolerated after movement began; a second in a row ends the
      // operation.
      if (!op.list_before) return std::nullopt;
      mark = true;
    } else if (op.list_before && now.amount == op.amount_before) {
      return std::nullopt;  // the end of the range
    }
    // Needs an earlier look with the list showing, and at least one press made: before the first
    // press presses_left is still 99, so a difference then cannot count as the operation's own
    // effect.
    if (op.list_before && (now.amount != op.amount_before || mark) &&
        op.presses_left < kLimitPresses) {
      op.moved = true;
    }
    // Stored after the comparisons above, which need the values of the previous look.
    op.list_before = now.list_showing;
    op.amount_before = now.amount;
  }
  op.presses_left -= 1;
  op.releasing = true;
  return op.code == 0 ? kLeft : kRight;
}

// Two levels of answer: nothing when the command gives no usable "screen" array, an error when the
// array is there but its numbers are not. Test the outer level before the inner one.
std::optional<std::expected<field::ScreenPoint, std::string>> screen_point(
    const json::Value& command) {
  const json::Value* screen = filled_array(command, "screen");
  if (!screen) return std::nullopt;
  const auto xy = pair_of(*screen, "screen x", "screen y");
  if (!xy) return std::unexpected(xy.error());
  return field::ScreenPoint{xy->first, xy->second};
}

// Stricter than screen_point, since pick has no other way to name its place: a missing "screen" is
// an error, and an empty array fails with "screen x".
std::expected<field::ScreenPoint, std::string> pick_point(const json::Value& command) {
  const json::Value* screen = json::member(command, "screen");
  if (!screen || !screen->is_array()) {
    return std::unexpected(std::string("pick needs screen [x, y]"));
  }
  const auto xy = pair_of(*screen, "screen x", "screen y");
  if (!xy) return std::unexpected(xy.error());
  return field::ScreenPoint{xy->first, xy->second};
}

// A non-empty "to" wins over "screen", and a bad "to" is reported without trying the other. The
// initial error stays in place when neither is given.
std::expected<field::Hit, std::string> walk_target(const json::Value& command,
                                                   const field::Field& field,
                                                   const field::Actor& player,
                                                   const Assistance& slots) {
  std::expected<field::Hit, std::string> hit =
      std::unexpected(std::string("navigate needs to [x, z] or screen [x, y]"));
  if (const json::Value* to = filled_array(command, "to")) {
    hit = ground_target(command, *to, field, player, slots);
  } else if (const auto screen = screen_point(command)) {
    if (!*screen) return std::unexpected(screen->error());
    const auto picked = slots.pick_of(field, **screen);
    if (!picked) return std::unexpected(std::string("no floor there"));
    hit = *picked;
  }
  // Applies to both sources. An error already in hit skips this test and is returned unchanged.
  if (hit && hit->reach == field::Reach::Invalid) {
    return std::unexpected(std::string("the player cannot reach that point"));
  }
  return hit;
}

// The point is optional, so anything malformed drops it without a message and the walk goes on
// without it.
std::optional<V3> beyond_point(const json::Value& command, const field::Field& field,
                               const field::Hit& target) {
  const json::Value* beyond = json::member(command, "beyond");
  if (!beyond || !beyond->is_array() || beyond->size() < 2) return std::nullopt;
  const auto x = json::coordinate_value((*beyond)[0]);
  const auto z = json::coordinate_value((*beyond)[1]);
  if (!x || !z) return std::nullopt;
  const field::Layer* layer = layer_at(field, target.layer);
  const auto triangle = layer ? layer->locate(*x, *z) : std::nullopt;
  // The height is taken from the target's layer only. Where that layer has no floor under the
  // point, the target's own height stands in.
  return V3{*x, triangle ? layer->height(*triangle, *x, *z) : target.point.y, *z};
}

// With two or more layers the last one is not offered: 0, 1, 2 and 3 layers give 0, 1, 1 and 2.
std::uint32_t walkable_layers(const field::Field& field) {
  const std::size_t count = field.layers ? field.layers->size() : 0;
  return static_cast<std::uint32_t>(count >= 2 ? count - 1 : count);
}

// Null when nothing is controlled, when the index lies past the actors, or when that slot is
// empty. The pointer leads into the field, which must outlive it.
const field::Actor* player_of(const field::Field& field) {
  if (!field.controlled || *field.controlled >= field.actors.size()) return nullptr;
  const auto& slot = field.actors[*field.controlled];
  return slot ? &*slot : nullptr;
}

json::Value field_reply(const field::Field& field, const field::RandomDraw& draw,
                        std::span<const std::uint16_t> battle_free_maps) {
  json::Value actors = json::Value::array();
  auto& listed = actors.get_ref<json::Value::array_t&>();
  listed.reserve(field.actors.size());
  for (std::size_t k = 0; k < field.actors.size(); k++) {
    // Empty slots are skipped, but k is passed as the slot index, so gaps do not shift the numbers
    // of later actors.
    if (field.actors[k]) listed.push_back(field::actor_entry(k, *field.actors[k], field.camera));
  }
  json::Value random_draw = json::generic(field::to_json(draw));
  // The binary search needs battle_free_maps in ascending order; an unsorted list could miss a map
  // it holds.
  random_draw["off_here"] =
      std::binary_search(battle_free_maps.begin(), battle_free_maps.end(), draw.map);
  return {
      {"actors", std::move(actors)},
      {"camera_angle", field.camera.angle},
      {"player", field.controlled ? json::Value(*field.controlled) : json::Value()},
      {"random_draw", std::move(random_draw)},
  };
}

std::expected<assist::Intent, std::string> intent_argument(const json::Value& command) {
  const json::Value* intent = json::member(command, "intent");
  if (!intent) return std::unexpected(std::string("assist needs intent"));
  // The document is a temporary that lasts to the end of this statement, which covers the whole of
  // read_intent.
  auto read = assist::read_intent(json::Document::of(*intent).root());
  if (!read) return std::unexpected(read.error().message());
  return std::move(*read);
}

// Has the shape of an assist command, with the intent under the member that intent_argument reads.
json::Value assist_control(const assist::Intent& intent) {
  return {{"cmd", "assist"}, {"intent", json::generic(assist::to_json(intent))}};
}

json::Value assist_status(const assist::Assist& task) {
  return {{"intent", json::generic(assist::to_json(task.intent))},
          {"phase", json::generic(assist::to_json(task.phase))}};
}

json::Value outcome_status(std::uint8_t outcome) {
  // The range is checked before the cast, so a larger byte becomes JSON null. An outcome added
  // after Stopped would also read as null until this bound moves.
  if (outcome > static_cast<std::uint8_t>(assist::Outcome::Stopped)) return nullptr;
  return json::generic(assist::to_json(std::optional(static_cast<assist::Outcome>(outcome))));
}

std::string no_other_actor(std::uint64_t actor) {
  return "no other actor " + std::to_string(actor);
}

// --- The handlers ------------------------------------------------------------------------------

namespace {

// The first-person refusal, else `needs` unless the player walks in a field.
std::optional<std::string> walking_refusal(SessionDoor& session, std::string_view needs) {
  // Tested first, so the first-person text wins even when the player is not walking either.
  if (session.inspection_on()) return first_person_text();
  if (!std::holds_alternative<context::Walk>(session.game_context())) return std::string(needs);
  return std::nullopt;
}

// The field while the game runs its field mode; outside it (before the first mode, in a menu or
// a battle) the field's globals hold no field, whatever they read as.
std::optional<field::Field> current_field(SessionDoor& session) {
  if (session.services().game_mode() != context::kFieldMode) return std::nullopt;
  return session.assistance_slots().field_of(session.memory());
}

}  // namespace

Reply context_command(SessionDoor& session, const json::Value&) {
  return json::generic(context::to_json(session.game_context()));
}

// Having no targets is a successful null reply, not an error.
Reply targets_command(SessionDoor& session, const json::Value&) {
  const auto targets =
      session.assistance_slots().targets_of(session.memory(), session.game_context());
  return targets ? json::generic(menu::to_json(*targets)) : json::Value();
}

Reply field_command(SessionDoor& session, const json::Value&) {
  const Assistance& slots = session.assistance_slots();
  const auto field = current_field(session);
  if (!field) return std::unexpected(std::string("no field"));
  const auto draw = slots.random_draw_of(session.memory());
  if (!draw) return std::unexpected(std::string("no field"));
  return field_reply(*field, *draw, session.services().battle_free_maps);
}

Reply pick_command(SessionDoor& session, const json::Value& command) {
  // The point is read before the field, so a malformed one is reported even outside a field. A
  // pick that hits no floor answers null, where navigate makes it an error.
  const auto at = pick_point(command);
  if (!at) return std::unexpected(at.error());
  const Assistance& slots = session.assistance_slots();
  const auto field = current_field(session);
  if (!field) return std::unexpected(std::string("no field"));
  const auto hit = slots.pick_of(*field, *at);
  return hit ? json::generic(field::to_json(*hit)) : json::Value();
}

Reply navigate_command(SessionDoor& session, const json::Value& command) {
  if (auto refused = walking_refusal(session, "navigate needs the player walking in a field")) {
    return std::unexpected(std::move(*refused));
  }
  const Assistance& slots = session.assistance_slots();
  const auto field = current_field(session);
  if (!field) return std::unexpected(std::string("no field"));
  // Points into the local field, which stays alive until the reply is built.
  const field::Actor* player = player_of(*field);
  if (!player) return std::unexpected(std::string("no player"));
  const auto hit = walk_target(command, *field, *player, slots);
  if (!hit) return std::unexpected(hit.error());
  // Reached only after every refusal has passed, so a failed navigate leaves the session's current
  // assist alone.
  session.start_assist(assist::Walk{.to = hit->point,
                                    .triangle = hit->triangle,
                                    .layer = hit->layer,
                                    .beyond = beyond_point(command, *field, *hit)});
  return json::Value{{"hit", json::generic(field::to_json(*hit))}, {"status", session.status()}};
}

Reply interact_command(SessionDoor& session, const json::Value& command) {
  if (auto refused = walking_refusal(session, "interact needs the player walking in a field")) {
    return std::unexpected(std::move(*refused));
  }
  const auto actor = json::integer_argument(command, "actor");
  if (!actor) return std::unexpected(std::string("interact needs actor"));
  const auto field = current_field(session);
  if (!field) return std::unexpected(std::string("no field"));
  // The bounds test precedes the indexing. The controlled actor is excluded: if slot 0 is
  // controlled, "actor" 0 answers "no other actor 0".
  const bool other = (!field->controlled || *actor != *field->controlled) &&
                     *actor < field->actors.size() && field->actors[*actor];
  if (!other) return std::unexpected(no_other_actor(*actor));
  session.start_assist(assist::Interact{.actor = static_cast<std::uint32_t>(*actor)});
  return session.status();
}

Reply assist_command(SessionDoor& session, const json::Value& command) {
  auto intent = intent_argument(command);
  if (!intent) return std::unexpected(intent.error());
  // Replayed assists pass even in first person; live ones are refused. The intent is read earlier,
  // so its own errors come first.
  if (session.inspection_on() && !session.in_replayed_command()) {
    return std::unexpected(first_person_text());
  }
  session.start_assist(std::move(*intent));
  return session.status();
}

Reply assist_stop_command(SessionDoor& session, const json::Value&) {
  session.stop_assist(kOutcomeStopped);
  return session.status();
}

Reply shop_quantity_command(SessionDoor& session, const json::Value& command) {
  // Kept in a local because menu points into it.
  const context::Context now = session.game_context();
  const auto* menu = std::get_if<context::Menu>(&now);
  if (!menu || !menu->quantities) {
    return std::unexpected(std::string("shop_quantity needs a shop's buy or sell list"));
  }
  const auto op = json::string_argument(command, "op");
  if (!op) return std::unexpected(std::string("shop_quantity needs op: plus, minus, all or none"));
  const auto started = quantity_operation(*op);
  if (!started) return std::unexpected(started.error());
  // Recorded only once all checks have passed, and before the presses start, so a refused command
  // leaves no record.
  session.record_control(command);
  session.start_quantity(*started);
  return session.status();
}

}  // namespace qel_core::control
