#include "qel_testkit/worldmap/spawn_lists.h"

namespace qel_testkit::worldmap {

namespace {

constexpr SpawnEntry kIdleEntry{SpawnLists::kIdle, SpawnLists::kIdle};
constexpr SpawnEntry kFerry{0x80087C6C, 0x80087FD0};
constexpr SpawnEntry kAirship{0x80088570, 0x80088720};
constexpr SpawnEntry kRollingPair{0x800879A8, 0x80087A8C};
constexpr SpawnEntry kObject69{0x80088B40, 0x80088D00};

SpawnLists make_lists() {
  SpawnLists l;
  l.open_map = {
      {0x800923A8, 0x800925A0},  // 0 the screen fade
      {0x8008A2C8, 0x8008A72C},  // 1 the leader
      {0x8008B2BC, 0x8008B644},  // 2 the second member
      {0x8008BB40, 0x8008B644},  // 3 the third member
      kIdleEntry,
      kIdleEntry,
      kIdleEntry,  // 4 to 6 the ground vehicles
      kIdleEntry,
      kIdleEntry,                // 7 the flying vehicle, 8 its rotors
      {0x80091430, 0x800914D0},  // 9 the follow camera
      {0x80091B54, 0x80091C18},  // 10 the orbit camera
      {0x80092234, 0x800922AC},  // 11 the view centre
      {0x80092BE4, 0x80092C70},  // 12 the path window
      {0x80092DF8, 0x80092FD8},  // 13 the destination window
      {0x80071A50, 0x80071A58},  // 14 the frame drawer, from the frame after its start
  };
  l.areas[3] = {kFerry, kAirship};
  l.areas[4] = {kFerry, kAirship, kRollingPair, kIdleEntry, kObject69};
  for (std::uint32_t a = 5; a <= 7; ++a) l.areas[a] = {kFerry, kAirship, kRollingPair};
  l.areas[8] = {kIdleEntry, kIdleEntry, kRollingPair};
  return l;
}

void put(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

std::vector<std::uint8_t> list_bytes(const std::vector<SpawnEntry>& entries) {
  std::vector<std::uint8_t> out;
  for (const SpawnEntry& e : entries) {
    put(out, e.start);
    put(out, e.update);
  }
  put(out, 0);
  put(out, 0);
  return out;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> SpawnLists::runs() const {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> out;
  out.emplace_back(kOpenMapList, list_bytes(open_map));
  std::vector<std::uint8_t> table;
  std::uint32_t at = kAreaListsAt;
  for (const auto& list : areas) {
    put(table, at);
    auto bytes = list_bytes(list);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    out.emplace_back(at, std::move(bytes));
    at += size;
  }
  out.emplace_back(kAreaListTable, std::move(table));
  return out;
}

const SpawnLists& spawn_lists() {
  static const SpawnLists lists = make_lists();
  return lists;
}

}  // namespace qel_testkit::worldmap
