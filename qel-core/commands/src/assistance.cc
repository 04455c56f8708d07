// The slots the game-context readers, the walk mesh and the assist engine fill, and what an empty
// slot answers.
#include "qel_core/commands/assistance.h"

namespace qel_core::control {

using Context = Assistance::Context;

// An empty slot answers None, the context in which walking_refusal turns commands away.
Context Assistance::context_of(Memory& memory, context::Mode mode) const {
  return read_context ? read_context(memory, mode) : Context(context::None{});
}

std::optional<menu::Targets> Assistance::targets_of(Memory& memory, const Context& context) const {
  return targets ? targets(memory, context) : std::nullopt;
}

// An empty slot gives the default amounts rather than an error.
ShopAmounts Assistance::shop_amounts_of(Memory& memory) const {
  return shop_amounts ? shop_amounts(memory) : ShopAmounts{};
}

std::optional<field::Field> Assistance::field_of(Memory& memory) const {
  return read_field ? read_field(memory) : std::nullopt;
}

std::optional<field::RandomDraw> Assistance::random_draw_of(Memory& memory) const {
  return random_draw ? random_draw(memory) : std::nullopt;
}

std::optional<field::Hit> Assistance::pick_of(const field::Field& field,
                                              field::ScreenPoint at) const {
  return pick ? pick(field, at) : std::nullopt;
}

// Without a reach slot every point is Invalid, so walk_target refuses it.
field::Reach Assistance::reach_of(const field::Field& field, const field::Actor& player,
                                  std::uint32_t layer, std::uint32_t triangle,
                                  field::V3 point) const {
  return reach ? reach(field, player, layer, triangle, point) : field::Reach::Invalid;
}

// A filled step slot replaces the whole step. Otherwise the task advances itself on the map word,
// the field from the read_field slot and the context; the assignment is then unused.
assist::Frame Assistance::step_of(assist::Assist& task, Memory& memory, const Context& context,
                                  const action::Assignment& assignment) const {
  if (step) return step(task, memory, context, assignment);
  return task.advance(assist::map_word(memory), field_of(memory), context);
}

// The step slot is left empty here, so step_of takes its built-in path.
Assistance standard_assistance() {
  Assistance slots;
  slots.read_context = context::read_context;
  slots.targets = menu::targets;
  // The amounts read only while the shop's block is there, which is while its list shows.
  slots.shop_amounts = [](memory::GameMemory& memory) {
    // Whether an amount was read becomes the showing flag, which keeps a shown amount of 0 apart
    // from a hidden list, also stored as 0. quantity_frame relies on that difference.
    const auto amount = menu::shop_amounts(memory);
    return ShopAmounts{amount.has_value(), amount.value_or(0)};
  };
  slots.read_field = field::Field::read;
  slots.random_draw = field::RandomDraw::read;
  // Wrapped in a lambda because pick is a member of the field, while the slot takes the field as
  // its first argument.
  slots.pick = [](const field::Field& field, field::ScreenPoint at) { return field.pick(at); };
  slots.reach = [](const field::Field& field, const field::Actor& player, std::uint32_t layer,
                   std::uint32_t triangle,
                   field::V3 point) { return field.reach(player, layer, triangle, point); };
  return slots;
}

}  // namespace qel_core::control
