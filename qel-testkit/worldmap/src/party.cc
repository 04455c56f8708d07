/*
 * Turns typed party, gear, vehicle and encounter values into the bytes a test puts in memory. Each
 * runs() returns pairs of a target address and little-endian bytes, built through put_half and
 * halves. The fixed party and gear tables are made once, on the first call of their accessors, and
 * shared as constants after that. The party and vehicle states are filled in by the caller and
 * encoded as they stand when runs() is called.
 */
#include "qel_testkit/worldmap/party.h"

#include <initializer_list>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

namespace {

constexpr std::uint32_t kGameData = game_globals::game_data;
constexpr std::uint32_t kParty = kGameData + 0x1D34;
constexpr std::uint32_t kInGear = kGameData + 0x22B1;
constexpr std::uint32_t kCharacterGears = kGameData + 0x26C + 160;  // + 164 per character
constexpr std::uint32_t kCharacterBytes = 164;

void put_half(std::vector<std::uint8_t>& out, std::uint16_t h) {
  out.push_back(static_cast<std::uint8_t>(h));
  out.push_back(static_cast<std::uint8_t>(h >> 8));
}

PartyTables make_tables() {
  PartyTables t;
  t.level_brackets = {0, 10, 20, 40, 80};
  t.standable = {1, 0, 0, 1, 1, 0};
  return t;
}

GearTables make_gear_tables() {
  GearTables t;
  // Palettes beside the members' on row 480, frames under the terrain page at (384, 256): both
  // clear of the members' sprites and of the area images.
  t.x = {304, 320, 336};
  t.y = {480, 480, 480};
  t.width = {384, 400, 416};
  t.y2 = {320, 320, 320};
  return t;
}

std::vector<std::uint8_t> halves(std::initializer_list<std::uint16_t> values) {
  std::vector<std::uint8_t> out;
  for (const std::uint16_t v : values) put_half(out, v);
  return out;
}

}  // namespace

std::vector<std::uint8_t> encounter_data(std::uint8_t zone, const std::vector<WeightRow>& rows) {
  std::vector<std::uint8_t> out(kEncounterSetBytes);
  // Sixteen formations, each marked with its zone and index and then a pattern that depends on
  // both, so a mix-up of formations shows in the bytes. For zone 2, formation 3, byte 4 is 62 + 21
  // + 4 = 87. The weight rows follow the whole set.
  for (std::uint32_t j = 0; j < 16; ++j) {
    for (std::uint32_t b = 0; b < kFormationBytes; ++b)
      out[kFormationBytes * j + b] =
          static_cast<std::uint8_t>(b == 0   ? zone
                                    : b == 1 ? j
                                             : (zone * 31 + j * 7 + b) & 0xFF);
  }
  for (const WeightRow& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

Runs PartyTables::runs() const {
  std::vector<std::uint8_t> brackets, stand;
  for (const std::uint16_t b : level_brackets) put_half(brackets, b);
  for (const std::int16_t s : standable) put_half(stand, static_cast<std::uint16_t>(s));
  return {{kLevelBrackets, brackets}, {kStandable, stand}};
}

const PartyTables& party_tables() {
  static const PartyTables tables = make_tables();
  return tables;
}

Runs PartyState::runs() const {
  Runs out{{kParty, {members.begin(), members.end()}}, {kInGear, {in_gear.begin(), in_gear.end()}}};
  for (std::size_t k = 0; k < 3; ++k) {
    // An id of 11 or more has no character record here, so its slot writes no gear. With members
    // 0, 4 and 255, gears[0] goes to the first record, gears[1] goes 656 bytes further on, and
    // gears[2] is dropped.
    if (members[k] < 11)
      out.push_back({kCharacterGears + kCharacterBytes * members[k], {gears[k]}});
  }
  return out;
}

Runs GearTables::runs() const {
  const auto table = [](const std::array<std::int16_t, 3>& t) {
    return halves({static_cast<std::uint16_t>(t[0]), static_cast<std::uint16_t>(t[1]),
                   static_cast<std::uint16_t>(t[2])});
  };
  return {{kX, table(x)}, {kY, table(y)}, {kWidth, table(width)}, {kY2, table(y2)}};
}

const GearTables& gear_tables() {
  static const GearTables tables = make_gear_tables();
  return tables;
}

Runs VehicleState::runs() const {
  std::vector<std::uint8_t> spot_bytes;
  for (const VehicleSpot& s : spots)
    for (const std::uint16_t v : {s.flags, s.x, s.z}) put_half(spot_bytes, v);
  return {{kSpots, spot_bytes}, {kHeadings, halves({headings[0], headings[1], headings[2]})}};
}

Runs FlyingVehicleState::runs() const {
  constexpr std::uint16_t kKindMask = 0x1FFF, kAboard = 0x4000;
  // The mask keeps a large kind out of the aboard bit: kind 3 with someone aboard gives 0x4003.
  const auto flags = static_cast<std::uint16_t>((kind & kKindMask) | (aboard ? kAboard : 0));
  return {{kPlace, halves({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                           static_cast<std::uint16_t>(z), heading, flags})}};
}

}  // namespace qel_testkit::worldmap
