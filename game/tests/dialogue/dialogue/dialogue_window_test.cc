// The message window's record: opening with its ring, image, draw modes and tile and the heap
// classes of its blocks; the queue; the waits; highlight and colour; resets and closing.
#include "dialogue_fixture.h"

namespace dialogue_test {
namespace dialogue_window_test {
namespace {

// Each test keeps a window record in console RAM, sets fields in it with edit(), calls one of the
// game's window entries and reads a fresh copy with window(). Copies do not follow later calls, so
// a test reads the record again after the call it checks. The heap serves as a second witness: an
// open window owns two blocks, its ring of lines and its image, and each queued message adds one
// node. Counting the used blocks therefore shows what a reset or a close has freed.
constexpr u32 kImageX = 640;
constexpr u32 kImageRow = 256;
constexpr u32 kScreenX = 24;
constexpr u32 kScreenY = 160;

using Windows = DialogueModule;

// Packs a video memory position as the GPU's draw mode command wants it: x / 64 in bits 0 to 3,
// bit 8 of y in bit 4 and bit 9 of y in bit 11. For (640, 256) that is 10 + 0x10 = 0x1A, and 0x1B
// for x = 704.
u16 tpage(u32 x, u32 y) {
  return static_cast<u16>((y & 0x100) >> 4 | (x >> 6 & 0xF) | (y & 0x200) << 2);
}
// The top byte of a primitive's tag is its length in words without the tag; the lower 24 bits link
// to the next primitive.
u32 words_of(u32 tag) { return tag >> 24; }

TEST_F(Windows, OpeningOneLineOf32SetsTheRecordTheTileAndTwoBlocks) {
  // The record is staged by hand here, so that its fields can be given values before opening.
  const u32 w = stage_zeros(sizeof(Win));
  // What opening leaves alone keeps its value.
  edit(w, [](Win& r) {
    r.x = 7;
    r.y = 2;
    r.top = 1;
    r.page_lines = 9;
    r.text = 0x80012345;
    r.resume = 0x80054321;
    r.delay = 3;
    r.delay_frames = 4;
    r.values[2] = -8;
    r.selection = 0x0102;
    // Unlike the fields above, flags, hold and highlight are set by opening, so they start from
    // values other than the expected 0, 0 and 255.
    r.flags = 0xFFFF;
    r.hold = 5;
    r.highlight = 1;
  });
  set_half(kPlane0Clut, 0x7A10);
  call(kWindowOpen, {w, kImageX, kImageRow, kScreenX, kScreenY, 32, 1});
  const Win r = window(w);
  // One unit more than the 32 asked for. A unit is 4 pixels, so the image is 33 * 4 = 132 pixels
  // wide, and the stride is 33 rounded up to a multiple of 4.
  EXPECT_EQ(r.width, 33);
  EXPECT_EQ(r.image_width, 132);
  EXPECT_EQ(r.stride, 36);
  EXPECT_EQ(r.lines, 1);
  EXPECT_EQ(r.line_height, 14);
  EXPECT_EQ(r.screen_x, 24);
  EXPECT_EQ(r.screen_y, 160);
  EXPECT_EQ(r.image_row, 256);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(r.hold, 0);
  EXPECT_EQ(r.queue, 0u);
  EXPECT_EQ(r.queued, 0);
  EXPECT_EQ(r.speed, 1);
  EXPECT_EQ(r.budget, 1);
  EXPECT_EQ(r.highlight, 255);
  EXPECT_EQ(r.x, 7);
  EXPECT_EQ(r.y, 2);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.page_lines, 9);
  EXPECT_EQ(r.text, 0x80012345u);
  EXPECT_EQ(r.resume, 0x80054321u);
  EXPECT_EQ(r.delay, 3);
  EXPECT_EQ(r.delay_frames, 4);
  EXPECT_EQ(r.values[2], -8);
  EXPECT_EQ(r.selection, 0x0102);
  // The blocks: the ring of one line, the image of 36 x 28 bytes.
  EXPECT_EQ(block_class(r.layout), 41u);
  EXPECT_EQ(block_size(r.layout), 96u);
  EXPECT_EQ(block_class(r.image), 40u);
  EXPECT_EQ(block_size(r.image), 1008u);
  EXPECT_EQ(used_blocks().size(), 2u);
  // A semi-transparent black tile of 145 x 24 around the text, the same in both buffers.
  for (const Tile& tile : r.tile) {
    EXPECT_EQ(words_of(tile.tag), 3u);
    // 0x62 is the GPU's semi-transparent single-colour rectangle of free size.
    EXPECT_EQ(tile.code, 0x62);
    EXPECT_EQ(tile.r0 | tile.g0 | tile.b0, 0);
    // The tile starts 7 pixels left of the text and 5 above it: 24 - 7 = 17 and 160 - 5 = 155. Its
    // size is 132 + 13 = 145 by 14 + 10 = 24.
    EXPECT_EQ(tile.x0, 17);
    EXPECT_EQ(tile.y0, 155);
    EXPECT_EQ(tile.w, 145);
    EXPECT_EQ(tile.h, 24);
  }
  // The draw modes hold the texture pages of the image and of the 64 halfwords after it.
  EXPECT_EQ(words_of(r.left_mode.tag), 2u);
  EXPECT_EQ(r.left_mode.code[0], 0xE1000000u | tpage(640, 256));
  EXPECT_EQ(r.right_mode.code[0], 0xE1000000u | tpage(704, 256));
  EXPECT_EQ(r.left_mode.code[1], 0u) << "no texture window";
  const Line l = line(w, 0);
  // The first line lies in plane 0 and takes the CLUT number stored before the window was opened.
  EXPECT_EQ(l.clut, 0x7A10);
  EXPECT_EQ(l.rect_w, 36);
}

TEST_F(Windows, FourLinesTakeSlotsZeroToThreeInTwoBandsOfBothPlanes) {
  set_half(kPlane0Clut, 0x1110);
  set_half(kPlane1Clut, 0x2221);
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 64, 4);
  const Win r = window(w);
  EXPECT_EQ(r.width, 65);
  EXPECT_EQ(r.image_width, 260);
  EXPECT_EQ(r.stride, 68);
  EXPECT_EQ(block_size(r.layout), 4u * 96);
  EXPECT_EQ(block_size(r.image), 68u * 28);
  const s16 rows[] = {256, 256, 269, 269};
  for (u32 j = 0; j < 4; j++) {
    const Line l = line(w, j);
    EXPECT_EQ(l.slot, j);
    EXPECT_EQ(l.plane, j & 1);
    EXPECT_EQ(l.rect_x, 640);
    EXPECT_EQ(l.rect_y, rows[j]);
    EXPECT_EQ(l.rect_w, 68);
    EXPECT_EQ(l.rect_h, 13);
    // The field keeps the row's low byte, its position within the texture page: 256 becomes 0 and
    // 269 becomes 13.
    EXPECT_EQ(l.row, static_cast<u8>(rows[j]));
    EXPECT_EQ(l.width, 0);
    EXPECT_EQ(l.clut, (j & 1) ? 0x2221 : 0x1110);
    for (u32 buffer = 0; buffer < 2; buffer++) {
      for (u32 half = 0; half < 2; half++) {
        const Sprt& s = l.sprite[buffer][half];
        EXPECT_EQ(words_of(s.tag), 4u);
        EXPECT_EQ(s.code, 0x65);
        // A texture coordinate is one byte, so a sprite can span at most 256 pixels. This line has
        // 260, and the second sprite continues 256 pixels to the right.
        EXPECT_EQ(s.x0, 24 + 256 * static_cast<int>(half));
        // Lines are 14 pixels apart on the screen although a sprite has 13 rows, which leaves one
        // free row between them.
        EXPECT_EQ(s.y0, 160 + 14 * static_cast<int>(j));
        EXPECT_EQ(s.u0, 0);  // 640 x 4 pixels is a page boundary
        EXPECT_EQ(s.v0, static_cast<u8>(rows[j]));
        EXPECT_EQ(s.h, 13);
      }
    }
  }
  EXPECT_EQ(window(w).tile[0].h, 4 * 14 + 10);
}

TEST_F(Windows, QueuedMessagesAreTranslatedAndKeptFirstInFirstOut) {
  const Bytes hello = locale::game_text("Hello");
  locale::Language language;
  language.by_text.push_back({locale::text_key(hello), locale::game_text("Hallo")});
  // The language has to be installed before the messages are queued, since the nodes are checked
  // for the translated address.
  const auto installed = install({.active = 1, .built_in = {language}});
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 32, 2);
  const u32 texts[] = {stage(hello), stage_text("B"), stage_text("C")};
  for (u32 t : texts) call(kQueueMessage, {w, t});
  const Win r = window(w);
  EXPECT_EQ(r.queued, 3);
  std::vector<u32> messages;
  // A node's first word is the next node, with 0 at the end, and its second word is the message.
  // Walking from the head gives the order in which they will be shown.
  for (u32 node = r.queue; node != 0; node = word(node)) {
    EXPECT_EQ(block_class(node), 42u);
    EXPECT_EQ(block_size(node), 8u);
    messages.push_back(word(node + 4));
  }
  const u32 translated =
      word(installed.languages.at(1).text_entries.at(locale::text_key(hello)) + 8);
  // B and C have no translation and keep the addresses they were queued with.
  EXPECT_EQ(messages, (std::vector<u32>{translated, texts[1], texts[2]}));
  EXPECT_EQ(text_at(translated), (Bytes{'H', 'a', 'l', 'l', 'o'}));
}

TEST_F(Windows, AnInsertedTextReplacesTheTextAndRemembersWhereItWas) {
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 32, 2);
  edit(w, [](Win& r) {
    r.text = 0x80020010;
    // The flags start with kActive alone, so the check after the call shows that kInserted is
    // added and the rest kept.
    r.flags = kActive;
  });
  const u32 name = stage_text("Name");
  call(kInsertText, {w, name});
  const Win r = window(w);
  EXPECT_EQ(r.resume, 0x80020010u);
  EXPECT_EQ(r.text, name);
  EXPECT_EQ(r.flags, kActive | kInserted);
}

// One row sets the flags and the kind of wait before the calls and names what must be seen
// afterwards. The kind may be left over from an earlier wait, so it counts only while kWaiting is
// set.
struct WaitCase {
  const char* name;
  u16 flags;
  u8 wait_kind;
  u8 state;  // window_get_wait_state
  u16 flags_after_end;
  bool hold_and_ending_cleared;
};

class WindowWaits : public Windows, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WindowWaits, TheWaitStateAndEndingAWait) {
  const WaitCase& c = GetParam();
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 32, 2);
  edit(w, [&](Win& r) {
    r.flags = c.flags;
    r.wait_kind = c.wait_kind;
    // Both fields start away from 0, so a cancelled timed end can be told from one left alone.
    r.hold = 6;
    r.ending = 1;
  });
  EXPECT_EQ(call(kGetWaitState, {w}), c.state);
  call(kEndWait, {w});
  const Win r = window(w);
  EXPECT_EQ(r.flags, c.flags_after_end);
  EXPECT_EQ(r.hold, c.hold_and_ending_cleared ? 0 : 6);
  EXPECT_EQ(r.ending, c.hold_and_ending_cleared ? 0 : 1);
  // Once the wait has ended the state is 0 in every case, as none of the resulting flags contains
  // kWaiting.
  EXPECT_EQ(call(kGetWaitState, {w}), 0u);
}

// kSkippable decides whether hold and ending are cleared: the two rows that carry it lose it and
// have both fields set to 0. kNewPage outlasts the end of a wait, so the page change is still
// pending.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowWaits,
    ::testing::Values(
        // Revealing: no wait, whatever kind an earlier wait left.
        WaitCase{"Revealing", kActive, 2, 0, kActive, false},
        WaitCase{"Pause", kActive | kWaiting, 3, 3, kActive, false},
        WaitCase{"PageWait", kActive | kWaiting | kNewPage, 2, 2, kActive | kNewPage, false},
        // A timed end is cancelled by ending the wait, also when the window is not waiting.
        WaitCase{"TimedEnd", kActive | kSkippable, 1, 0, kActive, true},
        WaitCase{"EndWaitWithTimedEnd", kActive | kWaiting | kSkippable, 1, 1, kActive, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Windows, ColourGoesToEverySpriteAndTheHighlightKeepsItsLowByte) {
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 32, 3);
  // 0x1F0 does not fit a colour byte and is stored as 0xF0. The loops check all 12 sprites: three
  // lines, two buffers and two halves.
  call(kSetColor, {w, 239, 30, 0x1F0});
  for (u32 j = 0; j < 3; j++) {
    for (const auto& halves : line(w, j).sprite) {
      for (const Sprt& s : halves) {
        EXPECT_EQ(s.r0, 239);
        EXPECT_EQ(s.g0, 30);
        EXPECT_EQ(s.b0, 0xF0);
      }
    }
  }
  call(kHighlightLine, {w, 300});
  // 300 - 256 = 44.
  EXPECT_EQ(window(w).highlight, 44);
}

TEST_F(Windows, AWindowWithoutLinesTakesNoColour) {
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 32, 0);
  const u32 layout = window(w).layout;
  // 96 bytes are one line's entry in the ring, so colouring a first line that the window does not
  // have would change them.
  const Bytes before = bytes(layout, 96);
  call(kSetColor, {w, 1, 2, 3});
  EXPECT_EQ(bytes(layout, 96), before);
}

TEST_F(Windows, AHeldWindowKeepsItsStateAndQueueUntilTheFullReset) {
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 32, 2);
  for (const char* t : {"A", "B"}) call(kQueueMessage, {w, stage_text(t)});
  const u16 busy = kActive | kWaiting | kNoTile | kSkippable | kPageStart;
  edit(w, [&](Win& r) {
    // A hold other than 0 is what makes the window count as busy: the two idle entries below must
    // then change nothing.
    r.hold = 5;
    r.ending = 1;
    r.flags = busy;
  });
  for (u32 entry : {kResetIfIdle, kReleaseQueueIfIdle}) {
    call(entry, {w});
    const Win r = window(w);
    EXPECT_EQ(r.hold, 5);
    EXPECT_EQ(r.ending, 1);
    EXPECT_EQ(r.flags, busy);
    EXPECT_EQ(r.queued, 2);
  }
  // The ring, the image and the two queue nodes are all still in use.
  EXPECT_EQ(used_blocks().size(), 4u);
  call(kReset, {w});
  const Win r = window(w);
  EXPECT_EQ(r.hold, 0);
  EXPECT_EQ(r.ending, 0);
  // The full reset ignores the hold and clears the state, but kNoTile survives it.
  EXPECT_EQ(r.flags, kNoTile);
  EXPECT_EQ(r.queued, 0);
  EXPECT_EQ(r.queue, 0u);
  EXPECT_EQ(used_blocks().size(), 2u) << "the two queue nodes are freed";
}

TEST_F(Windows, AnIdleResetKeepsTheQueueAndTheNoTileBit) {
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 32, 2);
  call(kQueueMessage, {w, stage_text("A")});
  edit(w, [](Win& r) {
    // Opening left hold at 0, so here the idle reset does act, although kActive and kWaiting are
    // set.
    r.ending = 1;
    r.flags = kActive | kWaiting | kNoTile | kInserted;
  });
  call(kResetIfIdle, {w});
  const Win r = window(w);
  EXPECT_EQ(r.ending, 0);
  EXPECT_EQ(r.flags, kNoTile);
  EXPECT_EQ(r.queued, 1);
  EXPECT_NE(r.queue, 0u);
}

TEST_F(Windows, ClosingFreesTheQueueThenTheRingAndTheImage) {
  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, 32, 3);
  for (const char* t : {"A", "B", "C"}) call(kQueueMessage, {w, stage_text(t)});
  // Two blocks of the window and three queue nodes.
  EXPECT_EQ(used_blocks().size(), 5u);
  // Closing must free the blocks even while the window is held, unlike the idle reset.
  edit(w, [](Win& r) { r.hold = 2; });
  call(kClose, {w});
  EXPECT_TRUE(used_blocks().empty());
}

}  // namespace
}  // namespace dialogue_window_test
}  // namespace dialogue_test
