// The game readers built into boot: the game context's file screen and walking control, the
// dialogue's prompt and counted-out page, and the kanji font until the text subsystem brings its
// own.
#include "boot_kanji.h"
#include "qel_core/context.h"
#include "qel_core/dialogue.h"
#include "qel_game/boot.h"

namespace qel_game::boot {

namespace {

namespace context = qel_core::context;
using qel_core::memory::GameMemory;

context::Mode mode_of(std::uint32_t announced, std::uint32_t mode) {
  return announced != 0 ? context::Mode(mode) : std::nullopt;
}

bool file_screen(GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  return context::file_screen(memory, mode_of(announced, mode));
}

bool page_counted_out(GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  return qel_core::dialogue::page_counted_out(memory, mode_of(announced, mode));
}

bool walking(GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  return context::field_controls(memory, mode_of(announced, mode)).walking;
}

qel_core::dialogue::Prompt prompt(GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  return qel_core::dialogue::prompt(memory, mode_of(announced, mode));
}

}  // namespace

qel_core::runtime::GameReaders BootParts::default_readers() {
  qel_core::runtime::GameReaders readers;
  readers.file_screen = file_screen;
  readers.page_counted_out = page_counted_out;
  readers.walking = walking;
  readers.dialogue_prompt = prompt;
  readers.install_kanji_font = install_font;
  return readers;
}

}  // namespace qel_game::boot
