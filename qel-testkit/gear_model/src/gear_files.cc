/*
 * Serialises script and model files from the inside out: leaf parts become byte vectors,
 * offset_table packs them, and the packed tables become entries of an outer table. Since inner
 * offsets count from their own table, nesting needs no relocation. The layouts are then found by
 * adding offset_table_entry results along the same path, so the vectors used for packing and for
 * measuring must be the same. Assembler works apart from this, producing words whose jumps are
 * resolved when bytes() is called.
 */
#include "qel_testkit/gear_model/gear_files.h"

#include <stdexcept>

namespace qel_testkit::gear_model {
namespace {

using u32 = std::uint32_t;

void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Pads by the length of the whole buffer. This agrees with aligned() because a table's head is
// whole words, so entries start on a word boundary.
void pad4(Bytes& out) {
  while (out.size() % 4) out.push_back(0);
}
u32 aligned(std::size_t n) { return static_cast<u32>((n + 3) & ~std::size_t{3}); }

Bytes node_list(const std::vector<NodeEntry>& nodes) {
  Bytes out;
  for (const NodeEntry& n : nodes) {
    put16(out, n.model);
    put16(out, n.parent);
  }
  // The end mark differs from kNone, so a joint without a model isn't taken for the end.
  put16(out, 0xFFFE);
  put16(out, 0);
  return out;
}

// The fixed part is 20 bytes: scale at +8, flags at +12, the surface count at +18. Descriptors
// follow without padding, each 36 bytes plus 10 per sphere, so one with two spheres takes 56 bytes
// and the next can be found only by reading the sphere count.
Bytes header_bytes(const ModelFile& file) {
  const ModelHeader& h = file.header;
  Bytes out;
  put16(out, 0);
  for (std::int16_t v : {h.h2, h.shadow_half_x, h.shadow_half_z, h.scale}) {
    put16(out, static_cast<std::uint16_t>(v));
  }
  out.push_back(h.animation_byte);
  out.push_back(0);
  put16(out, h.flags);
  for (std::uint8_t v :
       {h.trail_count, h.image_anim_count, static_cast<std::uint8_t>(file.surfaces.size())}) {
    out.push_back(v);
    out.push_back(0);
  }
  for (const Surface& s : file.surfaces) {
    put16(out, static_cast<std::uint16_t>(s.node));
    for (std::int16_t v : s.values) put16(out, static_cast<std::uint16_t>(v));
    for (std::uint8_t b : s.bytes) {
      out.push_back(b);
      out.push_back(0);
    }
    put16(out, static_cast<std::uint16_t>(s.spheres.size()));
    for (const Sphere& e : s.spheres) {
      for (std::int16_t v : {e.node, e.radius, e.x, e.y, e.z})
        put16(out, static_cast<std::uint16_t>(v));
    }
  }
  return out;
}

}  // namespace

Bytes image_list(const std::vector<Image>& images) {
  Bytes records;
  std::vector<u32> starts;
  for (const Image& image : images) {
    // The pixel count isn't stored, so a mismatch would leave the size fields disagreeing with the
    // data.
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
      throw std::invalid_argument("an image's pixels are width x height");
    }
    starts.push_back(static_cast<u32>(records.size()));
    put32(records, image.kind);
    for (std::int16_t v :
         {image.offset_x, image.offset_y, image.x, image.y, image.width, image.height}) {
      put16(records, static_cast<std::uint16_t>(v));
    }
    for (std::uint16_t p : image.pixels) put16(records, p);  // the next record follows at once
  }
  Bytes out;
  const u32 head = 4 + 4 * static_cast<u32>(images.size());
  put32(out, static_cast<u32>(images.size()));
  // Record starts were noted without the head, which is added here. With two images, the first 1 x
  // 1, the head is 12 bytes and the first record 16 + 2, so the offsets are 12 and 30. Records
  // aren't padded, which is why offset_table isn't used.
  for (u32 s : starts) put32(out, head + s);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

// With n equal to entries.size() it gives the size of the whole table; a larger n would read past
// the vector.
std::uint32_t offset_table_entry(const std::vector<Bytes>& entries, std::size_t n) {
  u32 at = 4 + 4 * static_cast<u32>(entries.size());
  for (std::size_t i = 0; i < n; ++i) at += aligned(entries[i].size());
  return at;
}

Bytes offset_table(const std::vector<Bytes>& entries) {
  Bytes out;
  put32(out, static_cast<u32>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) put32(out, offset_table_entry(entries, i));
  for (const Bytes& e : entries) {
    out.insert(out.end(), e.begin(), e.end());
    pad4(out);
  }
  return out;
}

Assembler& Assembler::op(std::uint8_t opcode, std::uint8_t arg,
                         std::initializer_list<Operand> operands) {
  const std::size_t start = words_.size();
  words_.push_back(static_cast<std::uint16_t>(opcode | arg << 8));
  for (const Operand& o : operands) {
    // Notes the operand's position before its word is pushed, along with the instruction's first
    // word, from which the jump counts. The pushed value is 0 until bytes() replaces it.
    if (!o.label.empty()) fixups_.push_back({words_.size(), start, o.label});
    words_.push_back(static_cast<std::uint16_t>(o.value));
  }
  return *this;
}

Assembler& Assembler::label(const std::string& name) {
  // Marks the next word to be written. Using a name again moves the label, for earlier jumps too.
  labels_[name] = words_.size();
  return *this;
}

std::int16_t Assembler::pair(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::int16_t>(low | high << 8);
}

std::uint32_t Assembler::at(const std::string& name) const {
  const auto found = labels_.find(name);
  if (found == labels_.end()) throw std::invalid_argument("no label " + name);
  return static_cast<std::uint32_t>(2 * found->second);
}

Bytes Assembler::bytes() const {
  // Patches a copy, so bytes() can be called repeatedly and more code added in between. Labels may
  // be defined after the jumps to them, but a missing one throws from at().
  std::vector<std::uint16_t> words = words_;
  for (const Fixup& f : fixups_) {
    // Signed arithmetic allows backward jumps: from an instruction at word 2 to a label at word 0
    // the offset is 2 * (0 - 2) = -4 bytes. It must fit in 16 signed bits.
    const long offset = 2 * (static_cast<long>(at(f.label) / 2) - static_cast<long>(f.instruction));
    words[f.word] = static_cast<std::uint16_t>(offset);
  }
  Bytes out;
  for (std::uint16_t w : words) put16(out, w);
  return out;
}

ScriptLayout build_script_file(const ScriptFile& file) {
  std::vector<Bytes> e0{offset_table(file.animations)};
  e0.insert(e0.end(), file.entries.begin(), file.entries.end());
  // The empty third entry marks where the bank ends, rounded up to a word. Without a bank, its
  // offset equals that of the second.
  const std::vector<Bytes> e1{Bytes{}, file.effect_bank, Bytes{}};
  const std::vector<Bytes> top{offset_table(e0), offset_table(e1)};
  ScriptLayout layout{offset_table(top), {}, {}, 0};
  const u32 e0_start = offset_table_entry(top, 0);
  // Adds the start of the enclosing table at each level. With one 4-byte animation and two 2-byte
  // entries, e0 starts at 12, the animation table at 12 + 16 = 28 and the animation at 28 + 8 =
  // 36.
  const u32 animations = e0_start + offset_table_entry(e0, 0);
  for (std::size_t a = 0; a < file.animations.size(); ++a) {
    layout.animations.push_back(animations + offset_table_entry(file.animations, a));
  }
  for (std::size_t d = 0; d < file.entries.size(); ++d) {
    // Entry 0 of e0 is the animation table, so script entry d sits at 1 + d.
    layout.entries.push_back(e0_start + offset_table_entry(e0, 1 + d));
  }
  layout.bank = offset_table_entry(top, 1) + offset_table_entry(e1, 1);
  return layout;
}

ModelLayout build_model_file(const ModelFile& file) {
  const models::Blob group = models::build_group(file.models);
  // Padding would otherwise come between the group and the node list, and group + group_bytes
  // would no longer be where the nodes start.
  if (group.bytes.size() % 4) throw std::invalid_argument("a model group is whole words");
  std::vector<Bytes> t3{header_bytes(file)};
  // Meshes follow the header in surface order, so surface i has its mesh at entry 1 + i.
  for (const Surface& s : file.surfaces) t3.push_back(s.mesh);
  const std::vector<Bytes> top{image_list(file.images), group.bytes, node_list(file.nodes),
                               offset_table(t3)};
  ModelLayout layout{offset_table(top), offset_table_entry(top, 1),
                     static_cast<u32>(group.bytes.size()), offset_table_entry(top, 2), 0};
  layout.header = offset_table_entry(top, 3) + offset_table_entry(t3, 0);
  return layout;
}

}  // namespace qel_testkit::gear_model
