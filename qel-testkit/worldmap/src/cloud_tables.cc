/*
 * Builds one constant set of cloud tables and turns it into address and byte runs. The tables are
 * made on the first call to cloud_tables(), which hands out the same object afterwards; runs()
 * then lays out each table as little-endian bytes beside its address.
 */
#include "qel_testkit/worldmap/cloud_tables.h"

namespace qel_testkit::worldmap {

namespace {

constexpr std::int16_t kSide = 384;
constexpr std::int16_t kLayerRise = 8;

QuadCorners square(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t side) {
  const auto s = [](int v) { return static_cast<std::int16_t>(v); };
  return {Corner{x, y, z}, Corner{s(x + side), y, z}, Corner{x, y, s(z - side)},
          Corner{s(x + side), y, s(z - side)}};
}

CloudTables make_tables() {
  CloudTables t;
  t.points = {{{200, 300}, {900, 1500}, {1500, 700}, {400, 1800}, {1750, 1900}}};
  for (int layer = 0; layer < 3; ++layer) {
    // The layers sit at y = 0, -8 and -16.
    const auto y = static_cast<std::int16_t>(-kLayerRise * layer);
    t.far[layer] = square(-kSide / 2, y, kSide / 2, kSide);
    for (int q = 0; q < 4; ++q) {
      // The low bit of q picks the column and the high bit the row, so the four near quads tile
      // the far one: q = 3 starts at x = 0, z = 0 and, with side 192, reaches x = 192, z = -192.
      t.near[4 * layer + q] =
          square(static_cast<std::int16_t>(-kSide / 2 + kSide / 2 * (q & 1)), y,
                 static_cast<std::int16_t>(kSide / 2 - kSide / 2 * (q >> 1)), kSide / 2);
    }
  }
  // u low, v high: the three layers of variant 0 down the texture's left, variant 1's beside.
  t.origins = {0x0000, 0x0040, 0x0080, 0x00C0, 0x4000, 0x4040, 0x4080, 0x40C0};
  return t;
}

void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <std::size_t N>
std::vector<std::uint8_t> svectors(const std::array<QuadCorners, N>& quads) {
  // A zero fourth halfword fills each corner out to 8 bytes.
  std::vector<std::uint8_t> out;
  for (const QuadCorners& q : quads)
    for (const Corner& c : q)
      for (const std::int16_t h : {c.x, c.y, c.z, std::int16_t{0}})
        put(out, static_cast<std::uint16_t>(h), 2);
  return out;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> CloudTables::runs() const {
  std::vector<std::uint8_t> drift, origin;
  // A point takes 16 bytes: two words with a zero word after each.
  for (const auto& p : points) {
    put(drift, static_cast<std::uint32_t>(p[0]), 4);
    put(drift, 0, 4);
    put(drift, static_cast<std::uint32_t>(p[1]), 4);
    put(drift, 0, 4);
  }
  for (const std::uint16_t o : origins) put(origin, o, 2);
  return {{kTemplatePoints, drift},
          {kFarCorners, svectors(far)},
          {kNearCorners, svectors(near)},
          {kTextureOrigins, origin}};
}

const CloudTables& cloud_tables() {
  static const CloudTables tables = make_tables();
  return tables;
}

}  // namespace qel_testkit::worldmap
