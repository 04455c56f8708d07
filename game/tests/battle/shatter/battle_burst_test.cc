// The screen burst: the module's step against the rules' sequence for both motions; command 84
// over the real GPU device and the vertical-blank wait, each wait a host frame: its 164 loop
// frames, the record's edge cases seen between frames, what it restores (gear images, video
// memory outside the cleared rectangle, both buffers' background settings) and its pictures at
// chosen frames, each the reference rasteriser's drawing of the frame's table over the frame
// before (the goldens).
#include <filesystem>
#include <map>

#include "battle_shatter_fixture.h"
#include "qel_testkit/battle/state_dump.h"
#include "runtime/cells.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_shatter_test {
namespace battle_burst_test {
namespace {

constexpr u32 kStateBytes = 69540;
constexpr u32 kShade = 56, kPhase = 60, kRadius = 64, kFrame = 68, kSpeed = 72, kPosition = 76;
constexpr u32 kRotation = 92;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kLoopFrames = 164, kEndingWaits = 3;

u32 burst_shard(u32 state, u32 set, u32 r, u32 c) {
  return state + 100 + 34720 * set + 2480 * r + 124 * c;
}

class BurstStepTest : public ScreenEffectsTest {
 protected:
  u32 new_state() {
    const u32 s = call(kHeapAlloc, {kStateBytes, 1});
    set(s + node::kData, s);
    set(s + kShade, 128);
    set(s + kPhase, 0);
    set(s + kRadius, 0);
    set(s + kFrame, 0);
    set(s + kSpeed, 64);
    set(s + kPosition, 0);
    set(s + kPosition + 4, 0);
    set(s + kPosition + 8, 8192);
    for (u32 k = 0; k < 3; ++k) set_half(s + kRotation + 2 * k, 0);
    return s;
  }
};

TEST_F(BurstStepTest, BothMotionsFollowTheRulesStepByStep) {
  for (const u8 variant : {u8{0}, u8{3}}) {
    SCOPED_TRACE(static_cast<int>(variant));
    set_byte(kModuleVariant, variant);
    const u32 s = new_state();
    s32 shade = 128, phase = 0, radius = 0, speed = 64, z = 8192, turn = 0;
    for (s32 n = 1; n <= 120; ++n) {
      set(kPollCount, 0);
      call(kBurstUpdate, {s});
      ASSERT_EQ(word(kPollCount), 590u) << "idle polls";
      if (variant == 0) {
        speed += 10;
        radius += 1536;
        turn += 10;
        z -= speed;
        if (n >= 25) shade -= 20;
      } else {
        speed += 1;
        phase += 128 + (speed >> 2);
        radius += 64;
        z -= 30;
        if (n >= 101) shade -= 4;
      }
      ASSERT_EQ(sword(s + kFrame), n);
      ASSERT_EQ(sword(s + kShade), shade) << n;
      ASSERT_EQ(sword(s + kPhase), phase) << n;
      ASSERT_EQ(sword(s + kRadius), radius) << n;
      ASSERT_EQ(sword(s + kSpeed), speed) << n;
      ASSERT_EQ(sword(s + kPosition + 8), z) << n;
      ASSERT_EQ(shalf(s + kRotation + 4), static_cast<s16>(turn)) << n;
      ASSERT_EQ(shalf(s + kRotation), 0);
    }
  }
}

TEST_F(BurstStepTest, TheShadeTurnsAtItsThresholdAndTheSheetApproachesAsTheSum) {
  struct Case {
    u8 variant;
    s32 steps, shade;
  };
  for (const Case c : {Case{0, 24, 128}, Case{0, 25, 108}, Case{1, 100, 128}, Case{1, 101, 124},
                       Case{0, 40, 128 - 16 * 20}}) {
    SCOPED_TRACE(c.steps);
    set_byte(kModuleVariant, c.variant);
    const u32 s = new_state();
    for (s32 n = 0; n < c.steps; ++n) call(kBurstUpdate, {s});
    EXPECT_EQ(sword(s + kShade), c.shade) << "not clamped";
    if (c.variant == 0) {
      s32 sum = 0;
      for (s32 i = 1; i <= c.steps; ++i) sum += 64 + 10 * i;
      EXPECT_EQ(sword(s + kPosition + 8), 8192 - sum);
    }
  }
}

// ---- Command 84.

constexpr u32 kGearX[2] = {704, 512}, kGearY[2] = {256, 0};

class BurstCommandTest : public ScreenEffectsTest {
 protected:
  void SetUp() override {
    ScreenEffectsTest::SetUp();
    put_triangles();
    set_byte(kModuleVariant, 0);
    for (u32 k = 0; k < 2; ++k) {
      set_half(kGearPlaces + 4 * (k + 1), static_cast<u16>(kGearX[k]));
      set_half(kGearPlaces + 4 * (k + 1) + 2, static_cast<u16>(kGearY[k]));
    }
    // Video memory: a pattern everywhere, the picture on screen.
    before.resize(1024 * 512);
    for (u32 y = 0; y < 512; ++y)
      for (u32 x = 0; x < 1024; ++x)
        before[1024 * y + x] = static_cast<u16>((x * 37 + y * 101 + (x >> 3) * (y >> 2)) & 0x7FFF);
    const auto picture = kit::transition_picture();
    for (u32 y = 0; y < 224; ++y)
      for (u32 x = 0; x < 320; ++x) before[1024 * y + x] = picture[320 * y + x];
    load_vram(0, 0, 1024, 512, before);
    call(kDrawSync);
    // Buffer 0 clears to one colour, buffer 1 to another and not at all.
    const u32 b0 = kBuffers, b1 = kBuffers + kBufferBytes;
    set_byte(b0 + 24, 1);
    for (u32 k = 0; k < 3; ++k) set_byte(b0 + 25 + k, static_cast<u8>(10 + 10 * k));
    set_byte(b1 + 24, 0);
    for (u32 k = 0; k < 3; ++k) set_byte(b1 + 25 + k, static_cast<u8>(40 + 10 * k));
    on_host_frame = [this] { between_frames(); };
  }
  // The record while the command runs: its header points at itself, the rest as the set-up
  // leaves it before the first step.
  u32 find_state() const {
    for (u32 a = 0x80070000; a < 0x801FC000 - kStateBytes; a += 4)
      if (word(a + 4) == a && word(a + 32) == a && sword(a + kShade) == 128 &&
          sword(a + kSpeed) == 64 && sword(a + kPosition + 8) == 8192 && sword(a + kFrame) == 0)
        return a;
    return 0;
  }
  // The waits come in pairs: the first of wait v is loop frame v's, before its step, with frame
  // v - 1 drawn.
  void between_frames() {
    if (host_frames % 2 == 0) return;
    const u32 v = (host_frames + 1) / 2;
    if (v == 1) state = find_state();
    if (v > kLoopFrames || state == 0) return;
    if (hook) hook(v);
  }
  u32 buffer_packet(u32 shard, u32 buffer) const { return shard + 4 + 40 * buffer; }
  // Colours r of the three vertices and z of the three vertices of a shard's packet.
  std::array<u8, 3> shades(u32 packet) const {
    return {byte(packet + 4), byte(packet + 16), byte(packet + 28)};
  }

  std::vector<u16> before;
  u32 state = 0;
  std::function<void(u32)> hook;
};

TEST_F(BurstCommandTest, TheCommandRunsItsFramesAndPutsEverythingBack) {
  const u32 blocks = used_blocks();
  u32 frames_seen = 0;
  hook = [&](u32) { frames_seen += 1; };
  command(84);
  call(kDrawSync);
  EXPECT_NE(state, 0u);
  EXPECT_EQ(frames_seen, kLoopFrames);
  EXPECT_EQ(host_frames, 2 * (kLoopFrames + kEndingWaits)) << "two blanks a wait";
  EXPECT_EQ(word(kVblankCount), host_frames);
  EXPECT_EQ(word(kFreedAfterSync), 1u);
  EXPECT_EQ(word(kFreedAfterSync + 4), state);
  EXPECT_EQ(sword(state + kFrame), static_cast<s32>(kLoopFrames));
  EXPECT_EQ(used_blocks(), blocks);
  EXPECT_EQ(sword(kBuffer), 0) << "164 swaps";
  // Both buffers clear as buffer 0 did, to buffer 1's colour.
  for (u32 k = 0; k < 2; ++k) {
    const u32 b = kBuffers + kBufferBytes * k;
    EXPECT_EQ(byte(b + 24), 1);
    EXPECT_EQ(bytes(b + 25, 3), (std::vector<u8>{40, 50, 60})) << k;
  }
  // The black quad, drawn first of the next frame.
  const u32 ot = word(kAreaOt);
  const auto quads = linked(ot, 4094);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0], kQueue);
  EXPECT_EQ(word(kQueueNextFree), kQueue + 24);
  EXPECT_EQ(word(kQueue + 4), 0x28000000u);
  const std::vector<u32> corners = {0, 320, 240u << 16, 320 | 240u << 16};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(word(kQueue + 8 + 4 * k), corners[k]) << k;
  // Video memory: black where cleared, the grab where it went, the rest as before, the gear
  // images included.
  const auto v = vram();
  const auto picture = kit::transition_picture();
  auto in_gear = [](u32 x, u32 y) {
    for (u32 k = 0; k < 2; ++k)
      if (x >= kGearX[k] && x < kGearX[k] + 64 && y >= kGearY[k] && y < kGearY[k] + 256)
        return true;
    return false;
  };
  u32 wrong = 0, first = 0;
  for (u32 y = 0; y < 512; ++y)
    for (u32 x = 0; x < 1024; ++x) {
      u16 expected = before[1024 * y + x];
      if (x < 320 && y < 448) {
        expected = 0;
      } else if (!in_gear(x, y) && x >= 704 && y >= 256 && y < 480) {
        expected = picture[320 * (y - 256) + x - 704] | 0x8000;
      }
      if (v[1024 * y + x] != expected && wrong++ == 0) first = 1024 * y + x;
    }
  EXPECT_EQ(wrong, 0u) << "first at (" << first % 1024 << ", " << first / 1024 << ")";
}

TEST_F(BurstCommandTest, FlatWaveAVertexAtTheCentreAndTheBrightnessClamps) {
  // Before a step, the record's amplitude set so that the step leaves it 0, or the shade moved
  // out of range; the frame's packets seen at the next frame.
  struct Seen {
    std::array<u8, 3> shades;
    std::array<s16, 3> z;
  };
  std::map<u32, Seen> seen;
  std::map<u32, s32> radius_at;
  const u32 centre = burst_shard(0, 0, 7, 10);  // its vertex 0 lies at (0, 0)
  const u32 probe = burst_shard(0, 1, 3, 15);
  hook = [&](u32 v) {
    const u32 s = state;
    if (v == 2) {
      EXPECT_EQ(shalf(s + centre + 84), 0);
      EXPECT_EQ(shalf(s + centre + 86), 0);
      EXPECT_EQ(sword(s + centre + 108), 0) << "its wave argument";
    }
    if (v == 3 || v == 5 || v == 7) set(s + kRadius, w(-1536));
    if (v == 5) set(s + kShade, 300);
    if (v == 7) set(s + kShade, w(-50));
    const u32 drawn = v - 1, buffer = (drawn - 1) % 2 == 0 ? 1 : 0;
    if (v >= 2) {
      const u32 p = buffer_packet(s + probe, buffer);
      seen[drawn] = {
          shades(p),
          {shalf(s + probe + 84 + 4), shalf(s + probe + 92 + 4), shalf(s + probe + 100 + 4)}};
      radius_at[drawn] = sword(s + kRadius);
      const u32 c = buffer_packet(s + centre, buffer);
      if (drawn == 10) {
        EXPECT_EQ(shalf(s + centre + 84 + 4), static_cast<s16>(sword(s + kRadius) >> 2));
        const s32 level = std::clamp((sword(s + kRadius) >> 7) + sword(s + kShade), 0, 255);
        EXPECT_EQ(byte(c + 4), level);
      }
    }
  };
  command(84);
  for (const auto& [frame, expected] :
       std::vector<std::pair<u32, u8>>{{3, 128}, {5, 255}, {7, 0}}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(seen.count(frame));
    EXPECT_EQ(radius_at[frame], 0);
    EXPECT_EQ(seen[frame].shades, (std::array<u8, 3>{expected, expected, expected}));
    EXPECT_EQ(seen[frame].z, (std::array<s16, 3>{0, 0, 0}));
  }
  EXPECT_NE(seen[9].z, (std::array<s16, 3>{0, 0, 0})) << "a rippled frame";
}

TEST_F(BurstCommandTest, ChosenFramesOnTheDeviceEqualTheReferencesDrawingOfTheirTables) {
  const std::vector<u32> chosen = {1, 20, 30};
  std::vector<u16> last;
  std::map<u32, u32> differing;
  std::map<u32, u32> drawn;
  hook = [&](u32 v) {
    // Frame v - 1 is drawn: its table is the buffer's that is not current now.
    const u32 frame = v - 1;
    const auto now = vram();
    if (frame >= 1 && std::find(chosen.begin(), chosen.end(), frame) != chosen.end()) {
      gpu_picture::PictureMemory p{320, 224};
      p.vram = last;
      const u32 current = word(kCurrent);
      const u32 other = current == kBuffers ? kBuffers + kBufferBytes : kBuffers;
      auto ram = module.memory();
      drawn[frame] = p.draw_reference_list(ram, other + kBufferOt + 4 * 4095, 4096 + 1200);
      u32 n = 0;
      for (u32 y = 0; y < 224; ++y)
        for (u32 x = 0; x < 320; ++x) n += p.vram[1024 * y + x] != now[1024 * y + x];
      differing[frame] = n;
      p.expect_golden(std::filesystem::path(QEL_BATTLE_SHATTER_GOLDEN_DIR) /
                          ("battle_burst_" + std::to_string(frame) + ".png"),
                      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
    }
    last = now;
  };
  command(84);
  for (const u32 f : chosen) {
    SCOPED_TRACE(f);
    EXPECT_EQ(differing[f], 0u);
    EXPECT_GT(drawn[f], 500u);
  }
}

}  // namespace
}  // namespace battle_burst_test
}  // namespace battle_shatter_test
