#pragma once

// The world map's effect, billboard and script data, with values of this kit's own: the
// overlay's ten particle shapes with their texture coordinates and the script-operation handler
// table (the console code addresses of the twelve operations' rows in this build's dispatch
// map, in the operations' order), and writers of the area data's emitter records and billboard
// lists and of scripts. The retail tables, records, lists and scripts are disc data.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

// One emitter record (84 bytes) as the area data holds it; the host's layout is the console's.
#pragma pack(push, 1)
struct EmitterRecord {
  std::int16_t delay = 0, duration = 0, delay_left = 0, duration_left = 0;
  std::int16_t max_particles = 0, live_particles = 0, life = 0, shape = 0;
  std::int16_t period = 0, period_left = 0;
  std::int16_t position[4] = {}, angles[4] = {}, spawn_offset[4] = {}, target_offset[4] = {};
  std::int32_t speed = 0;
  std::int16_t acceleration[4] = {};
  std::uint16_t spawn_spread = 0, target_spread = 0, scale_x = 4096, scale_y = 4096;
  std::int16_t scale_step_x = 0, scale_step_y = 0;
  std::uint8_t r = 0, g = 0, b = 0, flags = 0;
  std::int8_t r_step = 0, g_step = 0, b_step = 0;
  std::uint8_t options = 0;
};
#pragma pack(pop)
static_assert(sizeof(EmitterRecord) == 84);

// The twelve script operations, by their number in the kit's handler table.
enum class ScriptOp : std::uint16_t {
  kExit,
  kWait,
  kSendActor,
  kSetPlayerPosition,
  kSetEmitterPosition,
  kStartEmitters,
  kStopEmitters,
  kStopEffects,
  kFadeMusic,
  kPlaySound,
  kSlideSoundVolume,
  kSetFade,
};

struct ScriptInstruction {
  ScriptOp op;
  std::int16_t arg = 0, arg_b = 0, arg_c = 0;
};

struct BillboardPoint {
  std::int16_t x, y, z;
};

struct EffectTables {
  static constexpr std::uint32_t kParticleShapes =
      game_globals::worldmap_effect_particle_shapes;  // SVECTOR[4] each
  static constexpr std::uint32_t kParticleUvs =
      game_globals::worldmap_effect_particle_uvs;  // u16[4] each
  static constexpr std::uint32_t kScriptHandlers =
      game_globals::worldmap_actor_script_handlers;  // u32[12]
  static constexpr std::size_t kShapes = 10;

  // Shape k (1 to 9) is a square of half side 4k round the particle; shape 0 is empty. Its
  // texture cell is 16 texels square, four cells a row.
  std::array<std::array<std::array<std::int16_t, 3>, 4>, kShapes> shapes{};
  std::array<std::array<std::uint16_t, 4>, kShapes> uvs{};
  std::array<std::uint32_t, 12> handlers{};

  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

const EffectTables& effect_tables();

// A script's bytes: each instruction 8 bytes when its operation reads `arg_b` (send, both
// positions, fade music, slide volume, screen fade), else 4.
std::vector<std::uint8_t> assemble_script(std::span<const ScriptInstruction> script);

// The area data's 512 emitter records: the given ones at their numbers, the rest idle.
std::vector<std::uint8_t> emitter_records(
    std::span<const std::pair<std::uint32_t, EmitterRecord>> records);

// The area data's billboard list table (256 entries) followed by the points of the blocks
// named, each list's offset counted from the table's start.
std::vector<std::uint8_t> billboard_lists(
    const std::map<std::uint8_t, std::vector<BillboardPoint>>& blocks);

}  // namespace qel_testkit::worldmap
