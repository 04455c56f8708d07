#include "qel_testkit/battle/start.h"

#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/lzss.h"

namespace qel_testkit::battle {

std::expected<void, std::string> prepare_battle(qel_core::memory::GameMemory& memory,
                                                const Screen& screen) {
  const auto overlay = BattleOverlay::load();
  if (!overlay) return std::unexpected(overlay.error());
  if (auto done = overlay->install(memory); !done) return done;
  if (auto done = put_frame_buffers(memory, screen); !done) return done;
  const bool written = memory.write_u32(kDiscModeWord, 0xFFFFFFFF) &&
                       memory.write_u32(kDiscModePointer, kDiscModeWord) &&
                       memory.write_u32(kOtEnd, kOtTerminator) &&
                       memory.write_u16(kGpuMaxWidth, 1024) && memory.write_u16(kGpuMaxHeight, 512);
  if (!written) return std::unexpected("the battle's start words lie outside game memory");
  return {};
}

std::expected<void, std::string> put_pause_picture(qel_core::memory::GameMemory& memory,
                                                   u16 colour) {
  // A list of one record of kind 0x1100: the image's place in the list's area, its size and its
  // pixels, every value a little-endian halfword.
  std::vector<std::uint8_t> list(16, 0);
  list[0] = 1;
  list[9] = 0x11;
  const auto put16 = [&list](u32 value) {
    list.push_back(static_cast<std::uint8_t>(value));
    list.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  put16(kPausePictureX - kPausePictureColumn);
  put16(kPausePictureDy);
  put16(kPausePictureWidth);
  put16(kPausePictureHeight);
  for (u32 k = 0; k < kPausePictureWidth * kPausePictureHeight; ++k) put16(colour);
  const auto packed = lzss::pack(list);
  if (!memory.write(kPausePicture, packed)) {
    return std::unexpected("the pause picture lies outside game memory");
  }
  return {};
}

}  // namespace qel_testkit::battle
