// The stage of a kit bout frame from four camera positions, through the real GPU device: the
// layer's ground packets are the host's facing triangles in the order the table takes them, the
// device's picture equals the reference rasteriser's drawing of the host's triangles in their
// place (the walls as the phase left them), and the device's draw trace holds those triangles;
// the reference picture is the camera's golden.
// With the widened view on, the reveal records name exactly the back-facing triangles that
// overlap the widened picture.
#include <filesystem>
#include <variant>

#include "arena_view_fixture.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"

namespace arena_view_test {
namespace {

constexpr u32 kPictureWidth = 320, kPictureHeight = 218;
constexpr s32 kReachX = 64, kReachY = 16;

struct Shot {
  const char* golden;
  std::array<s32, 3> position, focus;
};
const Shot kShots[] = {
    {"arena_view_ground_front.png",
     {kCentre - 300, -1300, kCentre - 2800},
     {kCentre, -300, kCentre}},
    {"arena_view_ground_side.png", {kCentre + 2900, -900, kCentre + 400}, {kCentre, -200, kCentre}},
    {"arena_view_ground_high.png",
     {kCentre - 1500, -3200, kCentre + 1500},
     {kCentre, -100, kCentre}},
    {"arena_view_ground_low.png",
     {kCentre + 800, -420, kCentre - 1900},
     {kCentre - 200, -380, kCentre + 600}},
};

// The pictures' shared steps: the texture bank loaded, the host's facing triangles in the table's
// order, a list drawn by the reference with its ground packets taken from the host.
template <class Fixture>
struct Pictures {
  Fixture& f;
  void load_textures(gpu_picture::PictureMemory& pic) {
    pic.load_backdrop([](u32, u32) { return u16{0}; });
    for (u32 g = 0; g < 4; g++) {
      pic.load_page_4bit(kit::kGroundPageX + 64 * g,
                         [g](u32 u, u32 v) { return kit::ground_texel(g, u, v); });
      std::vector<u16> colours(16);
      for (u32 i = 0; i < 16; i++) colours[i] = kit::ground_colour(g, i);
      pic.load(0, kit::kGroundClutY + g, 16, 1, colours);
    }
    pic.load_page_4bit(kit::kWallPageX, [](u32 u, u32 v) { return kit::wall_texel(u, v); });
    std::vector<u16> shades(16);
    for (u32 i = 0; i < 16; i++) shades[i] = kit::wall_colour(i);
    pic.load(0, kit::kWallClutY, 16, 1, shades);
  }
  // A list as the processor takes it, each ground packet drawn from the host's triangle.
  void draw_reference(gpu_picture::PictureMemory& pic, const std::vector<u32>& linked,
                      const std::vector<const HostTriangle*>& ordered) {
    qel_gpu::reference::DrawState state;
    u32 g = 0;
    for (const u32 p : linked) {
      std::vector<u32> words(f.word(p) >> 24);
      const bool ground = p >= kPacketsA && p < kPacketsB;
      for (u32 k = 0; k < words.size(); k++) {
        words[k] = ground && g < ordered.size() ? ordered[g]->words[k] : f.word(p + 4 + 4 * k);
      }
      g += ground;
      ASSERT_TRUE(qel_gpu::reference::draw_packet(pic.vram, words, state, pic.area()));
    }
  }
  // The host's facing triangles in the table's order: far entries first, and within an entry
  // the one linked last first.
  static std::vector<const HostTriangle*> table_order(const std::vector<HostTriangle>& host) {
    std::vector<const HostTriangle*> out;
    for (const HostTriangle& h : host) {
      if (h.facing) out.push_back(&h);
    }
    std::stable_sort(out.begin(), out.end(), [](auto a, auto b) { return a->entry > b->entry; });
    for (auto first = out.begin(); first != out.end();) {
      auto last =
          std::find_if(first, out.end(), [&](auto t) { return t->entry != (*first)->entry; });
      std::reverse(first, last);
      first = last;
    }
    return out;
  }
  // A dropped triangle shows in the widened view when no corner is at the eye and some corner
  // lies in the widened columns and some in the widened rows (every turned-away face within the
  // back-face tolerance the test sets).
  static bool shows_widened(const HostTriangle& h) {
    bool columns = false, rows = false;
    for (u32 k = 0; k < 3; k++) {
      if (192 >= 2 * (h.sz[k] & 0xFFFF)) return false;
      const s32 x = static_cast<s16>(h.words[1 + 2 * k] & 0xFFFF),
                y = static_cast<s16>(h.words[1 + 2 * k] >> 16);
      columns = columns || (x >= -kReachX && x < static_cast<s32>(kPictureWidth) + kReachX);
      rows = rows || (y >= -kReachY && y < static_cast<s32>(kPictureHeight) + kReachY);
    }
    return columns && rows;
  }
};

class ViewPicture : public ArenaView {
 protected:
  Pictures<ViewPicture> pictures{*this};
  friend struct Pictures<ViewPicture>;
};

TEST_F(ViewPicture, TheGroundIsTheHostsTrianglesFromFourCameras) {
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.golden);
    const HostMatrix cam = place_camera(shot.position, shot.focus);
    put_matrix(kView, cam);
    clear_ot();
    set(kReach, 0);
    call(kDrawStage, {kView});
    const auto host = host_ground(cam, kStages[0]);
    const auto ordered = pictures.table_order(host);
    const std::vector<u32> linked = chain();
    std::vector<u32> ground;
    for (const u32 p : linked) {
      if (p >= kPacketsA && p < kPacketsB) ground.push_back(p);
    }
    ASSERT_EQ(ground.size(), ordered.size());
    ASSERT_GT(ground.size(), 200u);
    for (u32 k = 0; k < ground.size(); k++) {
      EXPECT_EQ(word(ground[k] + 8), ordered[k]->words[1]) << k;
      EXPECT_EQ(word(ground[k] + 24), ordered[k]->words[5]) << k;
    }
    gpu_picture::PictureMemory pic{kPictureWidth, kPictureHeight};
    pictures.load_textures(pic);
    pictures.draw_reference(pic, linked, ordered);
    pic.expect_golden(std::filesystem::path(QEL_ARENA_VIEW_GOLDEN_DIR) / shot.golden,
                      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
    auto ram = module.memory();
    pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
    EXPECT_EQ(pic.differing(), 0u);
    // The draw trace of the same list: the ground's triangles as the host projected them.
    pic.device.core().set_trace(true);
    (void)pic.device.core().take(false);
    pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
    const auto trace = pic.device.core().take(false);
    std::vector<qel_gpu::trace::Primitive> traced;
    for (const auto& op : trace.ops) {
      const auto* t = std::get_if<qel_gpu::trace::Primitive>(&op);
      if (t != nullptr && (0x80000000u | t->order >> 8) >= kPacketsA &&
          (0x80000000u | t->order >> 8) < kPacketsB) {
        traced.push_back(*t);
      }
    }
    ASSERT_EQ(traced.size(), ordered.size());
    for (u32 k = 0; k < traced.size(); k++) {
      const auto& t = traced[k];
      EXPECT_TRUE(t.textured);
      EXPECT_EQ(t.shape, 0u);
      for (u32 v = 0; v < 3; v++) {
        const u32 xy = ordered[k]->words[1 + 2 * v], uv = ordered[k]->words[2 + 2 * v];
        EXPECT_EQ(t.vertices[v].x, static_cast<s16>(xy & 0xFFFF)) << k << " " << v;
        EXPECT_EQ(t.vertices[v].y, static_cast<s16>(xy >> 16)) << k << " " << v;
        EXPECT_EQ(t.vertices[v].u, uv & 0xFF) << k << " " << v;
        EXPECT_EQ(t.vertices[v].v, (uv >> 8) & 0xFF) << k << " " << v;
      }
    }
  }
}

TEST_F(ViewPicture, TheWidenedViewRevealsExactlyTheTurnedAwayTrianglesInIt) {
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.golden);
    const HostMatrix cam = place_camera(shot.position, shot.focus);
    put_matrix(kView, cam);
    clear_ot();
    set(kReach, static_cast<u32>(kReachX) | static_cast<u32>(kReachY) << 16);
    set(kReach + 0x18, 4096);  // the back-face tolerance: a quarter turn
    set(kRevealCount, 10);
    set(kTracking, 1);  // the host records projections while it widens the view
    call(kDrawStage, {kView});
    const auto host = host_ground(cam, kStages[0]);
    std::vector<const HostTriangle*> want;
    for (const HostTriangle& h : host) {
      if (!h.facing && pictures.shows_widened(h)) want.push_back(&h);
    }
    ASSERT_GT(want.size(), 0u);
    ASSERT_EQ(word(kRevealCount) - 10, want.size());
    for (u32 k = 0; k < want.size(); k++) {
      const u32 r = kReveals + 64 * (10 + k);
      EXPECT_EQ(word(r + 4), 775u);
      for (u32 w = 0; w < 7; w++)
        EXPECT_EQ(word(r + 16 + 4 * w), want[k]->words[w]) << k << " " << w;
      EXPECT_GE(word(r), kPacketsA & 0xFFFFFF) << "tied to a ground packet";
      EXPECT_LT(word(r), (kPacketsA & 0xFFFFFF) + 32 * static_cast<u32>(host.size()));
      EXPECT_EQ(word(r) % 32, 0u);
    }
  }
}

class FramePicture : public ViewFrame {
 protected:
  Pictures<FramePicture> pictures{*this};
  friend struct Pictures<FramePicture>;
};

// The whole kit bout frame: the sky, the fighters lit and drawn, the walls and the ground, from
// the rig's camera at four places. The ground in the root word's list is the host's triangles
// and the device draws the frame as the reference draws it with them.
TEST_F(FramePicture, AKitBoutFrameFromFourCameras) {
  for (const Shot& shot : kShots) {
    SCOPED_TRACE(shot.golden);
    put(kCameraPosition, shot.position);
    put(kCameraFocus, shot.focus);
    frame();  // the fighters take the stage's back colour from the frame before
    frame();
    const u32 cam_node = word(rig + 4) + 12;
    HostMatrix cam;
    for (u32 k = 0; k < 9; k++) cam.m[k] = shalf(cam_node + 2 * k);
    for (u32 k = 0; k < 3; k++) cam.t[k] = sword(cam_node + 20 + 4 * k);
    EXPECT_EQ(cam.t, look_at(shot.position, shot.focus).t) << "the rig's aim";
    const auto host = host_ground(cam, kStages[0]);
    // Linking the layer into the root word takes over entry 0's word, and with it what lay there.
    std::vector<const HostTriangle*> ordered;
    for (const HostTriangle* h : pictures.table_order(host)) {
      if (h->entry != 0) ordered.push_back(h);
    }
    const std::vector<u32> linked = root_chain();
    std::vector<u32> ground;
    for (const u32 p : linked) {
      if (p >= kPacketsA && p < kPacketsB) ground.push_back(p);
    }
    ASSERT_EQ(ground.size(), ordered.size());
    for (u32 k = 0; k < ground.size(); k++)
      EXPECT_EQ(word(ground[k] + 8), ordered[k]->words[1]) << k;
    u32 fighters = 0;
    for (const u32 p : linked) fighters += p >= 0x800A2000 && p < kGrid;
    EXPECT_GT(fighters, 10u) << "the fighters' faces are in the frame";
    gpu_picture::PictureMemory pic{kPictureWidth, kPictureHeight};
    pictures.load_textures(pic);
    pictures.draw_reference(pic, linked, ordered);
    std::string golden = shot.golden;
    golden.replace(golden.find("ground"), 6, "frame");
    pic.expect_golden(std::filesystem::path(QEL_ARENA_VIEW_GOLDEN_DIR) / golden,
                      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
    auto ram = module.memory();
    pic.draw_module(ram, kDisplayBuffers + 112);
    EXPECT_EQ(pic.differing(), 0u);
  }
}

}  // namespace
}  // namespace arena_view_test
