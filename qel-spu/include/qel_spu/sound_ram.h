#pragma once

// The 512 KiB of sound RAM: its size, the capture buffers, sample reads and writes and the
// interrupt watch every access carries.

#include <cstdint>
#include <span>

namespace qel_spu {

inline constexpr std::uint32_t kSoundRamSize = 0x80000;
inline constexpr std::uint32_t kSoundRamMask = 0x7FFFF;
// The four capture buffers at the start of sound RAM.
inline constexpr std::uint32_t kCaptureBytes = 0x1000;

using SoundRam = std::span<std::uint8_t, kSoundRamSize>;
using ConstSoundRam = std::span<const std::uint8_t, kSoundRamSize>;

// The interrupt watch that one output sample (or one transfer) carries through its sound-RAM
// accesses: the first access in the watched 8-byte unit marks it hit.
struct IrqWatch {
  std::uint32_t target = 0;
  bool armed = false;
  bool hit = false;

  void check(std::uint32_t address) {
    if (armed && !hit && (address & 0x7FFF8) == target) hit = true;
  }
};

inline std::int16_t read_sample(ConstSoundRam ram, std::uint32_t address) {
  return static_cast<std::int16_t>(ram[address & kSoundRamMask] |
                                   (ram[(address + 1) & kSoundRamMask] << 8));
}

inline void write_sample(SoundRam ram, std::uint32_t address, std::uint16_t value) {
  ram[address & kSoundRamMask] = static_cast<std::uint8_t>(value);
  ram[(address + 1) & kSoundRamMask] = static_cast<std::uint8_t>(value >> 8);
}

inline std::int32_t clamp16(std::int32_t v) {
  return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

}  // namespace qel_spu
