// Frame requests and the pending list: one link per sprite and cycle, the replaced frame's
// group commands, the build order, removal, the effect sources, the alternative view's own
// list, and the indexed frame with its flips.
#include "sprite_fixture.h"

namespace sprite_test {
namespace sprite_pending_test {
namespace {

// Frame 1: two narrow parts behind group commands for groups 1 and 2 and a part command;
// frame 2: one wide part behind group 3's offsets; frame 3: no parts.
AnimationResource framed() {
  AnimationResource r;
  r.animations = {{0, {{0x0201, 0x0005}}, {0x80}}};
  r.frames = {{0x02, {0xC1, 0x00, 1, 2, 0x83, 9, 9, 0xF2, 3, 0xFE, 10, 0x00, 4, 5}},
              {0x81, {0xE3, 7, 8, 0x00, 0, 0, 0, 0}},
              {0x00, {}}};
  return r;
}

// Mirrors the 8 bytes of a group entry: two signed offset bytes, then three signed halfwords at 2,
// 4 and 6.
struct Entry {
  s8 dx, dy;
  s16 x, y, z;
  bool operator==(const Entry&) const = default;
};
// The offsets are widened to int because a stream would print an s8 as a character.
std::ostream& operator<<(std::ostream& o, const Entry& e) {
  return o << "{" << int{e.dx} << ", " << int{e.dy} << ", " << e.x << ", " << e.y << ", " << e.z
           << "}";
}

class SpritePending : public SpriteTest {
 protected:
  // The base comes first: it sets up the heap and the command lengths. The sprites of a test then
  // share this one resource.
  void SetUp() override {
    SpriteTest::SetUp();
    resource = place(framed());
  }
  u32 sprite() { return create(resource.base); }
  u32 entries(u32 s) const { return word(renderer(s) + off::kEntries); }
  // g runs from 0 to 7, the eight entries that the 64-byte fills in these tests cover.
  Entry entry(u32 s, u32 g) const {
    const u32 e = entries(s) + 8 * g;
    return {static_cast<s8>(byte(e)), static_cast<s8>(byte(e + 1)), shalf(e + 2), shalf(e + 4),
            shalf(e + 6)};
  }
  void request(u32 s, u32 frame) { call(kRequestFrame, {s, frame}); }
  std::vector<u32> list() const {
    std::vector<u32> out;
    // The limit of 16 ends the walk even if the links form a ring, so a broken list fails a
    // comparison instead of hanging the test.
    for (u32 e = word(kPendingList); e != 0 && out.size() < 16;) {
      out.push_back(e);
      e = word(word(e + off::kRenderer) + off::kNextPending);
    }
    return out;
  }
  // The first argument of a build call is the sprite, so this gives the sprites in the order they
  // were built.
  std::vector<u32> built() const {
    std::vector<u32> out;
    for (const Call& c : calls_of(kCallBuildFrame)) out.push_back(c.a);
    return out;
  }
  // A set mark does not prove that the sprite is in the list: it survives the build that empties
  // the list.
  bool marked(u32 s) const { return (word(s + off::kFlags) & 1u << 17) != 0; }
  PlacedResource resource;
};

// What an entry reads as after a fill with 0x55, so a field that was written stands out from one
// left alone.
constexpr Entry kFilled = {0x55, 0x55, 0x5555, 0x5555, 0x5555};

TEST_F(SpritePending, AReplacedFrameLeavesItsGroupCommandsAndTheLastFrameIsBuilt) {
  const u32 s = sprite();
  request(s, 1);
  // The fill has to follow the first request, because that one clears the group entries of a newly
  // created sprite.
  fill(entries(s), 64, 0x55);
  request(s, 2);
  EXPECT_EQ(list(), (std::vector<u32>{s}));
  EXPECT_EQ(frame(s), 2);
  // Group 1 has only its z written and group 2 its offsets and z, while x and y keep the fill in
  // both.
  EXPECT_EQ(entry(s, 1), (Entry{0x55, 0x55, 0x5555, 0x5555, 0}));
  EXPECT_EQ(entry(s, 2), (Entry{3, -2, 0x5555, 0x5555, 160}));
  EXPECT_EQ(entry(s, 0), kFilled);
  request(s, 3);  // frame 2 replaced: its wide entry read, group 3's offsets taken, angle 0
  EXPECT_EQ(entry(s, 3), (Entry{7, 8, 0x5555, 0x5555, 0}));
  call(kBuildPendingFrames);
  // Three requests lead to a single build, with the last frame number, because the sprite was
  // linked once.
  EXPECT_EQ(calls_of(kCallBuildFrame), (std::vector<Call>{{kCallBuildFrame, s, 3, image(s)}}));
  EXPECT_EQ(word(kPendingList), 0u);
  EXPECT_TRUE(marked(s));
}

TEST_F(SpritePending, ReplacedFramesOutsideTheTableOrWithoutPartsReplayNothing) {
  // The resource has frames 1 to 3: 0 is no frame, 3 has no parts, and 4 and 0x1FF lie past the
  // end.
  for (const u32 replaced : {0u, 3u, 4u, 0x1FFu}) {
    const u32 s = sprite();
    request(s, replaced);
    fill(entries(s), 64, 0x55);
    request(s, 1);
    for (u32 g = 0; g < 8; ++g) EXPECT_EQ(entry(s, g), kFilled) << replaced << " " << g;
    // The case's sprite is still linked; without this it would stay in the list when the next case
    // adds its own.
    call(kClearPendingList);
    EXPECT_EQ(word(kPendingList), 0u);
  }
}

TEST_F(SpritePending, EffectSourcesAndTheKeepFlagKeepTheGroupEntries) {
  for (const bool effect : {true, false}) {
    const u32 s = sprite();
    if (effect) {
      // The address alone makes it an effect source, so the sprite's own 20-byte image record is
      // copied there first to keep its contents valid.
      for (u32 i = 0; i < 20; ++i) set_byte(kEffectSource + i, byte(image(s) + i));
      set(s + off::kImage, kEffectSource);
    } else {
      set(s + off::kFlags, word(s + off::kFlags) | 1u << 19);
    }
    request(s, 1);
    fill(entries(s), 64, 0x55);
    request(s, 2);
    for (u32 g = 0; g < 8; ++g) EXPECT_EQ(entry(s, g), kFilled) << effect << " " << g;
    // Only the replay of the replaced frame is skipped; the new frame number is taken as usual.
    EXPECT_EQ(frame(s), 2);
    call(kClearPendingList);
  }
}

TEST_F(SpritePending, TheLastSpriteLinkedIsBuiltFirstAndRepeatsDoNotMove) {
  const u32 a = sprite(), b = sprite();
  request(a, 1);
  request(b, 2);
  // a is already linked, so this changes its frame but not its place behind b.
  request(a, 3);
  EXPECT_EQ(list(), (std::vector<u32>{b, a}));
  call(kBuildPendingFrames);
  EXPECT_EQ(built(), (std::vector<u32>{b, a}));
}

TEST_F(SpritePending, FrameZeroDrawsNothingAndKeepsTheMarkSoTheNextRequestWalks) {
  const u32 a = sprite(), b = sprite();
  set(a + off::kFlags, word(a + off::kFlags) | 0x3F << 2 | 3);
  request(a, 0);
  call(kBuildPendingFrames);
  EXPECT_TRUE(built().empty());
  // The flags' low byte was 0xFF before the request; bits 2 to 7 are cleared and 3 is left.
  EXPECT_EQ(word(a + off::kFlags) & 0xFF, 3u);  // no parts; bits 0-1 stay
  EXPECT_TRUE(marked(a));
  // With b in the list, the search for a passes another sprite before it finds that a is missing.
  request(b, 1);
  request(a, 2);  // marked, but not in the list: linked again
  EXPECT_EQ(list(), (std::vector<u32>{a, b}));
}

TEST_F(SpritePending, ARemovedSpriteIsNotBuiltAndALaterRequestLinksItAgain) {
  const u32 a = sprite(), b = sprite(), c = sprite();
  request(a, 1);
  request(b, 1);
  request(c, 1);
  // The list is c, b, a at this point, so b is taken from the middle; the next removal takes the
  // head.
  call(kRemovePending, {b});
  EXPECT_EQ(list(), (std::vector<u32>{c, a}));
  call(kRemovePending, {c});
  EXPECT_EQ(list(), (std::vector<u32>{a}));
  request(b, 2);
  EXPECT_EQ(list(), (std::vector<u32>{b, a}));
  call(kBuildPendingFrames);
  EXPECT_EQ(built(), (std::vector<u32>{b, a}));
}

TEST_F(SpritePending, TheStartFlagClearsTheGroupEntriesOnlyForPartsSprites) {
  for (const u32 sides : {1u, 2u}) {
    const u32 s = sprite();
    set(s + off::kRender, (word(s + off::kRender) & ~3u) | sides);
    // The flag must be set by the creation, or the check below that the request cleared it would
    // prove nothing.
    ASSERT_NE(word(s + off::kFlags) & 1u << 20, 0u);
    fill(entries(s), 64, 0x55);
    request(s, 1);
    if (sides == 1) {
      EXPECT_EQ(word(s + off::kFlags) & 1u << 20, 0u);
      EXPECT_EQ(entry(s, 0), (Entry{}));
      EXPECT_EQ(frame(s), 1);
    } else {
      // With 2 in the low bits the request does nothing: the flag, the entries and frame 0 stay,
      // and the sprite is not linked.
      EXPECT_NE(word(s + off::kFlags) & 1u << 20, 0u);
      EXPECT_EQ(entry(s, 0), kFilled);
      EXPECT_EQ(frame(s), 0);
      // The test for an empty list comes first because front() on an empty vector is undefined.
      EXPECT_TRUE(list().empty() || list().front() != s);
    }
    call(kClearPendingList);
  }
}

TEST_F(SpritePending, TheScratchSpriteOfTheAlternativeViewUsesItsOwnList) {
  const u32 s = sprite();
  // The renderer's copy goes right behind the sprite's: 0x70B0000C + 180 is 0x70B000C0.
  const u32 copy = kAlternativeSprite, copy_renderer = 0x70B000C0;
  for (u32 i = 0; i < 180; ++i) set_byte(copy + i, byte(s + i));
  // The copy needs a renderer of its own, since the list link is kept there; sharing one would tie
  // the two sprites' links together.
  for (u32 i = 0; i < 64; ++i) set_byte(copy_renderer + i, byte(renderer(s) + i));
  set(copy + off::kRenderer, copy_renderer);
  const u32 other = sprite();
  // Leaves one sprite waiting in the game's list, to show that a request from the view does not
  // touch that list.
  request(other, 1);
  set(kAlternativeActive, 1);
  set(kAlternativeList, 0);
  request(copy, 2);
  EXPECT_EQ(list(), (std::vector<u32>{other}));
  EXPECT_EQ(word(kAlternativeList), copy);
  EXPECT_EQ(frame(copy), 2);
  // With the view over, the scratch sprite joins the game's list like any other.
  set(kAlternativeActive, 0);
  set(copy + off::kFlags, 0);
  // The flags were zeroed just before, which also removes the mark left by the view's own list.
  request(copy, 1);
  EXPECT_EQ(list(), (std::vector<u32>{copy, other}));
}

TEST_F(SpritePending, TheIndexedFrameTakesItsNumberAndFlipFromTheFacingTable) {
  struct Case {
    u32 index;
    bool mirror;
    u16 frame;
    bool frame_flip, render_flip;
  };
  for (const Case c : {Case{0, true, 1, true, false}, Case{0, false, 1, true, true},
                       Case{1, true, 5, false, true}, Case{1, false, 5, false, false}}) {
    const u32 s = sprite();
    // The records area is free here because these sprites come from the heap, so it can hold the
    // table.
    const u32 table = kRecords;
    // The low nine bits are the frame number and bit 9 the flip: 0x0201 is frame 1 flipped, 0x0005
    // is frame 5 unflipped.
    set_half(table, 0x0201);
    set_half(table + 2, 0x0005);
    set(s + off::kFrameTable, table);
    set(s + off::kFrameBits, (frame_bits(s) & ~(63u << 11)) | c.index << 11);
    set(s + off::kMotion, (motion(s) & ~12u) | (c.mirror ? 4 : 0) | (c.frame_flip ? 0 : 8));
    // The motion word was given the opposite of the expected frame flip, so the checks cannot pass
    // on a leftover bit.
    call(kShowIndexedFrame, {s});
    EXPECT_EQ(frame(s), c.frame) << c.index << " " << c.mirror;
    EXPECT_EQ(frame_flipped(s), c.frame_flip) << c.index << " " << c.mirror;
    EXPECT_EQ(render_flipped(s), c.render_flip) << c.index << " " << c.mirror;
    EXPECT_EQ(mirrored(s), c.mirror);
    call(kClearPendingList);
  }
}

}  // namespace
}  // namespace sprite_pending_test
}  // namespace sprite_test
