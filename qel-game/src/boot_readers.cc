// The game readers built into boot: the game context's file screen and walking control, the
// dialogue's prompt and counted-out page, the translation package, the kanji font and the
// movie subtitles.
#include "qel_core/readers/context.h"
#include "qel_core/readers/dialogue.h"
#include "qel_core/text/bios/kanji.h"
#include "qel_core/text/locale/package.h"
#include "qel_core/text/subtitles/picture.h"
#include "qel_core/text/subtitles/subtitles.h"
#include "qel_game/boot.h"

namespace qel_game::boot {

namespace {

namespace context = qel_core::context;
using qel_core::memory::GameMemory;

// Keeps "no mode announced" apart from mode 0: announced 0 with mode 5 gives none, while announced
// 1 with mode 0 gives a mode whose value is 0. The readers below that take both words pass them
// through here, so they agree on when a mode is known.
context::Mode mode_of(std::uint32_t announced, std::uint32_t mode) {
  return announced != 0 ? context::Mode(mode) : std::nullopt;
}

bool file_screen(GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  return context::file_screen(memory, mode_of(announced, mode));
}

bool page_counted_out(GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  return qel_core::dialogue::page_counted_out(memory, mode_of(announced, mode));
}

// Takes one member of the field controls and drops the rest of what that call found.
bool walking(GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  return context::field_controls(memory, mode_of(announced, mode)).walking;
}

qel_core::dialogue::Prompt prompt(GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  return qel_core::dialogue::prompt(memory, mode_of(announced, mode));
}

// Passes on three outcomes: an error, a success with a string, and a success with none.
std::expected<std::optional<std::string>, std::string> install_locale(GameMemory& memory) {
  return qel_core::locale::install(memory);
}

// The callers do not act on a refused access: the next frame writes the word again.
void activate_locale(GameMemory& memory, std::uint8_t number) {
  // A number that names no language changes nothing in memory.
  if (const auto language = qel_core::locale::language_numbered(number)) {
    (void)qel_core::locale::activate(memory, *language);
  }
}

// Whether the substitute glyphs are in use.
std::expected<bool, std::string> install_kanji_font(
    GameMemory& memory, std::optional<std::span<const std::uint8_t>> bios) {
  const auto installed = qel_core::bios::install_kanji_font(memory, bios);
  if (!installed) return std::unexpected(installed.error());
  // Any other font kind reports false, so false means only that the substitutes are not in use,
  // and a failure travels separately as the error.
  return *installed == qel_core::bios::KanjiFont::Substitute;
}

std::optional<qel_core::subtitles::Line> subtitle_line(GameMemory& memory, std::uint32_t announced,
                                                       std::uint32_t mode, std::uint8_t disc) {
  // A null pointer means no line for this moment; otherwise the line is copied, so the caller
  // holds a value that does not depend on the pointer.
  const qel_core::subtitles::Line* line =
      qel_core::subtitles::line(memory, mode_of(announced, mode), disc);
  return line ? std::optional(*line) : std::nullopt;
}

std::optional<std::string> subtitle_text(const qel_core::subtitles::Line& line,
                                         std::uint8_t number) {
  const auto language = qel_core::locale::language_numbered(number);
  // An unknown language number and a line without text in that language both end as none, so the
  // caller cannot tell them apart.
  const auto text = language ? qel_core::subtitles::text(line, *language) : std::nullopt;
  // Copied into a string that the caller owns.
  return text ? std::optional(std::string(*text)) : std::nullopt;
}

std::optional<qel_core::subtitles::Picture> subtitle_picture(GameMemory& memory,
                                                             const qel_core::subtitles::Line& line,
                                                             std::uint8_t number) {
  const auto language = qel_core::locale::language_numbered(number);
  // Checked before drawing, so an unknown number never reaches the call that is given the game's
  // memory.
  if (!language) return std::nullopt;
  return qel_core::subtitles::draw(memory, line, *language);
}

}  // namespace

// The functions assigned here are local to this file and keep no state of their own, so each call
// can build a fresh set. A new reader has to be assigned here as well, or its slot keeps whatever
// a default GameReaders holds.
qel_core::runtime::GameReaders BootParts::default_readers() {
  qel_core::runtime::GameReaders readers;
  readers.file_screen = file_screen;
  readers.page_counted_out = page_counted_out;
  readers.walking = walking;
  readers.dialogue_prompt = prompt;
  readers.install_locale = install_locale;
  readers.activate_locale = activate_locale;
  readers.install_kanji_font = install_kanji_font;
  readers.subtitle_line = subtitle_line;
  readers.subtitle_text = subtitle_text;
  readers.subtitle_picture = subtitle_picture;
  return readers;
}

}  // namespace qel_game::boot
