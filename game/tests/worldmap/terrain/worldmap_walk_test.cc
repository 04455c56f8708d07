// The terrain block grid beside its host model over a seeded walk of 10,000 camera moves
// (straight, diagonal, free, small, and landing exactly on block edges) in areas of 1 x 1 to
// 20 x 10 blocks, one leg in host-file mode: after every move the two agree on the crossed
// edges, origin, window cell, grid, previous grid, held blocks and the request list, whose
// entries name each block's file position and buffer in the stream's sorted order.
#include <random>
#include <set>
#include <sstream>

#include "tests/shared/host/heap_blocks.h"
#include "worldmap_grid_model.h"
#include "worldmap_terrain_fixture.h"

namespace worldmap_terrain_test {
namespace worldmap_walk_test {
namespace {

constexpr s32 kSpan = L::kBlockSpan;
constexpr u32 kRowFile = 9, kColumnFile = 10;
constexpr s32 kRowSector = 3000, kColumnSector = 9000;
constexpr u32 kResetEvery = 400;

struct Leg {
  s32 blocks_x, blocks_z;
  u32 moves;
  bool host;
};

class WorldmapWalk : public WorldmapTerrainTest {
 protected:
  void set_area(const Leg& leg) {
    start_stream(leg.host);
    set(L::kAreaBlocksX, static_cast<u32>(leg.blocks_x));
    set(L::kAreaBlocksZ, static_cast<u32>(leg.blocks_z));
    set(L::kRowFile, kRowFile);
    set(L::kColumnFile, kColumnFile);
    set(kFileSectors + 4 * kRowFile, kRowSector);
    set(kFileSectors + 4 * kColumnFile, kColumnSector);
  }

  // The request list the model expects, with the module's buffers, sorted as the stream sorts.
  std::vector<DiscEntry> disc_entries(const std::vector<ModelRequest>& requests) const {
    std::vector<DiscEntry> out;
    for (const ModelRequest& r : requests) {
      out.push_back(
          {(r.column_file ? kColumnSector : kRowSector) + r.position, 1808, block_buffer(r.block)});
    }
    std::ranges::stable_sort(out, {}, &DiscEntry::sector);
    return out;
  }
  std::vector<HostEntry> host_entries(const std::vector<ModelRequest>& requests) const {
    std::vector<HostEntry> out;
    for (const ModelRequest& r : requests) {
      out.push_back({kPcNames + 64 * (r.column_file ? kColumnFile : kRowFile), 2048 * r.position,
                     1808, block_buffer(r.block)});
    }
    std::ranges::stable_sort(out, {}, &HostEntry::offset);
    return out;
  }

  // The next queued list agrees with the model's, then the reader has done with it.
  std::string take_list(const std::vector<ModelRequest>& requests, bool host) {
    const u32 slot = word(L::kReadSlot);
    std::ostringstream why;
    if (host) {
      if (host_list(slot) != host_entries(requests)) why << "host list differs";
      set(L::kHostLists + 4 * slot, 0);
    } else {
      if (disc_list(slot) != disc_entries(requests)) why << "disc list differs";
      set(L::kDiscLists + 4 * slot, 0);
    }
    set(L::kReadSlot, (slot + 1) & 15);
    return why.str();
  }

  std::set<s32> held() const {
    std::set<s32> out;
    for (s32 n = 0; n < 256; ++n) {
      if (block_buffer(n) != 0) out.insert(n);
    }
    return out;
  }

  // What differs between the module and the model after a move; empty when they agree.
  std::string differences(const GridModel& model, const GridModel::Move& m, u32 crossed,
                          bool host) {
    std::ostringstream why;
    if (crossed != static_cast<u32>(m.crossed))
      why << "crossed " << crossed << " not " << m.crossed << "; ";
    if (sword(L::kTerrainOrigin) != model.origin_x() ||
        sword(L::kTerrainOrigin + 8) != model.origin_z()) {
      why << "origin; ";
    }
    if (shalf(L::kCameraBlockCell) != model.window_x() ||
        shalf(L::kCameraBlockCell + 4) != model.window_z()) {
      why << "window cell; ";
    }
    if (grid(L::kTerrainGrid) != model.grid()) why << "grid; ";
    if (m.crossed != 0 && grid(L::kPreviousGrid) != m.before) why << "previous grid; ";
    if (held() != model.held()) why << "held blocks; ";
    const u32 queued = call(kCountQueued);
    if (queued != (m.requests.empty() ? 0u : 1u)) why << queued << " lists queued; ";
    if (queued == 1) why << take_list(m.requests, host);
    return why.str();
  }

  std::string reset(GridModel& model, std::mt19937& rng, const Leg& leg) {
    const s32 x = static_cast<s32>(rng() % static_cast<u32>(leg.blocks_x * kSpan));
    const s32 z = static_cast<s32>(rng() % static_cast<u32>(leg.blocks_z * kSpan));
    set_vector(L::kPlayerPosition, x, 0, z);
    set_vector(kCamera, x, 0, z);
    call(kResetAt);
    const auto lists = model.reset(x, z);
    std::ostringstream why;
    if (grid(L::kTerrainGrid) != model.grid()) why << "reset grid; ";
    if (held() != model.held()) why << "reset held; ";
    if (leg.host) {
      std::vector<ModelRequest> all = lists[0];
      all.insert(all.end(), lists[1].begin(), lists[1].end());
      why << take_list(all, true);
    } else {
      // An empty list is not queued.
      for (const auto& list : lists) {
        if (!list.empty()) why << take_list(list, false);
      }
    }
    if (call(kCountQueued) != 0) why << "reset lists left; ";
    return why.str();
  }
};

// A move of less than a block on each axis.
std::pair<s32, s32> next_move(std::mt19937& rng, const GridModel& model) {
  const auto span = [&] { return static_cast<s32>(1 + rng() % static_cast<u32>(kSpan)); };
  const auto sign = [&] { return rng() % 2 ? 1 : -1; };
  // To land the origin exactly on a block edge or the centre block's corner.
  const auto onto = [&](s32 origin) {
    const s32 targets[3] = {-kSpan, 0, kSpan};
    return std::clamp(targets[rng() % 3] - origin, -kSpan, kSpan);
  };
  switch (rng() % 6) {
    case 0:
      return {sign() * span(), 0};
    case 1:
      return {0, sign() * span()};
    case 2: {
      const s32 d = span();
      return {sign() * d, sign() * d};
    }
    case 3:
      return {sign() * span(), sign() * span()};
    case 4:
      return {onto(model.origin_x()), rng() % 2 ? onto(model.origin_z()) : 0};
    default:
      return {static_cast<s32>(rng() % 8193) - 4096, static_cast<s32>(rng() % 8193) - 4096};
  }
}

TEST_F(WorldmapWalk, TheModuleAgreesWithTheModelAfterEachOf10000Moves) {
  const Leg legs[] = {{1, 1, 1500, false},   {2, 3, 1500, false},   {9, 9, 1500, false},
                      {10, 10, 1500, false}, {16, 16, 1500, false}, {20, 10, 1500, false},
                      {20, 10, 1000, true}};
  std::mt19937 rng(137);
  u32 total = 0, crossings = 0, diagonals = 0, on_edges = 0;
  for (const Leg& leg : legs) {
    set_area(leg);
    auto ram = module.memory();
    const std::size_t heap_before = heap_test::used_blocks(ram).size();
    GridModel model(leg.blocks_x, leg.blocks_z);
    for (u32 n = 0; n < leg.moves; ++n, ++total) {
      if (n % kResetEvery == 0) {
        if (n > 0) call(kFreeBlocks);
        const std::string why = reset(model, rng, leg);
        ASSERT_TRUE(why.empty()) << leg.blocks_x << "x" << leg.blocks_z << " reset before move "
                                 << n << ": " << why;
      }
      const auto [dx, dz] = next_move(rng, model);
      const u32 crossed = call(kMove, static_cast<u32>(dx), static_cast<u32>(dz));
      const GridModel::Move m = model.move(dx, dz);
      crossings += m.crossed != 0;
      diagonals += (m.crossed & 3) != 0 && (m.crossed & 12) != 0;
      on_edges += std::abs(model.origin_x()) == kSpan || std::abs(model.origin_z()) == kSpan;
      const std::string why = differences(model, m, crossed, leg.host);
      ASSERT_TRUE(why.empty()) << leg.blocks_x << "x" << leg.blocks_z << " move " << n << " (" << dx
                               << ", " << dz << "): " << why;
    }
    // Every buffer the walk took is distinct and goes back to the heap at the end.
    std::set<u32> buffers;
    for (const s32 b : model.held()) buffers.insert(block_buffer(b));
    EXPECT_EQ(buffers.size(), model.held().size());
    call(kFreeBlocks);
    EXPECT_EQ(heap_test::used_blocks(ram).size(), heap_before)
        << leg.blocks_x << "x" << leg.blocks_z;
  }
  EXPECT_EQ(total, 10000u);
  // The walk crosses edges often, diagonally too, and stops exactly on them.
  EXPECT_GT(crossings, 2000u);
  EXPECT_GT(diagonals, 150u);
  EXPECT_GT(on_edges, 300u);
}

}  // namespace
}  // namespace worldmap_walk_test
}  // namespace worldmap_terrain_test
