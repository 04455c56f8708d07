// Sprite alternatives drawn by the part drawers' double: the copy, the capture of quads with
// their corners' projections through the links, what is put back, and the quad linker.
#include <vector>

#include "gte/gte.h"
#include "scene_hooks_fixture.h"
#include "sprite/global_addresses.h"

namespace scene_hooks_test {
namespace sprite_alternatives_test {
namespace {

constexpr u32 kSprite = 0x80020000, kRenderer = 0x80020100, kParts = 0x80020200;
constexpr u32 kEntries = 0x80020800;
constexpr u32 kQueue = 0x80030000, kQueueEnd = 0x80031000;
constexpr u32 kQueueNextFree = game_globals::sprite_queue_next_free,
              kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kQuadCorners = game_globals::sprite_quad_corners;
constexpr u32 kRecordingFlag = 0x70000018, kLinkCount = 0x70300000, kLinks = 0x70300010;
constexpr u32 kCopy = 0x70B0000C, kCopyRenderer = 0x70B000C0, kCopyEntries = 0x70B00114;
constexpr u32 kCopyParts = 0x70B00154, kCaptures = 0x70B0113C, kHeader = 0x70B04484;
constexpr u32 kGteFile = gte::kData;

// Stages one sprite and fills the state that drawing disturbs with distinct values, so a test can
// tell a restored word from one that was cleared or swapped.
class Alternatives : public SceneModule {
 protected:
  void SetUp() override {
    SceneModule::SetUp();
    set(kSprite + 0x20, kRenderer);
    set(kRenderer + 44, 0x80020400);  // the first list is not the one copied
    set(kRenderer + 48, kParts);
    set(kRenderer + 52, kEntries);
    for (u32 i = 0; i < 16; i++) set(kEntries + 4 * i, 0xE0 + i);
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueueEnd);
    set(kRecordingFlag, 1);
    set(kProjectionCount, 500);
    set(kLinkCount, 90);
    for (u32 i = 0; i < 64; i++) set(kGteFile + 4 * i, 0x3000 + i);
    for (u32 i = 0; i < 8; i++) set(kQuadCorners + 4 * i, 0xC0 + i);
    for (u32 i = 0; i < 3; i++) set(0x7000000C + 4 * i, 0x50 + i);
  }
  // The count sits from bit 2 up, with the two bits below set to show they are ignored. Part k
  // stands at (20k, 10k + 5), packed as two halfwords: part 2 is at (40, 25).
  void parts(u32 count) {
    set(kSprite + 0x40, count << 2 | 3);
    for (u32 k = 0; k < count; k++) set(kParts + 24 * k, (20 * k) | (10 * k + 5) << 16);
  }
  // Begin makes the copy that end draws from, so the order matters. 11 and 22 should come back in
  // the header, and 4 is the kind passed to present.
  void draw(u32 mode = 0, s32 cut = 0, u32 copy_entries = 1) {
    call(kAlternativeBegin, {kSprite, copy_entries});
    call(kAlternativeEnd, {kSprite, 11, 22, mode, static_cast<u32>(cut), 4});
  }
  // The fourth header word is the number of quads captured.
  u32 captured() { return word(kHeader + 12); }
};

TEST_F(Alternatives, ASpriteWithoutPartsIsPresentedWithNoCaptures) {
  parts(0);
  draw();
  EXPECT_EQ(captured(), 0u);
  ASSERT_EQ(imports.count("present"), 1u);
  const auto& present = imports.calls().back();
  // The arguments are the kind, the header's address and its size: 7 words, 28 bytes.
  EXPECT_EQ(present.args, (std::vector<u32>{4, kHeader, 28}));
  const u32 header[7] = {kSprite, 11, 22, 0, kCaptures, 0, 0x70B04178};
  for (u32 i = 0; i < 7; i++) EXPECT_EQ(word(kHeader + 4 * i), header[i]) << i;
  EXPECT_EQ(word(0x70B00000), 0u);
}

TEST_F(Alternatives, TheCopyHasItsOwnRendererPartsAndEntries) {
  parts(3);
  call(kAlternativeBegin, {kSprite, 1});
  EXPECT_EQ(word(0x70B00000), 1u);
  EXPECT_EQ(word(kCopy + 0x20), kCopyRenderer);
  EXPECT_EQ(word(kCopyRenderer + 44), kCopyParts);
  EXPECT_EQ(word(kCopyRenderer + 48), kCopyParts);
  EXPECT_EQ(word(kCopyRenderer + 52), kCopyEntries);
  EXPECT_EQ(word(kCopyParts + 24 * 2), word(kParts + 24 * 2));
  EXPECT_EQ(word(kCopyParts + 24 * 3), 0u);
  EXPECT_EQ(word(kCopyEntries + 60), 0xEFu);
  EXPECT_EQ(word(kSprite + 0x20), kRenderer);  // the sprite itself is untouched
  // A second begin without entries must clear what the first one copied, not leave 0xEF behind.
  call(kAlternativeBegin, {kSprite, 0});
  EXPECT_EQ(word(kCopyEntries + 60), 0u);
}

TEST_F(Alternatives, QuadsAreCapturedWithTheirCornersProjections) {
  parts(3);
  draw();
  ASSERT_EQ(captured(), 3u);
  // The table's chain runs newest first: capture 0 is part 2.
  for (u32 c = 0; c < 3; c++) {
    // A capture takes 196 bytes: 36 for the packet's words after its tag, then four projection
    // records of 40.
    const u32 part = 2 - c, slot = kCaptures + 196 * c;
    EXPECT_EQ(word(slot), 0x2C808080u);
    EXPECT_EQ(word(slot + 8), 0x1000 * part + 0) << c;
    for (u32 i = 0; i < 4; i++) {
      // The double stamps its running count at offset 28 of each record. Counting starts at 500
      // with four corners a part, so capture 0, which is part 2, expects records 508 to 511.
      const u32 record = 500 + 4 * part + i;
      EXPECT_EQ(word(slot + 36 + 40 * i + 28), record) << c << " " << i;
      // The record's screen word must equal the vertex word of the same corner, which proves that
      // the pair belongs together.
      EXPECT_EQ(word(slot + 36 + 40 * i), word(slot + 4 + 8 * i)) << c << " " << i;
    }
  }
}

TEST_F(Alternatives, EverythingTheDrawingTouchedIsPutBack) {
  parts(4);
  std::vector<u32> before;
  for (u32 i = 0; i < 64; i++) before.push_back(word(kGteFile + 4 * i));
  draw();
  // Shows that drawing really took place; without it, the checks below would also pass if nothing
  // had been touched.
  EXPECT_EQ(captured(), 4u);
  for (u32 i = 0; i < 64; i++) EXPECT_EQ(word(kGteFile + 4 * i), before[i]) << i;
  for (u32 i = 0; i < 8; i++) EXPECT_EQ(word(kQuadCorners + 4 * i), 0xC0 + i) << i;
  for (u32 i = 0; i < 3; i++) EXPECT_EQ(word(0x7000000C + 4 * i), 0x50 + i) << i;
  EXPECT_EQ(word(kQueueNextFree), kQueue);
  EXPECT_EQ(word(kQueueBlockEnd), kQueueEnd);
  // These two words bound the extra range in which vertices may be linked, and it must be closed
  // again after drawing.
  EXPECT_EQ(word(0x70300004), 0u);
  EXPECT_EQ(word(0x70300008), 0u);
  // The first word of the sprite's queue is still zero, so the packets were built elsewhere.
  EXPECT_EQ(word(kQueue), 0u);  // the console queue saw nothing
}

// With steer 1 the newest link names the right vertex address but a word one too high, so the
// search has to compare both and go on to an older link. Record 504 is 500 + 4 * 1 + 0.
TEST_F(Alternatives, AStaleLinkIsPassedOverForAnOlderOneThatMatches) {
  parts(2);
  set(0x80000E40, 1);
  draw();
  EXPECT_EQ(captured(), 2u);
  EXPECT_EQ(word(kCaptures + 36 + 28), 504u);  // part 1's first corner
  // A vertex word changed after linking matches no link: the quad is left out.
  set(0x80000E40, 2);
  draw();
  EXPECT_EQ(captured(), 0u);
}

TEST_F(Alternatives, TheModeChoosesTheCutDrawer) {
  parts(1);
  // Modes 1 and 2 pick the cut drawers; 0 and 3 both end at the whole one.
  for (const auto& [mode, drawer] : {std::pair{1u, 1u}, {2u, 2u}, {0u, 0u}, {3u, 0u}}) {
    draw(mode, -40);
    EXPECT_EQ(word(0x80000E44), drawer) << mode;
    EXPECT_EQ(captured(), 1u);
  }
  // The whole drawer does not store a cut, so this value is still the one from mode 2.
  EXPECT_EQ(word(0x80000E48), static_cast<u32>(-40));
}

TEST_F(Alternatives, TheQuadLinkerLinksWhereVerticesMayBeLinked) {
  constexpr u32 kOt = 0x80040000, kPacket = 0x80040100, kOutside = 0x70B0073C;
  // Entries 496 to 499 are the last four before the count of 500, one for each corner of the quad.
  for (u32 i = 0; i < 4; i++) set(kProjections + 40 * (496 + i), 0x100 + i);
  set(kOt, 0x00FFFFFF);
  set(kRecordingFlag, 0);
  // With recording off the packet still joins the ordering table: the entry takes its 24-bit
  // address and its tag takes the length 9 and the old entry.
  call(kLink9Words, {kOt, kPacket});
  EXPECT_EQ(word(kOt), kPacket & 0xFFFFFF);
  EXPECT_EQ(word(kPacket), 0x09FFFFFFu);
  EXPECT_EQ(word(kLinkCount), 90u);
  set(kRecordingFlag, 1);
  call(kLink9Words, {kOt, kPacket});
  // Linking the same packet again makes it point to itself, because the entry already held its
  // address. Nothing walks this list.
  EXPECT_EQ(word(kPacket), 0x09000000u | (kPacket & 0xFFFFFF));
  ASSERT_EQ(word(kLinkCount), 94u);
  // A link holds the vertex address, its screen word, the projection count and one past the
  // entry's number, so corner 0 from entry 496 expects 497.
  for (u32 i = 0; i < 4; i++) {
    const u32 link = kLinks + 16 * (90 + i);
    EXPECT_EQ(word(link), (kPacket + 8 + 8 * i) & 0xFFFFFF);
    EXPECT_EQ(word(link + 4), 0x100 + i);
    EXPECT_EQ(word(link + 8), 500u);
    EXPECT_EQ(word(link + 12), 497 + i);
  }
  // Outside RAM and outside the extra range: no links.
  call(kLink9Words, {kOt, kOutside});
  EXPECT_EQ(word(kLinkCount), 94u);
  set(0x70300004, kOutside);
  set(0x70300008, kOutside + 40);
  // The range now spans exactly one packet, a tag and nine words making 40 bytes, so all four
  // vertices qualify and the count goes from 94 to 98.
  call(kLink9Words, {kOt, kOutside});
  EXPECT_EQ(word(kLinkCount), 98u);
}

}  // namespace
}  // namespace sprite_alternatives_test
}  // namespace scene_hooks_test
