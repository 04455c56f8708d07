#pragma once

// An area's ten files as this kit makes them: the LZSS-packed area data (its header's offsets,
// the two texture-animation sections and the path section, placeholders for the sections other
// code reads), the packed terrain image (a TIM list: seven 8-bit pages at the terrain's places,
// the first bringing the two palettes of rows 480 and 481), the packed area image (the palette
// of row 496 and the cloud, horizon, billboard, particle, overlay and footprint textures with
// their palettes at the places their drawing names), the sound kit's wave bank, music, effect
// bank, flight and battle music, and the two terrain block files. Also the party's sprite model
// files, and the texture-animation slots the overlay's data holds.

#include <array>
#include <cstdint>
#include <vector>

#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/worldmap/world.h"

namespace qel_testkit::worldmap {

using TimImage = field::TimImage;

// The texture-animation slots: two in the first set, three in the second. Every first-set
// rectangle is 8 x 1 halfwords, so its images lie 16 bytes apart however they are counted.
struct AnimationFrame {
  std::int16_t image = 0;
  std::int16_t duration = 0;  // negative: the end of the list
};
struct TextureAnimationSlot {
  std::uint16_t x = 0, y = 0, w = 0, h = 0;
  std::vector<AnimationFrame> frames;  // ended by a negative duration
  std::uint32_t images() const;        // the images its frames show
  std::uint32_t image_bytes() const { return 2u * w * h; }
};
inline constexpr std::array<std::uint32_t, 2> kTextureAnimationSlots = {2, 3};
const std::array<std::vector<TextureAnimationSlot>, 2>& texture_animation_slots();
// Where the overlay data keeps the slots' frame lists, in the kit's layout: the 72 bytes
// between the two slot tables.
inline constexpr std::uint32_t kFrameLists = 0x8009A208;
inline constexpr std::uint32_t kFrameListBytes = 72;

// The unpacked area data and where its pieces lie, as offsets from its start.
enum Section : std::uint32_t {
  kObjectModels,
  kObjectMeshes,
  kObjectPlacements,
  kBillboardLists,
  kEffectEmitters,
  kNameTable,
  kTextureAnimations,
  kSecondTextureAnimations,
  kSections
};
inline constexpr std::uint32_t kEncounterSets = 16;
inline constexpr std::uint32_t kPathTableWords = 4;
inline constexpr std::uint32_t kHeaderBytes = 44 + 4 * kEncounterSets;
struct AreaData {
  Bytes bytes;
  std::array<std::uint32_t, kSections> sections{};  // the header's words +8 to +36
  std::array<std::uint32_t, kEncounterSets> encounter_sets{};
  std::uint32_t paths = 0;           // the path section
  std::uint32_t arrival_points = 0;  // the area's spots, then the end mark
  std::uint32_t path_table = 0;
  std::array<std::uint32_t, kPathTableWords> path_tables{};  // where the table's words lead
  // Each animation's images, by set.
  std::array<std::vector<std::uint32_t>, 2> animation_images;
};
AreaData area_data(const Area& area);
// The images of animation `i` of texture-animation set `set`.
Bytes animation_images(const Area& area, std::uint32_t set, std::uint32_t i);

// The two images as TIM lists, and the palettes they bring (256 colours each).
inline constexpr std::uint32_t kTerrainPages = 7;
std::vector<TimImage> terrain_images(const Area& area);
std::vector<TimImage> area_images(const Area& area);
std::vector<std::uint16_t> terrain_palette(const Area& area, std::uint32_t bank);
std::vector<std::uint16_t> area_palette(const Area& area);
// A TIM list: its count, each TIM's offset from the list's start, then the TIMs.
Bytes tim_list(const std::vector<TimImage>& images);

struct AreaSounds {
  Bytes wave_bank, music, sound_bank, flight_music, battle_music;
};
// The effect bank's effect 1 plays one short note; the engine effect sounds one note of the
// sine at kEngineSemitone over and over, at full level while it plays.
inline constexpr std::uint32_t kEngineEffect = 164;
inline constexpr std::uint8_t kEngineSemitone = 7;
AreaSounds area_sounds(const Area& area);

// The ten files in the world map's order, file + 1 first.
std::array<Bytes, kAreaFiles> area_files(const Area& area);

// The party's sprite models: character c in file 2 + c (c below 11), gear g in file 19 + g
// (g below 18); each a sprite animation resource marked with its file number. Files 37 and 38
// are the menu's program and resources, so gears 18 and 19 have no model here.
inline constexpr std::uint32_t kCharacterModelFiles = 2;
inline constexpr std::uint32_t kGearModelFiles = 19;
inline constexpr std::uint32_t kLastPartyModelFile = 36;
// Standing, walking, and the gears' moving and unmanned: the animations the map starts.
inline constexpr std::uint32_t kPartyModelAnimations = 4;
bool is_party_model_file(std::uint32_t file);
Bytes party_model(std::uint32_t file);

}  // namespace qel_testkit::worldmap
