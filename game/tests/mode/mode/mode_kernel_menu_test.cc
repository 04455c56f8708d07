// The kernel menu: its cursor, the choice that dispatches after a frame drawn with buffer 1,
// the header and list on the console, and the cursor triangle in the frame's drawing.
#include "mode/global_addresses.h"
#include "mode_fixture.h"
#include "system/global_addresses.h"

namespace mode_test {
namespace {

constexpr u32 kCursor = game_globals::mode_kernel_menu_cursor;
constexpr u32 kFrameCount = game_globals::mode_kernel_menu_frame_count;
constexpr u32 kBufferIndex = game_globals::mode_kernel_menu_buffer_index;
constexpr u32 kCurrentBuffer = game_globals::mode_kernel_menu_current_buffer;
constexpr u32 kRunning = game_globals::mode_kernel_menu_running;
constexpr u32 kBuffers = game_globals::mode_kernel_menu_buffers;
constexpr u32 kBufferSize = 136;
constexpr u32 kPressed = game_globals::pad_port0_pressed;
constexpr u32 kRepeated = game_globals::pad_port0_repeated;
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kConfirm = 0x20;

class KernelMenu : public ModeModule {
 protected:
  void SetUp() override {
    ModeModule::SetUp();
    set(kNextMode, 0);
  }
  // Runs the menu until the wait of the frame after `frames` frames.
  Ran run_menu(int frames_passing) {
    frame_limit = frames_passing;
    frames = 0;
    return run(kRunKernelMenu);
  }
};

TEST_F(KernelMenu, TheCursorWrapsAtBothEnds) {
  struct Case {
    u32 from;
    std::uint16_t buttons;
    u32 to;
  };
  const Case cases[] = {{0, kUp, 5},   {5, kDown, 0}, {2, kUp | kDown, 2},
                        {2, kDown, 3}, {3, kUp, 2},   {4, 0, 4}};
  for (const Case& c : cases) {
    set(kCursor, c.from);
    set_half(kRepeated, c.buttons);
    EXPECT_TRUE(run_menu(0).suspended);
    EXPECT_EQ(word(kCursor), c.to) << c.from << " " << c.buttons;
    EXPECT_EQ(word(kRunning), 1u);
  }
}

TEST_F(KernelMenu, AChoiceDispatchesAfterAFrameDrawnWithBufferOne) {
  struct Case {
    u32 frame_count;
    int frames_before_dispatch;
  };
  // An even frame count draws with buffer 1.
  for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{6, 1}}) {
    imports.clear();
    set(kFrameCount, c.frame_count);
    set(kCursor, 2);
    set_half(kPressed, kConfirm);
    on_frame = [this](int) { set_half(kPressed, 0); };
    EXPECT_TRUE(run_menu(10).suspended);
    EXPECT_EQ(frames, c.frames_before_dispatch) << c.frame_count;
    ASSERT_EQ(imports.calls().back().name, "restart");
    EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{1, 0}));
    EXPECT_EQ(word(kNextMode), 3u);  // line 2 is the world map
    EXPECT_EQ(word(kRunning), 0u);
    EXPECT_EQ(word(kBufferIndex), 1u);
    EXPECT_EQ(word(kCurrentBuffer), kBuffers + kBufferSize);
  }
}

TEST_F(KernelMenu, TheHeaderShowsThePlayTimeAndWhereTheGameRuns) {
  set_byte(game_globals::pad_play_time_hours, 1);
  set_byte(game_globals::pad_play_time_minutes, 2);
  set_byte(game_globals::pad_play_time_seconds, 3);
  const std::string list =
      "    Field\n    Battle\n    Worldmap\n    Battling\n    Menu\n    Movie\n\n";
  for (u32 first_word : {1u, 0u}) {
    set(kExecutableFirstWord, first_word);
    set(kOutputCount, 0);
    run_menu(0);
    EXPECT_EQ(output(), std::string(" TESSALUNE Kernel MENU\n  01:02:03 ") +
                            (first_word ? "PC HDD" : "CD EMU") + " MODE\n\n" + list);
  }
}

TEST_F(KernelMenu, TheCursorTriangleStandsBesideItsLine) {
  set(kCursor, 2);
  run_menu(1);
  // Frame 0 draws with buffer 1, whose one-entry table leads to the white flat triangle.
  const std::string list = "dma " + qel_testkit::hex_word(kBuffers + kBufferSize + 112);
  bool found = false;
  for (const auto& line : gpu.trace) {
    if (line.rfind(list, 0) != 0) continue;
    found = true;
    EXPECT_NE(line.find(" 20FFFFFF 00380020 003C0027 00400020"), std::string::npos) << line;
  }
  EXPECT_TRUE(found);
  for (u32 b = 0; b < 2; b++) {
    const u32 buffer = kBuffers + kBufferSize * b;
    EXPECT_EQ(bytes(buffer + 22, 6), (Bytes{1, 1, 1, 0, 0, 32})) << b;  // dither, clear, colour
    EXPECT_EQ(byte(buffer + 116 + 3), 4u);                              // the triangle's length
    EXPECT_EQ(bytes(buffer + 120, 4), (Bytes{255, 255, 255, 0x20}));
  }
}

}  // namespace
}  // namespace mode_test
