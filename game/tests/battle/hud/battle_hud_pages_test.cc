// The list page (its block, the frame's links of it by kind, the cursor glyph and its report to
// the host), the command-name strip with its cell table, and the command menus' hiding and
// acting slot.
#include <array>

#include "battle/global_addresses.h"
#include "battle_hud_fixture.h"
#include "dialogue/global_addresses.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/menu.h"
#include "qel_testkit/battle/overlay.h"

namespace battle_hud_test {
namespace battle_hud_pages_test {
namespace {

// Checks the list page, the command-name strip, the menus' hiding, the acting slot and the
// direction arrows by calling the routines in the test module and reading its memory afterwards.
// Drawing tests set flags, counts and buffer bytes, run one page frame, and compare the chain of
// linked primitives with a list built in the test. Upload and allocation tests compare the call
// log instead. What the module reports to its host is caught by a handler that SetUp installs, and
// BattleHudCommandNames adds known message widths and digit images on top of that fixture.
constexpr u32 kOtWord = game_globals::battle_area + 35924, kOt = 0x8017E000, kLinkMask = 0x00FFFFFF;
constexpr u32 kPlane0Clut = game_globals::text_plane0_clut,
              kPlane1Clut = game_globals::text_plane1_clut;
constexpr u16 kClut0 = 0x7A10, kClut1 = 0x7A51;
// The block's 1648 bytes are 18 quad pairs of 80 (1440), a glyph pair of 80, two 36-byte meter
// fills, two 24-byte meter rests, and eight single-byte flags from 1640.
constexpr u32 kListPage = 41520, kBlockSize = 1648;
// ListPageBlock.
constexpr u32 kGlyph = 1440, kMeterFill = 1520, kMeterRest = 1592;
// The buffer bytes choose which of a pair's two copies is linked, while the shown bytes decide
// whether a group is linked at all.
constexpr u32 kImageBuffer = 1640, kImageShown = 1641, kDetailBuffer = 1642;
constexpr u32 kSelectionShown = 1643, kExtraBuffer = 1644, kDetailShown = 1645;
constexpr u32 kDigitCount = 1646, kMeterShown = 1647;
// BattleUi and BattleGraphics.
constexpr u32 kPageShown = 156, kCursorShown = 158, kPageBuffer = 165, kCursorBuffer = 167;
constexpr u32 kPageKind = 183, kCommandGlyphsShown = 203;
constexpr u32 kPageCount = 248, kCursorCount = 256;
constexpr u32 kPageGlyphs = 2984, kCursorGlyphs = 10184;
// The command-name strip.
constexpr u32 kIconCells = game_globals::battle_icon_cells,
              kDigitImages = game_globals::battle_digit_text_images;
constexpr u32 kDataWriter = 0x800460A0;  // the GPU queue's image upload

class BattleHudPages : public BattleHud {
 protected:
  void SetUp() override {
    BattleHud::SetUp();
    set(kOtWord, kOt);
    set(kOt, kLinkMask);
    set(kOt + 4, kOt & kLinkMask);
    set_half(kPlane0Clut, kClut0);
    set_half(kPlane1Clut, kClut1);
    records.clear();
    // Stands in for the host's side of the call: it keeps the kind and the two words that the
    // second argument points to, then returns without any other effect.
    imports.on("present", [this](const auto& c, auto&) {
      records.push_back({c.args[0], word(c.args[1]), word(c.args[1] + 4)});
      return qel_core::module::ImportResult::done();
    });
  }
  std::vector<u32> entry_one() const { return entry_one_of(kOt); }
  // Read afresh at each use, since the block's address is known only after the allocation entry
  // has run.
  u32 page() const { return word(kGraphicsBlock + kListPage); }
  // Pairs are 80 bytes apart with buffer 1's copy 40 bytes in: quad 9 for buffer 1 is at 9 x 80 +
  // 40 = 760.
  u32 quad(u32 q, u32 buffer) const { return page() + 80 * q + 40 * (buffer & 1); }
  u32 cursor_cell(u32 k) const { return byte(kGraphicsBlock + kCursorGlyphs + 80 * k + 12); }

  struct Record {
    // For kind 6, first is the link address of the run's last quad and second that of its first
    // quad.
    u32 kind, first, second;
    bool operator==(const Record&) const = default;
  };
  std::vector<Record> records;
};

// Each quad pair equals a pair the text initialiser makes with the quad's plane and page.
TEST_F(BattleHudPages, AllocationGivesEachQuadItsPlaneAndPage) {
  call(kAllocListPage);
  const auto allocs = logged({kTagAlloc});
  ASSERT_EQ(allocs.size(), 1u);
  EXPECT_EQ(allocs[0].args[0], kBlockSize);
  EXPECT_EQ(allocs[0].args[1], 0u);
  ASSERT_EQ(page(), allocs[0].args[2]);
  // Role by role: names (896, 256), numbers and digits (960, 256), description (960, 0).
  constexpr std::array<std::pair<u8, u8>, 18> kPlaneAndPage{{{0, 1},
                                                             {0, 1},
                                                             {0, 2},
                                                             {0, 2},
                                                             {0, 1},
                                                             {0, 2},
                                                             {0, 2},
                                                             {0, 2},
                                                             {0, 3},
                                                             {1, 3},
                                                             {0, 2},
                                                             {1, 2},
                                                             {0, 2},
                                                             {0, 2},
                                                             {0, 2},
                                                             {0, 2},
                                                             {0, 2},
                                                             {0, 2}}};
  constexpr u32 kScratch = 0x8017C000;
  for (u32 q = 0; q < 18; ++q) {
    // Making the expected pair with the text initialiser lets all 80 bytes be compared, so a stray
    // byte left in a quad shows up as well as a wrong page or clut.
    call(kTextQuadPair, {kScratch, kPlaneAndPage[q].first, kPlaneAndPage[q].second});
    EXPECT_EQ(std::memcmp(memory + page() + 80 * q, memory + kScratch, 80), 0) << "quad " << q;
  }
  EXPECT_EQ(half(quad(9, 1) + kClut), kClut1);
  EXPECT_EQ(half(quad(8, 1) + kClut), kClut0);
  // The heap double fills a block with 0xA5, so zeros here prove that the routine cleared them.
  // With every shown flag at 0, a fresh block draws nothing.
  for (u32 a = page() + kGlyph; a < page() + kBlockSize; ++a) {
    ASSERT_EQ(byte(a), 0) << "byte " << a - page();
  }
}

TEST_F(BattleHudPages, ReleaseRunsAFrameBeforeFreeing) {
  call(kAllocListPage);
  const u32 block = page();
  clear_log();
  call(kReleaseListPage);
  const auto calls = logged({kTagWaitFrame, kTagFree});
  // The frame has to come first, because an ordering table linked earlier can still point at quads
  // inside the block.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].tag, kTagWaitFrame);
  EXPECT_EQ(calls[1].tag, kTagFree);
  EXPECT_EQ(calls[1].args[0], block);
  EXPECT_EQ(page(), block) << "the address stays until the next allocation";
}

// The frame's links of the block by its kind, for every combination of the shown flags, against
// the layout table: the image, then what each kind adds, each quad from the copy its group's
// buffer byte names.
TEST_F(BattleHudPages, EachKindLinksTheTablesCopiesInOrder) {
  call(kAllocListPage);
  const u32 p = page();
  // The groups get different buffers on purpose, image 1 and detail 0, so a quad taken by the
  // wrong group's byte has the wrong address.
  memory[p + kImageBuffer] = 1;
  memory[p + kDetailBuffer] = 0;
  memory[p + kExtraBuffer] = 1;
  // Kinds 0 and 6 lie just outside the range that draws and must link nothing, whatever the flags
  // and digit count say.
  for (u32 kind = 0; kind <= 6; ++kind) {
    for (u32 flags = 0; flags < 16; ++flags) {
      for (u32 digits = 0; digits <= 3; ++digits) {
        const bool image = flags & 1, selection = flags & 2, detail = flags & 4, meter = flags & 8;
        memory[p + kImageShown] = image;
        memory[p + kSelectionShown] = selection;
        memory[p + kDetailShown] = detail;
        memory[p + kMeterShown] = meter;
        memory[p + kDigitCount] = static_cast<u8>(digits);
        memory[kUiBlock + kPageKind] = static_cast<u8>(kind);
        std::vector<u32> linked;  // in the order the table names them
        // Names a quad pair and the copy expected from it, in the order of linking.
        const auto q = [&](u32 n, u32 buffer) { linked.push_back(quad(n, buffer)); };
        const auto text = [&] { q(8, 0), q(9, 0); };
        const auto icons = [&] { q(10, 0), q(11, 0); };
        if (kind >= 1 && kind <= 5 && image) {
          for (u32 n = 0; n < 4; ++n) q(n, 1);
        }
        // Kind 1 with image and selection shown and two digits links quads 0 to 3, 13 to 17, the
        // glyph, 12, 4, 5, 6, then 8 to 11: 18 primitives.
        if (kind == 1) {
          if (image) {
            for (u32 n = 13; n <= 17; ++n) q(n, 1);
            linked.push_back(p + kGlyph + 40);
          }
          if (selection) {
            if (digits > 0) q(12, 1);
            q(4, 0);
            for (u32 k = 0; k < digits; ++k) q(5 + k, 0);
            text(), icons();
          }
        } else if (kind == 2) {
          // Kind 2 ignores the digit count, and it links the icons before the text, the reverse of
          // kinds 1 and 4.
          if (selection) q(4, 0), q(5, 0);
          if (detail) icons(), text();
        } else if (kind == 3) {
          // The meter's two parts have different sizes, so buffer 1's copies are 36 and 24 bytes
          // in rather than 40.
          if (meter) linked.push_back(p + kMeterFill + 36), linked.push_back(p + kMeterRest + 24);
        } else if (kind == 4 && selection) {
          // Kind 4 uses the digit count only to decide on quad 12; unlike kind 1 it adds no digit
          // quads. Kind 5 has no branch here because it shows the image group alone.
          if (digits > 0) q(12, 1);
          q(4, 0);
          text(), icons();
        }
        // The page frame empties the table entry before linking, so nothing from the previous
        // combination is left in the chain.
        call(kListPageFrame);
        // Each link is put in front of the ones before it, so the chain reads in the reverse of
        // the linking order.
        const std::vector<u32> drawn(linked.rbegin(), linked.rend());
        ASSERT_EQ(entry_one(), drawn)
            << "kind " << kind << " flags " << flags << " digits " << digits;
      }
    }
  }
}

TEST_F(BattleHudPages, AFreshBlockOfKindOneDrawsNothing) {
  call(kAllocListPage);
  memory[kUiBlock + kPageKind] = 1;
  call(kListPageFrame);
  EXPECT_TRUE(entry_one().empty());
}

// The glyph runs go in as page, cursor, list, each from its own buffer's copies.
TEST_F(BattleHudPages, GlyphRunsAreLinkedFromTheirBuffers) {
  call(kAllocListPage);
  // Page and list use buffer 1 and the cursor buffer 0, so a run that borrowed another's buffer
  // byte would be 40 bytes off.
  memory[kUiBlock + kPageShown] = 1;
  memory[kUiBlock + kPageBuffer] = 1;
  set(kUiBlock + kPageCount, 2);
  memory[kUiBlock + kCursorShown] = 1;
  memory[kUiBlock + kCursorBuffer] = 0;
  set(kUiBlock + kCursorCount, 1);
  memory[kUiBlock + kListShown] = 1;
  memory[kUiBlock + kListBuffer] = 1;
  set(kUiBlock + kListCount, 3);
  call(kListPageFrame);
  const u32 g = kGraphicsBlock;
  // Quads of one run are 80 bytes apart: the page's two copies for buffer 1 are at 40 and 120, the
  // list's three at 40, 120 and 200.
  const std::vector<u32> added{g + kPageGlyphs + 40, g + kPageGlyphs + 120, g + kCursorGlyphs,
                               g + kListGlyphs + 40, g + kListGlyphs + 120, g + kListGlyphs + 200};
  EXPECT_EQ(entry_one(), std::vector<u32>(added.rbegin(), added.rend()));
  EXPECT_TRUE(records.empty()) << "frame mode 1 reports nothing";
}

// In frame mode 2 the cursor run's last and first copies go to the host as a window span.
TEST_F(BattleHudPages, CursorRunIsReportedOnlyInMessageModeWhileShown) {
  struct Case {
    u8 mode, shown;
    s32 count;
    bool reported;
  };
  // A report needs all three conditions: mode 2, the run shown, and a count above 0. The last case
  // is the smallest run, where first and last are the same quad.
  constexpr Case kCases[] = {
      {2, 1, 3, true}, {2, 0, 3, false}, {1, 1, 3, false}, {2, 1, 0, false}, {2, 1, 1, true}};
  call(kAllocListPage);
  for (const Case& c : kCases) {
    records.clear();
    memory[kFrameMode] = c.mode;
    memory[kUiBlock + kCursorShown] = c.shown;
    memory[kUiBlock + kCursorBuffer] = 1;
    set(kUiBlock + kCursorCount, static_cast<u32>(c.count));
    call(kListPageFrame);
    const u32 first = (kGraphicsBlock + kCursorGlyphs + 40) & kLinkMask;
    // With three quads in buffer 1 the span runs from base + 40 to base + 200, last address first.
    // Both carry only the low 24 bits, as links do.
    const std::vector<Record> expected =
        c.reported ? std::vector<Record>{{6, first + 80 * static_cast<u32>(c.count - 1), first}}
                   : std::vector<Record>{};
    EXPECT_EQ(records, expected) << "mode " << +c.mode << " shown " << +c.shown << " count "
                                 << c.count;
  }
}

// Started at frame 4 and tick 0: cell 228 for two calls, then 227 down to 224 for three calls
// each, then 228 again for three.
TEST_F(BattleHudPages, CursorStepsThroughItsCellsThreeCallsEach) {
  constexpr u32 kFrame = 0x8017D000, kTick = 0x8017D004;
  set(kFrame, 4);
  memory[kTick] = 0;
  // The cell is 224 plus the frame, which counts down and goes from 0 back to 4, so a full cycle
  // takes 15 calls. Starting at tick 0, the first cell is seen only twice because the third call
  // already moves on.
  const std::vector<u32> expected{228, 228, 227, 227, 227, 226, 226, 226, 225,
                                  225, 225, 224, 224, 224, 228, 228, 228, 227};
  std::vector<u32> shown;
  // Cell 228 gets two parts so that the count has to change when the animation moves on to another
  // cell.
  memory[kCellParts + 228] = 2;
  for (u32 call_number = 0; call_number < expected.size(); ++call_number) {
    buffer(call_number & 1);
    // The negative x checks that the position keeps its sign on the way into the quad.
    call(kAnimateCursor, {static_cast<u32>(-20), 100, kFrame, kTick});
    const u32 b = call_number & 1;
    // The sheet double stores the cell number's low byte in u0, at byte 12 of the quad, which
    // tells the test what cell was drawn.
    shown.push_back(byte(kGraphicsBlock + kCursorGlyphs + 40 * b + 12));
    EXPECT_EQ(ui(kCursorBuffer), b);
    EXPECT_EQ(shalf(kGraphicsBlock + kCursorGlyphs + 40 * b + 8), -20);
    EXPECT_EQ(shalf(kGraphicsBlock + kCursorGlyphs + 40 * b + 10), 100);
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(word(kUiBlock + kCursorCount), 1u) << "cell 227's one part";
  EXPECT_EQ(ui(kCursorShown), 1);
}

// The menu targets read the cursor where its glyph run was built, from the copy of the buffer it
// was built for: the first list layout's cells are 132 by 16 from (42, 56), two columns.
TEST_F(BattleHudPages, MenuTargetsFindTheCursorInEitherBuffer) {
  constexpr u32 kFrame = 0x8017D000, kTick = 0x8017D004;
  set(kFrame, 4);
  memory[kTick] = 0;
  struct Move {
    u32 buffer;
    s32 x, y;
    std::size_t selected;
  };
  // The entry is 2 x row + column: (174, 88) is column 1, as 42 + 132 = 174, and row 2, as (88 -
  // 56) / 16 = 2, which gives 5. The buffer changes between moves, so an old position left in the
  // other copy would give the wrong entry.
  constexpr Move kMoves[] = {{0, 42, 56, 0},   {1, 174, 56, 1},   {0, 174, 88, 5},
                             {1, 42, 136, 10}, {1, 174, 136, 11}, {0, 42, 72, 2}};
  for (const Move& m : kMoves) {
    buffer(m.buffer);
    call(kAnimateCursor, {static_cast<u32>(m.x), static_cast<u32>(m.y), kFrame, kTick});
    auto ram = module.memory();
    const auto targets = qel_core::menu::targets(
        ram, qel_core::context::Context{qel_core::context::Battle{.list = true}});
    // Must stop the test here, because the lines below read through the result.
    ASSERT_TRUE(targets) << "buffer " << m.buffer << " at " << m.x << ", " << m.y;
    EXPECT_EQ(targets->kind, qel_core::menu::Kind::BattleList);
    EXPECT_EQ(targets->entries.size(), 12u);
    EXPECT_EQ(targets->selected, m.selected)
        << "buffer " << m.buffer << " at " << m.x << ", " << m.y;
  }
}

// The strip: eleven images with two messages each, uploaded one by one and freed together,
// then the ten digits left to right, each upload waited for.
class BattleHudCommandNames : public BattleHudPages {
 protected:
  void SetUp() override {
    BattleHudPages::SetUp();
    // Gives each message its own width, so a cell that took a neighbour's width is noticed. The
    // largest, 3 x 63 + 1 = 190, still fits a byte.
    for (u32 n = 0; n < kBattleMessageWidthCount; ++n) {
      memory[kBattleMessageWidths + n] = static_cast<u8>(3 * n + 1);
    }
    // A digit image is 6 units of two bytes by 13 rows, 156 bytes, so the ten lie end to end.
    for (u32 d = 0; d < 10; ++d) set(kDigitImages + 4 * d, 0x8017A000 + 156 * d);
    // Filled with a value other than 0 so that bytes the routine fails to write stand out,
    // including the plane bytes that should be 0.
    for (u32 a = kIconCells; a < kIconCells + 88; ++a) memory[a] = 0xEE;
  }
  std::vector<u8> cells_now() const { return {memory + kIconCells, memory + kIconCells + 88}; }
  // What the table must hold: message n's width, its plane, column 120 and row 13 + 13k.
  static std::vector<u8> expected_cells() {
    // Holds 22 cells of four bytes: messages 10 to 20 in plane 0, then 21 to 31 in plane 1. Cells
    // k and 11 + k share one image, so they differ only in width and plane. For k = 0 they are 31,
    // 0, 120, 13 and 64, 1, 120, 13.
    std::vector<u8> out(88);
    for (u32 k = 0; k < 11; ++k) {
      const u8 v = static_cast<u8>(13 + 13 * k);
      const u8 front[4] = {static_cast<u8>(3 * (10 + k) + 1), 0, 120, v};
      const u8 back[4] = {static_cast<u8>(3 * (21 + k) + 1), 1, 120, v};
      std::memcpy(&out[4 * k], front, 4);
      std::memcpy(&out[4 * (11 + k)], back, 4);
    }
    return out;
  }
};

TEST_F(BattleHudCommandNames, CellTableHoldsEachMessagesPlaceWhateverItHeld) {
  call(kCommandNames);
  EXPECT_EQ(cells_now(), expected_cells());
  const auto first = logged({kTagAlloc, kTagRender, kTagQueue, kTagSync, kTagFree});
  // A different filling from the first run's shows that the result does not depend on what the
  // table held before.
  for (u32 a = kIconCells; a < kIconCells + 88; ++a) memory[a] = 0x11;
  set(kHeapNext, 0);
  // The heap double was rewound just above, so the second run gets the same addresses and the two
  // logs can be compared whole.
  clear_log();
  call(kCommandNames);
  EXPECT_EQ(cells_now(), expected_cells());
  EXPECT_EQ(logged({kTagAlloc, kTagRender, kTagQueue, kTagSync, kTagFree}), first)
      << "a second run uploads the same";
}

TEST_F(BattleHudCommandNames, ImagesAndDigitsGoToTheStripInOrder) {
  call(kCommandNames);
  const auto calls = logged({kTagAlloc, kTagRender, kTagQueue, kTagSync, kTagFree});
  // Each image: allocation of 30 units by 13 rows, two renders, the upload and its wait.
  ASSERT_EQ(calls.size(), 11u * 5 + 11 + 10 * 2);
  // Addresses are kept from the allocations because the frees come only after the last image has
  // been uploaded.
  std::vector<u32> images;
  for (u32 k = 0; k < 11; ++k) {
    const Call* c = &calls[5 * k];
    ASSERT_EQ(c[0].tag, kTagAlloc);
    // 30 units of two bytes by 13 rows are 780 bytes, which is also (27 + 3) x 26 for the width of
    // 27 passed to the renderer.
    EXPECT_EQ(c[0].args[0], 780u);
    const u32 image = c[0].args[2];
    images.push_back(image);
    for (u32 plane = 0; plane < 2; ++plane) {
      ASSERT_EQ(c[1 + plane].tag, kTagRender);
      // Image k carries messages 10 + k and 21 + k, one in each plane, both rendered into the same
      // memory.
      EXPECT_EQ(c[1 + plane].args[0], kBattleMessageBase + 10 + 11 * plane + k);
      EXPECT_EQ(c[1 + plane].args[1], image);
      EXPECT_EQ(c[1 + plane].args[2], 27u);
      EXPECT_EQ(c[1 + plane].args[3], plane);
    }
    ASSERT_EQ(c[3].tag, kTagQueue);
    EXPECT_EQ(c[3].args[0], kDataWriter);
    // This is where the cell table points: x 990 is 30 units past 960, or 120 four-bit texels, and
    // row 269 is 13 below the page's top at 256.
    EXPECT_EQ(c[3].args[4], 990u | (269u + 13 * k) << 16) << "image " << k;
    EXPECT_EQ(c[3].args[5], 30u | 13u << 16);
    EXPECT_EQ(c[4].tag, kTagSync);
    // The heap double hands the block out full of 0xA5, so zeros mean the routine cleared the
    // image before rendering into it.
    for (u32 i = 0; i < 780; ++i) ASSERT_EQ(byte(image + i), 0) << "image " << k << " byte " << i;
  }
  for (u32 k = 0; k < 11; ++k) {
    // The 11 image groups of five calls take up 0 to 54, so the frees start at 55 and the digit
    // uploads at 66.
    EXPECT_EQ(calls[55 + k].tag, kTagFree);
    EXPECT_EQ(calls[55 + k].args[0], images[k]);
  }
  for (u32 d = 0; d < 10; ++d) {
    const Call& upload = calls[66 + 2 * d];
    ASSERT_EQ(upload.tag, kTagQueue);
    // Uploads are 6 units wide but only 2 apart, so each digit overwrites the right part of the
    // one before it. Going left to right leaves every digit but the last with its first 2 units,
    // or 8 texels; another order would cover the wrong parts.
    EXPECT_EQ(upload.args[4], (990u + 2 * d) | 256u << 16) << "digit " << d;
    EXPECT_EQ(upload.args[5], 6u | 13u << 16);
    EXPECT_EQ(calls[67 + 2 * d].tag, kTagSync);
  }
}

// The battle overlay's row of the routine reaches it.
TEST_F(BattleHudCommandNames, TheOverlaysRowRunsTheSameRoutine) {
  const auto overlay = qel_testkit::battle::BattleOverlay::load();
  ASSERT_TRUE(overlay) << overlay.error();
  auto ram = module.memory();
  // Installed before the direct call, so both runs start with the overlay in memory and differ
  // only in how the routine is reached.
  ASSERT_TRUE(overlay->install(ram));
  call(kCommandNames);
  const auto direct = logged({kTagAlloc, kTagRender, kTagQueue, kTagSync, kTagFree});
  set(kHeapNext, 0);
  clear_log();
  // Filled again so that the table check below cannot pass on cells left by the direct call.
  for (u32 a = kIconCells; a < kIconCells + 88; ++a) memory[a] = 0xEE;
  call(kCommandNamesByRow);
  EXPECT_EQ(logged({kTagAlloc, kTagRender, kTagQueue, kTagSync, kTagFree}), direct);
  EXPECT_EQ(cells_now(), expected_cells());
}

// Hiding clears the page's glyph runs, its windows and its kind; stay 0 brings the command
// menu's glyphs back, any other stay leaves that flag alone.
TEST_F(BattleHudPages, HidingClearsThePagesFlags) {
  struct Case {
    Entry entry;
    u32 stay;
    u8 command_before, command_after;
    u32 windows;
  };
  // The two entries differ in how many windows they hide, four and three. The command flag becomes
  // 1 only for stay 0; the values 7 and 9 show that it is otherwise not written at all.
  constexpr Case kCases[] = {{kHideCommandWindows, 0, 0, 1, 4},
                             {kHideCommandWindows, 1, 0, 0, 4},
                             {kHideCommandWindows, 5, 7, 7, 4},
                             {kGearMenuHide, 0, 0, 1, 3},
                             {kGearMenuHide, 2, 9, 9, 3}};
  for (const Case& c : kCases) {
    // Hiding twice must give the same bytes as hiding once.
    for (u32 times = 1; times <= 2; ++times) {
      // Marks a whole range of bytes around the flags, so a write to a neighbouring field is
      // caught too.
      for (u32 o = 150; o < 210; ++o) memory[kUiBlock + o] = 0x5A;
      memory[kUiBlock + kCommandGlyphsShown] = c.command_before;
      for (u32 t = 0; t < times; ++t) call(c.entry, {c.stay});
      for (u32 o = 150; o < 210; ++o) {
        // The glyph-run flags at 156 to 158, the page kind and the first few window flags;
        // everything else in the range must still hold 0x5A.
        const bool cleared = o == 156 || o == 157 || o == 158 || o == kPageKind ||
                             (o >= kShown && o < kShown + c.windows);
        const u8 want = o == kCommandGlyphsShown ? c.command_after : cleared ? 0 : 0x5A;
        EXPECT_EQ(ui(o), want) << "byte " << o << " stay " << c.stay << " calls " << times;
      }
    }
  }
}

// The acting slot: the menu's slot and sprite rewritten, and the previous member's own
// animation started again only when it changes slot while its slot is shown.
TEST_F(BattleHudPages, ActingSlotRestartsOnlyAVisiblePreviousMember) {
  constexpr u32 kMenuPointer = game_globals::battle_current_menu, kMenu = 0x80187000,
                kSprites = game_globals::battle_area + 35980;
  constexpr u32 kSlots = game_globals::battle_area + 4, kSpriteBlock = 0x80188000;
  const auto sprite = [](u32 k) { return kSpriteBlock + 180 * k; };
  struct Case {
    const char* name;
    bool previous;
    u32 menu_slot, sprite_slot, new_slot;
    bool previous_hidden;
    bool restarts;
  };
  // The previous member's slot decides: its animation restarts only if that slot is among the
  // eleven, is not hidden and differs from the new one. In the hidden slot 9 case the menu says
  // slot 1, which is visible, so reading the menu's slot instead would wrongly restart it.
  const Case kCases[] = {
      {"no previous sprite", false, 1, 1, 2, false, false},
      {"same slot", true, 2, 2, 2, false, false},
      {"another slot", true, 1, 1, 4, false, true},
      {"previous slot hidden", true, 1, 1, 4, true, false},
      // The slot is read from the sprite's bit fields, not from the menu.
      {"sprite of slot 9 in a hidden slot", true, 1, 9, 4, true, false},
      {"sprite of slot 9 shown", true, 0, 9, 4, false, true},
      {"bit fields past the slots", true, 1, 13, 4, false, false},
  };
  set(kMenuPointer, kMenu);
  // Only sprites 0 to 10 are listed, so the previous sprite, number 12, can never be mistaken for
  // the new slot's.
  for (u32 k = 0; k < 11; ++k) set(kSprites + 4 * k, sprite(k));
  for (const Case& c : kCases) {
    std::memset(memory + kMenu, 0, 80);
    for (u32 k = 0; k < 11; ++k) memory[kSlots + 28 * k + 3] = 0;
    // The slot number is split over two words: its low two bits are the top bits of the word at
    // 168, the rest the low bits of the word at 172. Slot 9 is stored as 1 and 2, read back as 1 +
    // 2 x 4. The extra 0x4400 must be masked off by the routine.
    const u32 previous = sprite(12);
    std::memset(memory + previous, 0, 180);
    set(previous + 168, (c.sprite_slot & 3) << 30);
    set(previous + 172, c.sprite_slot >> 2 | 0x4400);
    // The sprite's own animation number, which a restart has to pass on.
    memory[previous + 176] = 0x17;
    if (c.previous) set(kMenu + 4, previous);
    set(kMenu + 36, c.menu_slot);
    // A nonzero byte 3 hides a slot. Slot 13 has no record among the eleven, so nothing is written
    // for it.
    if (c.previous_hidden && c.sprite_slot < 11) memory[kSlots + 28 * c.sprite_slot + 3] = 1;
    clear_log();
    EXPECT_EQ(call(kSetActingSlot, {c.new_slot}), sprite(c.new_slot)) << c.name;
    EXPECT_EQ(word(kMenu + 4), sprite(c.new_slot)) << c.name;
    EXPECT_EQ(word(kMenu + 36), c.new_slot) << c.name;
    const auto starts = logged({kTagAnimation});
    if (c.restarts) {
      ASSERT_EQ(starts.size(), 1u) << c.name;
      EXPECT_EQ(starts[0].args[0], previous);
      EXPECT_EQ(starts[0].args[1], 0x17u);
    } else {
      EXPECT_TRUE(starts.empty()) << c.name;
    }
  }
  // A slot past the eleven has no sprite to give.
  EXPECT_EQ(call(kSetActingSlot, {11}), 0u);
  // The slot is stored in the menu even when there is no sprite to return for it.
  EXPECT_EQ(word(kMenu + 36), 11u);
}

// The arrows: eight Gouraud triangles, tip red and base dark red at the table's corners, for
// both buffers; shown with none lit; hiding leaves the lit flags, a later show clears them.
TEST_F(BattleHudPages, ArrowsAreBuiltForBothBuffersAndShownUnlit) {
  constexpr u32 kArrowsPointer = game_globals::battle_direction_arrows, kArrows = 0x80186000,
                kArrowsShown = 198;
  set(kArrowsPointer, kArrows);
  // The filling makes the zeros checked below count, as they have to be written by the routine.
  std::memset(memory + kArrows, 0x77, 236);
  // Buffer 1 is current here, yet the copies for both buffers are expected to be built.
  buffer(1);
  call(kShowArrows);
  struct Corner {
    s16 x, y;
  };
  // The arrows surround (160, 112), each tip 32 pixels out and its base 16 pixels out and 16 wide,
  // in the order right, down, left, up.
  constexpr Corner kCorners[4][3] = {{{192, 112}, {176, 120}, {176, 104}},
                                     {{160, 144}, {152, 128}, {168, 128}},
                                     {{128, 112}, {144, 104}, {144, 120}},
                                     {{160, 80}, {152, 96}, {168, 96}}};
  for (u32 d = 0; d < 4; ++d) {
    for (u32 b = 0; b < 2; ++b) {
      const u32 p = kArrows + 28 * (2 * d + b);
      // The tag's length is 6 words, which with the tag itself makes the 28 bytes of one triangle.
      // The table's end stays 0 because nothing is linked yet.
      EXPECT_EQ(word(p), 6u << 24) << "direction " << d << " buffer " << b;
      EXPECT_EQ(word(p + 4), 0x300000FFu);
      for (u32 v = 0; v < 3; ++v) {
        EXPECT_EQ(shalf(p + 8 + 8 * v), kCorners[d][v].x) << "direction " << d << " vertex " << v;
        EXPECT_EQ(shalf(p + 10 + 8 * v), kCorners[d][v].y) << "direction " << d << " vertex " << v;
        // The first vertex's colour shares its word with the command byte 0x30 and was checked
        // above; the other two have plain colour words at 12 and 20.
        if (v > 0) {
          EXPECT_EQ(word(p + 4 + 8 * v), 0x40u);
        }
      }
    }
  }
  // The eight triangles end at 4 x 2 x 28 = 224, where the arrows' remaining state begins.
  EXPECT_EQ(word(kArrows + 224), 255u);
  EXPECT_EQ(byte(kArrows + 228), 1);
  EXPECT_EQ(byte(kArrows + 229), 1);
  for (u32 a = kArrows + 230; a < kArrows + 236; ++a) EXPECT_EQ(byte(a), 0) << a - kArrows;
  EXPECT_EQ(ui(kArrowsShown), 1);
  // Lights one arrow by hand, so that keeping the flag on hide and clearing it on show can be told
  // apart.
  memory[kArrows + 231] = 1;
  call(kHideArrows);
  EXPECT_EQ(ui(kArrowsShown), 0);
  EXPECT_EQ(byte(kArrows + 231), 1) << "hiding keeps the lit flags";
  call(kShowArrows);
  EXPECT_EQ(byte(kArrows + 231), 0);
}

}  // namespace
}  // namespace battle_hud_pages_test
}  // namespace battle_hud_test
