// The arena fighters suite's host side: the module's memory, the kit's fighters set up and placed
// under a camera, the host's transform of their nodes, and the table's packets.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "arena/global_addresses.h"
#include "arena_fighters_ids.h"
#include "field/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"
#include "tests/arena/shared/arena_look_at.h"
#include "tests/arena/shared/arena_ot_chain.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"
#include "tests/shared/host/gpu_picture.h"

namespace arena_fighters_test {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using gear_model_test::HostGte;
using gear_model_test::HostMatrix;
namespace kit = qel_testkit::arena;
namespace tables = qel_testkit::geometry_tables;

inline constexpr u32 kWidth = 320, kHeight = 240;
inline constexpr u32 kActors[2] = {game_globals::arena_first_actor,
                                   game_globals::arena_second_actor};
inline constexpr u32 kPos = 0x00, kAngle = 0x54, kNode = 0x5C, kObject = 0x60, kModelId = 0x909;
// Node fields.
inline constexpr u32 kType = 0, kData = 4, kView = 12, kAngles = 68, kPosition = 52, kChild = 148;
inline constexpr u32 kSkParts = 4;
inline constexpr u32 kModelPackets = 8, kModelModel = 20;
// The arena's globals the drawing reads, and the model system's.
inline constexpr u32 kViewOrigin = game_globals::arena_view_origin,
                     kLightsFollow = game_globals::arena_node_draw_mode,
                     kColourOverrides = game_globals::arena_node_color_overrides_on,
                     kBufferIndex = game_globals::arena_display_buffer_index,
                     kCurrentOt = game_globals::arena_display_layer_ot,
                     kRosterRules = game_globals::arena_select_roster_rules;
inline constexpr u32 kScreenXLimit = game_globals::model_screen_x_limit,
                     kScreenYLimit = game_globals::model_screen_y_limit,
                     kDepthShift = game_globals::field_model_ot_depth_shift;
// The arena overlay's area, kept out of the heap by one block as the overlay's load leaves it.
inline constexpr u32 kOverlayEnd = 0x800A2000;
inline constexpr u32 kRoster = 0x80090000;
inline constexpr u32 kOt = 0x80070000, kOtEntries = 2048;
inline constexpr u32 kTerminator = 0xFFFFFF;
inline constexpr u32 kOtEnd = game_globals::gpu_ot_end;  // the graphics library's end packet
inline constexpr u32 kF4Bytes = 24;
inline constexpr s32 kOffsetX = 160, kOffsetY = 120, kDistance = 256;

struct Side {
  u32 model_id, parts;
  s32 x, z, angle;
};
inline constexpr Side kSides[2] = {{4, 8, -260, 0, 1024}, {7, 10, 280, 300, -700}};

// The rotation of angles x, y, z as the product Rx Ry Rz on the console's sine table, each
// product shifted by 12 in the library's order.
inline HostMatrix rotation(s32 ax, s32 ay, s32 az) {
  const auto sn = [](s32 a) { return s32{tables::sine(static_cast<u32>(a) & 4095)}; };
  const auto cs = [](s32 a) { return s32{tables::cosine(static_cast<u32>(a) & 4095)}; };
  const s32 sx = sn(ax), cx = cs(ax), sy = sn(ay), cy = cs(ay), sz = sn(az), cz = cs(az);
  const s32 t1 = (cz * -sy) >> 12, t2 = (sz * -sy) >> 12;
  HostMatrix m;
  m.m = {s16((cz * cy) >> 12),
         s16((-(cy * sz)) >> 12),
         s16(sy),
         s16(((cx * sz) >> 12) - ((sx * t1) >> 12)),
         s16(((cz * cx) >> 12) + ((sx * t2) >> 12)),
         s16((-(cy * sx)) >> 12),
         s16(((t1 * cx) >> 12) + ((sz * sx) >> 12)),
         s16(((cz * sx) >> 12) - ((cx * t2) >> 12)),
         s16((cy * cx) >> 12)};
  return m;
}

class ArenaFighters : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(tables::install(ram));
    ASSERT_TRUE(qel_testkit::models::install_primitive_types(ram));
    hosted.attach(imports);
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    call(kHeapInit);
    const u32 overlay = call(kHeapAlloc, {kOverlayEnd - 0x8006FB00, 0});
    ASSERT_LE(overlay, kActors[1]);
    call(kSetScreen, {static_cast<u32>(kOffsetX), static_cast<u32>(kOffsetY), kDistance});
    gte.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, 0);
    set(kScreenXLimit, kWidth);
    set(kScreenYLimit, kHeight << 16);
    set(kDepthShift, 2);
    set(kRosterRules, kRoster);
    for (u32 k = 0; k < 49 * 32; k += 4) set(kRoster + k, 0);
    for (const u32 w : {kViewOrigin, kViewOrigin + 4, kViewOrigin + 8, kLightsFollow,
                        kColourOverrides, kBufferIndex})
      set(w, 0);
    set(kCurrentOt, kOt);
    set(kOtEnd, kTerminator);
  }

  std::array<s32, 3> vec_at(u32 a) const { return {sword(a), sword(a + 4), sword(a + 8)}; }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }

  // Both fighters set up from their files, each in a heap block of its own, and placed.
  void set_up_fighters() {
    for (u32 s = 0; s < 2; s++) {
      fighters[s] = kit::kit_fighter(kSides[s].model_id, kSides[s].parts);
      const kit::FighterLayout l = kit::build_fighter_file(fighters[s], 0x80030000);
      files[s] = call(kHeapAlloc, {static_cast<u32>(l.bytes.size()), 0});
      std::memcpy(memory + files[s], l.bytes.data(), l.bytes.size());
      layouts[s] = l;
      memory[kActors[s] + kModelId] = static_cast<u8>(kSides[s].model_id);
      call(kInit, {kActors[s], files[s], s});
      place(s, places[s], kSides[s].angle);
    }
  }
  // The rig's look-at on the host's coprocessor, scaled by `scale`.
  HostMatrix host_look_at(const std::array<s32, 3>& position, const std::array<s32, 3>& focus,
                          const HostMatrix& scale) {
    return gte.mul(scale, arena_test::look_at(gte, position, focus));
  }
  // A fighter moved and turned, its root placed there.
  void place(u32 s, const std::array<s32, 3>& at, s32 heading) {
    places[s] = at;
    headings[s] = heading;
    for (u32 k = 0; k < 3; k++) set(kActors[s] + kPos + 4 * k, static_cast<u32>(at[k]));
    set(kActors[s] + kAngle, static_cast<u32>(heading));
    call(kPlace, {kActors[s]});
  }
  // The camera 1,900 in front, looking a little up at the fighters, in both top nodes.
  HostMatrix camera() {
    HostMatrix c = rotation(-120, 0, 0);
    c.t = {0, 560, 1900};
    return c;
  }
  void set_camera(const HostMatrix& c) {
    for (u32 s = 0; s < 2; s++) {
      const u32 top = word(kActors[s] + kObject);
      for (u32 k = 0; k < 9; k++) set_half(top + kView + 2 * k, static_cast<u16>(c.m[k]));
      for (u32 k = 0; k < 3; k++) set(top + kView + 20 + 4 * k, static_cast<u32>(c.t[k]));
    }
  }
  void draw_frame() {
    call(kClearOt, {kOt, kOtEntries});
    for (u32 s = 0; s < 2; s++) call(kDrawTree, {word(kActors[s] + kNode)});
  }
  u32 part_node(u32 s, u32 k) {
    return word(word(word(word(kActors[s] + kNode) + kData) + kSkParts) + 4 * k);
  }

  // The host's view of each part: the camera, the root at the fighter, the parts' chain.
  std::vector<HostMatrix> host_views(u32 s, const HostMatrix& cam) {
    HostMatrix root = rotation(0, static_cast<s16>(headings[s]), 0);
    for (u32 k = 0; k < 3; k++) root.t[k] = places[s][k] - origin[k];
    root = gte.compose(cam, root);
    std::vector<HostMatrix> views;
    for (const kit::Part& p : fighters[s].parts) {
      HostMatrix local = rotation(p.angles[0], p.angles[1], p.angles[2]);
      local.t = {p.offset[0], p.offset[1], p.offset[2]};
      views.push_back(gte.compose(p.parent < 0 ? root : views[static_cast<u32>(p.parent)], local));
    }
    return views;
  }

  // Every packet of the table from its far end, in the order the processor takes them.
  std::vector<u32> chain() const { return arena_test::ot_chain(*this, kOt, kOtEntries, kOtEnd); }

  // Checks every linked face against the host's projection (packets in `others` aside); the
  // faces linked per part.
  std::map<std::pair<u32, u32>, u32> check_faces(const HostMatrix& cam,
                                                 const std::set<u32>& others = {}) {
    std::map<std::pair<u32, u32>, u32> shown;
    std::vector<std::vector<HostMatrix>> views{host_views(0, cam), host_views(1, cam)};
    for (const u32 p : chain()) {
      bool known = others.contains(p);
      for (u32 s = 0; s < 2 && !known; s++) {
        for (u32 k = 0; k < fighters[s].parts.size() && !known; k++) {
          const u32 n = part_node(s, k);
          if (word(n + kType) != 1) continue;
          const u32 buffer = word(word(n + kData) + kModelPackets);
          if (p < buffer || p >= buffer + 6 * kF4Bytes) continue;
          known = true;
          const u32 face = (p - buffer) / kF4Bytes;
          EXPECT_EQ((p - buffer) % kF4Bytes, 0u);
          const kit::Part& part = fighters[s].parts[k];
          const auto& model = fighters[s].models[static_cast<u32>(part.model)];
          const auto& record = model.groups[0].primitives[face];
          gte.load(views[s][k]);
          for (u32 v = 0; v < 4; v++) {
            const auto& vertex = model.vertices[record.indices[v]];
            EXPECT_EQ(word(p + 8 + 4 * v), gte.rtps(vertex.x, vertex.y, vertex.z).first)
                << "side " << s << " part " << k << " face " << face << " vertex " << v;
          }
          shown[{s, k}] += 1;
        }
      }
      EXPECT_TRUE(known) << "a packet of nothing drawn here at " << std::hex << p;
    }
    return shown;
  }

  qel_testkit::HostedGpu hosted;
  HostGte gte;
  kit::Fighter fighters[2];
  kit::FighterLayout layouts[2];
  u32 files[2] = {};
  s32 headings[2] = {kSides[0].angle, kSides[1].angle};
  std::array<std::array<s32, 3>, 2> places{
      {{kSides[0].x, 0, kSides[0].z}, {kSides[1].x, 0, kSides[1].z}}};
  std::array<s32, 3> origin{};  // the view origin the roots are measured from
};

}  // namespace arena_fighters_test
