// The builder's command list played back by the encoder in order, and its reused storage.
#include "qel_render/enhanced/commands.h"

#include <algorithm>

namespace qel_render::enhanced {

std::uint32_t command_kind(const Command& command) {
  if (const auto* draw = std::get_if<command::Draw>(&command)) return draw->scissor ? 1 : 0;
  return static_cast<std::uint32_t>(command.index()) + 1;
}

bool blends_over_base(std::span<const Command> commands) {
  return std::any_of(commands.begin(), commands.end(), [](const Command& c) {
    return std::holds_alternative<command::BlendBase>(c);
  });
}

}  // namespace qel_render::enhanced
