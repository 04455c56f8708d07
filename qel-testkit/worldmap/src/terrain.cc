/*
 * Holds an area's heights, cell fields and attributes as flat grids and encodes them block by
 * block. block() packs the words of one block, block_sector() fills it out to a sector, and the
 * two file methods lay the sectors out in different orders. An area is made through make(), which
 * checks its size first.
 */
#include "qel_testkit/worldmap/terrain.h"

#include <algorithm>

namespace qel_testkit::worldmap {

namespace {

// Each quarter stores one corner more than its cells per side, so neighbouring quarters repeat
// their common edge.
constexpr std::uint32_t kCornersPerRow = kCellsPerQuarter + 1;
constexpr std::uint32_t kRowStride = 4 * kCornersPerRow;
constexpr std::uint32_t kAttributeRowStride = 2 * kCellsPerBlock;

// Too large a value is cut to its field and can't spill into the next: 9 in three bits becomes 1.
std::uint32_t bits(std::uint32_t value, std::uint32_t width, std::uint32_t shift) {
  return (value & ((1u << width) - 1)) << shift;
}

void put(Bytes& bytes, std::size_t at, std::uint32_t value, std::uint32_t width) {
  for (std::uint32_t k = 0; k < width; ++k)
    bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// The remainder of a negative number is negative in C++, hence the second step: -1 in an extent of
// 32 gives -1, then 31.
std::size_t wrapped(std::int64_t v, std::uint32_t extent) {
  const std::int64_t e = extent;
  return static_cast<std::size_t>(((v % e) + e) % e);
}

}  // namespace

std::uint32_t cell_word(std::int8_t height, const CellFields& f) {
  // The height passes through an unsigned byte, or a negative one would set all the bits above it.
  // Height -2 with texture page 3 and water 1 gives 0x13FE.
  return static_cast<std::uint8_t>(height) | bits(f.texture_page, 3, 8) |
         bits(f.palette_bank, 1, 11) | bits(f.water, 1, 12) | bits(f.texture_flip, 2, 13) |
         bits(f.split, 1, 15) | bits(f.tile_u, 4, 16) | bits(f.tile_v, 4, 20) |
         bits(f.encounter_set, 4, 26);
}

std::uint16_t attribute_word(const AttributeFields& f) {
  return static_cast<std::uint16_t>(bits(f.shape, 4, 0) | bits(f.front_layer, 3, 4) |
                                    bits(f.back_layer, 3, 7));
}

std::expected<Terrain, std::string> Terrain::make(std::uint32_t blocks_x, std::uint32_t blocks_z) {
  if (blocks_x == 0 || blocks_z == 0) return std::unexpected("an area has at least one block");
  // Each side is checked before the product, which could otherwise wrap in 32 bits and pass as
  // small.
  if (blocks_x > kMaxBlocks || blocks_z > kMaxBlocks || blocks_x * blocks_z > kMaxBlocks) {
    return std::unexpected("an area holds at most 256 blocks");
  }
  return Terrain(blocks_x, blocks_z);
}

Terrain::Terrain(std::uint32_t blocks_x, std::uint32_t blocks_z)
    : blocks_x_(blocks_x),
      blocks_z_(blocks_z),
      heights_(std::size_t{cells_x()} * cells_z(), 0),
      cells_(heights_.size()),
      attributes_(heights_.size()) {}

std::size_t Terrain::index(std::int64_t x, std::int64_t z) const {
  return wrapped(z, cells_z()) * cells_x() + wrapped(x, cells_x());
}

Bytes Terrain::block(std::uint32_t n) const {
  Bytes out(kBlockBytes, 0);
  // Blocks are numbered along x first: with three blocks across, block 5 is column 2, row 1.
  const std::int64_t x0 = std::int64_t{n % blocks_x_} * kCellsPerBlock;
  const std::int64_t z0 = std::int64_t{n / blocks_x_} * kCellsPerBlock;
  // Quarters low x low z, high x low z, low x high z, high x high z; each word a corner's height
  // with the fields of the cell it begins, the ninth row and column those of the cells beyond.
  for (std::uint32_t q = 0; q < 4; ++q) {
    const std::int64_t qx = x0 + kCellsPerQuarter * (q & 1);
    const std::int64_t qz = z0 + kCellsPerQuarter * (q >> 1);
    for (std::uint32_t r = 0; r < kCornersPerRow; ++r) {
      for (std::uint32_t k = 0; k < kCornersPerRow; ++k) {
        const std::int64_t x = qx + k, z = qz + r;
        put(out, kQuarterBytes * q + kRowStride * r + 4 * k, cell_word(height(x, z), cell(x, z)),
            4);
      }
    }
  }
  for (std::uint32_t r = 0; r < kCellsPerBlock; ++r) {
    for (std::uint32_t c = 0; c < kCellsPerBlock; ++c) {
      put(out, kAttributesOffset + kAttributeRowStride * r + 2 * c,
          attribute_word(attribute(x0 + c, z0 + r)), 2);
    }
  }
  return out;
}

Bytes Terrain::block_sector(std::uint32_t n) const {
  Bytes out = block(n);
  // The filler varies with block and offset. With at most 256 blocks, no two blocks of an area
  // have the same byte at the same filler offset.
  for (std::uint32_t k = kBlockBytes; k < kSectorBytes; ++k) {
    out.push_back(static_cast<std::uint8_t>((n + k) ^ 0x5A));
  }
  return out;
}

Bytes Terrain::row_file() const {
  Bytes out;
  for (std::uint32_t n = 0; n < blocks(); ++n) {
    const Bytes sector = block_sector(n);
    out.insert(out.end(), sector.begin(), sector.end());
  }
  return out;
}

Bytes Terrain::column_file() const {
  // Sized in full beforehand, because column_file_sector may place blocks out of order. It must
  // give each block its own sector below blocks(), or the copy would overwrite another block or
  // run past the end.
  Bytes out(std::size_t{kSectorBytes} * blocks(), 0);
  for (std::uint32_t n = 0; n < blocks(); ++n) {
    const Bytes sector = block_sector(n);
    std::copy(sector.begin(), sector.end(),
              out.begin() + static_cast<std::ptrdiff_t>(kSectorBytes * column_file_sector(n)));
  }
  return out;
}

}  // namespace qel_testkit::worldmap
