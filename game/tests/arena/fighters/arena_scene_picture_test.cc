// The arena's scene as a frame draws it: two kit fighters on a kit stage, each with its ground
// shadow and lit by a rig, the rig's camera aimed from where the arena camera put it (the bout
// framing, view mode 5 behind the second fighter, view mode 3 following the first) and copied
// into the fighters' top nodes. In each mode the rig's view is the host's look-at, every face
// and both shadows land where the host's projection puts them, and the table drawn by the
// reference rasteriser is the mode's golden, drawn alike by the GPU device.
#include <filesystem>

#include "arena/global_addresses.h"
#include "arena_fighters_fixture.h"
#include "qel_testkit/arena/stage_files.h"

namespace arena_fighters_test {
namespace arena_scene_picture_test {
namespace {

constexpr u32 kHeightGrid = game_globals::arena_stage_height_grid,
              kGroundNormal = game_globals::arena_stage_ground_normal;
constexpr u32 kCameraFocus = game_globals::arena_camera_focus,
              kCameraPosition = game_globals::arena_camera_position,
              kEaseDivisor = game_globals::arena_camera_ease_divisor;
constexpr u32 kScreenScale = game_globals::arena_display_screen_scale,
              kEnvironment = game_globals::arena_stage_environment,
              kSceneRunning = game_globals::arena_bout_scene_running;
constexpr u32 kTop = 0x92C, kHome = 0x93C, kBackdrop = 0x1604, kCore = 2380;
constexpr s32 kCentre = 16256, kFloor = -60;
// The shadow's texture: a 15-bit page at (640, 0), subtracted from what lies below.
constexpr u32 kShadowPageX = 640;
constexpr u32 kWideDistance = 128;

class ScenePicture : public ArenaFighters {
 protected:
  void SetUp() override {
    ArenaFighters::SetUp();
    qel_testkit::arena::StageFloor floor;
    floor.height = [](u32, u32) { return s16{kFloor / 12}; };
    const auto grid = qel_testkit::arena::loaded_height_grid(floor);
    const u32 block = call(kHeapAlloc, {static_cast<u32>(grid.size()), 0});
    std::memcpy(memory + block, grid.data(), grid.size());
    set(kHeightGrid, block);
    const u32 environment = call(kHeapAlloc, {32, 0});
    for (u32 k = 0; k < 32; k += 4) set(environment + k, 0);
    set(kEnvironment, environment);
    memory[kSceneRunning] = 0;
    for (u32 k = 0; k < 8; k++) set(kScreenScale + 4 * k, 0);
    for (u32 k = 0; k < 3; k++) set_half(kScreenScale + 8 * k, 4096);
    set_up_fighters();
    place(0, {kCentre - 700, kFloor, kCentre + 150}, 1024 + 300);
    place(1, {kCentre + 700, kFloor, kCentre - 150}, -1024 + 300);
    // A wider view than the fighters suite's other pictures.
    call(kSetScreen, {static_cast<u32>(kOffsetX), static_cast<u32>(kOffsetY), kWideDistance});
    gte.set_screen(kOffsetX << 16, kOffsetY << 16, kWideDistance, 0);
    for (u32 s = 0; s < 2; s++) {
      const u32 a = kActors[s];
      const auto& p = places[s];
      put(a + kTop, {p[0] + 30, kFloor - 900, p[2] - 20});
      put(a + kHome, {p[0] - 30, kFloor, p[2] + 20});
      put(a + kCore, {p[0], kFloor - 500, p[2]});
      // The shadow quads as the round reset leaves them: dark, subtracted, 64 x 64 texels.
      for (u32 b = 0; b < 2; b++) {
        const u32 q = a + kBackdrop + 40 * b;
        set(q, 9u << 24);
        set(q + 4, 0x2E101010);
        set(q + 12, static_cast<u32>(gpu_picture::words::clut_word(0, 500)) << 16);
        set(q + 20,
            static_cast<u32>(gpu_picture::words::page_word(2, 2, kShadowPageX, 0)) << 16 | 63);
        set(q + 28, 63u << 8);
        set(q + 36, 63u << 8 | 63);
      }
    }
    rig = call(kAllocRig, {0});
  }
  void put(u32 at, const std::array<s32, 3>& v) {
    for (u32 k = 0; k < 3; k++) set(at + 4 * k, static_cast<u32>(v[k]));
  }
  // The frame after the arena camera moved: the rig aimed, its view in both top nodes, each
  // fighter's shadow, lights and tree.
  HostMatrix draw_scene() {
    call(kAimRig, {rig});
    const u32 cam = word(rig + 4) + kView;
    const HostMatrix want = host_look_at(vec_at(kCameraPosition), vec_at(kCameraFocus), identity());
    for (u32 k = 0; k < 9; k++) EXPECT_EQ(shalf(cam + 2 * k), want.m[k]) << k;
    EXPECT_EQ(vec_at(cam + 20), want.t);
    origin = vec_at(kViewOrigin);
    EXPECT_EQ(origin, vec_at(kCameraFocus));
    for (u32 s = 0; s < 2; s++) {
      const u32 top = word(kActors[s] + kObject) + kView;
      for (u32 k = 0; k < 32; k += 4) set(top + k, word(cam + k));
    }
    call(kClearOt, {kOt, kOtEntries});
    for (u32 s = 0; s < 2; s++) {
      call(kDrawShadow, {kActors[s], kOt, cam});
      check_shadow(s, want);
      call(kLightActor, {rig, kActors[s]});
      call(kDrawTree, {word(kActors[s] + kNode)});
    }
    shadows_linked = 0;
    for (const u32 p : chain())
      shadows_linked += p == kActors[0] + kBackdrop || p == kActors[1] + kBackdrop;
    return want;
  }
  static HostMatrix identity() { return rotation(0, 0, 0); }
  // A shadow drawn lies where the host puts it (one facing away, or crossing the eye, is not
  // drawn and keeps its old corners).
  void check_shadow(u32 s, const HostMatrix& cam) {
    const u32 a = kActors[s];
    bool linked = false;
    for (const u32 p : chain()) linked = linked || p == a + kBackdrop;
    if (!linked) return;
    const s32 l = sword(a + kTop + 4) + sword(a + kHome + 4);
    const s32 half = 144 + l / 32;
    HostMatrix local;
    local.m = {
        4096, 0, 0,   shalf(kGroundNormal), shalf(kGroundNormal + 2), shalf(kGroundNormal + 4),
        0,    0, 4096};
    EXPECT_EQ(local.m[4], -4096) << "a flat floor's normal points up";
    const s32 mx = (sword(a + kTop) + sword(a + kHome)) / 2,
              mz = (sword(a + kTop + 8) + sword(a + kHome + 8)) / 2;
    local.t = {mx - origin[0], kFloor, mz - origin[2]};
    gte.load(gte.compose(cam, local));
    const std::array<std::array<s32, 2>, 4> corners{
        {{-half, -half}, {-half, half}, {half, -half}, {half, half}}};
    for (u32 k = 0; k < 4; k++) {
      EXPECT_EQ(word(a + kBackdrop + 8 + 8 * k), gte.rtps(corners[k][0], 0, corners[k][1]).first)
          << "side " << s << " corner " << k;
    }
  }
  // Faces and shadows checked, the picture against its golden and the device.
  void check_picture(const HostMatrix& cam, const char* golden) {
    std::set<u32> shadows{kActors[0] + kBackdrop, kActors[1] + kBackdrop};
    const auto shown = check_faces(cam, shadows);
    EXPECT_GE(shown.size(), 2u) << "parts in view";
    gpu_picture::PictureMemory pic{kWidth, kHeight};
    pic.load_backdrop(
        [](u32 x, u32 y) { return static_cast<u16>(0x2108 + ((x / 40 + y / 30) % 2) * 0x0842); });
    std::vector<u16> texels(64 * 64);
    for (u32 y = 0; y < 64; y++)
      for (u32 x = 0; x < 64; x++) {
        const s32 dx = static_cast<s32>(x) - 32, dy = static_cast<s32>(y) - 32;
        texels[64 * y + x] = dx * dx + dy * dy < 30 * 30 ? 0x7FFF : 0;
      }
    pic.load(kShadowPageX, 0, 64, 64, texels);
    auto ram = module.memory();
    pic.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 400);
    pic.expect_golden(std::filesystem::path(QEL_ARENA_FIGHTERS_GOLDEN_DIR) / golden,
                      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
    pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
    EXPECT_EQ(pic.differing(), 0u) << golden;
  }
  u32 rig = 0;
  u32 shadows_linked = 0;
};

TEST_F(ScenePicture, TheBoutFramingSeesBothFightersAndTheirShadows) {
  put(kCameraPosition, {kCentre - 400, -1400, kCentre - 2600});
  memory[kEaseDivisor] = 1;
  call(kFrameBout);
  const HostMatrix cam = draw_scene();
  EXPECT_EQ(shadows_linked, 2u);
  check_picture(cam, "arena_scene_bout.png");
}

TEST_F(ScenePicture, ViewModeFiveLooksFromBehindTheSecondFighter) {
  call(kViewMode, {5});
  const HostMatrix cam = draw_scene();
  check_picture(cam, "arena_scene_mode5.png");
}

TEST_F(ScenePicture, ViewModeThreeFollowsTheFirstFighter) {
  put(kCameraFocus, {kCentre, kFloor - 400, kCentre});
  put(kCameraPosition, {kCentre - 1500, -1200, kCentre + 1500});
  for (u32 f = 0; f < 40; f++) call(kViewMode, {3});
  const HostMatrix cam = draw_scene();
  check_picture(cam, "arena_scene_mode3.png");
}

}  // namespace
}  // namespace arena_scene_picture_test
}  // namespace arena_fighters_test
