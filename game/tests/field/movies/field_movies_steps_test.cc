// The movie's steps: the host's skip request and the soft-reset check before any step, the
// player stepped n times with the sound cues that came due fired in table order, the wait for
// the disc with the field running, and the player's frame routine.
#include "field_movies_fixture.h"

namespace field_movies_test {
namespace {

constexpr u32 kBankId = 0x2A;
constexpr u32 kBankRecord = 0x80110000;

class MovieStepsTest : public FieldMoviesTest {
 protected:
  void SetUp() override {
    FieldMoviesTest::SetUp();
    set(kMovieStopped, 0);
    set(kMovieMode, 0);
    set_half(kBankRecord + 20, kBankId);
    set(kSoundBank, kBankRecord);
    imports.on("movie_skip", [this](const auto&, auto&) {
      skip_asks += 1;
      return qel_core::module::ImportResult::done(skip_answer);
    });
  }
  void cues(std::initializer_list<std::pair<u16, u16>> entries) {
    u32 k = 0;
    for (const auto& [frame, code] : entries) {
      set_half(kCues + 4 * k, frame);
      set_half(kCues + 4 * k + 2, code);
      ++k;
    }
  }
  u32 skip_asks = 0;
  u32 skip_answer = 0;
};

TEST_F(MovieStepsTest, NoStepsOnlyAsksForTheSkipAndChecksTheReset) {
  skip_answer = 1;
  set(kFadeBits, 0x40);
  call(kRunFrames, {0});
  EXPECT_EQ(tags(), (std::vector<u32>{kCallSoftReset}));
  EXPECT_EQ(skip_asks, 1u);
  EXPECT_EQ(word(kFadeBits), 0xC0u);  // the skip is allowed; the sound bit stays
  EXPECT_EQ(word(kEndCount), 0u);
}

TEST_F(MovieStepsTest, AWindowedMovieDoesNotAskTheHost) {
  skip_answer = 1;
  set(kMovieMode, 2);
  call(kRunFrames, {2});
  EXPECT_EQ(skip_asks, 0u);
  EXPECT_EQ(word(kFadeBits), 0u);
  EXPECT_EQ(count_calls(kCallMoviePoll), 2u);
}

TEST_F(MovieStepsTest, AStoppedMovieMakesNoStep) {
  set(kMovieStopped, u(-1));
  call(kRunFrames, {3});
  EXPECT_EQ(count_calls(kCallMoviePoll), 0u);
  EXPECT_EQ(count_calls(kCallSoftReset), 1u);
}

// Cues at offsets from `sound_start` 20: two on one frame start in table order in one step; the
// terminator ends the movie's cues.
TEST_F(MovieStepsTest, FiresTheCuesThatCameDueInTableOrder) {
  cues({{0xFFFF, 0}, {2, 0x0105}, {2, 0x0306}, {5, 0x0007}, {0xFFFF, 0}, {0, 0x0009}});
  set_half(kRequestSoundStart, 20);
  set_half(kRequestSoundBank, 0);
  set(kTimelineIndex, 1);
  set(kFrameStep, 1);
  set(kMovieFrame, 18);
  call(kRunFrames, {12});
  const std::vector<Call> played = calls({kCallPlayEffect});
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0], logged(kCallPlayEffect, {kBankId << 16 | 5, 2, 22}));
  EXPECT_EQ(played[1], logged(kCallPlayEffect, {kBankId << 16 | 6, 6, 22}));
  EXPECT_EQ(played[2], logged(kCallPlayEffect, {kBankId << 16 | 7, 0, 25}));
  EXPECT_EQ(word(kTimelineIndex), 4u);
  // Both of frame 22 started in the step that decoded it.
  const std::vector<Call> order = calls({kCallMoviePoll, kCallPlayEffect});
  EXPECT_EQ(order[3], logged(kCallMoviePoll, {21}));
  EXPECT_EQ(order[4].tag, kCallPlayEffect);
  EXPECT_EQ(order[5].tag, kCallPlayEffect);
  EXPECT_EQ(order[6], logged(kCallMoviePoll, {22}));
}

TEST_F(MovieStepsTest, NoSoundBankLeavesTheCueIndexAlone) {
  cues({{0, 0x0101}, {1, 0x0102}});
  set_half(kRequestSoundBank, 255);
  set(kTimelineIndex, 0);
  set(kFrameStep, 1);
  call(kRunFrames, {4});
  EXPECT_EQ(count_calls(kCallPlayEffect), 0u);
  EXPECT_EQ(word(kTimelineIndex), 0u);
}

// Field frames run until no read is pending and block 0 is current, then the disc's transfer
// is waited for.
TEST_F(MovieStepsTest, WaitsForTheDiscOneFrameOrTwoByTheCurrentBlock) {
  struct Case {
    u32 block;
    s32 pending;
    u32 frames;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{0, 0, 2}, Case{1, 2, 3}, Case{0, 2, 4}}) {
    SCOPED_TRACE(testing::Message() << "block " << c.block << " pending " << c.pending);
    clear_calls();
    set(kDrawBufferIndex, c.block);
    set(kPendingReads, u(c.pending));
    call(kWaitDiscIdle);
    std::vector<u32> expected;
    for (u32 f = 0; f < c.frames; ++f) {
      expected.push_back(kCallPreFrame);
      expected.push_back(kCallRunFrame);
    }
    expected.push_back(kCallDataSync);
    EXPECT_EQ(tags({kCallPreFrame, kCallRunFrame, kCallDataSync}), expected);
    EXPECT_EQ(word(kDrawBufferIndex), 0u);
  }
}

TEST_F(MovieStepsTest, TheFrameRoutineRecordsTheFrameAndShowsItsBlockFullScreen) {
  struct Case {
    u32 mode;
    u32 rolling;
    u32 depth24;
    u32 buffer;
    u32 decoded;
    bool switched;
  };
  for (const Case& c :
       {Case{0, 0, 1, 0, 1, true}, Case{0, 0, 0, 5, 0, true}, Case{0, 1, 1, 0, 1, false},
        Case{1, 0, 1, 0, 1, false}, Case{2, 0, 0, 1, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " buffer " << c.buffer);
    set(kMovieMode, c.mode);
    set(kStaffRollDrawing, c.rolling);
    set_half(kRequestDepth24, static_cast<u16>(c.depth24));
    set(kAwaitingFrame, 1);
    set(kCurrentDrawBlock, 0x12345678);
    for (u32 b = 0; b < 2; ++b) set_byte(kDrawBlocks + kDrawBlockBytes * b + kDispOffset + 17, 0);
    call(kOnFrame, {77, c.buffer});
    EXPECT_EQ(word(kMovieFrame), 77u);
    EXPECT_EQ(word(kAwaitingFrame), 0u);
    EXPECT_EQ(word(kDecodedBlock), c.decoded);
    const u32 block = kDrawBlocks + kDrawBlockBytes * c.decoded;
    EXPECT_EQ(word(kCurrentDrawBlock), c.switched ? block : 0x12345678u);
    EXPECT_EQ(byte(block + kDispOffset + 17), c.switched && c.depth24 == 1 ? 1 : 0);
  }
}

}  // namespace
}  // namespace field_movies_test
