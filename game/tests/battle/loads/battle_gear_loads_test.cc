// Gear loads: a task per party slot in a gear whose two steps run in the battle frames' task
// list, reached through their dispatch rows; the files it reads by the gear's table entry and
// the member's variant, the image places in step-2 order, and the counters.
#include <algorithm>
#include <map>

#include "battle_loads_fixture.h"

namespace battle_loads_test {
namespace {

constexpr u32 kGearId = 160;            // in the pilot's record
constexpr u32 kFileVariant = 164 + 92;  // in the gear's record
constexpr u32 kRecordBytes = 8;         // a file list entry
constexpr u32 kGearTag = 4;

Bytes gear_file(u32 seed, std::size_t size) {
  return qel_testkit::disc::pattern(size, 0x600 + seed);
}

// Gear 0 with two variants, gear 1 with none, gear 2 with one.
kit::GearDirectory gears() {
  return kit::gear_directory({
      {gear_file(1, 1500), gear_file(2, 2500), {gear_file(3, 600), gear_file(4, 700)}},
      {gear_file(5, 900), gear_file(6, 1100), {}},
      {gear_file(7, 300), gear_file(8, 400), {gear_file(9, 500)}},
  });
}

class BattleGearLoads : public BattleLoads {
 protected:
  void SetUp() override {
    kit::BattleFiles files;
    files.gear_files = directory.files;
    files.member_files = {Bytes(8, 1)};
    boot(files);
    ASSERT_TRUE(kit::put_gear_tables(memory(), directory));
  }
  void put_member(u32 slot, u8 gear, u8 variant) {
    set_byte(kit::combatant_address(slot) + kGearId, gear);
    set_byte(kit::combatant_address(slot) + kFileVariant, variant);
  }
  struct Request {
    u32 file, block;
  };
  std::vector<Request> file_list(u32 list) {
    std::vector<Request> out;
    for (u32 k = 0; k < 4; ++k) {
      out.push_back({half(list + kRecordBytes * k), word(list + kRecordBytes * k + 4)});
      if (out.back().file == 0) break;
    }
    return out;
  }
  // Runs battle frames until that many gear objects were made.
  void run_loads(std::size_t objects) {
    set(kIdleFrames, 1);
    run_until([&] { return calls_of(kTagCreateObject).size() >= objects; }, 600);
    run_frames(2);
    set(kIdleFrames, 0);
    ASSERT_EQ(calls_of(kTagCreateObject).size(), objects);
  }
  Bytes file(u32 number) { return directory.files.at(number - 1); }

  kit::GearDirectory directory = gears();
};

// Files b + 1 and b + 2 always, b + 2 + v only for a variant from 1 to the gear's count; each in
// its own block of the gear's owner tag, the first and the variant from the heap's top.
TEST_F(BattleGearLoads, AGearsFilesFollowItsTableEntryAndTheMembersVariant) {
  command(kSelectDirectory, {44, 1});
  const u32 before = command(kSelectedDirectory);
  struct Case {
    u8 gear, variant;
    std::vector<u32> files;
  };
  const std::vector<Case> cases = {
      {0, 0, {1, 2}},    {0, 1, {1, 2, 3}}, {0, 2, {1, 2, 4}}, {0, 3, {1, 2}}, {1, 1, {5, 6}},
      {2, 1, {7, 8, 9}}, {2, 255, {7, 8}},  {200, 1, {1, 2}},  // past the table: a gear of base 0
                                                               // and no variants
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    put_member(1, c.gear, c.variant);
    command(kGearLoadStart, {1});
    run_loads(n + 1);
    const Call made = calls_of(kTagCreateObject).back();
    const auto list = file_list(made.args[4]);
    ASSERT_EQ(list.size(), c.files.size() + 1) << n;
    EXPECT_EQ(list.back().block, 0u) << n;
    for (std::size_t k = 0; k < c.files.size(); ++k) {
      EXPECT_EQ(list[k].file, c.files[k]) << n << " " << k;
      EXPECT_EQ(bytes(list[k].block, file(c.files[k]).size()), file(c.files[k])) << n << " " << k;
      EXPECT_EQ(tag_of(list[k].block), kGearTag) << n << " " << k;
    }
    EXPECT_GT(list[0].block, list[1].block) << n;
    if (c.files.size() == 3) {
      EXPECT_GT(list[2].block, list[1].block) << n;
    }
    EXPECT_EQ(command(kSelectedDirectory), before) << n;
    EXPECT_EQ(byte(kit::kGearFileReadCount), 0u) << n;
    set_half(kit::kGearImagePlacesTaken, 0);
  }
}

// Three at once: one gear's files at a time (a later load waits while an earlier one's files are
// still to be built), places 0, 1 and 2 in the order their second steps run, the objects and
// followers made, the flag set only when the last load ends, and the frame's tail then waits for
// the objects.
TEST_F(BattleGearLoads, ThreeLoadsTakeThePlacesInTurnAndTheFlagOnlyAtTheLast) {
  put_member(0, 0, 1);
  put_member(1, 1, 0);
  put_member(2, 2, 1);
  // The first load reads already when the other two start, ahead of it in the task list.
  set(kIdleFrames, 1);
  command(kGearLoadStart, {0});
  run_frames(1);
  ASSERT_EQ(byte(kit::kGearFileReadCount), 1u);
  for (const u32 slot : {1u, 2u}) command(kGearLoadStart, {slot});
  EXPECT_EQ(word(kit::kGearObjectLoadCount), 3u);
  run_loads(3);
  const auto made = calls_of(kTagCreateObject);
  const std::map<u32, std::vector<u32>> files_of_slot = {
      {0, {1, 2, 3}}, {1, {5, 6}}, {2, {7, 8, 9}}};
  std::vector<u32> slots;
  for (std::size_t k = 0; k < made.size(); ++k) {
    const u32 slot = made[k].args[0];
    slots.push_back(slot);
    EXPECT_EQ(made[k].args[1], static_cast<u32>(directory.image_places[2 * k])) << k;
    EXPECT_EQ(made[k].args[2], static_cast<u32>(directory.image_places[2 * k + 1])) << k;
    EXPECT_EQ(made[k].args[3], 448 + slot) << k;
    // Each object from its own gear's files, as the disc holds them.
    const auto list = file_list(made[k].args[4]);
    std::vector<u32> numbers;
    for (const Request& r : list) {
      if (r.file == 0) continue;
      numbers.push_back(r.file);
      EXPECT_EQ(bytes(r.block, file(r.file).size()), file(r.file)) << k;
    }
    EXPECT_EQ(numbers, files_of_slot.at(slot)) << k;
  }
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(slots, (std::vector<u32>{0, 1, 2}));
  EXPECT_EQ(calls_of(kTagFollower).size(), 3u);
  EXPECT_EQ(half(kit::kGearImagePlacesTaken), 7u);
  EXPECT_EQ(word(kit::kGearObjectLoadCount), 0u);
  const auto log = frame_log();
  u32 flagged = 0;
  for (const FrameEntry& f : log) {
    if (f.objects_loaded) {
      flagged += 1;
      EXPECT_EQ(f.load_count, 0u);
    }
  }
  EXPECT_EQ(flagged, 1u);
  EXPECT_EQ(byte(kit::kGearObjectsLoaded), 0u);  // the tail took it
  EXPECT_EQ(calls_of(kTagObjectsIdle).size(), 1u);
  // The reads of one load ended before the next load's began: the files' first sectors in order.
  std::vector<u32> order;
  for (const Call& c : made) {
    for (const Request& r : file_list(c.args[4])) {
      if (r.file != 0) order.push_back(disc->disc().sector_of(kit::kGearDirectory, r.file));
    }
  }
  (void)reads_of(kit::kGearDirectory, 1);
  std::vector<u32> delivered;
  for (const auto& d : trace) {
    if (std::find(order.begin(), order.end(), d.sector) != order.end())
      delivered.push_back(d.sector);
  }
  EXPECT_EQ(delivered, order);
}

// With all three places taken a fourth object uses place 0 and marks nothing more.
TEST_F(BattleGearLoads, AFourthObjectWhileAllPlacesAreTakenUsesPlace0) {
  put_member(2, 1, 0);
  set_half(kit::kGearImagePlacesTaken, 7);
  command(kGearLoadStart, {2});
  run_loads(1);
  const Call made = calls_of(kTagCreateObject).back();
  EXPECT_EQ(made.args[1], static_cast<u32>(directory.image_places[0]));
  EXPECT_EQ(made.args[2], static_cast<u32>(directory.image_places[1]));
  EXPECT_EQ(half(kit::kGearImagePlacesTaken), 7u);
}

}  // namespace
}  // namespace battle_loads_test
