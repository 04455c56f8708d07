// The overlay's driver on a scripted clock: the frame-rate measurement, the notice queue and
// the state notices, badges from hostile bytes, the width kept clear of touch controls, and
// drawing only while something shows.

#include "qel_ui/overlay/frame_rate_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qel_toolkit_testkit/golden.h"

namespace qel_ui::overlay {
namespace {

using namespace qel_toolkit;

// Splits whole nanoseconds into seconds and a rest below one second, so 5'016'666'667 becomes {5,
// 16'666'667}. Integers keep the tests at exact limits free of floating-point rounding.
Stamp at_ns(std::uint64_t nanos) {
  return {nanos / 1'000'000'000, static_cast<std::uint32_t>(nanos % 1'000'000'000)};
}
Stamp at_s(double seconds) { return stamp_of(seconds); }

std::string counter(FrameRateUi& ui) { return ui.overlay().properties.counter.peek(); }

TEST(FrameRate, ReadsNoRateForTheFirstSecondThenTheSteadyRate) {
  auto ui = FrameRateUi::create(1);
  // The division gives 16'666'666, and 60 of those fall 40 ns short of a second. With one added,
  // 60 intervals make 1'000'000'020 ns, so the 61st frame is the first past the second, while the
  // 60th, at 983'333'353 ns, still reads no rate.
  const std::uint64_t frame_ns = 1'000'000'000 / 60 + 1;  // just over 1/60 s
  std::uint64_t t = 5'000'000'000;
  for (int i = 0; i < 60; ++i, t += frame_ns) {
    ASSERT_TRUE(ui->frame(at_ns(t), 1, true));
    ASSERT_EQ(counter(*ui), kNoRate) << "frame " << i;
  }
  ASSERT_TRUE(ui->frame(at_ns(t), 1, true));
  EXPECT_EQ(counter(*ui), "60 FPS");
  // Switched off the measurement stops; on again it starts afresh.
  ASSERT_TRUE(ui->frame(at_ns(t += frame_ns), 1, false));
  // Enough time has passed since the very first frame for a rate, so reading none shows that the
  // old measurement was dropped.
  ASSERT_TRUE(ui->frame(at_ns(t += frame_ns), 1, true));
  EXPECT_EQ(counter(*ui), kNoRate);
}

TEST(FrameRate, AGapOfMoreThanASecondRestartsAndExactlyOneDoesNot) {
  // Start at 10 s, a frame at 10.5 s, then the gap.
  for (auto [gap, expected] : {std::pair<std::uint64_t, std::string>{1'200'000'000, kNoRate},
                               std::pair<std::uint64_t, std::string>{1'000'000'000, "1 FPS"}}) {
    SCOPED_TRACE(gap);
    auto ui = FrameRateUi::create(1);
    ASSERT_TRUE(ui->frame(at_ns(10'000'000'000), 1, true));
    ASSERT_TRUE(ui->frame(at_ns(10'500'000'000), 1, true));
    ASSERT_TRUE(ui->frame(at_ns(10'500'000'000 + gap), 1, true));
    // After exactly 1 s: two frames counted over 1.5 s, 1.33 a second.
    EXPECT_EQ(counter(*ui), expected);
  }
  // Time running backwards restarts too.
  auto ui = FrameRateUi::create(1);
  // The step back to 19.5 s becomes the new start. The last frame comes 0.9 s after it, still
  // within the first second, so there is no rate yet.
  ASSERT_TRUE(ui->frame(at_s(20), 1, true));
  ASSERT_TRUE(ui->frame(at_s(19.5), 1, true));
  ASSERT_TRUE(ui->frame(at_s(20.4), 1, true));
  EXPECT_EQ(counter(*ui), kNoRate);
}

TEST(FrameRate, AnExactHalfRoundsToEven) {
  // Both cases are needed. Rounding halves up would turn 2.5 into 3, and rounding them down would
  // turn 3.5 into 3; only rounding to even gives 2 and 4.
  for (auto [frames, expected] : {std::pair{5, "2 FPS"}, std::pair{7, "4 FPS"}}) {
    // frames counted over exactly 2 s: 2.5 and 3.5.
    auto ui = FrameRateUi::create(1);
    ASSERT_TRUE(ui->frame(at_s(1), 1, true));
    // Multiplying before dividing puts the last frame at exactly 3 s, so the span is 2 s to the
    // nanosecond even though 2 s does not divide evenly by 7.
    for (int i = 1; i <= frames; ++i)
      ASSERT_TRUE(ui->frame(at_ns(1'000'000'000 + 2'000'000'000ull * i / frames), 1, true));
    EXPECT_EQ(counter(*ui), expected) << frames;
  }
}

TEST(Notices, QueueBehindTheActiveOneEachForItsOwnTime) {
  auto ui = FrameRateUi::create(1);
  ui->notify(NoticeKind::Achievement, "First", "", {}, 6, at_s(1));
  ui->notify(NoticeKind::Info, "Second", "two", {}, 2, at_s(2));
  ui->notify(NoticeKind::Failure, "Third", "", {}, 3, at_s(3));
  ui->notify(NoticeKind::Info, "Fourth", "", {}, 1, at_s(4));
  // A notice's time runs from when it is shown, not from when it was queued. "Second" arrives at 2
  // s but is shown at 7 s, when "First" has had its 6 s, and lasts until 9 s. The end itself is
  // excluded: at exactly 7 s the next one is already up.
  const struct {
    double t;
    std::optional<std::string> notice;
  } script[] = {
      {1, "First"}, {6.9, "First"},  {7, "Second: two"}, {8.9, "Second: two"},
      {9, "Third"}, {11.9, "Third"}, {12, "Fourth"},     {12.9, "Fourth"},
      {13, {}},     {20, {}},
  };
  for (const auto& step : script) {
    ASSERT_TRUE(ui->frame(at_s(step.t), 1, false));
    EXPECT_EQ(ui->notice(), step.notice) << step.t;
  }
  EXPECT_FALSE(ui->visible());
}

TEST(Notices, AStateNoticeReplacesTheActiveOneAndTheQueueWaits) {
  auto ui = FrameRateUi::create(1);
  ui->notify(NoticeKind::Achievement, "Unlocked", "", {}, 6, at_s(0));
  ui->notify(NoticeKind::Info, "Next", "", {}, 5, at_s(0));
  // Takes the place of "Unlocked" at once, without waiting for a frame, and lasts 4 s. At 5 s
  // "Next" follows from the queue: "Unlocked" does not come back, although its own time would have
  // run to 6 s.
  ui->notify_state(true, std::nullopt, at_s(1));
  EXPECT_EQ(ui->notice(), "State saved");
  EXPECT_EQ(ui->overlay().properties.notice_kind.peek(), 0);
  ASSERT_TRUE(ui->frame(at_s(4.9), 1, false));
  EXPECT_EQ(ui->notice(), "State saved");
  ASSERT_TRUE(ui->frame(at_s(5), 1, false));
  EXPECT_EQ(ui->notice(), "Next");

  // With an error text the notice turns into a failure and lasts 8 s, from 6 s to 14 s. It again
  // drops the active notice, so nothing is left to show afterwards.
  ui->notify_state(true, std::string("The disk is full"), at_s(6));
  auto& p = ui->overlay().properties;
  EXPECT_EQ(p.notice_title.peek(), "Could not save state");
  EXPECT_EQ(p.notice_detail.peek(), "The disk is full");
  EXPECT_EQ(p.notice_kind.peek(), 1);
  EXPECT_EQ(ui->notice(), "Could not save state: The disk is full");
  ASSERT_TRUE(ui->frame(at_s(13.9), 1, false));
  EXPECT_TRUE(ui->notice());
  ASSERT_TRUE(ui->frame(at_s(14), 1, false));
  EXPECT_FALSE(ui->notice());
  ui->notify_state(false, std::nullopt, at_s(15));
  EXPECT_EQ(ui->notice(), "State loaded");
  // Even at the same stamp, the newer state notice replaces the one before instead of queueing
  // behind it.
  ui->notify_state(false, std::string("no state"), at_s(15));
  EXPECT_EQ(ui->notice(), "Could not load state: no state");
}

TEST(Notices, TheLongestNoticeNeverEnds) {
  auto ui = FrameRateUi::create(1);
  // 3 s plus the longest duration does not fit in 64 bits. A sum that wrapped round would come out
  // at 2 s, and the notice would be over before it began.
  ui->notify(NoticeKind::Info, "Forever", "", {}, ~std::uint64_t{0}, at_s(3));
  ASSERT_TRUE(ui->frame(Stamp{~std::uint64_t{0}, 999'999'998}, 1, false));
  EXPECT_EQ(ui->notice(), "Forever");
  // The largest sum that still fits keeps its nanoseconds. One second more would overflow and
  // gives the last stamp instead.
  EXPECT_EQ(later({5, 7}, ~std::uint64_t{0} - 5), (Stamp{~std::uint64_t{0}, 7}));
  EXPECT_EQ(later({5, 7}, ~std::uint64_t{0} - 4), kLastStamp);
}

// Makes a real, opaque white PNG by writing it to the test output directory and reading the bytes
// back. The size is part of the file name, so pictures of different sizes do not overwrite each
// other.
std::vector<std::uint8_t> png_bytes(std::uint32_t width, std::uint32_t height) {
  Frame frame{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0xFF)};
  auto path = std::filesystem::path(QEL_UI_TEST_OUTPUT) / "badges" /
              ("badge_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(qel_toolkit_testkit::write_png(frame, path));
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Badges, OnlyBoundedDecodablePngBytesGiveABadge) {
  auto good = png_bytes(4, 3);
  auto wide = png_bytes(513, 64);
  auto edge = png_bytes(512, 2);
  auto truncated = good;
  // The PNG signature and header chunk take 33 bytes, so 40 leaves a valid header with a good size
  // and cuts off the image data. The refusal has to come from the decoding.
  truncated.resize(40);
  auto not_png = good;
  // Byte 1 is the 'P' of the PNG signature.
  not_png[1] = 'Q';
  auto zero_side = good;
  // The width is stored big-endian in bytes 16 to 19, so for a width of 4 clearing the last byte
  // is enough to make it zero.
  zero_side[19] = 0;  // width 0 in the header
  // The height field ends with byte 23, so 23 bytes are one too few to read the size from.
  std::vector<std::uint8_t> short_bytes(good.begin(), good.begin() + 23);
  const struct {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes;
    bool badge;
  } cases[] = {
      {"a small PNG", good, true},      {"512 wide", edge, true},
      {"513 x 64", wide, false},        {"truncated", truncated, false},
      {"not a PNG", not_png, false},    {"a zero side", zero_side, false},
      {"23 bytes", short_bytes, false}, {"none", std::nullopt, false},
  };
  for (const auto& c : cases) {
    ImagePtr badge = badge_image(c.bytes);
    EXPECT_EQ(badge != nullptr, c.badge) << c.name;
  }
  ASSERT_TRUE(badge_image(good));
  EXPECT_EQ(badge_image(good)->width(), 4u);
  // A refused badge still shows the notice, without it.
  auto ui = FrameRateUi::create(1);
  ui->notify(NoticeKind::Achievement, "Unlocked", "", wide, 5, at_s(0));
  EXPECT_EQ(ui->notice(), "Unlocked");
  EXPECT_FALSE(ui->overlay().properties.notice_badge.peek());
}

TEST(Width, KeepClearNarrowsForControlsInTheBand) {
  auto ui = FrameRateUi::create(2);
  EXPECT_EQ(ui->size(), (std::pair<std::uint32_t, std::uint32_t>{608, 220}));
  const float left = 16, top = 16, scale = 2;
  // Controls are in physical pixels and the width is in logical ones. A control 250 in leaves 250
  // - 8 = 242; one 100 in would leave 92 and is held at the minimum of 200. The band is 110 * 2 =
  // 220 pixels high, and a control that only touches its top or bottom edge does not count. A
  // position that is not a number is ignored.
  const struct {
    const char* name;
    std::vector<ClearRect> controls;
    float width;
  } cases[] = {
      {"no controls", {}, 304},
      {"one 250 in", {{left + 250 * scale, top + 40, 80, 80}}, 242},
      {"one 100 in", {{left + 100 * scale, top + 40, 80, 80}}, 200},
      {"one below the band", {{left + 100 * scale, top + 220, 80, 80}}, 304},
      {"one ending at the band's top", {{left + 100 * scale, top - 80, 80, 80}}, 304},
      {"one left of the overlay", {{0, top, 10, 10}}, 200},
      {"not a number", {{std::nanf(""), top, 10, 10}}, 304},
  };
  for (const auto& c : cases) {
    ui->keep_clear(left, top, scale, c.controls);
    EXPECT_EQ(ui->width(), c.width) << c.name;
    EXPECT_EQ(ui->size().first, static_cast<std::uint32_t>(c.width * 2)) << c.name;
    EXPECT_EQ(ui->size().second, 220u) << c.name;
  }
  // The width settles on a whole number and never exceeds 304.
  ui->set_width(250.4f);
  EXPECT_EQ(ui->width(), 250);
  ui->set_width(1000);
  EXPECT_EQ(ui->width(), 304);
  // A picture side is at least 1, a half rounds up (100.5 gives 101), and a value too large for 32
  // bits stops at the largest one.
  EXPECT_EQ(hud_size(0.2f, 1), 1u);
  EXPECT_EQ(hud_size(100.5f, 1), 101u);
  EXPECT_EQ(hud_size(1e10f, 1), 4294967295u);
}

TEST(Drawing, NothingIsDrawnWhileNothingShowsAndANoticeDrawsOnTheNextFrame) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  // The callback reports the picture's size once during creation and again only when the size
  // changes, so the length of this list counts the changes.
  auto ui = FrameRateUi::create(1, [&](std::uint32_t w, std::uint32_t h) {
    sizes.push_back({w, h});
  });
  EXPECT_EQ(sizes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{304, 110}}));
  // Taken as a baseline, so the checks do not depend on whether creation itself draws.
  std::uint64_t drawn = ui->frames_drawn();
  for (int i = 0; i < 3; ++i) {
    auto frame = ui->frame(at_s(i), 1, false);
    ASSERT_TRUE(frame);
    // The result has two levels: the outer one says whether the call succeeded, the inner one
    // whether a new picture was drawn.
    EXPECT_FALSE(*frame);
  }
  EXPECT_EQ(ui->frames_drawn(), drawn);
  ui->notify(NoticeKind::Success, "State saved", "", {}, 4, at_s(3));
  auto frame = ui->frame(at_s(3), 1, false);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(*frame);
  EXPECT_EQ(ui->frames_drawn(), drawn + 1);
  // Unchanged, nothing is drawn again; a new scale makes a new picture.
  frame = ui->frame(at_s(3.1), 1, false);
  EXPECT_FALSE(*frame);
  frame = ui->frame(at_s(3.2), 2, false);
  EXPECT_TRUE(*frame);
  EXPECT_EQ(sizes.back(), (std::pair<std::uint32_t, std::uint32_t>{608, 220}));
  EXPECT_EQ(sizes.size(), 2u);
  EXPECT_EQ(ui->picture().width, 608u);
  // A scale that rounds to the same picture keeps the texture.
  ASSERT_TRUE(ui->frame(at_s(3.3), 2.0004f, false));
  EXPECT_EQ(sizes.size(), 2u);
  EXPECT_EQ(ui->size(), (std::pair<std::uint32_t, std::uint32_t>{608, 220}));
}

}  // namespace
}  // namespace qel_ui::overlay
