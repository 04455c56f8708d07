// The world map entered end to end: the game program booted from a synthetic disc through the
// real runtime, the kernel menu's third line entering mode 3 through the mode kernel, which reads
// and unpacks the kit's overlay from the file the mode's overlay table names; the world map's
// main routine then starts the open map on a kit area read from directory 36, placing the party
// by its saved game, and runs its frame loop, its picture the reference's and its music heard;
// the pad walks the party over block edges, walking on meets an encounter that leaves for battle
// and the map resumes after it, a region entered on arrival leaves for the field, and a save
// state taken mid-walk plays the same again.
#include "worldmap_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <span>

#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/memory/hash.h"
#include "qel_core/session/device_kinds.h"
#include "qel_testkit/worldmap/flying_vehicle.h"
#include "tests/shared/host/gpu_picture.h"
#include "tests/worldmap/shared/host/worldmap_reference_picture.h"
#include "worldmap/global_addresses.h"
#include "worldmap_run_audio.h"
#include "worldmap_run_menu.h"

namespace worldmap_run_test {
namespace {

using namespace worldmap_run;

// The block numbers whose buffers are held.
std::vector<u32> held_blocks(WorldmapRun& run) {
  std::vector<u32> held;
  for (u32 n = 0; n < kBlockTableEntries; ++n) {
    if (run.word(kTerrainBlocks + 4 * n) != 0) held.push_back(n);
  }
  return held;
}

// Every block held is its block file's.
void expect_blocks_from_files(WorldmapRun& run) {
  const wk::Area& area = run.world().areas[0];
  const std::vector<u32> held = held_blocks(run);
  EXPECT_FALSE(held.empty());
  for (const u32 n : held) {
    Bytes block(wk::kBlockBytes);
    ASSERT_TRUE(run.runtime().memory().read(run.word(kTerrainBlocks + 4 * n), block));
    EXPECT_EQ(block, area.terrain.block(n)) << "block " << n;
  }
}

TEST(WorldmapRun, KernelMenuEntersTheOpenMapOnTheKitArea) {
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  for (int n = 0; n < 60; ++n) ASSERT_TRUE(run.frame());
  EXPECT_EQ(run.runtime().services().mode, kWorldmap);
  EXPECT_EQ(run.word(kModeIndex), 1u);
  EXPECT_EQ(run.word(kAreaIndex), 0u);
  EXPECT_EQ(run.runtime().memory().read_u8(kInWorldmap).value_or(0), 1);
  EXPECT_NE(run.word(kActorSlots), 0u);
  // The loop goes on, drawing into both buffers in turn.
  EXPECT_EQ(run.word(kLoopRunning), 1u);
  bool seen[2] = {false, false};
  for (int n = 0; n < 8; ++n) {
    ASSERT_TRUE(run.frame());
    seen[run.word(kBufferIndex) & 1] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  // Placed where the return record says (whole units), nothing having moved it since.
  EXPECT_EQ(static_cast<s32>(run.word(kPlayerPosition)), kSpot[0] << 12);
  EXPECT_EQ(static_cast<s32>(run.word(kPlayerPosition + 8)), kSpot[1] << 12);
  EXPECT_EQ(run.word(kPlayerHeading) & 0xFFFF, kSpotHeading);
  expect_blocks_from_files(run);
}

// Up held on the pad walks the party across block edges; the blocks read on the way are the
// area's.
TEST(WorldmapRun, WalkUnderThePadReadsTheBlocksAhead) {
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  for (int n = 0; n < 60; ++n) ASSERT_TRUE(run.frame());
  const u32 leader = run.word(kActorSlots) + kActorBytes * kLeaderSlot + kActorPosition;
  const s32 x0 = static_cast<s32>(run.word(leader));
  const s32 z0 = static_cast<s32>(run.word(leader + 8));
  const std::vector<u32> before = held_blocks(run);
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  for (int n = 0; n < kWalkFrames; ++n) {
    auto ran = run.frame();
    ASSERT_TRUE(ran) << "frame " << n << ": " << ran.error();
  }
  run.runtime().services().pads.ports[0].buttons = 0;
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(run.frame());
  const s32 dx = (static_cast<s32>(run.word(leader)) - x0) >> 12;
  const s32 dz = (static_cast<s32>(run.word(leader + 8)) - z0) >> 12;
  EXPECT_GT(dx * dx + dz * dz, kBlockUnits * kBlockUnits / 4) << dx << ", " << dz;
  EXPECT_NE(held_blocks(run), before);
  expect_blocks_from_files(run);
}

// Walking on, the encounter timers run out: the world map leaves for a battle through the mode
// switch, which finds no battle mode on this disc and stops there.
TEST(WorldmapRun, WalkingOnMeetsAnEncounterAndLeavesForBattle) {
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  std::string stop;
  for (int n = 0; n < kEncounterFrameLimit && stop.empty(); ++n) {
    if (auto ran = run.frame(); !ran) stop = ran.error();
  }
  EXPECT_EQ(run.runtime().services().mode, kBattle);
  EXPECT_NE(stop.find("battle"), std::string::npos) << stop;
  // The leave kept the map to resume: the flag word's resume bit over mode 1.
  EXPECT_EQ(run.runtime().memory().read_u16(kFlagWord).value_or(0), 0x8001);
}

// Buffer 0's picture, drawn at the top of video memory: the device's drawing against the
// reference's walk of the same list, and that picture against its golden.
namespace wrp = worldmap_reference_picture;
using wrp::kPictureHeight;
using wrp::kPictureWidth;

// Each line's pixels of the clear colour go to `cleared_lines` when given.
void expect_picture(WorldmapRun& run, WindowMemory& listed, const std::string& name,
                    std::vector<u32>* cleared_lines = nullptr) {
  ASSERT_EQ(run.word(kBufferIndex), 1u) << "buffer 0 is drawn once buffer 1 fills";
  gpu_picture::PictureMemory p{kPictureWidth, kPictureHeight};
  const auto drawn = run.gpu().vram();
  const auto drawing = wrp::draw(drawn, listed, p);
  ASSERT_TRUE(drawing) << "buffer 0's draw state unreadable";
  EXPECT_GT(drawing->packets, 100u);
  EXPECT_EQ(wrp::differing(drawn, p), 0u);
  u32 cleared = 0;
  for (u32 y = 0; y < kPictureHeight; ++y) {
    u32 line = 0;
    for (u32 x = 0; x < kPictureWidth; ++x) line += drawn[1024 * y + x] == drawing->background;
    cleared += line;
    if (cleared_lines != nullptr) cleared_lines->push_back(line);
  }
  EXPECT_LT(cleared, kPictureWidth * kPictureHeight / 2)
      << "the picture is mostly its clear colour";
  if (name.empty()) return;
  p.expect_golden(
      std::filesystem::path(QEL_WORLDMAP_RUN_GOLDEN_DIR) / ("worldmap_run_" + name + ".png"),
      wrp::golden_digest);
}

// Each packet of buffer 0's list in `listed`, in the device's order: its address and length.
template <class Visit>
void walk_list(WindowMemory& listed, Visit visit) {
  u32 p = listed.read_u32(WorldmapRun::display_buffer(0) + kDisplayBufferOt).value_or(0) +
          4 * (kOtEntries - 1);
  for (u32 n = 0; n < kOtEntries + 8192 && (p & 0xFFFFFF) != 0xFFFFFF; ++n) {
    const u32 tag = listed.read_u32(p).value_or(0xFFFFFF);
    if (tag >> 24 != 0) visit(p, tag >> 24);
    p = kMainMemory | (tag & 0xFFFFFF);
  }
}

// The textured quads of buffer 0's list drawn with palette `clut`: their screen boxes.
struct Box {
  s32 left, top, right, bottom;
};
constexpr u32 kSpriteOffset = 76, kSpriteImage = 36, kImagePalette = 8;
constexpr u32 kQuadWords = 9;

bool textured_quad(WindowMemory& listed, u32 p, u32 length) {
  return length == kQuadWords && (listed.read_u8(p + 7).value_or(0) & 0xFC) == 0x2C;
}
std::uint16_t quad_clut(WindowMemory& listed, u32 p) { return listed.read_u16(p + 14).value_or(0); }
std::uint16_t quad_page(WindowMemory& listed, u32 p) { return listed.read_u16(p + 22).value_or(0); }

std::vector<Box> listed_quads(WindowMemory& listed, std::uint16_t clut) {
  std::vector<Box> boxes;
  walk_list(listed, [&](u32 p, u32 length) {
    if (!textured_quad(listed, p, length) || quad_clut(listed, p) != clut) return;
    Box b{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (const u32 at : {8u, 16u, 24u, 32u}) {
      const s32 x = static_cast<std::int16_t>(listed.read_u16(p + at).value_or(0));
      const s32 y = static_cast<std::int16_t>(listed.read_u16(p + at + 2).value_or(0));
      b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    }
    boxes.push_back(b);
  });
  return boxes;
}

// The party standing on the map is seen: each member's sprite has its frame, one quad with the
// member's palette in the picture's list, and where they stand the picture shows one of the
// members' colours (the figures overlap, all three on the saved spot).
void expect_party_seen(WorldmapRun& run, WindowMemory& listed) {
  const auto vram = run.gpu().vram();
  std::set<std::uint16_t> colours;
  std::optional<Box> all;
  for (const u32 slot : {1u, 2u, 3u}) {
    const u32 actor = listed.read_u32(kActorSlots).value_or(0) + kActorBytes * slot;
    const u32 sprite = listed.read_u32(actor + kSpriteOffset).value_or(0);
    ASSERT_NE(sprite, 0u) << "slot " << slot;
    const u32 image = listed.read_u32(sprite + kSpriteImage).value_or(0);
    const u32 px = listed.read_u16(image + kImagePalette).value_or(0);
    const u32 py = listed.read_u16(image + kImagePalette + 2).value_or(0);
    const std::vector<Box> quads =
        listed_quads(listed, static_cast<std::uint16_t>(py << 6 | px >> 4));
    ASSERT_EQ(quads.size(), 1u) << "slot " << slot << "'s sprite in the list";
    const Box& q = quads[0];
    EXPECT_GT(q.right - q.left, 2) << "slot " << slot;
    EXPECT_GT(q.bottom - q.top, 4) << "slot " << slot;
    EXPECT_GE(q.left, 0);
    EXPECT_LT(q.right, static_cast<s32>(kPictureWidth));
    EXPECT_GE(q.top, 0);
    EXPECT_LT(q.bottom, static_cast<s32>(kPictureHeight));
    all = all ? Box{std::min(all->left, q.left), std::min(all->top, q.top),
                    std::max(all->right, q.right), std::max(all->bottom, q.bottom)}
              : q;
    for (const u32 entry : {1u, 2u}) colours.insert(vram[1024 * py + px + entry]);
  }
  const s32 cx = (all->left + all->right) / 2, cy = (all->top + all->bottom) / 2;
  EXPECT_TRUE(colours.contains(vram[1024 * static_cast<u32>(cy) + static_cast<u32>(cx)]))
      << "no member's colour at (" << cx << ", " << cy << ")";
}

// Loop frame 70 of the open map, the party standing at its saved spot: the device's picture is
// the reference's, and the golden's. The camera starts looking down steeply (its pitch stays
// while the ground round the eye is no higher than the party), so the horizon lies above the
// picture and the ground reaches its top line: no line is left mostly to the clear colour, as
// a window block culled while in view would leave it.
TEST(WorldmapRun, AnEarlyOpenMapFrameIsTheReferencePicture) {
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  // The loop's first frame is under way; frame 70 starts 70 swaps later and lists its picture
  // before the next host frame ends; the swap after hands that list to the device.
  for (int n = 0; n < 70; ++n) ASSERT_TRUE(run.loop_frame());
  ASSERT_TRUE(run.frame());
  auto listed = run.memory_copy();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_TRUE(run.loop_frame());
  std::vector<u32> cleared;
  expect_picture(run, *listed, "frame70", &cleared);
  expect_party_seen(run, *listed);
  ASSERT_EQ(cleared.size(), kPictureHeight);
  for (u32 y = 0; y < kPictureHeight; ++y)
    EXPECT_LT(cleared[y], kPictureWidth / 10) << "line " << y;
}

// The camera's pitch, and the loop frames the low camera may take to ease down to it.
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle;
constexpr int kCameraSettleFrames = 1000;

// What lies ahead of the party (the pad's up and the camera's heading are +x): the flying
// vehicle's objects parked ahead, a row of billboards across the way in the party's block and
// another in the next, and a spray rising between them from the first of the area's group-14
// emitters, which the open map starts in area 0 (at the world's origin, the spray's offsets
// putting it here).
constexpr std::int16_t kSprayX = 1350, kSprayZ = 1380;
constexpr u32 kGroup14Emitter = 14 * 8;

wk::ObjectArea scenery() {
  // A placement holds the world z negated; no vehicle actor runs here to move the objects.
  wk::ObjectArea area =
      wk::flying_vehicle_area(kSpot[0] + 450, 0, static_cast<std::int16_t>(-(kSpot[1] + 160)), 512);
  for (std::int16_t k = -4; k <= 4; ++k) {
    const auto z = static_cast<std::int16_t>(kSpot[1] + 110 * k);
    area.billboards[0].push_back({1700, 0, z});
    area.billboards[1].push_back({2300, 0, static_cast<std::int16_t>(z + 55)});
  }
  wk::EmitterRecord spray;
  spray.max_particles = 30, spray.life = 40, spray.shape = 3, spray.period = 1;
  spray.spawn_offset[0] = kSprayX, spray.spawn_offset[1] = -8, spray.spawn_offset[2] = kSprayZ;
  spray.target_offset[0] = kSprayX, spray.target_offset[1] = -200, spray.target_offset[2] = kSprayZ;
  spray.spawn_spread = 16, spray.target_spread = 80;
  spray.speed = 4 << 12;
  spray.acceleration[1] = 400;
  spray.r = 160, spray.g = 200, spray.b = 255, spray.flags = 1;
  area.emitters.push_back({kGroup14Emitter, spray});
  return area;
}

// The low camera settled over the party standing at its saved spot: the sky bands over the
// horizon, the terrain fading toward the far colour below it with the water band, the clouds,
// the placed objects, billboards and particles ahead, the party in front and the map overlay;
// the device's picture is the reference's, and the golden's.
TEST(WorldmapRun, TheLowCameraSeesTheSkyOverTheHorizon) {
  WorldmapRun run;
  auto started = run.start({.objects = scenery(), .low_camera = true});
  ASSERT_TRUE(started) << started.error();
  const auto pitch = [&] { return static_cast<std::int16_t>(run.word(kCameraAngle) & 0xFFFF); };
  int frames = 0;
  for (; pitch() != kLowCameraPitch && frames < kCameraSettleFrames; ++frames)
    ASSERT_TRUE(run.loop_frame());
  ASSERT_EQ(pitch(), kLowCameraPitch) << "after " << frames << " loop frames";
  // An even count of swaps, so buffer 0 is the one handed to the device.
  for (int n = 0; n < 2 + (frames & 1); ++n) ASSERT_TRUE(run.loop_frame());
  ASSERT_TRUE(run.frame());
  auto listed = run.memory_copy();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_TRUE(run.loop_frame());
  expect_picture(run, *listed, "low_camera");
  expect_party_seen(run, *listed);
  // Among what the list draws: the objects' flat polygons, billboards (their palettes in column
  // 240 of rows 496 on) and particles (their page at 832, 256).
  u32 flat = 0, billboards = 0, particles = 0;
  walk_list(*listed, [&](u32 p, u32 length) {
    const std::uint8_t code = listed->read_u8(p + 7).value_or(0);
    if ((code & 0xF4) == 0x20 && length >= 4) ++flat;
    if (!textured_quad(*listed, p, length)) return;
    const std::uint16_t clut = quad_clut(*listed, p);
    billboards += (clut & 63) == 240 / 16 && clut >> 6 >= 496;
    particles += (quad_page(*listed, p) & 0x1F) == (832 >> 6 | 256 >> 4);
  });
  EXPECT_GT(flat, 0u);
  EXPECT_GE(billboards, 9u);
  EXPECT_GT(particles, 4u);
  // The sky over the horizon: the picture's top lines mostly blue.
  const auto vram = run.gpu().vram();
  constexpr u32 kSkyLines = 20;
  u32 blue = 0;
  for (u32 y = 0; y < kSkyLines; ++y) {
    for (u32 x = 0; x < kPictureWidth; ++x) {
      const std::uint16_t c = vram[1024 * y + x];
      const u32 r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
      blue += b > r && b > g;
    }
  }
  EXPECT_GT(blue, kSkyLines * kPictureWidth * 9 / 10);
}

// The in-game menu from the map: Triangle on foot asks for it; the main menu opens (its gold
// window shown) on the screen program and resources the visit read from files 37 and 38, and
// Cross closes it; the map goes on, its two saved regions of video memory back as they were,
// its actors where they stood, its picture the reference's with the party in it.
constexpr std::uint16_t kPadTriangle = 0x1000;
constexpr u32 kMenuRequested = game_globals::worldmap_menu_requested,
              kScreenFadeActive = game_globals::worldmap_screen_fade_active;
constexpr u32 kMenuResourceBlock = game_globals::menu_state_resource_file;

TEST(WorldmapRun, AMenuOnFootOpensTheMainMenuAndTheMapGoesOn) {
  namespace mm = menu_main_disc;
  const auto kit_set = std::make_shared<const qel_testkit::menu::MenuSet>(mm::menu_set());
  WorldmapRun run;
  auto started = run.start(with_menu(kit_set));
  ASSERT_TRUE(started) << started.error();
  // A request while the opening fade runs is dropped.
  for (int n = 0; n < 400 && run.word(kScreenFadeActive) != 0; ++n) ASSERT_TRUE(run.frame());
  ASSERT_EQ(run.word(kScreenFadeActive), 0u);
  for (int n = 0; n < 4; ++n) ASSERT_TRUE(run.frame());
  struct Region {
    u32 x, y, w, h;
  };
  constexpr Region kRegions[] = {{384, 256, 128, 256}, {0, 432, 320, 80}};
  const auto regions = [&] {
    std::vector<std::uint16_t> out;
    const auto vram = run.gpu().vram();
    for (const Region& r : kRegions) {
      for (u32 y = r.y; y < r.y + r.h; ++y) {
        for (u32 x = r.x; x < r.x + r.w; ++x) out.push_back(vram[1024 * y + x]);
      }
    }
    return out;
  };
  // Each slot's state, routines, hidden flag, place, heading and sprite.
  const auto actors = [&] {
    Bytes out;
    for (u32 slot = 0; slot < 64; ++slot) {
      const u32 a = run.word(kActorSlots) + kActorBytes * slot;
      for (const auto& [offset, length] :
           {std::pair{0u, 2u}, {24u, 8u}, {36u, 2u}, {40u, 12u}, {72u, 2u}, {76u, 4u}}) {
        Bytes field(length);
        EXPECT_TRUE(run.runtime().memory().read(a + offset, field));
        out.insert(out.end(), field.begin(), field.end());
      }
    }
    return out;
  };
  const std::vector<std::uint16_t> kept = regions();
  const Bytes standing = actors();
  const u32 slots = run.word(kActorSlots);
  const auto byte = [&](u32 a) { return run.runtime().memory().read_u8(a).value_or(0); };
  const auto menu_flag = [&](u32 offset) {
    return byte(run.word(run.word(mm::kStateCurrent) + mm::kFlagBlock) + offset);
  };
  run.runtime().services().pads.ports[0].buttons = kPadTriangle;
  for (int n = 0; n < 2; ++n) ASSERT_TRUE(run.frame());
  run.runtime().services().pads.ports[0].buttons = 0;
  int n = 0;
  for (; n < 600 && !(run.word(mm::kStateCurrent) != 0 && byte(mm::kScreen) == 0 &&
                      menu_flag(mm::kGoldShown) == 1);
       ++n) {
    auto ran = run.frame();
    ASSERT_TRUE(ran) << ran.error();
  }
  ASSERT_LT(n, 600) << "the main menu never opened";
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(run.frame());
  // The open menu has drawn over the palettes' rows (the kit's menu leaves the page alone).
  EXPECT_TRUE(regions() != kept) << "the menu left both regions as they were";
  // It runs on the screen program unpacked from file 37 at its place and on file 38's
  // resources.
  const qel_testkit::menu::MenuSet& set = *kit_set;
  Bytes program(set.screen_programs[0].size()), resources(set.resource_file.size());
  ASSERT_TRUE(run.runtime().memory().read(qel_testkit::menu::kScreenProgramAddress, program));
  ASSERT_TRUE(run.runtime().memory().read(run.word(kMenuResourceBlock), resources));
  EXPECT_TRUE(program == set.screen_programs[0]) << "the screen program at its place";
  // The menu works on its resources in place; their entry count stays.
  EXPECT_TRUE(std::equal(resources.begin(), resources.begin() + 4, set.resource_file.begin()))
      << "the resource file";
  run.runtime().services().pads.ports[0].buttons = kPadCross;
  ASSERT_TRUE(run.frame());
  run.runtime().services().pads.ports[0].buttons = 0;
  for (n = 0; n < 600 && (run.word(kLoopRunning) == 0 || run.word(kMenuRequested) != 0); ++n) {
    auto ran = run.frame();
    ASSERT_TRUE(ran) << ran.error();
  }
  ASSERT_EQ(run.runtime().services().mode, kWorldmap);
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(run.loop_frame());
  EXPECT_EQ(run.word(kActorSlots), slots);
  EXPECT_TRUE(regions() == kept) << "the saved regions of video memory";
  EXPECT_EQ(actors(), standing);
  if (run.word(kBufferIndex) != 0) {
    ASSERT_TRUE(run.loop_frame());
  }
  ASSERT_TRUE(run.frame());
  auto listed = run.memory_copy();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_TRUE(run.loop_frame());
  expect_picture(run, *listed, "");
  expect_party_seen(run, *listed);
}

// A disc whose menu files in the map's directory are empty: the menu request stops the game as
// a call that finds no routine loaded does, naming the menu program's place, before the menu
// runs on the heap's headers in place of its program and resources.
TEST(WorldmapRun, AMenuWhoseFilesAreEmptyStopsTheGameNamingItsProgram) {
  const auto kit_set =
      std::make_shared<const qel_testkit::menu::MenuSet>(menu_main_disc::menu_set());
  struct Case {
    const char* name;
    bool program, resources;  // the file holds its bytes
  };
  const Case cases[] = {
      {"an empty program file", false, true},
      {"an empty resource file", true, false},
      {"both files empty", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options = with_menu(kit_set);
    options.disc = [fill = options.disc, c](const RunOptions& o, boot_disc::DiscExtras& extras,
                                            std::vector<Bytes>& map_files) {
      fill(o, extras, map_files);
      if (!c.program) map_files[kMenuProgramFile - 1].clear();
      if (!c.resources) map_files[kMenuResourceFile - 1].clear();
    };
    WorldmapRun run;
    auto started = run.start(options);
    ASSERT_TRUE(started) << started.error();
    for (int n = 0; n < 400 && run.word(kScreenFadeActive) != 0; ++n) ASSERT_TRUE(run.frame());
    for (int n = 0; n < 4; ++n) ASSERT_TRUE(run.frame());
    run.runtime().services().pads.ports[0].buttons = kPadTriangle;
    std::string stop;
    for (int n = 0; n < 600 && stop.empty(); ++n) {
      if (n == 2) run.runtime().services().pads.ports[0].buttons = 0;
      if (auto ran = run.frame(); !ran) stop = ran.error();
    }
    EXPECT_NE(stop.find("indirect call to 0x801c5000 (signature #9) found no loaded function in "
                        "world map (mode 3)"),
              std::string::npos)
        << stop;
    EXPECT_EQ(run.word(menu_main_disc::kStateCurrent), 0u) << "the menu never ran";
  }
}

// What a resume brings back, read from the world map's globals and the party's slots.
constexpr u32 kFollowTarget = game_globals::worldmap_camera_follow_target;
constexpr u32 kTrailPoints = game_globals::worldmap_trail_points, kTrailBytes = 640,
              kTrailIndex = game_globals::worldmap_trail_index;
constexpr u32 kEncounterTimers = game_globals::worldmap_encounter_timers;
constexpr u32 kPartySlots[] = {1, 2, 3};
constexpr u32 kActorPlace = 12;  // the position's three words

struct MapState {
  Bytes follow_target, trail, trail_index, timers;
  std::vector<Bytes> members;  // the party's positions
};

MapState map_state(WorldmapRun& run) {
  auto& memory = run.runtime().memory();
  const auto bytes = [&](u32 address, u32 n) {
    Bytes b(n);
    EXPECT_TRUE(memory.read(address, b));
    return b;
  };
  MapState s{bytes(kFollowTarget, 12),
             bytes(kTrailPoints, kTrailBytes),
             bytes(kTrailIndex, 2),
             bytes(kEncounterTimers, 32),
             {}};
  for (const u32 n : kPartySlots) {
    s.members.push_back(
        bytes(run.word(kActorSlots) + kActorBytes * n + kActorPosition, kActorPlace));
  }
  return s;
}

// An encounter met on a walk leaves the map to be resumed; the battle over (here the kernel
// menu, which the battle mode's row names), the map entered again resumes: the party where it
// stood, the camera's target, the trail and the encounter timers as the leave left them, the
// blocks round the party read again.
TEST(WorldmapRun, TheMapResumesAfterTheBattleWhereItLeft) {
  WorldmapRun run;
  auto started = run.start({.battle_is_kernel_menu = true});
  ASSERT_TRUE(started) << started.error();
  const MapState first = map_state(run);
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  for (int n = 0; n < kEncounterFrameLimit && run.runtime().services().mode == kWorldmap; ++n) {
    if (run.word(kLoopRunning) == 0) run.runtime().services().pads.ports[0].buttons = 0;
    auto ran = run.frame();
    ASSERT_TRUE(ran) << ran.error();
  }
  ASSERT_EQ(run.runtime().services().mode, kBattle);
  EXPECT_EQ(run.runtime().memory().read_u16(kFlagWord).value_or(0), 0x8001);
  // Read once the loop has ended and the leave has run; the party has walked from its start.
  const MapState left = map_state(run);
  // The battle's music started on the way out.
  const std::size_t battle_from = run.audio().size();
  for (int n = 0; n < 20; ++n) ASSERT_TRUE(run.frame());
  EXPECT_NEAR(heard_pitch(run.audio(), battle_from, 0.3) / sine_at(4), 1.0, 0.02);
  EXPECT_NE(left.members, first.members);
  EXPECT_NE(left.trail, first.trail);
  auto entered = run.enter_from_kernel_menu(kBattle);
  ASSERT_TRUE(entered) << entered.error();
  const MapState back = map_state(run);
  EXPECT_EQ(back.members, left.members);
  EXPECT_EQ(back.follow_target, left.follow_target);
  EXPECT_EQ(back.trail, left.trail);
  EXPECT_EQ(back.trail_index, left.trail_index);
  EXPECT_EQ(back.timers, left.timers);
  EXPECT_EQ(run.runtime().memory().read_u16(kFlagWord).value_or(0), 1u)
      << "the resume bit is spent";
  expect_blocks_from_files(run);
}

// A region entered on arrival (kind 1) across the walk's way, 100 units ahead: walking into it
// leaves the map for the field, the region's map and entry in the game data and the field mode
// selected; the mode switch finds no field mode on this disc and stops there.
constexpr u32 kField = 1;
constexpr u32 kGameDataMap =
    game_globals::game_data + 8992 - kGameDataFlagWord + kGameDataMapOffset;
constexpr u32 kGameDataEntry = kFlagWord;
constexpr std::int16_t kFieldMap = 77, kFieldEntry = 5;

TEST(WorldmapRun, WalkingIntoAnArrivalRegionLeavesForTheField) {
  WorldmapRun run;
  RunOptions options;
  options.paths[0] = {{1100, 1400, 100, 200, kFieldMap, kFieldEntry, 0, 1}};
  auto started = run.start(options);
  ASSERT_TRUE(started) << started.error();
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  std::string stop;
  s32 x = 0;
  for (int n = 0; n < kEncounterFrameLimit && stop.empty(); ++n) {
    if (run.runtime().services().mode == kWorldmap && run.word(kLoopRunning) != 0) {
      x = static_cast<s32>(
              run.word(run.word(kActorSlots) + kActorBytes * kLeaderSlot + kActorPosition)) >>
          12;
    }
    if (auto ran = run.frame(); !ran) stop = ran.error();
  }
  EXPECT_EQ(run.runtime().services().mode, kField) << stop;
  EXPECT_GE(x, 1100);
  EXPECT_LE(x, 1200);
  EXPECT_EQ(run.runtime().memory().read_u16(kGameDataMap).value_or(0), kFieldMap);
  EXPECT_EQ(run.runtime().memory().read_u16(kGameDataEntry).value_or(0), kFieldEntry);
}

// The open map's start makes the area's song a sequence and plays it: its note is heard at its
// pitch as the loop begins.
TEST(WorldmapRun, TheAreasMusicIsHeardAsTheMapOpens) {
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  const std::size_t from = run.audio().size();
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(run.frame());
  const double pitch = heard_pitch(run.audio(), from, 0.5);
  ASSERT_GT(pitch, 0) << "nothing loud was heard";
  EXPECT_NEAR(pitch / sine_at(0), 1.0, 0.02) << pitch << " Hz";
}

// Digests of each host frame from the save state's on: video memory, the frame's audio, and
// every tenth frame the whole of main memory.
struct Digests {
  std::vector<std::uint64_t> vram, audio, ram;
  bool operator==(const Digests&) const = default;
};

std::uint64_t digest(std::span<const std::uint8_t> bytes) { return qel_core::fnv1a64(bytes); }

// A save state taken at host frame 150 of a walk under the pad (the loop running) and restored
// gives frames 150 to 300 again, blocks streamed on the way: every frame's picture and audio
// and main memory as the first time.
TEST(WorldmapRun, ASaveStateMidWalkGivesTheSameFramesAgain) {
  constexpr int kSaveFrame = 150, kLastFrame = 300;
  WorldmapRun run;
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  for (int n = 0; n < kSaveFrame; ++n) ASSERT_TRUE(run.frame());
  auto state = qel_core::snapshot::snapshot(run.runtime());
  ASSERT_TRUE(state) << state.error().detail;
  const std::vector<u32> blocks_at_save = held_blocks(run);
  const auto record = [&] {
    Digests d;
    for (int n = kSaveFrame; n < kLastFrame; ++n) {
      const std::size_t from = run.audio().size();
      if (!run.frame()) {
        ADD_FAILURE() << "host frame " << n;
        return d;
      }
      const auto vram = run.gpu().vram();
      d.vram.push_back(
          digest({reinterpret_cast<const std::uint8_t*>(vram.data()), 2 * vram.size()}));
      d.audio.push_back(digest({reinterpret_cast<const std::uint8_t*>(run.audio().data() + from),
                                2 * (run.audio().size() - from)}));
      if (n % 10 == 0) {
        auto ram = run.runtime().memory().bytes(kMainMemory, kMainMemoryBytes);
        d.ram.push_back(ram ? digest(*ram) : 0);
      }
    }
    return d;
  };
  const Digests first = record();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(held_blocks(run), blocks_at_save) << "the stretch crosses a block edge";
  auto restored =
      qel_core::snapshot::restore(run.runtime(), qel_core::snapshot::standard_kinds(), *state);
  ASSERT_TRUE(restored) << restored.error().detail;
  const Digests again = record();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(first.vram, again.vram);
  EXPECT_EQ(first.audio, again.audio);
  EXPECT_EQ(first.ram, again.ram);
  // The stretch is not still: it holds both pictures and sound.
  EXPECT_GT(std::set<std::uint64_t>(first.vram.begin(), first.vram.end()).size(),
            first.vram.size() / 2);
}

}  // namespace
}  // namespace worldmap_run_test
