// Light rigs over the landed heap and model system: a new rig's nodes inside it and its three
// lights registered; the rig's camera aimed from its position at its focus; a fighter's hit
// flash from the opponent, fading, coloured or orange, dimmed by the stage, and the
// colourless light from the camera.
#include "arena/global_addresses.h"
#include "arena_fighters_fixture.h"
#include "models/global_addresses.h"

namespace arena_fighters_test {
namespace arena_light_rigs_test {
namespace {

constexpr u32 kNodeBytes = 156;
constexpr u32 kLightColours = game_globals::model_light_colors;  // the model system's colour matrix
constexpr u32 kCameraFocus = game_globals::arena_camera_focus,
              kCameraPosition = game_globals::arena_camera_position;
constexpr u32 kScreenScale = game_globals::arena_display_screen_scale,
              kEnvironment = game_globals::arena_stage_environment;
constexpr u32 kFlagsByte = 212, kGlow = 2328, kColour = 5588, kOpponent = 0xD8;
// ModelLight: direction s32[3], colour u16[3].
constexpr u32 kLightColour = 12;

class LightRigs : public ArenaFighters {
 protected:
  void SetUp() override {
    ArenaFighters::SetUp();
    rig = call(kAllocRig, {0x80012345});
    for (u32 k = 0; k < 8; k++) set(kScreenScale + 4 * k, 0);
    set_half(kScreenScale, 4096);
    set_half(kScreenScale + 8, 2048);
    set_half(kScreenScale + 16, 4096);
  }
  u32 light(u32 n) { return word(word(rig + 8 + 4 * n) + kData); }
  std::array<s32, 3> direction(u32 n) {
    return {sword(light(n)), sword(light(n) + 4), sword(light(n) + 8)};
  }
  std::array<s16, 3> colour(u32 n) {
    return {shalf(light(n) + kLightColour), shalf(light(n) + kLightColour + 2),
            shalf(light(n) + kLightColour + 4)};
  }
  void put(u32 at, const std::array<s32, 3>& v) {
    for (u32 k = 0; k < 3; k++) set(at + 4 * k, static_cast<u32>(v[k]));
  }
  HostMatrix scale() {
    HostMatrix m;
    m.m = {4096, 0, 0, 0, 2048, 0, 0, 0, 4096};
    return m;
  }
  u32 rig = 0;
};

TEST_F(LightRigs, ANewRigHoldsItsNodesAndRegistersAGreyKeyAndTwoBlackLights) {
  EXPECT_EQ(word(rig + 4), rig + 20);
  for (u32 n = 0; n < 3; n++) {
    const u32 node = word(rig + 8 + 4 * n);
    EXPECT_EQ(node, rig + 20 + kNodeBytes * (n + 1));
    EXPECT_EQ(word(node + kType), 6u);
    EXPECT_EQ(direction(n), (std::array<s32, 3>{16, 16, 16})) << n;
    const s16 c = n == 0 ? 2048 : 0;
    EXPECT_EQ(colour(n), (std::array<s16, 3>{c, c, c})) << n;
    // Registered: column n of the model system's colour matrix.
    for (u32 r = 0; r < 3; r++) EXPECT_EQ(shalf(kLightColours + 6 * r + 2 * n), c) << n;
  }
  EXPECT_EQ(word(word(rig + 4) + kType), 0u);
  EXPECT_NE(light(1), light(2));
  EXPECT_EQ(sword(word(rig + 8) + kPosition + 4), -2);
  EXPECT_EQ(sword(word(rig + 12) + kPosition), -1);
  EXPECT_EQ(word(rig + 644), 0x80012345u);
  for (u32 k = 0; k < 3; k++) EXPECT_EQ(memory[rig + 648 + k], 16);
}

TEST_F(LightRigs, ACameraBehindItsFocusLooksDownTheWorldsZ) {
  put(kCameraFocus, {5000, -300, 7000});
  put(kCameraPosition, {5000, -300, 6000});
  call(kAimRig, {rig});
  const u32 cam = word(rig + 4);
  EXPECT_EQ(vec_at(kViewOrigin), (std::array<s32, 3>{5000, -300, 7000}));
  // The world's axes (to the table root's 4097 for a unit), then the screen scale on the
  // rotation only; the focus 1,000 ahead (1,001 by the same rounding).
  const HostMatrix want = host_look_at({5000, -300, 6000}, {5000, -300, 7000}, scale());
  for (u32 k = 0; k < 9; k++) EXPECT_EQ(shalf(cam + kView + 2 * k), want.m[k]) << k;
  for (const u32 k : {1u, 2u, 3u, 5u, 6u, 7u}) EXPECT_EQ(want.m[k], 0) << k;
  EXPECT_NEAR(want.m[0], 4096, 1);
  EXPECT_NEAR(want.m[4], 2048, 1);
  EXPECT_EQ(vec_at(cam + kView + 20), want.t);
  EXPECT_EQ(want.t[0], 0);
  EXPECT_NEAR(want.t[2], 1000, 1);
}

TEST_F(LightRigs, AnAimAgreesWithTheHostsLookAt) {
  put(kCameraFocus, {16000, -500, 16000});
  put(kCameraPosition, {15000, -1400, 13500});
  call(kAimRig, {rig});
  const u32 cam = word(rig + 4);
  const HostMatrix want = host_look_at({15000, -1400, 13500}, {16000, -500, 16000}, scale());
  for (u32 k = 0; k < 9; k++) EXPECT_EQ(shalf(cam + kView + 2 * k), want.m[k]) << k;
  EXPECT_EQ(vec_at(cam + kView + 20), want.t);
  // The focus lies about straight ahead at the camera's distance; the camera's x axis is level.
  EXPECT_LE(std::abs(want.t[0]), 2);
  EXPECT_LE(std::abs(want.t[1]), 2);
  EXPECT_NEAR(want.t[2], std::sqrt(1000.0 * 1000 + 900 * 900 + 2500 * 2500), 12);
  EXPECT_EQ(want.m[1], 0);
}

TEST_F(LightRigs, ACameraAtItsFocusKeepsItsView) {
  const u32 cam = word(rig + 4);
  for (u32 k = 0; k < 8; k++) set(cam + kView + 4 * k, 0x01020304u * (k + 1));
  put(kCameraFocus, {300, 0, 300});
  put(kCameraPosition, {300 + 65536, 0, 300});  // cut to 16 bits: no offset
  call(kAimRig, {rig});
  for (u32 k = 0; k < 8; k++) EXPECT_EQ(word(cam + kView + 4 * k), 0x01020304u * (k + 1)) << k;
  EXPECT_EQ(vec_at(kViewOrigin), (std::array<s32, 3>{300, 0, 300}));
}

TEST_F(LightRigs, TheHitFlashShinesFromTheOpponentAndFades) {
  const u32 a = kActors[0], b = kActors[1];
  set(a + kOpponent, b);
  put(a, {1000, -50, 2000});
  put(b, {400, -80, 2600});
  put(kCameraPosition, {0, -500, 0});
  memory[b + kColour] = 255;
  memory[b + kColour + 1] = 0;
  memory[b + kColour + 2] = 128;
  constexpr u32 kEnvironmentRecord = 0x80012000;
  set(kEnvironment, kEnvironmentRecord);
  struct Case {
    u8 glow, flags, dim;
    std::array<s16, 3> colour;
    u8 left;
  };
  for (const Case& c :
       {Case{0, 0x20, 0, {0, 0, 0}, 0}, Case{0, 0, 0, {0, 0, 0}, 0},
        Case{20, 0, 0, {320, 160, 0}, 0}, Case{128, 0x20, 0, {2040, 0, 1024}, 104},
        Case{128, 0x20, 1, {1020, 0, 512}, 104}, Case{255, 0x20, 0, {4064, 0, 2040}, 231},
        Case{255, 0x00, 1, {2040, 1020, 0}, 231}}) {
    memory[a + kGlow] = c.glow;
    memory[a + kFlagsByte] = c.flags;
    memory[kEnvironmentRecord + 16] = c.dim;
    call(kLightActor, {rig, a});
    EXPECT_EQ(colour(1), c.colour) << int(c.glow) << " " << int(c.flags) << " " << int(c.dim);
    EXPECT_EQ(memory[a + kGlow], c.left) << int(c.glow);
    EXPECT_EQ(direction(1), (std::array<s32, 3>{600, 30, -600}));
    EXPECT_EQ(colour(2), (std::array<s16, 3>{0, 0, 0}));
    EXPECT_EQ(direction(2), (std::array<s32, 3>{1000, 450, 2000}));
    for (u32 r = 0; r < 3; r++)
      EXPECT_EQ(shalf(kLightColours + 6 * r + 2), c.colour[r]) << "registered";
  }
  // Fighters at one spot: no direction for the flash.
  put(b, {1000, -50, 2000});
  call(kLightActor, {rig, a});
  EXPECT_EQ(direction(1), (std::array<s32, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace arena_light_rigs_test
}  // namespace arena_fighters_test
