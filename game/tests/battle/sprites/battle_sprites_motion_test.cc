// The motion routines, the watches, the embedded models and callbacks of the battle sprites.
#include "battle_sprites_fixture.h"

namespace battle_sprites_test {
namespace battle_sprites_motion_test {
namespace {

using BattleSpriteMotion = BattleSpritesTest;
constexpr u32 B = kScriptBase;
constexpr u32 S = kSprite, P = kPartnerSprite;

// Angles count 4096 to the full turn, and speeds are 16.16 fixed point.
struct HeadingCase {
  s32 speed;
  s16 angle;
  s32 speed_x, speed_z;
};

// A positive angle turns toward negative z: at 1024, a quarter turn, the whole speed becomes -z.
TEST_F(BattleSpriteMotion, HeadingsTurnTheGroundSpeedIntoItsComponents) {
  const HeadingCase cases[] = {
      {0x10000, 0, 0x10000, 0},
      {0x10000, 1024, 0, -0x10000},
      {0x10000, 2048, -0x10000, 0},
      {0x10000, -1024, 0, 0x10000},
      {0x20000, 512, 92672, -92672}  // cos 512 = 2896: (0x4000 x 1448) >> 8,
  };
  // In the last case the speed loses 3 bits (0x20000 to 0x4000), the cosine 1 (2896 to 1448) and
  // the product 8, together the 12 fraction bits of the cosine. The order of these shifts decides
  // which low bits are lost.
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.angle);
    set(S + sprite::kSpeed, w(c.speed));
    call(kSetHeading, {S, w(c.angle)});
    EXPECT_EQ(shalf(S + sprite::kDirection), c.angle);
    EXPECT_EQ(sword(S + sprite::kSpeedX), c.speed_x);
    EXPECT_EQ(sword(S + sprite::kSpeedZ), c.speed_z);
  }
}

TEST_F(BattleSpriteMotion, TargetDistanceIsTheWholeUnitsRootOfTheSquares) {
  set(S + sprite::kX, 10u << 16 | 0xFFFF);  // fractions do not count
  set_half(S + sprite::kTargetX, 13);
  set_half(S + sprite::kTargetZ, 4);
  // The whole units are 13 - 10 = 3 in x and 4 in z, so the root of 25 is exactly 5. With the
  // fraction counted, x would differ by little more than 2.
  EXPECT_EQ(call(kTargetDistance, {S}), 5u);
  // Now only the height differs, 12 - (-5) = 17, which shows that y counts too.
  set_half(S + sprite::kTargetY, 12);
  set_half(S + sprite::kTargetX, 10);
  set_half(S + sprite::kTargetZ, 0);
  set(S + sprite::kY, w(-5) << 16);
  EXPECT_EQ(call(kTargetDistance, {S}), call(kSquareRoot, {17 * 17}));  // the library's root
}

// The list holds eleven entries, each a sprite of its own here; the word after it is another.
TEST_F(BattleSpriteMotion, NextTargetCyclesThroughTheEventsListAndNeverReadsPastIt) {
  const auto entry = [](u32 k) { return 0x80030000 + 0x100 * k; };
  const u32 past = entry(11);
  struct Case {
    s16 count;
    u32 partner, expected;
  };
  const Case cases[] = {
      {3, entry(0), entry(1)},    {3, entry(1), entry(2)},
      {3, entry(2), entry(0)},    // the last wraps to entry 0
      {3, P, entry(0)},           // not in the list
      {3, entry(5), entry(0)},    // an entry past the live ones is not in the list
      {0, entry(0), entry(0)},    // an empty list
      {0, entry(2), entry(0)},    // an empty list takes entry 0 whatever the partner
      {-4, entry(1), entry(0)},   // a negative count is an empty list
      {11, entry(10), entry(0)},  // the last of a full list wraps, the word after is not read
      {500, entry(2), entry(3)},  // a count past the list searches its 11 entries
      {500, entry(10), entry(0)},
  };
  // All eleven entries are filled even for the short counts, so a search that ran past a count of
  // 3 would find entry 5 and go on to entry 6, failing its case.
  for (u32 k = 0; k < 11; ++k) set(kTargets + 4 * k, entry(k));
  set(kTargets + 44, past);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.partner));
    set_half(kTargetCount, static_cast<u16>(c.count));
    set(S + sprite::kPartner, c.partner);
    call(kNextTarget, {S});
    EXPECT_EQ(word(S + sprite::kPartner), c.expected);
  }
}

// The expected 59 and 52 are the answer of 50 plus the other sprite's x, 9 and 2, so a mix-up of
// the two sprites would show.
TEST_F(BattleSpriteMotion, SpritesFaceEachOtherUnlessThePartnerPlaysAnimation21) {
  set(kDirectionAnswer, 50);
  set(S + sprite::kX, 2u << 16);
  set(P + sprite::kX, 9u << 16);
  call(kFaceEachOther, {S, P});
  EXPECT_EQ(shalf(S + sprite::kFacing), 59);
  EXPECT_EQ(shalf(S + sprite::kDirection), 59);
  EXPECT_EQ(shalf(P + sprite::kFacing), 52);
  EXPECT_EQ(shalf(P + sprite::kDirection), 52);

  reset_sprite(S);
  reset_sprite(P);
  set(P + sprite::kMotion, sprite::kNormalDivisor | 21u << 24);
  // The partner's animation 21 sits in the top bits of its motion word. It keeps its facing of 0,
  // while the first sprite still turns; both x are 0 after the resets, which leaves the plain 50.
  call(kFaceEachOther, {S, P});
  EXPECT_EQ(shalf(S + sprite::kFacing), 50);
  EXPECT_EQ(shalf(P + sprite::kFacing), 0);

  reset_sprite(S);
  // A sprite paired with itself is left alone: the answer is still 50, yet its facing stays 0.
  call(kFaceEachOther, {S, S});
  EXPECT_EQ(shalf(S + sprite::kFacing), 0);
}

TEST_F(BattleSpriteMotion, TheGroundUnderASpriteComesFromItsTriangleOrItsOwnHeight) {
  set(kGroundHeight, w(-20));
  set(kGroundSlope, 128);
  set(S + sprite::kX, 40u << 16);
  set(S + sprite::kY, w(-3) << 16);
  call(kUpdateGround, {S});
  EXPECT_EQ(shalf(S + sprite::kGround), 0);  // -20 + 40 / 2
  EXPECT_EQ(sword(S + sprite::kTriangle), 0);
  set(kGroundMissing, 1);
  // With no triangle found, the ground becomes the sprite's own whole height, -3, and a triangle
  // of -1 marks the miss.
  call(kUpdateGround, {S});
  EXPECT_EQ(shalf(S + sprite::kGround), -3);
  EXPECT_EQ(sword(S + sprite::kTriangle), -1);
}

TEST_F(BattleSpriteMotion, AnchorPointsScaleMirrorAndFallBackToThePosition) {
  constexpr u32 kOut = 0x80031000, kAnchors = 0x80031100;
  set(S + sprite::kX, 100u << 16);
  set(S + sprite::kY, w(-50) << 16);
  set(S + sprite::kRenderer, 0);
  // Without a renderer there are no anchors to read, so the point is the sprite's whole position.
  call(kAnchorPoint, {kOut, S, 1});
  EXPECT_EQ(shalf(kOut), 100);
  EXPECT_EQ(shalf(kOut + 2), -50);

  set(S + sprite::kRenderer, kRendererAt);
  set(kRendererAt + 52, kAnchors);
  set(S + sprite::kRender, 1);
  // Anchor 1 is a pair of signed bytes, x = -7 and y = 9. At half scale y gives 9 / 2 = 4, so -50
  // + 4 = -46.
  put(kAnchors + 8, {static_cast<u8>(-7), 9});
  set_half(S + sprite::kScale, 2048);
  // An arithmetic shift would round -7 / 2 down to -4 and give 96, so the 97 pins a truncating
  // division.
  call(kAnchorPoint, {kOut, S, 1});
  EXPECT_EQ(shalf(kOut), 97);  // -7 / 2 truncates to -3
  EXPECT_EQ(shalf(kOut + 2), -46);
  set(S + sprite::kMotion, sprite::kNormalDivisor | 4);  // mirror
  // Mirroring flips the x offset after the same truncation: 100 + 3 = 103.
  call(kAnchorPoint, {kOut, S, 1});
  EXPECT_EQ(shalf(kOut), 103);
  set(S + sprite::kRender, 2);  // not single-sided: no anchors
  call(kAnchorPoint, {kOut, S, 1});
  EXPECT_EQ(shalf(kOut), 100);
}

TEST_F(BattleSpriteMotion, ScriptVectorsAreFoundFromTheirOwnOffsetAndAddWrapping) {
  constexpr u32 kOut = 0x80031000;
  put(B + 10, {0xF8, 0xFF});  // -8: the values at B + 2
  put(B + 2, {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F});
  call(kScriptVector, {kOut, B + 10});
  EXPECT_EQ(shalf(kOut), 1);
  EXPECT_EQ(shalf(kOut + 2), -1);
  EXPECT_EQ(shalf(kOut + 4), 32767);
  // The vector is added to what the previous call left at kOut, so each component doubles.
  call(kAddScriptVector, {kOut, B + 10});
  EXPECT_EQ(shalf(kOut), 2);
  EXPECT_EQ(shalf(kOut + 2), -2);
  EXPECT_EQ(shalf(kOut + 4), -2);  // 32767 + 32767 wraps
}

TEST_F(BattleSpriteMotion, AimingWithTheRiseKeptFindsTheSpeedForTheFlightTime) {
  set(S + sprite::kSpeedY, w(-0x40000));
  set(S + sprite::kGravity, 0x8000);
  set(S + sprite::kX, 0x1234);  // fractions are dropped
  set_half(S + sprite::kTargetX, 64);
  set(kGroundHeight, w(-16));  // the target lies 16 units up
  // A rise of 4 units a frame against a gravity of half a unit brings the sprite back to its
  // starting height after 2 x 4 / 0.5 = 16 frames. Covering 64 units in that time needs 4 a frame,
  // 0x40000, and climbing 16 units adds 1 a frame to the rise.
  call(kAimKeepRise, {S});
  EXPECT_EQ(sword(S + sprite::kSpeed), 0x40000);
  EXPECT_EQ(sword(S + sprite::kSpeedX), 0x40000);
  // -0x40000 + (-16 << 16) / 16, then the vertical step adds gravity.
  EXPECT_EQ(sword(S + sprite::kSpeedY), -0x50000 + 0x8000);
  EXPECT_EQ(sword(S + sprite::kX), 0);
}

// ---- Watches ----

// Distances relative to d, the distance the library's square root gives now.
struct WatchCase {
  // The last distance and the threshold are given relative to d so that each case sits exactly on
  // or one unit beside its limit. A negative last_minus_d means the sprite is now farther away
  // than when last measured.
  const char* name;
  s32 last_minus_d, threshold_minus_d;
  u32 target_x;  // the sprite stands at 0
  s32 animation_now;
  bool fires, stays;
};

TEST_F(BattleSpriteMotion, ApproachWatchesFireOnArrivalOrOvershootAndEndWithTheAnimation) {
  // A watch fires when d is below the threshold or above the last distance, both strictly: equal
  // values keep waiting. With last = d - 1 the sprite has moved one unit away, which counts as
  // having passed the target.
  const WatchCase cases[] = {
      {"closer than the threshold at once", 90, 1, 10, 3, true, false},
      {"standing still above the threshold", 0, -30, 50, 3, false, true},
      {"closing in", 1, -30, 50, 3, false, true},
      {"an overshoot of one unit", -1, -30, 50, 3, true, false},
      {"at the threshold still waits", 10, 0, 20, 3, false, true},
      {"another animation ends it quietly", 10, -30, 50, 4, false, false},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts over, as the one before may have moved the script, ended its watch or left
    // it in the list.
    SetUp();
    set(S + sprite::kMotion, sprite::kNormalDivisor | static_cast<u32>(c.animation_now) << 24);
    set_half(S + sprite::kCountdown, 5);
    set(S + sprite::kScript, B + 3);
    set_half(S + sprite::kTargetX, static_cast<u16>(c.target_x));
    // The 24 bytes asked for are the fields from 28 to 51, behind the node's header: the sprite at
    // 28, the animation at 36, the last distance at 40, the threshold at 44 and the script to
    // continue with at 48.
    const u32 watch = call(kAllocMain, {0, 24});
    ASSERT_NE(watch, 0u);
    set(watch + 28, S);
    set(watch + 36, 3);
    const s32 d = static_cast<s32>(call(kSquareRoot, {c.target_x * c.target_x}));
    set(watch + 40, w(d + c.last_minus_d));
    set(watch + 44, w(d + c.threshold_minus_d));
    set(watch + 48, B + 0x30);
    call(kApproachWatch, {watch});
    // The new distance is stored in all cases, even when the watch ends.
    EXPECT_EQ(sword(watch + 40), d);
    // Firing moves the script to the watch's own place and cuts the countdown to 1. A quiet end
    // leaves both as they were.
    EXPECT_EQ(script(), c.fires ? B + 0x30 : B + 3);
    EXPECT_EQ(countdown(), c.fires ? 1u : 5u);
    EXPECT_EQ(in_main_list(watch), c.stays);
  }
}

// The animation matches, and a distance near 50 lies between the threshold of 10 and the last 60,
// so only the countdown, left at 0 by the reset, can end the watch.
TEST_F(BattleSpriteMotion, AnApproachWatchEndsWhenTheScriptHasStopped) {
  set(S + sprite::kMotion, sprite::kNormalDivisor | 3u << 24);
  set_half(S + sprite::kTargetX, 50);
  const u32 watch = call(kAllocMain, {0, 24});
  set(watch + 28, S);
  set(watch + 36, 3);
  set(watch + 40, 60);
  set(watch + 44, 10);
  call(kApproachWatch, {watch});
  EXPECT_FALSE(in_main_list(watch));
  EXPECT_EQ(script(), B);
}

TEST_F(BattleSpriteMotion, DistanceWatchesCallTheirRoutineOnceAndEnd) {
  set_half(S + sprite::kTargetX, 50);
  // This watch has no animation field, so 20 bytes reach from 28 to 47: the limit of 8 is at 40
  // and the routine's address at 44.
  const u32 watch = call(kAllocMain, {0, 20});
  set(watch + 28, S);
  set(watch + 36, 50);
  set(watch + 40, 8);
  set(watch + 44, kCountingRoutine);
  set(kFinishedMotions, 0);
  call(kDistanceWatch, {watch});
  EXPECT_EQ(word(kFinishedMotions), 0u);
  EXPECT_TRUE(in_main_list(watch));
  // A distance of 7 is below the limit of 8, so the second update makes the call and takes the
  // watch off the list.
  set_half(S + sprite::kTargetX, 7);
  call(kDistanceWatch, {watch});
  EXPECT_EQ(word(kFinishedMotions), 1u);
  EXPECT_FALSE(in_main_list(watch));
}

TEST_F(BattleSpriteMotion, TheFinishedMotionCounterCounts) {
  set(kFinishedMotions, 41);
  call(kCountFinished);
  EXPECT_EQ(word(kFinishedMotions), 42u);
}

// ---- Callbacks and the embedded model ----

TEST_F(BattleSpriteMotion, ScriptEndsAndJumpsCallTheCallback) {
  set(kFinishedMotions, 0);
  set(S + sprite::kCallback, kCountingRoutine);
  set(S + sprite::kB0, 5);
  set_byte(B, 0x80);
  run();
  EXPECT_EQ(word(kFinishedMotions), 1u);
  EXPECT_TRUE(logged(kStartAnimation).empty());  // the callback takes the place of b0
  put(B, {0xD4, 0x04, 0x00});
  // The script was not set back after the first run. It still stands at B, where the jump has just
  // been written over the end opcode.
  run();
  EXPECT_EQ(word(kFinishedMotions), 2u);
  EXPECT_EQ(script(), B + 5);
}

// A TMD with one object of two vertices, 0x40 bytes into the script.
struct Model {
  // All three are console addresses: the model's start, its object record and its first vertex.
  u32 at, object, vertices;
};

class BattleSpriteModel : public BattleSpritesTest {
 protected:
  // The vertex offset of 28 counts from the object record, itself 28 bytes long, so the vertices
  // follow the single record directly.
  Model place_model(qel_testkit::battle::SpriteScript& s,
                    qel_testkit::battle::SpriteScript::Label m) {
    s.place(m).bytes({0x41, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});  // id, flags, object count
    const u32 object = s.here();
    s.bytes({28, 0, 0, 0, 2, 0, 0, 0});                         // vertices 28 on, two of them
    s.bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // normals and primitives
    s.bytes({0, 0, 0, 0});                                      // scale
    // Two vertices of four 16-bit values each: (1, 2, -3) and (4096, 0, -1), both padded with a 0.
    s.bytes({1, 0, 2, 0, 0xFD, 0xFF, 0, 0, 0x00, 0x10, 0, 0, 0xFF, 0xFF, 0, 0});
    return {s.address(m), object, object + 28};
  }
};

TEST_F(BattleSpriteModel, AttachingTwiceExpandsTheVerticesOnceAndDetachingDefersTheFree) {
  set(kPacketSize, 64);
  set(S + sprite::kRate, 1024);
  set(S + sprite::kRender, 5u << 5);
  set_byte(S + sprite::kColourFlags, 3);
  qel_testkit::battle::SpriteScript s(B);
  const auto m = s.label();
  // Each frame command ends a run, so the first run attaches and a later run that continues from
  // there detaches.
  s.model(m).frame(0x3F).detach_model().frame(0x3F);
  const Model model = place_model(s, m);
  write(s);
  run();
  EXPECT_EQ(script(), B + 5);
  const u32 first = word(kRendererAt + 44);
  ASSERT_NE(first, 0u);
  // One allocation holds two packet buffers of 64 bytes, which is why only the first address is
  // freed later.
  EXPECT_EQ(word(kRendererAt + 48), first + 64);
  EXPECT_EQ(word(kRendererAt + 52), model.object);
  EXPECT_EQ(log(), (std::vector<Call>{{kBuildPackets, model.object, first, 5 | 1 << 8}}));
  // Expanding multiplies by 8 in 16 bits: -3 becomes -24, and 4096 x 8 = 32768 wraps to -32768.
  const std::vector<s16> expanded = {8, 16, -24, 0, -32768, 0, -8, 0};
  auto vertices = [&] {
    std::vector<s16> v;
    for (u32 k = 0; k < 8; ++k) v.push_back(shalf(model.vertices + 2 * k));
    return v;
  };
  EXPECT_EQ(vertices(), expanded);
  // This bit in the object's scale word records that the vertices are already expanded. Without it
  // the second attach would multiply them again and turn 8 into 64.
  EXPECT_EQ(word(model.object + 24) & 0x8000, 0x8000u);

  set(S + sprite::kScript, B);
  // Script and countdown go back so that the next run executes the attach opcode a second time on
  // the same model.
  set_half(S + sprite::kCountdown, 0);
  run();
  const u32 second = word(kRendererAt + 44);
  // The second attach hands the first buffer to the deferred free exactly once.
  EXPECT_EQ(logged(kFreeLater), (std::vector<Call>{{kFreeLater, first, 0, 0}}));
  EXPECT_EQ(vertices(), expanded);

  set_half(S + sprite::kCountdown, 0);
  run();  // the detach
  EXPECT_EQ(script(), B + 10);
  EXPECT_EQ(log(), (std::vector<Call>{{kFreeLater, second, 0, 0}}));
  EXPECT_EQ(word(kRendererAt + 44), 0u);
  EXPECT_EQ(word(kRendererAt + 52), 0u);
}

// The rate is 0 after the reset. The vertices then keep their stored values, and the mark in the
// scale word stays clear.
TEST_F(BattleSpriteModel, ASpriteWithoutARateNeverExpandsTheVertices) {
  set(kPacketSize, 32);
  qel_testkit::battle::SpriteScript s(B);
  const auto m = s.label();
  s.model(m).frame(0x3F);
  const Model model = place_model(s, m);
  write(s);
  run();
  EXPECT_EQ(shalf(model.vertices), 1);
  EXPECT_EQ(word(model.object + 24), 0u);
}

// The count of 0xFFFFFFFF is taken as -1, so no vertex is touched; read as unsigned it would run
// far beyond the model. The model still gets its expanded mark, and the script goes on as usual.
TEST_F(BattleSpriteModel, ANegativeVertexCountExpandsNothing) {
  set(kPacketSize, 32);
  set(S + sprite::kRate, 1024);
  qel_testkit::battle::SpriteScript s(B);
  const auto m = s.label();
  s.model(m).frame(0x3F);
  const Model model = place_model(s, m);
  write(s);
  set(model.object + 4, 0xFFFFFFFF);
  run();
  EXPECT_EQ(script(), B + 5);
  EXPECT_EQ(shalf(model.vertices), 1);
  EXPECT_EQ(word(model.object + 24), 0x8000u);
}

}  // namespace
}  // namespace battle_sprites_motion_test
}  // namespace battle_sprites_test
