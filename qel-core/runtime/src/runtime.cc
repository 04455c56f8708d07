// The frame loop's messages, the subtitle line to show and the BIOS Kanji font's install.
#include "qel_core/runtime/runtime.h"

#include <cstdio>

namespace qel_core::runtime::detail {

// `format` must take two unsigned 32-bit values in this order. Text past 95 characters is cut.
std::string fiber_text(const char* format, std::uint32_t a, std::uint32_t b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The bracket holds what the handler left pending, as `describe` words it, or "None" if it left
// nothing.
std::string interrupt_suspended(std::uint32_t kind, const std::optional<Pending>& pending) {
  char head[48];
  std::snprintf(head, sizeof head, "interrupt %u handler suspended (", kind);
  return head + describe(pending) + ")";
}

// Kinds 0 to 7 are named from the table and others by number: 3 gives "a DMA channel", 9 gives
// "interrupt kind 9".
std::string interrupt_storm(std::uint32_t kind) {
  static constexpr const char* kSources[] = {
      "the vertical blank", "interrupt kind 1", "the CD drive",   "a DMA channel",
      "root counter 0",     "root counter 1",   "root counter 2", "the memory card"};
  char text[160];
  // Kept in a named string because the pointer from `c_str()` must stay valid until the formatting
  // is done.
  const std::string other = "interrupt kind " + std::to_string(kind);
  std::snprintf(text, sizeof text,
                "the game cannot run: more than %llu interrupts in one frame, the last from %s",
                static_cast<unsigned long long>(kMostInterruptsPerFrame),
                kind < std::size(kSources) ? kSources[kind] : other.c_str());
  return text;
}

// An empty subtitle comes back both when no reader is built in and when the reader finds no line.
Subtitle subtitle(memory::GameMemory& memory, const Services& services) {
  if (!services.readers.subtitle_line) return {};
  // The disc the drive holds now: the game changes discs itself, which `insert_disc` never
  // hears of.
  const std::uint8_t disc = services.devices.cd ? services.devices.cd->disc_in_drive() : 0;
  // The reader gets `mode_announced` beside `mode`, since a reset clears the first and leaves the
  // old value in the second.
  auto line = services.readers.subtitle_line(memory, services.mode_announced, services.mode, disc);
  if (!line) return {};
  return {line, services.language};
}

// `bios` may be absent: the installer is still called and decides what it can do without one. On
// failure neither the font flag nor the notice changes.
std::expected<void, std::string> install_kanji_font(
    memory::GameMemory& memory, Services& services,
    std::optional<std::span<const std::uint8_t>> bios) {
  if (!services.readers.install_kanji_font) {
    return std::unexpected("no kanji font installer is built in");
  }
  const auto substitutes = services.readers.install_kanji_font(memory, bios);
  if (!substitutes) return std::unexpected(substitutes.error());
  // The installer's answer has two layers: an error ends the call above, while the value inside
  // only chooses between 1 and 0 here.
  services.kanji_font = *substitutes ? 1 : 0;
  // The notice is dropped only once an install with a BIOS image has succeeded.
  if (bios) services.kanji_font_notice.reset();
  return {};
}

}  // namespace qel_core::runtime::detail
