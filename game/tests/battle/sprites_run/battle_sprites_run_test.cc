// Battle sprites end to end: the party's and the enemies' sprite tasks made by the set-up's own
// slot-sprite routine from kit resources whose home animations are battle scripts, run for 300
// real battle frames over a kit ground: a jump to beside a partner landing on a slope, the two
// turned to face each other, the partner's animation and an object's own script driven, an
// approach watch's branch, a screen fade and a quake, a model attached and detached, the
// camera's view copied. The GPU device draws the frames through the camera's view matrix; the
// pictures of chosen frames equal the reference rasteriser's drawing of the same lists, whose
// pictures are the goldens.
#include <cmath>
#include <filesystem>
#include <map>

#include "battle/global_addresses.h"
#include "battle_sprites_run_ids.h"
#include "qel_testkit/battle/sprite_script.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "tests/battle/setup/battle_setup_fixture.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_sprites_run_test {
namespace {

using namespace battle_setup_test;
using battle_loads_test::kHeapAlloc;
using s32 = std::int32_t;
using Script = kit::SpriteScript;

constexpr u32 kWidth = 320, kHeight = 216;
constexpr u32 kAreaCurrent = kit::area_field(offsetof(kit::BattleArea, current));
constexpr u32 kOtEntries = 4096;
constexpr u32 kCameraMatrix = kit::kCamera + 32;
constexpr u32 kScenePoints = game_globals::battle_scene_points,
              kSceneTriangleCount = game_globals::battle_scene_triangle_count;
constexpr u32 kSceneTriangles = game_globals::battle_scene_triangles;
constexpr u32 kCameraAngles = game_globals::battle_camera + 20,
              kQuakeOffset = game_globals::battle_quake_view_offset,
              kCurrentFade = game_globals::battle_current_screen_fade;
// The renderer's members: its angles, first packet buffer and the model drawn.
constexpr u32 kRendererAngles = 0, kRendererParts = 44, kRendererModel = 52;

// Sprite fields by byte offset.
namespace field {
constexpr u32 kX = 0, kY = 4, kZ = 8, kRenderer = 32, kDirection = 50, kPartner = 116,
              kFacing = 128;
constexpr u32 kGround = 132, kFramesArea = 136, kMotion = 172, kSpeedY = 16;
}  // namespace field

u32 source_address(u32 n) {
  return kit::area_field(offsetof(kit::BattleArea, sources) + sizeof(kit::SlotSource) * n);
}
u32 sprite_of(u32 slot) { return kit::area_field(offsetof(kit::BattleArea, sprites) + 4 * slot); }

u16 rgb15(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }

// A 32 x 48 figure in one pixel cell: a head in the second colour over a body in the first.
qel_testkit::sprite::AnimationResource figure(u16 body,
                                              const std::vector<std::vector<u8>>& scripts) {
  namespace sprite = qel_testkit::sprite;
  sprite::AnimationResource r;
  for (const auto& script : scripts) {
    // Gravity 8 in the header, the battle scale kept.
    r.animations.push_back({static_cast<u16>(1u << 13 | 8u << 2), {{1}}, script});
  }
  sprite::PixelCell cell{32, 48, false, {}};
  for (u32 y = 0; y < 48; ++y) {
    for (u32 x = 0; x < 32; x += 4) {
      u16 h = 0;
      for (u32 k = 0; k < 4; ++k) {
        const u32 px = x + k;
        const bool head = y < 14 && px >= 10 && px < 22;
        const bool trunk = y >= 14 && y < 40 && px >= 6 && px < 26;
        const bool leg = y >= 40 && ((px >= 9 && px < 13) || (px >= 19 && px < 23));
        const u32 index = head ? 2 : (trunk || leg) ? 1 : 0;
        h = static_cast<u16>(h | index << (4 * k));
      }
      cell.texels.push_back(h);
    }
  }
  r.pixel_cells = {cell};
  r.frames = {
      {0x01, {0x00, static_cast<u8>(-16), static_cast<u8>(-48)}, 8, 48, 8, 48, {{0, 0, 0}}}};
  r.part_count = 1;
  r.palettes = {1, 0, 0, 0};
  const u16 colours[16] = {0, body, rgb15(31, 27, 20)};
  for (const u16 c : colours) {
    r.palettes.push_back(static_cast<u8>(c));
    r.palettes.push_back(static_cast<u8>(c >> 8));
  }
  return r;
}

std::vector<u8> assembled(const Script& s) {
  const auto bytes = s.assemble();
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes.value_or(std::vector<u8>{0x8E});
}

// A frame at a time until the battle orders the jump: byte 0 of the sprite's frames area.
void hold_until_ordered(Script& s, Script::Label hold, Script::Label go) {
  s.place(hold).frame(0x40).jump(0xFA, go, {0x80}).jump(0xE1, hold);
}

// Waits of `frames` frames as frame commands of no frame change.
void wait(Script& s, u32 frames) {
  for (; frames >= 16; frames -= 16) s.frame(0x3F);
  if (frames > 0) s.frame(static_cast<u8>(0x30 + frames - 1));
}

class SpritesRun : public BattleSetup {
 protected:
  void start() {
    boot_battle(sample_battle());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kit::install_sprite_command_lengths(memory()));
    command(static_cast<battle_loads_test::Entry>(kStartRun), {0x4000});
    put_ground();
    put_camera();
  }

  // The kit ground: flat on the party's half, rising 80 units toward the enemies' far edge.
  void put_ground() {
    const s16 xs[3] = {-400, 0, 400}, ys[3] = {0, 0, -80}, zs[2] = {-300, 300};
    Bytes points, triangles;
    auto half = [](Bytes& b, s16 v) {
      b.push_back(static_cast<u8>(v));
      b.push_back(static_cast<u8>(static_cast<u16>(v) >> 8));
    };
    for (u32 i = 0; i < 3; ++i) {
      for (u32 j = 0; j < 2; ++j) {
        half(points, xs[i]), half(points, ys[i]), half(points, zs[j]), half(points, 0);
      }
    }
    auto p = [](u32 i, u32 j) { return static_cast<s16>(2 * i + j); };
    for (u32 i = 0; i < 2; ++i) {
      for (const std::array<s16, 3> t : {std::array<s16, 3>{p(i, 0), p(i, 1), p(i + 1, 0)},
                                         std::array<s16, 3>{p(i + 1, 1), p(i + 1, 0), p(i, 1)}}) {
        for (const s16 v : t) half(triangles, v);
        for (u32 k = 0; k < 3; ++k) half(triangles, -1);
        triangles.push_back(0), triangles.push_back(0);
      }
    }
    set(kScenePoints, block_of(points));
    set(kSceneTriangles, block_of(triangles));
    set(kSceneTriangleCount, 4);
  }

  // The view: tilted 20 degrees down, the field 600 units ahead.
  void put_camera() {
    const double a = 20.0 * M_PI / 180;
    const s16 c = static_cast<s16>(std::lround(4096 * std::cos(a)));
    const s16 s = static_cast<s16>(std::lround(4096 * std::sin(a)));
    const s16 m[9] = {4096, 0, 0, 0, c, static_cast<s16>(-s), 0, s, c};
    for (u32 k = 0; k < 9; ++k) set_half(kCameraMatrix + 2 * k, static_cast<u16>(m[k]));
    set(kCameraMatrix + 20, 0);
    set(kCameraMatrix + 24, 100);
    set(kCameraMatrix + 28, 700);
  }

  // Slot `n`'s sprite from its own resource, made by the set-up's routine at (x, z); where its
  // animations' scripts landed in `placed_scripts`.
  u32 make_sprite(u32 n, s16 x, s16 z, u16 body, const std::vector<std::vector<u8>>& animations) {
    const u32 resource = command(kHeapAlloc, {0x1000, 0});
    const auto placed = figure(body, animations).place(memory(), resource);
    EXPECT_TRUE(placed) << placed.error();
    EXPECT_LE(placed.value_or(qel_testkit::sprite::PlacedResource{}).end, resource + 0x1000);
    placed_scripts = placed.value_or(qel_testkit::sprite::PlacedResource{}).scripts;
    const kit::SlotSource source{resource, static_cast<s16>(320 + 32 * n), 256, 0};
    EXPECT_TRUE(kit::put(memory(), source_address(n), source));
    kit::BattleSlot place = slot(n);
    place.x = x;
    place.z = z;
    place.targetCode = n >= 3 ? 1 : 0;
    place.hidden = 0;
    EXPECT_TRUE(kit::put(memory(), kit::slot_address(n), place));
    command(entry(kCreateSlotSprite), {n, n});
    const u32 s = word(sprite_of(n));
    EXPECT_NE(s, 0u);
    const u32 area = command(kHeapAlloc, {16, 0});
    put(area, Bytes(16, 0));
    set(s + field::kFramesArea, area);
    return s;
  }

  std::vector<u32> placed_scripts;
  void frames(u32 n) {
    command(static_cast<battle_loads_test::Entry>(kRunBattleFrames), {n}, 60 * n + 600);
  }

  // The frame just presented: its list walked by the reference from the table's last entry
  // over the sprites' textures as the device holds them, against the device's drawing.
  void check_picture(u32 frame, const std::string& name) {
    SCOPED_TRACE(frame);
    run_frames(1);
    const u32 current = word(kAreaCurrent);
    ASSERT_EQ(current, kit::buffer_address(0)) << "pictures are taken of the buffer at the top";
    gpu_picture::PictureMemory p{kWidth, kHeight};
    const auto drawn = gpu().vram();
    // Everything but the picture the frame drew: the textures and palettes it used.
    const u32 top = 0;
    for (u32 y = 0; y < 512; ++y) {
      for (u32 x = 0; x < 1024; ++x) {
        const bool picture = x < kWidth && y >= top && y < top + kHeight;
        p.vram[1024 * y + x] = picture ? 0 : drawn[1024 * y + x];
      }
    }
    const u32 first = current + offsetof(kit::FrameBuffer, ot) + 4 * (kOtEntries - 1);
    const u32 packets = p.draw_reference_list(memory(), first, kOtEntries + 512);
    EXPECT_GT(packets, 0u);
    u32 differing = 0, lit = 0;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        differing += drawn[1024 * (top + y) + x] != p.vram[1024 * (top + y) + x];
        lit += drawn[1024 * (top + y) + x] != 0;
      }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(lit, 0u);
    p.expect_golden(std::filesystem::path(QEL_BATTLE_SPRITES_RUN_GOLDEN_DIR) /
                        ("battle_sprites_run_" + name + ".png"),
                    [](const std::string& png) { return kit::digest_of(png); });
  }
};

// Party member A (slot 0) watches its approach, jumps to beside enemy B (slot 3) and, when the
// watch branches, lands facing B, starts B's animation 2, fades the screen, shakes it, stills it
// and fades back. Enemy D (slot 4) jumps over to land beside party member C (slot 1), the two
// turned to each other. Party member E (slot 2) vanishes into an attached model, detaches it,
// copies the camera's view and starts the object script of a partner that is a battle object.
TEST_F(SpritesRun, PartyAndEnemySpritesRunTheirScriptsOverThreeHundredFrames) {
  start();
  if (HasFatalFailure()) return;
  const std::vector<u8> idle = {0x10, 0x3F, 0xE1, 0xFF, 0xFF};
  Script a(0);
  const auto branch = a.label(), fade = a.label(), quake = a.label(), still = a.label();
  const auto back = a.label();
  const auto go = a.label(), hold = a.label();
  a.frame(0x10);
  hold_until_ordered(a, hold, go);
  a.place(go).jump(0xFB, branch, {}, {4}).op(0xC2, {0x20});
  wait(a, 200);
  a.op(0x8E);
  a.place(branch).op(0x97).op(0xA4, {2});
  wait(a, 10);
  a.data(0xCA, fade);
  wait(a, 40);
  a.data(0xCB, quake);
  wait(a, 70);
  a.data(0xCB, still);
  wait(a, 10);
  a.data(0xCA, back);
  wait(a, 30);
  a.op(0x8E);
  a.place(fade).bytes({200, 200, 255, 32, 0});
  a.place(quake).bytes({0, 6, 0, 30});
  a.place(still).bytes({0, 0, 0, 20});
  a.place(back).bytes({0, 0, 0, 40, 0});

  // E shows its figure, then frame 0 (no parts: drawn as its model would be) while the model
  // is attached, and stays on it: its packet buffers are the model's from then on.
  Script e(0);
  const auto model = e.label(), loop = e.label();
  e.frame(0x10);
  wait(e, 40);
  e.frame(0x20);
  e.model(model);
  wait(e, 40);
  e.detach_model();
  wait(e, 10);
  e.op(0x99).op(0xA4, {5});
  e.place(loop).frame(0x3F).jump(0xE1, loop);
  e.place(model).bytes({0x41, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});  // id, flags, one object
  e.bytes({28, 0, 0, 0, 1, 0, 0, 0});                             // vertices 28 on, one of them
  e.bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});      // no normals, no primitives
  e.bytes({0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0});                  // scale; the vertex

  Script d(0);
  const auto d_go = d.label(), d_hold = d.label();
  d.frame(0x10);
  hold_until_ordered(d, d_hold, d_go);
  d.place(d_go).op(0xC2, {0x20}).op(0x97);
  wait(d, 16);
  d.op(0x8E);

  const u32 sa = make_sprite(0, -150, 40, rgb15(6, 14, 28), {idle, assembled(a)});
  const u32 sc = make_sprite(1, -150, -60, rgb15(6, 24, 10), {idle, idle});
  const u32 se = make_sprite(2, -230, -10, rgb15(20, 8, 26), {idle, assembled(e)});
  const u32 tmd_object = placed_scripts.at(1) + static_cast<u32>(e.address(model)) + 12;
  const u32 re = word(se + field::kRenderer);
  const u32 sb = make_sprite(3, 150, 40, rgb15(28, 8, 6), {idle, idle, {0x10, 0x8E}});
  const u32 sd = make_sprite(4, 150, -60, rgb15(26, 20, 4), {idle, assembled(d)});
  ASSERT_FALSE(HasFatalFailure());
  // E's partner is a battle object's record: no animations, slot 6.
  const u32 object = command(kHeapAlloc, {180, 0});
  put(object, Bytes(180, 0));
  set(object + 168, 2u << 30);
  set(object + 172, 1);
  set(sa + field::kPartner, sb);
  set(sb + field::kPartner, sa);
  set(se + field::kPartner, object);
  set(sc + field::kPartner, sd);
  set(sd + field::kPartner, sc);
  for (u32 k = 0; k < 3; ++k) set_half(kCameraAngles + 2 * k, static_cast<u16>(100 * (k + 1)));

  // The battle's orders: a rise of 6 units a frame, then the jump.
  auto order_jump = [&](u32 sprite) {
    set(sprite + field::kSpeedY, static_cast<u32>(-0x60000));
    set_byte(word(sprite + field::kFramesArea), 1);
  };
  auto whole = [&](u32 a) { return static_cast<s32>(word(a)) >> 16; };
  const std::map<u32, std::string> pictures = {
      {3, "start"}, {45, "jump"}, {91, "fade"}, {151, "quake"}, {299, "end"}};
  s32 highest = 0, widest_quake = 0;
  u32 attached_frames = 0;
  for (u32 f = 1; f <= 300; ++f) {
    if (f == 20) order_jump(sa);
    if (f == 60) order_jump(sd);
    frames(1);
    highest = std::min(highest, whole(sa + field::kY));
    widest_quake = std::max<s32>(widest_quake, std::abs(static_cast<s16>(half(kQuakeOffset + 2))));
    if (word(re + kRendererParts) != 0 && word(re + kRendererModel) == tmd_object)
      ++attached_frames;
    if (pictures.contains(f)) check_picture(f, pictures.at(f));
  }
  // A jumped high and landed beside B on the slope (the keep-rise arc drops fractions on the
  // way); D landed beside C on the flat.
  EXPECT_LT(highest, -60);
  EXPECT_NEAR(whole(sa + field::kX), whole(sb + field::kX) - 64, 4);
  EXPECT_EQ(whole(sa + field::kZ), whole(sb + field::kZ));
  EXPECT_EQ(whole(sa + field::kY), static_cast<s16>(half(sa + field::kGround)));
  EXPECT_NEAR(whole(sa + field::kY), -80 * whole(sa + field::kX) / 400, 1);
  EXPECT_NEAR(whole(sd + field::kX), whole(sc + field::kX) + 64, 4);
  EXPECT_EQ(whole(sd + field::kY), 0);
  // Each pair turned to face each other; B plays the animation A started on it.
  for (const auto& [one, other] : {std::pair{sa, sb}, std::pair{sd, sc}}) {
    const s16 d1 = static_cast<s16>(half(one + field::kDirection));
    const s16 d2 = static_cast<s16>(half(other + field::kDirection));
    EXPECT_EQ((d1 - d2) & 4095, 2048);
    EXPECT_EQ(static_cast<s16>(half(one + field::kFacing)), d1);
    EXPECT_EQ(static_cast<s16>(half(other + field::kFacing)), d2);
  }
  EXPECT_EQ(word(sb + field::kMotion) >> 24, 2u);
  // The fade and both quakes have ended; the quake shook the view by its amplitude.
  EXPECT_EQ(word(kCurrentFade), 0u);
  EXPECT_EQ(widest_quake, 6);
  EXPECT_EQ(half(kQuakeOffset + 2), 0u);
  // E carried its model for the 40 frames between the attach and the detach, then copied the
  // camera's angles and started the object script of slot 6 as slot 2.
  EXPECT_NEAR(attached_frames, 40u, 2u);
  EXPECT_EQ(word(re + kRendererParts), 0u);
  EXPECT_EQ(word(re + kRendererModel), 0u);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(half(re + kRendererAngles + 2 * k), 100 * (k + 1));
  const auto scripts_started = calls_of(kTagObjectScript);
  ASSERT_EQ(scripts_started.size(), 1u);
  EXPECT_EQ(std::vector<u32>(scripts_started[0].args.begin(), scripts_started[0].args.begin() + 3),
            (std::vector<u32>{6, 1u << 2, 5}));
}

}  // namespace
}  // namespace battle_sprites_run_test
