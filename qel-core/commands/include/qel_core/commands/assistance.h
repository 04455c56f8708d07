#pragma once

// What the game-context readers, the field's walk mesh and the assist engine lend the session:
// one optional slot each. An absent slot answers as if there were no field and no context, so a
// session without them refuses the field commands and never presses for an assist.

#include <cstdint>
#include <functional>
#include <optional>

#include "qel_core/memory/memory.h"
#include "qel_core/readers/action.h"
#include "qel_core/readers/assist.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/field/field.h"
#include "qel_core/readers/menu.h"

namespace qel_core::control {

// Whether a shop's buy or sell list shows, and the amount chosen now.
struct ShopAmounts {
  bool list_showing = false;
  std::uint32_t amount = 0;
  bool operator==(const ShopAmounts&) const = default;
};

struct Assistance {
  using Context = context::Context;
  using Memory = memory::GameMemory;

  std::function<Context(Memory&, context::Mode)> read_context;
  std::function<std::optional<menu::Targets>(Memory&, const Context&)> targets;
  std::function<ShopAmounts(Memory&)> shop_amounts;
  std::function<std::optional<field::Field>(Memory&)> read_field;
  std::function<std::optional<field::RandomDraw>(Memory&)> random_draw;
  std::function<std::optional<field::Hit>(const field::Field&, field::ScreenPoint)> pick;
  std::function<field::Reach(const field::Field&, const field::Actor& player, std::uint32_t layer,
                             std::uint32_t triangle, field::V3 point)>
      reach;
  // One frame of a running task: the actions to hold and, when it ends, why.
  std::function<assist::Frame(assist::Assist&, Memory&, const Context&, const action::Assignment&)>
      step;

  // The slots' answers, an absent slot's included.
  Context context_of(Memory& memory, context::Mode mode) const;
  std::optional<menu::Targets> targets_of(Memory& memory, const Context& context) const;
  ShopAmounts shop_amounts_of(Memory& memory) const;
  std::optional<field::Field> field_of(Memory& memory) const;
  std::optional<field::RandomDraw> random_draw_of(Memory& memory) const;
  std::optional<field::Hit> pick_of(const field::Field& field, field::ScreenPoint at) const;
  // Without a reach slot nothing counts as reachable.
  field::Reach reach_of(const field::Field& field, const field::Actor& player, std::uint32_t layer,
                        std::uint32_t triangle, field::V3 point) const;
  // Without a step slot the landed engine steps over the field slot's snapshot, so that with no
  // field it ends the task as interrupted, as it does when the field cannot be read.
  assist::Frame step_of(assist::Assist& task, Memory& memory, const Context& context,
                        const action::Assignment& assignment) const;
};

// Every slot filled by the landed readers: the game context, the menu targets and the shop's
// amounts, the field snapshot with its encounter draw, picking and reach.
Assistance standard_assistance();

}  // namespace qel_core::control
