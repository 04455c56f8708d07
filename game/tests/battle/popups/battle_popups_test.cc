// The damage, total and number popups, run through the task lists as the battle frame runs them,
// on a synthetic glyph sheet whose every part carries its cell number as its u coordinate.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "battle_popups_fixture.h"
#include "field/global_addresses.h"
#include "qel_testkit/battle/drawing.h"
#include "qel_testkit/battle/state_dump.h"
#include "qel_testkit/console_memory.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_popups_test {
namespace {

// One glyph part as the popup keeps it.
struct Glyph {
  s32 cell, x, y;
  bool operator==(const Glyph&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Glyph& g) {
  return o << "{cell " << g.cell << " at " << g.x << ", " << g.y << "}";
}
struct Rgb {
  u32 r, g, b, code;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "{" << c.r << ", " << c.g << ", " << c.b << ", code " << c.code << "}";
}

class Popups : public ::testing::Test, public PopupWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(prepare()); }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    const auto result = run(entry, args);
    EXPECT_TRUE(result.has_value()) << "entry " << entry;
    return result.value_or(0xDEADDEAD);
  }
  void show(u32 sprite, s32 value, s32 kind) {
    call(kShow, {sprite, static_cast<u32>(value), static_cast<u32>(kind)});
  }
  void frame() { call(kRunMainList); }

  std::vector<Glyph> glyphs(u32 parts, s32 count) const {
    std::vector<Glyph> out;
    for (s32 k = 0; k < count && k < 16; ++k) {
      const u32 p = parts + kPartBytes * static_cast<u32>(k);
      out.push_back({memory[p + 4], shalf(p), shalf(p + 2)});
    }
    return out;
  }
  std::vector<Glyph> popup_glyphs(u32 popup) const {
    return glyphs(popup + kGlyphs, sword(popup + kCount));
  }
  Rgb colour(u32 at) const { return {memory[at], memory[at + 1], memory[at + 2], memory[at + 3]}; }
  std::vector<u32> chain(u32 head, u32 next_offset) const {
    std::vector<u32> out;
    for (u32 n = word(head); n != 0 && out.size() < 64; n = word(n + next_offset)) out.push_back(n);
    return out;
  }
  std::vector<u32> main_tasks_running(u32 routine) const {
    std::vector<u32> out;
    for (u32 t : chain(kMainList, kTaskNext)) {
      if (word(t + kTaskUpdate) == routine) out.push_back(t);
    }
    return out;
  }
};

TEST_F(Popups, NoMenuShowsNoPopupAndStartsNoTotal) {
  set(kCurrentMenu, 0);
  show(kSpriteA, 120, 0);
  EXPECT_EQ(word(kPopups), 0u);
  EXPECT_EQ(word(kCurrentTotal), 0u);
  EXPECT_TRUE(chain(kMainList, kTaskNext).empty());
  EXPECT_TRUE(chain(kDrawList, kTaskNext).empty());
}

TEST_F(Popups, ASecondPopupOnASpriteEndsTheFirst) {
  show(kSpriteA, 1, 0);
  show(kSpriteB, 2, 0);
  const u32 other = word(kPopups);
  show(kSpriteA, 3, 0);
  const u32 second = word(kPopups);
  EXPECT_EQ(chain(kPopups, kNext), (std::vector<u32>{second, other}));
  EXPECT_EQ(word(second + kSprite), kSpriteA);
  // The first is off both task lists (its block is the second's now); the total and two popups
  // remain.
  EXPECT_EQ(main_tasks_running(kDrift), (std::vector<u32>{second, other}));
  EXPECT_EQ(chain(kDrawList, kTaskNext).size(), 3u);
  EXPECT_EQ(word(kCurrentTotal), kTotal);
}

struct KindCase {
  s32 kind, value;
  std::vector<Glyph> glyphs;  // x relative to nothing: the table entries are written in
  Rgb colour;
  u32 routine;
  s32 timer;
};

TEST_F(Popups, KindsPickLeadingGlyphsTintsAndCodes) {
  const s32 x4 = kXTable[3], x2 = kXTable[1], x1 = kXTable[0], x3 = kXTable[2], x5 = kXTable[4];
  const KindCase cases[] = {
      {0,
       1234,
       {{115, x4, -16}, {116, x4 + 10, -16}, {117, x4 + 20, -16}, {118, x4 + 30, -16}},
       {128, 128, 128, 0x2D},
       kDrift,
       8},
      {3,
       50,
       {{128, x2, -16}, {119, x2 + 32, -16}, {114, x2 + 42, -16}},
       {128, 0, 128, 0x2C},
       kDrift,
       8},
      {1, 7, {{128, x1, -16}, {121, x1 + 32, -16}}, {128, 128, 128, 0x2D}, kDrift, 8},
      {2, -5, {{159, x2, -16}, {119, x2 + 10, -16}}, {0, 128, 0, 0x2C}, kDrift, 8},
      {5,
       300,
       {{117, x3, -16}, {114, x3 + 10, -16}, {114, x3 + 20, -16}},
       {128, 0, 0, 0x2C},
       kDrift,
       8},
      {10, 9, {{127, x1, 0}, {123, x1, -16}}, {128, 128, 128, 0x2D}, kDrift, 8},
      {11, 42, {{145, x2, 0}, {118, x2, -16}, {116, x2 + 10, -16}}, {0, 0, 128, 0x2C}, kDrift, 8},
      {7, 0, {{114, x1, -16}}, {128, 128, 128, 0x2D}, kDrift, 8},
      {4, 999, {{124, -20, -16}}, {128, 128, 128, 0x2E}, kFade, 64},
      // Six characters start where five do.
      {0,
       123456,
       {{115, x5, -16},
        {116, x5 + 10, -16},
        {117, x5 + 20, -16},
        {118, x5 + 30, -16},
        {119, x5 + 40, -16},
        {120, x5 + 50, -16}},
       {128, 128, 128, 0x2D},
       kDrift,
       8},
      {2,
       -12345,
       {{159, x5, -16},
        {115, x5 + 10, -16},
        {116, x5 + 20, -16},
        {117, x5 + 30, -16},
        {118, x5 + 40, -16},
        {119, x5 + 50, -16}},
       {0, 128, 0, 0x2C},
       kDrift,
       8},
      // Past 99,999 a negative value keeps its last five digits.
      {2,
       -123456,
       {{159, x5, -16},
        {116, x5 + 10, -16},
        {117, x5 + 20, -16},
        {118, x5 + 30, -16},
        {119, x5 + 40, -16},
        {120, x5 + 50, -16}},
       {0, 128, 0, 0x2C},
       kDrift,
       8},
      {2, -100007, {{159, x2, -16}, {121, x2 + 10, -16}}, {0, 128, 0, 0x2C}, kDrift, 8},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " value " + std::to_string(c.value));
    show(kSpriteA, c.value, c.kind);
    const u32 p = word(kPopups);
    EXPECT_EQ(popup_glyphs(p), c.glyphs);
    EXPECT_EQ(colour(p + kColour), c.colour);
    EXPECT_EQ(word(p + kTaskUpdate), c.routine);
    EXPECT_EQ(sword(p + kTimer), c.timer);
    EXPECT_EQ(sword(p + kX), 10 << 16);
  }
}

TEST_F(Popups, NoPopupWritesPastItsTwelveParts) {
  parts_of_cell[128] = 7;  // a leading glyph of seven parts and six characters: 13 parts
  write_sheet();
  show(kSpriteA, -12345, 3);
  const u32 p = word(kPopups);
  ASSERT_EQ(sword(p + kCount), 12);
  const auto g = popup_glyphs(p);
  EXPECT_EQ(g[6].cell, 128);
  EXPECT_EQ(g[7].cell, 159);
  EXPECT_EQ(g[11].cell, 118);  // the last character, 5, no longer fits
  // A cell that claims a negative count adds nothing.
  parts_of_cell[124] = 0xFFFF;
  write_sheet();
  show(kSpriteA, 0, 4);
  EXPECT_EQ(sword(word(kPopups) + kCount), 0);
}

TEST_F(Popups, DriftFollowsTheSpritesMirrorBit) {
  show(kSpriteA, 5, 0);  // not mirrored: x shrinks
  show(kSpriteB, 5, 0);  // mirrored: x grows
  const u32 b = word(kPopups), a = word(b + kNext);
  for (s32 f = 1; f <= 9; ++f) {
    frame();
    EXPECT_EQ(sword(a + kX), (10 - 12 * f) << 16) << "frame " << f;
    EXPECT_EQ(sword(b + kX), (-50 + 12 * f) << 16) << "frame " << f;
  }
  frame();  // holding
  EXPECT_EQ(sword(a + kX), (10 - 108) << 16);
}

// The rules of the phases, frame by frame: what the popup shows after each main-list run.
struct Step {
  s32 timer;
  u32 routine;
  Rgb colour;
  bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Step& s) {
  return o << "{timer " << s.timer << ", routine " << std::hex << s.routine << std::dec << ", "
           << s.colour << "}";
}

std::vector<Step> expected_timeline(Rgb start) {
  std::vector<Step> out;
  s32 timer = 8;
  u32 routine = kDrift;
  Rgb c = start;
  for (u32 guard = 0; guard < 200; ++guard) {
    if (routine == kDrift || routine == kHold) {
      if (--timer < 0) {
        timer = 16;
        if (routine == kHold) c.code = (c.code & 0xFC) | 2;
        routine = routine == kDrift ? kHold : kFadeOut;
      }
    } else if (routine == kFadeOut) {
      for (u32* v : {&c.r, &c.g, &c.b}) *v = *v >= 8 ? *v - 8 : 0;
      if (--timer < 0 || (c.r | c.g | c.b) == 0) return out;
    } else {
      for (u32* v : {&c.r, &c.g, &c.b}) *v = (*v - 2) & 0xFF;
      if (--timer < 0) return out;
    }
    out.push_back({timer, routine, c});
  }
  return out;
}

TEST_F(Popups, TimelinesPerKindRunUntilThePopupIsDestroyed) {
  struct Case {
    s32 kind;
    Rgb start;
    size_t frames;  // including the frame that destroys it
  };
  const Case cases[] = {{0, {128, 128, 128, 0x2D}, 42}, {1, {128, 128, 128, 0x2D}, 42},
                        {2, {0, 128, 0, 0x2C}, 42},     {3, {128, 0, 128, 0x2C}, 42},
                        {5, {128, 0, 0, 0x2C}, 42},     {10, {128, 128, 128, 0x2D}, 42},
                        {11, {0, 0, 128, 0x2C}, 42},    {6, {128, 128, 128, 0x2D}, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    show(kSpriteA, 77, c.kind);
    const u32 p = word(kPopups);
    std::vector<Step> seen;
    size_t frames = 0;
    while (word(kPopups) == p && frames < 200) {
      frame();
      ++frames;
      if (word(kPopups) == p)
        seen.push_back({sword(p + kTimer), word(p + kTaskUpdate), colour(p + kColour)});
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(seen, expected_timeline(c.start));
    EXPECT_TRUE(main_tasks_running(kDrift).empty() && main_tasks_running(kFadeOut).empty());
  }
  // Kind 4: one glyph fading 2 a frame, destroyed on its 65th frame.
  show(kSpriteA, 0, 4);
  const u32 p = word(kPopups);
  std::vector<Step> seen;
  size_t frames = 0;
  while (word(kPopups) == p && frames < 200) {
    frame();
    ++frames;
    if (word(kPopups) == p)
      seen.push_back({sword(p + kTimer), word(p + kTaskUpdate), colour(p + kColour)});
  }
  EXPECT_EQ(frames, 65u);
  std::vector<Step> want;
  for (s32 f = 1; f <= 64; ++f) {
    const u32 v = static_cast<u32>(128 - 2 * f);
    want.push_back({64 - f, kFade, {v, v, v, 0x2E}});
  }
  EXPECT_EQ(seen, want);
}

TEST_F(Popups, TheTotalFollowsTheRunningTotalWithNumberPopups) {
  set(kNewTasksActive, 1);
  set(kRunningTotal, 0);
  set(kColourKind, 0);
  show(kSpriteA, 10, 0);
  EXPECT_EQ(call(kShown), 1u);
  EXPECT_EQ(sword(kShownValue), -1);
  EXPECT_EQ(main_tasks_running(kEmpty), (std::vector<u32>{kTotal}));
  // The first refresh rebuilds even for 0: one digit 0 and one number popup.
  frame();
  EXPECT_EQ(glyphs(kTotal + kTotalGlyphs, sword(kTotal + kTotalCount)),
            (std::vector<Glyph>{{114, kXTable[0], -8}}));
  EXPECT_EQ(colour(kTotal + kTotalColour), (Rgb{128, 128, 128, 0x2C}));
  ASSERT_EQ(main_tasks_running(kNumberUpdate).size(), 1u);
  // Unchanged: nothing new.
  frame();
  EXPECT_EQ(main_tasks_running(kNumberUpdate).size(), 1u);
  // Kinds 2 and 5 tint both alike.
  for (const auto& [kind, want] :
       {std::pair{2, Rgb{0, 128, 0, 0x2C}}, std::pair{5, Rgb{128, 128, 128, 0x2C}}}) {
    set(kColourKind, static_cast<u32>(kind));
    set(kRunningTotal, static_cast<u32>(kind == 2 ? 2468 : 35));
    frame();
    const u32 n = main_tasks_running(kNumberUpdate).front();  // the newest
    EXPECT_EQ(colour(kTotal + kTotalColour), want) << "kind " << kind;
    EXPECT_EQ(colour(n + kNumberColour), (Rgb{want.r, want.g, want.b, 0x2E})) << "kind " << kind;
  }
  EXPECT_EQ(main_tasks_running(kNumberUpdate).size(), 3u);
  const u32 n = main_tasks_running(kNumberUpdate).front();
  // 35: two digits from the two-character entry, shrunk by a pixel each way in the number popup.
  EXPECT_EQ(glyphs(n + kNumberGlyphs, sword(n + kNumberCount)),
            (std::vector<Glyph>{{117, kXTable[1], -8}, {119, kXTable[1] + 10, -8}}));
  EXPECT_EQ(memory[n + kNumberGlyphs + 6], 7);
  EXPECT_EQ(memory[n + kNumberGlyphs + 7], 11);
  EXPECT_EQ(memory[kTotal + kTotalGlyphs + 6], 8);
  // The active count leaves the total out and counts the live number popups and the popup.
  EXPECT_EQ(call(kCountActive), 4u);
  // Suppressed: no refresh.
  memory[kSuppressed] = 1;
  set(kRunningTotal, 1);
  frame();
  EXPECT_EQ(sword(kShownValue), 35);
  memory[kSuppressed] = 0;
  call(kHide);
  EXPECT_EQ(call(kShown), 0u);
  EXPECT_TRUE(main_tasks_running(kEmpty).empty());
  for (u32 t : chain(kDrawList, kTaskNext)) EXPECT_NE(word(t + 8), kTotalDraw);
  // Hiding a hidden total changes nothing.
  const auto before = chain(kMainList, kTaskNext);
  const u32 counts[] = {word(kMainCount), word(kDrawCount), word(kActiveMainCount)};
  call(kHide);
  EXPECT_EQ(chain(kMainList, kTaskNext), before);
  EXPECT_EQ(word(kMainCount), counts[0]);
  EXPECT_EQ(word(kDrawCount), counts[1]);
  EXPECT_EQ(word(kActiveMainCount), counts[2]);
}

TEST_F(Popups, NumberPopupsGrowTurnFadeAndEndAfterThirtyTwoFrames) {
  set(kNewTasksActive, 1);
  set(kRunningTotal, 8);
  show(kSpriteA, 10, 0);
  call(kHide);
  set(kCurrentTotal, 0);
  // A number popup alone: start a total, refresh once, hide the total.
  show(kSpriteB, 1, 0);
  call(kRefresh);
  call(kHide);
  ASSERT_EQ(main_tasks_running(kNumberUpdate).size(), 1u);
  const u32 n = main_tasks_running(kNumberUpdate).front();
  const s32 spin = sword(n + kNumberSpin);
  EXPECT_TRUE(spin == 16 || spin == 8 || spin == 6 || spin == -8) << spin;
  const s32 active = sword(kActiveMainCount);
  for (s32 f = 1; f < 32; ++f) {
    frame();
    ASSERT_EQ(main_tasks_running(kNumberUpdate).size(), 1u) << "frame " << f;
    EXPECT_EQ(shalf(n + kNumberAngles + 4), static_cast<s16>(spin * f));
    EXPECT_EQ(sword(n + kNumberScale), 8192 + 816 * f);
    EXPECT_EQ(sword(n + kNumberTimer), 32 - f);
    EXPECT_EQ(memory[n + kNumberColour], 128 - 4 * f);
  }
  frame();
  EXPECT_TRUE(main_tasks_running(kNumberUpdate).empty());
  EXPECT_LT(sword(kActiveMainCount), active);
}

TEST_F(Popups, DestroyingTheListsKeepsThePopupListConsistent) {
  show(kSpriteA, 1, 0);
  show(kSpriteB, 2, 4);
  call(kDestroyAll);
  EXPECT_EQ(word(kPopups), 0u);
  EXPECT_EQ(word(kCurrentTotal), 0u);
}

// The glyph quads against the host coprocessor: the popup's point through the camera, the screen
// matrix (the view matrix composed with the point's offset, doubled), and each part's corners,
// with their third coordinates as the scratch corners hold them.
TEST_F(Popups, GlyphQuadsMatchTheHostCoprocessorModel) {
  using gear_model_test::HostMatrix;
  constexpr u32 kCorners = game_globals::sprite_quad_corners, kTracking = 0x70000018,
                kRecordCount = 0x70000000;
  constexpr u32 kRecords = 0x70000020, kRecordBytes = 40;
  constexpr s16 kCornerZ[4] = {7, -3, 5, 0};
  memory[kSuppressed] = 1;
  std::mt19937 rng(202);
  const auto pick = [&rng](s32 lo, s32 hi) {
    return std::uniform_int_distribution<s32>(lo, hi)(rng);
  };
  for (u32 round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    HostMatrix view, camera;
    for (u32 k = 0; k < 9; ++k) {
      view.m[k] = static_cast<s16>(pick(-1500, 1500));
      camera.m[k] = static_cast<s16>(pick(-3000, 3000));
    }
    view.t = {pick(-64, 64), pick(-64, 64), 0};
    camera.t = {pick(-300, 300), pick(-300, 300), pick(1500, 4000)};
    const s32 h = pick(200, 400);
    call(kSetGeomScreen, {static_cast<u32>(h)});
    for (u32 k = 0; k < 9; ++k) {
      set_half(kPopupView + 2 * k, static_cast<u16>(view.m[k]));
      set_half(kCameraView + 2 * k, static_cast<u16>(camera.m[k]));
    }
    for (u32 i = 0; i < 3; ++i) {
      set(kPopupView + 20 + 4 * i, static_cast<u32>(view.t[i]));
      set(kCameraView + 20 + 4 * i, static_cast<u32>(camera.t[i]));
    }
    for (u32 c = 0; c < 4; ++c) set_half(kCorners + 8 * c + 4, static_cast<u16>(kCornerZ[c]));
    const s32 px = pick(-300, 300), py = pick(-200, 0), pz = pick(-300, 300);
    place_sprite(kSpriteA, px, py, pz, false);
    show(kSpriteA, pick(-999, 99999), static_cast<s32>(round % 3));
    const u32 p = word(kPopups);
    set(kQueueNext, kQueue);
    set(kTracking, 1);
    set(kRecordCount, 0);
    set(kSourceKind, 0x31);
    call(kRunDrawList);
    set(kTracking, 0);

    gear_model_test::HostGte g;
    g.set_screen(160 << 16, 120 << 16, h, 0);
    g.load(camera);
    const u32 sxy = g.rtps(px, py, pz).first;
    const s32 sx = static_cast<s16>(sxy & 0xFFFF), sy = static_cast<s16>(sxy >> 16);
    HostMatrix offset;
    offset.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    offset.t = {2 * (sx - 160), 2 * (sy - 120), h};
    HostMatrix v = view;
    v.t[2] = h;
    HostMatrix m = g.compose(v, offset);
    for (s16& e : m.m) e = static_cast<s16>(2 * e);  // scaled by 2.0 on each axis
    g.load(m);
    EXPECT_EQ(sword(kPopupView + 28), h);
    const s32 n = sword(p + kCount);
    ASSERT_GT(n, 0);
    // One record for the popup's point, then four for each glyph, kind 5.
    ASSERT_EQ(word(kRecordCount), 1u + 4u * static_cast<u32>(n));
    EXPECT_EQ(word(kRecords + 4) >> 16 & 0xFF, 0x31u);
    for (u32 r = 1; r < word(kRecordCount); ++r) {
      EXPECT_EQ(word(kRecords + kRecordBytes * r + 4) >> 16 & 0xFF, 5u) << "record " << r;
    }
    EXPECT_EQ(word(kSourceKind), 0x31u);
    for (s32 k = 0; k < n; ++k) {
      const u32 part = p + kGlyphs + kPartBytes * static_cast<u32>(k);
      const s32 x = shalf(part), y = shalf(part + 2), w = memory[part + 6], hh = memory[part + 7];
      const s32 cx[4] = {x, x + w, x + w, x}, cy[4] = {y, y, y + hh, y + hh};
      const u32 vertex[4] = {8, 16, 32, 24};
      const u32 q = kQueue + 40 * static_cast<u32>(k);
      for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(word(q + vertex[c]), g.rtps(cx[c], cy[c], kCornerZ[c]).first)
            << "glyph " << k << " corner " << c;
      }
    }
  }
}

// A number popup's trail against the host coprocessor: after f frames of growing and turning,
// copy k of six is the z turn of spin x f - 5k and the scale 8,192 + 816 (f - k), composed with
// the popup view matrix at the screen's fixed point and the projection distance, each glyph's
// corners projected through it; the copies' quads lie in the packet area copy after copy.
TEST_F(Popups, NumberPopupTrailsMatchTheHostCoprocessorModel) {
  using gear_model_test::HostMatrix;
  constexpr u32 kCorners = game_globals::sprite_quad_corners,
                kSinTable = game_globals::system_cossin_tbl;
  constexpr s16 kCornerZ[4] = {-6, 2, 9, 0};
  for (u32 i = 0; i < 4096; ++i) {
    const double a = 2 * M_PI * i / 4096;
    const auto sn = static_cast<s16>(std::lround(4096 * std::sin(a)));
    const auto cs = static_cast<s16>(std::lround(4096 * std::cos(a)));
    set(kSinTable + 4 * i, static_cast<u16>(sn) | static_cast<u32>(static_cast<u16>(cs)) << 16);
  }
  const auto sine = [&](s32 a) { return static_cast<s16>(word(kSinTable + 4 * (a & 4095))); };
  const auto cosine = [&](s32 a) {
    return static_cast<s16>(word(kSinTable + 4 * (a & 4095)) >> 16);
  };
  for (u32 c = 0; c < 4; ++c) set_half(kCorners + 8 * c + 4, static_cast<u16>(kCornerZ[c]));
  std::mt19937 rng(142);
  const auto pick = [&rng](s32 lo, s32 hi) {
    return std::uniform_int_distribution<s32>(lo, hi)(rng);
  };
  // Frames run before the drawing, the value shown and the projection distance.
  const struct {
    s32 frames, value, h;
  } cases[] = {{0, 7, 256}, {3, 482, 300}, {9, 99999, 220}, {17, -35, 340}};
  for (const auto& c : cases) {
    SCOPED_TRACE("after " + std::to_string(c.frames) + " frames");
    set(kCurrentTotal, 0);
    set(kRunningTotal, c.value);
    show(kSpriteB, 1, 0);
    call(kRefresh);
    call(kHide);
    memory[kSuppressed] = 1;  // the damage popup's own refreshes spawn nothing more
    ASSERT_EQ(main_tasks_running(kNumberUpdate).size(), 1u);
    const u32 n = main_tasks_running(kNumberUpdate).front();
    for (s32 f = 0; f < c.frames; ++f) frame();
    HostMatrix view;
    for (u32 k = 0; k < 9; ++k) view.m[k] = static_cast<s16>(pick(-1200, 1200));
    view.t = {pick(-64, 64), pick(-64, 64), 0};
    call(kSetGeomScreen, {static_cast<u32>(c.h)});
    for (u32 k = 0; k < 9; ++k) set_half(kPopupView + 2 * k, static_cast<u16>(view.m[k]));
    for (u32 i = 0; i < 3; ++i) set(kPopupView + 20 + 4 * i, static_cast<u32>(view.t[i]));
    set(kQueueNext, kQueue);
    set(kOtEntry, 0x00FFFFFF);
    call(kDrawNumber, {n + 28});
    memory[kSuppressed] = 0;

    const s32 spin = sword(n + kNumberSpin);
    const s32 count = sword(n + kNumberCount);
    ASSERT_GT(count, 0);
    ASSERT_EQ(word(kQueueNext), kQueue + 40 * 6 * static_cast<u32>(count));
    gear_model_test::HostGte g;
    g.set_screen(160 << 16, 120 << 16, c.h, 0);
    HostMatrix v = view;
    v.t[2] = c.h;
    for (s32 k = 0; k < 6; ++k) {
      const s32 angle = spin * c.frames - 5 * k;
      const s32 scale = 8192 + 816 * (c.frames - k);
      HostMatrix turn;
      turn.m = {
          cosine(angle), static_cast<s16>(-sine(angle)), 0, sine(angle), cosine(angle), 0, 0, 0,
          4096};
      turn.t = {320 - 2 * 160, 140 - 2 * 120, c.h};
      HostMatrix m = g.compose(v, turn);
      for (s16& e : m.m) e = static_cast<s16>((s32{e} * scale) >> 12);
      g.load(m);
      for (s32 q = 0; q < count; ++q) {
        const u32 part = n + kNumberGlyphs + kPartBytes * static_cast<u32>(q);
        const s32 x = shalf(part), y = shalf(part + 2), w = memory[part + 6], hh = memory[part + 7];
        const s32 cx[4] = {x, x + w, x + w, x}, cy[4] = {y, y, y + hh, y + hh};
        const u32 vertex[4] = {8, 16, 32, 24};
        const u32 quad = kQueue + 40 * static_cast<u32>(k * count + q);
        EXPECT_EQ(word(quad + 4), word(n + kNumberColour)) << "copy " << k << " glyph " << q;
        for (u32 corner = 0; corner < 4; ++corner) {
          EXPECT_EQ(word(quad + vertex[corner]),
                    g.rtps(cx[corner], cy[corner], kCornerZ[corner]).first)
              << "copy " << k << " glyph " << q << " corner " << corner;
        }
      }
    }
    call(kDestroyAll);
  }
}

TEST_F(Popups, TheTotalsBackgroundIsDrawnInScreenCoordinatesOrSkippedWhole) {
  set(kRunningTotal, 6);
  show(kSpriteA, 1, 0);
  call(kRefresh);
  set(kQueueNext, kQueue);
  call(kDrawTotal, {kTotal + 28});
  // Two background parts, then the digit.
  ASSERT_EQ(word(kQueueNext), kQueue + 3 * 40);
  for (u32 k = 0; k < 2; ++k) {
    SCOPED_TRACE("part " + std::to_string(k));
    const u32 q = kQueue + 40 * k;
    const s32 x = 144 + 16 * static_cast<s32>(k), y = 42;
    EXPECT_EQ(memory[q + 3], 9);
    EXPECT_EQ(memory[q + 7], 0x2D);
    const std::pair<s32, s32> xy[4] = {{x, y}, {x + 8, y}, {x, y + 12}, {x + 8, y + 12}};
    const std::pair<u32, u32> uv[4] = {{129, k}, {137, k}, {129, k + 12}, {137, k + 12}};
    for (u32 c = 0; c < 4; ++c) {
      EXPECT_EQ(shalf(q + 8 + 8 * c), xy[c].first) << "vertex " << c;
      EXPECT_EQ(shalf(q + 10 + 8 * c), xy[c].second) << "vertex " << c;
      EXPECT_EQ(memory[q + 12 + 8 * c], uv[c].first) << "vertex " << c;
      EXPECT_EQ(memory[q + 13 + 8 * c], uv[c].second) << "vertex " << c;
    }
    EXPECT_EQ(console_memory::half(memory, q + 14), 480u << 6);  // CLUT (0, 480)
    // 4-bit page at x 640 + (129 >> 4) = 648: column 10, row 0, blend 0.
    EXPECT_EQ(console_memory::half(memory, q + 22), 10u);
  }
  // Linked newest first: the digit, then the background's second and first parts.
  EXPECT_EQ(word(kOtEntry) & 0x00FFFFFF, (kQueue + 80) & 0x00FFFFFF);
  // Room for two quads: the background would reach the end and is skipped; the digit fits.
  set(kQueueNext, kQueue);
  set(kQueueEnd, kQueue + 80);
  call(kDrawTotal, {kTotal + 28});
  EXPECT_EQ(word(kQueueNext), kQueue + 40);
  EXPECT_EQ(memory[kQueue + 12], 120);  // the digit 6
}

TEST_F(Popups, GlyphsGoIntoThePacketAreaWithTheKindWordPutBack) {
  set(kSourceKind, 0x1234);
  memory[kSuppressed] = 1;  // no total: only the popup draws
  show(kSpriteA, 12, 3);
  call(kRunDrawList);
  EXPECT_EQ(word(kSourceKind), 0x1234u);
  // Three glyph quads linked into the sprite entry, newest first, each 40 bytes.
  EXPECT_EQ(word(kQueueNext), kQueue + 3 * 40);
  EXPECT_EQ(word(kOtEntry) & 0x00FFFFFF, (kQueue + 80) & 0x00FFFFFF);
  for (u32 k = 0; k < 3; ++k) {
    const u32 q = kQueue + 40 * k;
    EXPECT_EQ(memory[q + 3], 9);
    EXPECT_EQ(word(q + 4), 128u | 0u << 8 | 128u << 16 | 0x2Cu << 24);
    EXPECT_EQ(memory[q + 12], k == 0 ? 128 : (k == 1 ? 115 : 116));  // u0 is the cell
  }
  // A full packet area drops single glyphs and leaves the kind word alone.
  set(kQueueNext, kQueue + kQueueBytes - 40);
  call(kRunDrawList);
  EXPECT_EQ(word(kQueueNext), kQueue + kQueueBytes - 40);
  EXPECT_EQ(word(kSourceKind), 0x1234u);
}

// A frame of popups drawn by the GPU device against the reference rasteriser: two popups over
// their sprites (the kit's sprite pool, its two effect sprites projected through the camera at
// the popups' sprites, one of them half see-through), the total over its background and its
// number popup's trail, with a view matrix that keeps glyphs at one pixel a unit.
TEST_F(Popups, APopupFrameDrawsTheGoldenPictures) {
  constexpr u32 kWidth = 320, kHeight = 160, kPage = 640, kFigureX = 768;
  constexpr u32 kPool = 0x80170000, kPoolRecords = 0x80170010, kPoolCount = 4;
  identity(kCameraView, 0, 40, 1024);
  for (const auto& placed : qel_testkit::battle::sprite_pool(kPool, kPoolRecords, kPoolCount)) {
    std::memcpy(memory + placed.address, placed.bytes.data(), placed.bytes.size());
  }
  // One table entry for the whole picture: a depth shift of 31 puts every projected sprite on it.
  set(game_globals::field_model_ot_depth_shift, 31);
  // The figures stand 200 units tall on the two sprites' ground points.
  const std::pair<s32, s32> feet[2] = {{-200, -60}, {200, -20}};
  for (u32 k = 0; k < 2; ++k) {
    const u32 r = call(kAllocEffectSprite, {kPool, k});
    ASSERT_EQ(r, kPoolRecords + 124 * k);
    const s32 x0 = feet[k].first - 70, x1 = feet[k].first + 70;
    const s32 top = feet[k].second - 200, bottom = feet[k].second;
    const s32 corners[4][2] = {{x0, top}, {x1, top}, {x0, bottom}, {x1, bottom}};
    for (u32 c = 0; c < 4; ++c) {
      set_half(r + 8 * c, static_cast<u16>(corners[c][0]));
      set_half(r + 8 * c + 2, static_cast<u16>(corners[c][1]));
      set_half(r + 8 * c + 4, 0);
    }
    set_half(r + 14, 1);     // projected
    set_half(r + 22, 0);     // age
    set_half(r + 30, 1000);  // lifetime
    for (u32 c = 0; c < 3; ++c) {
      set_half(r + 32 + 2 * c, static_cast<u16>((k == 0 ? 128 : 170) << 6));
      set_half(r + 38 + 2 * c, 0);
    }
    for (u32 b = 0; b < 2; ++b) {
      using namespace gpu_picture::words;
      const u32 q = r + 44 + 40 * b;
      set(q, 0x09000000);
      set(q + 4, (word(q + 4) & 0x02000000) | 0x2C000000);  // the semi bit the pool set
      set(q + 12, uv(0, 0));
      set(q + 20, uv(47, 0, page_word(2, 0, kFigureX, 0)));
      set(q + 28, uv(0, 63));
      set(q + 36, uv(47, 63));
    }
  }
  place_sprite(kSpriteA, -200, -60, 0, false);
  place_sprite(kSpriteB, 200, -20, 0, true);
  set(kColourKind, 3);
  set(kRunningTotal, 1234);
  show(kSpriteA, 1234, 3);
  set(kColourKind, 2);
  set(kRunningTotal, 1290);
  show(kSpriteB, 56, 2);
  const auto load = [](gpu_picture::PictureMemory& p) {
    p.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>((4 + (x / 20 + y / 20) % 2 * 3) | (6 + y / 16) << 5 | 12 << 10);
    });
    // Each cell's texels: a frame and a bar that tell the cells apart; the background cell solid.
    p.load_page_4bit(kPage, [](u32 u, u32 v) -> u32 {
      if (v >= 13) return 0;
      const u32 cell = u, x = u % 8;
      if (cell >= 129 && cell < 145 && v < 14) return 1;
      if (x == 0 || x == 7 || v == 0 || v == 11) return 2 + cell % 13;
      return (x + v + cell) % 4 == 0 ? 15 : 0;
    });
    p.load_palettes(1, 480, [](u32, u32 i) -> u16 {
      if (i == 0) return 0;
      if (i == 1) return static_cast<u16>(6 | 6 << 5 | 10 << 10);
      return static_cast<u16>(0x8000 | (31 - i) | (8 + i) << 5 | (i * 2) << 10);
    });
    // A figure 48 texels wide and 64 high: a head, a cloak and two legs, transparent round it.
    std::vector<u16> figure(48 * 64, 0);
    for (u32 v = 0; v < 64; ++v)
      for (u32 u = 0; u < 48; ++u) {
        const s32 du = static_cast<s32>(u) - 24, dv = static_cast<s32>(v) - 10;
        u16 c = 0;
        if (du * du + dv * dv <= 64) c = static_cast<u16>(28 | 22 << 5 | 18 << 10);  // head
        if (v >= 19 && v < 48 && std::abs(du) <= 6 + static_cast<s32>(v - 19) / 3) {
          c = static_cast<u16>(0x8000 | (v / 4 % 2 ? 6 : 9) | 10 << 5 | 24 << 10);  // cloak
        }
        if (v >= 48 && (std::abs(du + 7) <= 3 || std::abs(du - 7) <= 3)) {
          c = static_cast<u16>(12 | 8 << 5 | 4 << 10);  // legs
        }
        figure[48 * v + u] = c;
      }
    p.load(kFigureX, 0, 48, 64, figure);
  };
  for (u32 frame = 0; frame < 24; ++frame) {
    set(kOtEntry, 0x00FFFFFF);
    set(kQueueNext, kQueue);
    if (frame != 0) this->frame();
    call(kRunDrawList);
    // Added last to the entry, so drawn first: under the popups.
    call(kDrawSpritePool, {kPool, kCameraView, kOtEntry, frame & 1});
    if (frame != 0 && frame != 6 && frame != 23) continue;
    SCOPED_TRACE("frame " + std::to_string(frame));
    gpu_picture::PictureMemory p{kWidth, kHeight};
    load(p);
    auto ram = module.memory();
    EXPECT_GT(p.draw_reference_list(ram, kOtEntry, 512), 0u);
    p.draw_module(ram, kOtEntry);
    EXPECT_EQ(p.differing(), 0u);
    p.expect_golden(std::filesystem::path(QEL_BATTLE_POPUPS_GOLDEN_DIR) /
                        ("battle_popups_frame_" + std::to_string(frame) + ".png"),
                    [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
  }
}

}  // namespace
}  // namespace battle_popups_test
