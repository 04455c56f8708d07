// The values a loaded save carries into the game, each checked against what the game reads it
// with before any is taken: the disc the title asks for after the load, the field's map on the
// disc in the drive, and the party's members with their gears. A save's game data is outside
// input even when its checksums hold: one value out of its table refuses it as damaged.
#include "field/map_load.h"
#include "field/view/audio.h"
#include "menu/main/main.h"
#include "menu/save/save.h"
#include "mode/mode.h"
#include "system/cd.h"

namespace {

using namespace menu;
using namespace menu::save;

using menu::main::kVarsDiscAfterLoad;
constexpr u8 kNoGear = 255;
constexpr u32 kCharacters = sizeof(GameData::characters) / sizeof(CharacterRecord);
constexpr u32 kGears = sizeof(GameData::gears) / sizeof(GearRecord);
static_assert(kCharacters <= 32);

const GameData& saved(u32 c) { return folded<GameData>(c + kFileBuffer + kGameDataAt); }

bool disc_sound(const GameData& d) { return d.vars[kVarsDiscAfterLoad] < cd::kDiscsInSet; }

// Only the disc in the drive can be asked: a save for the other disc keeps its map unchecked
// until the game asks for that disc.
bool map_sound(const GameData& d) {
  if (d.vars[kVarsDiscAfterLoad] + 1u != cd_get_disc_number()) return true;
  return cd::file_on_disc(field_audio::kFieldGroup, field::map_file(mode::kFirstMapFile, d.map));
}

// Each slot empty or a character of the record, none twice, at least one; a member's gear one
// of the record's or none.
bool party_sound(const GameData& d) {
  u32 seen = 0;
  for (const u8 id : d.party) {
    if (id == mode::kNoMember) continue;
    if (id >= kCharacters || (seen & (1u << id)) != 0) return false;
    seen |= 1u << id;
    const u8 gear = d.characters[id].gearId;
    if (gear != kNoGear && gear >= kGears) return false;
  }
  return seen != 0;
}

}  // namespace

namespace menu::save {

bool values_sound(u32 c) {
  const GameData& d = saved(c);
  return disc_sound(d) && party_sound(d) && map_sound(d);
}

}  // namespace menu::save
