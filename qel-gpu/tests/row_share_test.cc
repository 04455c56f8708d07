// Draws shared among workers by rows: each share run on its own leaves on its rows what the
// whole draw leaves there, so that the shares together leave what it leaves.
#include <gtest/gtest.h>

#include <variant>

#include "qel_gpu/pixels.h"
#include "qel_gpu/raster.h"
#include "scenes.h"

namespace qel_gpu::raster {
namespace row_share_test {
namespace {

using scenes::difference;
using scenes::view;

// Random draws of every kind: triangles of any size (past the console's limit too), sprites,
// lines and fills, with random shaders and drawing areas.
PixelsOp random_op(scenes::Scene& scene, const Shader& shader, ClipRect& area) {
  area = scene.drawing_area();
  switch (scene.between(0, 3)) {
    case 0: {
      std::array<Vertex, 3> v = scene.triangle();
      // Unprepared: the size limit left to the fill, as the largest rows walks take.
      std::int64_t doubled = (std::int64_t{v[1].x} - v[0].x) * (std::int64_t{v[2].y} - v[0].y) -
                             (std::int64_t{v[1].y} - v[0].y) * (std::int64_t{v[2].x} - v[0].x);
      if (doubled < 0) {
        std::swap(v[1], v[2]);
        doubled = -doubled;
      }
      return Triangle{v, doubled};
    }
    case 1: {
      const std::array<Vertex, 3> v = scene.triangle();
      return Sprite{v[0].r,
                    v[0].g,
                    v[0].b,
                    v[1].x,
                    v[1].y,
                    v[1].u,
                    v[1].v,
                    scene.chance(20) ? -1 : 1,
                    scene.chance(20) ? -1 : 1};
    }
    case 2: {
      const std::array<Vertex, 3> v = scene.triangle();
      (void)shader;
      return Line{v[0].x,
                  v[0].y,
                  v[1].x - v[0].x,
                  v[1].y - v[0].y,
                  {v[0].r, v[0].g, v[0].b},
                  {v[1].r, v[1].g, v[1].b}};
    }
    default:
      return Fill{static_cast<std::uint16_t>(scene.between(0, 0xFFFF))};
  }
}

TEST(RowShare, SharesTogetherDrawWhatTheWholeDrawDraws) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    scenes::Scene scene(seed);
    reference::Image whole = scene.vram();
    std::vector<reference::Image> shared(4, whole);  // for 1 to 4 shares
    for (int i = 0; i < 3000; ++i) {
      const Shader shader = scene.shader();
      ClipRect area;
      const PixelsOp op = random_op(scene, shader, area);
      // A draw reading its own rows (a texture on them) is never shared.
      if (RasterDraw::of(area, shader, op).samples(area)) continue;
      run_op(op, view(whole), area, shader);
      for (std::uint32_t count = 1; count <= shared.size(); ++count) {
        for (std::uint32_t index = 0; index < count; ++index) {
          run_op(op, view(shared[count - 1]), area, shader, RowShare{count, index});
        }
        const std::string diff = difference(shared[count - 1], whole);
        ASSERT_TRUE(diff.empty()) << "seed " << seed << ", draw " << i << ", " << count
                                  << " shares (op " << op.index() << "): " << diff;
      }
    }
  }
}

// A share's rows: bands of equal height dealt out in turn, the next of a share's rows found
// from any.
TEST(RowShare, DealsOutBandsInTurn) {
  constexpr std::int32_t kBand = 1 << RowShare::kBandShift;
  for (std::uint32_t count = 1; count <= 5; ++count) {
    for (std::uint32_t index = 0; index < count; ++index) {
      const RowShare share{count, index};
      for (std::int32_t y = 0; y < 512; ++y) {
        EXPECT_EQ(share.mine(y), (y / kBand) % count == index) << count << " " << index << " " << y;
        std::int32_t next = y;
        while (!share.mine(next)) ++next;
        EXPECT_EQ(share.next_from(y), next) << count << " " << index << " " << y;
      }
    }
  }
}

}  // namespace
}  // namespace row_share_test
}  // namespace qel_gpu::raster
