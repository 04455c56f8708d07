#pragma once

// The arena's fighter model files as the disc keeps them (directory 48, 1, file model id + 2),
// laid out by tests from a description: the header of pointers computed for a stored base, the
// part table, a model group from the kit's model builder, the animation table with its records
// and key streams, an image list, the scene header with the frame events' bytes and the hidden
// parts, the animation parameters, the move slots, the HUD images and the spare block; and the
// file packed in the game's LZSS format.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/models/model_builder.h"

namespace qel_testkit::arena {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kFighterDirectory = 1;  // of group 48
inline constexpr std::uint32_t kFirstFighterFile = 2;  // model id 0's file
inline constexpr std::uint32_t kHeaderBytes = 40;
inline constexpr std::uint32_t kPartBytes = 16;
inline constexpr std::uint32_t kSceneHeaderBytes = 52;
inline constexpr std::uint32_t kMoveSlots = 14;
inline constexpr std::uint32_t kFaceSide = 22;

// Node fields an animation entry's kind chooses (bit 7 is ignored by the set-up).
enum Field : std::uint8_t { kAngleX = 3, kAngleY, kAngleZ, kOffsetX, kOffsetY, kOffsetZ };

struct Part {
  std::int16_t parent = -1;  // -1: a child of the hierarchy root
  std::int16_t model = -1;   // -1: a plain node
  std::array<std::int16_t, 3> angles{};
  std::array<std::int16_t, 3> offset{};
};

struct Setting {
  std::uint8_t kind = kAngleX, part = 0;
  std::int16_t value = 0;
};
struct Track {
  std::uint8_t kind = kAngleX, part = 0;
  Bytes keys;  // the key stream, as the animation players read it
};
struct Animation {
  std::int16_t end_frame = 0;
  std::vector<Setting> settings;
  std::vector<Track> tracks;
};

// The SceneHeader's fields a description chooses; the others stay 0.
struct Scene {
  std::uint8_t core_part = 0, foot_a_part = 0, foot_b_part = 0;
  std::uint8_t ground_radius = 0;  // the separation's circle
  std::int16_t foot_a_vertex = 0, foot_b_vertex = 0, core_vertex = 0;
  std::uint16_t base_speed = 0;  // 256 steps an animation a frame at the normal speed
  std::uint8_t walk_factor = 0, body_radius = 0;
  std::array<std::uint8_t, 3> colour{};
  // The winner screen's pitch, turn speed, offsets y and z, scale and heading.
  std::array<std::int16_t, 6> winner{};
  std::uint16_t model_scale = 4096;
  // The victory camera's angle, height, focus height and distance, and the pose choice.
  std::array<std::int16_t, 5> victory{};
  Bytes events;                      // the frame events' data right after the header
  std::vector<std::uint8_t> hidden;  // the hidden-part list, after the events
};

struct MoveSlot {
  std::uint8_t move = 0, lunge = 0, byte2 = 0, byte3 = 0;
};

struct Hud {
  std::vector<std::uint16_t> palette = std::vector<std::uint16_t>(256);
  Bytes face = Bytes(kFaceSide * kFaceSide);  // 22 rows of 22 bytes
  Bytes tag = Bytes(32 * 8);
};

struct Fighter {
  std::vector<Part> parts;
  std::vector<models::Model> models;  // the model group
  // None: no animation table; an empty entry: a null pointer.
  std::optional<std::vector<std::optional<Animation>>> animations;
  std::optional<std::vector<gear_model::Image>> images;  // none: no image list
  Scene scene;
  std::vector<std::array<std::uint8_t, 2>> anim_params;
  std::vector<MoveSlot> move_slots = std::vector<MoveSlot>(kMoveSlots);
  Hud hud;
  Bytes spare = Bytes(4);
};

// The unpacked file and where its pieces lie, as offsets from its first byte.
struct FighterLayout {
  Bytes bytes;
  std::uint32_t base = 0;  // the stored base its pointers were computed for
  std::uint32_t parts = 0, models = 0, anims = 0, images = 0, header = 0, anim_params = 0,
                move_slots = 0, hud = 0, spare = 0;
  std::vector<std::uint32_t> animations;     // each record's offset, 0 for an empty one
  std::vector<std::uint32_t> model_headers;  // from the group's first byte
};

FighterLayout build_fighter_file(const Fighter& fighter, std::uint32_t base);
// The file as the disc keeps it.
Bytes pack_fighter_file(const FighterLayout& layout);
inline std::uint32_t fighter_file_number(std::uint32_t model_id) {
  return model_id + kFirstFighterFile;
}

// The frame events' data, as a fighter file carries it right after its SceneHeader (the
// `events` of a Scene): a table of s16 offsets from the header by animation number (0: no
// events), each listed animation's entries (first and last frame, the record's offset) ending at
// a first frame of 255, then the records of 8 bytes, one an entry.
struct EventRecord {
  std::uint8_t kind = 0, code = 0, part_a = 0, part_b = 0;
  std::int16_t vertex_a = 0, vertex_b = 0;
};
struct EventEntry {
  std::uint8_t first = 0, last = 0;
  EventRecord record;
};
Bytes frame_events(std::uint32_t anims,
                   const std::vector<std::pair<std::uint32_t, std::vector<EventEntry>>>& lists);

// The kit's fighters: a body of `parts` parts (a root, a chain and branches, every third part a
// plain node), one box model per model part, two animations (the second empty), and recognisable
// HUD images; the model id chooses the colours and sizes.
Fighter kit_fighter(std::uint32_t model_id, std::uint32_t parts);

}  // namespace qel_testkit::arena
