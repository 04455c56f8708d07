// Animation resources: resolving and binding, the animation header, and the animation start
// with its own and alternate resources in and out of battle.
#include "sprite_fixture.h"

namespace sprite_test {
namespace {

// Animation i's script is its number alone, so a test sees which entry was taken.
AnimationResource resource_of(std::vector<u16> headers, bool directory = false) {
  AnimationResource r;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    r.animations.push_back({headers[i], {{1}}, {static_cast<u8>(0x40 + i), 0x80}});
  }
  r.frames = {{0x01, {0x00, 0, 0}}};
  // Selects between the two kinds of frame table, which the battle texture test below tells apart.
  r.cell_directory = directory;
  return r;
}

class SpriteResources : public SpriteTest {
 protected:
  // Reads both halves at once: x is in the low 16 bits and y in the high 16.
  u32 texture_word(u32 s) const { return word(image(s) + off::kTextureX); }
  u32 b0(u32 s) const { return word(s + off::kB0); }
};

TEST_F(SpriteResources, ResolvingFillsTheImageRecordAndAsksForTheBattleModule) {
  AnimationResource a = resource_of({0});
  a.battle_module = 9;
  const auto r = place(a);
  const u32 im = kRecords;
  for (const u8 battle : {0, 1}) {
    // All three bytes are set again on each pass, so that a result left from the first pass cannot
    // satisfy the second.
    set_byte(kInBattle, battle);
    set_byte(kModuleLoaded, 1);
    set_byte(kRequestedModule, 0);
    // Positions arrive packed, y above x: 0x01000200 is x 512, y 256, and 0x01E00010 is x 16, y
    // 480.
    call(kResolveResource, {im, r.base, 0x01000200, 0x01E00010});
    EXPECT_EQ(word(im + off::kTextureX), 0x01000200u);
    EXPECT_EQ(word(im + off::kPaletteX), 0x01E00010u);
    EXPECT_EQ(word(im + off::kCells), r.frame_table);
    EXPECT_EQ(word(im + off::kPalettes), r.palettes);
    EXPECT_EQ(word(im + off::kAnimationTable), r.animation_table);
    EXPECT_EQ(byte(kModuleLoaded), 0);
    // The loaded flag is dropped in both cases, but the resource's module number is requested only
    // in battle.
    EXPECT_EQ(byte(kRequestedModule), battle ? 9 : 0);
  }
}

TEST_F(SpriteResources, BindingAResourceKeepsThePositionsAndMarksThePaletteDue) {
  const auto own = place(resource_of({0}));
  // Equal contents in a second slot, so the two resources differ only by address and the checks
  // below show which one is bound.
  const auto other = place(resource_of({0}), 1);
  const u32 s = create(own.base, 16, 480, 512, 0);
  set(s + off::kRender, 1);
  call(kBindResource, {s, 0});
  call(kBindResource, {s, own.base});
  EXPECT_EQ(word(s + off::kRender), 1u);  // neither 0 nor the bound one changes anything
  call(kBindResource, {s, other.base});
  EXPECT_EQ(word(s + off::kResourceBlock), other.base);
  EXPECT_EQ(word(image(s) + off::kCells), other.frame_table);
  EXPECT_EQ(texture_word(s), 512u);
  EXPECT_EQ(word(image(s) + off::kPaletteX), 16u | 480u << 16);
  // Bit 30 marks the palette due. It is added to the flags already there, so the drawing mode in
  // the low bits survives.
  EXPECT_EQ(word(s + off::kRender), 1u | 1u << 30);
}

TEST_F(SpriteResources, InBattleTheTexturePositionFollowsTheFrameTableAndTheAnimation) {
  const auto pixels = place(resource_of({0}));
  const auto directory = place(resource_of({0}, true), 1);
  struct Case {
    bool directory;
    s32 animation;
    u32 texture;
  };
  // The two positions share x 768 and differ only in y, 64 against 256, so it is the upper half of
  // the word that tells them apart.
  constexpr u32 kHome = 0x00400300, kFixed = 768 | 256u << 16;
  // Only a negative animation number combined with a frame table that is not a cell directory
  // moves to the fixed position. The other three combinations go back to the sequencer's home
  // position.
  for (const Case c : {Case{false, 0, kHome}, Case{false, -1, kFixed}, Case{true, 0, kHome},
                       Case{true, -1, kHome}}) {
    // Creation runs out of battle, so the sprite gets its own sequencer and the home position can
    // be set before battle mode is turned on for the start itself.
    set_byte(kInBattle, 0);
    const u32 resource = c.directory ? directory.base : pixels.base;
    const u32 s = create(resource);
    set(s + off::kResource, resource);
    set(word(s + off::kSequencer) + off::kSeqHome, kHome);
    set_byte(kInBattle, 1);
    call(kStartAnimation, {s, u(c.animation)});
    EXPECT_EQ(texture_word(s), c.texture) << c.directory << " " << c.animation;
  }
}

TEST_F(SpriteResources, StartingTakesTheEntryOfTheOwnOrTheAlternateResource) {
  const auto own = place(resource_of({0, 0, 0}));
  const auto alternate = place(resource_of({0, 0}), 1);
  const u32 s = create(own.base);
  call(kSetAlternateResource, {s, alternate.base});
  EXPECT_EQ(word(s + off::kResource), alternate.base);
  // Negative numbers count from -1 into the alternate resource: -1 is its entry 0 and -2 its entry
  // 1, while 0 and up index the sprite's own animations. The cases run on one sprite and their
  // order matters, since each one starts from the binding the last one left.
  struct Case {
    s32 animation;
    u32 bound, script, bit10;
  };
  // Bit 10 tells whether the binding before the call was the alternate one.
  for (const Case c :
       {Case{2, own.base, own.scripts[2], 0}, Case{-1, alternate.base, alternate.scripts[0], 0},
        Case{-2, alternate.base, alternate.scripts[1], 1}, Case{1, own.base, own.scripts[1], 1},
        Case{0, own.base, own.scripts[0], 0}}) {
    call(kStartAnimation, {s, u(c.animation)});
    EXPECT_EQ(word(s + off::kResourceBlock), c.bound) << c.animation;
    EXPECT_EQ(script(s), c.script) << c.animation;
    EXPECT_EQ((b0(s) >> 10) & 1, c.bit10) << c.animation;
    // The number is stored as its low byte, so -1 reads back as 0xFF and -2 as 0xFE.
    EXPECT_EQ(motion(s) >> 24, static_cast<u32>(c.animation) & 0xFF);
    EXPECT_NE(word(s + off::kFlags) & 1u << 20, 0u);
  }
  // Without an alternate resource a negative number takes the bound resource's entry.
  call(kSetAlternateResource, {s, 0});
  // -3 maps to entry 2 just as it would in an alternate resource, so the binding stays where it
  // was.
  call(kStartAnimation, {s, u(-3)});
  EXPECT_EQ(word(s + off::kResourceBlock), own.base);
  EXPECT_EQ(script(s), own.scripts[2]);
}

TEST_F(SpriteResources, ASpriteWithoutAnimationsOnlyLosesItsScript) {
  const auto own = place(resource_of({0}));
  const u32 s = create(own.base);
  set(s + off::kAnimations, 0);
  const auto before = bytes(s, 180);
  call(kStartAnimation, {s, 0});
  auto after = bytes(s, 180);
  EXPECT_EQ(word(s + off::kScript), 0u);
  // Puts the old script pointer back into the later copy, so one comparison covers the other bytes
  // of the record.
  std::copy_n(before.begin() + off::kScript, 4, after.begin() + off::kScript);
  EXPECT_EQ(after, before);
}

TEST_F(SpriteResources, TheHeaderGravityScalesWithFrameSkipGravityScaleAndDivisor) {
  struct Case {
    u16 header;
    s16 gravity_scale;
    s32 frame_skip;
    u32 divisor;
    s32 gravity;
  };
  const auto r = place(resource_of({0}));
  const u32 entry = kRecords + 0x180;
  set(entry + 2, 0);
  // Bits 2-7 of the header are a signed number, so 0x80 is -32 and 0x7C is 31. It is multiplied by
  // the gravity scale and cut to a whole number before the factor 1024, which is why 1 at scale
  // 2048 gives 0 and not 512.
  for (const Case c : {Case{0x80, 4096, 0, 256, -32768}, Case{0x04, 8192, 1, 256, 8192},
                       Case{0x04, 2048, 0, 256, 0}, Case{0x04, 4096, 0, 128, 4096},
                       Case{0x04, 4096, 0, 0, 0}, Case{0x7C, 4096, 0, 512, 7936}}) {
    set(kFrameSkip, 0);
    // Created with frame skip 0, so the skip of the case acts only on the header call under test.
    const u32 s = create(r.base);
    set_half(s + off::kGravityScale, static_cast<u16>(c.gravity_scale));
    set(kFrameSkip, u(c.frame_skip));
    set_divisor(s, c.divisor);
    set_half(entry, c.header);
    call(kApplyAnimationHeader, {s, entry});
    EXPECT_EQ(sword(s + off::kGravity), c.gravity)
        << std::hex << c.header << std::dec << " " << c.gravity_scale << " " << c.divisor;
  }
}

TEST_F(SpriteResources, TheHeaderKeepsOrResetsSpeedsAnglesScaleAndScriptState) {
  // 0x3800 sets bits 11-13 and keeps speeds, angles and scale. 0x2000 sets bit 13 alone, which
  // keeps the scale but not the rest.
  const auto r = place(resource_of({0x0000, 0x3800, 0x2000}));
  struct Case {
    s32 animation;
    bool battle;
    bool speeds_kept, angles_kept;
    s16 scale;
  };
  // The default scale of 1000 is taken only in battle and only when bit 13 is clear. Out of battle
  // the scale from creation, 4096, stays even with a header of 0.
  for (const Case c : {Case{0, false, false, false, 4096}, Case{1, false, true, true, 4096},
                       Case{0, true, false, false, 1000}, Case{2, true, false, false, 4096}}) {
    set_byte(kInBattle, 0);
    const u32 s = create(r.base);
    const u32 ren = renderer(s);
    set(kDefaultScale, 1000);
    set_byte(kInBattle, c.battle);
    // Each field is given a value other than its reset value, so a reset that skips one of them
    // shows up.
    for (u32 f : {off::kSpeedX, off::kSpeedY, off::kSpeedZ, off::kSpeed}) set(s + f, 0x1234);
    set_half(ren + off::kAngleX, 100);
    set_half(ren + off::kAngleX + 4, 300);
    set_half(ren + off::kOffset, 0x0505);
    set(word(ren + off::kEntries), 0x77777777);
    set(s + off::kFlags, 0);
    set(s + off::kFrameBits, 0xFFFFFFFF);
    set_byte(s + off::kStackTop, 3);
    set_half(s + off::kDepthBias, 9);
    const u32 q = word(s + off::kSequencer);
    set(q + off::kSeqSpeed, 5);
    set(q + off::kSeqGravity, 6);
    set_half(q + off::kSeqValue, 7);
    call(kApplyAnimationHeader, {s, r.entries[u(c.animation)]});
    for (u32 f : {off::kSpeedX, off::kSpeedY, off::kSpeedZ, off::kSpeed}) {
      EXPECT_EQ(word(s + f), c.speeds_kept ? 0x1234u : 0u) << c.animation << " " << c.battle;
    }
    EXPECT_EQ(half(ren + off::kAngleX), c.angles_kept ? 100 : 0);
    EXPECT_EQ(half(ren + off::kAngleX + 4), c.angles_kept ? 300 : 0);
    EXPECT_EQ(shalf(s + off::kScale), c.scale);
    // Not kept, the angles of 0 show in the rebuilt matrix: the scale on its diagonal.
    if (!c.angles_kept) {
      EXPECT_EQ(shalf(ren + off::kMatrix), c.scale);
    }
    EXPECT_EQ(half(ren + off::kOffset), 0);
    EXPECT_EQ(word(word(ren + off::kEntries)), 0u);
    // The script state of a start: an empty stack, one tick, no frame, state 2; bounce 0;
    // the other bits stay.
    EXPECT_EQ(stack_top(s), 16);
    EXPECT_EQ(countdown(s), 1);
    // Starting from all ones, bits 1-10, 20-21 and 22-28 must be cleared. Bit 29 stays set above
    // the cleared bit 28, which is what makes the two-bit state read 2.
    EXPECT_EQ(frame_bits(s), ~(0x3FFu << 1) & ~(0x3Fu << 22) & ~(1u << 28) & ~(3u << 20));
    EXPECT_EQ(half(s + off::kDepthBias), 0);
    EXPECT_EQ(word(q + off::kSeqSpeed), 0u);
    EXPECT_EQ(word(q + off::kSeqGravity), 0u);
    EXPECT_EQ(half(q + off::kSeqValue), 0);
    EXPECT_EQ(word(s + off::kFrameTable), r.facing_tables[u(c.animation)][0]);
  }
}

TEST_F(SpriteResources, TheHeaderKindJoinsBitFourteenToBitsEightToTen) {
  const u32 e = kRecords;
  struct Case {
    u16 header;
    u32 kind;
  };
  // Bits 8-10 give 0-7 and bit 14 adds 8, so 0x4500 is 5 + 8 = 13. 0xBFFF lacks bit 14 and stays
  // at 7, and 0x4800 shows that bit 11 is ignored.
  for (const Case c : {Case{0x0000, 0}, Case{0x0700, 7}, Case{0x4000, 8}, Case{0x4500, 13},
                       Case{0xBFFF, 7}, Case{0x4800, 8}}) {
    set_half(e, c.header);
    EXPECT_EQ(call(kGetHeaderKind, {e}), c.kind) << std::hex << c.header;
  }
  // Bit 15 alone decides: it is tested once as the only bit set and once as the only bit clear.
  set_half(e, 0x8000);
  EXPECT_EQ(call(kIsCellDirectory, {e}), 1u);
  set_half(e, 0x7FFF);
  EXPECT_EQ(call(kIsCellDirectory, {e}), 0u);
}

TEST_F(SpriteResources, TheCompletionCallbackIsStoredAsGiven) {
  const auto r = place(resource_of({0}));
  const u32 s = create(r.base);
  // No tick runs in this test, so the address is only stored and nothing is called through it.
  call(kSetCompletionCallback, {s, 0x80123456});
  EXPECT_EQ(word(s + off::kCallback), 0x80123456u);
}

}  // namespace
}  // namespace sprite_test
