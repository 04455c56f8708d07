// The path regions (inclusive bounds in unsigned whole units, earlier regions first, a
// destination's name apart, an empty table, a table with no end mark), the ferry's and
// airship's fixed regions, and the path and destination windows frame by frame over the
// logging window doubles, their names looked up in the kit's name table.
#include <string>

#include "tests/shared/host/gpu_picture.h"
#include "worldmap_paths_fixture.h"

namespace worldmap_paths_test {
namespace {

constexpr s16 kNone = -1;
constexpr u32 kNoRegion = 0xFFFFFFFF;

class PathRegions : public WorldmapPaths {
 protected:
  void SetUp() override {
    WorldmapPaths::SetUp();
    install_tables(kit::sample_path_tables());
    std::vector<std::string> names;
    for (u32 n = 0; n < 10; n++) names.push_back("Place " + std::to_string(n));
    name_bytes = kit::name_table(names);
    put(kNames, name_bytes);
    set(kNameTable, kNames);
  }
  void install_tables(const std::array<std::vector<kit::PathRegion>, 4>& tables) {
    put(kTables, kit::path_tables(kTables, tables));
    set(kPathTables, kTables);
  }
  u32 region(u32 table, u32 r) const { return word(kTables + 4 * table) + 16 * r; }

  struct Selection {
    u32 path;
    s16 name, destination;
    bool operator==(const Selection&) const = default;
  };
  Selection selection() const {
    return {word(kCurrentPath), shalf(kPathName), shalf(kDestinationName)};
  }
  // A position of whole units with a fraction the selection drops.
  Selection select(s32 x, s32 z, u32 table) {
    call(kSelectRegion, {vector_at(0, {x * kUnit + 2047, -5 * kUnit, z * kUnit + 4095}), table});
    return selection();
  }
  // The name table's text of entry n, where the lookup finds it with no translation active.
  u32 text_of(u32 n) const { return kNames + (name_bytes[4 + 2 * n] | name_bytes[5 + 2 * n] << 8); }

  std::vector<u8> name_bytes;
};

TEST_F(PathRegions, BoundsAreInclusiveOnBothEdges) {
  install_tables({{{{100, 200, 50, 10, 7, 1, 5, 0}}, {}, {}, {}}});
  struct Case {
    s32 x, z;
    bool inside;
  };
  const Case cases[] = {{100, 200, true},  {150, 210, true}, {125, 205, true}, {151, 210, false},
                        {150, 211, false}, {99, 200, false}, {100, 199, false}};
  for (const Case& c : cases) {
    const Selection s = select(c.x, c.z, 0);
    if (c.inside) {
      EXPECT_EQ(s, (Selection{region(0, 0), 5, kNone})) << c.x << "," << c.z;
    } else {
      EXPECT_EQ(s, (Selection{kNoRegion, kNone, kNone})) << c.x << "," << c.z;
    }
  }
}

TEST_F(PathRegions, PositionsAreUnsignedWholeUnits) {
  // A region across zero: a point at -10 units reads as 65,526 and misses it; one at 65,546
  // reads as 10 and lies in it.
  install_tables({{{{-50, -50, 100, 100, 7, 1, 4, 0}}, {}, {}, {}}});
  EXPECT_EQ(select(-10, 10, 0).path, kNoRegion);
  EXPECT_EQ(select(10, -10, 0).path, kNoRegion);
  EXPECT_EQ(select(65536 + 10, 10, 0), (Selection{region(0, 0), 4, kNone}));
}

TEST_F(PathRegions, EarlierRegionsWinAndEachKindSetsItsNames) {
  // Regions 0 and 1 of table 0 overlap at (130, 207); region 2 is looked up again by the main
  // loop but is a path here; region 3 is a destination.
  EXPECT_EQ(select(130, 207, 0), (Selection{region(0, 0), 5, kNone}));
  EXPECT_EQ(select(130, 250, 0), (Selection{region(0, 1), 6, kNone}));
  EXPECT_EQ(select(320, 320, 0), (Selection{region(0, 2), 7, kNone}));
  EXPECT_EQ(select(510, 110, 0), (Selection{kNoRegion, kNone, 9}));
  EXPECT_EQ(select(600, 600, 0), (Selection{kNoRegion, kNone, kNone}));
  // Table 1 for the ground vehicle, table 3 the looked-up places.
  EXPECT_EQ(select(320, 320, 1), (Selection{region(1, 0), 2, kNone}));
  EXPECT_EQ(select(320, 320, 3), (Selection{region(3, 0), 3, kNone}));
}

TEST_F(PathRegions, AnEmptyTableClearsEverySelection) {
  select(510, 110, 0);
  EXPECT_EQ(select(510, 110, 2), (Selection{kNoRegion, kNone, kNone}));
  select(130, 207, 0);
  EXPECT_EQ(select(130, 207, 2), (Selection{kNoRegion, kNone, kNone}));
}

TEST_F(PathRegions, ATableWithoutAnEndMarkStopsAtItsBound) {
  // 5,000 regions that never end, the last one under the point: it lies past the bound.
  std::vector<u8> regions(16 * 5000, 0);
  for (u32 r = 0; r < 5000; r++) regions[16 * r + 8] = 1;  // scene 1
  const u32 last = 16 * 4999;
  regions[last + 4] = 10, regions[last + 6] = 10, regions[last + 12] = 3;
  const u32 table = 0x80100000;
  put(table, regions);
  set(kTables, table);
  set(kPathTables, kTables);
  ASSERT_TRUE(qel_testkit::ends_within([&] { select(5, 5, 0); }));
  EXPECT_EQ(select(5, 5, 0), (Selection{kNoRegion, kNone, kNone}));
}

TEST_F(PathRegions, FixedRegionsFollowTheFerryAndTheAirship) {
  struct Case {
    u8 hit, actor;
    bool changes;
    u32 path;
    s16 name;
  };
  const Case cases[] = {{1, 15, true, kit::MapOverlayData::kFixedRegions, 21},
                        {2, 16, true, kit::MapOverlayData::kFixedRegions + 16, 22},
                        {1, 17, false, 0, 0},
                        {0, 15, false, 0, 0}};
  for (const Case& c : cases) {
    const Selection before = select(130, 250, 0);
    set_half(kDestinationName, 9);
    memory[kCylinderHit] = c.hit;
    memory[kCylinderHitActor] = c.actor;
    call(kSelectActorRegion);
    if (c.changes) {
      EXPECT_EQ(selection(), (Selection{c.path, c.name, 9})) << int(c.actor);
    } else {
      EXPECT_EQ(selection(), (Selection{before.path, before.name, 9})) << int(c.actor);
    }
  }
}

// The windows: what a frame's update logs, its phase and the name it holds.
struct Frame {
  s16 name;
  std::vector<u32> calls;  // tags in order; a queue names the frame's name
  s16 phase;
  bool panel;
};

class NameWindows : public PathRegions {
 protected:
  u32 record(u32 slot) const { return kSlots + 128 * slot; }
  s16 phase(u32 slot) const { return shalf(record(slot) + 32); }
  s32 shown(u32 slot) const { return sword(record(slot) + 80); }

  // Runs the frames through the window's update; every frame ends with its draw.
  void run(u32 update, u32 slot, u32 window, u32 name_global, const std::vector<Frame>& frames) {
    for (std::size_t f = 0; f < frames.size(); f++) {
      const Frame& fr = frames[f];
      set_half(name_global, static_cast<u16>(fr.name));
      clear_log();
      clear_ot();
      const u32 buffer = f % 2;
      set(kBufferIndex, buffer);
      set(kCurrentBuffer, kDisplayBuffers + 120 * buffer);
      EXPECT_EQ(call(update, {slot}), 1u);
      std::vector<Logged> expected;
      for (const u32 tag : fr.calls) {
        if (tag == kQueueCalled) {
          expected.push_back({tag, window, text_of(static_cast<u32>(fr.name)), 0});
        } else {
          expected.push_back({tag, window, 0, 0});
        }
      }
      expected.push_back({kDrawCalled, window, kOt + 0x1000 * buffer, buffer});
      EXPECT_EQ(log(), expected) << "frame " << f;
      EXPECT_EQ(phase(slot), fr.phase) << "frame " << f;
      if (fr.phase == 1) {
        EXPECT_EQ(shown(slot), fr.name) << "frame " << f;
      }
      const std::vector<u32> head = linked(0, buffer);
      if (fr.panel) {
        EXPECT_EQ(head, std::vector<u32>{kDestinationPanel + 40 * buffer}) << "frame " << f;
      } else {
        EXPECT_TRUE(head.empty()) << "frame " << f;
      }
    }
  }
};

TEST_F(NameWindows, ThePathWindowOpensOneLineWithoutItsOwnFrame) {
  set_half(kPathName, 3);
  set_half(kPathWindow + 16, 0x0100);
  EXPECT_EQ(call(kPathWindowOpen), 1u);
  EXPECT_EQ(shalf(kPathName), kNone);
  EXPECT_EQ(log(), (std::vector<Logged>{{kOpenCalled, kPathWindow, 960u << 16 | 384,
                                         160u << 24 | 120u << 16 | 32u << 8 | 1},
                                        {kResetCalled, kPathWindow, 0, 0}}));
  EXPECT_EQ(memory[kPathWindow + 104], 8);
  EXPECT_EQ(half(kPathWindow + 16), 0x0102);
}

TEST_F(NameWindows, ThePathWindowFollowsTheName) {
  call(kPathWindowOpen);
  run(kPathWindowUpdate, 12, kPathWindow, kPathName,
      {{kNone, {}, 0, false},
       {5, {kResetCalled, kQueueCalled}, 1, false},
       {5, {}, 1, false},
       {7, {kResetCalled, kQueueCalled}, 1, false},
       {kNone, {kResetCalled}, 0, false},
       {kNone, {}, 0, false},
       {2, {kResetCalled, kQueueCalled}, 1, false}});
}

TEST_F(NameWindows, TheDestinationWindowOpensFourLinesOverItsPanel) {
  set_half(kDestinationName, 3);
  EXPECT_EQ(call(kDestinationOpen), 1u);
  EXPECT_EQ(shalf(kDestinationName), kNone);
  EXPECT_EQ(log(), (std::vector<Logged>{{kOpenCalled, kDestinationWindow, 960u << 16 | 397,
                                         160u << 24 | 120u << 16 | 32u << 8 | 4},
                                        {kResetCalled, kDestinationWindow, 0, 0}}));
  EXPECT_EQ(memory[kDestinationWindow + 104], 8);
  EXPECT_EQ(half(kDestinationWindow + 16) & 2, 2);
  using namespace gpu_picture::words;
  const u32 q = kDestinationPanel;
  EXPECT_EQ(memory[q + 3], 9);
  EXPECT_EQ(word(q + 4), rgb(128, 128, 128) | 0x2Eu << 24);
  EXPECT_EQ(word(q + 8), xy(152, 112));
  EXPECT_EQ(word(q + 16), xy(296, 112));
  EXPECT_EQ(word(q + 24), xy(152, 180));
  EXPECT_EQ(word(q + 32), xy(296, 180));
  EXPECT_EQ(word(q + 12), uv(128, 0, clut_word(304, 484)));
  EXPECT_EQ(word(q + 20), uv(255, 0, page_word(0, 0, 896, 256)));
  EXPECT_EQ(half(q + 28), uv(128, 63));
  EXPECT_EQ(half(q + 36), uv(255, 63));
  EXPECT_EQ(0, std::memcmp(memory + q + 4, memory + q + 44, 36));
  EXPECT_EQ(memory[q + 43], 9);
}

TEST_F(NameWindows, NoDestinationNeverShowsThePanel) {
  call(kDestinationOpen);
  run(kDestinationUpdate, 13, kDestinationWindow, kDestinationName,
      {{kNone, {}, 0, false}, {kNone, {}, 0, false}, {kNone, {}, 0, false}});
}

TEST_F(NameWindows, OneDestinationStraightIntoAnotherQueuesEachOnce) {
  call(kDestinationOpen);
  run(kDestinationUpdate, 13, kDestinationWindow, kDestinationName,
      {{4, {kResetCalled, kQueueCalled}, 1, true},
       {4, {}, 1, true},
       {4, {}, 1, true},
       {8, {kResetCalled, kQueueCalled}, 1, true},
       {8, {}, 1, true},
       {kNone, {kResetCalled}, 0, false}});
}

TEST_F(NameWindows, AnUnknownPhaseOnlyDraws) {
  call(kDestinationOpen);
  set_half(record(13) + 32, 5);
  set_half(kDestinationName, 4);
  clear_log();
  call(kDestinationUpdate, {13});
  EXPECT_EQ(log(), (std::vector<Logged>{{kDrawCalled, kDestinationWindow, kOt, 0}}));
  EXPECT_TRUE(linked(0).empty());
}

}  // namespace
}  // namespace worldmap_paths_test
