// The kit map end to end on the field run's harness, with scripts of its own: the map loaded
// from the synthetic disc through the real CD and GPU devices leaves video memory equal, pixel
// for pixel, to every image the kit placed, its packed images and palettes and its streamed map
// image, with a PNG of that area for inspection; and a map whose own script selects the track
// in a later frame, whose wave bank then streams in, its sequence starts and the captured audio
// has the track's two notes at their pitches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "mode/global_addresses.h"
#include "qel_formats/png.h"
#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/field/script_assembler.h"
#include "tests/field/run/field_run_host.h"
#include "tests/sound/sound/sound_heard.h"

namespace field_run {
namespace {

namespace kit = qel_testkit::field;
using O = kit::Operand;
using u16 = std::uint16_t;

constexpr u32 kActors = 4;
// The script frame in which actor 0 selects the track: its scripts run from the fade-in's frames
// on, before the frame loop logs any.
constexpr u32 kSelectFrame = 60;
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kSeqFlags = 16;
constexpr u32 kSeqPlaying = 0x8000;
constexpr std::size_t kSampleRate = 44100;
constexpr u32 kVramWidth = 1024;

// Every actor runs its set-up and waits; actor 0 may select the track after a wait of its own.
std::expected<Bytes, std::string> scripts(const kit::FieldOverlay& o, bool select_track) {
  kit::ScriptAssembler a(o);
  for (u32 i = 0; i < kActors; ++i) {
    const std::string n = std::to_string(i);
    a.label("setup" + n).op("field_event_return");
    a.label("main" + n);
    if (i == 0 && select_track) {
      a.op("field_event_wait_countdown", {O::immediate(kSelectFrame)});
      a.op("field_event_select_music_keep", {O::immediate(kChosenTrack)});
    }
    a.label("idle" + n).op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label("idle" + n)});
  }
  return setup_and_main_package(a, kActors);
}

// A run of images of every pixel mode beside the map's own, and two streamed rectangles, each
// of words that differ from pixel to pixel.
std::vector<u16> gradient(std::size_t n, u16 seed) {
  std::vector<u16> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = static_cast<u16>(seed + 37 * i + (i >> 5));
  return w;
}

kit::TimImage image(u32 mode, u16 x, u16 y, u16 width, u16 height, u16 seed) {
  kit::TimImage t;
  t.mode = mode;
  t.x = x;
  t.y = y;
  t.width = width;
  t.height = height;
  t.pixels = gradient(std::size_t{width} * height, seed);
  if (mode < 2) {
    const u16 colors = mode == 0 ? 16 : 256;
    t.palette = kit::TimImage::Palette{0, static_cast<u16>(504 + mode), colors, 1,
                                       gradient(colors, static_cast<u16>(seed + 1))};
  }
  return t;
}

// Clear of the draw buffers, the text images and the map's own images.
std::vector<kit::TimImage> extra_images() {
  return {image(0, 640, 0, 8, 20, 3), image(1, 656, 0, 16, 12, 9), image(2, 680, 0, 40, 24, 11)};
}

std::vector<kit::StreamedRect> streamed_rects() {
  return {{896, 64, 100, 50, gradient(100 * 50, 501)}, {864, 120, 8, 300, gradient(8 * 300, 77)}};
}

OwnScene kit_scene(bool select_track) {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [select_track](kit::MapDescription& d,
                              const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = scripts(o, select_track);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    d.contents.image_runs.push_back(extra_images());
    auto map_image = kit::streamed_image(streamed_rects());
    if (!map_image) return std::unexpected(map_image.error());
    d.map_image = std::move(*map_image);
    return {};
  };
  return s;
}

struct Rect {
  u32 x, y, width, height;
};

class FieldRunKit : public ::testing::Test {
 protected:
  void run_frames(FieldRun& run, u32 n) {
    auto ran = run.run_field_frames(n);
    ASSERT_TRUE(ran) << ran.error();
  }
};

TEST_F(FieldRunKit, VideoMemoryHoldsEveryImageTheKitPlaced) {
  FieldRun run(kit_scene(false));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  run_frames(run, 4);
  if (HasFatalFailure()) return;
  // The kit's images: the map's own, read from its description, and the scene's.
  std::ifstream in(QEL_FIELD_RUN_MAP, std::ios::binary);
  auto described = kit::read_map_description(
      std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  ASSERT_TRUE(described) << described.error();
  auto& runs = described->contents.image_runs;
  runs.push_back(extra_images());

  const auto vram = run.gpu().vram();
  std::vector<Rect> placed;
  u32 compared = 0;
  const auto expect_words = [&](Rect r, const std::vector<u16>& words, const char* what) {
    placed.push_back(r);
    u32 wrong = 0;
    for (u32 y = 0; y < r.height; ++y) {
      for (u32 x = 0; x < r.width; ++x) {
        wrong += vram[kVramWidth * (r.y + y) + r.x + x] != words[r.width * y + x] ? 1 : 0;
        ++compared;
      }
    }
    EXPECT_EQ(wrong, 0u) << what << " at " << r.x << "," << r.y;
  };
  for (const auto& images : runs) {
    for (const kit::TimImage& t : images) {
      expect_words({t.x, t.y, t.width, t.height}, t.pixels, "an image");
      if (t.palette) {
        const auto& p = *t.palette;
        expect_words({p.x, p.y, p.width, p.height}, p.colors, "a palette");
      }
    }
  }
  for (const kit::StreamedRect& r : streamed_rects()) {
    expect_words({r.x, r.y, r.width, r.height}, r.pixels, "a streamed rectangle");
  }
  EXPECT_GT(compared, 100u * 50u + 8u * 300u + 40u * 24u);

  // The area they cover, as a picture.
  Rect area = placed.front();
  u32 right = area.x + area.width, bottom = area.y + area.height;
  for (const Rect& r : placed) {
    area.x = std::min(area.x, r.x);
    area.y = std::min(area.y, r.y);
    right = std::max(right, r.x + r.width);
    bottom = std::max(bottom, r.y + r.height);
  }
  area.width = right - area.x;
  area.height = bottom - area.y;
  const qel_gpu::Rgba8Picture whole = run.gpu().core().vram_rgba8();
  std::vector<std::uint8_t> pixels;
  for (u32 y = area.y; y < bottom; ++y) {
    const auto row = whole.pixels.begin() + 4 * (kVramWidth * y + area.x);
    pixels.insert(pixels.end(), row, row + 4 * area.width);
  }
  const auto png = std::filesystem::path(::testing::TempDir()) / "field_run_kit_vram.png";
  auto written = qel_formats::write_png(png, area.width, area.height, pixels);
  ASSERT_TRUE(written) << written.error();
  EXPECT_GT(std::filesystem::file_size(png), 0u);
}

// The left channel of the capture from a stereo pair on.
std::vector<int> left_channel(const std::vector<std::int16_t>& audio, std::size_t from) {
  std::vector<int> x;
  for (std::size_t i = from; i + 1 < audio.size(); i += 2) x.push_back(audio[i]);
  return x;
}

TEST_F(FieldRunKit, TheMapsOwnScriptSelectsTheTrackAndItsNotesSoundAtTheirPitches) {
  FieldRun run(kit_scene(true));
  auto started = run.start();
  ASSERT_TRUE(started) << started.error();
  // Nothing plays until the script selects the track.
  run_frames(run, kSelectFrame / 2);
  if (HasFatalFailure()) return;
  EXPECT_NE(run.word(kMusicLoadedTrack), kChosenTrack);
  EXPECT_EQ(run.word(kMusicSeq) == 0 ? 0u : run.word(run.word(kMusicSeq) + kSeqFlags) & kSeqPlaying,
            0u);
  // Then its wave bank streams in from the disc and its sequence starts.
  u32 frames = 0;
  std::size_t from = 0;
  for (; frames < 90; ++frames) {
    run_frames(run, 1);
    if (HasFatalFailure()) return;
    const u32 seq = run.word(kMusicSeq);
    if (seq != 0 && (run.word(seq + kSeqFlags) & kSeqPlaying) != 0) break;
    from = run.audio().size();
  }
  ASSERT_LT(frames, 90u) << "the sequence never started";
  EXPECT_GE(frames, 2u) << "the bank streams over frames";
  EXPECT_EQ(run.word(kMusicLoadedTrack), kChosenTrack);
  EXPECT_EQ(run.word(kMusicStarted), 1u);
  run_frames(run, 120);  // two of the song's loops, before the reverb reaches the samples
  if (HasFatalFailure()) return;

  // The loud stretches sound one of the two notes, and both are heard.
  const std::vector<int> left = left_channel(run.audio(), from & ~std::size_t{1});
  const double low = sound_heard::sine_frequency(60), high = sound_heard::sine_frequency(67);
  u32 lows = 0, highs = 0, others = 0;
  constexpr double kWindow = 0.1;
  for (double t = 0; (t + kWindow) * kSampleRate < left.size(); t += kWindow) {
    double sum = 0;
    const auto begin = static_cast<std::size_t>(t * kSampleRate);
    const auto end = static_cast<std::size_t>((t + kWindow) * kSampleRate);
    for (std::size_t i = begin; i < end; ++i) sum += double(left[i]) * left[i];
    if (std::sqrt(sum / double(end - begin)) < 1000) continue;
    const double f = sound_heard::frequency(left, t, t + kWindow);
    if (std::abs(f / low - 1) < 0.02) {
      ++lows;
    } else if (std::abs(f / high - 1) < 0.02) {
      ++highs;
    } else {
      ++others;
    }
  }
  EXPECT_GE(lows, 2u);
  EXPECT_GE(highs, 2u);
  EXPECT_LE(others, (lows + highs) / 4) << "windows at neither pitch";
}

}  // namespace
}  // namespace field_run
