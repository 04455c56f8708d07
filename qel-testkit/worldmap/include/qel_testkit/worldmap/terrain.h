#pragma once

// A world-map area's terrain as this kit makes it: the heights of the area's vertex grid and
// the fields of its 128-unit cells, turned into terrain blocks in the game's layout (four
// quarters of 9 x 9 cell words, then the 16 x 16 attribute grid) and into the area's two block
// files, one block a 2,048-byte sector, in row and in column order. Everything wraps around the
// area's edges as the world map does.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace qel_testkit::worldmap {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kCellsPerBlock = 16;   // a block is 16 x 16 cells
inline constexpr std::uint32_t kCellsPerQuarter = 8;  // a quarter 8 x 8, with 9 x 9 corners
inline constexpr std::uint32_t kQuarterBytes = 324;
inline constexpr std::uint32_t kAttributesOffset = 1296;
inline constexpr std::uint32_t kBlockBytes = 1808;
inline constexpr std::uint32_t kSectorBytes = 2048;
inline constexpr std::uint32_t kMaxBlocks = 256;

// A cell word's fields beside its corner height; each is kept to its width when packed.
struct CellFields {
  std::uint8_t texture_page = 0;   // 3 bits (the game's seven pages are 0 to 6)
  std::uint8_t palette_bank = 0;   // 1 bit
  std::uint8_t water = 0;          // 1 bit
  std::uint8_t texture_flip = 0;   // 2 bits
  std::uint8_t split = 0;          // 1 bit
  std::uint8_t tile_u = 0;         // 4 bits
  std::uint8_t tile_v = 0;         // 4 bits
  std::uint8_t encounter_set = 0;  // 4 bits
  bool operator==(const CellFields&) const = default;
};

// A cell's attribute: its shape and the layers on either side of the shape's dividing line.
struct AttributeFields {
  std::uint8_t shape = 0;        // 4 bits
  std::uint8_t front_layer = 0;  // 3 bits
  std::uint8_t back_layer = 0;   // 3 bits
  bool operator==(const AttributeFields&) const = default;
};

// The game's TerrainCell word and TerrainAttribute halfword.
std::uint32_t cell_word(std::int8_t height, const CellFields& fields);
std::uint16_t attribute_word(const AttributeFields& fields);

class Terrain {
 public:
  // An area of blocks_x by blocks_z blocks, each at least 1 and at most 256 blocks in all: level
  // at height 0, every cell and attribute 0.
  static std::expected<Terrain, std::string> make(std::uint32_t blocks_x, std::uint32_t blocks_z);

  std::uint32_t blocks_x() const { return blocks_x_; }
  std::uint32_t blocks_z() const { return blocks_z_; }
  std::uint32_t blocks() const { return blocks_x_ * blocks_z_; }
  std::uint32_t cells_x() const { return blocks_x_ * kCellsPerBlock; }
  std::uint32_t cells_z() const { return blocks_z_ * kCellsPerBlock; }

  // Vertex (x, z) is the low corner of cell (x, z); both count from the area's low corner and
  // wrap around it, negative ones too. A height is in units of 8 world units.
  std::int8_t height(std::int64_t x, std::int64_t z) const { return heights_[index(x, z)]; }
  void set_height(std::int64_t x, std::int64_t z, std::int8_t h) { heights_[index(x, z)] = h; }
  CellFields& cell(std::int64_t x, std::int64_t z) { return cells_[index(x, z)]; }
  const CellFields& cell(std::int64_t x, std::int64_t z) const { return cells_[index(x, z)]; }
  AttributeFields& attribute(std::int64_t x, std::int64_t z) { return attributes_[index(x, z)]; }
  const AttributeFields& attribute(std::int64_t x, std::int64_t z) const {
    return attributes_[index(x, z)];
  }

  // Block n (column n mod blocks_x, row n / blocks_x) as the game holds it: 1,808 bytes.
  Bytes block(std::uint32_t n) const;
  // Its sector: the block, then 240 bytes the game does not keep, a mark of the block's number.
  Bytes block_sector(std::uint32_t n) const;
  // The row file holds block n at sector n; the column file at column_file_sector(n), so that a
  // column's blocks are consecutive sectors.
  std::uint32_t column_file_sector(std::uint32_t n) const {
    return (n % blocks_x_) * blocks_z_ + n / blocks_x_;
  }
  Bytes row_file() const;
  Bytes column_file() const;

 private:
  Terrain(std::uint32_t blocks_x, std::uint32_t blocks_z);
  std::size_t index(std::int64_t x, std::int64_t z) const;

  std::uint32_t blocks_x_ = 1;
  std::uint32_t blocks_z_ = 1;
  std::vector<std::int8_t> heights_;
  std::vector<CellFields> cells_;
  std::vector<AttributeFields> attributes_;
};

}  // namespace qel_testkit::worldmap
