// The builder's command list played back by the encoder in order, and its reused storage.
#include "qel_render/enhanced/commands.h"

namespace qel_render::enhanced {

std::uint32_t command_kind(const Command& command) {
  if (const auto* draw = std::get_if<command::Draw>(&command)) return draw->scissor ? 1 : 0;
  return static_cast<std::uint32_t>(command.index()) + 1;
}

}  // namespace qel_render::enhanced
