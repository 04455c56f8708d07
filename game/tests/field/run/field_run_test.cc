// The field end to end: the game program booted from its own synthetic disc through the real
// runtime, GPU, CD and sound devices enters the field from the kernel menu through the checked
// entry row, and field_main runs the kit map for 600 frames. Frames end every two vertical
// blanks on alternating draw blocks, the map's and the text images are in video memory and the
// display shows what the frame before drew, the scripts' variables follow their golden trace, the
// walker walks the mesh to its edge, the track's sequence plays from its streamed wave bank;
// and a save state taken at frame 300 and restored gives frames 300 to 600 again.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <variant>

#include "field_run_host.h"
#include "mode/global_addresses.h"
#include "qel_core/memory/hash.h"
#include "qel_core/session/device_kinds.h"
#include "qel_testkit/files.h"
#include "tests/shared/host/run_replay.h"

namespace field_run {
namespace field_run_test {
namespace {

constexpr u32 kFrames = 600;
constexpr u32 kSaveFrame = 300;
constexpr u32 kTraceEvery = 25;
constexpr std::int16_t kWalkHeading = 3072;  // toward +z
constexpr std::int32_t kWalkStep = 8;        // units a frame at the plain speed
constexpr std::int32_t kMeshEdge = 252;      // the mesh's last z within the walker's extent
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kSeqFlags = 16;
constexpr std::uint16_t kSeqPlaying = 0x8000;
constexpr u32 kMusicWaveBank = game_globals::mode_music_wave_bank;
constexpr u32 kWaveBankKey = 32;
constexpr std::size_t kSampleRate = 44100;
constexpr u32 kSongFrom = 10, kSongTo = 190;       // field frames
constexpr std::size_t kWindow = kSampleRate / 20;  // stereo pairs

std::int32_t whole(u32 fixed) { return static_cast<std::int32_t>(fixed) >> 16; }

using run_replay::trace_digest;

std::uint64_t ram_digest(FieldRun& run) {
  auto ram = run.runtime().memory().bytes(0x80000000, 0x200000);
  return ram ? qel_core::fnv1a64(*ram) : 0;
}

std::uint64_t audio_digest(const std::vector<std::int16_t>& audio, std::size_t from) {
  return qel_core::fnv1a64(
      {reinterpret_cast<const std::uint8_t*>(audio.data() + from), 2 * (audio.size() - from)});
}

class FieldRunEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(run.set_walking(kWalkHeading));
  }
  void frame() {
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
  }
  std::string trace_line() {
    std::ostringstream s;
    const u32 walker = run.actor(kWalker), mover = run.actor(kScriptMover);
    s << run.frame_count() << ':';
    for (u32 v : {kSetUpVariable, kFrameCounter, kSlowCounter, kToggle, kMoverSteps}) {
      s << ' ' << run.variable(v);
    }
    s << " | walker " << whole(run.word(walker + kActorPosition)) << ' '
      << whole(run.word(walker + kActorPosition + 8)) << " | mover "
      << whole(run.word(mover + kActorPosition)) << ' '
      << whole(run.word(mover + kActorPosition + 8)) << '\n';
    return s.str();
  }

  FieldRun run;
};

TEST_F(FieldRunEndToEnd, TheKitMapRunsSixHundredFramesOnTheRealDevices) {
  std::ostringstream trace;
  std::vector<std::int32_t> walker_z;
  const u32 walker = run.actor(kWalker);
  const std::int32_t height = whole(run.word(walker + kActorPosition + 4));
  std::size_t song_from = 0, song_to = 0;
  for (u32 f = 1; f <= kFrames; ++f) {
    if (f == kSongFrom) song_from = run.audio().size();
    if (f == kSongTo) song_to = run.audio().size();
    frame();
    if (HasFatalFailure()) return;
    walker_z.push_back(whole(run.word(walker + kActorPosition + 8)));
    EXPECT_EQ(whole(run.word(walker + kActorPosition + 4)), height) << "stays on its floor";
    if (f % kTraceEvery == 0) trace << trace_line();
  }

  // One frame every two vertical blanks, the draw blocks taking turns.
  const std::vector<LoggedFrame> frames = run.frames();
  ASSERT_EQ(frames.size(), kFrames + 1);
  for (std::size_t k = 1; k < frames.size(); ++k) {
    EXPECT_EQ(frames[k].vblank - frames[k - 1].vblank, 2u) << "frame " << k;
    EXPECT_NE(frames[k].draw_block, frames[k - 1].draw_block) << "frame " << k;
  }
  // The display shows what the frame before drew: block 0 draws at y 0 while y 256 is shown.
  const u32 last = frames.back().draw_block;
  EXPECT_EQ(run.gpu().core().display_start, last == 0 ? 256u << 10 : 0u);
  // The map's images and the eight text images where the loader and the start-up put them.
  const auto vram = run.gpu().vram();
  const auto pixel = [&](u32 x, u32 y) { return vram[1024 * y + x]; };
  EXPECT_EQ(pixel(768, 0), 15855u);
  EXPECT_EQ(pixel(768 + 63, 31), 15855u);
  EXPECT_EQ(pixel(832, 15), 4660u);
  EXPECT_EQ(pixel(15, 500), 31u) << "its palette";
  for (u32 i = 0; i < 8; ++i)
    EXPECT_EQ(pixel(kTextImagesX + 16 * i + 15, 259), 0x0421u * (i + 1)) << i;

  // The walker walks the mesh at its plain speed until the mesh's edge holds it.
  ASSERT_GE(walker_z.size(), 2u);
  std::size_t stopped = 0;
  while (stopped + 1 < walker_z.size() && walker_z[stopped + 1] != walker_z[stopped]) ++stopped;
  EXPECT_GT(stopped, 10u);
  for (std::size_t k = 1; k < stopped; ++k)
    EXPECT_EQ(walker_z[k] - walker_z[k - 1], kWalkStep) << k;
  EXPECT_EQ(walker_z.back(), kMeshEdge);
  EXPECT_EQ(walker_z[stopped], kMeshEdge);

  // The set-up run chose the track; its wave bank streamed in and its sequence plays.
  EXPECT_EQ(run.word(kMusicLoadedTrack), kChosenTrack);
  EXPECT_EQ(run.word(kMusicStarted), 1u);
  const u32 bank = run.word(kMusicWaveBank);
  ASSERT_NE(bank, 0u);
  EXPECT_EQ(run.word(bank + kWaveBankKey) & 0xFFFF, 0x5Au);
  const u32 seq = run.word(kMusicSeq);
  ASSERT_NE(seq, 0u);
  EXPECT_NE(run.word(seq + kSeqFlags) & kSeqPlaying, 0u);

  // The song sounds in the captured audio: notes with silence between them (gate 8 of 48
  // ticks, then 48 ticks of rest). The frames are those before the sound processor's reverb,
  // whose work area starts at sound memory 0 in this executable, overwrites the samples.
  const auto& audio = run.audio();
  ASSERT_GT(song_to, song_from + 2 * 4 * kSampleRate);
  u32 loud = 0, quiet = 0, windows = 0;
  for (std::size_t w = song_from; w + 2 * kWindow <= song_to; w += 2 * kWindow, ++windows) {
    double sum = 0;
    for (std::size_t i = w; i < w + 2 * kWindow; ++i) sum += double(audio[i]) * audio[i];
    const double rms = std::sqrt(sum / (2 * kWindow));
    if (rms > 500) ++loud;
    if (rms < 20) ++quiet;
  }
  EXPECT_GT(loud, windows / 8) << loud << " of " << windows;
  EXPECT_GT(quiet, windows / 4) << quiet << " of " << windows;

  const auto difference = qel_testkit::golden_difference(
      trace.str(), QEL_FIELD_RUN_TRACE_FILE, ::testing::TempDir() + "field_run_trace.txt");
  if (difference) FAIL() << *difference;
}

// Digests of each field frame from the save state's frame on: the GPU's trace and the audio of
// the frame, and every tenth frame the whole of console RAM.
struct Digests {
  std::vector<std::uint64_t> gpu, audio, ram;
  bool operator==(const Digests&) const = default;
};

TEST_F(FieldRunEndToEnd, ASaveStateAtFrame300GivesFrames300To600Again) {
  run.gpu().set_trace(true);
  while (run.frame_count() <= kSaveFrame) {
    frame();
    if (HasFatalFailure()) return;
  }
  (void)trace_digest(run.gpu());
  auto state = qel_core::snapshot::snapshot(run.runtime());
  ASSERT_TRUE(state) << state.error().detail;
  const auto record = [&] {
    Digests d;
    for (u32 f = kSaveFrame; f < kFrames; ++f) {
      const std::size_t from = run.audio().size();
      frame();
      if (HasFatalFailure()) return d;
      d.gpu.push_back(trace_digest(run.gpu()));
      d.audio.push_back(audio_digest(run.audio(), from));
      if (f % 10 == 0) d.ram.push_back(ram_digest(run));
    }
    return d;
  };
  const Digests first = record();
  ASSERT_FALSE(HasFatalFailure());
  const u32 frames_then = run.frame_count();
  auto restored =
      qel_core::snapshot::restore(run.runtime(), qel_core::snapshot::standard_kinds(), *state);
  ASSERT_TRUE(restored) << restored.error().detail;
  (void)trace_digest(run.gpu());  // the video memory the restore hands the trace
  EXPECT_EQ(run.frame_count(), kSaveFrame + 1);
  const Digests again = record();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(run.frame_count(), frames_then);
  EXPECT_EQ(first.gpu, again.gpu);
  EXPECT_EQ(first.audio, again.audio);
  EXPECT_EQ(first.ram, again.ram);
  EXPECT_TRUE(first == again);
}

}  // namespace
}  // namespace field_run_test
}  // namespace field_run
