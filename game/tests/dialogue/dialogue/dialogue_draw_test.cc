// A message window's frame: what it links into the ordering-table entry and in which order, the
// start of a queued message and of a page, the reveal timers, the fast reveal, and the
// single-line renderer.
#include "dialogue_fixture.h"

namespace dialogue_test {
namespace dialogue_draw_test {
namespace {

constexpr u32 kOt = 0x80000F00;
// The value that ends a primitive list. An entry still holding it after a frame has had nothing
// linked into it.
constexpr u32 kEnd = 0x00FFFFFF;
constexpr u32 kScreenX = 24;
constexpr u32 kScreenY = 150;

// Fixture for the frame tests. The two planes get different CLUT values, so a sprite's clut field
// shows which plane its line was drawn from.
class Drawing : public DialogueModule {
 protected:
  void SetUp() override {
    DialogueModule::SetUp();
    install_game_font(synthetic_font());
    set_half(kPlane0Clut, 0x3C10);
    set_half(kPlane1Clut, 0x3C11);
  }

  // One frame of the window on a fresh entry; the primitives linked, in drawing order.
  std::vector<u32> frame(u32 w, u32 buffer = 0) {
    set(kOt, kEnd);
    call(kDrawFrame, {w, kOt, buffer});
    std::vector<u32> chain;
    // A link keeps only the low 24 bits of an address, since the tag's top byte holds the
    // primitive's length, so 0x80000000 is put back before following it. The limit of 64 ends the
    // walk if a broken list loops.
    for (u32 link = word(kOt) & kEnd; link != kEnd && chain.size() < 64;
         link = word(0x80000000 | link) & kEnd) {
      chain.push_back(0x80000000 | link);
    }
    return chain;
  }
  u32 window3() { return open_window(640, 256, kScreenX, kScreenY, 80, 3); }
  // Each ring entry takes 96 bytes: two buffers of two 20-byte sprites, then the line's own fields
  // from offset 80. Ring 1, buffer 1, right half is at 96 + 40 + 20 = 156.
  u32 sprite_at(u32 w, u32 ring, u32 buffer, u32 half) {
    return window(w).layout + 96 * ring + 40 * buffer + 20 * half;
  }
  // Returns a copy of the primitive, so it has to be fetched again after a later frame.
  Sprt sprite(u32 address) {
    Sprt s;
    const Bytes raw = bytes(address, sizeof s);
    std::memcpy(&s, raw.data(), sizeof s);
    return s;
  }
  // Widths are in units of four pixels: 10 here becomes a sprite 40 pixels wide.
  void set_width(u32 w, u32 ring, s16 width) { set_half(window(w).layout + 96 * ring + 88, width); }
  // Returns the staged text's address, so a test can measure progress as the window's text pointer
  // minus this value.
  u32 queue(u32 w, const Bytes& text) {
    const u32 t = stage(text);
    call(kQueueMessage, {w, t});
    return t;
  }
};

TEST_F(Drawing, AnIdleWindowLinksNothingNotEvenItsTile) {
  const u32 w = window3();
  EXPECT_TRUE(frame(w).empty());
  EXPECT_EQ(word(kOt), kEnd);
}

// Rows from `top`: ring entries 2, 0, 1. Each link goes to the entry's head, so the GPU draws the
// left mode, the tile, the left halves bottom row first, the right mode, the right halves.
TEST_F(Drawing, TheRowsAreLinkedFromTheTopEntryInTheGpusOrder) {
  // Ring 2 is the top row but has no width, so it adds no sprite. Ring 0 is displayed row 1, the
  // highlighted one, and ring 1 is row 2.
  const u32 w = window3();
  set_width(w, 0, 10);
  set_width(w, 1, 70);
  edit(w, [](Win& r) {
    r.top = 2;
    // Held, so that no reveal step changes the widths set above during the frame.
    r.flags = kActive | kHeld;
    r.highlight = 1;
  });
  const u32 buffer = 1;
  const std::vector<u32> expected = {
      w + 48, w + 72 + 16 * buffer,      sprite_at(w, 1, buffer, 0), sprite_at(w, 0, buffer, 0),
      w + 60, sprite_at(w, 1, buffer, 1)};
  EXPECT_EQ(frame(w, buffer), expected);
  const Line ring0 = line(w, 0);
  const Sprt row1 = sprite(sprite_at(w, 0, buffer, 0));
  EXPECT_EQ(row1.y0, 150 + 14);
  EXPECT_EQ(row1.w, 40);
  EXPECT_EQ(row1.v0, ring0.row);
  EXPECT_EQ(row1.clut, ring0.clut);
  EXPECT_EQ(row1.code, 0x64) << "the highlighted row blends its colour";
  const Sprt row2_left = sprite(sprite_at(w, 1, buffer, 0));
  const Sprt row2_right = sprite(sprite_at(w, 1, buffer, 1));
  EXPECT_EQ(row2_left.y0, 150 + 28);
  EXPECT_EQ(row2_left.w, 256);
  EXPECT_EQ(row2_left.code, 0x65);
  // 70 units are 280 pixels: 256 go to the left sprite and 24 to the right one.
  EXPECT_EQ(row2_right.w, 70 * 4 - 256);
  EXPECT_EQ(row2_right.y0, 150 + 28);
  EXPECT_EQ(row2_right.clut, 0x3C11);
  // The length leaves out the tag word itself: a 20-byte sprite counts 4 words, and the 16-byte
  // tile below counts 3.
  EXPECT_EQ(row2_left.tag >> 24, 4u);
  // The other buffer's primitives are left for the frame on display.
  EXPECT_EQ(sprite(sprite_at(w, 0, 0, 0)).w, 0);
  const Win r = window(w);
  // The tile frames the text with a margin: it starts 7 pixels left of and 5 above the window at
  // (24, 150), and measures 337 by 52 for 81 units and three 14-pixel rows.
  EXPECT_EQ(r.tile[1].x0, 17);
  EXPECT_EQ(r.tile[1].y0, 145);
  EXPECT_EQ(r.tile[1].w, 81 * 4 + 13);
  EXPECT_EQ(r.tile[1].h, 3 * 14 + 10);
  EXPECT_EQ(r.tile[1].tag >> 24, 3u);
}

// A line width in four-pixel units and which of its two sprites the frame should link.
struct HalvesCase {
  const char* name;
  s16 width;
  bool left;
  bool right;
};

class LineHalves : public Drawing, public ::testing::WithParamInterface<HalvesCase> {};

// The split falls at 256 pixels: 64 units still fit in one sprite, and 65 need a second one 4
// pixels wide. A line of width 0 links neither.
TEST_P(LineHalves, WideLinesTakeASecondSprite) {
  const HalvesCase& c = GetParam();
  const u32 w = window3();
  set_width(w, 0, c.width);
  edit(w, [](Win& r) { r.flags = kActive | kHeld | kNoTile; });
  const std::vector<u32> chain = frame(w);
  const auto linked = [&](u32 p) {
    return std::find(chain.begin(), chain.end(), p) != chain.end();
  };
  EXPECT_EQ(linked(sprite_at(w, 0, 0, 0)), c.left);
  EXPECT_EQ(linked(sprite_at(w, 0, 0, 1)), c.right);
  // The bools add as 0 or 1. The other two lines have no width, so nothing else can be in the
  // chain.
  EXPECT_EQ(chain.size(), 2u + c.left + c.right) << "the two draw modes, without the tile";
  if (c.right) {
    EXPECT_EQ(sprite(sprite_at(w, 0, 0, 1)).w, c.width * 4 - 256);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, LineHalves,
                         ::testing::Values(HalvesCase{"Empty", 0, false, false},
                                           HalvesCase{"One", 1, true, false},
                                           HalvesCase{"HalfFull", 64, true, false},
                                           HalvesCase{"PastHalf", 65, true, true},
                                           HalvesCase{"Full", 81, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drawing, WithoutAHighlightEveryRowIsRawAndAnyDisplayedRowCanBeTheHighlight) {
  const u32 w = window3();
  // 70 units give every line both halves, so each of the six sprites is written and can be
  // checked.
  for (u32 ring = 0; ring < 3; ring++) set_width(w, ring, 70);
  edit(w, [](Win& r) {
    r.flags = kActive | kHeld;
    r.top = 1;
  });
  frame(w);
  for (u32 ring = 0; ring < 3; ring++) {
    EXPECT_EQ(sprite(sprite_at(w, ring, 0, 0)).code, 0x65);
    EXPECT_EQ(sprite(sprite_at(w, ring, 0, 1)).code, 0x65);
  }
  // The call takes a displayed row, not a ring entry, and the sprites show it only after the next
  // frame has rewritten their codes.
  call(kHighlightLine, {w, 1});
  frame(w);
  // Displayed row 1 is ring entry 2.
  for (u32 ring = 0; ring < 3; ring++) {
    EXPECT_EQ(sprite(sprite_at(w, ring, 0, 0)).code, ring == 2 ? 0x64 : 0x65) << ring;
    EXPECT_EQ(sprite(sprite_at(w, ring, 0, 1)).code, ring == 2 ? 0x64 : 0x65) << ring;
  }
}

TEST_F(Drawing, TheOwnersFrameLeavesTheTileAsItWasButKeepsBothModes) {
  const u32 w = window3();
  edit(w, [](Win& r) {
    r.flags = kActive | kHeld | kNoTile;
    // An arbitrary marker: it survives only if the frame does not write buffer 0's tile at all.
    r.tile[0].x0 = 1234;
  });
  EXPECT_EQ(frame(w), (std::vector<u32>{w + 48, w + 60}));
  EXPECT_EQ(window(w).tile[0].x0, 1234);
}

TEST_F(Drawing, AQueuedMessageStartsAPageOnAFreshState) {
  const u32 w = window3();
  const u32 text = queue(w, {3, 'A', 0});  // a pause first: the start is all the frame shows
  for (u32 ring = 0; ring < 3; ring++) set_width(w, ring, 9);
  // The window is inactive here, which lets the queued message start in this frame. The fields are
  // given leftovers that differ from the values expected afterwards, so a field that is not reset
  // shows.
  edit(w, [](Win& r) {
    r.flags = kNoTile | kWrapped | kWaiting | kInserted | kSkippable;
    r.speed = 4;
    r.saved_speed = 2;
    r.delay = 3;
    r.delay_frames = 5;
    r.x = 30;
    r.y = 2;
    r.top = 1;
    r.page_lines = 7;
  });
  const u32 ring0_rect = window(w).layout + 80;
  // Overwrites the y of ring 0's rectangle; the page start has to bring it back to 256.
  set_half(ring0_rect + 2, 999);
  frame(w);
  const Win r = window(w);
  EXPECT_EQ(r.queued, 0);
  EXPECT_EQ(r.queue, 0u);
  EXPECT_EQ(used_blocks().size(), 2u) << "the node is freed";
  EXPECT_EQ(r.text, text + 1) << "the pause was read";
  // The old wait was cleared by the start, or the pause could not have been read; the waiting flag
  // seen here was set by that pause.
  EXPECT_EQ(r.flags, kNoTile | kActive | kWaiting);
  // The saved speed of 2 replaces the 4 and is then cleared, and the frame's budget follows the
  // restored speed.
  EXPECT_EQ(r.speed, 2);
  EXPECT_EQ(r.saved_speed, 0);
  EXPECT_EQ(r.budget, 2);
  EXPECT_EQ(r.delay, 0);
  EXPECT_EQ(r.delay_frames, 0);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.page_lines, 0);
  for (u32 ring = 0; ring < 3; ring++) EXPECT_EQ(line(w, ring).width, 0);
  const Line first = line(w, 0);
  EXPECT_EQ(first.rect_y, 256);
  EXPECT_EQ(first.row, 0);
  EXPECT_EQ(first.plane, 0);
  EXPECT_EQ(first.clut, 0x3C10);
}

TEST_F(Drawing, AMessageQueuedBehindAnotherStartsOnlyOnceTheFirstHasEnded) {
  const u32 w = window3();
  const u32 a = queue(w, locale::game_text("A"));
  const u32 b = queue(w, locale::game_text("B"));
  // One character is revealed per frame, so this frame reads 'A' and the next one the end code.
  frame(w);
  EXPECT_EQ(window(w).text, a + 1);
  frame(w);  // the end: waiting to end
  EXPECT_EQ(call(kGetWaitState, {w}), 1u);
  for (int i = 0; i < 3; i++) frame(w);
  EXPECT_EQ(window(w).text, a + 1) << "waits end only with window_end_wait";
  EXPECT_EQ(window(w).queued, 1);
  // Ending the wait does not start the second message at once: one frame makes the window
  // inactive, and the frame after it takes 'B' from the queue.
  call(kEndWait, {w});
  frame(w);  // the ended message makes the window inactive
  EXPECT_EQ(window(w).flags & kActive, 0);
  EXPECT_EQ(window(w).queued, 1);
  frame(w);
  EXPECT_EQ(window(w).text, b + 1);
  EXPECT_EQ(window(w).queued, 0);
}

// A hold of 6 set by frame n's step: 5 after it, 3, 1, 0, then the reveal goes on at n + 4.
TEST_F(Drawing, AHoldRunsDownByTwoOnEachFrameThatBeginsWithIt) {
  const u32 w = window3();
  const u32 text = queue(w, {15, 0, 6, 'A', 'B', 0});
  std::vector<int> holds;
  for (int f = 0; f < 5; f++) {
    frame(w);
    holds.push_back(window(w).hold);
  }
  // The fourth frame begins with 1 left, so it still reveals nothing and stops at 0 instead of
  // going below it.
  EXPECT_EQ(holds, (std::vector<int>{5, 3, 1, 0, 0}));
  // Three bytes of hold code plus one letter.
  EXPECT_EQ(window(w).text, text + 4) << "'A' revealed on the fifth frame only";
}

TEST_F(Drawing, ASlowedRevealStepsEveryDelayPlusOneFrames) {
  const u32 w = window3();
  const u32 text = queue(w, {15, 14, 2, 'A', 'B', 'C', 'D', 0});
  std::vector<u32> read;
  for (int f = 0; f < 8; f++) {
    frame(w);
    read.push_back(window(w).text - text);
  }
  // The first frame reads the three-byte delay code. With a delay of 2 a step comes every third
  // frame, so 'A' is read on frame 4 and 'B' on frame 7.
  EXPECT_EQ(read, (std::vector<u32>{3, 3, 3, 4, 4, 4, 5, 5}));
}

// Flags added to an active window, and whether its text pointer should then move by one character.
struct PauseCase {
  const char* name;
  u16 flags;
  bool reveals;
};

class NoReveal : public Drawing, public ::testing::WithParamInterface<PauseCase> {};

// Waiting, held or a new page pending: the lines still show, no step runs, the delay reloads.
TEST_P(NoReveal, TheLinesShowButNoStepRuns) {
  const u32 w = window3();
  const u32 text = stage(locale::game_text("ABC"));
  set_width(w, 0, 6);
  edit(w, [&](Win& r) {
    r.text = text;
    r.flags = kActive | GetParam().flags;
    // The delay has run out, so a step is due in this frame. It reloads to 3 whether or not the
    // flags let that step run, and the Revealing case proves that the step would otherwise happen.
    r.delay_frames = 3;
  });
  const auto chain = frame(w);
  EXPECT_NE(std::find(chain.begin(), chain.end(), sprite_at(w, 0, 0, 0)), chain.end());
  EXPECT_EQ(window(w).text, GetParam().reveals ? text + 1 : text);
  EXPECT_EQ(window(w).delay, 3);
}

INSTANTIATE_TEST_SUITE_P(Flags, NoReveal,
                         ::testing::Values(PauseCase{"Revealing", 0, true},
                                           PauseCase{"Waiting", kWaiting, false},
                                           PauseCase{"Held", kHeld, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// At speed 2 the text pointer goes 2, 8, 10: the fast frame adds 6 and the next one 2 again. The
// flag clears itself, so a caller has to set it anew for each fast frame.
TEST_F(Drawing, AFastFrameTakesThreeTimesTheSpeedForThatFrameOnly) {
  const u32 w = window3();
  const u32 text = queue(w, locale::game_text("ABCDEFGHIJKL"));
  edit(w, [](Win& r) { r.speed = 2; });
  frame(w);
  EXPECT_EQ(window(w).text, text + 2);
  edit(w, [](Win& r) { r.flags |= kFast; });
  frame(w);
  EXPECT_EQ(window(w).text, text + 8);
  EXPECT_EQ(window(w).flags & kFast, 0);
  EXPECT_EQ(window(w).budget, 6);
  frame(w);
  EXPECT_EQ(window(w).text, text + 10);
}

// After the player ends a wait for a new page, the next frame starts the page.
TEST_F(Drawing, ANewPageRequestStartsThePageOnceTheWaitIsOver) {
  const u32 w = window3();
  const u32 text = queue(w, {'A', 'B', 2, 1, 'C', 0});
  // Two frames reveal the letters; the third reads the page code together with the new line after
  // it.
  for (int f = 0; f < 3; f++) frame(w);
  EXPECT_EQ(window(w).text, text + 4) << "the page code and the new line after it";
  EXPECT_EQ(window(w).flags & (kWaiting | kNewPage), kWaiting | kNewPage);
  EXPECT_EQ(call(kGetWaitState, {w}), 2u);
  frame(w);
  // Two letters of 3 units each.
  EXPECT_EQ(line(w, 0).width, 6) << "still shown while waiting";
  call(kEndWait, {w});
  // The page start and the first reveal step share this frame, so 'C' is already shown when it
  // ends.
  frame(w);
  EXPECT_EQ(window(w).flags & (kNewPage | kPageStart), 0);
  EXPECT_EQ(window(w).text, text + 5);
  EXPECT_EQ(line(w, 0).width, 3) << "'C' at the start of the new page";
  EXPECT_EQ(window(w).y, 0);
}

TEST_F(Drawing, ALineTooLongForTheRendererStopsAtTheFirstGlyphThatDoesNotFit) {
  // Four '!' take 8 of the 9 units and a fifth would need 10, so the first call returns 32 pixels.
  const u32 image = stage_zeros(16 * 28);
  // Width 9: '!' is 2 units, 'A' 3.
  EXPECT_EQ(call(kRenderTextLine, {stage_text("!!!!!"), image, 9, 0}), 8u * 4);
  // A width of 8 is kept as 9, so three 'A's of 3 units fit exactly and the call returns 36
  // pixels; the fourth is left out.
  EXPECT_EQ(call(kRenderTextLine, {stage_text("AAAA"), image, 8, 1}), 9u * 4);
  // The renderer works in one fixed window, so these fields describe the second call only.
  const Win r = window(kSingleLineWindow);
  EXPECT_EQ(r.width, 9);
  EXPECT_EQ(r.stride, 12);
  EXPECT_EQ(r.x, 12) << "the glyph that did not fit moved the cursor past the line";
  EXPECT_EQ(byte(kSingleLineLayout + 90), 1) << "plane 1";
}

}  // namespace
}  // namespace dialogue_draw_test
}  // namespace dialogue_test
