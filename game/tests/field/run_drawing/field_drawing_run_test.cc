// The field's drawing stages in the running field: the game program booted from its synthetic
// disc through the real runtime and devices runs a kit map of four sprite actors and two scenery
// pieces (a flat two-faced quad model) while the camera turns. Each frame the current draw
// block's tables hold the compass pieces in overlay entry 1 in their order, its closing draw mode
// in entry 0, every shadow-casting actor's shadow and each drawn piece's packets at the scene
// entry their depth under the frame's view gives; and the list the frame end hands the GPU
// (walked from overlay entry 7 as the transfer walks it) draws those far to near before the
// compass.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "field/global_addresses.h"
#include "runtime/cells.h"
#include "tests/field/shared/host/field_run_models.h"

namespace field_run {
namespace {

using s32 = std::int32_t;
using s16 = std::int16_t;

constexpr u32 kFrames = 120;
constexpr u32 kTurnFrom = 30, kTurnTo = 60;  // field frames the shoulder button is held
constexpr std::uint16_t kPadR1 = 0x0800;     // raw bits, bytes swapped as the game reads
constexpr u32 kActors = 4;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kBlockOt = 204, kBlockOt2 = 204 + 4 * 4097, kBlockOverlay = 32980;
constexpr u32 kSceneEntries = 4097, kOverlayEntries = 8;
constexpr u32 kViewScaledWorld = game_globals::field_view + 0x1E4;
constexpr u32 kViewAngle = game_globals::field_view + 270;
constexpr u32 kCompassMarkers = game_globals::field_compass_markers;
constexpr u32 kTextureWindowModes = game_globals::field_texture_window_modes;
constexpr u32 kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kGteZsf4 = 0x100C12B8 + 4 * 30;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kDescriptorFlags = 88, kDescriptorShadow = 8, kDescriptorModel = 4,
              kDescriptorMatrixT = 32;
constexpr u32 kActorFlags = 0, kActorFloorAttribute = 20;
constexpr u32 kSpriteGround = 132, kSpriteCountdown = 158;
constexpr u32 kNoShadowFlags = (1u << 9) | (1u << 11) | (1u << 13) | (1u << 16) | (1u << 20);
constexpr u32 kNoShadowFloor = 0x200002;
constexpr u32 kLink = 0xFFFFFF;
constexpr u32 kWalkLimit = 100000;
constexpr u32 kFirstPiece = 4, kPieces = 2;
constexpr u32 kSpriteViewMatrix = game_globals::field_sprite_view_matrix;
constexpr u32 kInstancePackets = 8;
constexpr u32 kQuadPacketBytes = 24;  // the kit's flat quad

namespace models_kit = qel_testkit::models;

// A flat quad 32 units square about the model's origin, one face each way round.
models_kit::Model piece_model() {
  models_kit::Model m;
  m.vertices = {{-16, -16, 0}, {16, -16, 0}, {-16, 16, 0}, {16, 16, 0}};
  models_kit::Group g{models_kit::kF4, {}};
  for (const std::array<std::uint16_t, 4> face :
       {std::array<std::uint16_t, 4>{0, 1, 2, 3}, std::array<std::uint16_t, 4>{1, 0, 3, 2}}) {
    models_kit::Primitive p;
    p.indices = face;
    p.aux = {200, 100, 50, 0x28};
    g.primitives.push_back(p);
  }
  m.groups.push_back(g);
  m.box_min = {-16, -16, -1};
  m.box_max = {16, 16, 1};
  return m;
}

class FieldDrawingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    // The loader leaves sprite actors hidden (flag bit 5) until a script shows them; the kit
    // map's scripts do not, so the host shows them as such a script would. The kit's sprite set
    // carries no animation, so their sprite scripts are halted.
    auto& memory = run.runtime().memory();
    for (u32 i = 0; i < kActors; ++i) {
      const u32 flags = descriptor(i) + kDescriptorFlags;
      ASSERT_TRUE(memory.write_u16(flags, static_cast<std::uint16_t>(word(flags) & ~0x20u)));
      ASSERT_TRUE(memory.write_u16(word(descriptor(i) + kDescriptorModel) + kSpriteCountdown, 0));
    }
  }

  u32 word(u32 address) { return run.word(address); }
  s16 half(u32 address) { return static_cast<s16>(word(address)); }
  u32 descriptor(u32 i) { return word(kViewDescriptors) + kDescriptorBytes * i; }
  u32 shadow_quad(u32 i, u32 buffer) {
    return word(descriptor(i) + kDescriptorShadow) + 32 + 40 * buffer;
  }
  static u32 compass_quad(u32 k, u32 buffer) {
    return kCompassMarkers + 112 * k + 32 + 40 * buffer;
  }

  // The packets linked at one entry of a table whose entries link downward, up to the next entry.
  std::vector<u32> entry_packets(u32 table, u32 entries, u32 k) {
    std::vector<u32> out;
    for (u32 p = word(table + 4 * k) & kLink; p != kLink && out.size() < 256;
         p = word(0x80000000 | p) & kLink) {
      const u32 node = 0x80000000 | p;
      if (node >= table && node < table + 4 * entries) break;
      out.push_back(node);
    }
    return out;
  }
  // Each packet of the scene table with its entry.
  std::map<u32, std::vector<u32>> scene_entries_of(u32 block) {
    std::map<u32, std::vector<u32>> found;
    for (u32 k = 0; k < kSceneEntries; ++k) {
      for (const u32 p : entry_packets(block + kBlockOt, kSceneEntries, k)) found[p].push_back(k);
    }
    return found;
  }

  // The scene entry of four corners whose average view depth is z, as the geometry unit
  // averages them and the stages shift and keep the index.
  s32 entry_of_depth(s32 z) {
    const s32 otz = (4 * z * static_cast<s32>(word(kGteZsf4))) >> 12;
    return std::clamp(otz >> (word(kDepthShift) & 31), 0, 4095);
  }
  // The entry a shadow under the frame's view falls at: its quad's corners lie symmetric about
  // (x, ground, z), so their average depth is that point's view depth.
  s32 expected_shadow_entry(u32 i) {
    const u32 d = descriptor(i);
    const s32 c[3] = {static_cast<s16>(word(d + kDescriptorMatrixT)),
                      half(word(d + kDescriptorModel) + kSpriteGround),
                      static_cast<s16>(word(d + kDescriptorMatrixT + 8))};
    s32 z = static_cast<s32>(word(kViewScaledWorld + 28));
    const s32 row[3] = {half(kViewScaledWorld + 12), half(kViewScaledWorld + 14),
                        half(kViewScaledWorld + 16)};
    z += (row[0] * c[0] + row[1] * c[1] + row[2] * c[2]) >> 12;
    return entry_of_depth(z);
  }
  // The entry a piece's quads fall at: their corners lie symmetric about the model's origin, so
  // their average depth is the origin's under the piece's draw matrix (the view composed after
  // the sprite view, then the piece's placement, whose translation enters as its low halves).
  s32 expected_piece_entry(u32 i) {
    const auto m = [this](u32 matrix, u32 r, u32 c) {
      return static_cast<s32>(half(matrix + 6 * r + 2 * c));
    };
    const auto t = [this](u32 matrix, u32 k) {
      return static_cast<s32>(word(matrix + 20 + 4 * k));
    };
    const u32 world = kViewScaledWorld, sprite = kSpriteViewMatrix, d = descriptor(i) + 12;
    // Row 2 of the view composed after the sprite view, and that composition's translation z.
    s32 row[3];
    for (u32 c = 0; c < 3; ++c) {
      row[c] = (m(world, 2, 0) * m(sprite, 0, c) + m(world, 2, 1) * m(sprite, 1, c) +
                m(world, 2, 2) * m(sprite, 2, c)) >>
               12;
    }
    s32 z = t(world, 2) + ((m(world, 2, 0) * static_cast<s16>(t(sprite, 0)) +
                            m(world, 2, 1) * static_cast<s16>(t(sprite, 1)) +
                            m(world, 2, 2) * static_cast<s16>(t(sprite, 2))) >>
                           12);
    z += (row[0] * static_cast<s16>(t(d, 0)) + row[1] * static_cast<s16>(t(d, 1)) +
          row[2] * static_cast<s16>(t(d, 2))) >>
         12;
    return entry_of_depth(z);
  }
  u32 piece_packets(u32 i, u32 buffer) {
    return word(word(descriptor(i)) + kInstancePackets + 4 * buffer);
  }

  bool casts_shadow(u32 i) {
    const u32 a = word(descriptor(i) + 76);
    return (word(a + kActorFlags) & kNoShadowFlags) == 0 &&
           (word(a + kActorFloorAttribute) & kNoShadowFloor) == 0;
  }

  // The list handed to the GPU from overlay entry 7, as the transfer walks it: each packet with
  // the table part it hangs from (scene entries 0 to 4096, overlay entries as 10000 + k).
  std::vector<std::pair<u32, u32>> handed_list(u32 block) {
    std::vector<std::pair<u32, u32>> out;
    const u32 ot = block + kBlockOt, overlay = block + kBlockOverlay, ot2 = block + kBlockOt2;
    u32 entry = 10000 + 7;
    u32 node = overlay + 4 * 7;
    for (u32 steps = 0; steps < kWalkLimit; ++steps) {
      if (node >= ot && node < ot + 4 * kSceneEntries) {
        entry = (node - ot) / 4;
      } else if (node >= overlay && node < overlay + 4 * kOverlayEntries) {
        entry = 10000 + (node - overlay) / 4;
      } else if (!(node >= ot2 && node < ot2 + 4 * kSceneEntries)) {
        out.push_back({node, entry});
      }
      const u32 link = word(node) & kLink;
      if (link == kLink) break;
      node = 0x80000000 | link;
    }
    return out;
  }

  FieldRun run{models_scene(QEL_FIELD_RUN_MAP, {piece_model()})};
};

TEST_F(FieldDrawingRun, TheTablesHoldTheCompassAndTheShadowsAtTheirDepthsFrameAfterFrame) {
  struct Drawn {
    u32 block;
    std::vector<std::pair<u32, u32>> shadows;  // shadow quads and piece packets, with entries
    std::vector<u32> compass;
    u32 closing;
  };
  std::optional<Drawn> previous;
  std::vector<s16> view_angles;
  u32 shadows_seen = 0, pieces_seen = 0;
  for (u32 f = 1; f <= kFrames; ++f) {
    SCOPED_TRACE(f);
    run.runtime().services().pads.ports[0].buttons = (f >= kTurnFrom && f < kTurnTo) ? kPadR1 : 0;
    // No yield of the loop's own inside a frame: the host regains the game at the frame end.
    ASSERT_TRUE(run.runtime().memory().write_u32(kPollCount, 0));
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
    view_angles.push_back(half(kViewAngle));

    // The previous frame's block as the frame end handed it over: its shadows far to near, then
    // the compass, then the closing draw mode.
    if (previous) {
      const auto list = handed_list(previous->block);
      std::vector<u32> order;
      for (const auto& [packet, entry] : list) order.push_back(packet);
      const auto position = [&](u32 packet) {
        return std::find(order.begin(), order.end(), packet) - order.begin();
      };
      std::vector<std::pair<u32, u32>> by_depth = previous->shadows;
      std::stable_sort(by_depth.begin(), by_depth.end(),
                       [](const auto& a, const auto& b) { return a.second > b.second; });
      std::vector<std::ptrdiff_t> drawn_at;
      for (const auto& [quad, entry] : by_depth) drawn_at.push_back(position(quad));
      for (std::size_t k = 0; k < drawn_at.size(); ++k) {
        EXPECT_LT(drawn_at[k], static_cast<std::ptrdiff_t>(order.size())) << "shadow " << k;
        if (k > 0 && by_depth[k].second != by_depth[k - 1].second) {
          EXPECT_GT(drawn_at[k], drawn_at[k - 1]) << "far to near";
        }
      }
      std::vector<u32> compass_drawn;
      for (const auto& [packet, entry] : list) {
        if (entry == 10001) compass_drawn.push_back(packet);
      }
      EXPECT_EQ(compass_drawn, previous->compass);
      for (const auto at : drawn_at) EXPECT_LT(at, position(previous->compass.front()));
      EXPECT_GT(position(previous->closing), position(previous->compass.back()));
    }

    // This frame's block, every stage done.
    const u32 block = word(kCurrentDrawBlock), buffer = word(kDrawBufferIndex);
    Drawn drawn{block, {}, {}, kTextureWindowModes + 192 * buffer + 12};
    for (const u32 k : {24u, 23u, 22u, 21u}) drawn.compass.push_back(compass_quad(k, buffer));
    for (u32 k = 16; k-- > 0;) drawn.compass.push_back(compass_quad(k, buffer));
    for (const u32 k : {19u, 18u, 17u, 16u}) drawn.compass.push_back(compass_quad(k, buffer));
    drawn.compass.push_back(compass_quad(20, buffer));
    EXPECT_EQ(entry_packets(block + kBlockOverlay, kOverlayEntries, 1), drawn.compass);
    const auto overlay0 = entry_packets(block + kBlockOverlay, kOverlayEntries, 0);
    EXPECT_NE(std::find(overlay0.begin(), overlay0.end(), drawn.closing), overlay0.end());
    const auto scene = scene_entries_of(block);
    for (u32 i = 0; i < kActors; ++i) {
      const u32 quad = shadow_quad(i, buffer);
      const auto at = scene.find(quad);
      if (!casts_shadow(i)) {
        EXPECT_EQ(at, scene.end()) << "actor " << i;
        continue;
      }
      ASSERT_NE(at, scene.end()) << "actor " << i;
      ASSERT_EQ(at->second.size(), 1u) << "actor " << i;
      EXPECT_NEAR(static_cast<s32>(at->second[0]), expected_shadow_entry(i), 1) << "actor " << i;
      drawn.shadows.push_back({quad, at->second[0]});
      ++shadows_seen;
    }
    // The pieces' quads: the one facing the camera is linked, at its depth.
    for (u32 i = kFirstPiece; i < kFirstPiece + kPieces; ++i) {
      for (u32 face = 0; face < 2; ++face) {
        const u32 packet = piece_packets(i, buffer) + kQuadPacketBytes * face;
        const auto at = scene.find(packet);
        if (at == scene.end()) continue;
        ASSERT_EQ(at->second.size(), 1u) << "piece " << i;
        EXPECT_NEAR(static_cast<s32>(at->second[0]), expected_piece_entry(i), 2) << "piece " << i;
        drawn.shadows.push_back({packet, at->second[0]});
        ++pieces_seen;
      }
    }
    previous = drawn;
  }
  // The camera turned, and shadows were checked all along.
  EXPECT_NE(view_angles.front(), view_angles.back());
  EXPECT_GT(shadows_seen, kFrames);
  EXPECT_GT(pieces_seen, kFrames);
}

}  // namespace
}  // namespace field_run
