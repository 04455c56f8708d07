// The mode switch: the restart through the host, the entry of a mode at the bottom of a fresh
// stack with its overlay read, unpacked and its area cleared, and the one-block overlay cache.
#include "mode_fixture.h"

namespace mode_test {
namespace {

constexpr u32 kEntry = kRecordingEntries | 0x1234;
constexpr u32 kArea = 0x80090000;
constexpr u32 kOverlayFile = 12;

class ModeSwitch : public ModeModule {
 protected:
  void SetUp() override {
    ModeModule::SetUp();
    frame_limit = 100;
    overlay = pattern(3000, 1);
    for (std::size_t i = 1000; i < 2000; i++) overlay[i] = overlay[i % 100];
    put_file(kOverlayFile, qel_testkit::lzss::pack(overlay));
    for (u32 m : {2u, 3u}) {
      set(kOverlayFiles + 4 * m, kOverlayFile);
      set_mode(m, kEntry, kArea, kArea + 0x100, 1);
    }
    set(kOverlayBlockMode, 0xFFFFFFFF);
    set(kSelectedGroup, 4);
    set(kSelectedSub, 2);
  }

  // A dispatch at the bottom of a fresh stack, as qel_run makes it after a restart.
  Ran dispatch_fresh(u32 mode, u32 code = 0) {
    set(kNextMode, mode);
    set_byte(kFreshEntry, 1);
    return run(kDispatch, code);
  }

  Bytes overlay;
};

TEST_F(ModeSwitch, AtTheBottomOfAFreshStackItAnnouncesLoadsUnpacksAndEntersTheMode) {
  EXPECT_TRUE(dispatch_fresh(3).suspended);
  // Announced first; waits for the picture before the heap moves; the overlay read from its
  // directory, which is restored; waits after the unpack; the entry; its return leaves through
  // the host.
  EXPECT_EQ(trace({"mode", "restart", "yield"}),
            (std::vector<std::string>{"mode 3", "yield 1", "yield 1", "select 0,1", "read 12,0",
                                      "select 4,2", "sync 0", "yield 1", "yield 1", "enter 1234",
                                      "restart 1 0"}));
  ASSERT_GE(gpu.trace.size(), 3u);  // ResetGraph (1): the transfer stopped, the queue flushed
  EXPECT_EQ(gpu.trace[0], "dma 00000000 00000000 00000401");
  EXPECT_EQ(gpu.trace[1], "gp1 02000000");
  EXPECT_EQ(bytes(kOverlayArea, overlay.size()), overlay);
  EXPECT_EQ(byte(kFreshEntry), 0u);
  // The kernel menu is the default next mode, and the used block went with that selection.
  EXPECT_EQ(word(kNextMode), 0u);
  EXPECT_EQ(word(kOverlayBlock), 0u);
  EXPECT_EQ(word(kOverlayBlockMode), 0xFFFFFFFFu);
  // The heap begins one word after the mode's area.
  EXPECT_EQ(word(kHeapFirstBlock), kArea + 0x100 + 4 + 8);
}

TEST_F(ModeSwitch, ABlockLoadedAheadIsUnpackedWithoutASecondRead) {
  const u32 block = call(kLoadOverlayBlock, 2);
  EXPECT_NE(block, 0u);
  EXPECT_EQ(call(kLoadOverlayBlock, 2), block);
  EXPECT_EQ(trace(), (std::vector<std::string>{"select 0,1", "read 12,0", "select 4,2"}));
  call(kSelectNextMode, 2);
  EXPECT_EQ(word(kOverlayBlock), block);
  imports.clear();
  EXPECT_TRUE(dispatch_fresh(2).suspended);
  EXPECT_EQ(trace(), (std::vector<std::string>{"mode 2", "sync 0", "enter 1234", "restart 1 0"}));
  EXPECT_EQ(bytes(kOverlayArea, overlay.size()), overlay);
}

TEST_F(ModeSwitch, SelectingAnotherModeFreesTheBlock) {
  const u32 block = call(kLoadOverlayBlock, 2);
  call(kSelectNextMode, 3);
  EXPECT_EQ(word(kNextMode), 3u);
  EXPECT_EQ(word(kOverlayBlock), 0u);
  EXPECT_EQ(word(kOverlayBlockMode), 0xFFFFFFFFu);
  EXPECT_EQ(word(block - 4), kFreeMark);
}

TEST_F(ModeSwitch, AResidentModeIsEnteredWithoutAReadOrAClearedArea) {
  set_mode(0, kEntry, kArea, kArea + 0x10, 0);
  for (u32 a = kArea; a <= kArea + 0x10; a += 4) set(a, 0xAAAAAAAA);
  EXPECT_TRUE(dispatch_fresh(0).suspended);
  EXPECT_EQ(trace(), (std::vector<std::string>{"mode 0", "enter 1234", "restart 1 0"}));
  for (u32 a = kArea; a <= kArea + 0x10; a += 4) EXPECT_EQ(word(a), 0xAAAAAAAAu);
}

TEST_F(ModeSwitch, TheAreaClearedIsEveryWordAfterItsStartUpToItsEnd) {
  struct Case {
    u32 start, end;
  };
  const Case cases[] = {
      {kArea, kArea}, {kArea, kArea + 4}, {kArea, kArea + 0x10}, {kArea + 0x20, kArea}};
  for (const Case& c : cases) {
    // The heap starts again right after each area, so each dispatch begins with a fresh one.
    call(kHeapInit);
    set_mode(3, kEntry, c.start, c.end, 1);
    const u32 last = std::max(c.start, c.end);
    for (u32 a = kArea - 8; a <= last; a += 4) set(a, 0x5A5A5A5A);
    dispatch_fresh(3);
    for (u32 a = kArea - 8; a <= last; a += 4) {
      // The heap's first header lands in the two words after the area.
      if (a > c.end && a < c.end + 12) continue;
      const bool cleared = a > c.start && a <= c.end;
      EXPECT_EQ(word(a), cleared ? 0u : 0x5A5A5A5Au)
          << std::hex << "area " << c.start << ".." << c.end << " word " << a;
    }
  }
}

TEST_F(ModeSwitch, ADispatchFromInsideAModeOnlyAsksTheHostToRestart) {
  for (u32 code : {0u, 131u}) {
    imports.clear();
    set(kNextMode, 3);
    EXPECT_TRUE(run(kDispatch, code).suspended);
    ASSERT_EQ(imports.calls().size(), 1u);
    EXPECT_EQ(imports.calls()[0].name, "restart");
    EXPECT_EQ(imports.calls()[0].args, (std::vector<u32>{1, code}));
  }
}

TEST_F(ModeSwitch, AnOverlayWithoutRoomEndsOnTheAllocationFailureScreen) {
  put_file_size(kOverlayFile, 0x300000);
  set(kExecutableFirstWord, 1);
  frame_limit = 3;  // the two blanks before the heap moves, and the screen's first frame
  EXPECT_TRUE(dispatch_fresh(3).suspended);
  EXPECT_EQ(word(kOverlayBlockMode), 0xFFFFFFFFu);
  for (const auto& line : trace()) EXPECT_NE(line.rfind("read", 0), 0u) << line;
  const std::string shown = output();
  EXPECT_EQ(shown.rfind("System Error No 130\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("Failure Size 3145728 (300000h) byte \n"), std::string::npos) << shown;
}

TEST_F(ModeSwitch, TheBattlingModesTaskStartsAtZero) {
  set(0x80050618, 3);
  call(kSetArenaTask);
  EXPECT_EQ(word(0x80050618), 0u);
}

}  // namespace
}  // namespace mode_test
