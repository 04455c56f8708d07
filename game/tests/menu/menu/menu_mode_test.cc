// The menu mode's main routine: a direct call runs its screen over files its caller loaded; a
// mode entry reads the resource file, the screen's program (and the gear shop's model program
// and tables), keeps their areas reserved, frees all of it after the screen and enters the next
// mode; the set-up's state and display buffers.
#include "menu_fixture.h"
#include "system/global_addresses.h"

namespace menu_test {
namespace {

using Trace = std::vector<std::string>;

class MenuMode : public MenuModule {};

// call_directly clears kDebugStart and sets kScreen itself, so neither pad states nor a debug
// selection take part.
TEST_F(MenuMode, ADirectCallReadsNothingRunsItsScreenAndReturns) {
  struct Case {
    u32 screen;
    Trace trace;
  };
  // Both selections come before a screen is chosen, so they appear even for a number that has no
  // screen. A mode entry has its file reads between them.
  const Trace before = {"select 16,0", "select 16,0"};
  auto with = [&](Trace after) {
    Trace t = before;
    t.insert(t.end(), after.begin(), after.end());
    return t;
  };
  // Screens 0 to 6 exist; 7 is the first number past them and 255 the largest a byte holds, and
  // both return without running a screen. Only 2 and 6 also select a next mode.
  const Case cases[] = {
      {0, with({"screen 0"})},
      {1, with({"screen 1"})},
      {2, with({"screen 2", "next mode 1"})},
      {3, with({"screen 3"})},
      {4, with({"screen 4"})},
      {5, with({"screen 5"})},
      {6, with({"screen 6", "next mode 1"})},
      {7, before},
      {255, before},
  };
  for (const Case& c : cases) {
    // Drops the lines of the case before, so that each trace is compared on its own.
    imports.clear();
    set(kGold, 12);
    call_directly(c.screen);
    EXPECT_EQ(menu_trace(), c.trace) << c.screen;
    // The call started with 0 here, so the 1 was written by the routine under test.
    EXPECT_EQ(byte(kDebugStart), 1u) << c.screen;
    EXPECT_EQ(word(kGold), 12u) << "only a mode entry sets the gold";
    EXPECT_EQ(half(kOwnerTag), 2u) << "the menu's tag stays selected";
  }
}

TEST_F(MenuMode, TheSetUpLeavesTheStateAndBothBuffersReady) {
  call_directly(0);
  const u32 s = state_seen();
  EXPECT_EQ(word(kStateCurrent), s);
  EXPECT_EQ(byte(s + kInputEvent), 8u);
  // The second buffer, at 108 + 180 = 288 bytes into the state.
  EXPECT_EQ(word(s + kDrawBuffer), s + kBuffers + kBufferBytes) << "buffer 1";
  EXPECT_EQ(byte(s + kHeapReportShown), 0u);
  EXPECT_EQ(byte(s + kHeapReportPage), 1u);
  EXPECT_EQ(word(s + 728), 0u);
  EXPECT_EQ(byte(s + 807), 0u);
  EXPECT_EQ(byte(s + 809), 0u);
  EXPECT_EQ(word(s + 776), 0u);
  // Everything else as the zero fill left it: every block pointer 0, the sounds off.
  EXPECT_EQ(bytes(s, kBuffers), Bytes(kBuffers, 0));
  // Runs from 806 up to 7827. It starts just after the input event, which is 8, and stops before
  // the report's two bytes, of which the page is 1.
  EXPECT_EQ(bytes(s + 806, kHeapReportShown - 806), Bytes(kHeapReportShown - 806, 0));
  EXPECT_EQ(bytes(s + 472, 6), Bytes(6, 0));
  EXPECT_EQ(bytes(s + 536, 6), Bytes(6, 0));
  // Two records of the same layout, 64 bytes apart; the six bytes checked above start 8 bytes
  // before each of them.
  for (u32 at : {s + 480, s + 544}) {
    EXPECT_EQ(word(at), 0u);
    EXPECT_EQ(word(at + 4), 0u);
    EXPECT_EQ(word(at + 8), 2048u);
  }
  struct Buffer {
    std::uint16_t draw_y, disp_y;
  };
  // The two rows are mirrored: each buffer draws into the 224 lines that the other one shows.
  const Buffer expected[] = {{0, 224}, {224, 0}};
  for (u32 b = 0; b < 2; b++) {
    const u32 buffer = s + kBuffers + kBufferBytes * b;
    const u32 disp = buffer + 92;
    EXPECT_EQ(half(buffer + 2), expected[b].draw_y) << b;  // clip
    EXPECT_EQ(half(buffer + 4), 320u);
    EXPECT_EQ(half(buffer + 6), 224u);
    EXPECT_EQ(half(buffer + 10), expected[b].draw_y);  // offset
    // Dithered, drawing into the shown area as the library's default has it, no clear, black.
    EXPECT_EQ(bytes(buffer + 22, 6), (Bytes{1, 1, 0, 0, 0, 0})) << b;
    EXPECT_EQ(half(disp + 2), expected[b].disp_y) << b;
    EXPECT_EQ(half(disp + 4), 320u);
    EXPECT_EQ(half(disp + 6), 224u);
    // Four little-endian halves, so the pair {0, 1} is 256.
    EXPECT_EQ(bytes(disp + 8, 8), (Bytes{0, 0, 10, 0, 0, 1, 216, 0})) << "screen 0, 10, 256, 216";
  }
}

TEST_F(MenuMode, TheBufferInitialiserChangesOnlyItsFields) {
  const u32 buffer = 0x80003000;
  // The 0xEE fill makes a stray write visible: a byte the initialiser does not own must still be
  // 0xEE afterwards.
  set_bytes(buffer, Bytes(kBufferBytes, 0xEE));
  call(kInitBuffer, buffer);
  Bytes expected(kBufferBytes, 0xEE);
  // Byte 23 is not in the list because the initialiser leaves it alone; the 1 found there after
  // the whole set-up comes from another step.
  for (u32 i : {22u, 24u, 25u, 26u, 27u}) expected[i] = 0;
  expected[22] = 1;
  const Bytes screen = {0, 0, 10, 0, 0, 1, 216, 0};
  std::copy(screen.begin(), screen.end(), expected.begin() + 92 + 8);
  EXPECT_EQ(bytes(buffer, kBufferBytes), expected);
}

TEST_F(MenuMode, AModeEntryReadsItsFilesRunsTheScreenAndEntersTheNextMode) {
  for (u32 screen = 0; screen < 7; screen++) {
    imports.clear();
    set(kGold, 12);
    // The selection starts at screen 0 and each Right moves one further, so screen 3 takes three
    // Rights and then Circle.
    std::vector<u16> pads(screen, kRight);
    pads.push_back(kCircle);
    const auto blocks_before = used_blocks();
    EXPECT_TRUE(enter_as_mode(pads).suspended);
    const std::string program_file = std::to_string(5 + screen);
    Trace expected = {"select 16,0", "read 1,128", "sync 0"};
    // The gear shop reads its model program before its own program, under another selection that
    // is then put back. File 1721 appears as 185, its low byte.
    if (screen == 5) {
      for (std::string line : {"select 4,0", "read 185,128", "sync 0", "select 16,0"})
        expected.push_back(line);
    }
    for (const std::string& line : Trace{"read " + program_file + ",128", "sync 0", "select 16,0",
                                         "screen " + std::to_string(screen)})
      expected.push_back(line);
    if (screen == 2 || screen == 6) expected.push_back("next mode 1");
    expected.push_back("restart 1 0");
    EXPECT_EQ(menu_trace(), expected) << screen;
    EXPECT_EQ(byte(kScreen), screen);
    EXPECT_EQ(byte(kDebugStart), 1u);
    // The gold was 12 before the entry, so this value was set on the way; a direct call leaves it
    // alone.
    EXPECT_EQ(word(kGold), 999'999'999u);
    EXPECT_EQ(bytes(kScreenProgram, program(screen).size()), program(screen)) << screen;
    // The screen and the close freed every block of the menu.
    EXPECT_EQ(used_blocks(), blocks_before) << screen;
  }
}

TEST_F(MenuMode, TheGearShopReadsItsModelProgramAndTwoLargeTables) {
  // Two Lefts wrap from screen 0 to 6 and then reach 5.
  EXPECT_TRUE(enter_as_mode({kLeft, kLeft, kCircle}).suspended);
  EXPECT_EQ(byte(kScreen), 5u);
  EXPECT_EQ(bytes(kGearModelProgram, gear_model.size()), gear_model);
  const u32 marker = word(kDebugHeapMarker);
  const u32 reservation = word(kDebugHeapReservation);
  EXPECT_GT(marker, kGearModelProgram);
  EXPECT_LE(reservation, kGearModelProgram) << "the reservation covers the program";
  // The word 8 bytes before a block's address is read as the address where the block ends, here
  // and for the tables below.
  EXPECT_EQ(word(reservation - 8), marker) << "and reaches its marker";
  for (u32 k = 0; k < 2; k++) {
    const u32 block = word(kBigOts + 4 * k);
    EXPECT_NE(block, 0u);
    // Each table's block must span at least 0x4000 = 16,384 bytes, the distance from its address
    // to its end.
    EXPECT_GE(word(block - 8) - block, 0x4000u) << k;
  }
}

// Blocks taken from the top of the heap while the screen runs end below the reserved areas.
TEST_F(MenuMode, NoAllocationLandsInAReservedProgramArea) {
  struct Case {
    std::vector<u16> pads;
    u32 screen;
  };
  // With a size other than 0, the screen's main allocates that many bytes, leaves the address in
  // kProbeBlock and frees the block again.
  const u32 probe = 16;
  set(kProbeSize, probe);
  for (const Case& c : {Case{{kCircle}, 0}, Case{{kLeft, kLeft, kCircle}, 5}}) {
    for (u32 policy : {1u, 2u}) {
      set(kProbePolicy, policy);
      EXPECT_TRUE(enter_as_mode(c.pads).suspended);
      ASSERT_EQ(byte(kScreen), c.screen);
      const u32 block = word(kProbeBlock);
      // The block's end may touch the program's first byte but not pass it.
      EXPECT_LE(block + probe, kScreenProgram) << c.screen << " " << policy;
    }
  }
}

// Such a file would write over the blocks above the area; the screen still runs.
TEST_F(MenuMode, AProgramLargerThanItsAreaIsNotRead) {
  // The size reaches from the program's address exactly to the end of the boot heap, and that is
  // already refused.
  put_file_size(5, game_globals::heap_boot_end - kScreenProgram);
  put_file_size(kGearModelFile, game_globals::heap_boot_end - kGearModelProgram);
  const auto blocks_before = used_blocks();
  // The first entry runs screen 0 and meets the oversized file 5. The second runs the gear shop
  // and meets the oversized model program; its own program, file 10, keeps its normal size.
  for (const std::vector<u16>& pads : {std::vector<u16>{kCircle}, {kLeft, kLeft, kCircle}}) {
    imports.clear();
    EXPECT_TRUE(enter_as_mode(pads).suspended);
    const Trace trace = menu_trace();
    for (const char* refused : {"read 5,128", "read 185,128"}) {
      EXPECT_EQ(std::count(trace.begin(), trace.end(), refused), 0) << refused;
    }
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "read 1,128"), 1);
    // The last line is the restart, so the screen's line is the one before it; neither screen 0
    // nor 5 puts a next mode between them.
    EXPECT_EQ(trace.end()[-2], "screen " + std::to_string(byte(kScreen)));
    EXPECT_EQ(used_blocks(), blocks_before);
  }
}

TEST_F(MenuMode, AModeEntryClearsTheDrawingBackgroundAfterTheSelection) {
  EXPECT_TRUE(enter_as_mode({kCircle}).suspended);
  const u32 s = state_seen();
  // Byte 24 of a buffer is the clear flag, which has to be off in both buffers once the selection
  // is over.
  for (u32 b = 0; b < 2; b++) EXPECT_EQ(byte(s + kBuffers + kBufferBytes * b + 24), 0u) << b;
  EXPECT_EQ(word(s + kDrawBuffer), s + kBuffers + kBufferBytes) << "buffer 1 again";
}

}  // namespace
}  // namespace menu_test
