#pragma once

// The gear model animator's two files as the game's routines read them, laid out by tests: a
// script file (its offset tables, animations, entries and sound-effect bank) with an assembler
// for the effect script's instruction words, and a model file (image list, a model group from
// the kit's model builder, node list, and the offset table of the model header, with its
// cloth-surface descriptors and spheres, and the surfaces' mesh data). Every offset table
// holds a count and offsets from the table's own first byte.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "qel_testkit/models/model_builder.h"

namespace qel_testkit::gear_model {

using Bytes = std::vector<std::uint8_t>;

// An offset table followed by its entries, each at a 4-byte boundary; an empty entry's offset
// is where the next would start.
Bytes offset_table(const std::vector<Bytes>& entries);
// Where entry n of an offset table built from these entries starts, from the table's start.
std::uint32_t offset_table_entry(const std::vector<Bytes>& entries, std::size_t n);

// An operand of an instruction: a value, or a jump offset to a label (the label's address less
// the instruction's first word).
struct Operand {
  Operand(int value) : value(static_cast<std::int16_t>(value)) {}  // NOLINT: operands read as words
  Operand(const char* target) : label(target) {}                   // NOLINT
  std::int16_t value = 0;
  std::string label;
};

// The effect script's words: opcode in the low byte, `arg` in the high byte, then operands.
class Assembler {
 public:
  Assembler& op(std::uint8_t opcode, std::uint8_t arg = 0,
                std::initializer_list<Operand> operands = {});
  Assembler& label(const std::string& name);
  // A word of two bytes (low, high), for operands whose bytes are used apart.
  static std::int16_t pair(std::uint8_t low, std::uint8_t high);
  // The byte offset of a label from the script's start.
  std::uint32_t at(const std::string& name) const;
  std::uint32_t size() const { return static_cast<std::uint32_t>(2 * words_.size()); }
  Bytes bytes() const;

 private:
  struct Fixup {
    std::size_t word;
    std::size_t instruction;
    std::string label;
  };
  std::vector<std::uint16_t> words_;
  std::vector<Fixup> fixups_;
  std::map<std::string, std::size_t> labels_;
};

struct ScriptFile {
  std::vector<Bytes> animations;
  std::vector<Bytes> entries;  // entry d is entries[d]
  Bytes effect_bank;           // empty: no bank (E1[1] = E1[2])
};

// The file and where its parts lie, as offsets from its first byte.
struct ScriptLayout {
  Bytes bytes;
  std::vector<std::uint32_t> entries;
  std::vector<std::uint32_t> animations;
  std::uint32_t bank = 0;
};
ScriptLayout build_script_file(const ScriptFile& file);

// An image list record: an image (kind 0x1100) or a palette (0x1101).
struct Image {
  std::uint32_t kind = 0x1100;
  std::int16_t offset_x = 0, offset_y = 0, x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint16_t> pixels;  // width x height
};

// The records behind a count and their offsets, as the model image loader reads them.
Bytes image_list(const std::vector<Image>& images);

// A node list entry; kNone for a joint without a model or a node without a parent.
inline constexpr std::uint16_t kNone = 0xFFFF;
struct NodeEntry {
  std::uint16_t model = kNone;
  std::uint16_t parent = kNone;
};

struct Sphere {
  std::int16_t node = 0, radius = 0, x = 0, y = 0, z = 0;
};

// A cloth-surface descriptor: its node, the s16 values at +2 .. +20, the bytes at +22 .. +32,
// its spheres, and the surface's mesh data.
struct Surface {
  std::int16_t node = 0;
  std::array<std::int16_t, 10> values{};
  std::array<std::uint8_t, 6> bytes{};
  std::vector<Sphere> spheres;
  Bytes mesh;
};

struct ModelHeader {
  std::int16_t h2 = 0, shadow_half_x = 0, shadow_half_z = 0, scale = 4096;
  std::uint8_t animation_byte = 0;
  std::uint16_t flags = 0;
  std::uint8_t trail_count = 0, image_anim_count = 0;
};

struct ModelFile {
  std::vector<Image> images;
  std::vector<models::Model> models;  // the group
  std::vector<NodeEntry> nodes;       // the list ends with {0xFFFE, 0} behind these
  ModelHeader header;
  std::vector<Surface> surfaces;
};

struct ModelLayout {
  Bytes bytes;
  std::uint32_t group = 0;  // offsets from the file's first byte
  std::uint32_t group_bytes = 0;
  std::uint32_t nodes = 0;
  std::uint32_t header = 0;
};
ModelLayout build_model_file(const ModelFile& file);

}  // namespace qel_testkit::gear_model
