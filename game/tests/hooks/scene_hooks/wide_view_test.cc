// The wide-view tests case by case at their rules' edges, their agreement with a host reference
// on seeded random entries and settings, and the reveal entry writer.
#include <random>
#include <vector>

#include "scene_hooks_fixture.h"

namespace scene_hooks_test {
namespace wide_view_test {
namespace {

using reference::Projection;
using reference::Settings;

// The first vertex of a case goes in entry 1000, and the visibility calls take the index one past
// the last vertex, so a triangle is asked for as 1003 with a count of 3.
constexpr u32 kFirst = 1000;  // where the cases' faces are projected

// A vertex on screen at (x, y), in front of the near limit.
Projection at_screen(s32 x, s32 y) {
  // The vertex passes the near limit, as H 256 is below 2 SZ = 2000. Each such vertex has the same
  // view-space point (0, 0, 1000), so a case that relies on a margin or a pulled-back camera must
  // set the view coordinates itself.
  Projection p;
  p.sz = 1000;
  p.h = 256;
  p.screen_x = x * 65536;
  p.screen_y = y * 65536;
  p.offset_x = 160;
  p.offset_y = 120;
  p.view_z = 1000;
  return p;
}

// Each case writes projection entries and sometimes settings, then asks the module for a 0 or 1
// answer. The ring's count decides how old the entries are, so a case about age sets the count
// after projecting and calls the module directly, since face() would project again.
class WideView : public SceneModule {
 protected:
  u32 face(std::initializer_list<Projection> vertices, s32 x_limit = 320, s32 y_limit = 240) {
    project(kFirst, vertices);
    return call(kFaceVisible,
                {kFirst + static_cast<u32>(vertices.size()), static_cast<u32>(vertices.size()),
                 static_cast<u32>(x_limit), static_cast<u32>(y_limit)});
  }
};

// Facing comes from the winding of the screen points: (10,10), (20,10), (10,20) has a cross
// product of +100 and shows, while swapping the last two gives -100 and hides.
TEST_F(WideView, WithNoSettingsTheViewIsTheConsolePictureAtSubPixelFacing) {
  EXPECT_EQ(face({at_screen(10, 10), at_screen(20, 10), at_screen(10, 20)}), 1u);
  EXPECT_EQ(face({at_screen(10, 10), at_screen(10, 20), at_screen(20, 10)}), 0u);
  // A 1/256 pixel of turn is enough, less is not; a whole face outside the picture is not.
  Projection b = at_screen(20, 10), c = at_screen(20, 10);
  // Screen coordinates are 16.16, so 255 is just under 1/256 of a pixel and the next step makes it
  // exactly 256.
  c.screen_y += 255;
  EXPECT_EQ(face({at_screen(10, 10), b, c}), 0u);
  c.screen_y += 1;
  EXPECT_EQ(face({at_screen(10, 10), b, c}), 1u);
  EXPECT_EQ(face({at_screen(330, 10), at_screen(340, 10), at_screen(330, 20)}), 0u);
  // The limits are exclusive. With 11 the vertices at 10 are inside, but with 10 no vertex is
  // below the limit on that axis and the face is hidden.
  EXPECT_EQ(face({at_screen(10, 10), at_screen(20, 10), at_screen(10, 20)}, 11, 11), 1u);
  EXPECT_EQ(face({at_screen(10, 10), at_screen(20, 10), at_screen(10, 20)}, 10, 11), 0u);
  EXPECT_EQ(face({at_screen(10, 10), at_screen(20, 10), at_screen(10, 20)}, 11, 10), 0u);
}

TEST_F(WideView, AroundAnswersOneUnreadButNotForExpiredEntriesOrOtherCounts) {
  // These entries have SZ 0 and coincide on screen, so they would fail both the near limit and the
  // facing test; only the setting makes them show.
  settings({.around = 1});
  Projection near = at_screen(0, 0);
  near.sz = 0;
  project(kFirst, {near, near, near, near});
  EXPECT_EQ(call(kFaceVisible, {kFirst + 3, 3, 320, 240}), 1u);
  EXPECT_EQ(call(kFaceVisible, {kFirst + 4, 4, 320, 240}), 1u);
  EXPECT_EQ(call(kPointsVisible, {kFirst + 4}), 1u);
  EXPECT_EQ(call(kSquareVisible, {0, 0, 0, 10, 224, 0, 0}), 1u);
  // A face has three or four vertices, and any other count is refused before the setting can
  // answer for it.
  for (const u32 count : {0u, 2u, 5u})
    EXPECT_EQ(call(kFaceVisible, {kFirst + 4, count, 320, 240}), 0u) << count;
  set(kProjectionCount, kFirst + 4 + 65533);
  EXPECT_EQ(call(kFaceVisible, {kFirst + 4, 4, 320, 240}), 0u);
  EXPECT_EQ(call(kPointsVisible, {kFirst + 4}), 0u);
}

// The other two vertices are far enough away, so one failing vertex decides. At SZ 128, 2 SZ
// equals H and still counts as too near; at 129 it is 258 against 256 and passes.
TEST_F(WideView, OneVertexAtTheNearLimitHidesTheFace) {
  Projection near = at_screen(10, 20);
  near.sz = 128;  // H = 2 SZ
  EXPECT_EQ(face({at_screen(10, 10), at_screen(20, 10), near}), 0u);
  near.sz = 129;
  EXPECT_EQ(face({at_screen(10, 10), at_screen(20, 10), near}), 1u);
}

TEST_F(WideView, InsideAcrossAndInsideDownMayComeFromDifferentVertices) {
  // Left of the view but level with it, and below it but within its width.
  EXPECT_EQ(face({at_screen(-5, 100), at_screen(100, 250), at_screen(-5, 250)}), 1u);
  // Every vertex left of the view, until the reach takes them in.
  EXPECT_EQ(face({at_screen(-50, 10), at_screen(-5, 10), at_screen(-50, 100)}), 0u);
  // The left edge is inclusive: with a reach of 5 the view starts at -5, just where the second
  // vertex lies.
  settings({.reach_x = 5});
  EXPECT_EQ(face({at_screen(-50, 10), at_screen(-5, 10), at_screen(-50, 100)}), 1u);
  // The bottom edge is exclusive: a reach of 11 moves it to 251 and takes in y = 250, while a
  // reach of 10 leaves it at 250 and does not.
  settings({.reach_y = 11});
  EXPECT_EQ(face({at_screen(10, 250), at_screen(20, 250), at_screen(10, 260)}), 1u);
  settings({.reach_y = 10});
  EXPECT_EQ(face({at_screen(10, 250), at_screen(20, 250), at_screen(10, 260)}), 0u);
}

TEST_F(WideView, AQuadFacesAsItsFirstThreeVertices) {
  EXPECT_EQ(face({at_screen(10, 10), at_screen(20, 10), at_screen(10, 20), at_screen(0, 0)}), 1u);
  // The second to fourth vertices taken alone would wind the front way (+300), but the first three
  // wind backwards (-100) and the quad stays hidden.
  EXPECT_EQ(face({at_screen(10, 10), at_screen(10, 20), at_screen(20, 10), at_screen(30, 30)}), 0u);
}

TEST_F(WideView, ABackFaceTurnedAwayByLessThanTheMarginShows) {
  // Edge-on on screen; in view space turned away from the eye by about 2.9 degrees.
  Projection p0 = at_screen(100, 100), p1 = p0, p2 = p0;
  // All three points coincide on screen, so only view space tells the facing. The edges (0,100,0)
  // and (50,0,1000) give the normal (100000,0,-5000), whose sine against the line to the first
  // vertex is about -0.05. In 4096ths that is about 205, between the margins 100 and 286.
  p1.view_y = 100;
  p2.view_x = 50;
  p2.view_z = 2000;
  for (const auto& [margin, shown] : {std::pair{0u, 0u}, {100u, 0u}, {286u, 1u}, {4096u, 1u}}) {
    settings({.margin = margin});
    EXPECT_EQ(face({p0, p1, p2}), shown) << margin;
  }
  // Turned towards the eye in view space it shows with any margin.
  p2.view_x = -50;
  // Mirroring the third vertex makes the normal's z +5000, so the face now looks towards the eye
  // and the smallest margin is enough.
  settings({.margin = 1});
  EXPECT_EQ(face({p0, p1, p2}), 1u);
}

TEST_F(WideView, PullBackReprojectsFromViewSpace) {
  // Too near for the console's projection, far enough behind a pulled-back camera.
  Projection v[3];
  // The stored screen points all coincide, so the face can show only if its position is worked out
  // again from these view coordinates. Pulled back by 1000, z' is 1010 and the second vertex lands
  // about 25 pixels right of the first.
  const s32 xs[3] = {0, 100, 0}, ys[3] = {0, 0, 100};
  for (int i = 0; i < 3; i++) {
    v[i] = at_screen(0, 0);
    v[i].sz = 1;
    v[i].view_x = xs[i];
    v[i].view_y = ys[i];
    v[i].view_z = 10;
  }
  EXPECT_EQ(face({v[0], v[1], v[2]}), 0u);
  settings({.pull_back = 1000});
  EXPECT_EQ(face({v[0], v[1], v[2]}), 1u);
  settings({.pull_back = 118});  // z' = 128 = H / 2
  EXPECT_EQ(face({v[0], v[1], v[2]}), 0u);
  // Far off to the side the re-projected face leaves the view.
  for (auto& p : v) p.view_x += 3000;
  // At z' = 1010 an x of 3000 lands about 760 pixels right of the offset 160, well past the limit
  // of 320.
  settings({.pull_back = 1000});
  EXPECT_EQ(face({v[0], v[1], v[2]}), 0u);
}

TEST_F(WideView, FacesExpireAfterTheRingWrapsPastThem) {
  project(kFirst, {at_screen(10, 10), at_screen(20, 10), at_screen(10, 20)});
  // An entry can be read while its age plus the vertex count is at most 65536: 65533 + 3 fits,
  // 65534 + 3 does not. The last advance wraps the count to 987, behind the face's end, which must
  // also read as expired rather than as new.
  for (const auto& [advance, shown] : {std::pair{65533u, 1u}, {65534u, 0u}, {0xFFFFFFF0u, 0u}}) {
    set(kProjectionCount, kFirst + 3 + advance);
    EXPECT_EQ(call(kFaceVisible, {kFirst + 3, 3, 320, 240}), shown) << advance;
  }
  project(kFirst, {at_screen(10, 10), at_screen(20, 10), at_screen(10, 20), at_screen(5, 5)});
  set(kProjectionCount, kFirst + 4 + 65532);
  // With four points the oldest one expires an advance earlier than for a triangle, since 65532 +
  // 4 is already 65536.
  EXPECT_EQ(call(kPointsVisible, {kFirst + 4}), 1u);
  set(kProjectionCount, kFirst + 4 + 65533);
  EXPECT_EQ(call(kPointsVisible, {kFirst + 4}), 0u);
}

TEST_F(WideView, PointsShowInTheWidenedWorldMapPicture) {
  project(kFirst,
          {at_screen(-40, 10), at_screen(-30, 220), at_screen(-20, 300), at_screen(-10, 0)});
  EXPECT_EQ(call(kPointsVisible, {kFirst + 4}), 0u);
  // Only the last point, (-10, 0), comes within the reach, and it lies on both inclusive edges, so
  // one point is enough.
  settings({.reach_x = 10});
  EXPECT_EQ(call(kPointsVisible, {kFirst + 4}), 1u);
  // All four are inside across, so height decides: 216 is the first row below the picture and -1
  // the last above it.
  project(kFirst, {at_screen(10, 216), at_screen(20, 300), at_screen(30, -1), at_screen(40, -9)});
  EXPECT_EQ(call(kPointsVisible, {kFirst + 4}), 0u);
}

TEST_F(WideView, ASquareStraddlingTheNearLimitShows) {
  // With H 256 the near limit falls at z = 128, and a square spans z - half to z + half. The first
  // case covers 50 to 150 and crosses the limit; the second covers 40 to 60 and does not reach it.
  gte(256, 160, 112);
  struct Case {
    s32 x, z, half, extra_x;
    u32 shown;
  } cases[] = {
      {0, 100, 50, 0, 1},        // near side too near, far side not
      {0, 50, 10, 0, 0},         // entirely too near
      {0, 1000, 10, 0, 1},       // in the middle of the picture
      {100000, 1000, 10, 0, 0},  // far to the right
      {100000, 1000, 10, 30000, 1},
      {-1000, 1000, 10, 0, 0},  // right edge 160 - 253 + 2 < 0
      {-600, 1000, 10, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(kSquareVisible, {static_cast<u32>(c.x), 0, static_cast<u32>(c.z),
                                    static_cast<u32>(c.half), 224, static_cast<u32>(c.extra_x), 0}),
              c.shown)
        << c.x << " " << c.z;
  }
  // The same depth of 50 that was entirely too near above becomes 1050 behind the pulled-back
  // camera.
  settings({.pull_back = 1000});
  EXPECT_EQ(call(kSquareVisible, {0, 0, 50, 10, 224, 0, 0}), 1u);
}

TEST_F(WideView, TheTestsAgreeWithTheReferenceOnRandomEntries) {
  // The fixed seed repeats the same rounds for the same build and standard library, so a reported
  // round number can be run again.
  std::mt19937 rng(32);
  auto pick = [&](s32 lo, s32 hi) { return std::uniform_int_distribution<s32>(lo, hi)(rng); };
  for (int round = 0; round < 1500; round++) {
    Settings s;
    s.reach_x = static_cast<u32>(pick(0, 3) == 0 ? 0 : pick(0, 200));
    s.reach_y = static_cast<u32>(pick(0, 3) == 0 ? 0 : pick(0, 200));
    s.pull_back = static_cast<u32>(pick(0, 2) == 0 ? 0 : pick(0, 4000));
    // Set in only one round of sixteen, because it answers 1 for valid, unexpired entries whatever
    // their geometry and would hide disagreements in the other rules.
    s.around = pick(0, 15) == 0 ? static_cast<u32>(pick(1, 2)) : 0;
    const u32 margins[] = {0, 0, 286, 4096, static_cast<u32>(pick(0, 4096))};
    s.margin = margins[pick(0, 4)];
    settings(s);
    std::vector<Projection> v(4);
    for (auto& p : v) {
      p.sz = static_cast<u32>(pick(0, 2000));
      p.h = static_cast<u32>(pick(100, 400));
      p.screen_x = pick(-600, 900) * 65536 + pick(0, 65535);
      p.screen_y = pick(-600, 900) * 65536 + pick(0, 65535);
      p.offset_x = pick(0, 1) ? 160 : -200;
      p.offset_y = pick(100, 130);
      p.view_x = pick(-20000, 20000);
      p.view_y = pick(-20000, 20000);
      // One depth in ten comes from nearly the whole 32-bit range, to compare the two sides where
      // sums and products grow large.
      p.view_z = pick(0, 9) == 0 ? pick(-0x7FFFFFFF, 0x7FFFFFFF) : pick(-500, 6000);
    }
    // Mostly valid counts, with one round in ten also trying those that must be refused.
    const u32 count = static_cast<u32>(pick(0, 9) == 0 ? pick(0, 6) : pick(3, 4));
    // The rare ages lie on both sides of the expiry edge, which is 65533 for a triangle and 65532
    // for four vertices.
    const u32 age = static_cast<u32>(pick(0, 9) == 0 ? pick(65530, 65536) : pick(0, 100));
    const u32 first = static_cast<u32>(pick(0, 0x7FFFFFFF));
    for (u32 i = 0; i < 4; i++) projection(first + i, v[i]);
    // Only four entries are written, so a count of 5 or 6 ends after the fourth, while the call
    // still gets the count itself.
    const u32 end = first + (count <= 4 ? count : 4);
    set(kProjectionCount, end + age);
    const s32 xl = pick(0, 1) ? 320 : pick(0, 400), yl = pick(0, 1) ? 240 : pick(0, 300);
    // The offsets added to v.data() cancel out, so the reference starts at the first vertex for
    // any count.
    EXPECT_EQ(call(kFaceVisible, {end, count, static_cast<u32>(xl), static_cast<u32>(yl)}) != 0,
              reference::face_visible(s, v.data() + (end - first) - (count <= 4 ? count : 4) + 0,
                                      count, age, xl, yl))
        << "round " << round;
    set(kProjectionCount, first + 4 + age);
    EXPECT_EQ(call(kPointsVisible, {first + 4}) != 0, reference::points_visible(s, v.data(), age))
        << "round " << round;
    const u32 h = static_cast<u32>(pick(0, 600));
    const s32 ofx = pick(-200, 400), ofy = pick(-200, 400);
    gte(h, ofx, ofy);
    const s32 x = pick(-30000, 30000), y = pick(-30000, 30000), z = pick(-3000, 30000);
    const s32 half = pick(-100, 2000), height = pick(0, 1) ? 224 : 216;
    const s32 ex = pick(0, 100), ey = pick(0, 100);
    EXPECT_EQ(call(kSquareVisible, {static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(z),
                                    static_cast<u32>(half), static_cast<u32>(height),
                                    static_cast<u32>(ex), static_cast<u32>(ey)}) != 0,
              reference::square_visible(s, x, y, z, half, height, ex, ey, h, ofx, ofy))
        << "round " << round;
  }
}

// An entry is 64 bytes: four header words, then room for twelve data words. The count's low 16
// bits choose the entry, so 0x1FFFF writes entry 0xFFFF.
TEST_F(WideView, RevealEntriesGoToTheCountsLowBitsAndCountOn) {
  constexpr u32 kWords = kStaging;
  // Fourteen staged words, two more than an entry holds, so the second call can show the cut to
  // twelve.
  for (u32 i = 0; i < 14; i++) set(kWords + 4 * i, 0xA0 + i);
  set(kWideView, 0x1FFFF);
  const u32 last = kReveals + 0xFFFF * 64;
  set(last + 16 + 4 * 5, 0x5555);
  call(kWriteReveal, {0x123456, 4, 77, kWords, 5});
  EXPECT_EQ(word(last), 0x123456u);
  // The second argument sits above the word count: 4 << 8 | 5.
  EXPECT_EQ(word(last + 4), 0x405u);
  EXPECT_EQ(word(last + 8), 77u);
  EXPECT_EQ(word(last + 12), 0u);
  EXPECT_EQ(word(last + 16), 0xA0u);
  EXPECT_EQ(word(last + 16 + 4 * 4), 0xA4u);
  EXPECT_EQ(word(last + 16 + 4 * 5), 0x5555u);  // words past the count stay
  // The count itself goes on past 16 bits, but its low bits are now 0, so the next call writes
  // entry 0.
  EXPECT_EQ(word(kWideView), 0x20000u);
  call(kWriteReveal, {0xFFFFFF, 0, 78, kWords, 14});  // at most 12 words
  EXPECT_EQ(word(kReveals + 4), 12u);
  EXPECT_EQ(word(kReveals + 16 + 4 * 11), 0xABu);
  EXPECT_EQ(word(kReveals + 64 + 16), 0u);
}

}  // namespace
}  // namespace wide_view_test
}  // namespace scene_hooks_test
