// A trap's message.
#include "qel_core/runtime/module.h"

namespace qel_core::module {

std::string Trap::message() const {
  return (kind == Kind::Module ? "game module trap: " : "host stopped the game: ") + text;
}

}  // namespace qel_core::module
