/*
 * Builds raw CD sectors byte by byte, along with seeded filler for them. Each sector builder
 * clears the sector and writes sync and header, then any subheader, then the data, then the
 * checksum. Mode 1 and Form 1 sectors get parity last, since it covers the checksum too; Form 2
 * sectors get none. Checksum and parity share one set of lookup tables, built on first use.
 */
#include "qel_testkit/disc/sectors.h"

#include <algorithm>
#include <cstring>

namespace qel_testkit::disc {
namespace {

struct Tables {
  std::array<std::uint8_t, 256> forward{};
  std::array<std::uint8_t, 256> backward{};
  std::array<std::uint32_t, 256> edc{};
  Tables() {
    for (unsigned i = 0; i < 256; ++i) {
      // Doubling in GF(256) with the polynomial 0x11D: 0x80 shifts to 0x100 and folds back to
      // 0x1D. backward is keyed by i ^ 2i, so it divides by three, which parity() needs to solve
      // for its first byte.
      const unsigned j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
      forward[i] = static_cast<std::uint8_t>(j);
      backward[i ^ j] = static_cast<std::uint8_t>(i);
      std::uint32_t e = i;
      for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0u);
      edc[i] = e;
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

void parity(const std::uint8_t* src, unsigned major_count, unsigned minor_count,
            unsigned major_mult, unsigned minor_inc, std::uint8_t* dest) {
  const Tables& t = tables();
  const unsigned size = major_count * minor_count;
  for (unsigned major = 0; major < major_count; ++major) {
    // For the first parity (multiplier 2) this is just major; for the second, major 3 starts at 1
    // * 86 + 1 = 87, then steps by 88 along a diagonal.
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
    // The pair is such that the XOR of the bytes read and both parity bytes is zero.
    dest[major] = a;
    dest[major + major_count] = a ^ b;
  }
}

std::uint8_t bcd(unsigned value) {
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

void sync_and_header(RawSector& s, std::uint32_t lba, std::uint8_t mode) {
  // Clears what the callers leave unset, so short data and reserved bytes read as zero.
  s.fill(0);
  std::fill(s.begin() + 1, s.begin() + 11, 0xFF);
  // Disc time starts 150 sectors before LBA 0, so LBA 0 becomes 00:02:00 in BCD minutes, seconds
  // and frames.
  const std::uint32_t address = lba + 150;
  s[12] = bcd(address / 4500);
  s[13] = bcd(address / 75 % 60);
  s[14] = bcd(address % 75);
  s[15] = mode;
}

void put_le32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put_subheader(RawSector& s, Subheader h) {
  const std::uint8_t bytes[4] = {h.file, h.channel, h.submode, h.coding};
  std::memcpy(s.data() + 16, bytes, 4);
  std::memcpy(s.data() + 20, bytes, 4);
}

}  // namespace

std::uint32_t edc(std::span<const std::uint8_t> bytes) {
  const Tables& t = tables();
  std::uint32_t e = 0;
  for (std::uint8_t b : bytes) e = (e >> 8) ^ t.edc[(e ^ b) & 0xFF];
  return e;
}

void write_ecc(RawSector& sector, bool zero_header) {
  std::uint8_t header[4];
  std::memcpy(header, sector.data() + 12, 4);
  // Form 1 counts the header as zeros, so its parity doesn't depend on where the sector lies; the
  // real header goes back afterwards.
  if (zero_header) std::memset(sector.data() + 12, 0, 4);
  // The first parity covers bytes 12 to 2075 and fills 2076 to 2247. The second covers 12 to 2247,
  // the first parity included, so the order can't be swapped.
  parity(sector.data() + 12, 86, 24, 2, 86, sector.data() + 2076);
  parity(sector.data() + 12, 52, 43, 86, 88, sector.data() + 2248);
  std::memcpy(sector.data() + 12, header, 4);
}

namespace {

// Copies up to `most` bytes of `data`; an empty span may hold no pointer, which memcpy must not
// be given even for no bytes.
void put_data(std::uint8_t* to, std::span<const std::uint8_t> data, std::size_t most) {
  if (!data.empty()) std::memcpy(to, data.data(), std::min(data.size(), most));
}

}  // namespace

RawSector form1_sector(std::uint32_t lba, Subheader subheader, std::span<const std::uint8_t> data) {
  RawSector s;
  sync_and_header(s, lba, 2);
  subheader.submode &= static_cast<std::uint8_t>(~submode::kForm2);
  put_subheader(s, subheader);
  put_data(s.data() + 24, data, kForm1Data);
  put_le32(s.data() + 2072, edc(std::span(s).subspan(16, 2056)));
  write_ecc(s, true);
  return s;
}

RawSector form2_sector(std::uint32_t lba, Subheader subheader, std::span<const std::uint8_t> data) {
  RawSector s;
  sync_and_header(s, lba, 2);
  subheader.submode |= submode::kForm2;
  put_subheader(s, subheader);
  put_data(s.data() + 24, data, kForm2Data);
  put_le32(s.data() + 2348, edc(std::span(s).subspan(16, 2332)));
  return s;
}

RawSector mode1_sector(std::uint32_t lba, std::span<const std::uint8_t> data) {
  RawSector s;
  sync_and_header(s, lba, 1);
  put_data(s.data() + 16, data, kForm1Data);
  put_le32(s.data() + 2064, edc(std::span(s).first(2064)));
  write_ecc(s, false);
  return s;
}

Bytes pattern(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

Bytes audio_sectors(std::uint32_t count, std::uint32_t seed) {
  Bytes out(std::size_t{count} * kSectorSize);
  // A slow wave with a little noise: FLAC finds something to predict, zlib something to match.
  const Bytes noise = pattern(out.size() / 4 + 1, seed);
  for (std::size_t i = 0; i < out.size() / 4; ++i) {
    // The sum is unsigned and wraps below zero; the cast to 16 bits brings the sign back. With i
    // and seed 0 and noise 5, left is -7995 and right 3997.
    const auto left =
        static_cast<std::int16_t>(((i * 37 + seed) % 2000) * 8 - 8000 + noise[i] % 16);
    const auto right = static_cast<std::int16_t>(-left / 2);
    out[4 * i + 0] = static_cast<std::uint8_t>(left);
    out[4 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(left) >> 8);
    out[4 * i + 2] = static_cast<std::uint8_t>(right);
    out[4 * i + 3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(right) >> 8);
  }
  return out;
}

}  // namespace qel_testkit::disc
