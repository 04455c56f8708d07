// The field views in the running field: the game program booted from its synthetic disc through
// the real runtime and devices runs a kit map of four sprite actors (one far to the side) and two
// scenery pieces for 300 frames while the camera turns. With the host's widened view and records
// on, console memory and video memory stay byte for byte those of a run with them off, frame
// after frame, and each frame carries the camera's records in their kinds and counts; with the
// actor view on as well, the actors left on screen are those the pulled-back view shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <variant>
#include <vector>

#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "runtime/cells.h"
#include "tests/field/shared/host/field_run_models.h"

namespace field_run {
namespace {

using s32 = std::int32_t;
using s16 = std::int16_t;
using s64 = std::int64_t;

constexpr u32 kFrames = 300;
constexpr u32 kTurnFrom = 30, kTurnTo = 230;  // field frames the shoulder button is held
constexpr std::uint16_t kPadR1 = 0x0800;      // raw bits, bytes swapped as the game reads
constexpr u32 kActors = 4;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kRam = 0x80000000, kRamBytes = 0x200000;
constexpr u32 kScratchpad = 0x1F800000, kScratchpadBytes = 0x400;
constexpr u32 kDescriptorFlags = 88, kDescriptorModel = 4, kDescriptorMatrix = 12;
constexpr u32 kActorLayerFlags = 4;
constexpr u32 kSpriteCountdown = 158;
constexpr u32 kView = qel_testkit::field::layout::kView;
constexpr u32 kViewTarget = kView + 16;
constexpr u32 kViewScaledWorld = kView + 0x1E4;
constexpr u32 kViewProjection = kView + offsetof(qel_testkit::field::ViewRecord, projection);
constexpr u32 kViewElevation = kView + offsetof(qel_testkit::field::ViewRecord, elevation);
constexpr u32 kControlled = qel_testkit::field::layout::kWorkControlled;
constexpr u32 kRecordCount = 0x70000000, kRecords = 0x70000020;
constexpr u32 kKeptCount = 0x70500000, kKept = 0x70500020;
constexpr u32 kOffScreen = 0x200;
constexpr s32 kOffsetX = 160, kOffsetY = 112;

// The host's widened view: margins, a pull-back, and the first-person word.
qel_gpu::trace::Reveals widened(std::uint8_t around) {
  return qel_gpu::trace::Reveals{.reach = 48 | 16u << 16, .pull_back = 1500, .around = around};
}

namespace models_kit = qel_testkit::models;

// A flat quad 48 units square about the model's origin, facing one way.
models_kit::Model piece_model() {
  models_kit::Model m;
  m.vertices = {{-24, -24, 0}, {24, -24, 0}, {-24, 24, 0}, {24, 24, 0}};
  models_kit::Group g{models_kit::kF4, {}};
  models_kit::Primitive p;
  p.indices = {0, 1, 2, 3};
  p.aux = {90, 180, 30, 0x28};
  g.primitives.push_back(p);
  m.groups.push_back(g);
  m.box_min = {-24, -24, -1};
  m.box_max = {24, 24, 1};
  return m;
}

// One run of the map with the host's settings.
class ViewsRun {
 public:
  ViewsRun(std::optional<qel_gpu::trace::Reveals> wide, u32 actor_view)
      : wide_(wide), actor_view_(actor_view) {}

  std::expected<void, std::string> start() {
    auto started = run_.start();
    if (!started) return started;
    // The actors shown as a map script would show them; their sprite scripts halted (the kit's
    // sprite set carries no animation).
    auto& memory = run_.runtime().memory();
    for (u32 i = 0; i < kActors; ++i) {
      const u32 flags = descriptor(i) + kDescriptorFlags;
      if (!memory.write_u16(flags, static_cast<std::uint16_t>(word(flags) & ~0x20u)) ||
          !memory.write_u16(word(descriptor(i) + kDescriptorModel) + kSpriteCountdown, 0)) {
        return std::unexpected("the actors could not be shown");
      }
    }
    if (wide_) {
      run_.gpu().set_trace(true);
      run_.gpu().set_reveals(wide_);
    }
    run_.runtime().services().actor_view = actor_view_;
    return {};
  }

  // Field frame f, with the records it added to the projection ring and the kept primitives.
  struct Frame {
    u32 first_record, end_record;
    u32 first_kept, end_kept;
  };
  std::expected<Frame, std::string> frame(u32 f) {
    run_.runtime().services().pads.ports[0].buttons = (f >= kTurnFrom && f < kTurnTo) ? kPadR1 : 0;
    // No yield of the loop's own inside a frame: the host regains the game at the frame end.
    if (!run_.runtime().memory().write_u32(kPollCount, 0)) return std::unexpected("poll count");
    Frame out{word(kRecordCount), 0, word(kKeptCount), 0};
    auto ran = run_.run_field_frames(1);
    if (!ran) return std::unexpected(ran.error());
    if (wide_) trace_ = run_.gpu().take_trace(true);
    out.end_record = word(kRecordCount);
    out.end_kept = word(kKeptCount);
    return out;
  }

  std::vector<std::uint8_t> console_memory() {
    std::vector<std::uint8_t> out(kRamBytes + kScratchpadBytes);
    auto& memory = run_.runtime().memory();
    (void)memory.read(kRam, std::span(out).first(kRamBytes));
    (void)memory.read(kScratchpad, std::span(out).subspan(kRamBytes));
    return out;
  }
  std::vector<std::uint16_t> video_memory() {
    const auto vram = run_.gpu().vram();
    return {vram.begin(), vram.end()};
  }

  // The cameras the draw trace made of the last frame's records.
  std::vector<qel_gpu::trace::Camera> cameras() const {
    std::vector<qel_gpu::trace::Camera> out;
    for (const auto& op : trace_.ops) {
      if (const auto* c = std::get_if<qel_gpu::trace::Camera>(&op)) out.push_back(*c);
    }
    return out;
  }

  u32 word(u32 address) { return run_.word(address); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  s16 half(u32 address) { return static_cast<s16>(word(address)); }
  u32 descriptor(u32 i) { return word(kViewDescriptors) + kDescriptorBytes * i; }
  u32 record(u32 n) { return kRecords + 40 * (n & 0xFFFF); }

 private:
  std::optional<qel_gpu::trace::Reveals> wide_;
  u32 actor_view_;
  qel_gpu::trace::Trace trace_;
  FieldRun run_{models_scene(QEL_FIELD_RUN_MAP, {piece_model()})};
};

// The kinds of the records a frame added, counted.
std::array<u32, 12> kinds_of(ViewsRun& run, const ViewsRun::Frame& f) {
  std::array<u32, 12> counts{};
  for (u32 n = f.first_record; n != f.end_record; ++n) {
    const u32 kind = run.word(run.record(n) + 4) >> 16;
    if (kind < counts.size()) counts[kind] += 1;
  }
  return counts;
}

// A point of the scene in view space under the frame's view.
std::array<s64, 3> in_view(ViewsRun& run, const std::array<s64, 3>& p) {
  std::array<s64, 3> out;
  for (u32 r = 0; r < 3; ++r) {
    s64 sum = 0;
    for (u32 c = 0; c < 3; ++c) sum += s64{run.half(kViewScaledWorld + 6 * r + 2 * c)} * p[c];
    out[r] = run.sword(kViewScaledWorld + 20 + 4 * r) + (sum >> 12);
  }
  return out;
}

// The camera's records of a frame: its target's depth record for the widened view, the four
// camera columns and the field camera's focus, and the first-person record where asked.
// The field camera the draw trace is to make of a frame's records (mode 0).
qel_gpu::trace::Camera field_camera(ViewsRun& run, bool first_person) {
  qel_gpu::trace::Camera c;
  for (u32 k = 0; k < 3; ++k) {
    for (u32 r = 0; r < 3; ++r) c.rotation[3 * k + r] = run.half(kViewScaledWorld + 6 * r + 2 * k);
    c.translation[k] = static_cast<float>(run.sword(kViewScaledWorld + 20 + 4 * k));
    c.focus[k] = run.half(kViewTarget + 2 + 4 * k);
  }
  const std::array<s64, 3> target = {run.half(kViewTarget + 2), run.half(kViewTarget + 6),
                                     run.half(kViewTarget + 10)};
  c.focus_depth = static_cast<float>(std::clamp<s64>(in_view(run, target)[2], 0, 65535));
  c.around = first_person ? 1 : 0;
  return c;
}

void expect_camera(const std::vector<qel_gpu::trace::Camera>& traced,
                   const qel_gpu::trace::Camera& want) {
  ASSERT_EQ(traced.size(), 1u);
  const qel_gpu::trace::Camera& c = traced[0];
  EXPECT_EQ(c.mode, 0);
  EXPECT_EQ(c.rotation, want.rotation);
  EXPECT_EQ(c.translation, want.translation);
  EXPECT_EQ(c.focus, want.focus);
  EXPECT_EQ(c.focus_depth, want.focus_depth);
  EXPECT_EQ(c.around, want.around);
}

void expect_camera_records(ViewsRun& run, const ViewsRun::Frame& f, bool first_person) {
  const std::array<u32, 12> kinds = kinds_of(run, f);
  EXPECT_EQ(kinds[4], 1u);
  EXPECT_EQ(kinds[6], 4u);
  EXPECT_EQ(kinds[8], 1u);
  EXPECT_EQ(kinds[7], first_person ? 1u : 0u);
  const std::array<s64, 3> target = {run.half(kViewTarget + 2), run.half(kViewTarget + 6),
                                     run.half(kViewTarget + 10)};
  const s64 depth = in_view(run, target)[2];
  for (u32 n = f.first_record; n != f.end_record; ++n) {
    const u32 kind = run.word(run.record(n) + 4) >> 16;
    if (kind == 4) {
      EXPECT_EQ(run.sword(run.record(n) + 36), depth);
    }
    if (kind == 8) {
      EXPECT_EQ(run.word(run.record(n) + 24) & 0xFF, 1u) << "the field camera";
    }
    if (kind == 7) {
      const u32 d = run.descriptor(run.word(kControlled));
      EXPECT_EQ(run.word(run.record(n) + 24), run.word(d + kDescriptorModel));
      const std::array<s64, 3> at = {run.sword(d + kDescriptorMatrix + 20),
                                     run.sword(d + kDescriptorMatrix + 24),
                                     run.sword(d + kDescriptorMatrix + 28)};
      EXPECT_EQ(run.sword(run.record(n) + 36), in_view(run, at)[2]);
    }
  }
}

// Each kept primitive of a frame is a textured quad whose corners name projections of the frame
// that gave their screen words.
u32 check_kept(ViewsRun& run, const ViewsRun::Frame& f) {
  u32 quads = 0;
  for (u32 n = f.first_kept; n != f.end_kept; ++n) {
    const u32 k = kKept + 64 * (n & 0xFFFF);
    if (run.word(k + 4) != 0x409) continue;
    quads += 1;
    EXPECT_EQ(run.word(k + 16) >> 24 & 0xFC, 0x2Cu);
    const u32 newest = run.word(k + 8);
    for (u32 j = 0; j < 4; ++j) {
      const u32 index = newest + 1 - (run.word(k + 12) >> (8 * j) & 0xFF);
      EXPECT_GT(index, f.first_record);
      EXPECT_LE(index, f.end_record);
      EXPECT_EQ(run.word(run.record(index - 1)), run.word(k + 20 + 8 * j)) << "corner " << j;
    }
  }
  return quads;
}

TEST(FieldViewsRun, TheWidenedViewAndRecordsLeaveTheGameAndItsPictureAsTheyWere) {
  ViewsRun console(std::nullopt, 0), wide(widened(0), 0), first_person(widened(1), 0);
  for (ViewsRun* run : {&console, &wide, &first_person}) {
    auto started = run->start();
    ASSERT_TRUE(started) << started.error();
  }
  u32 kept_quads = 0;
  std::optional<qel_gpu::trace::Camera> wide_camera, first_person_camera;
  for (u32 f = 1; f <= kFrames; ++f) {
    SCOPED_TRACE(f);
    const auto a = console.frame(f);
    const auto b = wide.frame(f);
    const auto c = first_person.frame(f);
    ASSERT_TRUE(a && b && c) << (a ? b ? c.error() : b.error() : a.error());
    EXPECT_EQ(a->end_record, 0u) << "the console run records nothing";
    EXPECT_EQ(a->end_kept, 0u);
    const std::vector<std::uint8_t> memory = console.console_memory();
    ASSERT_TRUE(wide.console_memory() == memory);
    ASSERT_TRUE(first_person.console_memory() == memory);
    const std::vector<std::uint16_t> picture = console.video_memory();
    ASSERT_TRUE(wide.video_memory() == picture);
    ASSERT_TRUE(first_person.video_memory() == picture);
    expect_camera_records(wide, *b, false);
    expect_camera_records(first_person, *c, true);
    // A frame's records reach the trace with the next frame's hand-over.
    if (f > 1) {
      expect_camera(wide.cameras(), *wide_camera);
      expect_camera(first_person.cameras(), *first_person_camera);
    }
    wide_camera = field_camera(wide, false);
    first_person_camera = field_camera(first_person, true);
    kept_quads += check_kept(wide, *b) + check_kept(first_person, *c);
  }
  // The kit's sprites have no parts, so the redraw links nothing: no quad is kept.
  EXPECT_EQ(kept_quads, 0u);
}

// The actor view's decision for an actor, from the frame's view: whether the game's own test or
// the pulled-back, wider view puts its reference point on screen (and whether only the wider
// view does); none when the game's test is too near its edge for the host's division to tell.
struct Seen {
  bool on;
  bool only_wide;
};
std::optional<Seen> expected_on_screen(ViewsRun& run, u32 i, u32 setting) {
  const u32 d = run.descriptor(i);
  const auto m = [&](u32 r, u32 c) { return s64{run.half(d + kDescriptorMatrix + 6 * r + 2 * c)}; };
  const std::array<s64, 3> origin =
      in_view(run, {run.sword(d + kDescriptorMatrix + 20), run.sword(d + kDescriptorMatrix + 24),
                    run.sword(d + kDescriptorMatrix + 28)});
  std::array<s64, 3> up;
  for (u32 r = 0; r < 3; ++r) {
    s64 sum = 0;
    for (u32 c = 0; c < 3; ++c) sum += s64{run.half(kViewScaledWorld + 6 * r + 2 * c)} * m(c, 1);
    up[r] = sum >> 12;
  }
  const s64 e = static_cast<s16>(run.word(kViewElevation));
  const s64 reference = -(e / 3) * 2;
  std::array<s64, 3> p;
  for (u32 r = 0; r < 3; ++r) p[r] = origin[r] + ((up[r] * reference) >> 12);
  const s64 h = run.sword(kViewProjection);
  // The game's test: the point projected onto the console picture with its edges.
  bool game_on = false, near_edge = false;
  if (h < 2 * p[2]) {
    const double sx = kOffsetX + static_cast<double>(h * p[0]) / p[2];
    const double sy = kOffsetY + static_cast<double>(h * p[1]) / p[2];
    game_on = sx >= -39 && sx <= 359 && sy >= -9 && sy <= 313;
    near_edge =
        std::min({std::abs(sx + 39), std::abs(sx - 359), std::abs(sy + 9), std::abs(sy - 313)}) < 2;
  }
  // The wider view: the target's depth pushes the point back by half.
  const std::array<s64, 3> target = {run.half(kViewTarget + 2), run.half(kViewTarget + 6),
                                     run.half(kViewTarget + 10)};
  const s64 target_depth = in_view(run, target)[2];
  const s64 percent = setting & 0xFFFF, sides = setting >> 16;
  const s64 pushed =
      p[2] + (percent > 100 && target_depth >= 1 ? target_depth * (percent - 100) / 100 : 0);
  bool wide_on = false;
  if (h < 2 * pushed) {
    const s64 sx = kOffsetX + h * p[0] / pushed;
    const s64 sy = h * p[1] / pushed + kOffsetY;
    wide_on = sx >= -39 - sides && sx < 360 + sides && sy >= -9 && sy <= 313;
  }
  if (wide_on) return Seen{true, !game_on};
  if (near_edge) return std::nullopt;
  return Seen{game_on, false};
}

TEST(FieldViewsRun, TheActorViewMarksTheActorsThePulledBackViewShows) {
  // Wider sides with a small pull-back, and a deep pull-back alone.
  for (const u32 setting : {100 | 40u << 16, 200u}) {
    SCOPED_TRACE(setting);
    ViewsRun run(widened(0), setting);
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    u32 checked = 0, shown_only_wide = 0;
    for (u32 f = 1; f <= kFrames; ++f) {
      SCOPED_TRACE(f);
      auto frame = run.frame(f);
      ASSERT_TRUE(frame) << frame.error();
      for (u32 i = 0; i < kActors; ++i) {
        const std::optional<Seen> seen = expected_on_screen(run, i, setting);
        if (!seen) continue;
        const u32 flags = run.word(run.word(run.descriptor(i) + 76) + kActorLayerFlags);
        EXPECT_EQ((flags & kOffScreen) == 0, seen->on) << "actor " << i;
        checked += 1;
        shown_only_wide += seen->only_wide ? 1 : 0;
      }
    }
    EXPECT_GT(checked, kFrames * 3);
    EXPECT_GT(shown_only_wide, 0u) << "the far actor is seen only in the wider view at times";
  }
}

}  // namespace
}  // namespace field_run
