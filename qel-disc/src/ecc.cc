#include "ecc.h"

#include <array>
#include <cstring>

namespace qel_disc::ecc {
namespace {

struct Tables {
  std::array<std::uint8_t, 256> forward{};
  std::array<std::uint8_t, 256> backward{};
  std::array<std::uint16_t, 256> crc16{};
  Tables() {
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
      forward[i] = static_cast<std::uint8_t>(j);
      backward[i ^ j] = static_cast<std::uint8_t>(i);
      std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k) {
        crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
      }
      crc16[i] = crc;
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// One parity block (P or Q) over the bytes from the header on.
void parity(const std::uint8_t* src, unsigned major_count, unsigned minor_count,
            unsigned major_mult, unsigned minor_inc, std::uint8_t* dest) {
  const Tables& t = tables();
  const unsigned size = major_count * minor_count;
  for (unsigned major = 0; major < major_count; ++major) {
    unsigned index = (major >> 1) * major_mult + (major & 1);
    std::uint8_t a = 0, b = 0;
    for (unsigned minor = 0; minor < minor_count; ++minor) {
      const std::uint8_t value = src[index];
      index += minor_inc;
      if (index >= size) index -= size;
      a ^= value;
      b ^= value;
      a = t.forward[a];
    }
    a = t.backward[t.forward[a] ^ b];
    dest[major] = a;
    dest[major + major_count] = a ^ b;
  }
}

constexpr std::uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

}  // namespace

void restore_sync_and_parity(std::span<std::uint8_t, 2352> sector) {
  std::memcpy(sector.data(), kSync, sizeof kSync);
  std::uint8_t header[4];
  std::memcpy(header, sector.data() + 12, 4);
  const bool mode2 = sector[15] == 2;
  if (mode2) std::memset(sector.data() + 12, 0, 4);
  parity(sector.data() + 12, 86, 24, 2, 86, sector.data() + 2076);
  parity(sector.data() + 12, 52, 43, 86, 88, sector.data() + 2248);
  if (mode2) std::memcpy(sector.data() + 12, header, 4);
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
  const Tables& t = tables();
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ t.crc16[(crc >> 8) ^ byte]);
  }
  return crc;
}

}  // namespace qel_disc::ecc
