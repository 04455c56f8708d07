// The movie mode end to end on the kit's disc: the mode switch reads mode 6's packed overlay,
// unpacks it and enters the mode through its checked entry; the mode places the player's image
// from the movie directory, plays the requested movie through the real CD drive, movie decoder
// and GPU, Cross fades its sound and stops it on the fifth frame, its last picture stays on
// screen and the requested next mode follows.
#include "movie/global_addresses.h"
#include "movie_mode_disc_fixture.h"

namespace movie_mode_disc_test {
namespace movie_mode_disc_test_unit {
namespace {

constexpr u32 kStopTimer = game_globals::movie_mode_stop_timer;
constexpr u32 kCross = 0x0040;

// What the run did after a tag's first call with these arguments.
std::size_t count_after(const std::vector<Call>& all, const Call& from, u32 tag) {
  const auto at = std::find(all.begin(), all.end(), from);
  return static_cast<std::size_t>(
      std::count_if(at, all.end(), [tag](const Call& c) { return c.tag == tag; }));
}

class RequestedMovie : public MovieModeDisc {};

TEST_F(RequestedMovie, CrossStopsItOnTheFifthFrameItsPictureStaysAndTheNextModeFollows) {
  const Movies movies = movie_set(12, 8);
  start_up(movies);
  request(0x81, 1, 3, 0, 12);
  set(kPressAfterShown, 4);
  set(kPressButton, kCross);
  // The restart into the next mode ends the run.
  EXPECT_EQ(enter_movie_mode(), "Unreachable instruction executed");
  // The mode switch announced and entered mode 6 through its entry's checked code.
  EXPECT_EQ(calls({kModeEntered}).size(), 1u);
  EXPECT_GE(disc.host.others.count("mode"), 1u);
  // Frames from the second (the first re-synchronises the stream) in order, none after the stop.
  const std::vector<Call> shown = calls({kFrameShown});
  ASSERT_GE(shown.size(), 4u);
  for (std::size_t k = 0; k < shown.size(); k++) EXPECT_EQ(shown[k].args[0], k + 2) << k;
  EXPECT_LT(shown.size(), movies.frames.size() - 1) << "stopped before its end";
  // The fade: the CD audio goes to 0 over 10 ticks, and the fifth frame from the press leaves.
  const std::vector<Call> all = log.read(disc.module.memory().base());
  const Call fade = log.logged(kCdVolume, {0, 10});
  ASSERT_EQ(std::count(all.begin(), all.end(), fade), 1);
  EXPECT_EQ(count_after(all, fade, kSoftReset), 5u);
  EXPECT_EQ(sword(kStopTimer), 1);
  EXPECT_GT(disc.host.cd.xa_sectors_played(), 0u) << "picture and XA audio";
  // The last picture shown is in rows 0..239 and on screen there, in 24-bit colour.
  const u32 last = shown.back().args[0];
  std::vector<std::uint16_t> expected =
      kit::decoded_picture(movies.frames[last - 1], 320, 240, true);
  EXPECT_TRUE(vram(0, 0, 480, 240) == expected) << "frame " << last;
  const auto display = disc.host.gpu.core().display();
  EXPECT_EQ(display.y, 0u);
  EXPECT_TRUE(display.depth24);
  EXPECT_TRUE(display.enabled);
  // The requested mode is selected and the mode switch restarts into it.
  EXPECT_EQ(word(kNextMode), 3u);
  const auto& made = disc.host.others.calls();
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.back().name, "restart");
  EXPECT_EQ(made.back().args, (std::vector<u32>{1, 0}));
}

}  // namespace
}  // namespace movie_mode_disc_test_unit
}  // namespace movie_mode_disc_test
