#pragma once
// A field map's bundle for tests, benchmarks and manual runs: the sprite slot table, the nine
// sections packed by the kit's LZSS packer, the three lights, the background colour and the
// descriptors, laid out as the map loader reads them; with the TIM images its image packs carry.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "qel_testkit/field/walk_mesh.h"

namespace qel_testkit::field {

using Bytes = std::vector<std::uint8_t>;

// A TIM image: a rectangle of 16-bit video-memory words (its width in words), with an optional
// palette rectangle. `mode` is the TIM's pixel mode (0 4-bit, 1 8-bit, 2 16-bit).
struct TimImage {
  std::uint32_t mode = 2;
  std::uint16_t x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint16_t> pixels;  // width x height words
  struct Palette {
    std::uint16_t x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint16_t> colors;  // width x height words
  };
  std::optional<Palette> palette;
};
// The TIM file bytes of an image.
Bytes tim_bytes(const TimImage& image);

struct BundleSlot {
  std::uint16_t x = 0, y = 0, unk4 = 0;
  std::int16_t shared = 0;
};

struct BundleLight {
  std::array<std::int16_t, 3> direction = {};
  std::array<std::uint16_t, 3> color = {};
};

struct BundleDescriptor {
  std::uint16_t flags = 0;
  std::array<std::uint16_t, 3> rotation = {};
  std::array<std::uint16_t, 3> position = {};
  std::uint16_t group = 0;
};

// What a map holds, section by section. Raw sections (geometry groups, sprite image entries,
// sprite sets, the event package, encounter set, message table and zones) are the formats of
// the code that reads them; the bundle only places them.
struct MapContents {
  std::array<BundleSlot, 32> slots = {};
  std::vector<std::vector<TimImage>> image_runs;
  std::vector<Bytes> sprite_image_entries;  // entry i for slot i
  std::vector<Bytes> geometry_groups;       // each group's bytes, its model 16 bytes in
  std::vector<Bytes> sprite_sets;
  WalkMesh walk_mesh{1};
  Bytes event_package;
  Bytes encounter_set;  // at most 512 bytes
  Bytes message_table;
  Bytes zones;
  std::array<BundleLight, 3> lights = {};
  std::array<std::uint16_t, 3> back_color = {};
  std::vector<BundleDescriptor> descriptors;
};

// The unpacked sections (in the bundle's section order) and the whole bundle file.
struct MapSections {
  std::array<Bytes, 9> unpacked;
};
std::expected<MapSections, std::string> map_sections(const MapContents& map);
std::expected<Bytes, std::string> map_bundle(const MapContents& map);

// Section formats, each on its own: a count, its offsets from the section's start, the parts.
// The sprite sets section has the same form (its count word is not read).
Bytes offset_table_section(const std::vector<Bytes>& parts);
// Each run's TIMs back to back, ended by a zero word.
Bytes image_pack(const std::vector<std::vector<TimImage>>& runs);
// A rectangle of the map's image file: width x height video-memory words placed at (x, y).
struct StreamedRect {
  std::uint16_t x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint16_t> pixels;
};
// The map's image file as the streamed image load reads it, sector by sector: per rectangle a
// group, its header sector (kind 0x1200, offsets 0, its place and width, the group count in the
// first header, its strip count and each strip's height) and its strip sectors, each as many
// whole rows as fit in 2,048 bytes. No rectangles give one empty sector, which ends the load.
std::expected<Bytes, std::string> streamed_image(const std::vector<StreamedRect>& rects);

// A message of the map's message table: its window's width in 4-pixel units, its line count
// and its game text (the ending zero is added).
struct Message {
  std::uint8_t width = 0, lines = 0;
  Bytes text;
};
// The message table: the u16 count, a u16 not read, a u16 offset per message from the table's
// start, a u16 not read, each message's width and lines, then the texts.
std::expected<Bytes, std::string> message_table(const std::vector<Message>& messages);
// The layer count, four triangle byte counts, the attribute table's offset, each layer's
// triangle and vertex offsets, then the attribute table and the layers' arrays.
std::expected<Bytes, std::string> collision_section(WalkMesh mesh);

}  // namespace qel_testkit::field
