// The CD's error-correction data: a sector's sync and P and Q parity restored where a CHD left
// them out, and the CRC-16 of CHD hunks and maps.
#include "ecc.h"

#include <array>
#include <cstring>

namespace qel_disc::ecc {
namespace {

struct Tables {
  // backward[3x] = x in the parity's field: the last step of each parity pair.
  std::array<std::uint8_t, 256> backward{};
  // crc16[k][b]: the CRC of byte b followed by k zero bytes, for eight bytes a step.
  std::array<std::array<std::uint16_t, 256>, 8> crc16{};
  Tables() {
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
      backward[i ^ j] = static_cast<std::uint8_t>(i);
      std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k) {
        crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
      }
      crc16[0][i] = crc;
    }
    for (unsigned k = 1; k < 8; ++k) {
      for (unsigned i = 0; i < 256; ++i) {
        const std::uint16_t prev = crc16[k - 1][i];
        crc16[k][i] = static_cast<std::uint16_t>((prev << 8) ^ crc16[0][prev >> 8]);
      }
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// Multiplication by 2 in the field of the CD's parity (polynomial 0x11D).
inline std::uint8_t times2(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ (-(x >> 7) & 0x1D));
}

// Sixteen bytes a step: the columns (and diagonals) of a parity are independent, so they
// advance in vector lanes.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
using SignedLanes = std::int8_t __attribute__((vector_size(16)));

inline Lanes times2(Lanes x) {
  const auto high = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(x) < 0);
  return (x << 1) ^ (high & static_cast<std::uint8_t>(0x1D));
}

inline Lanes load(const std::uint8_t* from) {
  Lanes v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

inline void store(std::uint8_t* to, Lanes v) { std::memcpy(to, &v, sizeof v); }

// a = times2(a ^ row), b ^= row over `count` lanes, sixteen at a time and the rest one by one.
inline void advance(std::uint8_t* a, std::uint8_t* b, const std::uint8_t* row, unsigned count) {
  unsigned at = 0;
  for (; at + 16 <= count; at += 16) {
    const Lanes r = load(row + at);
    store(a + at, times2(load(a + at) ^ r));
    store(b + at, load(b + at) ^ r);
  }
  for (; at < count; ++at) {
    a[at] = times2(static_cast<std::uint8_t>(a[at] ^ row[at]));
    b[at] ^= row[at];
  }
}

void finish(const std::uint8_t* a, const std::uint8_t* b, unsigned count, std::uint8_t* dest) {
  const Tables& t = tables();
  for (unsigned major = 0; major < count; ++major) {
    const std::uint8_t p = t.backward[times2(a[major]) ^ b[major]];
    dest[major] = p;
    dest[major + count] = p ^ b[major];
  }
}

// P parity: 86 columns of 24 bytes, each row 86 bytes further on. The columns are independent
// and advance together, a row at a time.
void p_parity(const std::uint8_t* src, std::uint8_t* dest) {
  std::uint8_t a[86] = {}, b[86] = {};
  for (unsigned minor = 0; minor < 24; ++minor) {
    advance(a, b, src + minor * 86, 86);
  }
  finish(a, b, 86, dest);
}

// Q parity: 52 diagonals of 43 bytes over the data and P parity, wrapping at 2236 bytes.
// Diagonals 2k and 2k+1 read neighbouring bytes, 86k bytes on from where the row starts (an even
// offset, so the pair never straddles the wrap); a row is gathered pair by pair, then the
// diagonals advance together as the columns of P do.
void q_parity(const std::uint8_t* src, std::uint8_t* dest) {
  constexpr unsigned kSize = 52 * 43;
  std::uint8_t a[52] = {}, b[52] = {};
  for (unsigned minor = 0; minor < 43; ++minor) {
    std::uint8_t row[52];
    unsigned at = 88 * minor % kSize;
    for (unsigned pair = 0; pair < 26; ++pair) {
      std::memcpy(row + 2 * pair, src + at, 2);
      at += 86;
      if (at >= kSize) at -= kSize;
    }
    advance(a, b, row, 52);
  }
  finish(a, b, 52, dest);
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
  p_parity(sector.data() + 12, sector.data() + 2076);
  q_parity(sector.data() + 12, sector.data() + 2248);
  if (mode2) std::memcpy(sector.data() + 12, header, 4);
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
  const Tables& t = tables();
  const auto& c = t.crc16;
  std::uint16_t crc = 0xFFFF;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    crc = c[7][p[0] ^ (crc >> 8)] ^ c[6][p[1] ^ (crc & 0xFF)] ^ c[5][p[2]] ^ c[4][p[3]] ^
          c[3][p[4]] ^ c[2][p[5]] ^ c[1][p[6]] ^ c[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = static_cast<std::uint16_t>((crc << 8) ^ c[0][(crc >> 8) ^ *p]);
  return crc;
}

}  // namespace qel_disc::ecc
