/*
 * Reads a world description from JSON and turns the world into a numbered directory of files and a
 * disc. read_world parses the text and hands it to read, which goes down through area and terrain
 * to the field and height helpers; a Failure thrown at any of these depths comes back as an error
 * string. world_directory lays out party models and area files by number, and world_disc puts that
 * list on a standard disc.
 */
#include "qel_testkit/worldmap/world.h"

#include <algorithm>
#include <limits>
#include <map>

#include "qel_core/json/json.h"
#include "qel_testkit/worldmap/area_files.h"

namespace qel_testkit::worldmap {

namespace {

using Json = qel_core::json::Value;

constexpr std::size_t kMaxRegions = 4096;
constexpr std::size_t kMaxCycle = 65536;
constexpr std::int64_t kMaxAmplitude = 127;

// A failed read: the message names where it failed.
struct Failure {
  std::string message;
};

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// Checks that a value is an integer from low to high. Values above the signed 64-bit maximum are
// caught in their unsigned form, since conversion would make them negative: 2^64 - 1 would become
// -1 and pass a range of -128 to 127.
std::int64_t whole(const Json& v, const char* name, std::int64_t low, std::int64_t high) {
  if (!v.is_number_integer()) throw Failure{quoted(name) + " is not a whole number"};
  const auto* negative = v.get_ptr<const std::int64_t*>();
  const auto* positive = v.get_ptr<const std::uint64_t*>();
  const std::int64_t n = negative ? *negative : static_cast<std::int64_t>(*positive);
  if ((positive &&
       *positive > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) ||
      n < low || n > high) {
    throw Failure{quoted(name) + " is " + std::to_string(low) + " to " + std::to_string(high)};
  }
  return n;
}

// The fallback is returned without a range check, so the caller must pick one that fits.
std::int64_t number(const Json& j, const char* name, std::int64_t low, std::int64_t high,
                    std::int64_t fallback = 0) {
  return j.contains(name) ? whole(j[name], name, low, high) : fallback;
}

// A number, or a list of them that cycles; empty when the member is absent.
std::vector<std::int64_t> cycle(const Json& j, const char* name, std::int64_t low,
                                std::int64_t high) {
  if (!j.contains(name)) return {};
  const Json& v = j[name];
  if (!v.is_array()) return {whole(v, name, low, high)};
  // An empty list is refused because callers take an empty result to mean an absent member, and
  // otherwise divide by its size.
  if (v.empty() || v.size() > kMaxCycle) throw Failure{quoted(name) + " lists 1 to 65536 values"};
  std::vector<std::int64_t> out;
  for (const Json& e : v) out.push_back(whole(e, name, low, high));
  return out;
}

// The cell and attribute fields: name, width in bits, and where the field lives.
struct Field {
  // Each row of kFields sets one of the two member pointers and leaves the other null;
  // apply_fields writes through the one that is set.
  const char* name;
  std::uint32_t width;
  std::uint8_t CellFields::*cell = nullptr;
  std::uint8_t AttributeFields::*attribute = nullptr;
};
constexpr Field kFields[] = {
    {"texture_page", 3, &CellFields::texture_page},
    {"palette_bank", 1, &CellFields::palette_bank},
    {"water", 1, &CellFields::water},
    {"texture_flip", 2, &CellFields::texture_flip},
    {"split", 1, &CellFields::split},
    {"tile_u", 4, &CellFields::tile_u},
    {"tile_v", 4, &CellFields::tile_v},
    {"encounter_set", 4, &CellFields::encounter_set},
    {"shape", 4, nullptr, &AttributeFields::shape},
    {"front_layer", 3, nullptr, &AttributeFields::front_layer},
    {"back_layer", 3, nullptr, &AttributeFields::back_layer},
};

// The largest value that fits the field: 7 for 3 bits, 1 for a single bit.
std::int64_t widest(const Field& f) { return (std::int64_t{1} << f.width) - 1; }

// A region in cells, around the wrap; its corners are one more each way.
struct Region {
  std::int64_t x = 0, z = 0, width = 0, depth = 0;
};

// Values are dealt out row by row along x, and the cycle runs on across rows. In a region 3 wide,
// [1, 2] gives 1, 2, 1 and then 2, 1, 2. A field that is absent keeps what its cells already hold.
void apply_fields(Terrain& t, const Json& j, const Region& r) {
  for (const Field& f : kFields) {
    const auto values = cycle(j, f.name, 0, widest(f));
    if (values.empty()) continue;
    for (std::int64_t k = 0; k < r.width * r.depth; ++k) {
      const std::int64_t x = r.x + k % r.width, z = r.z + k / r.width;
      const auto v = static_cast<std::uint8_t>(values[static_cast<std::size_t>(k) % values.size()]);
      if (f.cell) t.cell(x, z).*f.cell = v;
      if (f.attribute) t.attribute(x, z).*f.attribute = v;
    }
  }
}

// A deterministic value in -amplitude to amplitude for a corner.
std::int64_t noise(std::uint64_t seed, std::int64_t x, std::int64_t z, std::int64_t amplitude) {
  // Unsigned arithmetic, so overflow wraps and negative coordinates are fine. The hash takes the
  // coordinates as given: x = -1 gets another value than the same corner named from the far side.
  std::uint64_t h = seed * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(x) * 0xBF58476D1CE4E5B9ull ^
                    static_cast<std::uint64_t>(z) * 0x94D049BB133111EBull;
  h ^= h >> 31;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  // An amplitude of 3 takes the remainder by 7, 0 to 6, and shifts it to -3 to 3.
  return static_cast<std::int64_t>(h % static_cast<std::uint64_t>(2 * amplitude + 1)) - amplitude;
}

// A corner's height is a listed value, or its present height when none is listed, plus the slope
// from the region's first corner, plus the noise.
void apply_heights(Terrain& t, const Json& j, const Region& r) {
  const auto set = cycle(j, "height", -128, 127);
  std::int64_t step_x = 0, step_z = 0;
  if (j.contains("height_step")) {
    const Json& s = j["height_step"];
    if (!s.is_array() || s.size() != 2) throw Failure{"\"height_step\" is [per x, per z]"};
    step_x = whole(s[0], "height_step", -255, 255);
    step_z = whole(s[1], "height_step", -255, 255);
  }
  std::uint64_t seed = 0;
  std::int64_t amplitude = 0;
  if (j.contains("height_noise")) {
    const Json& n = j["height_noise"];
    if (!n.is_object()) throw Failure{"\"height_noise\" is {\"seed\", \"amplitude\"}"};
    seed =
        static_cast<std::uint64_t>(number(n, "seed", 0, std::numeric_limits<std::int32_t>::max()));
    amplitude = number(n, "amplitude", 0, kMaxAmplitude);
  }
  // A "height" of 0 does not stop here: its list holds one value, so the corners are set to 0.
  if (set.empty() && step_x == 0 && step_z == 0 && amplitude == 0) return;
  // The corners beyond the last cells, unless the region goes all the way round: each corner
  // once.
  const std::int64_t columns = std::min<std::int64_t>(r.width + 1, t.cells_x());
  const std::int64_t corners = columns * std::min<std::int64_t>(r.depth + 1, t.cells_z());
  for (std::int64_t k = 0; k < corners; ++k) {
    const std::int64_t i = k % columns, jz = k / columns;
    const std::int64_t x = r.x + i, z = r.z + jz;
    // Without a listed height this reads what the terrain holds, so a corner visited twice would
    // get its slope and noise twice.
    std::int64_t h = set.empty() ? t.height(x, z) : set[static_cast<std::size_t>(k) % set.size()];
    h += step_x * i + step_z * jz;
    if (amplitude > 0) h += noise(seed, x, z, amplitude);
    // Checked on the full sum before the cast to 8 bits, which would wrap 130 to -126.
    if (h < -128 || h > 127) {
      throw Failure{"a height leaves -128 to 127 at corner (" + std::to_string(x) + ", " +
                    std::to_string(z) + ")"};
    }
    t.set_height(x, z, static_cast<std::int8_t>(h));
  }
}

// Builds the terrain in layers: one base height, then the cell and attribute defaults, then the
// regions in list order. A later region overwrites the fields of an earlier one, and its slope and
// noise add to the heights already there.
Terrain terrain(const Json& j, std::uint32_t blocks_x, std::uint32_t blocks_z) {
  auto made = Terrain::make(blocks_x, blocks_z);
  if (!made) throw Failure{made.error()};
  Terrain t = std::move(*made);
  if (!j.is_object()) throw Failure{"a \"terrain\" is a JSON object"};
  const Region whole_area{0, 0, t.cells_x(), t.cells_z()};
  const std::int64_t base = number(j, "height", -128, 127);
  // There are as many corners as cells, because the corners past the last row and column are the
  // first ones again.
  for (std::int64_t k = 0; k < whole_area.width * whole_area.depth; ++k) {
    t.set_height(k % whole_area.width, k / whole_area.width, static_cast<std::int8_t>(base));
  }
  for (const char* defaults : {"cell", "attribute"}) {
    if (!j.contains(defaults)) continue;
    if (!j[defaults].is_object()) throw Failure{quoted(defaults) + " is a JSON object"};
    apply_fields(t, j[defaults], whole_area);
  }
  if (!j.contains("regions")) return t;
  const Json& regions = j["regions"];
  if (!regions.is_array() || regions.size() > kMaxRegions) {
    throw Failure{"\"regions\" is a list of at most 4096 regions"};
  }
  for (const Json& e : regions) {
    if (!e.is_object()) throw Failure{"a region is a JSON object"};
    // The start may lie outside the terrain, since regions go around the wrap. The size stops at
    // the whole terrain, so a region names no cell twice.
    const Region r{number(e, "x", -1'000'000, 1'000'000), number(e, "z", -1'000'000, 1'000'000),
                   number(e, "width", 1, t.cells_x(), 1), number(e, "depth", 1, t.cells_z(), 1)};
    apply_fields(t, e, r);
    apply_heights(t, e, r);
  }
  return t;
}

Area area(const Json& j) {
  if (!j.is_object()) throw Failure{"an area is a JSON object"};
  // The upper bound leaves room for the area's last file, file + kAreaFiles. The 1 by 1 terrain
  // only fills the member until the described one is built.
  Area a{.file = static_cast<std::uint32_t>(number(j, "file", 0, kMaxFile - kAreaFiles)),
         .default_result = static_cast<std::int16_t>(number(j, "default_result", -32768, 32767)),
         .terrain = *Terrain::make(1, 1)};
  const auto bx = static_cast<std::uint32_t>(number(j, "blocks_x", 1, kMaxBlocks, 1));
  const auto bz = static_cast<std::uint32_t>(number(j, "blocks_z", 1, kMaxBlocks, 1));
  a.terrain = terrain(j.contains("terrain") ? j["terrain"] : Json::object(), bx, bz);
  // Without a seed the file number serves, so areas that give none still differ from one another.
  a.seed = static_cast<std::uint32_t>(number(j, "seed", 0, 0xFFFFFFFF, a.file));
  if (j.contains("texture_animations")) {
    const auto counts = cycle(j, "texture_animations", 0, kTextureAnimationSlots[1]);
    // cycle has checked both counts against the second set's limit only, so the first needs its
    // own check: [3, 1] gets this far and is refused here.
    if (counts.size() != 2 || counts[0] > kTextureAnimationSlots[0]) {
      throw Failure{"\"texture_animations\" is [0 to 2, 0 to 3]"};
    }
    a.texture_animations = {static_cast<std::uint32_t>(counts[0]),
                            static_cast<std::uint32_t>(counts[1])};
  }
  return a;
}

World read(const Json& j) {
  if (!j.is_object() || !j.contains("areas") || !j["areas"].is_array()) {
    throw Failure{"a world description is a JSON object with a list of \"areas\""};
  }
  const Json& areas = j["areas"];
  if (areas.empty() || areas.size() > kMaxAreas) throw Failure{"a world has 1 to 20 areas"};
  World w;
  if (j.contains("background_color")) {
    const auto rgb = cycle(j, "background_color", 0, 255);
    if (rgb.size() != 3) throw Failure{"\"background_color\" is [red, green, blue]"};
    for (std::size_t k = 0; k < 3; ++k) w.background_color[k] = static_cast<std::uint8_t>(rgb[k]);
  }
  // File numbers already claimed. An area at 30 owns files from 31 on, so one at 31 would claim
  // file 32 again and is refused.
  std::map<std::uint32_t, std::size_t> owners;
  for (const Json& e : areas) {
    w.areas.push_back(area(e));
    for (std::uint32_t f = 1; f <= kAreaFiles; ++f) {
      if (!owners.emplace(w.areas.back().file + f, w.areas.size()).second) {
        throw Failure{"two areas share file " + std::to_string(w.areas.back().file + f)};
      }
    }
  }
  return w;
}

}  // namespace

std::expected<World, std::string> read_world(std::string_view json) {
  const auto j = qel_core::json::parse_value(json);
  if (!j) return std::unexpected("the world description is not JSON");
  try {
    return read(*j);
  } catch (const Failure& f) {
    return std::unexpected(f.message);
  }
}

std::vector<Bytes> world_directory(const World& world) {
  // Starting from the last model file keeps the models in the directory even when the areas have
  // lower numbers.
  std::uint32_t last = kLastPartyModelFile;
  for (const Area& a : world.areas) last = std::max(last, a.file + kAreaFiles);
  std::vector<Bytes> files;
  for (std::uint32_t n = 1; n <= last; ++n)
    files.push_back(is_party_model_file(n) ? party_model(n) : Bytes{});
  // An area's files take the place of any model file they meet.
  for (const Area& a : world.areas) {
    const auto area = area_files(a);
    // File n lies at index n - 1: the first file of an area at 30 is number 31, at index 30.
    // Unused numbers stay in the list as empty files, which keeps the later ones in place.
    for (std::uint32_t f = 1; f <= kAreaFiles; ++f) files[a.file + f - 1] = area[f - 1];
  }
  return files;
}

disc::TessaluneDisc world_disc(const World& world) {
  disc::TessaluneDisc disc = disc::TessaluneDisc::standard();
  for (Bytes& file : world_directory(world)) disc.file(kWorldmapDirectory, std::move(file));
  return disc;
}

}  // namespace qel_testkit::worldmap
