// The GPU reset, the drawing and display environments and vertical sync.
#include "gpulib_fixture.h"
#include "qel_gpu/gpu.h"
#include "system/global_addresses.h"

namespace gpulib_test {
namespace gpulib_env_test {
namespace {

// Display and drawing environments are both built at this address, so setting up one overwrites
// the other. Packets and copies go to kScratch + 0x200 and + 0x400, beyond the 92 bytes of a
// drawing environment.
constexpr u32 kEnv = kScratch;
constexpr u32 kVideoMode = game_globals::gpu_video_mode;

class Env : public GpuLib {
 protected:
  void SetUp() override {
    GpuLib::SetUp();
    // Tests start from a finished mode 0 reset, which leaves GPU type 3. Several compare the whole
    // trace without clearing it first, so this step must leave the trace empty.
    reset_graph();
  }

  // DISPENV: disp, screen, isinter, isrgb24.
  void set_disp_env(std::initializer_list<int> disp, std::initializer_list<int> screen,
                    int isinter = 0, int isrgb24 = 0) {
    set_halves(kEnv, disp);
    set_halves(kEnv + 8, screen);
    // One word covers the two flag bytes and the two bytes after them: isinter 1 with isrgb24 1
    // gives 0x0101. The upper half is written as zero, which matters because PutDispEnv stores the
    // video mode in byte 18.
    set_words(kEnv + 16, {static_cast<u32>(isinter | isrgb24 << 8)});
  }

  // DRAWENV without its packet.
  void set_draw_env(std::initializer_list<int> clip, int ofs_x, int ofs_y, int isbg) {
    set_halves(kEnv, clip);
    // Seven halfwords from offset 8: the drawing offset, four zeros for the texture window, and
    // texture page 10 at offset 20.
    set_halves(kEnv + 8, {ofs_x, ofs_y, 0, 0, 0, 0, 10});
    set_byte(kEnv + 22, 1);  // dtd
    set_byte(kEnv + 23, 1);  // dfe
    set_byte(kEnv + 24, static_cast<std::uint8_t>(isbg));
    // The clear colour 1, 2, 3 is easy to spot in a packet: it appears as 030201 under the command
    // byte, as in 0x02030201 or 0x60030201.
    set_byte(kEnv + 25, 1);
    set_byte(kEnv + 26, 2);
    set_byte(kEnv + 27, 3);
    set(kEnv + 28, 0x00123456);
  }
};

// Runs the reset for the answers that lead to types 0 to 4. Version 2 gives type 3, or 4 with mode
// 8. Version 1 sends one more probe and then depends on status bit 12: clear gives type 0, set
// gives type 1, or 2 with mode 8. Mode 5 sends no probe and gives type 0.
TEST_F(Env, ResetGraphFindsTheGpuType) {
  struct Case {
    u32 mode, version, status;
    Trace tail;
    u32 type;
  };
  const Case cases[] = {
      {0, 2, 0x1C000000, {"gp1 10000007"}, 3},
      {8, 2, 0x1C000000, {"gp1 10000007", "gp1 09000001"}, 4},
      {0, 1, 0x1C000123, {"gp1 10000007", "gp0 E1001123"}, 0},
      {0, 1, 0x1C001000, {"gp1 10000007", "gp0 E1001000"}, 1},
      {8, 1, 0x1C001000, {"gp1 10000007", "gp0 E1001000", "gp1 20000504"}, 2},
      {5, 2, 0x1C000000, {}, 0},
  };
  set(kResetWord, 0xAB123456);
  // Gives each type a different width limit, so kMaxWidth shows which table entry was taken: type
  // 3 must yield 1024.
  for (u32 type = 0; type < 5; ++type) set(kWidthLimits + 4 * type, 256 * (type + 1));
  for (const Case& c : cases) {
    gpu.trace.clear();
    gpu.status = c.status;
    gpu.reads = {c.version, 0};
    call(kResetGraph, {c.mode});
    // Every case starts with these three steps. The first word is kResetWord without its top byte,
    // 0xAB123456 becoming 00123456.
    Trace expected{"gp0 00123456", "dma 00000000 00000000 00000401", "gp1 00000000"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(gpu.trace, expected) << c.mode << " " << c.version;
    EXPECT_EQ(byte(kGpuType), c.type);
    EXPECT_EQ(byte(kQueueEnabled), 1u);
    EXPECT_EQ(half(kMaxWidth), 256 * (c.type + 1));
    // The caches are filled with ones, so the next environment put compares as different and is
    // sent in full.
    EXPECT_EQ(word(kDrawEnvCache), 0xFFFFFFFFu);
    EXPECT_EQ(word(kDispEnvCache + 16), 0xFFFFFFFFu);
  }
}

// Mode 1 drops the pending work but keeps the library's state: the read and write positions return
// to 0, while the callback, the entry memory and the GPU type survive.
TEST_F(Env, ResetGraphOneOnlyStopsTheTransferAndEmptiesTheQueue) {
  call(kDrawSyncCallback, {kRecordingCallback});
  set(kQueueWrite, 5);
  set(kQueueRead, 2);
  set(kQueueEntries, 0x1234);
  call(kResetGraph, {1});
  EXPECT_EQ(gpu.trace, (Trace{"dma 00000000 00000000 00000401", "gp1 02000000", "gp1 01000000"}));
  EXPECT_EQ(word(kQueueWrite), 0u);
  EXPECT_EQ(word(kQueueRead), 0u);
  EXPECT_EQ(word(kDrawSyncCallbackCell), kRecordingCallback);
  EXPECT_EQ(word(kQueueEntries), 0x1234u);
  EXPECT_EQ(byte(kGpuType), 3u);

  // Mode 0 on the same state does clear the callback and the queue entries, which shows that their
  // survival above is special to mode 1.
  call(kResetGraph, {0});
  EXPECT_EQ(word(kDrawSyncCallbackCell), 0u);
  EXPECT_EQ(word(kQueueEntries), 0u);
}

// Unlike mode 1, mode 3 first sends a zero gp0 word and replaces the type 3 left by the fixture
// with 0.
TEST_F(Env, ResetGraphThreeResetsTheCommandBufferWithTypeZero) {
  call(kResetGraph, {3});
  EXPECT_EQ(gpu.trace, (Trace{"gp0 00000000", "dma 00000000 00000000 00000401", "gp1 02000000",
                              "gp1 01000000"}));
  EXPECT_EQ(byte(kGpuType), 0u);
}

TEST_F(Env, TheCallbackResetRunsOnlyOnce) {
  EXPECT_EQ(half(kCallbacksReset), 1u);  // the fixture's reset ran it
  set(kVsyncCallback, 0x80100010);
  set(kIntrCallbacks + 8, 0x80100020);
  set(kVblankCount, 77);
  // With the flag already 1, a full reset must leave the installed callbacks and the blank count
  // alone.
  call(kResetGraph, {0});
  EXPECT_EQ(word(kVsyncCallback), 0x80100010u);
  EXPECT_EQ(word(kVblankCount), 77u);

  // Clearing the flag by hand lets the callback reset run again, so the same call now zeroes the
  // callbacks, the blank count and the vertical sync base.
  set_half(kCallbacksReset, 0);
  set(kDmaCallbacks + 24, 0x80100030);
  set(game_globals::gpu_vsync_base_count, 5);
  call(kResetGraph, {0});
  EXPECT_EQ(word(kVsyncCallback), 0u);
  EXPECT_EQ(word(kIntrCallbacks + 8), 0u);
  EXPECT_EQ(word(kDmaCallbacks + 24), 0u);
  EXPECT_EQ(word(kVblankCount), 0u);
  EXPECT_EQ(word(game_globals::gpu_vsync_base_count), 0u);
}

TEST_F(Env, PutDispEnvSendsOnlyWhatChanged) {
  set_disp_env({0, 0, 320, 240}, {0, 0, 0, 0});
  call(kPutDispEnv, {kEnv});
  // The first put sends all four commands: start address, horizontal range, vertical range and
  // mode. 06C60260 packs 608 (0x260) with 3168 (0xC60) shifted by 12, and 07040010 packs 16 with
  // 256 shifted by 10.
  EXPECT_EQ(gpu.trace, (Trace{"gp1 05000000", "gp1 06C60260", "gp1 07040010", "gp1 08000001"}));
  // The low byte of each control command is remembered at the index of its command number: 0x60
  // from command 06, 0x10 from 07 and 0x01 from 08.
  EXPECT_EQ(byte(kControlWords + 6), 0x60u);
  EXPECT_EQ(byte(kControlWords + 7), 0x10u);
  EXPECT_EQ(byte(kControlWords + 8), 0x01u);

  gpu.trace.clear();
  call(kPutDispEnv, {kEnv});
  // An unchanged environment still sends its start address, but nothing else.
  EXPECT_EQ(gpu.trace, Trace{"gp1 05000000"});

  gpu.trace.clear();
  set_halves(kEnv, {0, 256});
  call(kPutDispEnv, {kEnv});
  EXPECT_EQ(gpu.trace, (Trace{"gp1 05040000", "gp1 08000001"}));

  gpu.trace.clear();
  // Turning the display off also invalidates the cached environment, so the next put sends
  // everything again. The command's bit is inverted: mask 0 sends 03000001 and mask 1 sends
  // 03000000.
  call(kSetDispMask, {0});
  call(kPutDispEnv, {kEnv});
  EXPECT_EQ(gpu.trace, (Trace{"gp1 03000001", "gp1 05040000", "gp1 06C60260", "gp1 07040010",
                              "gp1 08000001"}));
  EXPECT_EQ(byte(kControlWords + 3), 1u);
  call(kSetDispMask, {1});
  EXPECT_EQ(gpu.trace.back(), "gp1 03000000");
  EXPECT_EQ(byte(kControlWords + 3), 0u);
}

// The mode's bits add up from independent choices. A width of 320 contributes 1 and 640
// contributes 3; a tall picture adds 0x24, 24-bit colour 0x10 and video mode 1 adds 0x08. So 640 x
// 480 gives 0x27, and 320 x 289 in video mode 1 gives 0x2D, one line past the last height without
// 0x24.
TEST_F(Env, TheDisplayModeFollowsWidthHeightAndVideoMode) {
  struct Case {
    int w, h;
    u32 video_mode;
    int isinter, isrgb24;
    u32 mode;
  };
  const Case cases[] = {
      {256, 240, 0, 0, 0, 0x08000000}, {320, 240, 0, 0, 0, 0x08000001},
      {368, 240, 0, 0, 0, 0x08000040}, {512, 240, 0, 0, 0, 0x08000002},
      {640, 480, 0, 0, 0, 0x08000027}, {640, 480, 0, 1, 1, 0x08000037},
      {320, 288, 1, 0, 0, 0x08000009}, {320, 289, 1, 0, 0, 0x0800002D},
  };
  for (const Case& c : cases) {
    set(kVideoMode, c.video_mode);
    // Invalidates the cached environment, so the mode is sent even when a case repeats values of
    // the one before.
    call(kSetDispMask, {0});
    set_disp_env({0, 0, c.w, c.h}, {0, 0, 0, 0}, c.isinter, c.isrgb24);
    gpu.trace.clear();
    call(kPutDispEnv, {kEnv});
    EXPECT_EQ(gpu.trace.back(), "gp1 " + hex(c.mode)) << c.w << "x" << c.h;
    EXPECT_EQ(byte(kEnv + 18), c.video_mode);  // pad0 takes the video mode byte
  }
}

// Horizontally, start is 608 + 10x and end lies 10w further, with w 0 meaning 256. The end is
// worked out from the unclamped start: x -11 gives 498, sent as 500, but the end is 498 + 2560 =
// 3058. It stays at least 80 past the start sent. Vertically, start is 16 + y, or 19 + y in video
// mode 1, and h 0 means 240 lines; y 250 is held at 256 and its end at 258.
TEST_F(Env, TheDisplayRangesClampAtTheScreenEdges) {
  struct Case {
    int x, y, w, h;
    u32 video_mode;
    u32 horizontal, vertical;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0x06000000 | 608 | 3168 << 12, 0x07000000 | 16 | 256 << 10},
      {-11, 0, 0, 0, 0, 0x06000000 | 500 | 3058 << 12, 0x07000000 | 16 | 256 << 10},
      {-11, 0, -10, 0, 0, 0x06000000 | 500 | 580 << 12, 0x07000000 | 16 | 256 << 10},
      {269, 0, 0, 0, 0, 0x06000000 | 3290 | 3370 << 12, 0x07000000 | 16 | 256 << 10},
      {10, 0, 256, 0, 0, 0x06000000 | 708 | 3268 << 12, 0x07000000 | 16 | 256 << 10},
      {0, 8, 0, 224, 0, 0x06000000 | 608 | 3168 << 12, 0x07000000 | 24 | 248 << 10},
      {0, -4, 0, 0, 0, 0x06000000 | 608 | 3168 << 12, 0x07000000 | 16 | 252 << 10},
      {0, 250, 0, 0, 0, 0x06000000 | 608 | 3168 << 12, 0x07000000 | 256 | 258 << 10},
      {0, 0, 0, 0, 1, 0x06000000 | 608 | 3168 << 12, 0x07000000 | 19 | 259 << 10},
      {0, -4, 0, 0, 1, 0x06000000 | 608 | 3168 << 12, 0x07000000 | 16 | 255 << 10},
  };
  for (const Case& c : cases) {
    set(kVideoMode, c.video_mode);
    call(kSetDispMask, {0});
    set_disp_env({0, 0, 320, 240}, {c.x, c.y, c.w, c.h});
    gpu.trace.clear();
    call(kPutDispEnv, {kEnv});
    // Fatal, because the next lines index the trace. Position 1 is the horizontal range and
    // position 2 the vertical one, which holds only when all four commands are sent.
    ASSERT_EQ(gpu.trace.size(), 4u);
    EXPECT_EQ(gpu.trace[1], "gp1 " + hex(c.horizontal)) << c.x << " " << c.w;
    EXPECT_EQ(gpu.trace[2], "gp1 " + hex(c.vertical)) << c.y << " " << c.h;
  }
}

TEST_F(Env, PutDrawEnvFillsAlignedAreasAtTheirAbsolutePosition) {
  set_draw_env({0, 240, 320, 224}, 0, 240, 1);
  call(kPutDrawEnv, {kEnv});
  // The nine words with the area and offset left at zero; the lines below substitute the real
  // values. E100060A is texture page 10 plus 0x200 for dither and 0x400 for drawing to the
  // display.
  const std::string packet =
      " E3000000 E4000000 E5000000 E100060A E2000000 E6000000 02030201 00F00000 00E00140";
  // The corner is inclusive: 0 + 320 - 1 = 319 and 240 + 224 - 1 = 463.
  const u32 bottom_right = 0xE4000000 | 319 | 463 << 10;
  const u32 offset = 0xE5000000 | 240 << 11;
  std::string expected = packet;
  expected.replace(expected.find("E4000000"), 8, hex(bottom_right));
  expected.replace(expected.find("E5000000"), 8, hex(offset));
  expected.replace(expected.find("E3000000"), 8, hex(0xE3000000 | 240 << 10));
  EXPECT_EQ(gpu.trace, (Trace{"projections", "gp1 04000002",
                              "dma " + hex(kEnv + 28) + " 00000000 01000401:" + expected}));
  // PutDrawEnv builds the packet inside the environment itself, at offset 28. The tag says nine
  // words, and its link 0x123456 has been replaced by the end marker.
  EXPECT_EQ(word(kEnv + 28), 0x09FFFFFFu);
  // The cached copy covers all 23 words, seven of settings and sixteen of packet space, so it
  // includes the packet just built.
  EXPECT_EQ(words(kDrawEnvCache, 23), words(kEnv, 23));

  set(kScratch + 0x200, 0x00345678);
  // The same environment through SetDrawEnv gives a rectangle instead of a fill, and the caller's
  // link stays in the tag. Its y is 240 - 240 = 0, since rectangles are drawn relative to the
  // offset.
  call(kSetDrawEnv, {kScratch + 0x200, kEnv});
  EXPECT_EQ(word(kScratch + 0x200), 0x09345678u);
  EXPECT_EQ(word(kScratch + 0x200 + 28), 0x60030201u);  // the rectangle, relative to the offset
  EXPECT_EQ(word(kScratch + 0x200 + 32), 0u);
  EXPECT_EQ(word(kScratch + 0x200 + 36), 0x00E00140u);
}

TEST_F(Env, DrawEnvironmentsClampToVideoMemory) {
  set_draw_env({1000, 500, 100, 100}, 0, 0, 1);
  set_byte(kEnv + 24, 1);
  call(kSetDrawEnv, {kScratch + 0x200, kEnv});
  EXPECT_EQ(word(kScratch + 0x204), 0xE3000000u | 1000 | 500 << 10);
  // 1000 + 100 - 1 = 1099 is held at 1023, and 500 + 100 - 1 = 599 at 511.
  EXPECT_EQ(word(kScratch + 0x208), 0xE4000000u | 1023 | 511 << 10);

  set_draw_env({0, 0, -5, 600}, 0, 0, 1);
  call(kSetDrawEnv, {kScratch + 0x200, kEnv});
  EXPECT_EQ(word(kScratch + 0x200 + 36), 511u << 16);  // a negative width fills nothing

  set_draw_env({0, 0, 320, 240}, 0, 0, 0);
  call(kSetDrawEnv, {kScratch + 0x200, kEnv});
  // Without a background clear the three clear words are left out, so the length falls from nine
  // to six.
  EXPECT_EQ(word(kScratch + 0x200), 0x06000000u);  // the link is kept
}

// The drawing environment's packet, word by word, as SetDrawEnv (put 0) and PutDrawEnv (put 1)
// build it.
class DrawEnvPacket : public Env {
 protected:
  static constexpr u32 kPacket = kScratch + 0x200;

  // Input for one packet. The offset and the clear default to 0, so a case that gives only x, y, w
  // and h yields the six-word packet.
  struct Env5114 {
    int x, y, w, h, ofs_x = 0, ofs_y = 0;
    int isbg = 0;
  };
  // The packet's words after the tag, for put 0 or 1.
  std::vector<u32> packet(const Env5114& e, u32 put) {
    set_draw_env({e.x, e.y, e.w, e.h}, e.ofs_x, e.ofs_y, e.isbg);
    set(kPacket, 0x00ABCDEF);
    if (put == 0) {
      call(kSetDrawEnv, {kPacket, kEnv});
      EXPECT_EQ(word(kPacket) & 0xFFFFFF, 0xABCDEFu);  // the link is kept
      // The tag's top byte decides how many words are returned, so the vector's size shows whether
      // the clear was added.
      return words(kPacket + 4, word(kPacket) >> 24);
    }
    // PutDrawEnv takes no packet address: its words are read from inside the environment, after
    // the tag at offset 28.
    call(kPutDrawEnv, {kEnv});
    return words(kEnv + 32, word(kEnv + 28) >> 24);
  }
};

// The second case shows that the far corner comes from the unclamped position: -5 + 100 - 1 = 94,
// not 99, while the near corner is held at 0.
TEST_F(DrawEnvPacket, TheAreaIsClampedToVideoMemoryAndSummedInSixteenBits) {
  struct Case {
    Env5114 env;
    u32 top_left, bottom_right;
  };
  const Case cases[] = {
      {{0, 0, 320, 240}, 0xE3000000, 0xE4000000 | 239 << 10 | 319},
      {{-5, -5, 100, 100}, 0xE3000000, 0xE4000000 | 94 << 10 | 94},
      {{1000, 500, 100, 100}, 0xE3000000 | 500 << 10 | 1000, 0xE4000000 | 511 << 10 | 1023},
      // 30000 + 10000 - 1 wraps to a negative halfword, which clamps to 0.
      {{30000, 0, 10000, 240}, 0xE3000000 | 1023, 0xE4000000 | 239 << 10},
  };
  for (const Case& c : cases) {
    const auto words = packet(c.env, 0);
    // Fatal, because the checks below index up to word 5.
    ASSERT_EQ(words.size(), 6u) << c.env.x;
    EXPECT_EQ(words[0], c.top_left) << c.env.x;
    EXPECT_EQ(words[1], c.bottom_right) << c.env.x;
    EXPECT_EQ(words[5], 0xE6000000u);
  }
}

// The first and third cases share one environment and differ only in put, so the command changes
// from 0x02 to 0x60 and the position from absolute to relative. In the second, x 8 is not aligned,
// and its position is 8 - 4 = 4 across and 16 - 16 = 0 down.
TEST_F(DrawEnvPacket, TheClearIsAFillWhenPutAndAlignedElseARectangle) {
  struct Case {
    Env5114 env;
    u32 put;
    u32 command, position, size;
  };
  const Case cases[] = {
      // Put and aligned: a fill at absolute coordinates.
      {{64, 16, 256, 200, 64, 16, 1}, 1, 0x02030201, 16u << 16 | 64, 200u << 16 | 256},
      // Not aligned, or only set: a rectangle relative to the drawing offset.
      {{8, 16, 256, 200, 4, 16, 1}, 1, 0x60030201, 0u << 16 | 4, 200u << 16 | 256},
      {{64, 16, 256, 200, 64, 16, 1}, 0, 0x60030201, 0, 200u << 16 | 256},
      // A negative height clears no lines; a size past video memory stops at its limit.
      {{0, 0, 2000, -3, 0, 0, 1}, 0, 0x60030201, 0, 1023},
  };
  for (const Case& c : cases) {
    const auto words = packet(c.env, c.put);
    ASSERT_EQ(words.size(), 9u) << c.env.x << " put " << c.put;
    EXPECT_EQ(words[6], c.command) << c.env.x << " put " << c.put;
    EXPECT_EQ(words[7], c.position) << c.env.x << " put " << c.put;
    EXPECT_EQ(words[8], c.size) << c.env.x << " put " << c.put;
  }
}

TEST_F(DrawEnvPacket, GpuTypesOneAndTwoUseTheWideLayout) {
  // Texture page 0x2A0A (bit 13 kept only when wide), dither and drawing to the display on.
  const Env5114 e{100, 200, 50, 40, 2000, 1500};
  // Type 3 is in the list to show that the wide layout belongs to types 1 and 2 and not to every
  // type above 0.
  for (std::uint8_t type : {0, 1, 2, 3}) {
    set_byte(kGpuType, type);
    set_draw_env({e.x, e.y, e.w, e.h}, e.ofs_x, e.ofs_y, 0);
    // Has to follow set_draw_env, which writes texture page 10 on each pass.
    set_half(kEnv + 20, 0x2A0A);
    call(kSetDrawEnv, {kPacket, kEnv});
    // The local variable hides the fixture's method of the same name, even inside its own
    // initialiser, so the call needs this->.
    const auto words = this->words(kPacket + 4, 6);
    const bool wide = type == 1 || type == 2;
    if (wide) {
      EXPECT_EQ(words[0], 0xE3000000u | 200 << 12 | 100);
      EXPECT_EQ(words[1], 0xE4000000u | 239 << 12 | 149);
      EXPECT_EQ(words[2], 0xE5000000u | 1500 << 12 | 2000);
      // Wide keeps 0x220A of the page and sets the flags at 0x800 and 0x1000, giving 0x3A0A. The
      // narrow form below keeps 0x080A and sets 0x200 and 0x400, giving 0x0E0A.
      EXPECT_EQ(words[3], 0xE1000000u | (0x2A0A & 0x27FF) | 0x800 | 0x1000);
    } else {
      EXPECT_EQ(words[0], 0xE3000000u | 200 << 10 | 100);
      EXPECT_EQ(words[1], 0xE4000000u | 239 << 10 | 149);
      EXPECT_EQ(words[2], 0xE5000000u | (1500 & 0x7FF) << 11 | (2000 & 0x7FF));
      EXPECT_EQ(words[3], 0xE1000000u | (0x2A0A & 0x9FF) | 0x200 | 0x400);
    }
  }
}

TEST_F(DrawEnvPacket, TheRealGpuTakesTheRegistersThePacketNames) {
  // Texture window 16 x 32 at (8, 64); a red clear of the whole area.
  const Env5114 e{64, 32, 128, 96, 70, 40, 1};
  set_draw_env({e.x, e.y, e.w, e.h}, e.ofs_x, e.ofs_y, e.isbg);
  set_halves(kEnv + 12, {8, 64, 16, 32});
  // Red 248 becomes 31 in the five-bit channel, the 0x001F expected in video memory.
  set_byte(kEnv + 25, 248);
  set_byte(kEnv + 26, 0);
  set_byte(kEnv + 27, 0);
  call(kPutDrawEnv, {kEnv});
  qel_gpu::Gpu core;
  // Feeds the packet's words to the emulated GPU in order, leaving out the tag, which is only
  // length and link.
  for (u32 w : words(kEnv + 32, word(kEnv + 28) >> 24)) core.write_gp0(w);
  EXPECT_EQ(core.drawing_area(), (qel_gpu::raster::ClipRect{64, 32, 191, 127}));
  EXPECT_EQ(core.offset().x, 70);
  EXPECT_EQ(core.offset().y, 40);
  EXPECT_EQ(core.draw_mode, 0x60Au);  // page 10, dither, drawing to the display
  // Counted in units of 8 pixels: masks (256 - 16) / 8 = 30 and (256 - 32) / 8 = 28, then offsets
  // 8 / 8 = 1 and 64 / 8 = 8.
  EXPECT_EQ(core.texture_window, 30u | 28u << 5 | 1u << 10 | 8u << 15);
  EXPECT_EQ(core.mask_setting, 0u);
  const auto vram = core.pixels.deref();
  // Video memory has 1024 pixels to a line. The area's first and last pixels must be red, while
  // the line below it and the column to its right stay 0.
  EXPECT_EQ(vram[32 * 1024 + 64], 0x001Fu);
  EXPECT_EQ(vram[127 * 1024 + 191], 0x001Fu);
  EXPECT_EQ(vram[128 * 1024 + 191], 0u);
  EXPECT_EQ(vram[32 * 1024 + 192], 0u);
}

TEST_F(Env, GetDrawEnvCopiesTheLastEnvironment) {
  set_draw_env({0, 0, 320, 240}, 0, 0, 0);
  call(kPutDrawEnv, {kEnv});
  call(kGetDrawEnv, {kScratch + 0x400});
  // The comparison includes the packet that PutDrawEnv wrote into kEnv, since the cache was filled
  // after it was built.
  EXPECT_EQ(words(kScratch + 0x400, 23), words(kEnv, 23));
}

TEST_F(Env, DefaultEnvironmentsStartAtTheLeftEdge) {
  // Fills the structure with a pattern, so a field that the routine fails to write shows as EE
  // bytes.
  for (u32 i = 0; i < 23; ++i) set(kEnv + 4 * i, 0xEEEEEEEE);
  call(kSetDefDrawEnv, {kEnv, 240, 320, 224});
  EXPECT_EQ(words(kEnv, 7),
            (std::vector<u32>{240u << 16, 224u << 16 | 320, 240u << 16, 0, 0, 0x0101000A, 0}));
  call(kSetDefDrawEnv, {kEnv, 0, 640, 480});
  // Byte 23, drawing to the displayed area, is off for 480 lines. With video mode 1, 288 lines
  // still turn it on.
  EXPECT_EQ(byte(kEnv + 23), 0u);
  set(kVideoMode, 1);
  call(kSetDefDrawEnv, {kEnv, 0, 320, 288});
  EXPECT_EQ(byte(kEnv + 23), 1u);

  call(kSetDefDispEnv, {kEnv, 16, 320, 240});
  EXPECT_EQ(words(kEnv, 5), (std::vector<u32>{16u << 16, 240u << 16 | 320, 0, 0, 0}));
}

// ---- Vertical sync ----

class VSync : public GpuLib {
 protected:
  void SetUp() override {
    GpuLib::SetUp();
    // Only a yield with argument 1 advances the blank count, which is what lets a wait end. Other
    // yields leave time standing still.
    imports.on("yield", [this](const auto& c, auto&) {
      if (c.arg(0) == 1) set(kVblankCount, word(kVblankCount) + 1);
      return ImportResult::done();
    });
    // The scanline counter is whatever the test last stored in hcount, so elapsed lines are exact.
    imports.on("rcnt_read", [this](const auto&, auto&) { return ImportResult::done(hcount); });
  }
  std::int32_t vsync(std::int32_t mode) {
    return static_cast<std::int32_t>(call(kVSync, {static_cast<u32>(mode)}));
  }

  u32 hcount = 0;
};

TEST_F(VSync, ModeOneReturnsTheScanlinesWithoutWaiting) {
  hcount = 100;
  EXPECT_EQ(vsync(1), 100);
  hcount = 130;
  // 130 and not 30: mode 1 measures from the last wait and does not move that base.
  EXPECT_EQ(vsync(1), 130);
  EXPECT_TRUE(yields().empty());
}

TEST_F(VSync, ModeZeroWaitsForTheNextBlankEvenWhenLate) {
  hcount = 50;
  EXPECT_EQ(vsync(0), 50);
  EXPECT_EQ(yields(), Trace{"1"});
  EXPECT_EQ(word(game_globals::gpu_vsync_base_count), 1u);
  EXPECT_EQ(word(game_globals::gpu_vsync_base_hcount), 50u);
  hcount = 70;
  // The wait before this one moved the base to 50, so 70 - 50 = 20 lines have passed.
  EXPECT_EQ(vsync(0), 20);
  EXPECT_EQ(yields(), (Trace{"1", "1"}));
  set(kVblankCount, word(kVblankCount) + 3);  // a slow frame
  // Drops the recorded calls so that only the next wait is counted. Three blanks have already gone
  // by, yet mode 0 still waits for one more.
  imports.clear();
  vsync(0);
  EXPECT_EQ(yields(), Trace{"1"});
}

TEST_F(VSync, ModeTwoWaitsTwoBlanksFromTheLastWait) {
  vsync(0);
  imports.clear();
  vsync(2);
  // The base count is 1 after the first wait, so mode 2 waits until 3. One blank then passes by
  // itself, and the next call needs only one more yield to reach 5.
  EXPECT_EQ(yields(), (Trace{"1", "1"}));
  set(kVblankCount, word(kVblankCount) + 1);
  imports.clear();
  vsync(2);
  EXPECT_EQ(yields(), Trace{"1"});
}

TEST_F(VSync, TheLastCountSkipsTheSecondWait) {
  set(kVblankCount, 0x7FFFFFFF);
  set(game_globals::gpu_vsync_base_count, 0x7FFFFFFF);
  // One more than 0x7FFFFFFF is negative as a signed 32-bit number, and the call returns without
  // waiting for it.
  vsync(0);
  EXPECT_TRUE(yields().empty());
}

TEST_F(VSync, NegativeModesYieldOncePerFruitlessPoll) {
  set(kVblankCount, 9);
  EXPECT_EQ(vsync(-1), 9);
  EXPECT_TRUE(yields().empty());
  // The second poll finds the count still at 9, so it yields once, with argument 3. That yield
  // does not advance the count, and the result stays 9.
  EXPECT_EQ(vsync(-1), 9);
  EXPECT_EQ(yields(), Trace{"3"});
  EXPECT_EQ(word(kPollCount), 0u);
  set(kVblankCount, 10);
  imports.clear();
  EXPECT_EQ(vsync(-1), 10);
  EXPECT_TRUE(yields().empty());
  // Another wait in between counts as time passing.
  set(kWaitCount, word(kWaitCount) + 1);
  EXPECT_EQ(vsync(-1), 10);
  EXPECT_TRUE(yields().empty());
}

TEST_F(VSync, NegativeModesNeverYieldInACriticalSectionOrAnInterrupt) {
  set(kVblankCount, 1);
  vsync(-1);
  // The count remains 1 from here on, so each later poll is a fruitless one that would yield
  // outside these two states.
  set_byte(kCritical, 1);
  vsync(-1);
  vsync(-1);
  set_byte(kCritical, 0);
  set(kInInterrupt, 1);
  vsync(-1);
  vsync(-1);
  EXPECT_TRUE(yields().empty());
}

TEST_F(VSync, InsideAnInterruptItPollsUntilTheDevicesDeliverABlank) {
  set(kInInterrupt, 1);
  int polls = 0;
  // Stands in for devices that deliver a blank on every third poll. Mode 0 must keep polling until
  // the count moves, so it makes exactly three polls and no yield.
  imports.on("poll_now", [&](const auto&, auto&) {
    if (++polls % 3 == 0) set(kVblankCount, word(kVblankCount) + 1);
    return ImportResult::done(1);
  });
  vsync(0);
  EXPECT_TRUE(yields().empty());
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(word(kVblankCount), 1u);
}

TEST_F(VSync, VSyncCallbackStoresTheAddress) {
  call(kVSyncCallback, {0x80100040});
  EXPECT_EQ(word(kVsyncCallback), 0x80100040u);
  call(kVSyncCallback, {0});
  EXPECT_EQ(word(kVsyncCallback), 0u);
}

}  // namespace
}  // namespace gpulib_env_test
}  // namespace gpulib_test
