/*
 * Lays out a sprite animation resource as one block of bytes and writes it to game memory.
 * AnimationResource::place runs the pieces through a Layout, which appends bytes and knows the
 * address each will have. Offsets that point forward are first written as 0 and filled in once
 * their target has a place. The addresses of the pieces are collected in a PlacedResource for the
 * caller. The command-length table is built and installed separately.
 */
#include "qel_testkit/sprite/animation_resource.h"

#include <array>
#include <cstddef>
#include <utility>

namespace qel_testkit::sprite {

namespace {

// Opcodes by the operand bytes their commands read; every other opcode reads none.
constexpr std::uint8_t kOneOperand[] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8,
                                        0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB3,
                                        0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC,
                                        0xBD, 0xBF, 0xC0, 0xC1, 0xC4, 0xC5, 0xC6};
constexpr std::uint8_t kTwoOperands[] = {0xBE, 0xC8, 0xC9, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1,
                                         0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
                                         0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE4,
                                         0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xED, 0xEE, 0xEF};
constexpr std::uint8_t kThreeOperands[] = {0xF1, 0xF2, 0xF5, 0xF6, 0xF7, 0xFA, 0xFC};

template <std::size_t N>
bool holds(const std::uint8_t (&set)[N], std::uint8_t opcode) {
  for (const auto o : set) {
    if (o == opcode) return true;
  }
  return false;
}

// Bytes laid out from a base address, each piece aligned to 4.
class Layout {
 public:
  explicit Layout(std::uint32_t base) : base_(base) {}
  std::uint32_t here() const { return base_ + static_cast<std::uint32_t>(bytes_.size()); }
  // Padding depends on the bytes laid out so far, so addresses come out aligned only when the base
  // is itself a multiple of 4.
  void align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  // Overwrites a halfword that was already laid out. The address is absolute and must lie within
  // the bytes appended so far, because nothing is grown here.
  void put_u16(std::uint32_t address, std::uint16_t v) {
    bytes_[address - base_] = static_cast<std::uint8_t>(v);
    bytes_[address - base_ + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void put_u32(std::uint32_t address, std::uint32_t v) {
    put_u16(address, static_cast<std::uint16_t>(v));
    put_u16(address + 2, static_cast<std::uint16_t>(v >> 16));
  }
  void bytes(const std::vector<std::uint8_t>& v) {
    bytes_.insert(bytes_.end(), v.begin(), v.end());
  }
  const std::vector<std::uint8_t>& data() const { return bytes_; }

 private:
  std::uint32_t base_;
  std::vector<std::uint8_t> bytes_;
};

std::uint16_t offset(std::uint32_t from, std::uint32_t to) {
  return static_cast<std::uint16_t>(to - from);
}

// Lays out one animation: header, script offset, one offset per facing table, the tables and then
// the script. With two tables of 8 entries, the tables start at entry + 8 and entry + 24 and the
// script at entry + 40.
void place_entry(Layout& out, const Animation& a, PlacedResource& placed) {
  const std::uint32_t entry = out.here();
  placed.entries.push_back(entry);
  out.u16(a.header);
  out.u16(0);  // the script's offset, from entry + 2
  for (std::size_t k = 0; k < a.facing_tables.size(); ++k) out.u16(0);
  std::vector<std::uint32_t> tables;
  for (std::size_t k = 0; k < a.facing_tables.size(); ++k) {
    const std::uint32_t table = out.here();
    tables.push_back(table);
    const std::uint32_t slot = entry + 4 + 2 * static_cast<std::uint32_t>(k);
    // Each offset counts from its own slot, not from the entry: in that example the slots at entry
    // + 4 and entry + 6 hold 4 and 18.
    out.put_u16(slot, offset(slot, table));
    for (const auto e : a.facing_tables[k]) out.u16(e);
  }
  placed.facing_tables.push_back(std::move(tables));
  const std::uint32_t script = out.here();
  out.put_u16(entry + 2, offset(entry + 2, script));
  placed.scripts.push_back(script);
  out.bytes(a.script);
  out.align();
}

std::expected<void, std::string> place_frames(Layout& out, const AnimationResource& r,
                                              PlacedResource& placed) {
  const std::uint32_t table = out.here();
  placed.frame_table = table;
  const auto count = static_cast<std::uint16_t>(r.frames.size());
  // The head word packs the frame count in bits 0-8, the part count in bits 9-14 and the cell kind
  // in bit 15. 3 frames and 4 parts give 0x803, or 0x8803 with a cell directory.
  out.u16(static_cast<std::uint16_t>((count & 0x1FF) | (r.part_count & 63) << 9 |
                                     (r.cell_directory ? 0x8000 : 0)));
  for (std::size_t i = 0; i < r.frames.size(); ++i) out.u16(0);
  out.align();
  // Each frame's cell references, filled once the cells have their places.
  std::vector<std::pair<std::uint32_t, CellPlace>> references;
  for (std::size_t i = 0; i < r.frames.size(); ++i) {
    const Frame& f = r.frames[i];
    const std::uint32_t frame = out.here();
    placed.frames.push_back(frame);
    // The head word takes the first slot, so frames are numbered from 1, and their offsets count
    // from the table's start.
    out.put_u16(table + 2 * static_cast<std::uint32_t>(i + 1), offset(table, frame));
    const std::uint32_t parts = f.head & 63;
    if (!f.cells.empty() && f.cells.size() != parts) {
      return std::unexpected("a frame's cells are those of its parts");
    }
    out.u8(f.head);
    // The two kinds differ in size: a directory frame has 4 head bytes and 2 bytes per part, a
    // pixel-cell frame 6 and 4. The stream follows directly, so a wrong reference size would shift
    // it.
    if (r.cell_directory) {
      out.u8(f.depth);
      out.u8(0);
      out.u8(f.height);
      for (std::uint32_t k = 0; k < parts; ++k) {
        if (k < f.cells.size()) references.emplace_back(out.here(), f.cells[k]);
        out.u16(0);
      }
    } else {
      out.u8(f.depth);
      out.u8(0);
      out.u8(f.height);
      out.u8(f.area_width);
      out.u8(f.area_height);
      for (std::uint32_t k = 0; k < parts; ++k) {
        if (k < f.cells.size()) references.emplace_back(out.here(), f.cells[k]);
        out.u32(0);
      }
    }
    out.bytes(f.stream);
    out.align();
  }
  for (const PixelCell& c : r.pixel_cells) {
    placed.pixel_cells.push_back(out.here());
    out.u8(c.width);
    out.u8(c.height);
    out.u16(c.eight_bit ? 1 : 0);
    for (const auto t : c.texels) out.u16(t);
    out.align();
  }
  std::vector<std::uint32_t>& directory = placed.directory_cells;
  for (const DirectoryCell& c : r.directory_cells) {
    directory.push_back(out.here());
    out.u8(c.flags);
    // Only a fixed-page cell has a palette byte, making it 6 bytes long instead of 5. Cells are
    // packed without padding, so references must use the recorded addresses, not index times size.
    if (c.flags & 0x10) out.u8(c.palette);
    out.u8(c.u);
    out.u8(c.v);
    out.u8(c.w);
    out.u8(c.h);
  }
  out.align();
  if (r.cell_directory) {
    for (const auto& [at, place] : references) {
      if (place.cell >= directory.size()) {
        return std::unexpected("a frame names a cell the directory does not hold");
      }
      // Directory references are byte offsets from the frame table. The cell's column and line
      // play no part here.
      const std::uint32_t bytes = directory[place.cell] - table;
      if (bytes > 0xFFFF) return std::unexpected("a cell lies beyond the frame table's reach");
      out.put_u16(at, static_cast<std::uint16_t>(bytes));
    }
    return {};
  }
  for (const auto& [at, place] : references) {
    if (place.cell >= placed.pixel_cells.size() || place.column > 31 || place.line > 63) {
      return std::unexpected(
          "a frame names a cell the resource does not hold, or no place in its area");
    }
    // Pixel cells are referenced in units of 4 bytes, which is exact because the table and the
    // cells are aligned alike. That lets 16 bits reach 0xFFFF * 4 = 262140 bytes.
    const std::uint32_t units = (placed.pixel_cells[place.cell] - table) / 4;
    if (units > 0xFFFF) return std::unexpected("a cell lies beyond the frame table's reach");
    out.put_u16(at, static_cast<std::uint16_t>(units));
    out.put_u16(at + 2, static_cast<std::uint16_t>(place.column | place.line << 5));
  }
  return {};
}

}  // namespace

// The length includes the opcode byte itself, so 0xBE with its two operands gives 3. No opcode is
// in more than one list, so the order of the tests does not matter.
std::uint8_t command_length(std::uint8_t opcode) {
  if (holds(kOneOperand, opcode)) return 2;
  if (holds(kTwoOperands, opcode)) return 3;
  if (holds(kThreeOperands, opcode)) return 4;
  return 1;
}

std::expected<void, std::string> install_command_lengths(qel_core::memory::GameMemory& memory) {
  std::array<std::uint8_t, 128> table{};
  for (unsigned i = 0; i < table.size(); ++i) {
    // Entry 0 stands for opcode 0x80, so 0xA0 is found at entry 32.
    table[i] = command_length(static_cast<std::uint8_t>(0x80 + i));
  }
  if (auto done = memory.write(kCommandLengths, table); !done) {
    return std::unexpected(done.error().message());
  }
  return {};
}

std::expected<PlacedResource, std::string> AnimationResource::place(
    qel_core::memory::GameMemory& memory, std::uint32_t base) const {
  // The count shares its halfword with the battle module, which starts at bit 6, so a 64th
  // animation would spill into it.
  if (animations.size() > 63) return std::unexpected("a resource holds at most 63 animations");
  if (frames.size() > 511) return std::unexpected("a frame table holds at most 511 frames");
  PlacedResource placed;
  placed.base = base;
  Layout out(base);
  // The four header words are reserved first, which puts the animation table at base + 16. Words 1
  // to 3 are filled in at the end and word 0 stays 0.
  for (int w = 0; w < 4; ++w) out.u32(0);
  placed.animation_table = out.here();
  out.u16(static_cast<std::uint16_t>(animations.size() | (battle_module & 63) << 6));
  for (std::size_t i = 0; i < animations.size(); ++i) out.u16(0);
  // The frame bytes follow the table's last offset without padding, so they may start at an
  // address that is only 2-byte aligned.
  placed.frame_bytes = out.here();
  out.bytes(frame_bytes);
  out.align();
  for (std::size_t i = 0; i < animations.size(); ++i) {
    place_entry(out, animations[i], placed);
    // Unlike the offsets inside an entry, these count from the start of the animation table.
    out.put_u16(placed.animation_table + 2 + 2 * static_cast<std::uint32_t>(i),
                offset(placed.animation_table, placed.entries[i]));
  }
  if (auto done = place_frames(out, *this, placed); !done) return std::unexpected(done.error());
  placed.palettes = out.here();
  out.bytes(palettes);
  out.align();
  placed.end = out.here();
  out.put_u32(base + 4, placed.animation_table - base);
  out.put_u32(base + 8, placed.frame_table - base);
  out.put_u32(base + 12, placed.palettes - base);
  // Memory is written once, after the whole layout has succeeded, so a rejected frame or cell
  // leaves it untouched.
  if (auto done = memory.write(base, out.data()); !done) {
    return std::unexpected(done.error().message());
  }
  return placed;
}

}  // namespace qel_testkit::sprite
