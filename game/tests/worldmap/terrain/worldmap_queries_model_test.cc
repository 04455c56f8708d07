// The terrain queries and the move probe beside their host model on 100,000 seeded points and
// moves over a kit area of 4 x 3 blocks with every shape, both splits, every flip, a water band,
// a ramp and a cliff: points anywhere, on and beside cell, block and area edges, moves in every
// direction (along the axes and exactly through cell corners too), short and up to a cell long,
// in every movement mode, across the wrap seam.
#include "worldmap_queries_model.h"

#include <random>
#include <sstream>

#include "qel_testkit/worldmap/world.h"
#include "system/global_addresses.h"
#include "worldmap_queries_fixture.h"

namespace worldmap_queries_test {
namespace worldmap_queries_model_test {
namespace {

using s64 = std::int64_t;
constexpr u32 kPoints = 100000;
constexpr s32 kPhaseX = 1344, kPhaseZ = 1024 + 200;

const char* kArea = R"({"areas": [{"file": 200, "blocks_x": 4, "blocks_z": 3, "terrain": {
  "height": 3,
  "regions": [
    {"x": 0, "z": 0, "width": 64, "depth": 48, "height_noise": {"seed": 138, "amplitude": 6},
     "shape": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15],
     "front_layer": [0, 1, 2, 3, 4, 5, 6], "back_layer": [7, 3, 0, 5, 1], "split": [0, 1, 1],
     "texture_flip": [0, 1, 2, 3], "encounter_set": [0, 5, 9]},
    {"x": 0, "z": 20, "width": 64, "depth": 6, "water": 1, "height": -4},
    {"x": 10, "z": 30, "width": 20, "depth": 10, "height_step": [2, 1]},
    {"x": 60, "z": 40, "width": 8, "depth": 12, "height": [100, -100, 60, -20, 127, -128]}
  ]}}]})";

class WorldmapQueriesModel : public WorldmapQueriesTest {
 protected:
  void SetUp() override {
    WorldmapQueriesTest::SetUp();
    auto world = kit::read_world(kArea);
    ASSERT_TRUE(world) << world.error();
    world_ = std::move(*world);
    place(terrain());
    set(L::kWavePhaseX, u(kPhaseX));
    set(L::kWavePhaseZ, u(kPhaseZ));
  }
  const kit::Terrain& terrain() const { return world_.areas[0].terrain; }

  // The normaliser's table entry as the console's memory holds it.
  s32 inverse_root(s32 index) const {
    return shalf(game_globals::system_inverse_root_table + 2 * static_cast<u32>(index));
  }

  kit::World world_;
};

// A point anywhere, or within a few units of a cell, block or area edge (x, z or both).
s32 coordinate(std::mt19937& rng, s32 extent) {
  const auto r = [&](u32 n) { return static_cast<s32>(rng() % n); };
  switch (rng() % 4) {
    case 0: {
      const s32 edge = r(static_cast<u32>(extent / kCell) + 1) * kCell;
      return std::clamp(edge + r(8 * kUnit) - 4 * kUnit, 0, extent - 1);
    }
    case 1: {
      const s32 edge = r(static_cast<u32>(extent / (16 * kCell)) + 1) * 16 * kCell;
      return std::clamp(edge + r(4 * kUnit) - 2 * kUnit, 0, extent - 1);
    }
    default:
      return r(static_cast<u32>(extent));
  }
}

// A direction at any angle, along an axis, or with exact 1:1 and 2:1 slopes (moves that can
// pass exactly through a cell corner).
Vec direction(std::mt19937& rng) {
  const u32 kind = rng() % 8;
  const s32 sx = rng() % 2 ? 1 : -1, sz = rng() % 2 ? 1 : -1;
  switch (kind) {
    case 0:
      return {sx * kOne, 0, 0};
    case 1:
      return {0, 0, sz * kOne};
    case 2:
      return {sx * 2896, 0, sz * 2896};
    case 3:
      return {sx * 3664, 0, sz * 1832};
    default: {
      const unsigned a = rng() % 4096;
      return {qel_testkit::geometry_tables::sine(a), 0, qel_testkit::geometry_tables::cosine(a)};
    }
  }
}

TEST_F(WorldmapQueriesModel, TheQueriesAndTheProbeAgreeWithTheModelOn100000Points) {
  const QueryModel model(
      terrain(), [this](s32 i) { return inverse_root(i); }, kPhaseX, kPhaseZ);
  std::mt19937 rng(138);
  struct Counts {
    u32 open = 0, slope = 0, x_blocks = 0, z_blocks = 0, closed_first = 0, dot_zero = 0, seam = 0;
    u32 layers[8] = {};
  } counts;
  std::vector<QueryInput> inputs(kBatch);
  for (u32 done = 0; done < kPoints; done += kBatch) {
    for (QueryInput& in : inputs) {
      in = {};
      in.position[0] = coordinate(rng, model.extent_x());
      in.position[1] = static_cast<s32>(rng());
      in.position[2] = coordinate(rng, model.extent_z());
      const Vec d = direction(rng);
      in.direction[0] = d[0];
      in.direction[1] = static_cast<s32>(rng());
      in.direction[2] = d[2];
      in.step = rng() % 4 == 0 ? static_cast<s32>(rng() % (127 * kUnit))
                               : static_cast<s32>(rng() % (24 * kUnit));
      in.mode = static_cast<s32>(rng() % 8);
    }
    std::memcpy(memory + kQueryInputs, inputs.data(), sizeof(QueryInput) * kBatch);
    call(kQueryBatch, kBatch, kQueryInputs, kQueryOutputs);
    for (u32 k = 0; k < kBatch; ++k) {
      const QueryInput& in = inputs[k];
      QueryOutput out;
      std::memcpy(&out, memory + kQueryOutputs + sizeof(QueryOutput) * k, sizeof out);
      const s32 x = in.position[0], z = in.position[2];
      std::ostringstream why;
      if (out.cell != model.cell_address(x, z, kBlocks, kit::kBlockBytes)) why << "cell; ";
      if (out.attribute != model.attribute(x, z)) why << "attribute; ";
      if (out.layer != model.layer(x, z)) why << "layer " << out.layer << "; ";
      if (out.height != model.height(x, z))
        why << "height " << out.height << " not " << model.height(x, z) << "; ";
      const V3 n = model.normal(x, z);
      if (V3{out.normal[0], out.normal[1], out.normal[2]} != n) why << "normal; ";
      if (out.wave != model.wave(x, z))
        why << "wave " << out.wave << " not " << model.wave(x, z) << "; ";
      const auto p =
          model.probe({x, in.position[1], z}, {in.direction[0], in.direction[1], in.direction[2]},
                      in.step, in.mode);
      if (out.probe != p.result) why << "probe " << out.probe << "; ";
      const s32 slide_y = p.slide_y_written ? p.slide.y : static_cast<s32>(kSlideSentinel);
      const V3 slide = p.slide_written ? V3{p.slide.x, slide_y, p.slide.z}
                                       : V3{static_cast<s32>(kSlideSentinel), slide_y,
                                            static_cast<s32>(kSlideSentinel)};
      if (V3{out.slide[0], out.slide[1], out.slide[2]} != slide) {
        why << "slide (" << out.slide[0] << ", " << out.slide[1] << ", " << out.slide[2]
            << ") not (" << slide.x << ", " << slide.y << ", " << slide.z << "); ";
      }
      if (V3{out.target[0], out.target[1], out.target[2]} !=
          V3{p.target.x, static_cast<s32>(kTargetYSentinel), p.target.z}) {
        why << "target; ";
      }
      const V3 blocking =
          p.blocking_written
              ? V3{p.blocking.x, static_cast<s32>(kFirstYSentinel), p.blocking.z}
              : V3{static_cast<s32>(kBlockingSentinel), static_cast<s32>(kBlockingSentinel),
                   static_cast<s32>(kBlockingSentinel)};
      if (V3{out.blocking[0], out.blocking[1], out.blocking[2]} != blocking) {
        why << "blocking point (" << out.blocking[0] << ", " << out.blocking[2] << ") not ("
            << blocking.x << ", " << blocking.z << "); ";
      }
      ASSERT_TRUE(why.str().empty())
          << "point " << done + k << " (" << x << ", " << z << ") direction (" << in.direction[0]
          << ", " << in.direction[2] << ") step " << in.step << " mode " << in.mode << ": "
          << why.str();
      counts.layers[out.layer & 7]++;
      if (p.result == 1) {
        counts.open++;
      } else if (p.slide.y == 0 && p.slide_y_written && (p.slide.x != 0 || p.slide.z != 0)) {
        (p.slide.x != 0 ? counts.z_blocks : counts.x_blocks)++;
      } else {
        counts.slope++;
        counts.dot_zero += p.slide_y_written;
      }
      counts.closed_first += p.blocking_written;
      // The move's end before its wrap lies beyond the area's edge.
      const s64 end_x = x + ((s64{in.direction[0]} * in.step) >> 12);
      const s64 end_z = z + ((s64{in.direction[2]} * in.step) >> 12);
      counts.seam +=
          end_x < 0 || end_x >= model.extent_x() || end_z < 0 || end_z >= model.extent_z();
    }
  }
  // Every outcome of the probe and every layer turn up often.
  EXPECT_GT(counts.open, 30000u);
  EXPECT_GT(counts.slope, 30000u);
  EXPECT_GT(counts.x_blocks, 2000u);
  EXPECT_GT(counts.z_blocks, 2000u);
  EXPECT_GT(counts.closed_first, 10000u);
  EXPECT_GT(counts.dot_zero, 500u);
  EXPECT_GT(counts.seam, 5000u);
  for (const u32 n : counts.layers) EXPECT_GT(n, 3000u);
}

}  // namespace
}  // namespace worldmap_queries_model_test
}  // namespace worldmap_queries_test
