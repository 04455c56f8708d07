// The values a loaded save carries into the game, each checked against what the game reads it
// with before any is taken: the disc the title asks for after the load, the field's map on the
// disc in the drive, the party's members with their gears and who rides one, the field's music
// track, and on the world map the mode its entry word names and the entry index that mode reads
// its tables by. A save's game data is outside input even when its checksums hold: one value out
// of its table refuses it as damaged.
#include "field/map_load.h"
#include "field/view/audio.h"
#include "menu/main/main.h"
#include "menu/save/save.h"
#include "mode/mode.h"
#include "system/cd.h"
#include "worldmap/modes.h"

namespace {

using namespace menu;
using namespace menu::save;

using menu::main::kVarsDiscAfterLoad;
constexpr u8 kNoGear = 255;
constexpr u32 kCharacters = sizeof(GameData::characters) / sizeof(CharacterRecord);
constexpr u32 kGears = sizeof(GameData::gears) / sizeof(GearRecord);
static_assert(kCharacters <= 32);
// The track the field plays on entry (the first flag word); the entry words' index and the world
// map's flag word.
constexpr u32 kTrackWord = 0, kEntryIndexWord = 1, kWorldmapFlagWord = 2;

const GameData& saved(u32 c) { return folded<GameData>(c + kFileBuffer + kGameDataAt); }

bool disc_sound(const GameData& d) { return d.vars[kVarsDiscAfterLoad] < cd::kDiscsInSet; }

bool on_worldmap(const GameData& d) { return (d.map & kWorldmapMapBits) >= kWorldmapMap; }

// A field's map is its file on the disc; only the disc in the drive can be asked, so a save for
// the other disc keeps its map unchecked until the game asks for that disc. The world map's
// number names no file and indexes nothing: the world map hands it back to the field it leaves
// for as the number it came from.
bool map_sound(const GameData& d) {
  if (on_worldmap(d)) return true;
  if (d.vars[kVarsDiscAfterLoad] + 1u != cd_get_disc_number()) return true;
  return cd::file_on_disc(field_audio::kFieldGroup, field::map_file(mode::kFirstMapFile, d.map));
}

bool has_gear(u8 member, const GameData& d) {
  return member != mode::kNoMember && d.characters[member].gearId < kGears;
}

// Each slot empty or a character of the record, none twice, at least one; a member's gear one
// of the record's or none; a slot riding a gear (1) holds a member with a gear, the others 0.
bool party_sound(const GameData& d) {
  u32 seen = 0;
  for (u32 k = 0; k < mode::kPartySlots; k++) {
    const u8 id = d.party[k];
    if (d.inGear[k] > 1 || (d.inGear[k] == 1 && !has_gear(id, d))) return false;
    if (id == mode::kNoMember) continue;
    if (id >= kCharacters || (seen & (1u << id)) != 0) return false;
    seen |= 1u << id;
    const u8 gear = d.characters[id].gearId;
    if (gear != kNoGear && gear >= kGears) return false;
  }
  return seen != 0;
}

// The track indexes the field's music tables; none is a track too.
bool track_sound(const GameData& d) {
  const u16 track = d.flagWords[kTrackWord];
  return track < field_audio::kTracks || track == field_audio::kNoTrack;
}

// The world map takes its mode from its flag word and runs that mode's handlers; the travelling
// scene indexes its tables by the entry index, which the other modes only compare.
bool entry_sound(const GameData& d) {
  if (!on_worldmap(d)) return true;
  const u32 mode = d.entry[kWorldmapFlagWord] & kWorldmapModeBits;
  if (mode >= kWorldmapModes) return false;
  return mode != kTravellingMode || d.entry[kEntryIndexWord] < kTravellingEntries;
}

}  // namespace

namespace menu::save {

bool values_sound(u32 c) {
  const GameData& d = saved(c);
  return disc_sound(d) && party_sound(d) && track_sound(d) && entry_sound(d) && map_sound(d);
}

}  // namespace menu::save
