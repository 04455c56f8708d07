/*
 * Packs a map's contents into little-endian bytes: TIM pictures, a message table, a collision
 * section, a streamed image in sectors, and a bundle of nine compressed sections. Small writers
 * append values or overwrite them at a known position, so a builder can reserve a table and fill
 * in offsets once the data has its place. map_bundle gets the uncompressed sections from
 * map_sections, then packs them in index order behind a header. Builders that can refuse input
 * return the reason as a string, which their callers here pass on.
 */
#include "qel_testkit/field/map_bundle.h"

#include <algorithm>
#include <cstring>

#include "qel_testkit/lzss.h"

namespace qel_testkit::field {

namespace {

constexpr std::uint32_t kTimId = 0x10;
constexpr std::uint32_t kTimHasPalette = 8;
constexpr std::size_t kHeader = 0x190;
constexpr std::size_t kDescriptorSize = 16;
constexpr std::size_t kEncounterSetLimit = 512;
constexpr std::size_t kTriangleSize = 14;
constexpr std::size_t kVertexSize = 8;

void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
// Overwrites bytes that must already exist; the vector does not grow here, so callers size it
// first.
void set16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void align4(Bytes& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

void put_block(Bytes& b, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
               const std::vector<std::uint16_t>& words) {
  // The length counts its own 4 bytes, the 8 bytes of position and size, and the words, but not
  // the padding: 3 words give 18, while the block takes up 20 bytes.
  put32(b, static_cast<std::uint32_t>(12 + 2 * words.size()));
  put16(b, x);
  put16(b, y);
  put16(b, w);
  put16(b, h);
  for (const auto v : words) put16(b, v);
  align4(b);
}

}  // namespace

Bytes tim_bytes(const TimImage& image) {
  Bytes b;
  put32(b, kTimId);
  // The flag must agree with the optional block below, since a reader learns from this bit whether
  // a palette comes before the pixels.
  put32(b, image.mode | (image.palette ? kTimHasPalette : 0));
  if (image.palette) {
    const auto& p = *image.palette;
    put_block(b, p.x, p.y, p.width, p.height, p.colors);
  }
  put_block(b, image.x, image.y, image.width, image.height, image.pixels);
  return b;
}

// Writes the part count, a table of offsets from the section's start, then the parts padded to
// four bytes. Parts of 5 and 4 bytes get offsets 12 and 20: the head takes 4 + 2 * 4 = 12, and 12
// + 5 = 17 is padded to 20.
Bytes offset_table_section(const std::vector<Bytes>& parts) {
  Bytes b;
  put32(b, static_cast<std::uint32_t>(parts.size()));
  const std::size_t table = b.size();
  b.resize(b.size() + 4 * parts.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    set32(b, table + 4 * k, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), parts[k].begin(), parts[k].end());
    align4(b);
  }
  return b;
}

// Gives a rectangle one header sector, then one sector per strip of whole rows. At width 300, 1024
// / 300 leaves 3 rows a strip, so height 10 needs 4 strips of 3, 3, 3 and 1 rows. With no
// rectangles the result is one zero sector.
std::expected<Bytes, std::string> streamed_image(const std::vector<StreamedRect>& rects) {
  constexpr std::size_t kSector = 2048;
  constexpr std::uint32_t kGroupKind = 0x1200;
  constexpr std::size_t kHeights = 28;
  Bytes file;
  if (rects.empty()) file.resize(kSector, 0);
  for (const StreamedRect& r : rects) {
    // Width must pass this test before it divides below: zero is refused, and at most 1024 words a
    // row keeps rows at 1 or more.
    if (r.width == 0 || r.width > kSector / 2 || r.height == 0 || r.x + r.width > 1024 ||
        r.y + r.height > 512) {
      return std::unexpected("a streamed rectangle lies outside video memory or is empty");
    }
    if (r.pixels.size() != std::size_t{r.width} * r.height) {
      return std::unexpected("a streamed rectangle needs width x height words");
    }
    const std::uint32_t rows = static_cast<std::uint32_t>(kSector / 2 / r.width);
    const std::uint32_t strips = (r.height + rows - 1) / rows;
    if (kHeights + 2 * strips > kSector)
      return std::unexpected("a streamed rectangle has too many strips");
    // Positions are kept as indices because the resizes below may move the vector's storage.
    const std::size_t header = file.size();
    file.resize(header + kSector, 0);
    set32(file, header, kGroupKind);
    set16(file, header + 8, r.x);
    set16(file, header + 10, r.y);
    set16(file, header + 12, r.width);
    set32(file, header + 20, static_cast<std::uint32_t>(rects.size()));
    set32(file, header + 24, strips);
    for (std::uint32_t k = 0; k < strips; ++k) {
      const std::uint32_t first = k * rows;
      const std::uint32_t height = std::min<std::uint32_t>(rows, r.height - first);
      set16(file, header + kHeights + 2 * k, static_cast<std::uint16_t>(height));
      const std::size_t strip = file.size();
      file.resize(strip + kSector, 0);
      // The rest of the strip's sector stays zero: 3 rows of 300 words fill 1800 of its 2048
      // bytes.
      for (std::size_t w = 0; w < std::size_t{height} * r.width; ++w) {
        set16(file, strip + 2 * w, r.pixels[std::size_t{first} * r.width + w]);
      }
    }
  }
  return file;
}

// Puts the count at 0, text offsets from 4, a width and lines pair per message from 6 + 2 * n,
// then the zero-terminated texts. Two messages make a 14-byte head with pairs at 10 and 12, so the
// first text starts at 14.
std::expected<Bytes, std::string> message_table(const std::vector<Message>& messages) {
  const std::size_t n = messages.size();
  Bytes b(6 + 4 * n, 0);
  set16(b, 0, static_cast<std::uint16_t>(n));
  for (std::size_t m = 0; m < n; ++m) {
    b[6 + 2 * n + 2 * m] = messages[m].width;
    b[7 + 2 * n + 2 * m] = messages[m].lines;
  }
  for (std::size_t m = 0; m < n; ++m) {
    // Tests where a text starts, so the last one may run past 0xFFFF. It also protects the 16-bit
    // count: with more than 16382 messages the head alone exceeds 65535 bytes.
    if (b.size() > 0xFFFF) return std::unexpected("a message table's offsets are 16 bits");
    set16(b, 4 + 2 * m, static_cast<std::uint16_t>(b.size()));
    b.insert(b.end(), messages[m].text.begin(), messages[m].text.end());
    b.push_back(0);
  }
  return b;
}

Bytes image_pack(const std::vector<std::vector<TimImage>>& runs) {
  std::vector<Bytes> parts;
  for (const auto& run : runs) {
    Bytes r;
    for (const auto& image : run) {
      const Bytes t = tim_bytes(image);
      r.insert(r.end(), t.begin(), t.end());
    }
    // A zero word ends the run, standing where the next image's kTimId would be.
    put32(r, 0);
    parts.push_back(std::move(r));
  }
  return offset_table_section(parts);
}

// Takes the mesh by value, so link() works on a copy and not on the caller's mesh.
std::expected<Bytes, std::string> collision_section(WalkMesh mesh) {
  if (auto linked = mesh.link(); !linked) return std::unexpected(linked.error());
  const std::uint32_t layers = mesh.layer_count();
  // The head holds one size word per layer from 4 and one offset pair per layer from 24. The size
  // words must end before 20, where the attribute offset sits, which leaves room for four layers.
  Bytes b(24 + 8 * layers, 0);
  set32(b, 0, layers);
  set32(b, 20, static_cast<std::uint32_t>(b.size()));
  for (const auto word : mesh.attributes()) put32(b, word);
  for (std::uint32_t l = 0; l < layers; ++l) {
    const MeshLayer& layer = mesh.layer(l);
    // The size leaves out the padding: 3 triangles give 42, yet the vertices start 44 bytes after
    // the first triangle.
    set32(b, 4 + 4 * l, static_cast<std::uint32_t>(kTriangleSize * layer.triangles.size()));
    set32(b, 24 + 8 * l, static_cast<std::uint32_t>(b.size()));
    for (const auto& t : layer.triangles) {
      for (const auto v : t.vertex) put16(b, v);
      for (const auto n : t.neighbour) put16(b, static_cast<std::uint16_t>(n));
      b.push_back(t.attribute);
      b.push_back(static_cast<std::uint8_t>(t.clearance));
    }
    align4(b);
    set32(b, 28 + 8 * l, static_cast<std::uint32_t>(b.size()));
    for (const auto& v : layer.vertices) {
      put16(b, static_cast<std::uint16_t>(v.x));
      put16(b, static_cast<std::uint16_t>(v.y));
      put16(b, static_cast<std::uint16_t>(v.z));
      put16(b, 0);
    }
  }
  static_assert(kVertexSize == 8);
  return b;
}

std::expected<MapSections, std::string> map_sections(const MapContents& map) {
  if (map.encounter_set.size() > kEncounterSetLimit) {
    return std::unexpected("an encounter set holds at most 512 bytes");
  }
  if (map.sprite_image_entries.size() > map.slots.size()) {
    return std::unexpected("a map has at most 32 sprite image entries");
  }
  auto collision = collision_section(map.walk_mesh);
  if (!collision) return std::unexpected(collision.error());
  MapSections s;
  // The index is the section's place in the bundle's size and offset tables, so this order is part
  // of the format.
  s.unpacked[0] = image_pack(map.image_runs);
  s.unpacked[1] = std::move(*collision);
  s.unpacked[2] = offset_table_section(map.geometry_groups);
  s.unpacked[3] = offset_table_section(map.sprite_sets);
  s.unpacked[4] = offset_table_section(map.sprite_image_entries);
  s.unpacked[5] = map.event_package;
  s.unpacked[6] = map.encounter_set;
  s.unpacked[7] = map.message_table;
  s.unpacked[8] = map.zones;
  return s;
}

std::expected<Bytes, std::string> map_bundle(const MapContents& map) {
  auto sections = map_sections(map);
  if (!sections) return std::unexpected(sections.error());
  // The whole head is reserved at once, so the first section follows the descriptors: two of them
  // put it at 0x190 + 32 = 0x1B0.
  Bytes b(kHeader + kDescriptorSize * map.descriptors.size(), 0);
  for (std::size_t k = 0; k < map.slots.size(); ++k) {
    const BundleSlot& s = map.slots[k];
    set16(b, 8 * k, s.x);
    set16(b, 8 * k + 2, s.y);
    set16(b, 8 * k + 4, s.unk4);
    set16(b, 8 * k + 6, static_cast<std::uint16_t>(s.shared));
  }
  // Three lights of 16 bytes, direction first and colour 8 bytes in, fill 0x154 to 0x183, right up
  // to the back colour.
  for (std::size_t k = 0; k < 3; ++k) {
    const BundleLight& l = map.lights[k];
    for (std::size_t c = 0; c < 3; ++c) {
      set16(b, 0x154 + 16 * k + 2 * c, static_cast<std::uint16_t>(l.direction[c]));
      set16(b, 0x154 + 16 * k + 8 + 2 * c, l.color[c]);
    }
  }
  for (std::size_t c = 0; c < 3; ++c) set16(b, 0x184 + 2 * c, map.back_color[c]);
  set16(b, 0x18C, static_cast<std::uint16_t>(map.descriptors.size()));
  for (std::size_t i = 0; i < map.descriptors.size(); ++i) {
    const BundleDescriptor& d = map.descriptors[i];
    const std::size_t at = kHeader + kDescriptorSize * i;
    set16(b, at, d.flags);
    for (std::size_t c = 0; c < 3; ++c) {
      set16(b, at + 2 + 2 * c, d.rotation[c]);
      set16(b, at + 8 + 2 * c, d.position[c]);
    }
    set16(b, at + 14, d.group);
  }
  for (std::size_t k = 0; k < 9; ++k) {
    // Padding comes before the offset is recorded, so sections start on multiples of four.
    align4(b);
    const Bytes packed = lzss::pack(sections->unpacked[k]);
    std::uint32_t count = 0;
    // The packed data must begin with a 32-bit count, which the header repeats. Nine counts from
    // 0x10C end at 0x130, where the offsets begin.
    std::memcpy(&count, packed.data(), 4);
    set32(b, 0x10C + 4 * k, count);
    set32(b, 0x130 + 4 * k, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), packed.begin(), packed.end());
  }
  align4(b);
  return b;
}

}  // namespace qel_testkit::field
