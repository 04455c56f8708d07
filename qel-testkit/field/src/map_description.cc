/*
 * Reads a JSON description of a map into a MapDescription, and builds a disc from such a
 * description. Small readers fetch a named member, check its type and range, and throw Failure
 * when it does not fit; many absent members fall back to zero, an empty value or a default. read
 * strings these readers together, and read_map_description turns a Failure into its error string,
 * so that exception does not reach callers. field_disc hands the contents to map_bundle and places
 * the result in the field directory along with the description's other files.
 */
#include "qel_testkit/field/map_description.h"

#include <algorithm>
#include <array>
#include <limits>

#include "qel_core/json/json.h"
#include "qel_testkit/field/event_package.h"

namespace qel_testkit::field {

namespace {

using Json = qel_core::json::Value;

constexpr std::size_t kMaxBytes = 1 << 20;  // any one byte string
constexpr std::size_t kMaxImageWords = 1024 * 512;
constexpr std::size_t kMaxImages = 256;
constexpr std::size_t kMaxParts = 256;
constexpr std::size_t kMaxDescriptors = 512;
constexpr std::size_t kMaxActors = 64;
constexpr std::uint32_t kMaxGridCells = 4096;
constexpr std::size_t kMaxLayerFiles = 8;
constexpr std::uint32_t kMaxMap = 4095;
constexpr std::size_t kEncounterSetBytes = 512;
constexpr std::size_t kMaxMessageBytes = 1024;

// A failed read: the message names where it failed.
struct Failure {
  std::string message;
};

// Returns the fallback if the member is absent; a present one must be an integer that fits T. The
// comparison is made in 64 bits before the cast, so 70000 or -1 for a uint16_t throws instead of
// wrapping.
template <class T>
T number(const Json& j, const char* name, T fallback = 0) {
  if (!j.contains(name)) return fallback;
  const Json& v = j[name];
  if (!v.is_number_integer()) throw Failure{std::string("\"") + name + "\" is not a whole number"};
  // These are the signed and the unsigned view of the number. At least one must be non-null,
  // because the return reads positive when negative is null.
  const auto* negative = v.get_ptr<const std::int64_t*>();
  const auto* positive = v.get_ptr<const std::uint64_t*>();
  if ((negative && *negative < static_cast<std::int64_t>(std::numeric_limits<T>::min())) ||
      (positive && *positive > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
    throw Failure{std::string("\"") + name + "\" is out of range"};
  }
  return negative ? static_cast<T>(*negative) : static_cast<T>(*positive);
}

// An absent member gives N zeros, but a present one must have exactly N elements.
template <class T, std::size_t N>
std::array<T, N> triple(const Json& j, const char* name) {
  std::array<T, N> out{};
  if (!j.contains(name)) return out;
  const Json& v = j[name];
  if (!v.is_array() || v.size() != N)
    throw Failure{std::string("\"") + name + "\" needs " + std::to_string(N) + " numbers"};
  for (std::size_t k = 0; k < N; ++k) {
    // number reads named members, so the element is wrapped in an object to get the same type and
    // range checks.
    Json one = Json::object();
    one["v"] = v[k];
    out[k] = number<T>(one, "v");
  }
  return out;
}

// Returns a reference into j or to the static empty array, so j must outlive the result, and
// callers can loop without testing for the member first.
const Json& list(const Json& j, const char* name, std::size_t limit) {
  static const Json empty = Json::array();
  if (!j.contains(name)) return empty;
  const Json& v = j[name];
  if (!v.is_array()) throw Failure{std::string("\"") + name + "\" is not a list"};
  if (v.size() > limit) throw Failure{std::string("\"") + name + "\" has too many entries"};
  return v;
}

// Accepts two forms: a hex string, where "7f0A" gives the bytes 0x7F and 0x0A, or an object, where
// size 4 and fill 255 give four 0xFF bytes. A missing size or fill counts as zero.
Bytes bytes_of(const Json& v, const char* name) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // Two digits make one byte, so the limit applies to half the string's length.
    if (s.size() % 2 != 0 || s.size() / 2 > kMaxBytes)
      throw Failure{std::string("\"") + name + "\" is no even hex string within 1 MiB"};
    Bytes out;
    for (std::size_t k = 0; k < s.size(); k += 2) {
      const auto digit = [&](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
        throw Failure{std::string("\"") + name + "\" holds a character that is not hex"};
      };
      out.push_back(static_cast<std::uint8_t>(digit(s[k]) << 4 | digit(s[k + 1])));
    }
    return out;
  }
  if (v.is_object()) {
    const auto size = number<std::uint32_t>(v, "size");
    // Checked before the allocation, as a 32-bit size could otherwise ask for almost 4 GiB.
    if (size > kMaxBytes) throw Failure{std::string("\"") + name + "\" is larger than 1 MiB"};
    return Bytes(size, number<std::uint8_t>(v, "fill"));
  }
  throw Failure{std::string("\"") + name + "\" is neither a hex string nor a fill"};
}

// Absent and empty look the same in the result, so a caller that must tell them apart tests
// contains itself.
Bytes bytes(const Json& j, const char* name) {
  return j.contains(name) ? bytes_of(j[name], name) : Bytes{};
}

// Returns exactly count words, either from the list or by repeating one fill value, which is zero
// if absent. The list wins when both members are given.
std::vector<std::uint16_t> words(const Json& j, const char* list_name, const char* fill_name,
                                 std::size_t count) {
  if (count > kMaxImageWords) throw Failure{"an image is larger than video memory"};
  if (j.contains(list_name)) {
    // list refuses more than count entries, and the size test below catches fewer.
    const Json& v = list(j, list_name, count);
    if (v.size() != count)
      throw Failure{std::string("\"") + list_name + "\" needs width x height words"};
    std::vector<std::uint16_t> out;
    for (const auto& w : v) {
      Json one = Json::object();
      one["v"] = w;
      out.push_back(number<std::uint16_t>(one, "v"));
    }
    return out;
  }
  return std::vector<std::uint16_t>(count, number<std::uint16_t>(j, fill_name));
}

TimImage image(const Json& j) {
  TimImage t;
  t.mode = number<std::uint32_t>(j, "mode", 2);
  if (t.mode > 3) throw Failure{"an image's \"mode\" is 0 to 3"};
  t.x = number<std::uint16_t>(j, "x");
  t.y = number<std::uint16_t>(j, "y");
  t.width = number<std::uint16_t>(j, "width");
  t.height = number<std::uint16_t>(j, "height");
  // Width counts 16-bit words whatever the mode. Widening before the product matters: two uint16_t
  // values promote to int, which 65535 * 65535 overflows.
  t.pixels = words(j, "pixels", "pixel", std::size_t{t.width} * t.height);
  // The member's presence decides whether tim_bytes sets the palette flag and writes the block,
  // even for a palette of 0 by 0.
  if (j.contains("palette")) {
    const Json& p = j["palette"];
    TimImage::Palette palette;
    palette.x = number<std::uint16_t>(p, "x");
    palette.y = number<std::uint16_t>(p, "y");
    palette.width = number<std::uint16_t>(p, "width");
    palette.height = number<std::uint16_t>(p, "height");
    palette.colors = words(p, "colors", "color", std::size_t{palette.width} * palette.height);
    t.palette = palette;
  }
  return t;
}

// Makes a 72-byte group that is zero except for the packet size at 68 and the box corners at 48
// and 56, three 16-bit values each.
Bytes model_group(const Json& j) {
  Bytes g(16 + 56, 0);
  const auto put = [&g](std::size_t at, std::uint32_t v, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) g[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  put(16 + 52, number<std::uint32_t>(j, "packet_bytes"), 4);
  const auto lo = triple<std::int16_t, 3>(j, "box_min");
  const auto hi = triple<std::int16_t, 3>(j, "box_max");
  for (std::size_t c = 0; c < 3; ++c) {
    put(16 + 32 + 2 * c, static_cast<std::uint16_t>(lo[c]), 2);
    put(16 + 40 + 2 * c, static_cast<std::uint16_t>(hi[c]), 2);
  }
  return g;
}

WalkMesh walk_mesh(const Json& j) {
  const Json& layers = list(j, "layers", WalkMesh::kMaxLayers);
  // With no layers listed the mesh still gets one, but no grid is laid on it.
  WalkMesh mesh(layers.empty() ? 1 : static_cast<std::uint32_t>(layers.size()));
  for (std::uint32_t l = 0; l < layers.size(); ++l) {
    const Json& g = layers[l];
    const auto columns = number<std::uint32_t>(g, "columns");
    const auto rows = number<std::uint32_t>(g, "rows");
    // The product is taken in 64 bits, since 65536 * 65536 would wrap to 0 in 32 bits and pass.
    if (columns * std::uint64_t{rows} > kMaxGridCells)
      throw Failure{"a walk-mesh grid has too many cells"};
    // A layer without cells keeps its index and gets no grid, so the layers after it are not
    // renumbered.
    if (columns == 0 || rows == 0) continue;
    mesh.grid(l, number<std::int16_t>(g, "x"), number<std::int16_t>(g, "z"),
              number<std::int16_t>(g, "cell", 64), columns, rows, number<std::int16_t>(g, "y"));
  }
  return mesh;
}

Bytes events(const Json& j) {
  const auto actors = number<std::uint32_t>(j, "actors");
  if (actors > kMaxActors) throw Failure{"\"events\" has too many actors"};
  EventPackageBuilder p(actors);
  // The limit grows with the actor count, so with no actors even a single entry is refused.
  for (const Json& e : list(j, "entries", actors * EventPackageBuilder::kEntryCount)) {
    if (!e.is_array() || e.size() != 3) throw Failure{"an entry is [actor, entry, pc]"};
    Json one = Json::object();
    one["a"] = e[0];
    one["e"] = e[1];
    one["p"] = e[2];
    const auto actor = number<std::uint32_t>(one, "a");
    const auto entry = number<std::uint32_t>(one, "e");
    // Indices count from zero: with 2 actors, actor 1 is the last one accepted.
    if (actor >= actors || entry >= EventPackageBuilder::kEntryCount)
      throw Failure{"an entry names no actor's entry"};
    p.entry(actor, entry, number<std::uint16_t>(one, "p"));
  }
  p.code(bytes(j, "code"));
  auto built = p.build();
  if (!built) throw Failure{built.error()};
  return *built;
}

// "map_image_rects": the map's image file streamed rectangle by rectangle.
Bytes streamed_rects(const Json& j) {
  // words caps the number of words, while the check against video memory's edges is left to
  // streamed_image. An empty list still gives a file of one zero sector.
  std::vector<StreamedRect> rects;
  for (const Json& e : list(j, "map_image_rects", kMaxImages)) {
    // The pixels start empty because the width and height read here decide how many words are
    // needed.
    StreamedRect r{number<std::uint16_t>(e, "x"),
                   number<std::uint16_t>(e, "y"),
                   number<std::uint16_t>(e, "width"),
                   number<std::uint16_t>(e, "height"),
                   {}};
    r.pixels = words(e, "pixels", "pixel", std::size_t{r.width} * r.height);
    rects.push_back(std::move(r));
  }
  auto file = streamed_image(rects);
  if (!file) throw Failure{file.error()};
  return *file;
}

// "messages": the message table built from each message's width, lines and text (a game text,
// its control codes written as escapes); refused beside a "message_table" of bytes.
Bytes messages(const Json& j) {
  std::vector<Message> m;
  for (const Json& e : list(j, "messages", kMaxParts)) {
    if (!e.is_object() || !e.contains("text") || !e["text"].is_string()) {
      throw Failure{"a message needs a \"text\""};
    }
    const auto& text = e["text"].get_ref<const std::string&>();
    // The length is in bytes of the decoded string. This limit does not bound the table: 256 texts
    // of 1024 bytes pass here, yet message_table refuses them because their offsets outgrow 16
    // bits.
    if (text.size() > kMaxMessageBytes) throw Failure{"a message's text is too long"};
    // The text needs no terminator of its own, as message_table appends the zero byte.
    m.push_back({number<std::uint8_t>(e, "width"), number<std::uint8_t>(e, "lines"),
                 Bytes(text.begin(), text.end())});
  }
  auto table = message_table(m);
  if (!table) throw Failure{table.error()};
  return *table;
}

// Fills the description member by member; the first bad value throws, and what was read so far is
// dropped.
MapDescription read(const Json& j) {
  if (!j.is_object()) throw Failure{"a map description is a JSON object"};
  MapDescription d;
  d.map = number<std::uint32_t>(j, "map");
  if (d.map > kMaxMap) throw Failure{"\"map\" is 0 to 4095"};
  MapContents& m = d.contents;
  // The array's own size is the limit, which keeps the index in range. Slots that are not listed
  // keep their default values.
  const Json& slots = list(j, "slots", m.slots.size());
  for (std::size_t k = 0; k < slots.size(); ++k) {
    m.slots[k] = {number<std::uint16_t>(slots[k], "x"), number<std::uint16_t>(slots[k], "y"),
                  number<std::uint16_t>(slots[k], "unk4"),
                  number<std::int16_t>(slots[k], "shared")};
  }
  for (const Json& run : list(j, "image_runs", kMaxParts)) {
    if (!run.is_array() || run.size() > kMaxImages)
      throw Failure{"an image run is a list of images"};
    std::vector<TimImage> images;
    for (const Json& i : run) images.push_back(image(i));
    m.image_runs.push_back(std::move(images));
  }
  // This is the limit map_sections applies too, so a list that is read here is not refused there
  // for its length.
  for (const Json& e : list(j, "sprite_image_entries", m.slots.size())) {
    m.sprite_image_entries.push_back(bytes_of(e, "sprite_image_entries"));
  }
  for (const Json& g : list(j, "geometry_groups", kMaxParts))
    m.geometry_groups.push_back(model_group(g));
  for (const Json& s : list(j, "sprite_sets", kMaxParts))
    m.sprite_sets.push_back(bytes_of(s, "sprite_sets"));
  // Without sprite sets a single one of 8 zero bytes is added, so the section's table has one
  // entry instead of none.
  if (m.sprite_sets.empty()) m.sprite_sets.push_back(Bytes(8, 0));
  if (j.contains("walk_mesh")) m.walk_mesh = walk_mesh(j["walk_mesh"]);
  // An absent member is read as an empty object, which builds a package for zero actors rather
  // than leaving the section empty-handed.
  m.event_package = events(j.contains("events") ? j["events"] : Json::object());
  m.encounter_set = bytes(j, "encounter_set");
  if (m.encounter_set.size() > kEncounterSetBytes)
    throw Failure{"an encounter set holds at most 512 bytes"};
  m.message_table = bytes(j, "message_table");
  if (j.contains("messages")) {
    // Presence is tested, not content, so even a table of no bytes beside the list is refused.
    if (j.contains("message_table"))
      throw Failure{"\"messages\" and \"message_table\" both give the table"};
    m.message_table = messages(j);
  }
  m.zones = bytes(j, "zones");
  const Json& lights = list(j, "lights", 3);
  for (std::size_t k = 0; k < lights.size(); ++k) {
    m.lights[k] = {triple<std::int16_t, 3>(lights[k], "direction"),
                   triple<std::uint16_t, 3>(lights[k], "color")};
  }
  m.back_color = triple<std::uint16_t, 3>(j, "back_color");
  for (const Json& e : list(j, "descriptors", kMaxDescriptors)) {
    m.descriptors.push_back(
        {number<std::uint16_t>(e, "flags"), triple<std::uint16_t, 3>(e, "rotation"),
         triple<std::uint16_t, 3>(e, "position"), number<std::uint16_t>(e, "group")});
  }
  d.text_images = bytes(j, "text_images");
  d.effect_bank = bytes(j, "effect_bank");
  d.map_image = bytes(j, "map_image");
  if (j.contains("map_image_rects")) {
    if (j.contains("map_image"))
      throw Failure{"\"map_image_rects\" and \"map_image\" both give the file"};
    d.map_image = streamed_rects(j);
  }
  for (const Json& f : list(j, "layer_files", kMaxLayerFiles))
    d.layer_files.push_back(bytes_of(f, "layer_files"));
  return d;
}

}  // namespace

// Failure is the one exception caught here; another, such as a failed allocation, passes through
// to the caller.
std::expected<MapDescription, std::string> read_map_description(std::string_view json) {
  const auto j = qel_core::json::parse_value(json);
  if (!j) return std::unexpected("the map description is not JSON");
  try {
    return read(*j);
  } catch (const Failure& f) {
    return std::unexpected(f.message);
  }
}

std::expected<disc::TessaluneDisc, std::string> field_disc(const MapDescription& description,
                                                           disc::TessaluneDisc::Tables tables) {
  // The bundle is built first, so contents it refuses end the call before a disc is made.
  auto bundle = map_bundle(description.contents);
  if (!bundle) return std::unexpected(bundle.error());
  disc::TessaluneDisc disc = disc::TessaluneDisc::standard(tables);
  // With layer files the last one sets the number: three of them end at kLayerModuleFile + 2. The
  // maximum taken below covers a map whose image file has a higher number.
  const std::uint32_t last =
      description.layer_files.empty()
          ? map_image_file(description.map)
          : kLayerModuleFile + static_cast<std::uint32_t>(description.layer_files.size()) - 1;
  const std::uint32_t files = std::max(last, map_image_file(description.map));
  // Adds one empty file per number from 1, so that the replace calls below, which address files by
  // number, have something to replace.
  for (std::uint32_t n = 1; n <= files; ++n) disc.file(kFieldDirectory, Bytes{});
  disc.replace(kFieldDirectory, kTextImagesFile, description.text_images);
  disc.replace(kFieldDirectory, kEffectBankFile, description.effect_bank);
  disc.replace(kFieldDirectory, bundle_file(description.map), std::move(*bundle));
  disc.replace(kFieldDirectory, map_image_file(description.map), description.map_image);
  // Entry 0 goes to kLayerModuleFile, which fits the order layer_files returns: the module, then
  // script and model pairs.
  for (std::uint32_t k = 0; k < description.layer_files.size(); ++k) {
    disc.replace(kFieldDirectory, kLayerModuleFile + k, description.layer_files[k]);
  }
  return disc;
}

}  // namespace qel_testkit::field
