// The stage lights: the rebuild's trigger, the image's tint and darkening by slot, and the
// colours every active slot lights, against a host model written from the rules over the
// coprocessor's host reference.
#include <gtest/gtest.h>

#include <random>

#include "battle_stage_world.h"

namespace battle_stage_test {
namespace {

using Slots = std::array<kit::LightSlotSpec, 4>;

// The host model of the rules.
struct LightModel {
  // Keeps its registers between pixels, so after a run it holds what the last non-zero pixel left,
  // which the random test compares with the module.
  HostGte gte;

  static s32 clamp31(s32 v) { return v < 0 ? 0 : (v > 31 ? 31 : v); }
  // Splits the pixel into 5-bit channels, works out a target colour from the mode's base plus the
  // offsets, and has the coprocessor scale the way from target back to pixel by the level. Level 0
  // gives the target itself. Callers pass only modes 0 to 3.
  u16 tint(u16 p, const kit::LightSlotSpec& l) {
    // Leaves before bit 15 is set and before the coprocessor runs, so a zero pixel stays zero and
    // does not disturb the registers.
    if (p == 0) return 0;
    const s32 c[3] = {p & 31, p >> 5 & 31, p >> 10 & 31};
    s32 base[3];
    for (u32 k = 0; k < 3; k++) {
      base[k] = l.mode == 0   ? c[k]
                : l.mode == 1 ? c[k] >> 1
                : l.mode == 2 ? c[k] >> 2
                              : (c[0] + c[1] + c[2]) / 3;
    }
    const s32 off[3] = {l.red, l.green, l.blue};
    s32 t[3];
    for (u32 k = 0; k < 3; k++) t[k] = clamp31(base[k] + off[k]);
    // Levels above 32 count as 32 here: 40 gives 32 * 128 = 4096, the same as 32 does.
    gte.st.regs[8] = static_cast<u32>(std::min<s32>(l.level, 32) * 128);
    // Green and blue differences are scaled by 32 and 1024 so that the results already stand in
    // their channels' bit positions. The masks below then drop the fraction bits under each field.
    gte.set_ir(c[0] - t[0], (c[1] - t[1]) * 32, (c[2] - t[2]) * 1024);
    gte.run(0x4B98003D);
    return static_cast<u16>(0x8000 | (t[0] + (gte.d(9) & 0x1F)) |
                            (t[1] * 32 + (gte.d(10) & 0x3E0)) |
                            (t[2] * 1024 + (gte.d(11) & 0x7C00)));
  }
  // A colour lit by a slot: toward offset x 8 plus the mode's base, keeping level of 32.
  static void light(kit::Rgb& c, const kit::LightSlotSpec& l) {
    // Taken before the loop, because the loop overwrites the channels one by one and a later
    // average would mix lit and unlit values.
    const s32 grey = (c[0] + c[1] + c[2]) / 3;
    // Offsets are in 5-bit steps while these colours have 8 bits a channel, hence the factor 8.
    const s32 off[3] = {l.red * 8, l.green * 8, l.blue * 8};
    for (u32 k = 0; k < 3; k++) {
      s32 t = off[k];
      if (l.active) {
        if (l.mode == 0) t += c[k];
        if (l.mode == 1) t += c[k] >> 1;
        if (l.mode == 2) t += c[k] >> 2;
        if (l.mode == 3) t += grey;
        // Mode 4 throws away the offsets as well, so the target is plain black. A mode above 4
        // keeps the offsets but gets no base.
        if (l.mode == 4) t = 0;
      }
      // With target 0 and level 14, channel 200 becomes 200 * 14 / 32 = 87. Unlike the pixel tint,
      // the level is not capped: 40 pushes the channel past its old value, away from the target,
      // and the clamp below catches what leaves 0 to 255.
      const s32 v = t + (c[k] - t) * l.level / 32;
      c[k] = static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
};

class StageLightsTest : public ::testing::Test, public StageWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(start()) << trap; }
  // A failed assertion here ends only this helper, and the calling test runs on with the failure
  // recorded.
  void lights() { ASSERT_TRUE(run(kApplyLights).has_value()) << trap; }

  // Every colour destination, as one list in the order of the working colours.
  std::vector<u32> destinations(bool sky, bool backdrop) const {
    std::vector<u32> d;
    // Each side gives six addresses: four band corners, the sky's fill and the backdrop's fill.
    // Eight fades and two backgrounds follow, 34 in all. An absent record gives 0 in its place, so
    // the indices still match colour_cells.
    for (u32 i = 0; i < 4; i++) {
      for (u32 k = 0; k < 4; k++) d.push_back(sky ? kSky + kit::kSkyBands + 36 * i + 4 + 8 * k : 0);
      d.push_back(sky ? kSky + kit::kSkyFills + 24 * i + 4 : 0);
      d.push_back(backdrop ? kBackdrop0 + kit::kPanoramaFills + 24 * i + 4 : 0);
    }
    for (u32 k = 0; k < 8; k++)
      d.push_back(backdrop ? kBackdrop0 + kit::kPanoramaFades + 36 * (k / 4) + 4 + 8 * (k % 4) : 0);
    d.push_back(kBackground0);
    d.push_back(kBackground1);
    return d;
  }
  // The working colour addresses in the same order.
  static std::vector<u32> colour_cells(u32 base) {
    std::vector<u32> c;
    for (u32 i = 0; i < 4; i++) {
      for (u32 k = 0; k < 6; k++) c.push_back(base + 24 * i + 4 * k);
    }
    // The eight fades and two backgrounds start at 96, right after the four sides of 24 bytes.
    for (u32 k = 0; k < 10; k++) c.push_back(base + 96 + 4 * k);
    return c;
  }
  // Reads three bytes only; the fourth byte of a colour word is left out of comparisons.
  kit::Rgb rgb(u32 a) const { return {byte(a), byte(a + 1), byte(a + 2)}; }

  // A stage of every record; the primitives' colours start at a marker.
  void make_stage(bool sky, bool backdrop, const kit::StageColorsSpec& colours) {
    // All records are written even when sky or backdrop is false; only the pointers are cleared. A
    // test can therefore check that an unlinked record still has its markers.
    put(kSaved, kit::stage_colors(colours));
    set(kColorsSaved, kSaved);
    set(kColorsWorking, kWorking);
    kit::SkySpec s;
    for (auto& band : s.bands) band.fill({1, 2, 3});
    s.fills.fill({1, 2, 3});
    put(kSky, kit::stage_sky(s));
    std::array<kit::Rgb, 4> fills;
    fills.fill({1, 2, 3});
    std::array<kit::Rgb, 8> fades;
    fades.fill({1, 2, 3});
    put(kBackdrop0, kit::stage_backdrop({fills, fades}));
    set(kSkyPointer, sky ? kSky : 0);
    set(kBackdrops, backdrop ? kBackdrop0 : 0);
    // The backgrounds get 1, 1, 1 where the primitives get 1, 2, 3, so expectations must pick the
    // marker by destination.
    for (u32 i = 0; i < 3; i++) set_byte(kBackground0 + i, 1), set_byte(kBackground1 + i, 1);
  }
  std::vector<u16> pixels2(u32 n) const {
    std::vector<u16> out(n);
    for (u32 k = 0; k < n; k++) out[k] = half(kPixels2 + 2 * k);
    return out;
  }
  u32 uploads() const {
    u32 n = 0;
    for (const Call& c : calls(kCallQueue)) {
      // Counts only uploads whose source is the rebuilt pixels, since other work may pass through
      // the same queue log.
      if (c.args[0] == kUploadWorker && c.args[4] == kPixels2) n++;
    }
    return n;
  }
};

// Gives the same scattered pixels on every run: the product wraps at 32 bits and its upper half is
// kept. Pixel 0 is zero, so each image covers the zero rule.
std::vector<u16> ramp(u32 n) {
  std::vector<u16> p(n);
  for (u32 k = 0; k < n; k++) p[k] = static_cast<u16>(k * 2654435761u >> 16);
  p[0] = 0;
  return p;
}

TEST_F(StageLightsTest, RebuildsOnlyWhenDirtyAndActive) {
  make_stage(true, true, {});
  make_image(4, 2, ramp(8));
  set_half(kImageAnim + kAnimActive, 0);
  lights();
  EXPECT_EQ(byte(kImageAnim + kAnimDirty), 1) << "dirty stays set while the image is not active";
  EXPECT_EQ(uploads(), 0u);
  EXPECT_EQ(half(kPixels2), 0xBEEF);
  set_half(kImageAnim + kAnimActive, 1);
  lights();
  EXPECT_EQ(byte(kImageAnim + kAnimDirty), 0);
  // The log was not cleared after the inactive pass, so this one upload belongs to the second
  // pass.
  EXPECT_EQ(uploads(), 1u);
  EXPECT_EQ(pixels2(8), ramp(8));
  const auto upload = calls(kCallQueue).back();
  EXPECT_EQ(upload.args[1], 320u) << "the image's rectangle goes with the upload";
  // The rectangle's second word packs width 4 in the low half and height 2 in the high half.
  EXPECT_EQ(upload.args[2], 4u | 2u << 16);
  clear_log();
  lights();
  EXPECT_EQ(uploads(), 0u) << "a clean image is not rebuilt";
}

TEST_F(StageLightsTest, NoActiveSlotRestoresTheImageAndLeavesTheColours) {
  kit::StageColorsSpec colours;
  colours.sides[0][0] = {200, 100, 50};
  make_stage(true, true, colours);
  make_image(4, 2, ramp(8));
  // The slot has a mode, a level and offsets but is inactive, so any change would show that the
  // active flag was ignored.
  set_slots({kit::LightSlotSpec{0, 1, 10, 5, 5, 5}, {}, {}, {}});
  lights();
  EXPECT_EQ(pixels2(8), ramp(8));
  EXPECT_EQ(uploads(), 1u);
  EXPECT_EQ(rgb(kSky + kit::kSkyBands + 4), (kit::Rgb{1, 2, 3})) << "only lit slots write colours";
  EXPECT_EQ(rgb(kBackground0), (kit::Rgb{1, 1, 1}));
  EXPECT_EQ(rgb(kWorking), (kit::Rgb{200, 100, 50})) << "the working colours are the saved ones";
}

TEST_F(StageLightsTest, DarkeningStartsAgainFromTheUnlitPixels) {
  kit::StageColorsSpec colours;
  colours.sides[0][0] = {200, 100, 50};
  make_stage(true, false, colours);
  const auto p = ramp(64);
  make_image(8, 8, p);
  const kit::LightSlotSpec tint{1, 0, 12, 9, -4, 20}, darken{1, 4, 14, 5, 5, 5};
  set_slots({darken, {}, {}, {}});
  lights();
  const auto darkened = pixels2(64);
  ASSERT_NE(darkened, p);
  // Level 14 toward black, rounded down: 200, 100 and 50 times 14 / 32 give 87, 43 and 21.
  EXPECT_EQ(rgb(kSky + kit::kSkyBands + 4), (kit::Rgb{87, 43, 21}))
      << "a darkening slot lights colours toward black, offsets included";
  // A tint before the darkening is lost.
  set_slots({tint, darken, {}, {}});
  // The previous pass cleared the flag, and without setting it again the new slots would not reach
  // the image.
  set_byte(kImageAnim + kAnimDirty, 1);
  lights();
  EXPECT_EQ(pixels2(64), darkened);
  // A tint after the darkening tints the darkened image.
  set_slots({darken, tint, {}, {}});
  set_byte(kImageAnim + kAnimDirty, 1);
  lights();
  LightModel m;
  // The model tints the module's own darkened pixels, so this checks the order of the slots and
  // not the darkening formula.
  for (u32 k = 0; k < 64; k++) EXPECT_EQ(half(kPixels2 + 2 * k), m.tint(darkened[k], tint)) << k;
}

TEST_F(StageLightsTest, TintEdgeCases) {
  // Level 40 tints as 32; grey at level 0 with no offsets; pixel 0 in every mode.
  struct Case {
    kit::LightSlotSpec slot;
    kit::LightSlotSpec same_as;  // a slot that must give the same pixels
  };
  make_stage(false, false, {});
  const auto p = ramp(32);
  for (u8 mode = 0; mode < 4; mode++) {
    for (const Case& c : {Case{{1, mode, 40, 3, -7, 11}, {1, mode, 32, 3, -7, 11}}}) {
      // Restores the source and marks the image for rebuilding before each of the two slots is
      // tried.
      make_image(8, 4, p);
      set_slots({c.slot, {}, {}, {}});
      lights();
      const auto first = pixels2(32);
      make_image(8, 4, p);
      set_slots({c.same_as, {}, {}, {}});
      lights();
      EXPECT_EQ(pixels2(32), first) << "mode " << int(mode);
      EXPECT_EQ(first[0], 0) << "pixel 0 stays 0 in mode " << int(mode);
    }
  }
  make_image(8, 4, p);
  set_slots({kit::LightSlotSpec{1, 3, 0, 0, 0, 0}, {}, {}, {}});
  lights();
  for (u32 k = 0; k < 32; k++) {
    if (p[k] == 0) continue;
    // At level 0 the pixel becomes its grey: channels 10, 20 and 31 sum to 61, and 61 / 3 = 20
    // goes into all three.
    const u16 g = static_cast<u16>(((p[k] & 31) + (p[k] >> 5 & 31) + (p[k] >> 10 & 31)) / 3);
    EXPECT_EQ(half(kPixels2 + 2 * k), 0x8000 | g | g << 5 | g << 10) << k;
  }
}

TEST_F(StageLightsTest, MissingDestinationsAndAnEmptyImage) {
  struct Case {
    bool sky, backdrop;
    s16 width, height;
  };
  // The sizes cover zero, a negative width and 2000 * 1000 = 2,000,000 pixels, more than the 1024
  // * 512 = 524,288 of video memory.
  for (const Case& c : {Case{false, true, 4, 2}, Case{true, false, 4, 2}, Case{true, true, 0, 5},
                        Case{true, true, -3, 5}, Case{true, true, 2000, 1000}}) {
    kit::StageColorsSpec colours;
    for (auto& side : colours.sides) side.fill({100, 150, 200});
    colours.fades.fill({100, 150, 200});
    colours.backgrounds.fill({100, 150, 200});
    make_stage(c.sky, c.backdrop, colours);
    make_image(4, 2, ramp(8));
    // Set after make_image, so only the size fields are odd while the pixel buffers keep valid
    // contents.
    set_shalf(kImageWidth, c.width);
    set_shalf(kImageHeight, c.height);
    clear_log();
    set_slots({kit::LightSlotSpec{1, 4, 16, 0, 0, 0}, {}, {}, {}});
    lights();
    // Half way to black.
    const kit::Rgb lit{50, 75, 100};
    EXPECT_EQ(rgb(kSky + kit::kSkyBands + 4), (c.sky ? lit : kit::Rgb{1, 2, 3}));
    EXPECT_EQ(rgb(kSky + kit::kSkyFills + 4), (c.sky ? lit : kit::Rgb{1, 2, 3}));
    // The last of the eight fades: second record at 36, fourth corner at 4 + 8 * 3 = 28.
    EXPECT_EQ(rgb(kBackdrop0 + kit::kPanoramaFades + 36 + 28),
              (c.backdrop ? lit : kit::Rgb{1, 2, 3}));
    EXPECT_EQ(rgb(kBackground1), lit);
    // The upload is queued even when the size stops any pixel from being rebuilt.
    EXPECT_EQ(uploads(), 1u);
    if (c.width <= 0 || c.width * c.height > 1024 * 512) {
      EXPECT_EQ(half(kPixels2), 0xBEEF) << "no pixel touched";
    }
  }
}

// The host model over random images, slots, levels, offsets and colours.
TEST_F(StageLightsTest, AgreesWithTheHostModel) {
  std::mt19937 rng(229);
  auto pick = [&](s32 lo, s32 hi) { return std::uniform_int_distribution<s32>(lo, hi)(rng); };
  constexpr u32 kTrials = 50, kWidth = 64, kHeight = 64;  // 204,800 pixels
  LightModel m;
  for (u32 trial = 0; trial < kTrials; trial++) {
    const bool sky = pick(0, 3) != 0, backdrop = pick(0, 3) != 0;
    kit::StageColorsSpec colours;
    auto any = [&] { return kit::Rgb{u8(pick(0, 255)), u8(pick(0, 255)), u8(pick(0, 255))}; };
    for (auto& side : colours.sides)
      for (auto& c : side) c = any();
    for (auto& c : colours.fades) c = any();
    for (auto& c : colours.backgrounds) c = any();
    make_stage(sky, backdrop, colours);
    std::vector<u16> p(kWidth * kHeight);
    // About one pixel in eight is forced to zero, which a uniform draw would hardly ever give.
    for (auto& px : p) px = pick(0, 7) == 0 ? 0 : u16(pick(0, 0xFFFF));
    make_image(kWidth, kHeight, p);
    Slots slots;
    for (auto& s : slots) {
      // Mode 5 is drawn on purpose: it lights the colours but leaves the pixels alone. Levels
      // reach 40 to pass the cap at 32.
      s = {u8(pick(0, 2) != 0), u8(pick(0, 5)),    u8(pick(0, 40)),
           s8(pick(-40, 40)),   s8(pick(-40, 40)), s8(pick(-40, 40))};
      if (s.mode == 4) s.active = 0;  // the darkening has its own test
    }
    set_slots(slots);
    lights();

    std::vector<u16> expected = p;
    std::vector<kit::Rgb> working;
    for (u32 a : colour_cells(kSaved)) working.push_back(rgb(a));
    std::vector<kit::Rgb> lit_destination(working.size());
    const auto dest = destinations(sky, backdrop);
    std::vector<bool> written(working.size(), false);
    // Slots apply in order, each to the result of the one before, for pixels and colours alike.
    for (const auto& s : slots) {
      if (!s.active) continue;
      if (s.mode < 4)
        for (auto& px : expected) px = m.tint(px, s);
      for (u32 k = 0; k < working.size(); k++) {
        // A colour without a destination is not lit in the model, and the checks below skip it
        // too.
        if (dest[k] == 0) continue;
        LightModel::light(working[k], s);
        written[k] = true;
      }
    }
    ASSERT_EQ(pixels2(kWidth * kHeight), expected) << "trial " << trial;
    bool tinted = false;
    // Without a tinting slot the model's registers still hold an earlier trial's values, so they
    // are compared only when this trial tinted.
    for (const auto& s : slots) tinted = tinted || (s.active && s.mode < 4);
    if (tinted) {
      // The coprocessor as the last tinted pixel leaves it.
      for (const u32 reg : {9u, 10u, 11u, 25u, 26u, 27u}) {
        EXPECT_EQ(word(kGteData + 4 * reg), m.gte.st.regs[reg])
            << "trial " << trial << " register " << reg;
      }
    }
    for (u32 k = 0; k < working.size(); k++) {
      if (dest[k] == 0) continue;
      EXPECT_EQ(rgb(colour_cells(kWorking)[k]), working[k]) << "trial " << trial << " colour " << k;
      // Indices 32 and 33 are the two backgrounds, which start from their own marker.
      const kit::Rgb marker = k >= 32 ? kit::Rgb{1, 1, 1} : kit::Rgb{1, 2, 3};
      EXPECT_EQ(rgb(dest[k]), written[k] ? working[k] : marker)
          << "trial " << trial << " destination " << k;
    }
  }
}

}  // namespace
}  // namespace battle_stage_test
