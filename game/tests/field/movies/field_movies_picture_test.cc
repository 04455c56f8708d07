// The area picture: the table lookup and the item test, the strip of video memory saved and
// given back, the picture and the flagged pieces the game flags ask for, the marker values,
// and the frames of opening, holding until a new press, and closing.
#include <algorithm>

#include "field_movies_fixture.h"

namespace field_movies_test {
namespace {

constexpr u32 kMap = 7;
constexpr u32 kItem = 33;
constexpr u32 kItemSlot = 40;
constexpr u32 kPicture = 3;
constexpr u16 kButton = 0x100;

class AreaPictureTest : public FieldMoviesTest {
 protected:
  void SetUp() override {
    FieldMoviesTest::SetUp();
    set(kFieldMapId, kMap | 0x4000);  // bits above the map number are not compared
    record(0, {5, 1, 1, 0, 2, 0, 0, 0});
    record(1, {kMap, 0x18000, 0x8000, kPicture, kItem, 40, 30, 0});
    set(kPictureTable + 4 * 16, 0xFFFF);
    set_byte(kItemIds + kItemSlot, kItem);
    set_byte(kItemCounts + kItemSlot, 2);
    set_half(kPadRepeated, kButton);  // the press that asked for the picture
    pad_answers({0, 0, kButton});
  }
  void record(u32 r, std::initializer_list<u32> words) {
    u32 k = 0;
    for (const u32 v : words) set(kPictureTable + 32 * r + 4 * k++, v);
  }
  std::vector<u32> openness() const {
    std::vector<u32> out;
    for (const Call& c : calls({kCallPictureDraw})) out.push_back(c.args[0]);
    return out;
  }
};

TEST_F(AreaPictureTest, ShowsNothingWithoutARecordOrTheItem) {
  struct Case {
    const char* name;
    u32 map;
    u8 count;
    u8 id;
  };
  for (const Case& c : {Case{"map not listed", 9, 2, kItem}, Case{"item count 0", kMap, 0, kItem},
                        Case{"other item", kMap, 2, kItem + 1}}) {
    SCOPED_TRACE(c.name);
    clear_calls();
    set(kFieldMapId, c.map);
    set_byte(kItemCounts + kItemSlot, c.count);
    set_byte(kItemIds + kItemSlot, c.id);
    call(kRunPicture);
    EXPECT_TRUE(calls().empty()) << calls().size();
  }
}

TEST_F(AreaPictureTest, OpensHoldsUntilANewPressAndCloses) {
  call(kRunPicture);
  std::vector<u32> expected;
  for (u32 o = 0; o < 128; o += 8) expected.push_back(o);
  for (u32 k = 0; k < 3; ++k) expected.push_back(128);  // the press stale at entry does not close
  for (u32 o = 128; o > 0; o -= 8) expected.push_back(o);
  EXPECT_EQ(openness(), expected);
  EXPECT_EQ(count_calls(kCallPresentOverlay), expected.size());
  EXPECT_EQ(count_calls(kCallPadDrain), 3u);
  // No pad is read while the picture opens: the first read follows the first full frame.
  const std::vector<u32> order = tags({kCallPictureDraw, kCallPadDrain});
  EXPECT_EQ(std::find(order.begin(), order.end(), kCallPadDrain) - order.begin(), 17);
}

TEST_F(AreaPictureTest, SavesTheStripLoadsThePictureAndGivesTheStripBack) {
  set(kAlignedFileSize, 0x1000);
  call(kRunPicture);
  const std::vector<Call> saves = calls({kCallStoreImage});
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].args[0], xy(768, 256));
  EXPECT_EQ(saves[0].args[1], xy(160, 256));
  const u32 strip = saves[0].args[2];
  EXPECT_TRUE(has_call(logged(kCallHeapAlloc, {81920, 0, strip})));
  const std::vector<Call> reads = calls({kCallReadFile});
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].args[0], 2043 + kPicture);
  EXPECT_TRUE(has_call(logged(kCallLoadTim, {reads[0].args[1], xy(768, 256), xy(0, 246), 0})));
  const std::vector<Call> uploads = calls({kCallLoadImage});
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].args[0], xy(768, 256));
  EXPECT_EQ(uploads[0].args[2], strip);
  const std::vector<Call> all = calls();
  const auto freed = std::find(all.begin(), all.end(), logged(kCallHeapFree, {strip}));
  const auto given_back = std::find(all.begin(), all.end(), uploads[0]);
  ASSERT_NE(freed, all.end());
  EXPECT_LT(given_back, freed);
  EXPECT_EQ(word(kMarkerScaleX), 0x18000u);
  EXPECT_EQ(word(kMarkerScaleZ), 0x8000u);
  EXPECT_EQ(word(kMarkerOriginX), 40u);
  EXPECT_EQ(word(kMarkerOriginY), 30u);
}

// The markers and the picture's three quads as the picture's drawing finds them.
TEST_F(AreaPictureTest, BuildsTheMarkersAndTheQuads) {
  call(kRunPicture);
  const u32 marks = word(kMarkerSprites);
  const u32 pieces = word(kPicturePieces);
  for (u32 k = 0; k < 4; ++k) {
    for (u32 b = 0; b < 2; ++b) {
      SCOPED_TRACE(testing::Message() << "marker " << k << " buffer " << b);
      const u32 s = marks + 384 + 40 * k + 20 * b;
      EXPECT_EQ(byte(s + 7), 0x64);  // a sprite
      EXPECT_EQ(half(s + 8), 160);
      EXPECT_EQ(half(s + 10), 112);
      EXPECT_EQ(byte(s + 12), 224);
      EXPECT_EQ(byte(s + 13), k == 0 ? 112 : 96);
      EXPECT_EQ(half(s + 14), 247 << 6 | 256 >> 4);
      EXPECT_EQ(half(s + 16), k == 0 ? 16 : 8);
      // Its draw mode: 4-bit page (960, 256).
      EXPECT_EQ(word(marks + 24 * k + 12 * b + 4) & 0x1FF, 15u | 1u << 4);
    }
  }
  const s32 left[3] = {0, 128, 256};
  const s32 right[3] = {128, 256, 320};
  for (u32 k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const u32 q = pieces + 200 + 40 * (2 * k + 1);
    EXPECT_EQ(byte(q + 7), 0x2E);  // textured, semi-transparent
    EXPECT_EQ(shalf(q + 8), left[k]);
    EXPECT_EQ(shalf(q + 16), right[k]);
    EXPECT_EQ(shalf(q + 26), 224);
    EXPECT_EQ(half(q + 14), 246 << 6);
    EXPECT_EQ(half(q + 22), 1 << 7 | 1 << 4 | (12 + k));  // 8-bit page at x 768 + 64k, y 256
  }
}

// Pieces 0 to 3 apply while their flag is clear, piece 4 while set; a piece of height 0, or
// one larger than the gathering buffer, is left out.
TEST_F(AreaPictureTest, OverlaysTheFlaggedPiecesOnlyWithWordSevenOne) {
  constexpr u32 kRow = 320, kRows = 20;
  std::vector<u8> tim(8 + 12 + kRow * kRows);
  const auto put32 = [&tim](u32 at, u32 v) { std::memcpy(tim.data() + at, &v, 4); };
  const auto put16 = [&tim](u32 at, u16 v) { std::memcpy(tim.data() + at, &v, 2); };
  put32(0, 0x10);
  put32(4, 1);  // 8-bit, no palette
  put32(8, 12 + kRow * kRows);
  put16(16, 160);
  put16(18, kRows);
  for (u32 k = 0; k < kRow * kRows; ++k) tim[20 + k] = static_cast<u8>(k * 7 + k / kRow);
  place_file(2050, tim);
  const s16 rects[5][4] = {
      {8, 2, 16, 3}, {4, 1, 8, 2}, {0, 0, 8, 0}, {8, 0, 312, 13}, {0, 10, 4, 1}};
  for (u32 j = 0; j < 5; ++j) {
    for (u32 k = 0; k < 4; ++k)
      set_half(kPieceRects + 8 * j + 2 * k, static_cast<u16>(rects[j][k]));
  }
  set_byte(kPieceFlags, 0x08 | 0x80);  // piece 0 off, piece 4 on
  const auto fnv = [&](u32 j) {
    u32 h = 2166136261u;
    const s16* r = rects[j];
    for (s32 row = 0; row < r[3]; ++row) {
      for (s32 x = 0; x < r[2]; ++x)
        h = (h ^ tim[20 + (r[1] + row) * kRow + 4 * (r[0] / 4) + x]) * 16777619u;
    }
    return h;
  };
  for (const u32 word7 : {0u, 2u, 1u}) {
    SCOPED_TRACE(word7);
    clear_calls();
    set(kPictureTable + 32 + 28, word7);
    pad_answers({kButton});
    call(kRunPicture);
    std::vector<Call> pieces;
    for (const Call& c : calls({kCallLoadImage})) {
      if (c.args[0] != xy(768, 256)) pieces.push_back(c);
    }
    const bool read =
        !calls({kCallReadFile}).empty() && calls({kCallReadFile}).back().args[0] == 2050;
    EXPECT_EQ(read, word7 == 1);
    if (word7 != 1) {
      EXPECT_TRUE(pieces.empty());
      continue;
    }
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].args[0], xy(4 / 2 + 768, 1 + 256));
    EXPECT_EQ(pieces[0].args[1], xy(4, 2));
    EXPECT_EQ(pieces[0].args[3], fnv(1));
    EXPECT_EQ(pieces[1].args[0], xy(768, 10 + 256));
    EXPECT_EQ(pieces[1].args[1], xy(2, 1));
    EXPECT_EQ(pieces[1].args[3], fnv(4));
  }
}

}  // namespace
}  // namespace field_movies_test
