// The fatal error screen: a red picture when the game runs from its disc; otherwise the heap's
// report, the heap released, and the code with its details printed every frame.
#include "mode/global_addresses.h"
#include "mode_fixture.h"
#include "system/global_addresses.h"

namespace mode_test {
namespace {

constexpr u32 kMessages = game_globals::mode_fatal_error_messages;
constexpr u32 kFatalErrorCount = game_globals::mode_fatal_error_count;
constexpr u32 kLastRequestSize = game_globals::heap_last_request_size;
constexpr u32 kLastRequestCaller = game_globals::heap_last_request_caller;
constexpr u32 kReportOutput = game_globals::console_heap_report_output;
constexpr u32 kReportFile = game_globals::heap_report_file;

class FatalScreen : public ModeModule {
 protected:
  void SetUp() override {
    ModeModule::SetUp();
    set(kExecutableFirstWord, 1);
    for (u32 i = 0; i < 6; i++) set(kMessages + 4 * i, text("message " + std::to_string(128 + i)));
    frame_limit = 3;
  }

  Ran show(u32 code) {
    set_byte(kFreshEntry, 1);
    frames = 0;
    set(kOutputCount, 0);
    return run(kDispatch, code);
  }

  static std::string frame(u32 code, u32 count, int n, const std::string& details) {
    return "System Error No " + std::to_string(code) + "\nFrom  00000000\nCount " +
           std::to_string(count) + "\nFrame " + std::to_string(n) +
           "\nMCBlog -> c:\\lserrmem.txt\n\n" + details;
  }
};

TEST_F(FatalScreen, EachCodeShowsItsMessageAndTheFailedRequestEveryFrame) {
  struct Case {
    u32 code;
    std::string details;
  };
  const Case cases[] = {
      {131, "message 131\n"},
      {130, "message 130\nProgram From 80012345\nFailure Size 4660 (1234h) byte \n"},
      {133, "message 133\nProgram From 80012345\nFailure Pointer 00001234\n"},
      {5, ""},
      {200, ""},
  };
  u32 count = 0;
  for (const Case& c : cases) {
    set(kLastRequestCaller, 0x80012345);
    set(kLastRequestSize, 0x1234);
    EXPECT_TRUE(show(c.code).suspended);
    count += 1;
    // The frame that waits at the limit has printed too.
    std::string expected;
    for (int n = 0; n <= 3; n++) expected += frame(c.code, count, n, c.details);
    EXPECT_EQ(output(), expected) << c.code;
    EXPECT_EQ(word(kFatalErrorCount), count);
  }
}

TEST_F(FatalScreen, TheModeAboutToStartIsAnnouncedFirst) {
  set(kNextMode, 5);
  show(131);
  ASSERT_FALSE(imports.calls().empty());
  EXPECT_EQ(imports.calls()[0].name, "mode");
  EXPECT_EQ(imports.calls()[0].args, std::vector<u32>{5});
}

TEST_F(FatalScreen, TheHeapIsReportedThenReleasedUpToItsEndBlock) {
  const u32 kept = call(kHeapAlloc, 0x100, 0);
  const u32 loose = call(kHeapAlloc, 0x200, 0);
  call(kHeapProtect, kept);
  show(131);
  std::vector<u32> breaks;
  for (const auto& c : imports.calls()) {
    if (c.name == "debug_break" && (c.args[0] & kMarkMask) != kMark) breaks.push_back(c.args[0]);
  }
  // 257 and 258 announce the report, whose pieces each report a write to the host file (262),
  // and the file's close (260) ends it.
  ASSERT_GE(breaks.size(), 3u);
  EXPECT_EQ(breaks[0], 257u);
  EXPECT_EQ(breaks[1], 258u);
  EXPECT_EQ(breaks[2], 262u);
  EXPECT_EQ(breaks.back(), 260u);
  EXPECT_EQ(word(kReportOutput), 0x800379C8u);
  EXPECT_EQ(word(kReportFile), 0xFFFFFFFFu);
  // The protected block went too.
  EXPECT_EQ(word(kept - 4), kFreeMark);
  EXPECT_EQ(word(loose - 4), kFreeMark);
}

TEST_F(FatalScreen, TheTwoBuffersShowInTurn) {
  show(131);
  // Frame 0 draws into B at line 240 while B' shows line 0; frame 1 the other way round.
  std::vector<std::string> display_starts;
  for (const auto& line : gpu.trace) {
    if (line.rfind("gp1 05", 0) == 0) display_starts.push_back(line);
  }
  ASSERT_GE(display_starts.size(), 3u);
  EXPECT_EQ(display_starts[0], "gp1 05000000");
  EXPECT_EQ(display_starts[1], "gp1 0503C000");
  EXPECT_EQ(display_starts[2], "gp1 05000000");
}

TEST_F(FatalScreen, FromTheDiscTheScreenIsOnlyRed) {
  for (u32 first_word : {0u, 0xFFFFFFFFu}) {
    set(kExecutableFirstWord, first_word);
    imports.clear();
    gpu.trace.clear();
    EXPECT_TRUE(show(131).suspended);
    EXPECT_EQ(output(), "");
    // Waiting in its poll loop, with no heap report.
    EXPECT_EQ(imports.calls().back().name, "yield");
    EXPECT_EQ(imports.calls().back().args, std::vector<u32>{3});
    for (const auto& c : imports.calls()) EXPECT_NE(c.name, "debug_break");
    bool red = false;
    for (const auto& line : gpu.trace)
      red = red || line.find(" 020000FF 00000000 01E00280") != std::string::npos;
    EXPECT_TRUE(red) << "no red fill of 640 x 480";
  }
}

}  // namespace
}  // namespace mode_test
