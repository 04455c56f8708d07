// The display set-up (both buffers' environments, clearing colour and fog by the loop result,
// the projection and colours), the layers' quad buffers (their fixed fields, buffer 1 a byte
// copy of buffer 0, the frees' orders, a second allocation after a free) and the screen fade's
// actor (levels drawn frame by frame, requests, results, its blend packet).
#include <algorithm>

#include "worldmap_display_fixture.h"

namespace worldmap_display_test {
namespace {

using call_log::Call;

// Console layouts: a texture page word and a palette word.
u16 page(u32 depth, u32 rate, u32 x, u32 y) {
  return static_cast<u16>(depth << 7 | rate << 5 | (y & 0x100) >> 4 | x >> 6);
}
u16 palette(u32 x, u32 y) { return static_cast<u16>(y << 6 | x >> 4); }

// DRAWENV and DISPENV offsets.
namespace env {
constexpr u32 kClip = 0, kOfs = 8, kTw = 12, kTpage = 20, kDtd = 22, kDfe = 23, kIsbg = 24,
              kRgb = 25;
constexpr u32 kDisp = 92, kScreen = 100, kIsinter = 108;
}  // namespace env

class WorldmapDisplay : public WorldmapDisplayTest {
 protected:
  std::array<s16, 4> rect(u32 address) {
    return {shalf(address), shalf(address + 2), shalf(address + 4), shalf(address + 6)};
  }
};

TEST_F(WorldmapDisplay, TheSetUpGivesBothBuffersTheirAreasAndTheLoopResultItsClearingAndFog) {
  struct Case {
    s32 loop_result;
    u8 blue;
    s32 fog_near;
  } cases[] = {{2, 0, 2816}, {0, 112, 2048}, {1, 112, 2048}, {3, 112, 2048}};
  constexpr s32 kFar = 3712, kH = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop_result);
    set(L::kLoopResult, static_cast<u32>(c.loop_result));
    world.disc.host.display_controls.clear();
    run(kInitDisplay);
    // The queue is emptied and the command buffer reset; the display stays as it was.
    EXPECT_EQ(world.disc.host.display_controls, (std::vector<u32>{0x02000000, 0x01000000}));
    for (u32 b = 0; b < 2; ++b) {
      SCOPED_TRACE(b);
      const u32 d = buffer(b);
      const s16 draw_y = b == 0 ? 0 : 216, shown_y = b == 0 ? 216 : 0;
      EXPECT_EQ(rect(d + env::kClip), (std::array<s16, 4>{0, draw_y, 320, 216}));
      EXPECT_EQ(shalf(d + env::kOfs), 0);
      EXPECT_EQ(shalf(d + env::kOfs + 2), draw_y);
      EXPECT_EQ(rect(d + env::kTw), (std::array<s16, 4>{0, 0, 0, 0}));
      EXPECT_EQ(half(d + env::kTpage), 10);
      EXPECT_EQ(byte(d + env::kDtd), 1);
      EXPECT_EQ(byte(d + env::kDfe), 1);
      EXPECT_EQ(byte(d + env::kIsbg), 1);
      EXPECT_EQ(bytes(d + env::kRgb, 3), (Bytes{0, 0, c.blue}));
      EXPECT_EQ(rect(d + env::kDisp), (std::array<s16, 4>{0, shown_y, 320, 216}));
      EXPECT_EQ(rect(d + env::kScreen), (std::array<s16, 4>{0, 10, 256, 216}));
      EXPECT_EQ(half(d + env::kIsinter), 0);
    }
    EXPECT_EQ(sword(kProjectionDistance), kH);
    EXPECT_EQ(gte_control(26), kH);
    // Fog from near to far for the distance: in 1/depth between them, toward zero.
    const s32 d = -(c.fog_near * kFar) / (kFar - c.fog_near);
    EXPECT_EQ(gte_control(27), d * 256 / kH);
    EXPECT_EQ(gte_control(28), kFar * 4096 / (kFar - c.fog_near) * 4096);
    // The far colour is the area's background, the back and model colours neutral grey.
    EXPECT_EQ((std::array{gte_control(21), gte_control(22), gte_control(23)}),
              (std::array{40 * 16, 90 * 16, 160 * 16}));
    EXPECT_EQ((std::array{gte_control(13), gte_control(14), gte_control(15)}),
              (std::array{128 * 16, 128 * 16, 128 * 16}));
    EXPECT_EQ(bytes(kModelColor, 3), (Bytes{128, 128, 128}));
  }
}

// What a layer writes once into each quad, and what it leaves to its draw.
struct Layer {
  const char* name;
  u32 alloc, release;
  u32 pointers;
  u32 quads;
  std::optional<u8> level;
  u8 code;
  u16 tpage, clut;
  bool billboard_cell;
  bool frees_buffer_1_first;
};

const Layer kLayers[] = {
    {"clouds", kCloudsAlloc, kCloudsFree, kCloudQuads, 288, 38, 0x2E, page(0, 1, 960, 256),
     palette(304, 510), false, true},
    {"billboards", kBillboardsAlloc, kBillboardsFree, kBillboardQuads, 512, 128, 0x2C,
     page(0, 0, 896, 256), palette(240, 511), true, true},
    {"particles", kEffectsAlloc, kEffectsFree, kEffectQuads, 256, std::nullopt, 0x2E,
     page(1, 1, 832, 256), palette(256, 511), false, false},
};

// A buffer as the heap left it, with the layer's fixed fields written over it.
Bytes prepared(const Layer& l, const Bytes& before) {
  Bytes out = before;
  for (u32 k = 0; k < l.quads; ++k) {
    u8* q = out.data() + 40 * k;
    q[3] = 9;
    if (l.level) q[4] = q[5] = q[6] = *l.level;
    q[7] = l.code;
    q[14] = static_cast<u8>(l.clut), q[15] = static_cast<u8>(l.clut >> 8);
    q[22] = static_cast<u8>(l.tpage), q[23] = static_cast<u8>(l.tpage >> 8);
    if (l.billboard_cell) {
      const u8 uv[4][2] = {{0, 64}, {31, 64}, {0, 111}, {31, 111}};
      for (u32 v = 0; v < 4; ++v) q[12 + 8 * v] = uv[v][0], q[13 + 8 * v] = uv[v][1];
    }
  }
  return out;
}

TEST_F(WorldmapDisplay,
       EachLayersBuffersTakeTheFixedFieldsOnceBufferOneACopyAlsoAfterAFreeAndASecondAlloc) {
  for (const Layer& l : kLayers) {
    SCOPED_TRACE(l.name);
    const u32 bytes_each = 40 * l.quads;
    clear_heap_log();
    run(l.alloc);
    const u32 first = word(l.pointers), second = word(l.pointers + 4);
    EXPECT_EQ(heap_calls(),
              (std::vector{alloc_call(bytes_each, first), alloc_call(bytes_each, second)}));
    EXPECT_EQ(bytes(second, bytes_each), bytes(first, bytes_each));

    clear_heap_log();
    run(l.release);
    const std::vector<Call> frees = l.frees_buffer_1_first
                                        ? std::vector{free_call(second), free_call(first)}
                                        : std::vector{free_call(first), free_call(second)};
    EXPECT_EQ(heap_calls(), frees);
    EXPECT_EQ(word(l.pointers), first) << "the pointers stay";

    // Again, over blocks holding something of their own: only the fixed fields change, and the
    // rest of buffer 0 comes over to buffer 1 with them.
    Bytes pattern(bytes_each);
    for (u32 i = 0; i < bytes_each; ++i) pattern[i] = static_cast<u8>(i * 29 + 7);
    Bytes other = pattern;
    std::reverse(other.begin(), other.end());
    write(first, pattern);
    write(second, other);
    run(l.alloc);
    ASSERT_EQ(word(l.pointers), first) << "the heap's top gives the same blocks again";
    ASSERT_EQ(word(l.pointers + 4), second);
    const Bytes expected = prepared(l, pattern);
    EXPECT_EQ(bytes(first, bytes_each), expected);
    EXPECT_EQ(bytes(second, bytes_each), expected);
    run(l.release);
  }
}

// The fade's slot record and its packets.
namespace slot {
constexpr u32 kState = 0, kRequest = 4, kPhase = 32, kCounter = 34, kLevel = 80;
}

class WorldmapScreenFade : public WorldmapDisplayTest {
 protected:
  static constexpr u32 kSlot = 0;
  u32 record() { return kActorTable + 128 * kSlot; }
  // As the spawn leaves the slot, with the fade's rate and step.
  void spawn(s32 rate, s32 step) {
    write(record(), Bytes(128, 0));
    set(kFadeRate, static_cast<u32>(rate));
    set(kFadeStep, static_cast<u32>(step));
    set(kFadeActive, 0);
  }
  void request(s16 code) {
    set_half(record() + slot::kRequest, static_cast<u16>(code));
    set_half(record() + slot::kState, 1);
  }
  u32 blend_word(s32 rate) {
    return 0xE1000000 | 0x400 | page(0, static_cast<u32>(rate), 896, 256);
  }
  u32 quad(u32 b) { return kFadeQuads + 36 * b; }
  // One frame: the table cleared, the update; the levels drawn (the quad after the blend packet
  // in entry 0) and the result.
  struct Frame {
    std::vector<u32> chain;
    u32 result;
  };
  Frame frame(u32 index) {
    set(kDisplayBufferIndex, index);
    set(kCurrentDisplayBuffer, buffer(index));
    run(kClearTable);
    const u32 result = run(kFadeUpdate, kSlot);
    return {entry_chain(table(index), 0), result};
  }
  Bytes colours(u32 packet) {
    Bytes out;
    for (u32 v = 0; v < 4; ++v) {
      const Bytes rgb = bytes(packet + 4 + 8 * v, 3);
      out.insert(out.end(), rgb.begin(), rgb.end());
    }
    return out;
  }
};

TEST_F(WorldmapScreenFade, TheStartPreparesBothQuadsAndTheBlendAndStartsAt248) {
  spawn(2, 8);
  EXPECT_EQ(run(kFadeStart, kSlot), 1u);
  EXPECT_EQ(sword(record() + slot::kLevel), 248);
  EXPECT_EQ(byte(kFadeBlend + 3), 1);
  EXPECT_EQ(word(kFadeBlend + 4), blend_word(2));
  for (u32 b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(byte(quad(b) + 3), 8);
    EXPECT_EQ(byte(quad(b) + 7), 0x3A) << "a semi-transparent Gouraud quad";
    EXPECT_EQ(colours(quad(b)), Bytes(12, 248));
    const s16 corners[4][2] = {{0, 0}, {320, 0}, {0, 216}, {320, 216}};
    for (u32 v = 0; v < 4; ++v) {
      EXPECT_EQ(shalf(quad(b) + 8 + 8 * v), corners[v][0]) << v;
      EXPECT_EQ(shalf(quad(b) + 10 + 8 * v), corners[v][1]) << v;
    }
  }
  EXPECT_EQ(bytes(quad(1) + 4, 32), bytes(quad(0) + 4, 32));
}

TEST_F(WorldmapScreenFade, EachFrameDrawsTheLevelBeforeItsStepAndEndsAsItsDirectionSays) {
  struct Case {
    const char* what;
    s32 level;
    s16 request;  // 0: none, as after the spawn
    s16 phase;
    s32 step;
    std::vector<s32> drawn;  // per frame, -1 for nothing drawn
    std::vector<u32> results;
    std::vector<u32> active;
    s32 level_after;
    s16 request_after;
  } cases[] = {
      {"toward full from 248", 248, 13, 0, 8, {248, 255, 255}, {1, 1, 1}, {0, 0, 0}, 255, 0},
      {"toward dark landing on 0", 16, 12, 1, 8, {16, 8, 0}, {1, 1, 3}, {1, 1, 0}, 0, 0},
      {"toward dark passing 0", 20, 12, 1, 8, {20, 12, 4}, {1, 1, 3}, {1, 1, 0}, 0, 0},
      {"after the spawn, no request", 248, 0, 0, 100, {248, 148, 48}, {1, 1, 3}, {0, 0, 0}, 0, 0},
      {"a step of 0", 100, 13, 0, 0, {100, 100, 100}, {1, 1, 1}, {1, 1, 1}, 100, 0},
      {"another request stays", 200, 14, 0, 8, {200, 192}, {1, 1}, {0, 0}, 184, 14},
      {"another phase", 200, 0, 2, 8, {-1, -1}, {1, 1}, {0, 0}, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spawn(2, c.step);
    run(kFadeStart, kSlot);
    set(record() + slot::kLevel, static_cast<u32>(c.level));
    set_half(record() + slot::kPhase, static_cast<u16>(c.phase));
    if (c.request != 0) request(c.request);
    s16 counter = 0;
    for (std::size_t f = 0; f < c.drawn.size(); ++f) {
      SCOPED_TRACE(f);
      const u32 index = static_cast<u32>(f & 1);
      const Frame got = frame(index);
      EXPECT_EQ(got.result, c.results[f]);
      EXPECT_EQ(word(kFadeActive), c.active[f]);
      if (c.drawn[f] < 0) {
        EXPECT_TRUE(got.chain.empty());
        continue;
      }
      // The blend packet first, then the buffer's quad at the level.
      EXPECT_EQ(got.chain, (std::vector<u32>{kFadeBlend, quad(index)}));
      EXPECT_EQ(colours(quad(index)), Bytes(12, static_cast<u8>(c.drawn[f])));
      EXPECT_EQ(shalf(record() + slot::kCounter), ++counter);
    }
    EXPECT_EQ(sword(record() + slot::kLevel), c.level_after);
    EXPECT_EQ(shalf(record() + slot::kRequest), c.request_after);
  }
}

TEST_F(WorldmapScreenFade, ARequestRebuildsTheBlendWithTheRateOfTheMoment) {
  spawn(2, 8);
  run(kFadeStart, kSlot);
  set(kFadeRate, 1);
  frame(0);
  EXPECT_EQ(word(kFadeBlend + 4), blend_word(2)) << "no request, no rebuild";
  request(13);
  frame(1);
  EXPECT_EQ(word(kFadeBlend + 4), blend_word(1));
  EXPECT_EQ(shalf(record() + slot::kPhase), 1);
  set(kFadeRate, 3);
  request(12);
  frame(0);
  EXPECT_EQ(word(kFadeBlend + 4), blend_word(3));
  EXPECT_EQ(shalf(record() + slot::kPhase), 0);
}

}  // namespace
}  // namespace worldmap_display_test
