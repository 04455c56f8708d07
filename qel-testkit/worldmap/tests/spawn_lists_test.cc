/*
 * Checks the actor spawn lists of the open map and of the areas, by meaning and by layout. The
 * first test turns the start and update addresses of an entry into routine names through the
 * dispatch map and compares them with the names wanted for that slot. The second reads the lists
 * back from runs(), where the open map's list comes first, the area lists follow in order and the
 * pointer table is last.
 */
#include "qel_testkit/worldmap/spawn_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dispatch_map_reader.h"

namespace qel_testkit::worldmap {
namespace spawn_lists_test {
namespace {

using qel_dispatch_test::Candidate;

// What an entry's routine is to the actor slots' dispatcher: the routine its row calls, or the
// answer of a row that answers in place.
std::string routine_at(const qel_dispatch_test::DispatchMap& map, std::uint32_t address) {
  const auto* row = map.find(1, address);
  // An address without a row, or with several candidates, gives "none", so an ambiguous entry
  // shows up as a mismatch instead of passing on its first candidate.
  if (row == nullptr || row->candidates.size() != 1) return "none";
  const Candidate& c = row->candidates[0];
  // Answers are turned into text such as "answer 3" so that they compare in the same way as
  // routine names.
  if (c.action == Candidate::Action::Answer) return "answer " + std::to_string(c.answer);
  return c.action == Candidate::Action::Call ? c.routine : "other";
}

// The texts routine_at should give for the two addresses of one entry.
struct Named {
  std::string start, update;
};

TEST(SpawnLists, EveryEntryNamesItsActorsRoutinesInSlotOrder) {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_WORLDMAP_TEST_DISPATCH_MAP,
                                                  QEL_WORLDMAP_TEST_STUB_NAMES,
                                                  QEL_WORLDMAP_TEST_DIGEST_GROUPS);
  // The checks below dereference the map, so a failed read has to stop the test here.
  ASSERT_TRUE(map) << map.error();
  const Named idle{"answer 3", "answer 3"};
  const Named fade{"worldmap_screen_fade_start", "worldmap_screen_fade_update"};
  const Named ferry{"worldmap_ferry_start", "worldmap_ferry_update"};
  const Named airship{"worldmap_airship_start", "worldmap_airship_update"};
  const Named pair{"worldmap_area_rolling_pair_start", "worldmap_area_rolling_pair_update"};
  const Named object69{"worldmap_object69_start", "worldmap_object69_update"};
  // Position in this list is the slot number: the leader is in slot 1, slots 4 to 8 are idle, and
  // the frame routine closes the list in slot 14. Moving a line therefore changes which slot is
  // expected to hold the actor.
  const std::vector<Named> open_map = {
      fade,
      {"worldmap_leader_start", "worldmap_leader_update"},
      {"worldmap_second_member_start", "worldmap_follower_update"},
      {"worldmap_third_member_start", "worldmap_follower_update"},
      idle,
      idle,
      idle,
      idle,
      idle,
      {"worldmap_camera_follow_start", "worldmap_camera_follow_update"},
      {"worldmap_camera_orbit_start", "worldmap_camera_orbit_update"},
      {"worldmap_view_center_start", "worldmap_view_center_update"},
      {"worldmap_path_window_open", "worldmap_path_window_update"},
      {"worldmap_destination_window_open", "worldmap_destination_window_update"},
      {"answer 1", "worldmap_open_map_frame_update"}};
  // From slot 15: the slots the open map's resume re-kinds hold these actors.
  const std::vector<Named> areas[9] = {{},
                                       {},
                                       {},
                                       {ferry, airship},
                                       {ferry, airship, pair, idle, object69},
                                       {ferry, airship, pair},
                                       {ferry, airship, pair},
                                       {ferry, airship, pair},
                                       {idle, idle, pair}};
  const auto check = [&](const std::vector<SpawnEntry>& got, const std::vector<Named>& want,
                         const std::string& what) {
    // A fatal failure leaves just this lambda, so a list of the wrong length is not indexed while
    // the remaining lists are still checked.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(routine_at(*map, got[k].start), want[k].start) << what << " entry " << k;
      EXPECT_EQ(routine_at(*map, got[k].update), want[k].update) << what << " entry " << k;
    }
  };
  const SpawnLists& l = spawn_lists();
  check(l.open_map, open_map, "open map");
  for (std::uint32_t a = 0; a < SpawnLists::kAreas; ++a)
    check(l.areas[a], areas[a], "area " + std::to_string(a));
}

// The lists end with an empty entry, fit their places, and the table points at each.
TEST(SpawnLists, RunsHoldEachListWithItsEndWhereTheTablePoints) {
  const SpawnLists& l = spawn_lists();
  const auto runs = l.runs();
  // One run for the open map, one for each area, and one for the table of pointers.
  ASSERT_EQ(runs.size(), 2 + SpawnLists::kAreas);
  const auto word = [](const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    // Copying the bytes lets a word be read at any offset without regard to alignment.
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  const auto expect_list = [&](const std::pair<std::uint32_t, std::vector<std::uint8_t>>& run,
                               const std::vector<SpawnEntry>& entries) {
    // Entries take 8 bytes, start then update, with one more entry for the end. An area with no
    // actors still fills 8 bytes, and its pointer leads to that end entry.
    ASSERT_EQ(run.second.size(), 8 * (entries.size() + 1));
    for (std::size_t k = 0; k < entries.size(); ++k) {
      EXPECT_EQ(word(run.second, 8 * k), entries[k].start);
      EXPECT_EQ(word(run.second, 8 * k + 4), entries[k].update);
    }
    EXPECT_EQ(word(run.second, 8 * entries.size()), 0u);
  };
  EXPECT_EQ(runs[0].first, SpawnLists::kOpenMapList);
  // The place has room for 16 entries, which the 15 actors and the end entry fill exactly: 15 * 8
  // + 8 = 128 bytes.
  EXPECT_LE(runs[0].second.size(), 16u * 8);
  expect_list(runs[0], l.open_map);
  const auto& table = runs.back();
  EXPECT_EQ(table.first, SpawnLists::kAreaListTable);
  ASSERT_EQ(table.second.size(), 4u * SpawnLists::kAreas);
  for (std::uint32_t a = 0; a < SpawnLists::kAreas; ++a) {
    const auto& run = runs[1 + a];
    // Area a's list is run a + 1, because the open map's list is run 0; word a of the table must
    // hold that run's address.
    EXPECT_EQ(word(table.second, 4 * a), run.first) << a;
    // The area lists begin past the whole 128-byte place of the open map's list, however much of
    // it is used.
    EXPECT_GE(run.first, SpawnLists::kOpenMapList + 16 * 8) << a;
    EXPECT_LE(run.first + run.second.size(), SpawnLists::kAreaListsEnd) << a;
    if (a > 0) {
      // Because of the shift by one, runs[a] is the list of the area before. For area 3 that is
      // run 3, which belongs to area 2, so the lists must rise in address without overlapping.
      EXPECT_GE(run.first, runs[a].first + runs[a].second.size()) << a;
    }
    expect_list(run, l.areas[a]);
  }
}

}  // namespace
}  // namespace spawn_lists_test
}  // namespace qel_testkit::worldmap
