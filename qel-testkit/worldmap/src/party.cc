#include "qel_testkit/worldmap/party.h"

namespace qel_testkit::worldmap {

namespace {

constexpr std::uint32_t kGameData = 0x8006D634;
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

}  // namespace

std::vector<std::uint8_t> encounter_data(std::uint8_t zone, const std::vector<WeightRow>& rows) {
  std::vector<std::uint8_t> out(kEncounterSetBytes);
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
    if (members[k] < 11)
      out.push_back({kCharacterGears + kCharacterBytes * members[k], {gears[k]}});
  }
  return out;
}

}  // namespace qel_testkit::worldmap
