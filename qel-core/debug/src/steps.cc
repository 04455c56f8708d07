// The debug operation's frame work: the steps before a game frame and the countdown after it.

#include <cstddef>

#include "menu/menu.h"
#include "qel_core/debug/debug.h"
#include "qel_core/memory/memory.h"

namespace qel_core::debug {

namespace {

// The first pointer past the last one whose work area still fits in console RAM.
constexpr std::uint32_t kMenuAreaEnd =
    memory::kRamBase + memory::kRamSize - static_cast<std::uint32_t>(sizeof(MenuState)) + 1;
static_assert(kMenuStateOffset == offsetof(MenuState, input_event));

using Done = std::expected<bool, std::string>;

// Compared as signed 64-bit numbers: a number above that range never matches.
bool integer_equals(const json::Value& value, std::int64_t expected) {
  if (const auto* u = value.get_ptr<const json::Value::number_unsigned_t*>()) {
    return expected >= 0 && *u == static_cast<std::uint64_t>(expected);
  }
  if (const auto* i = value.get_ptr<const json::Value::number_integer_t*>()) return *i == expected;
  return false;
}

// Compared as signed numbers, console RAM (0x80000000 up) is the lowest of all, so one test
// refuses both what lies below it and what lies past the last start.
Done store_menu_command(StepDoor& game, std::uint8_t command) {
  const auto pointer = game.menu_work_area();
  if (!pointer) return std::unexpected(pointer.error());
  if (*pointer == 0) return false;
  if (static_cast<std::int32_t>(*pointer) >= static_cast<std::int32_t>(kMenuAreaEnd)) {
    return std::unexpected(std::string(kMenuAreaInvalid));
  }
  if (auto failed = game.store_byte(*pointer + kMenuStateOffset, command)) {
    return std::unexpected(std::move(*failed));
  }
  return true;
}

// Done (true), waiting (false) or the text that ends the operation.
Done carry_out(Debug& operation, Step& step, StepDoor& game) {
  if (const auto* wait = std::get_if<WaitValue>(&step)) {
    const auto value = game.read(wait->path);
    if (!value) return std::unexpected(value.error());
    return integer_equals(*value, wait->value);
  }
  if (const auto* mode = std::get_if<WaitMode>(&step)) return game.current_mode() == mode->mode;
  if (const auto* menu = std::get_if<MenuCommand>(&step)) {
    return store_menu_command(game, menu->command);
  }
  if (std::holds_alternative<WaitPadRead>(step)) return game.pad_reads_last_frame() != 0;
  if (const auto* write = std::get_if<Write>(&step)) {
    if (auto failed = game.write(write->path, write->value)) return std::unexpected(*failed);
    return true;
  }
  if (const auto* hold = std::get_if<Hold>(&step)) {
    operation.buttons = hold->buttons;
    game.set_pad_word(hold->buttons);
    return true;
  }
  return std::get<Delay>(step).frames == 0;
}

}  // namespace

std::optional<std::string> run_steps(Debug& operation, StepDoor& game) {
  if (!operation.running()) return std::nullopt;
  game.set_pad_word(operation.buttons);
  if (operation.frames_left == 0) return std::string(kOutOfFrames);
  // Each step done leaves the queue, so the queue bounds the loop.
  while (operation.running()) {
    const Done done = carry_out(operation, operation.steps.front(), game);
    if (!done) return done.error();
    if (!*done) return std::nullopt;
    operation.steps.pop_front();
  }
  operation.message = kStarted;
  return std::nullopt;
}

void count_down(Debug& operation) {
  if (!operation.running()) return;
  if (operation.frames_left > 0) operation.frames_left -= 1;
  if (auto* delay = std::get_if<Delay>(&operation.steps.front()); delay && delay->frames > 0) {
    delay->frames -= 1;
  }
}

}  // namespace qel_core::debug
