/*
 * Readies game memory for a battle in a fixed order: the overlay is installed, the frame buffers
 * are put for the given screen, and the start words are written, with the first failing step's
 * error returned.
 */
#include "qel_testkit/battle/start.h"

#include "qel_testkit/battle/overlay.h"

namespace qel_testkit::battle {

std::expected<void, std::string> prepare_battle(qel_core::memory::GameMemory& memory,
                                                const Screen& screen) {
  const auto overlay = BattleOverlay::load();
  if (!overlay) return std::unexpected(overlay.error());
  if (auto done = overlay->install(memory); !done) return done;
  if (auto done = put_frame_buffers(memory, screen); !done) return done;
  // The chain stops at the first write that fails, and words already written stay.
  const bool written = memory.write_u32(kDiscModeWord, 0xFFFFFFFF) &&
                       memory.write_u32(kDiscModePointer, kDiscModeWord) &&
                       memory.write_u32(kOtEnd, kOtTerminator) &&
                       memory.write_u16(kGpuMaxWidth, 1024) && memory.write_u16(kGpuMaxHeight, 512);
  if (!written) return std::unexpected("the battle's start words lie outside game memory");
  return {};
}

}  // namespace qel_testkit::battle
