// Frame building on frame tables written by hand: the parts and upload lists of a pixel-cell
// and a cell-directory frame, the palette upload, group and part commands, the shared texture
// area's columns and rows with their wrap, the alternative view's place, and a frame with more
// parts than the part buffer holds.
#include "sprite_screen_fixture.h"

namespace sprite_screen_test {
namespace sprite_frame_test {
namespace {

// The first two are bits the tests set in the sprite's flags word. The third is the upload request
// in its render word, which a build clears once it has queued the palette.
constexpr u32 kPendingMark = 1u << 17, kKeepGroups = 1u << 19, kPaletteUpload = 1u << 30;
constexpr u32 kSemi = 1u << 25;
// A halfword count comes first and the colours start at byte 4, 32 bytes a variant, so variant 2
// is read from kPalette + 4 + 64.
constexpr u32 kPalette = 0x80037000;  // one palette of 16 colours a variant, three variants
constexpr u32 kPageTable = 0x80037200;
constexpr u32 kScratchImage = 0x80037300;

// A frame table laid out by hand: the head, the frame offsets, then each frame's bytes and the
// cells, all at their offsets from the table's start.
class TableBytes {
 public:
  // Reserves the head halfword and one offset halfword per frame. Frames count from 1, so frame
  // k's offset sits at byte 2 * k and needs no adjustment for the head.
  explicit TableBytes(u16 head, u32 frames) : bytes_(2 + 2 * frames, 0) { put16(0, head); }
  u32 size() const { return static_cast<u32>(bytes_.size()); }
  void align(u32 n) {
    while (bytes_.size() % n != 0) bytes_.push_back(0);
  }
  // Frame k starts here.
  void frame(u32 k) { put16(2 * k, static_cast<u16>(size())); }
  void add(std::initializer_list<u8> b) { bytes_.insert(bytes_.end(), b); }
  void add16(u16 v) { add({static_cast<u8>(v), static_cast<u8>(v >> 8)}); }
  // Overwrites two bytes that are already there, low byte first. It does not grow the table, so
  // `at + 1` must lie below size(). The tests use it to fill in references once a cell's offset is
  // known.
  void put16(u32 at, u16 v) {
    bytes_[at] = static_cast<u8>(v);
    bytes_[at + 1] = static_cast<u8>(v >> 8);
  }
  const std::vector<u8>& bytes() const { return bytes_; }

 private:
  std::vector<u8> bytes_;
};

class FrameBuilding : public SpriteScreenTest {
 protected:
  void SetUp() override {
    SpriteScreenTest::SetUp();
    // The queues must be started before a build, because the upload records are taken from the
    // queue being filled.
    start_queues(4096);
    sprite = make_sprite(8);
    // Each of the 96 bytes gets its own value, so the three variants differ from one another.
    for (u32 i = 0; i < 3 * 32; ++i) set_byte(kPalette + 4 + i, static_cast<u8>(i));
    set_half(kPalette, 1);
    // Drawn from the image record, which the tests point at their own tables.
    set(image(sprite) + off::kPalettes, kPalette);
    // Read once the sprite exists: the expected parts carry this word as their colour.
    colour = word(sprite + off::kRed);
  }
  void use_table(const TableBytes& t) {
    put(kTables, t.bytes());
    set(image(sprite) + off::kCells, kTables);
  }
  // Frame numbers are 1-based, as in TableBytes::frame(). The image record is passed explicitly,
  // so the cells and palettes set there are the ones used.
  void build(u32 frame) { call(kBuildFrame, {sprite, frame, image(sprite)}); }
  // The next frame on queue 0: the last one's uploads run, as the frame loops run them.
  void next_frame() {
    call(kRunUploads);
    call(kStartFill, {0});
  }
  // Texture places are in video memory columns (16-bit units) and lines, not texels.
  void set_texture(s16 x, s16 y) {
    set_half(image(sprite) + off::kTextureX, static_cast<u16>(x));
    set_half(image(sprite) + off::kTextureY, static_cast<u16>(y));
  }
  void set_kind(u32 kind) {
    set(sprite + off::kFlags, (word(sprite + off::kFlags) & ~0x1E000u) | kind << 13);
  }
  std::vector<Part> built() const {
    std::vector<Part> out;
    for (u32 k = 0; k < part_count(sprite); ++k) out.push_back(part(sprite, k));
    return out;
  }
  // Entries are 8 bytes each: the signed x and y moves in bytes 0 and 1, and the z angle in the
  // halfword at 6.
  u32 group_entry(u32 g) const { return word(renderer(sprite) + off::kEntries) + 8 * g; }

  u32 sprite = 0;
  u32 colour = 0;
};

// Two pixel cells: a 4-bit 16 x 16 cell at column 0 and an 8-bit 8 x 4 cell at column 4, line
// 16; then a second frame of no parts with wide positions.
TableBytes pixel_cell_table(u32* cell_a, u32* cell_b) {
  TableBytes t(2 | 8 << 9, 2);
  t.align(4);
  t.frame(1);
  // Two parts, extent depth 20, height 40, then an area of 10 columns by 32 lines to clear.
  t.add({2, 20, 0, 40, 10, 32});
  const u32 refs = t.size();
  t.add16(0);
  t.add16(0);
  t.add16(0);
  t.add16(4 | 16 << 5);
  // After the extra sizes, 0x13 holds palette 3 in its low nibble and a semi-transparency field of
  // 1, which means rate 0. The last two bytes are the signed position, -8 and -40.
  t.add({0x83, 5, 6, 0x13, 0xF8, 0xD8});        // extra width and height; palette 3, rate 0
  // The group command 0xF2 names group 2 and announces a move (3, -2) and an angle byte, stored
  // times 16, so 5 becomes 80. The part that follows has palette 5 and position (0, -20).
  t.add({0xF2, 3, 0xFE, 5, 0x45, 0x00, 0xEC});  // group 2 moved and turned; palette 5
  t.align(4);
  t.frame(2);
  // Bit 7 of the count byte selects 16-bit positions; the count itself is 0.
  t.add({0x80, 0, 0, 0, 64, 8});
  t.align(4);
  *cell_a = t.size();
  t.add({16, 16});
  t.add16(0);
  // 16 x 16 texels at 4 bits fill 64 halfwords. The 8 x 4 cell below, at 8 bits, fills 16.
  for (u32 i = 0; i < 64; ++i) t.add16(static_cast<u16>(0x1000 + i));
  *cell_b = t.size();
  t.add({8, 4});
  t.add16(1);
  for (u32 i = 0; i < 16; ++i) t.add16(static_cast<u16>(0x2000 + i));
  // Pixel-cell references count in words, so each cell must begin on a multiple of 4. The align
  // before the first cell, and sizes of whole words, see to that.
  t.put16(refs, static_cast<u16>(*cell_a / 4));
  t.put16(refs + 4, static_cast<u16>(*cell_b / 4));
  return t;
}

TEST_F(FrameBuilding, APixelCellFrameGivesItsPartsAndUploadsNewestFirst) {
  u32 a = 0, b = 0;
  use_table(pixel_cell_table(&a, &b));
  set(sprite + off::kRender, (word(sprite + off::kRender) & ~(0xFu << 20)) | 2u << 20);
  set(sprite + off::kFlags, word(sprite + off::kFlags) | kPendingMark | kKeepGroups);
  ASSERT_NE(word(sprite + off::kRender) & kPaletteUpload, 0u) << "a new resource was bound";
  build(1);
  const u16 clut3 = 480 << 6 | 3, clut5 = 480 << 6 | 5;
  EXPECT_EQ(built(), (std::vector<Part>{
                         {-8, -40, 0, 0, 16, 16, 5, 6, 8, clut3, colour, kSemi | 4},
                         {0, -20, 8, 16, 8, 4, 0, 0, 8 | 0x80, clut5, colour, 2 | 8 | 16},
                     }));
  // The build queues palette, first cell, second cell, then the fill. Uploads run newest first, so
  // the fill blanks the area before the cells land in it; queued any earlier, it would wipe them.
  EXPECT_EQ(uploads(), (std::vector<Upload>{{512, 0, 10, 32, 0},
                                            {516, 16, 4, 4, kTables + b + 4},
                                            {512, 0, 4, 16, kTables + a + 4},
                                            {0, 480, 16, 1, kPalette + 4 + 2 * 32}}));
  EXPECT_EQ(half(sprite + off::kHeight), 40);
  EXPECT_EQ(half(sprite + off::kExtentDepth), 20);
  EXPECT_EQ(word(sprite + off::kFlags) & (kPendingMark | kKeepGroups | kPaletteUpload), 0u);
  EXPECT_EQ(word(sprite + off::kRender) & kPaletteUpload, 0u);
  const u32 e2 = group_entry(2);
  EXPECT_EQ(static_cast<s8>(byte(e2)), 3);
  EXPECT_EQ(static_cast<s8>(byte(e2 + 1)), -2);
  EXPECT_EQ(shalf(e2 + 6), 80);
}

TEST_F(FrameBuilding, AFrameWithoutPartsStillFillsItsAreaAndCountsNothing) {
  u32 a = 0, b = 0;
  use_table(pixel_cell_table(&a, &b));
  build(1);
  // Runs the first build's uploads and restarts the queue, so the list checked below holds just
  // what frame 2 adds.
  next_frame();
  build(2);
  EXPECT_EQ(part_count(sprite), 0u);
  EXPECT_EQ(uploads(), (std::vector<Upload>{{512, 0, 64, 8, 0}})) << "the palette went before";
}

TEST_F(FrameBuilding, AFrameBeyondTheCountBuildsNothingButClearsTheMarks) {
  u32 a = 0, b = 0;
  use_table(pixel_cell_table(&a, &b));
  build(1);
  const auto before = built();
  set(sprite + off::kFlags, word(sprite + off::kFlags) | kPendingMark | kKeepGroups);
  // The request is raised again because the first build used it up. It must outlive the rejected
  // build, so that a later valid frame still brings the palette.
  set_render_bits(sprite, kPaletteUpload, true);
  next_frame();
  build(3);
  EXPECT_EQ(built(), before);
  EXPECT_TRUE(uploads().empty());
  EXPECT_EQ(word(sprite + off::kFlags) & (kPendingMark | kKeepGroups), 0u);
  EXPECT_NE(word(sprite + off::kRender) & kPaletteUpload, 0u);
}

TEST_F(FrameBuilding, SharedAreaFramesWalkTheColumnsAndRowsWithTheirWrap) {
  // Three frames of no parts: widths 40, 24 and 1.
  TableBytes table(3 | 8 << 9, 3);
  const u8 widths[] = {40, 24, 1};
  for (u32 k = 1; k <= 3; ++k) {
    table.align(4);
    table.frame(k);
    table.add({0, 0, 0, 0, widths[k - 1], 64});
  }
  use_table(table);
  set_kind(14);
  // Starts on the last of three rows. Column 30 plus width 40 passes 64, so the first step has to
  // move on a row, and row 3 wraps to 0.
  set_half(kAreaRow, 2);
  set_half(kAreaColumn, 30);
  struct Step {
    u32 frame;
    s16 x, y, row, column;
  };
  // X is 768 plus the column before the frame, Y is 320 + 64 * row. Step two ends exactly at 40 +
  // 24 = 64 and still fits; step three would reach 65, so it opens row 1 at column 0.
  for (const Step& s :
       {Step{1, 768, 320, 0, 40}, Step{2, 808, 320, 0, 64}, Step{3, 768, 384, 1, 1},
        Step{1, 769, 384, 1, 41}, Step{1, 768, 448, 2, 40}, Step{1, 768, 320, 0, 40}}) {
    next_frame();
    build(s.frame);
    const auto list = uploads();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().x, s.x) << s.frame;
    EXPECT_EQ(list.front().y, s.y) << s.frame;
    EXPECT_EQ(shalf(kAreaRow), s.row) << s.frame;
    EXPECT_EQ(shalf(kAreaColumn), s.column) << s.frame;
  }
}

TEST_F(FrameBuilding, SharedAreaCellsTakeTheirPageAndColumnsFromTheArea) {
  u32 a = 0, b = 0;
  use_table(pixel_cell_table(&a, &b));
  set_kind(14);
  set_half(kAreaRow, 1);
  set_half(kAreaColumn, 20);
  build(1);
  // The frame lands at X = 788, Y = 384.
  const auto parts = built();
  ASSERT_EQ(parts.size(), 2u);
  // For X = 788, Y = 384 this is 0 | 0x10 | 12: page column 12 in the lower half of video memory.
  // The 20 columns left over become u = 80 at 4 bits, and 24 become u = 48 at 8 bits.
  EXPECT_EQ(parts[0].tpage, (384 * 4 & 0x800) | ((384 >> 4) & 0x10) | (788 >> 6));
  EXPECT_EQ(parts[0].u, (788 & 63) * 4);
  EXPECT_EQ(parts[0].v, 384 & 0xFF);
  EXPECT_EQ(parts[1].u, ((788 & 63) + 4) * 2);
  EXPECT_EQ(parts[1].v, (384 + 16) & 0xFF);
  // Entry 0 is the fill, queued last; entry 1 is the second cell at 788 + 4, 384 + 16.
  EXPECT_EQ(uploads()[1], (Upload{792, 400, 4, 4, kTables + b + 4}));
}

TEST_F(FrameBuilding, DuringAnAlternativeViewSharedAreaFramesTakeTheScratchPlace) {
  u32 a = 0, b = 0;
  use_table(pixel_cell_table(&a, &b));
  set_kind(14);
  set_half(kAreaRow, 1);
  set_half(kAreaColumn, 20);
  set(kAlternativeSprite + off::kImage, kScratchImage);
  set_half(kScratchImage + off::kTextureX, 700);
  set_half(kScratchImage + off::kTextureY, 100);
  set(kAlternativeActive, 1);
  set(kAlternativeUploadCount, 0);
  build(1);
  set(kAlternativeActive, 0);
  EXPECT_EQ(shalf(kAreaRow), 1) << "the area's cursor stays";
  EXPECT_EQ(shalf(kAreaColumn), 20);
  const u32 n = word(kAlternativeUploadCount);
  ASSERT_EQ(n, 4u) << "palette, two cells and the fill, in the host's list";
  // The host's list is in queueing order, 12 bytes an entry, so the fill is at index 3 here, not
  // at the head. Its source address is 0, which marks a black fill.
  const u32 fill = kAlternativeUploads + 12 * 3;
  EXPECT_EQ(word(fill), 0u);
  EXPECT_EQ(shalf(fill + 4), 700);
  EXPECT_EQ(shalf(fill + 6), 100);
  EXPECT_TRUE(uploads().empty());
}

TEST_F(FrameBuilding, GroupCommandsAndWidePositions) {
  // One part behind two group commands, wide positions; then a frame without commands.
  TableBytes t(2 | 8 << 9, 2);
  t.align(4);
  t.frame(1);
  t.add({0x81, 0, 0, 0, 4, 4});
  const u32 refs = t.size();
  t.add16(0);
  t.add16(0);
  // 0xE1 moves group 1 by (7, 9) without an angle; 0xD6 gives group 6 the angle 2 * 16 = 32
  // without a move. The part then takes group 6, with its position in two signed halfwords, -2 and
  // 5.
  t.add({0xE1, 7, 9, 0xD6, 2, 0x00, 0xFE, 0xFF, 0x05, 0x00});
  t.align(4);
  t.frame(2);
  t.add({1, 0, 0, 0, 4, 4});
  const u32 second_refs = t.size();
  t.add16(0);
  t.add16(0);
  t.add({0x00, 1, 2});
  t.align(4);
  const u32 cell = t.size();
  t.add({4, 4});
  t.add16(0);
  t.add16(0);
  t.add16(0);
  t.add16(0);
  t.add16(0);
  t.put16(refs, static_cast<u16>(cell / 4));
  t.put16(second_refs, static_cast<u16>(cell / 4));
  use_table(t);
  build(1);
  EXPECT_EQ(part(sprite, 0).flags & 7, 6u) << "the second group command's group";
  EXPECT_EQ(part(sprite, 0).x, -2);
  EXPECT_EQ(part(sprite, 0).y, 5);
  EXPECT_EQ(static_cast<s8>(byte(group_entry(1))), 7);
  EXPECT_EQ(static_cast<s8>(byte(group_entry(1) + 1)), 9);
  EXPECT_EQ(shalf(group_entry(1) + 6), 0) << "no angle byte: the z angle becomes 0";
  EXPECT_EQ(shalf(group_entry(6) + 6), 32);
}

TEST_F(FrameBuilding, APartWithoutAGroupCommandTakesGroupFour) {
  u32 a = 0, b = 0;
  use_table(pixel_cell_table(&a, &b));
  build(1);
  // The first build ends with group 2 current, which makes the second build a real check of the
  // starting group.
  ASSERT_EQ(part(sprite, 1).flags & 7, 2u);
  build(1);
  EXPECT_EQ(part(sprite, 0).flags & 7, 4u) << "every build starts at group 4";
  EXPECT_EQ(part(sprite, 1).flags & 7, 2u);
}

TEST_F(FrameBuilding, CellDirectoryFramesReadFixedPagePagePositionAndHomeCells) {
  // Bit 15 of the head selects the cell-directory form. Its frame header has four bytes and no
  // area size, and its references are one halfword a part, in bytes instead of words.
  TableBytes t(1 | 8 << 9 | 0x8000, 1);
  t.align(4);
  t.frame(1);
  t.add({3, 8, 0, 16});
  const u32 refs = t.size();
  t.add16(0);
  t.add16(0);
  t.add16(0);
  t.add({0x02, 1, 2, 0x21, 3, 4, 0x00, 0xFF, 0xFE});
  t.align(4);
  const u32 fixed = t.size();
  t.add({0xF1, 0x1F, 10, 20, 30, 40});
  const u32 paged = t.size();
  // The low bit of the first byte is the depth and the bits above it the page: 0x04 is page 2 at 4
  // bits, 0x0B page 5 at 8 bits. Then come u, v, width and height.
  t.add({0x04, 1, 2, 3, 4});
  const u32 home = t.size();
  t.add({0x0B, 5, 6, 7, 8});
  t.put16(refs, static_cast<u16>(fixed));
  t.put16(refs + 2, static_cast<u16>(paged));
  t.put16(refs + 4, static_cast<u16>(home));
  use_table(t);
  set_texture(0x248, 0x103);
  set_half(kCellPages, 640);
  set_half(kCellPages + 2, 256);
  // Page entries are two halfwords, x and y. Page 2 at y = 496 splits into the lower half (256)
  // and 240 lines, so the cell's v = 2 becomes 0xF2.
  set_half(kPageTable + 8, 704);  // page 2
  set_half(kPageTable + 10, 496);
  set_half(kPageTable + 20, 832);  // page 5
  set_half(kPageTable + 22, 48);
  ASSERT_NE(word(sprite + off::kFrameBits) & 1, 0u) << "a field sprite owns its sequencer";
  set(word(sprite + off::kSequencer) + 24, kPageTable);
  build(1);
  // The first part's byte asks for palette 2, yet its CLUT is the fixed-page cell's own. The
  // second part's field of 2 gives semi-transparency rate 1, bit 0x20 of its page word.
  EXPECT_EQ(built(), (std::vector<Part>{
                         {1, 2, 14, 23, 30, 40, 0, 0, 0x9A, 475 << 6 | 15, colour, 4 | 8},
                         {3, 4, 1, 0xF2, 3, 4, 0, 0, 0x3B, 480 << 6 | 1, colour, kSemi | 4},
                         {-1, -2, 5, 54, 7, 8, 0, 0, 0x8D, 480 << 6, colour, 4 | 8},
                     }));
  EXPECT_EQ(uploads().size(), 1u) << "only the palette";
  // Without a page table the last cell takes the home page and the v base it started with.
  set(word(sprite + off::kSequencer) + 24, 0);
  build(1);
  // The page column 14 is the home column 0x248 >> 6 = 9 plus the cell's page 5, and v is 6 plus
  // the low byte of 0x103, which is 3.
  EXPECT_EQ(part(sprite, 2), (Part{-1, -2, 9, 9, 7, 8, 0, 0, 0x9E, 480 << 6, colour, 4 | 8}));
}

TEST_F(FrameBuilding, EightBitCellsUploadHalfTheirWidthAndFourBitAQuarter) {
  u32 a = 0, b = 0;
  TableBytes t = pixel_cell_table(&a, &b);
  // Width is the low byte and height the high one, so one halfword write changes both and leaves
  // the depth alone.
  t.put16(a, 32 | 2 << 8);  // the 4-bit cell 32 texels wide, 2 lines
  t.put16(b, 32 | 2 << 8);  // the 8-bit one likewise
  use_table(t);
  build(1);
  const auto list = uploads();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1].w, 16) << "8-bit";
  EXPECT_EQ(list[2].w, 8) << "4-bit";
}

TEST_F(FrameBuilding, NoPartIsWrittenPastThePartBuffer) {
  // Six parts of the fixed-page cell for a buffer of four.
  call(kDestroy, {sprite});
  sprite = make_sprite(4);
  set(image(sprite) + off::kPalettes, kPalette);
  TableBytes t(1 | 4 << 9 | 0x8000, 1);
  t.align(4);
  t.frame(1);
  t.add({6, 0, 0, 0});
  const u32 refs = t.size();
  for (u32 k = 0; k < 6; ++k) t.add16(0);
  for (u32 k = 0; k < 6; ++k) t.add({0x00, static_cast<u8>(k), 0});
  t.align(4);
  const u32 cell = t.size();
  t.add({0x10, 0, 1, 2, 3, 4});
  for (u32 k = 0; k < 6; ++k) t.put16(refs + 2 * k, static_cast<u16>(cell));
  use_table(t);
  const u32 buffer = parts(sprite);
  // The word 8 bytes before a heap block points to the next block's header, so this is the usable
  // size. A part takes 24 bytes.
  const u32 size = word(buffer - 8) - buffer - 8;
  ASSERT_EQ(size / 24, 4u);
  const auto after = [&] {
    // 48 bytes are what parts five and six would overwrite if the build did not stop at the
    // buffer's end.
    return std::vector<u8>(memory + buffer + size, memory + buffer + size + 48);
  };
  const auto before = after();
  build(1);
  EXPECT_EQ(part_count(sprite), 4u);
  EXPECT_EQ(part(sprite, 3).x, 3);
  EXPECT_EQ(after(), before) << "the heap after the buffer is untouched";
  call(kReallocParts, {sprite});
  build(1);
  EXPECT_EQ(part_count(sprite), 6u) << "32 parts from the bottom hold the whole frame";
  EXPECT_EQ(part(sprite, 5).x, 5);
}

}  // namespace
}  // namespace sprite_frame_test
}  // namespace sprite_screen_test
