// Image animations through the real GPU device (darken, cross-fade and a chained pair checked
// against host models of the pixel rules after every step, stops restoring), colour-matrix
// animations, the frame curves through the dispatch with the overlay's code bytes, the effect
// sprite pool (the spare record, ageing, fading, packets on the screen and projected through a
// view against the coprocessor's host reference), colour fades and the stage light.
#include <functional>

#include "battle/global_addresses.h"
#include "battle_objects_fixture.h"
#include "field/global_addresses.h"
#include "gte/gte.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace battle_objects_test {
namespace battle_objects_effects_test {
namespace {

using gear_model_test::HostGte;
namespace tables = qel_testkit::geometry_tables;

// Addresses inside the overlay that SetUp installs. The tests pass them as plain numbers, so each
// must match the installed code at that place.
constexpr u32 kCosine = 0x800A3490, kRise = 0x800A3514, kFall = 0x800A3578,
              kFallClamped = 0x800A35C8;
// The two records lie 64 bytes apart, and SetUp clears 0x80 bytes from kAnimA, which covers both.
// Moving either one means changing that loop too.
constexpr u32 kAnimA = kStaging + 0x200, kAnimB = kStaging + 0x240;  // ImageAnim
constexpr u32 kRect = kStaging + 0x300;
constexpr u32 kImage = kStaging + 0x8000;  // pixels handed to the GPU
constexpr u32 kMatrix = kStaging + 0x400;  // colour-matrix rows
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kOverlayEnd = 0x800B0000;
// ImageAnim offsets.
constexpr u32 kTarget = 0, kPixels = 4, kPixels2 = 8, kWorkBuf = 12, kDirty = 17, kSize = 18;
// kFrame holds the level last applied. A start leaves 0xFFFF there, so a first level of 0 still
// counts as a change and is uploaded.
constexpr u32 kFrame = 24, kActive = 26, kRectAt = 40;

struct Box {
  s32 x, y, w, h;
};

// The pixel rules.
u16 darkened(u16 p, s32 level) {
  u32 q = 0;
  for (u32 shift = 0; shift < 15; shift += 5) {
    const u32 c = (p >> shift) & 31;
    q |= (level >= 32 ? c : c * static_cast<u32>(level) / 32) << shift;
  }
  // A value that was not 0 must not turn into one with no colour bits, so the lowest bit is set.
  // This holds at each level: 0x8000 has no colour bits and becomes 0x8001 even at 32, so level 32
  // is not quite the original picture.
  if (p != 0 && q == 0) q = 1;
  return static_cast<u16>(q | (p & 0x8000));
}
// Mixes two colours, where level is the share of c1 in 32nds. Bit 15 is dropped at each level,
// unlike in darkened.
u16 faded(u16 c1, u16 c2, s32 level) {
  if (level >= 32) return c1 & 0x7FFF;
  u32 q = 0;
  for (u32 shift = 0; shift < 15; shift += 5) {
    const s32 a = (c1 >> shift) & 31, b = (c2 >> shift) & 31;
    const s32 d = (a - b) * level;
    // The division has to round towards minus infinity, while C++ rounds towards zero. From b = 31
    // to a = 0 at level 8, d is -248: -((248 + 31) / 32) is -8 and gives 23, where -248 / 32 would
    // give -7 and 24.
    q |= static_cast<u32>(b + (d >= 0 ? d / 32 : -((-d + 31) / 32))) << shift;
  }
  return static_cast<u16>(q);
}
// Repeatable pseudo-random pixels: the product wraps at 32 bits and the cast keeps 16 bits of it.
// n must be at least 1, since out[0] is written unconditionally.
std::vector<u16> pattern(u32 n, u32 seed) {
  std::vector<u16> out(n);
  for (u32 i = 0; i < n; i++) out[i] = static_cast<u16>(((i + seed) * 2654435761u) >> 13);
  // The edge values of the darken rule are planted at fixed places: one that would round down to
  // nothing, one that must stay 0, and one with only bit 15 set.
  out[0] = 0x0001;
  if (n > 3) out[3] = 0x0000;
  if (n > 5) out[5] = 0x8000;
  return out;
}

// Shared by the animation, fade and light tests, and the base of the sprite pool fixture. Pixels
// go in through load_vram, an animation runs through start and step, and vram reads the result
// back.
class ObjectEffects : public BattleObjectsTest {
 protected:
  void SetUp() override {
    BattleObjectsTest::SetUp();
    hosted.attach(imports);
    set_half(game_globals::gpu_max_width, 1024);
    set_half(game_globals::gpu_max_height, 512);
    // A start leaves an active record alone, so both records must begin with their active field at
    // 0.
    for (u32 i = 0; i < 0x80; i += 4) set(kAnimA + i, 0);
    // The overlay's code lies where the test heap would hand out blocks: held out of it.
    ASSERT_NE(call(kHeapAlloc, {kOverlayEnd - 0x8006FB00}), 0u);
    // Installed only after the block above is held, so that later allocations, such as the pixel
    // buffers, cannot land on the curve code. A failed assertion here keeps the test body from
    // running.
    auto overlay = qel_testkit::battle::BattleOverlay::load();
    ASSERT_TRUE(overlay) << overlay.error();
    auto ram = module.memory();
    ASSERT_TRUE(overlay->install(ram));
  }
  void rect(Box b) {
    set_half(kRect, static_cast<u16>(b.x));
    set_half(kRect + 2, static_cast<u16>(b.y));
    set_half(kRect + 4, static_cast<u16>(b.w));
    set_half(kRect + 6, static_cast<u16>(b.h));
  }
  // pixels must hold b.w * b.h values, row by row; this is not checked. Each call overwrites kRect
  // and kImage.
  void load_vram(Box b, const std::vector<u16>& pixels) {
    rect(b);
    for (u32 i = 0; i < pixels.size(); i++) set_half(kImage + 2 * i, pixels[i]);
    call(kLoadImage, {kRect, kImage});
  }
  // Finishes the due GPU work before reading, otherwise pending uploads would be missing from the
  // picture. The check is an EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  std::vector<u16> vram(Box b) {
    auto ram = module.memory();
    hosted.finish_due_work(ram);
    EXPECT_FALSE(hosted.error.has_value()) << hosted.error.value_or("");
    std::vector<u16> out;
    const auto v = hosted.gpu.vram();
    for (s32 y = b.y; y < b.y + b.h; y++)
      for (s32 x = b.x; x < b.x + b.w; x++)
        out.push_back(v[static_cast<u32>(y) * 1024 + static_cast<u32>(x)]);
    return out;
  }
  // Start arguments with defaults, so a test names only what it needs. `a` is the place of the
  // first source, `b` the second source, given as constants in these tests, and `colors` the
  // address of the matrix rows in modes 4 and 5.
  struct Start {
    u32 target = 0, mode = 0, flags = 0, colors = 0;
    s32 a[3] = {}, b[3] = {};
    Box box{};
    s32 speed = 1, divisor = 1, base = 0;
    u32 curve = kRise;
  };
  // The nineteen arguments are positional, so their order here is the contract with the called
  // function. The record's curve is passed as an address.
  void start(u32 anim, const Start& s) {
    call(kStartImageAnim, {anim, s.target, s.mode, s.flags, s.colors, w(s.a[0]), w(s.a[1]),
                           w(s.a[2]), w(s.b[0]), w(s.b[1]), w(s.b[2]), w(s.box.x), w(s.box.y),
                           w(s.box.w), w(s.box.h), w(s.speed), w(s.divisor), w(s.base), s.curve});
  }
  // With elapsed at 0, as in these tests, a step first adds `speed` to the clock and then asks the
  // curve for the level. Speed 4 with divisor 4 therefore gives level 1 on the very first step.
  void step(u32 anim, s32 elapsed = 0) { call(kStepImageAnim, {anim, w(elapsed)}); }
  // The cast back to signed matters: a negative result is how a curve tells the animation to end.
  s32 curve(u32 address, s32 t, s32 divisor, s32 base) {
    return static_cast<s32>(call(kCallCurve, {address, w(t), w(divisor), w(base)}));
  }
  std::vector<u16> values(u32 address, u32 n) const {
    std::vector<u16> out;
    for (u32 i = 0; i < n; i++) out.push_back(half(address + 2 * i));
    return out;
  }

  qel_testkit::HostedGpu hosted;
};

TEST_F(ObjectEffects, FrameCurvesThroughTheDispatch) {
  const std::function<s32(s32, s32, s32)> models[] = {
      [](s32 t, s32 d, s32 b) {
        // Adding 4096 lifts the cosine from -4096..4096 to 0..8192, which a divisor of 256 turns
        // into 0..32. The mask wraps the clock at 4096, so -8 is looked up as 4088.
        return static_cast<s32>(
            static_cast<s16>(b + (tables::cosine(static_cast<u32>(t) & 4095) + 4096) / d));
      },
      [](s32 t, s32 d, s32 b) {
        // The sum is narrowed to 16 bits before it is compared with 32. Past 32 the curve reports
        // its end as -1 instead of staying at the top.
        const s32 c = static_cast<s16>(b + t / d);
        return c > 32 ? -1 : c;
      },
      [](s32 t, s32 d, s32 b) { return static_cast<s32>(static_cast<s16>(b - t / d)); },
      [](s32 t, s32 d, s32 b) {
        // Here the base is a floor and not an offset: the curve starts at 32 whatever the base,
        // and with a base of 0 or more it never goes negative, so it does not end an animation by
        // itself.
        return std::max(b, static_cast<s32>(static_cast<s16>(32 - t / d)));
      },
  };
  // Must stay in the same order as the models above, since one index picks from both.
  const u32 addresses[] = {kCosine, kRise, kFall, kFallClamped};
  for (u32 k = 0; k < 4; k++)
    for (const s32 t : {0, 5, 127, 128, 131, 132, 1000, -8, 2048, 4095, 30000})
      for (const s32 d : {1, 4, 256})
        for (const s32 b : {0, 3, -2})
          EXPECT_EQ(curve(addresses[k], t, d, b), models[k](t, d, b))
              << k << " t " << t << " d " << d << " b " << b;
  // The rise from base 0 by 4: 32 up to the clock's 131, then the end.
  EXPECT_EQ(curve(kRise, 128, 4, 0), 32);
  // 131 / 4 rounds down to 32 and 132 / 4 is 33, so the full level lasts four clock ticks before
  // the end.
  EXPECT_EQ(curve(kRise, 131, 4, 0), 32);
  EXPECT_EQ(curve(kRise, 132, 4, 0), -1);
  // Clamped to its base, whatever the clock.
  EXPECT_EQ(curve(kFallClamped, 30000, 1, 7), 7);
  // Indices outside 0 to 3, here 4 and -1, fall back to the cosine.
  for (const auto& [index, address] : std::vector<std::pair<s32, u32>>{
           {0, kCosine}, {1, kRise}, {2, kFall}, {3, kFallClamped}, {4, kCosine}, {-1, kCosine}})
    EXPECT_EQ(call(kGetFrameCurve, {w(index)}), address) << index;
}

TEST_F(ObjectEffects, CurveBytesUnlikeTheRowsStopTheGame) {
  // The exclusive-or with a non-zero value is sure to change the byte. The address stays a known
  // one, so it is the altered code that must make the dispatch refuse.
  set_byte(kRise + 9, static_cast<u8>(byte(kRise + 9) ^ 0x5A));
  set(kArgs, kRise);
  set(kArgs + 4, 10);
  set(kArgs + 8, 1);
  set(kArgs + 12, 0);
  // Called directly, with the arguments laid out by hand in the order that curve() passes them,
  // because this call is expected to fail and its result has to be examined.
  const auto result = qel_testkit::call_test(module, kCallCurve);
  ASSERT_FALSE(result.has_value());
  // The dispatch's report: the address and dispatcher 5.
  ASSERT_FALSE(imports.calls().empty());
  EXPECT_EQ(imports.calls().back().name, "bad_call");
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{kRise, 5}));
}

// The rise darkens a rectangle level by level, uploading only when the level moves, and its
// end puts the saved pixels back.
TEST_F(ObjectEffects, ADarkenRisesThenStopsAndRestoresThePixels) {
  const Box box{64, 32, 16, 4};
  const auto original = pattern(64, 7);
  load_vram(box, original);
  start(kAnimA, {.mode = 0,
                 .flags = 0x700 | 0x01 | 0x20,
                 .a = {64, 32, 0},
                 .box = box,
                 .speed = 4,
                 .divisor = 4});
  EXPECT_EQ(half(kAnimA + kFrame), 0xFFFF);
  EXPECT_EQ(word(kAnimA + kPixels2), 0u) << "no second source in mode 0";
  // The record holds a pointer to a copy of the pixels, taken at the start. Later levels are
  // worked out from that copy.
  EXPECT_EQ(values(word(kAnimA + kPixels), 64), original);
  for (s32 level = 1; level <= 32; level++) {
    step(kAnimA);
    ASSERT_EQ(half(kAnimA + kFrame), level);
    std::vector<u16> want;
    // The model starts from the original each time and not from the level before, so rounding
    // losses must not add up from step to step.
    for (const u16 p : original) want.push_back(darkened(p, level));
    ASSERT_EQ(vram(box), want) << "level " << level;
  }
  // 132 / 4 is 33, past the limit, so the curve returns -1 and the animation stops itself without
  // a call to kStopImageAnim.
  step(kAnimA);  // the clock at 132
  EXPECT_EQ(half(kAnimA + kActive), 0);
  EXPECT_EQ(vram(box), original);
  EXPECT_EQ(word(kAnimA + kPixels), 0u);
  EXPECT_EQ(word(kAnimA + kWorkBuf), 0u);
}

TEST_F(ObjectEffects, AStepAtTheSameLevelUploadsNothing) {
  const Box box{0, 100, 4, 2};
  const auto original = pattern(8, 3);
  load_vram(box, original);
  start(kAnimA,
        {.mode = 0, .flags = 0x500 | 0x01, .a = {0, 100, 0}, .box = box, .speed = 1, .divisor = 4});
  step(kAnimA);  // level 0: pixel 0x0001 stays 0x0001, the rest to 1 or 0
  std::vector<u16> want;
  for (const u16 p : original) want.push_back(darkened(p, 0));
  EXPECT_EQ(vram(box), want);
  EXPECT_EQ(want[0], 0x0001);
  const auto other = pattern(8, 99);
  // Other pixels are put on the screen behind the animation's back. An upload by either of the
  // next two steps would overwrite them, so finding them intact shows that nothing was sent.
  load_vram(box, other);
  step(kAnimA);
  step(kAnimA);
  EXPECT_EQ(vram(box), other) << "still level 0";
  step(kAnimA);  // the clock at 4: level 1
  want.clear();
  for (const u16 p : original) want.push_back(darkened(p, 1));
  EXPECT_EQ(vram(box), want);
  // The stop writes back the pixels saved at the start, even though the screen held something else
  // in between.
  call(kStopImageAnim, {kAnimA});
  EXPECT_EQ(vram(box), original);
}

TEST_F(ObjectEffects, ACrossFadeFromAConstantToTheSavedPixels) {
  // An odd width is rounded up to even.
  const Box asked{200, 40, 7, 3}, box{200, 40, 8, 3};
  const auto original = pattern(24, 11);
  load_vram(box, original);
  // The three values of `b` become one colour, first value in the lowest five bits: 31 + 10 * 1024
  // is 0x281F.
  const u16 constant = static_cast<u16>(31 | 0 << 5 | 10 << 10);
  // Base 32 falling by 8 a step gives 24, 16, 8 and 0, then -8, which ends it. The level is the
  // weight of the saved pixels, so at 0 the constant alone is shown.
  start(kAnimA, {.mode = 1,
                 .flags = 0x700 | 0x01 | 0x20,
                 .a = {200, 40, 0},
                 .b = {31, 0, 10},
                 .box = asked,
                 .speed = 8,
                 .divisor = 1,
                 .base = 32,
                 .curve = kFall});
  EXPECT_EQ(shalf(kAnimA + kRectAt + 4), 8);
  EXPECT_EQ(shalf(kAnimA + kSize), 24);
  EXPECT_EQ(values(word(kAnimA + kPixels2), 24), std::vector<u16>(24, constant));
  for (const s32 level : {24, 16, 8, 0}) {
    step(kAnimA);
    std::vector<u16> want;
    for (const u16 p : original) want.push_back(faded(p, constant, level));
    ASSERT_EQ(vram(box), want) << "level " << level;
  }
  step(kAnimA);  // below 0: the end
  EXPECT_EQ(half(kAnimA + kActive), 0);
  EXPECT_EQ(vram(box), original);
}

// A's darkened result feeds the part of B's saved pixels under B; B darkens that in turn.
TEST_F(ObjectEffects, AChainedPairFeedsTheIntersection) {
  // The boxes overlap in columns 70 to 75 and rows 202 to 203, 12 pixels. The first of them is
  // index 0 in B's pixels, 30 in A's and 38 in `original`.
  const Box a{64, 200, 12, 4}, b{70, 202, 10, 4}, both{64, 200, 16, 6};
  const auto original = pattern(16 * 6, 5);
  load_vram(both, original);
  const auto at = [&](s32 x, s32 y) {
    return original[static_cast<u32>((y - both.y) * both.w + (x - both.x))];
  };
  // B is started before A because A's target is B's record, and A's steps write into the pixels
  // which that record points to.
  start(kAnimB, {.mode = 0,
                 .flags = 0x500 | 0x01,
                 .a = {b.x, b.y, 0},
                 .box = b,
                 .speed = 1,
                 .divisor = 1,
                 .base = 20,
                 .curve = kFallClamped});
  start(kAnimA, {.target = kAnimB,
                 .mode = 0,
                 .flags = 0x500 | 0x01,
                 .a = {a.x, a.y, 0},
                 .box = a,
                 .speed = 4,
                 .divisor = 4});
  // B's saved pixels, as the model follows them.
  std::vector<u16> b_pixels;
  for (s32 y = b.y; y < b.y + b.h; y++)
    for (s32 x = b.x; x < b.x + b.w; x++) b_pixels.push_back(at(x, y));
  for (s32 f = 1; f <= 12; f++) {
    // Cleared by hand so that the check below proves this very step of A marked B as changed.
    set_byte(kAnimB + kDirty, 0);
    step(kAnimA);
    // A rises by one level a step while B falls from 32, reaching its floor of 20 just at the last
    // step, f = 12. B's level moves in each round, so B has something new to upload each time.
    const s32 la = f, lb = std::max(20, 32 - f);
    // Only the overlap is replaced, and from the original pixels at A's current level. The rest of
    // b_pixels keeps what B saved at its start.
    for (s32 y = b.y; y < std::min(a.y + a.h, b.y + b.h); y++)
      for (s32 x = b.x; x < std::min(a.x + a.w, b.x + b.w); x++)
        b_pixels[static_cast<u32>((y - b.y) * b.w + (x - b.x))] = darkened(at(x, y), la);
    ASSERT_EQ(byte(kAnimB + kDirty), 1);
    ASSERT_EQ(values(word(kAnimB + kPixels), 40), b_pixels) << f;
    step(kAnimB);
    std::vector<u16> want;
    for (s32 y = both.y; y < both.y + both.h; y++)
      for (s32 x = both.x; x < both.x + both.w; x++) {
        const bool in_b = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
        want.push_back(in_b ? darkened(b_pixels[static_cast<u32>((y - b.y) * b.w + (x - b.x))], lb)
                            : at(x, y));
      }
    ASSERT_EQ(vram(both), want) << "frame " << f << ": A itself uploads nothing";
  }
  // B's saved pixels hold A's darkened values in the overlap, so A's untouched copy has to be the
  // one put back last.
  call(kStopImageAnim, {kAnimB});
  call(kStopImageAnim, {kAnimA});
  EXPECT_EQ(vram(both), original);
}

TEST_F(ObjectEffects, ColourMatrixValuesScaleAndCrossFade) {
  // Nine rows of three values: row r, column k holds 100 r - 40 k - 200.
  const auto matrix_value = [](s32 r, s32 k) { return static_cast<s16>(100 * r - 40 * k - 200); };
  const auto reset = [&] {
    for (s32 r = 0; r < 9; r++)
      for (s32 k = 0; k < 3; k++)
        set_half(kMatrix + 6 * r + 2 * k, static_cast<u16>(matrix_value(r, k)));
  };
  reset();
  // Mode 4 over columns 1-2 of rows 2-4, copied from the block at column 0, row 5; level 12.
  start(kAnimA, {.mode = 4,
                 .flags = 0x700 | 0x01,
                 .colors = kMatrix,
                 .a = {0, 5, 0},
                 .box = {1, 2, 2, 3},
                 .speed = 1,
                 .divisor = 1000,
                 .base = 12});
  EXPECT_EQ(word(kAnimA + kWorkBuf), 0u) << "no work buffer for the matrix";
  EXPECT_EQ(word(kAnimA + kPixels2), 0u);
  step(kAnimA);
  for (s32 r = 0; r < 3; r++)
    for (s32 k = 0; k < 2; k++) {
      // For the first target, 12 * 300 / 32 is 112.5 and is stored as 112.
      const s32 want = 12 * matrix_value(5 + r, k) / 32;
      EXPECT_EQ(shalf(kMatrix + 6 * (2 + r) + 2 * (1 + k)), want) << r << "," << k;
    }
  EXPECT_EQ(shalf(kMatrix), matrix_value(0, 0)) << "outside the block";
  call(kStopImageAnim, {kAnimA});
  EXPECT_EQ(shalf(kMatrix + 6 * 2 + 2), 12 * matrix_value(5, 0) / 32)
      << "the matrix is not restored";
  // The stop left the scaled values in rows 2 to 4, and the next animation reads rows 3 to 6, so
  // the matrix must be filled again first.
  reset();
  // Mode 5 from the block itself toward the constants 10, 20, 30 by row; level 8.
  start(kAnimA, {.mode = 5,
                 .flags = 0x600 | 0x01 | 0x20,
                 .colors = kMatrix,
                 .a = {0, 3, 0},
                 .b = {10, 20, 30},
                 .box = {0, 3, 3, 4},
                 .speed = 1,
                 .divisor = 1000,
                 .base = 8});
  step(kAnimA);
  for (s32 r = 0; r < 4; r++)
    for (s32 k = 0; k < 3; k++) {
      // The constant goes by row modulo 3: rows 3, 4 and 5 take 10, 20 and 30, and row 6 takes 10
      // again.
      const s32 q = (r + 3) % 3 == 0 ? 10 : ((r + 3) % 3 == 1 ? 20 : 30);
      // The differences are all positive here, so rounding down and rounding towards zero agree.
      // Row 3, column 2 gives 10 + (20 - 10) * 8 / 32, which is 12.
      const s32 want = q + (matrix_value(3 + r, k) - q) * 8 / 32;
      EXPECT_EQ(shalf(kMatrix + 6 * (3 + r) + 2 * k), want) << r << "," << k;
    }
}

TEST_F(ObjectEffects, StartsWithoutBuffersOrOfTheWholeSide) {
  // Mode 2: active, nothing allocated; a second start leaves it; the stop only clears `active`.
  start(kAnimA, {.mode = 2, .flags = 0x700 | 0x11, .box = {0, 0, 4, 4}});
  EXPECT_EQ(half(kAnimA + kActive), 1);
  EXPECT_EQ(word(kAnimA + kPixels) | word(kAnimA + kPixels2) | word(kAnimA + kWorkBuf), 0u);
  start(kAnimA, {.mode = 0, .flags = 0x700, .box = {0, 0, 4, 4}});
  EXPECT_EQ(word(kAnimA + kPixels), 0u) << "an active record is left alone";
  step(kAnimA);
  EXPECT_EQ(half(kAnimA + kFrame), 1) << "the clock and the level still move";
  call(kStopImageAnim, {kAnimA});
  EXPECT_EQ(half(kAnimA + kActive), 0);

  // Width and height 0: the whole 256 x 256, every value darkened and uploaded.
  const Box side{0, 256, 256, 256};
  // Only the first and last rows are filled, because only the first and last pixels are checked.
  load_vram({0, 256, 256, 1}, std::vector<u16>(256, 0x7FFF));
  load_vram({0, 511, 256, 1}, std::vector<u16>(256, 0x7FFF));
  start(kAnimA, {.mode = 0,
                 .flags = 0x500 | 0x01,
                 .a = {0, 256, 0},
                 .box = {0, 256, 0, 0},
                 .divisor = 1,
                 .base = 16});
  EXPECT_EQ(shalf(kAnimA + kRectAt + 4), 256);
  EXPECT_EQ(shalf(kAnimA + kRectAt + 6), 256);
  step(kAnimA);
  const auto v = vram(side);
  EXPECT_EQ(v.front(), darkened(0x7FFF, 17));
  // 256 * 256 is 65536, one more than 16 bits can count, so the last pixel shows that the size was
  // not cut to a halfword. Level 17 is base 16 plus clock 1, and each channel becomes 31 * 17 / 32
  // = 16.
  EXPECT_EQ(v.back(), darkened(0x7FFF, 17)) << "the last value of the whole side";
  call(kStopImageAnim, {kAnimA});
  EXPECT_EQ(vram(side).back(), 0x7FFF);
}

// The effect sprite pool.
constexpr u32 kPool = kStaging + 0x500;  // SpritePool
constexpr u32 kOt = kStaging + 0x600;    // 64 entries
constexpr u32 kView = kStaging + 0x800;  // MATRIX
// Four corners of 8 bytes open the record, each with x, y, z and a spare halfword. The spare ones
// of corners 1, 2 and 3 hold the projection flag at 14, the age at 22 and the lifetime at 30. Two
// packets of 40 bytes from offset 44 fill it to 124.
constexpr u32 kSpriteBytes = 124, kAge = 22, kLifetime = 30, kColor = 32, kFade = 38, kPackets = 44;
constexpr u32 kPacketBytes = 40, kOtEnd = 0x00FFFFFF;

class EffectSprites : public ObjectEffects {
 protected:
  void make_pool(s16 count) {
    // One record more than the count is allocated: the last is the spare for a full pool, and the
    // loop below has to set it up as well.
    const u32 records = call(kHeapAlloc, {kSpriteBytes * static_cast<u32>(count + 1)});
    set(kPool, records);
    set_half(kPool + 4, static_cast<u16>(count));
    set_half(kPool + 6, 0);
    for (s32 k = 0; k <= count; k++) {
      const u32 r = record(k);
      for (u32 i = 0; i < kSpriteBytes; i += 4) set(r + i, 0);
      // An age of -1 marks a free record.
      set_half(r + kAge, 0xFFFF);
      // One packet for each display buffer: a tag giving a length of nine words, then the code of
      // a textured four-point polygon in the top byte of the colour word.
      for (u32 b = 0; b < 2; b++) {
        set(r + kPackets + kPacketBytes * b, 0x09000000);
        set(r + kPackets + kPacketBytes * b + 4, 0x2C000000);
      }
    }
    // Each entry begins as an empty list, so the first packet linked into it takes over the end
    // marker.
    for (u32 i = 0; i < 64; i++) set(kOt + 4 * i, kOtEnd);
  }
  u32 record(s32 k) const { return word(kPool) + kSpriteBytes * static_cast<u32>(k); }
  u32 packet(s32 k, u32 buffer) const { return record(k) + kPackets + kPacketBytes * buffer; }
  s16 next() const { return shalf(kPool + 6); }
  // Colours are stored times 64: 0x3FC0 is 255 and 0x2000 is 128, and a fade of 0x100 takes off 4
  // for each unit of the step. The pool's next index is not touched.
  void live(s32 k, s16 age, s16 lifetime, u16 color = 0x3FC0, s16 fade = 0, s16 projected = 0) {
    const u32 r = record(k);
    set_half(r + kAge, static_cast<u16>(age));
    set_half(r + kLifetime, static_cast<u16>(lifetime));
    set_half(r + 14, static_cast<u16>(projected));
    for (u32 c = 0; c < 3; c++) {
      set_half(r + kColor + 2 * c, color);
      set_half(r + kFade + 2 * c, static_cast<u16>(fade));
    }
  }
  // Writes three halfwords only, since the fourth of a corner may belong to the age, lifetime or
  // projection flag.
  void corner(s32 k, u32 c, s16 x, s16 y, s16 z) {
    set_half(record(k) + 8 * c, static_cast<u16>(x));
    set_half(record(k) + 8 * c + 2, static_cast<u16>(y));
    set_half(record(k) + 8 * c + 4, static_cast<u16>(z));
  }
  void draw(s32 step, u32 buffer = 0) {
    call(kDrawSpritePool, {kPool, kView, w(step), kOt, buffer});
  }
  void identity_view() {
    for (u32 i = 0; i < 32; i += 4) set(kView + i, 0);
    // The diagonal of a 3 x 3 matrix of halfwords lies 8 bytes apart, and 4096 stands for 1.
    for (u32 d = 0; d < 3; d++) set_half(kView + 8 * d, 4096);
  }
};

TEST_F(EffectSprites, AFullPoolHandsOutTheSpareRecord) {
  make_pool(2);
  const u32 a = call(kAllocEffectSprite, {kPool, 1}), b = call(kAllocEffectSprite, {kPool, 0});
  EXPECT_EQ(a, record(0));
  EXPECT_EQ(b, record(1));
  EXPECT_EQ(byte(packet(0, 0) + 7) & 2, 2) << "semi-transparent, both packets";
  EXPECT_EQ(byte(packet(0, 1) + 7) & 2, 2);
  EXPECT_EQ(byte(packet(1, 0) + 7) & 2, 0);
  live(0, 0, 10);
  live(1, 0, 10);
  EXPECT_EQ(next(), 2);
  EXPECT_EQ(call(kAllocEffectSprite, {kPool, 1}), record(2)) << "the spare";
  EXPECT_EQ(next(), 2);
  // The call asked for semi-transparency, yet the bit stays clear, so the spare's packets were not
  // written.
  EXPECT_EQ(byte(packet(2, 0) + 7) & 2, 0) << "the spare is handed out as it is";
  // Record 0 ends: next comes down to it and the next allocation takes it.
  live(0, 10, 10);
  identity_view();
  draw(1);
  EXPECT_EQ(shalf(record(0) + kAge), -1);
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(call(kAllocEffectSprite, {kPool, 0}), record(0));
  // The index goes from 0 straight to 2 because record 1 is still live, at age 1 of 10.
  EXPECT_EQ(next(), 2);
  // Freeing the pool gives the block back.
  call(kFreeSpritePool, {kPool});
  EXPECT_EQ(word(kPool), 0u);
  EXPECT_EQ(half(kPool + 4), 0);
}

TEST_F(EffectSprites, RecordsAgeFadeAndEndOnTheScreen) {
  make_pool(3);
  identity_view();
  // Lifetime 4 at step 2: drawn at ages 0 and 2, freed at the third draw.
  live(1, 0, 4, 0x3FC0, 0x100);
  // The depths are deliberately wild. A record without the projection flag has its x and y copied
  // straight into the packet, and z must influence neither the position nor the list entry.
  corner(1, 0, 10, 20, 5000);
  corner(1, 1, 30, 20, -5000);
  corner(1, 2, 10, 40, 0);
  corner(1, 3, 30, 40, 77);
  std::vector<u8> reds;
  for (u32 f = 0; f < 3; f++) {
    // Emptied for each frame, so that the entry can hold nothing but this frame's packet, and
    // nothing at all in the frame where the record ends.
    for (u32 i = 0; i < 64; i++) set(kOt + 4 * i, kOtEnd);
    draw(2, f & 1);
    if (shalf(record(1) + kAge) == -1) break;
    const u32 p = packet(1, f & 1);
    reds.push_back(byte(p + 4));
    EXPECT_EQ(word(kOt) & 0xFFFFFF, p & 0xFFFFFF) << "the first entry, whatever the depths";
    EXPECT_EQ(word(p) & 0xFFFFFF, kOtEnd);
    EXPECT_EQ(shalf(p + 8), 10);
    EXPECT_EQ(shalf(p + 10), 20);
    EXPECT_EQ(shalf(p + 16), 30);
    EXPECT_EQ(shalf(p + 24), 10);
    EXPECT_EQ(shalf(p + 34), 40);
  }
  // Two units at 4 each take 8 off: 0x3FC0 - 0x200 is 0x3DC0, and that divided by 64 is 247.
  EXPECT_EQ(reds, (std::vector<u8>{255, 247}));
  EXPECT_EQ(shalf(record(1) + kAge), -1);
  EXPECT_EQ(word(kOt), kOtEnd) << "nothing linked when it ends";
  // Step 1: 255, 251, 247, ...
  live(2, 0, 100, 0x3FC0, 0x100);
  reds.clear();
  for (u32 f = 0; f < 4; f++) {
    draw(1);
    reds.push_back(byte(packet(2, 0) + 4));
  }
  EXPECT_EQ(reds, (std::vector<u8>{255, 251, 247, 243}));
}

TEST_F(EffectSprites, ProjectedRecordsMatchTheCoprocessorsReference) {
  make_pool(2);
  call(kInitGeom);
  call(kSetGeomOffset, {160, 120});
  call(kSetGeomScreen, {300});
  set(game_globals::field_model_ot_depth_shift, 4);  // the depth shift
  // A view turned a little about y, pushed back along z.
  const s16 m[9] = {4000, 0, -880, 0, 4096, 0, 880, 0, 4000};
  for (u32 i = 0; i < 9; i++) set_half(kView + 2 * i, static_cast<u16>(m[i]));
  set(kView + 20, w(-30));
  set(kView + 24, w(15));
  set(kView + 28, w(1200));
  live(0, 0, 10, 0x2000, 0, 1);
  const s16 corners[4][3] = {{-50, -40, 100}, {60, -40, 80}, {-50, 30, 120}, {60, 30, 90}};
  for (u32 c = 0; c < 4; c++) corner(0, c, corners[c][0], corners[c][1], corners[c][2]);
  draw(1, 1);
  HostGte host;
  // Copied after the draw, so the reference works with the same view, offset and screen distance
  // as the code under test.
  for (u32 r = 0; r < 32; r++) host.set_control(r, word(kGteControl + 4 * r));
  for (u32 c = 0; c < 3; c++) host.set_v(c, corners[c][0], corners[c][1], corners[c][2]);
  host.run(0x00080030);  // three vertices
  // Results go through a queue whose newest screen position is register 14. These three and the
  // depth must be read before the fourth corner is run, as that shifts them along.
  const u32 xy[3] = {host.st.regs[12], host.st.regs[13], host.st.regs[14]};
  const u32 depth = host.st.regs[19];
  host.set_v(0, corners[3][0], corners[3][1], corners[3][2]);
  host.run(0x00080001);  // one
  const u32 p = packet(0, 1);
  EXPECT_EQ(word(p + 8), xy[0]);
  EXPECT_EQ(word(p + 16), xy[1]);
  EXPECT_EQ(word(p + 24), xy[2]);
  EXPECT_EQ(word(p + 32), host.st.regs[14]);
  EXPECT_EQ(byte(p + 4), 0x80);
  // The depth of the third corner picks the entry: a quarter of it, shifted down by the 4 set
  // above. Here it works out at 1306, then 326, then entry 20.
  const u32 index = ((depth & 0xFFFF) >> 2) >> 4;
  ASSERT_LT(index, 64u);
  EXPECT_EQ(word(kOt + 4 * index) & 0xFFFFFF, p & 0xFFFFFF) << index;
  EXPECT_EQ(word(packet(0, 0) + 8), 0u) << "the other buffer's packet is untouched";
}

TEST_F(EffectSprites, TheOwnersEffectSpritesAreFoundByTag) {
  // Tasks at the staging area: the owner's (its serial 0x345), three effect sprites of it, one
  // of another serial and one not linked as an effect.
  constexpr u32 kTasks = kStaging + 0x1000, kSprites = kStaging + 0x1400,
                kMainList = game_globals::task_main_list;
  constexpr u32 kTaskBytes = 28, kSpriteRecord = 180;
  const auto task = [&](u32 k) { return kTasks + kTaskBytes * k; };
  const auto sprite = [&](u32 k) { return kSprites + kSpriteRecord * k; };
  for (u32 i = 0; i < 6 * kTaskBytes; i += 4) set(kTasks + i, 0);
  for (u32 i = 0; i < 6 * kSpriteRecord; i += 4) set(kSprites + i, 0);
  set(task(0) + 16, 0x345);
  set(sprite(0) + 108, task(0));
  // Members 1, 2 and 5 belong to the owner. Member 3 lacks the 0x20000000 bit in its link, and
  // member 4 has another serial, so neither may be found or destroyed.
  struct Member {
    u32 link;
    u32 image;
    u8 tag;
  } members[] = {{0x20000345, game_globals::sprite_shared_source, 5},
                 {0x20000345, game_globals::sprite_shared_source, 9},
                 {0x00000345, game_globals::sprite_shared_source, 9},
                 {0x20000346, game_globals::sprite_shared_source, 9},
                 {0x20000345, game_globals::sprite_shared_source, 9}};
  // The owner, task 0, stays out of the list. Tasks 1 to 5 are chained in order, which decides who
  // is found first.
  for (u32 k = 1; k <= 5; k++) {
    const Member& m = members[k - 1];
    set(task(k) + 0, task(0));
    set(task(k) + 4, sprite(k));
    set(task(k) + 20, m.link);
    set(task(k) + 24, k < 5 ? task(k + 1) : 0);
    set(sprite(k) + 36, m.image);
    set(sprite(k) + 172, static_cast<u32>(m.tag) << 24);
  }
  set(kMainList, task(1));
  EXPECT_EQ(call(kFindEffectSprites, {sprite(0), 9, 0}), sprite(2)) << "the first with the tag";
  EXPECT_EQ(call(kFindEffectSprites, {sprite(0), 5, 0}), sprite(1));
  EXPECT_EQ(call(kFindEffectSprites, {sprite(0), 7, 0}), 0u);
  set(sprite(2) + 36, game_globals::sprite_shared_source + 4);
  EXPECT_EQ(call(kFindEffectSprites, {sprite(0), 9, 0}), sprite(5)) << "another image is no effect";
  set(sprite(2) + 36, game_globals::sprite_shared_source);
  // Destroying: each sprite's own task (its `block`) unlinks itself from the main list.
  constexpr u32 kUnlinkMainNode = 0x8001CD94;
  // Now each sprite points to its own task, whose function at offset 12 is run on destruction and
  // takes it off the list.
  for (u32 k = 1; k <= 5; k++) {
    set(sprite(k) + 108, task(k));
    set(task(k) + 12, kUnlinkMainNode);
  }
  const auto listed = [&] {
    std::vector<u32> out;
    // The limit of eight keeps a damaged, circular list from hanging the test.
    for (u32 t = word(kMainList); t != 0 && out.size() < 8; t = word(t + 24)) out.push_back(t);
    return out;
  };
  EXPECT_EQ(call(kFindEffectSprites, {sprite(0), 5, 1}), 0u);
  EXPECT_EQ(listed(), (std::vector<u32>{task(2), task(3), task(4), task(5)})) << "the tag's one";
  // Third argument 2 ignores the tag but still respects the owner, so tasks 3 and 4 remain. With 1
  // only the matching tag goes, and both return 0.
  EXPECT_EQ(call(kFindEffectSprites, {sprite(0), 77, 2}), 0u);
  EXPECT_EQ(listed(), (std::vector<u32>{task(3), task(4)})) << "every one whatever its tag";
  set(kMainList, 0);
  EXPECT_EQ(call(kFindEffectSprites, {sprite(0), 5, 0}), 0u);
}

// Colour fades and the light.
constexpr u32 kObject = kStaging + 0x900;
constexpr u32 kLight = game_globals::battle_light_slots, kColours = kStaging + 0xB00;

TEST_F(ObjectEffects, ColourFadesStartStopped) {
  for (u32 i = 0; i < 284; i += 4) set(kObject + i, 0);
  set(kObject + 272, 0xABCD0000);
  call(kAllocColorFades, {kObject});
  EXPECT_EQ(word(kObject + 272), 0xABCD0000u) << "a count of 0 allocates nothing";
  set_byte(kObject + 268, 3);
  call(kHeapQuiet, {0});
  // Asks where a block of 336 bytes, three fades of 112, would go. It must come right before the
  // allocation, whose address then shows that the size was the same.
  const u32 probe = heap_free_probe(336);
  call(kAllocColorFades, {kObject});
  const u32 block = word(kObject + 272);
  EXPECT_EQ(block, probe);
  for (u32 k = 0; k < 3; k++) {
    EXPECT_EQ(shalf(block + 112 * k), -1);
    EXPECT_EQ(word(block + 112 * k + 8), 0u);
  }
  set_half(block + 112, 17);
  call(kStopColorFade, {block + 112});
  EXPECT_EQ(shalf(block + 112), -1);
}

TEST_F(ObjectEffects, TheStageLight) {
  // The expected values follow base + (source - base) * amount / 32. An inactive slot's base is
  // the light times 8. An active one adds the source, its half or its quarter in modes 0 to 2, and
  // uses the grey average in mode 3 and black in mode 4. For mode 3 the grey is 60, so 30 becomes
  // 60 - 15 = 45.
  struct Case {
    u8 active, mode, amount;
    std::int8_t r, g, b;
    u8 src[3];
    u8 out[3];
  } cases[] = {
      {0, 0, 32, 0, 0, 0, {17, 200, 255}, {17, 200, 255}},  // unlit
      {0, 0, 0, 10, 0, 0, {17, 200, 255}, {80, 0, 0}},      // pure light base
      {1, 3, 16, 0, 0, 0, {30, 60, 90}, {45, 60, 75}},      // the grey average, half kept
      {0, 0, 0, -5, 0, 0, {17, 200, 255}, {0, 0, 0}},       // clamped at 0
      {1, 4, 16, 10, 10, 10, {30, 60, 91}, {15, 30, 45}},   // black base, halved
      {1, 0, 0, 20, 0, 0, {200, 60, 90}, {255, 60, 90}},    // added, clamped at 255
      {1, 1, 0, 0, 0, 0, {201, 61, 91}, {100, 30, 45}},     // half
      {1, 2, 0, 0, 0, 0, {201, 61, 91}, {50, 15, 22}},      // a quarter
      {1, 9, 0, 1, 2, 3, {201, 61, 91}, {8, 16, 24}},       // another mode adds nothing
  };
  for (const auto& c : cases) {
    const u32 slot = 2;
    const u32 l = kLight + 6 * slot;
    set_byte(l, c.active);
    set_byte(l + 1, c.mode);
    set_byte(l + 2, c.amount);
    set_byte(l + 3, static_cast<u8>(c.r));
    set_byte(l + 4, static_cast<u8>(c.g));
    set_byte(l + 5, static_cast<u8>(c.b));
    for (u32 k = 0; k < 3; k++) {
      set_byte(kColours + k, c.src[k]);
      // The destination is filled beforehand so that a result which was never written shows up.
      set_byte(kColours + 8 + k, 0x11);
    }
    call(kApplyLight, {kColours + 8, slot, kColours});
    EXPECT_EQ(bytes(kColours + 8, 3), std::vector<u8>(c.out, c.out + 3))
        << int(c.mode) << " " << int(c.amount);
    EXPECT_EQ(bytes(kColours, 3), std::vector<u8>(c.out, c.out + 3)) << "the source is lit too";
  }
  // A slot past the four changes nothing.
  set_byte(kColours, 1);
  // Slots run from 0 to 3, so 4 is the first index out of range.
  call(kApplyLight, {kColours + 8, 4, kColours});
  EXPECT_EQ(byte(kColours), 1);
}

}  // namespace
}  // namespace battle_objects_effects_test
}  // namespace battle_objects_test
