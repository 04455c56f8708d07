// A host model of the world map's terrain drawing, written from its rules: the window's frame
// positions round the camera, the four plane tests by block and quarter with the always-drawn
// quarters OR-ed in, the quarters' vertices with the wave from the sine table, the texture
// corners by flip, the split order, the triangle step's tests on projections made by the
// geometry coprocessor's host reference, palette and page from the area's tables, entries by
// depth, and the packet budget in drawing order. Its input is a kit area and a camera; its
// output every word the drawing leaves in the packet pool and the ordering table.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/view_tables.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace worldmap_ground_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
using u16 = std::uint16_t;
using gear_model_test::HostGte;
using gear_model_test::HostMatrix;

constexpr u32 kPoolPackets = 2048;
constexpr u32 kPacketWords = 8;
constexpr u32 kOtEntries = 240;

// What a frame starts from besides the area: the camera, the placement, the wave and the area's
// palette and page tables; the coprocessor's registers as the module holds them.
struct GroundScene {
  s32 target_x = 0, target_z = 0;  // 20.12
  HostMatrix camera, placement;
  s32 wave_x = 0, wave_z = 0;
  std::array<u16, 64> palettes{};
  std::array<u16, 7> pages{};
  gte_test::GteState gte;
};

// What a frame leaves: the pool's words and the table's, from their starting contents.
struct GroundFrame {
  std::array<s16, 25> blocks{};
  std::array<s16, 100> quarters{};
  std::vector<u32> pool;  // kPoolPackets x kPacketWords
  std::vector<u32> ot;    // kOtEntries
  u32 count = 0;
  u32 failed = 0;  // cells whose first triangle's projection reported an error
};

class GroundModel {
 public:
  GroundModel(const qel_testkit::worldmap::Terrain& area, const GroundScene& scene,
              u32 pool_address)
      : area_(area), scene_(scene), pool_address_(pool_address) {
    gte_.st = scene.gte;
  }

  GroundFrame run(std::vector<u32> pool, std::vector<u32> ot) {
    frame_.pool = std::move(pool);
    frame_.ot = std::move(ot);
    gte_.load(gte_.compose(scene_.camera, scene_.placement));
    classify();
    draw();
    return frame_;
  }

 private:
  using Vec = HostGte::Vec;
  using s64 = std::int64_t;
  struct Vertex {
    s32 x, y, z;
  };

  static constexpr s32 kBlock = 2048, kQuarter = 1024, kCell = 128;

  s32 bx() const { return (scene_.target_x >> 12) & 2047; }
  s32 bz() const { return (scene_.target_z >> 12) & 2047; }
  // Window block (row w, column c): its first vertex in the terrain frame.
  s32 first_x(s32 c) const { return kBlock * c - 2 * kBlock - bx(); }
  s32 first_z(s32 w) const { return 2 * kBlock + bz() - kBlock * w; }

  static Vec cross(const qel_testkit::worldmap::ViewVector& a,
                   const qel_testkit::worldmap::ViewVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static s32 dot32(s32 a, s32 b, s32 c, s32 d) {
    return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b) +
                            static_cast<u32>(c) * static_cast<u32>(d));
  }

  // One patch on the ground (y = 0) through the four planes: -1 out, 1 in, 0 across.
  s32 patch(const std::array<std::array<s32, 2>, 4>& corners) {
    const auto& t = qel_testkit::worldmap::view_tables();
    const std::array<Vec, 4> normals{cross(t.edges[0], t.axis_y), cross(t.axis_y, t.edges[1]),
                                     cross(t.edges[2], t.axis_x), cross(t.axis_x, t.edges[3])};
    std::array<Vec, 4> v;
    for (u32 i = 0; i < 4; ++i) v[i] = gte_.rt(corners[i][0], 0, corners[i][1]);
    // Edges c0-c1, c1-c3, c3-c2, c2-c0.
    constexpr u32 kEdges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    bool inside = true;
    for (u32 p = 0; p < 4; ++p) {
      const Vec& n = normals[p];
      std::array<s32, 4> d;
      for (u32 i = 0; i < 4; ++i)
        d[i] = p < 2 ? dot32(n[0], v[i][0], n[2], v[i][2]) : dot32(n[1], v[i][1], n[2], v[i][2]);
      u32 out = 0;
      for (const auto& e : kEdges) out += d[e[0]] < 0 && d[e[1]] < 0 ? 1 : 0;
      if (out == 4) return -1;
      inside = inside && out == 0;
    }
    return inside ? 1 : 0;
  }

  void classify() {
    for (s32 w = 0; w < 5; ++w) {
      for (s32 c = 0; c < 5; ++c) {
        const s32 b = 5 * w + c;
        const s32 x0 = first_x(c), z0 = first_z(w), mx = x0 + kQuarter, mz = z0 - kQuarter,
                  ex = x0 + kBlock, ez = z0 - kBlock;
        const s32 whole = patch({{{x0, z0}, {ex, z0}, {x0, ez}, {ex, ez}}});
        frame_.blocks[b] = static_cast<s16>(whole);
        if (whole != 0) {
          for (s32 q = 0; q < 4; ++q) frame_.quarters[4 * b + q] = static_cast<s16>(whole);
          continue;
        }
        frame_.quarters[4 * b] =
            static_cast<s16>(patch({{{x0, z0}, {mx, z0}, {x0, mz}, {mx, mz}}}));
        frame_.quarters[4 * b + 1] =
            static_cast<s16>(patch({{{mx, z0}, {ex, z0}, {mx, mz}, {ex, mz}}}));
        frame_.quarters[4 * b + 2] =
            static_cast<s16>(patch({{{x0, mz}, {mx, mz}, {x0, ez}, {mx, ez}}}));
        frame_.quarters[4 * b + 3] =
            static_cast<s16>(patch({{{mx, mz}, {ex, mz}, {mx, ez}, {ex, ez}}}));
      }
    }
    const u32 variant = ((static_cast<u32>(scene_.target_x) >> 22) & 1) +
                        2 * ((static_cast<u32>(scene_.target_z) >> 22) & 1);
    const auto& kept = qel_testkit::worldmap::view_tables().always_visible;
    for (u32 n = 0; n < 100; ++n)
      frame_.quarters[n] = static_cast<s16>(frame_.quarters[n] | kept[100 * variant + n]);
  }

  // The area's cell (x, z) counted from its low corner; the camera's block is the window's centre.
  s32 camera_block_x() const { return scene_.target_x >> 23; }
  s32 camera_block_z() const { return scene_.target_z >> 23; }

  static s32 sine(s32 a) {
    return qel_testkit::geometry_tables::sine(static_cast<unsigned>(a & 4095));
  }

  void draw() {
    frame_.count = 0;
    for (s32 w = 0; w < 5; ++w) {
      for (s32 c = 0; c < 5; ++c) {
        const s32 b = 5 * w + c;
        if (frame_.blocks[b] == -1) continue;
        // Cells of the block in the area, wrapping round its edges.
        const s64 cell_x = 16 * (s64{camera_block_x()} + c - 2),
                  cell_z = 16 * (s64{camera_block_z()} + w - 2);
        for (s32 q = 0; q < 4; ++q) {
          if (frame_.quarters[4 * b + q] == -1) continue;
          quarter(cell_x + 8 * (q & 1), cell_z + 8 * (q >> 1), first_x(c) + kQuarter * (q & 1),
                  first_z(w) - kQuarter * (q >> 1));
        }
      }
    }
  }

  void quarter(s64 cx, s64 cz, s32 x, s32 z) {
    std::array<Vertex, 81> v;
    for (s32 r = 0; r < 9; ++r) {
      for (s32 k = 0; k < 9; ++k) {
        s32 y = 8 * area_.height(cx + k, cz + r);
        if (area_.cell(cx + k, cz + r).water != 0)
          y += (2 * sine(scene_.wave_z + 512 * r) * sine(scene_.wave_x + 512 * k)) >> 20;
        v[9 * r + k] = {x + kCell * k, y, z - kCell * r};
      }
    }
    for (s32 r = 0; r < 8; ++r) {
      for (s32 k = 0; k < 8; ++k) {
        if (frame_.count > 2045) return;
        const auto& f = area_.cell(cx + k, cz + r);
        const u32 u = 16u * f.tile_u, t = 16u * f.tile_v;
        const auto uv = [](u32 a, u32 b) { return (a & 0xFF) | (b & 0xFF) << 8; };
        // Texture corners of V00, V01, V10, V11 by flip.
        std::array<u32, 4> tc;
        switch (f.texture_flip & 3) {
          case 0:
            tc = {uv(u, t), uv(u + 15, t), uv(u, t + 15), uv(u + 15, t + 15)};
            break;
          case 1:
            tc = {uv(u + 15, t), uv(u, t), uv(u + 15, t + 15), uv(u, t + 15)};
            break;
          case 2:
            tc = {uv(u, t + 15), uv(u + 15, t + 15), uv(u, t), uv(u + 15, t)};
            break;
          default:
            tc = {uv(u + 15, t + 15), uv(u, t + 15), uv(u + 15, t), uv(u, t)};
            break;
        }
        const std::array<Vertex, 4> corner{v[9 * r + k], v[9 * r + k + 1], v[9 * r + 9 + k],
                                           v[9 * r + 10 + k]};
        const bool split = f.split != 0;
        const std::array<u32, 3> one =
            split ? std::array<u32, 3>{0, 3, 2} : std::array<u32, 3>{0, 1, 2};
        const std::array<u32, 3> two =
            split ? std::array<u32, 3>{1, 3, 0} : std::array<u32, 3>{1, 3, 2};
        if (triangle(f, corner, tc, one) == kFailed) {
          frame_.failed++;
          continue;
        }
        triangle(f, corner, tc, two);
      }
    }
  }

  enum Step { kDrawn, kLeftOut, kFailed };

  Step triangle(const qel_testkit::worldmap::CellFields& f, const std::array<Vertex, 4>& corner,
                const std::array<u32, 4>& tc, const std::array<u32, 3>& order) {
    for (u32 i = 0; i < 3; ++i) {
      const Vertex& p = corner[order[i]];
      gte_.set_v(i, p.x, p.y, p.z);
    }
    gte_.run(0x00080030);  // RTPT
    if ((gte_.flag() & 0x80000000u) != 0) return kFailed;
    std::array<u32, 3> xy;
    bool all_x_out = true, all_y_out = true;
    s32 depth = 0;
    for (u32 i = 0; i < 3; ++i) {
      xy[i] = gte_.st.regs[12 + i];
      const s32 sx = static_cast<s16>(xy[i] & 0xFFFF), sy = static_cast<s16>(xy[i] >> 16);
      all_x_out = all_x_out && (sx < 0 || sx > 319);
      all_y_out = all_y_out && (sy < 0 || sy > 215);
      depth = std::max(depth, gte_.d(17 + i));
    }
    if (all_x_out || all_y_out || depth >= 3840) return kLeftOut;
    gte_.run(0x01400006);  // NCLIP
    if (gte_.d(24) <= 0) return kLeftOut;
    const s32 cue = std::min(gte_.d(8), 4095);
    const u32 palette = scene_.palettes[32u * f.palette_bank + (static_cast<u32>(cue) >> 7)];
    const u32 page = scene_.pages[f.texture_page];
    u32* p = &frame_.pool[kPacketWords * frame_.count];
    u32& entry = frame_.ot[static_cast<u32>(depth) >> 4];
    p[0] = 7u << 24 | (entry & 0xFFFFFF);
    entry = (pool_address_ + 32 * frame_.count) & 0xFFFFFF;
    p[2] = xy[0];
    p[3] = tc[order[0]] | palette << 16;
    p[4] = xy[1];
    p[5] = tc[order[1]] | page << 16;
    p[6] = xy[2];
    p[7] = (p[7] & 0xFFFF0000u) | tc[order[2]];
    frame_.count++;
    return kDrawn;
  }

  const qel_testkit::worldmap::Terrain& area_;
  GroundScene scene_;
  u32 pool_address_;
  HostGte gte_;
  GroundFrame frame_;
};

}  // namespace worldmap_ground_test
