/*
 * Small helpers that format status text and read pause and translation state out of game memory.
 * Each memory check treats a failed read as "no", so an unreadable address reports neither a pause
 * nor an installed translation.
 */
#include "qel_core/runtime/runtime.h"

#include <cstdio>

namespace qel_core::runtime::detail {

namespace {

constexpr std::uint32_t kSoundDriverFlags = 0x8005957C;
constexpr std::uint8_t kSoundDriverPaused = 0x40;
constexpr std::uint32_t kArenaMenuPaused = 0x80092758;
constexpr std::uint32_t kArenaMode = 4;
constexpr std::uint32_t kPackageMagic = 0x32434C51;  // "QLC2"
constexpr std::uint32_t kJapanesePlace = memory::kTranslationPackageBase + 0x14;

}  // namespace

// format must consume exactly two unsigned values; text beyond 95 characters is cut off.
std::string fiber_text(const char* format, std::uint32_t a, std::uint32_t b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string interrupt_suspended(std::uint32_t kind, const std::optional<Pending>& pending) {
  char head[48];
  std::snprintf(head, sizeof head, "interrupt %u handler suspended (", kind);
  return head + describe(pending) + ")";
}

bool japanese_installed(memory::GameMemory& memory) {
  const auto magic = memory.read_u32(memory::kTranslationPackageBase);
  const auto place = memory.read_u32(kJapanesePlace);
  return magic && *magic == kPackageMagic && place && *place != 0;
}

bool game_paused(memory::GameMemory& memory, std::uint32_t announced, std::uint32_t mode) {
  const auto flags = memory.read_u8(kSoundDriverFlags);
  // The driver's pause bit is enough on its own; the arena flag below counts only with a non-zero
  // announced value and mode 4.
  if (flags && (*flags & kSoundDriverPaused)) return true;
  if (announced == 0 || mode != kArenaMode) return false;
  const auto arena = memory.read_u8(kArenaMenuPaused);
  return arena && *arena != 0;
}

}  // namespace qel_core::runtime::detail
