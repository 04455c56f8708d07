// The menu mode's debug selection: pad states against the chosen screen and parameter and the
// console's lines, the heap report's switch and first block, an overflowed pad queue, and the
// disc mode in which no text reaches the screen.
#include "menu_fixture.h"

namespace menu_test {
namespace {

class DebugSelection : public MenuModule {
 protected:
  // The text of one frame: the screen's line and the parameter's.
  static std::string lines(u32 screen, const std::string& parameter) {
    return "\n\n     Menu=(" + std::to_string(screen) + ")" + kNames.at(screen) + "\n\n\n     " +
           parameter + "\n";
  }
  bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  // The words the frames' ordering tables sent to the GPU, one text per frame.
  std::vector<std::string> drawn_lists() {
    std::vector<std::string> out;
    const u32 s = word(kStateCurrent);
    for (const auto& line : gpu.trace) {
      for (u32 b = 0; b < 2; b++) {
        const u32 head = s + kBuffers + kBufferBytes * b + 112 + 60;
        const std::string start = "dma " + qel_testkit::hex_word(head) + " ";
        if (line.rfind(start, 0) == 0) out.push_back(line.substr(line.find(':') + 1));
      }
    }
    return out;
  }
};

TEST_F(DebugSelection, PadStatesChooseTheScreenAndItsParameter) {
  struct Case {
    std::vector<u16> pads;
    u32 screen;
    u32 parameter;
    std::string line;
  };
  const std::vector<u16> up11(11, kUp);
  auto then_circle = [](std::vector<u16> pads) {
    pads.push_back(kCircle);
    return pads;
  };
  const Case cases[] = {
      {{kCircle}, 0, 0, "Chr =(0)"},
      {{kLeft, kCircle}, 6, 0, "CdNo =(0)"},
      {{kLeft, kRight, kCircle}, 0, 0, "Chr =(0)"},
      {{kLeft, kLeft, kCircle}, 5, 0, "ShopNo =(0)"},
      {{kDown, kCircle}, 0, 30, "Robo =(19)"},
      {{kRight, kRight, kRight, kRight, kDown, kCircle}, 4, 255, "ShopNo =(255)"},
      {{kLeft, kDown, kCircle}, 6, 0, "CdNo =(0)"},
      {{kLeft, kUp, kCircle}, 6, 1, "CdNo =(1)"},
      {{kLeft, kUp, kUp, kCircle}, 6, 0, "CdNo =(0)"},
      {then_circle(up11), 0, 11, "Robo =(0)"},
      {{kUp, kUp, kUp, kCircle}, 0, 3, "Chr =(3)"},
      {{kDown, kUp, kCircle}, 0, 0, "Chr =(0)"},
      {{kUp, kUp, kRight, kCircle}, 1, 0, "Chr =(0)"},
      {{kDown, kLeft, kCircle}, 6, 0, "CdNo =(0)"},
      // A shop number has no bound; its low byte is kept.
      {{kLeft, kLeft, kDown, kUp, kCircle}, 5, 0, "ShopNo =(256)"},
      // A state without any of the buttons is passed over; of several, the first decides.
      {{0, kLeft, kCircle}, 6, 0, "CdNo =(0)"},
      {{kRight | kLeft, kCircle}, 1, 0, "Chr =(0)"},
  };
  for (const Case& c : cases) {
    set(mode_test::kOutputCount, 0);
    EXPECT_TRUE(enter_as_mode(c.pads).suspended);
    EXPECT_EQ(byte(kScreen), c.screen) << c.line;
    EXPECT_EQ(byte(kScreenParameter), c.parameter) << c.line;
    const std::string text = output();
    EXPECT_TRUE(ends_with(text, lines(c.screen, c.line))) << c.line << ":" << text;
    // The set-up's frame, then one frame per command and the first one's.
    const int passed_over = static_cast<int>(std::count(c.pads.begin(), c.pads.end(), 0));
    EXPECT_EQ(frames, 2 + static_cast<int>(c.pads.size()) - passed_over) << c.line;
  }
}

TEST_F(DebugSelection, TheTextOfEveryFrameComesBeforeItsCommand) {
  set(mode_test::kOutputCount, 0);
  EXPECT_TRUE(enter_as_mode({kRight, kDown, kCircle}).suspended);
  EXPECT_EQ(output(), lines(0, "Chr =(0)") + lines(0, "Chr =(0)") + lines(1, "Chr =(0)") +
                          lines(1, "Robo =(19)"));
}

TEST_F(DebugSelection, SelectShowsTheHeapReportAndLTwoAndLOneMoveItsFirstBlock) {
  struct Case {
    std::vector<u16> pads;
    bool shown;
    int reports;  // frames that printed the report
    u32 page;
  };
  const Case cases[] = {
      {{kCircle}, false, 0, 1},
      {{kSelect, kCircle}, true, 3, 1},
      {{kSelect, kSelect, kCircle}, false, 1, 1},
      {{kL2, kL2, kL1, kCircle}, false, 0, 2},
      {{kL1, kL1, kCircle}, false, 0, 0},
  };
  for (const Case& c : cases) {
    set(mode_test::kOutputCount, 0);
    EXPECT_TRUE(enter_as_mode(c.pads).suspended);
    const u32 s = state_seen();
    EXPECT_EQ(byte(s + kHeapReportShown), c.shown ? 1u : 0u) << c.pads.size();
    EXPECT_EQ(byte(s + kHeapReportPage), c.page) << c.pads.size();
    const std::string text = output();
    int reports = 0;
    for (auto at = text.find("ADDR--"); at != std::string::npos; at = text.find("ADDR--", at + 1))
      reports++;
    EXPECT_EQ(reports, c.reports) << c.pads.size();
    EXPECT_EQ(byte(kScreen), 0u);
  }
}

TEST_F(DebugSelection, AnOverflowedQueueIsClearedAndGivesNoCommand) {
  frame_limit = 4;
  set(kQueueOverflowed, 1);
  EXPECT_TRUE(enter_as_mode({kLeft, kCircle}).suspended);
  EXPECT_EQ(frames, 4) << "still selecting";
  EXPECT_EQ(word(kQueueCount), 0u);
  EXPECT_EQ(word(kQueueOverflowed), 0u);
  EXPECT_EQ(byte(word(kStateCurrent) + kInputEvent), 8u);
  for (const auto& line : menu_trace()) EXPECT_EQ(line.rfind("screen", 0), std::string::npos);
}

// The lines are printed either way; only their drawing stops.
TEST_F(DebugSelection, InTheSilentDiscModeNoTextIsDrawnYetCircleStillConfirms) {
  for (u32 disc_mode : {0u, 0xFFFFFFFFu}) {
    gpu.trace.clear();
    set(kDiscModeWord, disc_mode);
    set(mode_test::kOutputCount, 0);
    EXPECT_TRUE(enter_as_mode({kSelect, kLeft, kCircle}).suspended);
    EXPECT_EQ(byte(kScreen), 6u) << disc_mode;
    const std::vector<std::string> lists = drawn_lists();
    ASSERT_EQ(lists.size(), 4u) << disc_mode;
    for (const std::string& words : lists) EXPECT_EQ(words.empty(), disc_mode != 0) << words;
    EXPECT_EQ(output().find("ADDR--") != std::string::npos, disc_mode == 0);
    EXPECT_NE(output().find("Menu=(6)DISC"), std::string::npos);
  }
}

}  // namespace
}  // namespace menu_test
