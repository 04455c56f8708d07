#include "qel_testkit/worldmap/area_files.h"

#include <algorithm>

#include "bytes.h"
#include "qel_core/memory/memory.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/worldmap/effect_tables.h"

namespace qel_testkit::worldmap {

namespace {

using namespace bytes;

constexpr std::uint32_t kEightBit = 1;
constexpr std::uint32_t kFourBit = 0;
constexpr std::uint16_t kSemiTransparent = 0x8000;
constexpr std::uint32_t kPlaceholderBytes = 16;
constexpr std::uint32_t kPlaceholderMark = 0x504C0000;  // "PL" and the piece's number
constexpr std::uint32_t kUnreadMark = 0x554E5244;

// The terrain's seven 8-bit pages, 64 x 64 texels each.
struct Place {
  std::uint16_t x, y;
};
constexpr Place kPagePlaces[kTerrainPages] = {{512, 0},   {640, 0},   {768, 0},  {896, 0},
                                              {384, 256}, {512, 256}, {640, 256}};
constexpr std::uint16_t kPageWidth = 32;  // halfwords
constexpr std::uint16_t kPageHeight = 64;

// A palette of the kit's own: colour 0 and every 64th from 32 transparent, the rest a pattern
// of the key, some of them semi-transparent.
std::vector<std::uint16_t> pattern_palette(std::uint32_t key, std::uint32_t colours) {
  std::vector<std::uint16_t> p(colours);
  for (std::uint32_t i = 1; i < colours; ++i) {
    if (i % 64 == 32) continue;
    const std::uint32_t r = (i + key) & 31, g = (i / 8 + 3 * key) & 31,
                        b = (31 - (i & 31) + key) & 31;
    p[i] = static_cast<std::uint16_t>(r | g << 5 | b << 10 | (i % 7 == 3 ? kSemiTransparent : 0));
  }
  return p;
}

std::vector<std::uint16_t> pattern_pixels(std::uint32_t key, std::uint16_t w, std::uint16_t h) {
  std::vector<std::uint16_t> p(std::size_t{w} * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      p[y * w + x] = static_cast<std::uint16_t>(((x + 3 * y + key) & 0xFF) |
                                                (((x ^ y) + 5 * key) & 0xFF) << 8);
    }
  }
  return p;
}

TimImage image(std::uint32_t mode, Place at, std::uint16_t w, std::uint16_t h, std::uint32_t key) {
  return {.mode = mode,
          .x = at.x,
          .y = at.y,
          .width = w,
          .height = h,
          .pixels = pattern_pixels(key, w, h)};
}

TimImage::Palette palette(Place at, std::uint16_t w, std::uint16_t h,
                          std::vector<std::uint16_t> colours) {
  return {.x = at.x, .y = at.y, .width = w, .height = h, .colors = std::move(colours)};
}

std::uint32_t key(const Area& area, std::uint32_t piece) { return area.seed * 7 + piece * 13; }

Bytes placeholder(std::uint32_t piece) {
  Bytes b;
  put32(b, kPlaceholderMark | piece);
  b.resize(kPlaceholderBytes, 0);
  return b;
}

// A texture-animation section: the count, an offset from the section's start per animation,
// then each animation's images.
void put_animation_section(Bytes& out, const Area& area, std::uint32_t set, AreaData& data) {
  const std::uint32_t section = here(out);
  data.sections[kTextureAnimations + set] = section;
  const std::uint32_t n = area.texture_animations[set];
  put32(out, n);
  const std::uint32_t offsets = here(out);
  out.resize(out.size() + 4 * n);
  for (std::uint32_t i = 0; i < n; ++i) {
    set32(out, offsets + 4 * i, here(out) - section);
    data.animation_images[set].push_back(here(out));
    const Bytes images = animation_images(area, set, i);
    out.insert(out.end(), images.begin(), images.end());
  }
  align4(out);
}

// The path section: the offsets of the arrival points and the path table, the arrival list
// with its end mark, and the table's four words with the area's regions or the placeholders
// they lead to.
void put_path_section(const Area& area, Bytes& out, AreaData& data, std::uint32_t& piece) {
  const std::uint32_t s = data.paths = here(out);
  put32(out, 0);
  put32(out, 0);
  data.arrival_points = here(out);
  for (const ArrivalSpot& a : area.arrivals) {
    for (const std::int16_t half : {a.x, a.entry, a.z, std::int16_t{0}})
      put16(out, static_cast<std::uint16_t>(half));
  }
  for (const std::uint16_t half : {0, 0xFFFF, 0, 0}) put16(out, half);
  data.path_table = here(out);
  out.resize(out.size() + 4 * kPathTableWords);
  set32(out, s, data.arrival_points - s);
  set32(out, s + 4, data.path_table - s);
  for (std::uint32_t w = 0; w < kPathTableWords; ++w) {
    data.path_tables[w] = here(out);
    set32(out, data.path_table + 4 * w, here(out) - s);
    Bytes p = placeholder(piece++);
    if (area.paths[w].empty()) {
      // Read as a region, the placeholder is the table's end mark: an empty table.
      p[8] = p[9] = 0xFF;
      out.insert(out.end(), p.begin(), p.end());
      continue;
    }
    for (const PathRegion& r : area.paths[w]) {
      for (const std::int16_t half : {r.x, r.z, r.w, r.h, r.scene, r.entry, r.link, r.kind}) {
        put16(out, static_cast<std::uint16_t>(half));
      }
    }
    for (const std::int16_t half : {0, 0, 0, 0, static_cast<int>(kRegionEnd), 0, 0, 0}) {
      put16(out, static_cast<std::uint16_t>(half));
    }
  }
}

// A section an area with objects holds in full: the objects' three, the 256 billboard lists
// (empty but for the objects' own) and the 512 emitter records (idle but for the objects' own);
// none for the other sections.
Bytes object_section(const ObjectArea& objects, std::uint32_t section) {
  switch (section) {
    case kObjectModels:
      return objects.group().bytes;
    case kObjectMeshes:
      return objects.mesh_table().bytes;
    case kObjectPlacements:
      return objects.placement_list();
    case kBillboardLists:
      return billboard_lists(objects.billboards);
    case kEffectEmitters:
      return emitter_records(objects.emitters);
    default:
      return {};
  }
}

Bytes packed(const Bytes& data) { return lzss::pack(data); }

}  // namespace

std::uint32_t TextureAnimationSlot::images() const {
  std::uint32_t n = 0;
  for (const AnimationFrame& f : frames) {
    if (f.duration >= 0) n = std::max(n, static_cast<std::uint32_t>(f.image) + 1);
  }
  return n;
}

const std::array<std::vector<TextureAnimationSlot>, 2>& texture_animation_slots() {
  // The first slot's list ends at its second entry: its one image comes back every 3 frames.
  static const std::array<std::vector<TextureAnimationSlot>, 2> slots = {{
      {{512, 64, 8, 1, {{0, 3}, {0, -1}}}, {520, 64, 8, 1, {{0, 2}, {1, 2}, {2, 4}, {0, -1}}}},
      {{640, 64, 16, 4, {{0, 5}, {1, 5}, {0, -1}}},
       {656, 64, 8, 8, {{1, 2}, {0, 3}, {2, 1}, {0, -1}}},
       {664, 64, 4, 2, {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {0, -1}}}},
  }};
  return slots;
}

Bytes animation_images(const Area& area, std::uint32_t set, std::uint32_t i) {
  const TextureAnimationSlot& slot = texture_animation_slots()[set][i];
  Bytes out;
  for (std::uint32_t n = 0; n < slot.images(); ++n) {
    for (const std::uint16_t v :
         pattern_pixels(key(area, 40 + 8 * set + 4 * i + n), slot.w, slot.h))
      put16(out, v);
  }
  return out;
}

AreaData area_data(const Area& area) {
  AreaData data;
  Bytes& out = data.bytes;
  out.resize(kHeaderBytes, 0);
  set32(out, 0, kUnreadMark);
  set32(out, 40, kUnreadMark);
  std::uint32_t piece = 0;
  for (std::uint32_t s = 0; s < kSections; ++s) {
    if (s == kTextureAnimations || s == kSecondTextureAnimations) {
      put_animation_section(out, area, s - kTextureAnimations, data);
    } else {
      data.sections[s] = here(out);
      const Bytes p = placeholder(piece++);
      const Bytes section = area.objects ? object_section(*area.objects, s) : Bytes{};
      out.insert(out.end(), section.empty() ? p.begin() : section.begin(),
                 section.empty() ? p.end() : section.end());
      align4(out);
    }
    set32(out, 8 + 4 * s, data.sections[s]);
  }
  for (std::uint32_t i = 0; i < kEncounterSets; ++i) {
    data.encounter_sets[i] = here(out);
    set32(out, 44 + 4 * i, here(out));
    const Bytes p = placeholder(piece++);
    const Bytes& set = area.encounter_sets[i];
    out.insert(out.end(), set.empty() ? p.begin() : set.begin(), set.empty() ? p.end() : set.end());
    align4(out);
  }
  put_path_section(area, out, data, piece);
  set32(out, 4, data.paths);
  return data;
}

std::vector<TimImage> terrain_images(const Area& area) {
  std::vector<TimImage> images;
  for (std::uint32_t j = 0; j < kTerrainPages; ++j) {
    images.push_back(image(kEightBit, kPagePlaces[j], kPageWidth, kPageHeight, key(area, j)));
  }
  std::vector<std::uint16_t> rows = terrain_palette(area, 0);
  const std::vector<std::uint16_t> second = terrain_palette(area, 1);
  rows.insert(rows.end(), second.begin(), second.end());
  images[0].palette = palette({0, 480}, 256, 2, std::move(rows));
  return images;
}

std::vector<TimImage> area_images(const Area& area) {
  // Each texture at the place its drawing names, with its palette: the horizon, billboard,
  // overlay and footprint textures on the 4-bit page at (896, 256), the clouds' at (960, 256),
  // the particles' 8-bit at (832, 256). The billboards' palettes are columns 240 to 255 of
  // row 496, so the billboard image brings the whole row.
  struct Texture {
    std::uint32_t mode;
    Place at;
    std::uint16_t w, h;
    Place palette_at;
    std::uint16_t colours;
  };
  constexpr Texture kTextures[] = {
      {kFourBit, {896, 256}, 64, 64, {272, 510}, 16},    // horizon
      {kFourBit, {896, 320}, 8, 48, {0, 496}, 256},      // billboard
      {kFourBit, {896, 384}, 32, 128, {256, 510}, 16},   // overlay
      {kFourBit, {928, 496}, 4, 16, {288, 510}, 16},     // footprint
      {kFourBit, {960, 256}, 16, 64, {304, 510}, 16},    // cloud
      {kEightBit, {832, 256}, 32, 64, {256, 511}, 256},  // particle
  };
  std::vector<TimImage> images;
  std::uint32_t piece = 20;
  for (const Texture& t : kTextures) {
    TimImage i = image(t.mode, t.at, t.w, t.h, key(area, piece));
    i.palette = palette(t.palette_at, t.colours, 1,
                        t.palette_at.y == 496 ? area_palette(area)
                                              : pattern_palette(key(area, piece + 1), t.colours));
    images.push_back(std::move(i));
    piece += 2;
  }
  return images;
}

std::vector<std::uint16_t> terrain_palette(const Area& area, std::uint32_t bank) {
  return pattern_palette(key(area, 10 + bank), 256);
}

std::vector<std::uint16_t> area_palette(const Area& area) {
  return pattern_palette(key(area, 12), 256);
}

Bytes tim_list(const std::vector<TimImage>& images) {
  Bytes out;
  put32(out, static_cast<std::uint32_t>(images.size()));
  out.resize(4 + 4 * images.size(), 0);
  for (std::size_t k = 0; k < images.size(); ++k) {
    set32(out, 4 + 4 * k, here(out));
    const Bytes tim = field::tim_bytes(images[k]);
    out.insert(out.end(), tim.begin(), tim.end());
    align4(out);
  }
  return out;
}

AreaSounds area_sounds(const Area& area) {
  namespace op = sound::op;
  const auto bank_key = static_cast<std::uint16_t>(0x4000 + (area.seed & 0xFFF));
  const auto song = [&](std::uint16_t sequence, std::uint8_t semitone) {
    Bytes channel = sound::note(semitone, 24);
    channel.push_back(op::kEnd);
    // Channel 0 has no voice: the note plays on channel 1, voice 0.
    return sound::write_music({.sequence = sequence,
                               .wave_bank = static_cast<std::int16_t>(bank_key),
                               .channels = {Bytes{}, channel}})
        .bytes;
  };
  // The driver reads an envelope's attack rate from its low bits: this one rises at once and
  // holds at full level until the note ends.
  sound::Instrument sine = sound::sine_instrument();
  sine.envelope = 0x007FF000;
  sound::Effect effect;
  effect.channels[0] = sound::note(12, 8);
  effect.channels[0].push_back(op::kEnd);
  // The scenes' engine: one note played over and over until it is stopped or faded, its
  // envelope its own (rising at once, held at full level), since a scene that brings no wave
  // bank plays it with whichever bank is resident.
  std::vector<sound::Effect> effects(kEngineEffect + 1);
  effects[1] = effect;
  Bytes& engine = effects[kEngineEffect].channels[0];
  engine = {op::kAttackRate, 0, op::kDecaySustain, 0, 15, op::kSustainRate, 0x7F, op::kLoopPoint};
  for (const std::uint8_t b : sound::note(kEngineSemitone, 192)) engine.push_back(b);
  engine.push_back(op::kEnd);
  return {
      .wave_bank = sound::write_wave_bank({.key = bank_key, .instruments = {sine}}).bytes,
      .music = song(1, 0),
      .sound_bank =
          sound::write_effect_bank({.id = static_cast<std::uint16_t>(0x0100 + (area.seed & 0xFF)),
                                    .wave_bank = bank_key,
                                    .effects = std::move(effects)})
              .bytes,
      .flight_music = song(2, 7),
      .battle_music = song(3, 4),
  };
}

std::array<Bytes, kAreaFiles> area_files(const Area& area) {
  AreaSounds sounds = area_sounds(area);
  return {packed(area_data(area).bytes),
          packed(tim_list(terrain_images(area))),
          packed(tim_list(area_images(area))),
          std::move(sounds.wave_bank),
          std::move(sounds.music),
          std::move(sounds.sound_bank),
          std::move(sounds.flight_music),
          std::move(sounds.battle_music),
          area.terrain.row_file(),
          area.terrain.column_file()};
}

bool is_party_model_file(std::uint32_t file) {
  return (file >= kCharacterModelFiles && file < kCharacterModelFiles + 11) ||
         (file >= kGearModelFiles && file <= kLastPartyModelFile);
}

Bytes party_model(std::uint32_t file) {
  // A figure of 16 x 32 texels standing on its anchor: a head (colour 2) over a body (colour 1)
  // of a shade the file's number gives, so members and gears tell apart on screen. Every
  // animation the map starts (standing, walking, the gears' moving and unmanned) shows it for
  // 16 units and loops, so a sprite has its frame from its first tick. The palette's last
  // colour carries the file's number.
  namespace sprite = qel_testkit::sprite;
  sprite::AnimationResource resource;
  const sprite::Animation shown{
      .header = 0, .facing_tables = {{1}}, .script = {0xBE, 1, 0x78, 0x82}};
  resource.animations.assign(kPartyModelAnimations, shown);
  constexpr std::uint32_t kWidth = 16, kHeight = 32, kHeadRows = 10;
  sprite::PixelCell cell{kWidth, kHeight, false, {}};
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; x += 4) {
      std::uint16_t texels = 0;
      for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t px = x + k;
        const bool head = y < kHeadRows && px >= 4 && px < 12;
        const bool body = y >= kHeadRows && px >= 2 && px < 14;
        const std::uint32_t index = head ? 2 : body ? 1 : 0;
        texels = static_cast<std::uint16_t>(texels | index << (4 * k));
      }
      cell.texels.push_back(texels);
    }
  }
  resource.pixel_cells = {cell};
  resource.frames = {
      {.head = 0x01,
       .stream = {0x00, static_cast<std::uint8_t>(-8), static_cast<std::uint8_t>(-32)},
       .depth = 8,
       .height = kHeight,
       .area_width = kWidth / 4,
       .area_height = kHeight,
       .cells = {{0, 0, 0}}}};
  resource.part_count = 1;
  const auto rgb15 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>((r & 31) | (g & 31) << 5 | (b & 31) << 10);
  };
  std::uint16_t colours[16] = {0, rgb15(31 - 3 * (file % 8), 4 * (file % 8), 31 - 5 * (file % 7)),
                               rgb15(31, 27, 20)};
  colours[15] = static_cast<std::uint16_t>(file << 8 | file);
  resource.palettes = {1, 0, 0, 0};
  for (const std::uint16_t c : colours) {
    resource.palettes.push_back(static_cast<std::uint8_t>(c));
    resource.palettes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  constexpr std::uint32_t kRoom = 4096;
  Bytes room(kRoom, 0);
  qel_core::memory::RawMemory memory(room.data(), room.size());
  const auto placed = resource.place(memory, 0);
  if (!placed) return {};
  room.resize(placed->end);
  return room;
}

}  // namespace qel_testkit::worldmap
