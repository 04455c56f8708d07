// The mode switch: the restart through the host, the entry of a mode at the bottom of a fresh
// stack with its overlay read, unpacked and its area cleared, and the one-block overlay cache.
#include "mode/global_addresses.h"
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

// The room of an overlay ends at the heap's first header, 2 KiB above the mode's area while the
// overlay is loaded. A size word past it (or past the end of RAM, which it would wrap round)
// ends on the fatal screen before a byte is unpacked; an overlay that fills it is entered.
TEST_F(ModeSwitch, AnOverlayLargerThanItsRoomEndsOnTheFatalScreenWithNothingWritten) {
  constexpr u32 kStart = kOverlayArea + 0x800;
  constexpr u32 kEnd = kOverlayArea + 0x900;
  constexpr u32 kRoom = kEnd + 2048 - kOverlayArea;
  const struct {
    const char* name;
    u32 size;       // of the overlay packed
    u32 size_word;  // what its size word says
    bool entered;
  } cases[] = {
      {"exactly its room", kRoom, kRoom, true},
      {"a byte more", kRoom + 1, kRoom + 1, false},
      {"past the end of RAM", kRoom + 1, 1'639'697, false},
  };
  for (const auto& c : cases) {
    // Each dispatch begins with a fresh heap and nothing shown.
    call(kHeapInit);
    imports.clear();
    set(kOutputCount, 0);
    set(kOverlayBlockMode, 0xFFFFFFFF);
    set_mode(3, kEntry, kStart, kEnd, 1);
    set(kExecutableFirstWord, 1);
    // The two blanks before the heap moves, then the two after the unpack or the screen's first
    // frames.
    frames = 0;
    frame_limit = 4;
    Bytes code = pattern(c.size, 5);
    for (std::size_t i = 64; i < code.size(); i++) code[i] = code[i % 64];
    Bytes packed = qel_testkit::lzss::pack(code);
    ASSERT_EQ(packed[0] | packed[1] << 8 | packed[2] << 16, static_cast<int>(c.size)) << c.name;
    for (int i = 0; i < 4; i++) packed[i] = static_cast<std::uint8_t>(c.size_word >> (8 * i));
    put_file(kOverlayFile, packed);
    // After the boot heap's header, which the overlay area begins with.
    const Bytes marks(kStart + 4 - kOverlayArea - 8, 0x5A);
    set_bytes(kOverlayArea + 8, marks);
    // Free heap far above the room, which an unpack of the size word would reach.
    const Bytes far(0x10000, 0x33);
    set_bytes(0x80100000, far);
    EXPECT_TRUE(dispatch_fresh(3).suspended) << c.name;
    const auto traced = trace();
    const bool entered = std::find(traced.begin(), traced.end(), "enter 1234") != traced.end();
    EXPECT_EQ(entered, c.entered) << c.name;
    if (c.entered) {
      // All of it but the heap's header that now follows the mode's area.
      Bytes unpacked = bytes(kOverlayArea, kRoom);
      std::copy_n(code.begin() + (kEnd + 4 - kOverlayArea), 8,
                  unpacked.begin() + (kEnd + 4 - kOverlayArea));
      EXPECT_EQ(unpacked, code) << c.name;
      EXPECT_EQ(bytes(0x80100000, far.size()), far) << c.name;
      continue;
    }
    EXPECT_EQ(output().rfind("System Error No 127\n", 0), 0u) << c.name << ": " << output();
    EXPECT_EQ(bytes(kOverlayArea + 8, marks.size()), marks) << c.name << ": nothing unpacked";
    EXPECT_EQ(bytes(0x80100000, far.size()), far) << c.name << ": nothing past the room";
  }
}

// The unpacker writes the size word's bytes and not one more, also where a back-reference of 18
// runs on past them, and never past the end of RAM, which it would wrap round.
TEST_F(ModeSwitch, TheUnpackerNeverWritesPastItsBlock) {
  constexpr u32 kRamEnd = 0x80200000;
  const struct {
    const char* name;
    Bytes stream;
    u32 destination;
    u32 written;  // bytes of 0x41 expected from the destination
  } cases[] = {
      // flag 0x02: the literal 'A', then distance 1, length 18 (0xF0 0x01 read as 01 F0).
      {"a long reference cut at the size", {5, 0, 0, 0, 0x02, 0x41, 0x01, 0xF0}, 0x80100000, 5},
      {"a long reference to the size", {19, 0, 0, 0, 0x02, 0x41, 0x01, 0xF0}, 0x80100000, 19},
      {"a size past the end of RAM",
       {0,    1,    0,    0,    0xFE, 0x41, 0x01, 0xF0, 0x01, 0xF0,
        0x01, 0xF0, 0x01, 0xF0, 0x01, 0xF0, 0x01, 0xF0, 0x01, 0xF0},
       kRamEnd - 40,
       40},
  };
  for (const auto& c : cases) {
    set_bytes(c.destination, Bytes(std::min<u32>(64, kRamEnd - c.destination), 0x77));
    set_bytes(0x80000000, Bytes(64, 0x77));
    const u32 source = stage(c.stream);
    call(kUnpackLzss, source, c.destination);
    EXPECT_EQ(bytes(c.destination, c.written), Bytes(c.written, 0x41)) << c.name;
    if (c.destination + c.written < kRamEnd) {
      EXPECT_EQ(byte(c.destination + c.written), 0x77u) << c.name << ": the byte past the block";
    } else {
      EXPECT_EQ(bytes(0x80000000, 64), Bytes(64, 0x77)) << c.name << ": RAM's start";
    }
  }
}

TEST_F(ModeSwitch, TheBattlingModesTaskStartsAtZero) {
  set(game_globals::mode_arena_task, 3);
  call(kSetArenaTask);
  EXPECT_EQ(word(game_globals::mode_arena_task), 0u);
}

}  // namespace
}  // namespace mode_test
