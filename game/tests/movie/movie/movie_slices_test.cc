// The slice output routine as the movie decoder calls it: slices into the display area, the row
// limit, split pictures cut into columns, the picture's end with its frame callback, copying
// switched off from one picture on, and the sector put off during 24-bit output.
#include "movie_fixture.h"

namespace movie_test {
namespace {

// Stands in for the movie decoder by calling the slice output routine once for each finished
// slice, and checks what it copies to video memory and what it asks for next. A test starts the
// player, lays out a picture with begin_picture as the pump would, then calls the routine until
// kMdecIdle turns 1. The copies come back from the log as rectangles. The routine moves its slice
// rectangle across the display area, so begin_picture must run before each picture.
struct Slice {
  std::int16_t x, y, w, h;
  u32 pixels;
};

// These helpers replace the pump, so no poll runs and no first slice is requested. The decoder
// output requests in the log are therefore the routine's own.
class Slices : public MovieModule {
 protected:
  // A player opened for `height` rows and started with both corners given.
  void start(u32 height, u32 color, std::int32_t x0, std::int32_t y0, std::int32_t x1,
             std::int32_t y1, std::int32_t row_limit, u32 callback = kRecordingRoutine) {
    open_and_start(
        height, color,
        {3, 0, 1, 100, 1, 0, 0, x0, y0, x1, y1, row_limit, static_cast<std::int32_t>(callback)});
  }

  // The pump's part of a picture: the area's slice rectangle placed, its size known.
  void begin_picture(u32 area, std::int16_t width_units, std::int16_t height, u32 frame) {
    const u32 display = kDisplay + 8 * area;
    const u32 slice = kSlice + 8 * area;
    // The slice starts at the area's top left corner. Its width is left as the start set it: 16,
    // 24 or, when split, the whole picture.
    set_half(slice, half(display));
    set_half(slice + 2, half(display + 2));
    set_half(slice + 6, static_cast<u16>(height));
    // The area's last two halves become its right and bottom edges: a left edge of 30 and 480
    // units give 510.
    set_half(display + 4, static_cast<u16>(shalf(display) + width_units));
    set_half(display + 6, static_cast<u16>(shalf(display + 2) + height));
    set(kLoadedFrame, frame);
    set_byte(kMdecIdle, 0);
  }

  // Runs the routine until the picture is complete; returns its calls.
  u32 finish_picture(u32 limit = 100) {
    // The limit keeps a picture that never completes from hanging the test. The count returned
    // then differs from the one expected.
    u32 n = 0;
    while (byte(kMdecIdle) == 0 && n < limit) {
      call(kSliceDecoded);
      n++;
    }
    return n;
  }

  std::vector<Slice> loaded() {
    std::vector<Slice> out;
    for (const Call& c : calls({kLoadImage})) {
      // Each log word packs two signed halves, x or w in the low one and y or h in the high one.
      out.push_back({static_cast<std::int16_t>(c.args[0]),
                     static_cast<std::int16_t>(c.args[0] >> 16),
                     static_cast<std::int16_t>(c.args[1]),
                     static_cast<std::int16_t>(c.args[1] >> 16), c.args[2]});
    }
    return out;
  }
};

// 320 / 16 = 20 slices, copied from the two buffers in turn. While one is copied the decoder can
// fill the other, so 19 requests follow and the last slice makes none.
TEST_F(Slices, A320Pixel15BitPictureTakesTwentySlicesAndOneCallbackAfterTheLast) {
  start(240, 0, 0, 0, 0, 240, -1);
  begin_picture(0, 320, 240, 7);
  EXPECT_EQ(finish_picture(), 20u);
  const std::vector<Slice> slices = loaded();
  ASSERT_EQ(slices.size(), 20u);
  const u32 buffers[2] = {word(kSliceBuffers), word(kSliceBuffers + 4)};
  for (std::size_t k = 0; k < 20; k++) {
    EXPECT_EQ(slices[k].x, 16 * static_cast<int>(k));
    EXPECT_EQ(slices[k].w, 16);
    EXPECT_EQ(slices[k].h, 240);
    EXPECT_EQ(slices[k].pixels, buffers[k % 2]);
  }
  EXPECT_EQ(calls({kFrameCallback}),
            (std::vector<Call>{logged(kFrameCallback, {kRecordingRoutine, 7, 0, 0})}));
  // Each slice but the last asks for the next one into the other buffer.
  const std::vector<Call> outs = calls({kDecOut});
  ASSERT_EQ(outs.size(), 19u);
  EXPECT_EQ(outs[0], logged(kDecOut, {buffers[1], 16 * 240 / 2}));
  EXPECT_EQ(sword(kShownFrame), 7);
  EXPECT_EQ(byte(kMdecIdle), 1);
  EXPECT_EQ(word(kLoadDisplay), 1u);
}

// The picture is 480 units wide, and 480 / 24 again makes 20 slices. The left edge of 20 pixels is
// kept as 30 units, and the callback gets 30 * 2 / 3 = 20.
TEST_F(Slices, A24BitPictureTakesTwentySlicesOf24UnitsAndTheCallbackGetsPixels) {
  start(240, 1, 20, 0, 40, 240, -1);
  ASSERT_EQ(shalf(kDisplay), 30);
  begin_picture(0, 480, 240, 3);
  EXPECT_EQ(finish_picture(), 20u);
  const std::vector<Slice> slices = loaded();
  ASSERT_EQ(slices.size(), 20u);
  EXPECT_EQ(slices[1].x, 30 + 24);
  EXPECT_EQ(slices[19].w, 24);
  EXPECT_EQ(calls({kFrameCallback}),
            (std::vector<Call>{logged(kFrameCallback, {kRecordingRoutine, 3, 20, 0})}));
}

// The decoder still delivers whole slices of 16 * 240 / 2 = 1920 words. Cutting the request down
// to the limit would leave the rest of a slice to run into the next one.
TEST_F(Slices, ARowLimitCopiesOnlyItsRowsButAsksForWholeSlices) {
  start(240, 0, 0, 0, 0, 240, 224);
  begin_picture(0, 320, 240, 1);
  finish_picture();
  for (const Slice& s : loaded()) EXPECT_EQ(s.h, 224);
  for (const Call& c : calls({kDecOut})) EXPECT_EQ(c.args[1], 16u * 240 / 2);
  EXPECT_EQ(shalf(kSlice + 6), 240);
}

// A negative limit means none, and one beyond the picture is cut to its height. With 0 the copies
// are still made, with no rows, so the slice count and the picture's end do not change.
TEST_F(Slices, TheRowLimitFromNoRowsToPastThePicture) {
  struct Case {
    std::int32_t limit;
    std::int16_t rows;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{239, 239}, Case{240, 240}, Case{241, 240},
                       Case{-1, 240}, Case{-32768, 240}}) {
    clear_log();
    start(240, 0, 0, 0, 0, 240, c.limit);
    begin_picture(0, 320, 240, 1);
    EXPECT_EQ(finish_picture(), 20u) << c.limit;
    const std::vector<Slice> slices = loaded();
    ASSERT_EQ(slices.size(), 20u) << c.limit;
    for (const Slice& s : slices) EXPECT_EQ(s.h, c.rows) << c.limit;
    for (const Call& d : calls({kDecOut})) EXPECT_EQ(d.args[1], 16u * 240 / 2) << c.limit;
    EXPECT_EQ(shalf(kSlice + 6), 240) << c.limit;
  }
}

TEST_F(Slices, The24BitCallbackGetsTheAreasLeftEdgeInWholePixels) {
  // The field passes its picture's left edge in pixels; the area keeps it in units of 2/3 of a
  // pixel (truncated), and the callback gets the units times 2/3, truncated again.
  struct Case {
    std::int32_t x;
    std::int16_t units;
    u32 pixels;
  };
  // An odd edge comes back one pixel lower: 257 gives 385 units, and 385 * 2 / 3 truncates to 256.
  // Even edges survive the round trip.
  for (const Case c :
       {Case{256, 384, 256}, Case{257, 385, 256}, Case{258, 387, 258}, Case{259, 388, 258}}) {
    clear_log();
    start(240, 1, c.x, 16, c.x, 256, -1);
    ASSERT_EQ(shalf(kDisplay), c.units) << c.x;
    begin_picture(0, 480, 240, 5);
    EXPECT_EQ(finish_picture(), 20u) << c.x;
    EXPECT_EQ(calls({kFrameCallback}),
              (std::vector<Call>{logged(kFrameCallback, {kRecordingRoutine, 5, c.pixels, 16})}))
        << c.x;
  }
}

// Clearing kLoadRestart after the first slice does not cut the picture short: its 20 slices are
// all copied. By its end kLoadEnabled is 0 as well, and the next picture is copied nowhere while
// its callback still comes.
TEST_F(Slices, CopyingSwitchedOffDuringAPictureStopsFromTheNextOnButCallbacksGoOn) {
  start(240, 0, 0, 0, 0, 240, -1);
  begin_picture(0, 320, 240, 1);
  call(kSliceDecoded);
  set(kLoadRestart, 0);
  finish_picture();
  EXPECT_EQ(loaded().size(), 20u);
  EXPECT_EQ(word(kLoadEnabled), 0u);
  clear_log();
  begin_picture(1, 320, 240, 2);
  finish_picture();
  EXPECT_TRUE(loaded().empty());
  EXPECT_EQ(calls({kFrameCallback}),
            (std::vector<Call>{logged(kFrameCallback, {kRecordingRoutine, 2, 0, 240})}));
}

// The decoder delivers the picture as 20 columns one after another, each 16 * 224 * 2 = 7168
// bytes, so one copy of the whole width would scramble it. Column 1 is read from buffer + 7168 and
// lands at x 16. Nothing is left to request afterwards.
TEST_F(Slices, ASplitPictureIsCutIntoItsColumnsInOneCall) {
  set(kSplitDisplay, 1);
  start(224, 0, 0, 8, 0, 248, 224);
  ASSERT_EQ(half(kSlice + 4), 320);
  begin_picture(0, 320, 224, 9);
  EXPECT_EQ(finish_picture(), 1u);
  const std::vector<Slice> slices = loaded();
  ASSERT_EQ(slices.size(), 20u);
  const u32 buffer = word(kSliceBuffers);
  for (std::size_t k = 0; k < 20; k++) {
    EXPECT_EQ(slices[k].x, 16 * static_cast<int>(k));
    EXPECT_EQ(slices[k].y, 8);
    EXPECT_EQ(slices[k].w, 16);
    EXPECT_EQ(slices[k].pixels, buffer + static_cast<u32>(k) * 16 * 224 * 2);
  }
  EXPECT_TRUE(calls({kDecOut}).empty());
  EXPECT_EQ(calls({kFrameCallback}).size(), 1u);
}

// A zero callback is skipped, but the shown frame and the idle flag must still be updated, as the
// pump goes by both.
TEST_F(Slices, WithoutAFrameCallbackThePictureStillCompletes) {
  start(240, 0, 0, 0, 0, 240, -1, 0);
  begin_picture(0, 320, 240, 4);
  finish_picture();
  EXPECT_TRUE(calls({kFrameCallback}).empty());
  EXPECT_EQ(sword(kShownFrame), 4);
  EXPECT_EQ(byte(kMdecIdle), 1);
}

// The sector is taken only with 24-bit output from the disc. In the other two cases the routine
// leaves the mark at 1. The host cell is set before the start because opening the player reads it.
TEST_F(Slices, ASectorPutOffDuring24BitOutputIsTakenAtTheNextSlice) {
  struct Case {
    u32 color;
    u32 host;
    std::size_t taken;
  };
  for (const Case c : {Case{1, 0, 1}, Case{0, 0, 0}, Case{1, 1, 0}}) {
    set(kPcFileNames, c.host);
    start(240, c.color, 0, 0, 0, 240, -1);
    begin_picture(0, c.color ? 480 : 320, 240, 1);
    set(kSectorDeferred, 1);
    call(kSliceDecoded);
    EXPECT_EQ(calls({kStInterrupt}).size(), c.taken) << c.color << c.host;
    EXPECT_EQ(word(kSectorDeferred), c.taken ? 0u : 1u);
  }
}

}  // namespace
}  // namespace movie_test
