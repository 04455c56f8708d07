#pragma once

// The free-roaming map's spawn lists, overlay data: the open-map list that fills slots 0 to 14
// (the screen fade, the leader and both members, the follow and orbit cameras, the view centre,
// the path and destination windows and the frame drawer, at their routines' rows of this build's
// dispatch map; the ground vehicles, the flying vehicle and its rotors not built yet, so idle
// entries hold their slots), and the per-area lists from slot 15 (the ferry, the airship, the
// rolling pair and object 69 where the areas hold them, idle entries keeping the slot numbers
// the open map's resume re-kinds). The retail lists are disc data; where the per-area lists lie
// is the kit's own choice, in the free overlay data after the open-map list.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

struct SpawnEntry {
  std::uint32_t start = 0;  // 0 ends a list
  std::uint32_t update = 0;
  bool operator==(const SpawnEntry&) const = default;
};

struct SpawnLists {
  static constexpr std::uint32_t kOpenMapList =
      game_globals::worldmap_open_map_actors;  // ActorSpawn[16]
  static constexpr std::uint32_t kAreaListTable =
      game_globals::worldmap_area_actor_lists;               // ActorSpawn*[9]
  static constexpr std::uint32_t kAreaListsAt = 0x80099F10;  // the kit's lists, in order
  static constexpr std::uint32_t kAreaListsEnd = game_globals::worldmap_area_actor_lists;
  static constexpr std::uint32_t kAreas = 9;
  // A start routine that leaves its slot idle at once (the row answering 3).
  static constexpr std::uint32_t kIdle = 0x8007A568;

  std::vector<SpawnEntry> open_map;                   // without its end entry
  std::array<std::vector<SpawnEntry>, kAreas> areas;  // each without its end entry

  // Every list with its end entry and the area lists' table, by console address.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> runs() const;
};

const SpawnLists& spawn_lists();

}  // namespace qel_testkit::worldmap
