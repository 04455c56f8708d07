// Captures: the presented picture taken for a screen the game copied, followed through later
// copies, kept while masked uploads put it back, forgotten where the game overwrites it,
// found again after a whole-VRAM upload, remembered within a budget, and copied on the GPU.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced {
namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::Copy;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;
using qel_render_testkit::Look;
using qel_render_testkit::Picture;
using qel_render_testkit::Shape;
using qel_render_testkit::TraceBuilder;
using qel_render_testkit::ViewCorner;

constexpr VramRect kShown{0, 0, 256, 192};    // the displayed screen
constexpr VramRect kBack{0, 256, 256, 192};   // the other buffer, displayed in turn
constexpr VramRect kSaved{320, 0, 256, 192};  // never displayed

std::vector<std::uint16_t> words_of(const VramRect& r, std::uint16_t word) {
  return std::vector<std::uint16_t>(std::size_t{r.w} * r.h, word);
}

// The copy of a screen-sized block and the write of its destination that follows it.
std::vector<TraceOp> copied(VramRect from, VramRect to, std::uint16_t word = 0x1234) {
  TraceBuilder b;
  b.copy({from.x, from.y, to.x, to.y, from.w, from.h}, words_of(to, word));
  return b.ops();
}

class Captures : public qel_render_testkit::LavapipeTest {
 protected:
  TraceRenderer& renderer(std::uint32_t scale = 1) {
    renderer_.emplace(device(), queue(), scale);
    renderer_->set_display(kBack);
    renderer_->set_display(kShown);
    return *renderer_;
  }
  // A picture of width x height whose pixel (x, y) is (x, y, 7, 255), showing the area.
  PresentedPicture presented(std::uint32_t width, std::uint32_t height, std::uint32_t scale,
                             std::uint32_t side, VramRect area = kShown) {
    qel_gfx::Texture t =
        texture(device(), "presented", width, height, qel_gfx::TextureFormat::Rgba8Unorm,
                usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < height; y++)
      for (std::uint32_t x = 0; x < width; x++)
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    queue().write_texture(t, 0, bytes, width * 4, {width, height, 1});
    return {t, scale, side, area};
  }
  bool watch(const std::vector<TraceOp>& ops) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    const bool changed = renderer_->watch_captures(ops, encoder);
    queue().submit(encoder.finish());
    return changed;
  }
  Picture read(const qel_gfx::Texture& t) { return qel_render_testkit::read_picture(gpu(), t); }

  std::optional<TraceRenderer> renderer_;
};

TEST_F(Captures, AScreenSizedCopyOfADisplayedAreaTakesThePresentedPicture) {
  struct Case {
    const char* name;
    VramRect from, to;
    bool takes;
  };
  const Case cases[] = {
      {"screen_sized", kShown, kSaved, true},
      {"onto_the_other_buffer", kShown, kBack, true},
      {"255_wide", {0, 0, 255, 192}, {320, 0, 255, 192}, false},
      {"191_high", {0, 0, 256, 191}, {320, 0, 256, 191}, false},
      {"under_90_percent_of_a_display", {26, 0, 256, 192}, kSaved, false},
      {"in_place", kShown, kShown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer();
    r.presented = presented(256, 192, 1, 0);
    // A capture already lying where the copy goes.
    Capture earlier = Capture::create(device(), 1, 1);
    earlier.rect = c.to;
    r.set_capture(earlier);
    const std::uint64_t serial = r.capture.serial;
    EXPECT_EQ(watch(copied(c.from, c.to)), c.takes);
    if (c.takes) {
      EXPECT_EQ(r.capture.serial, serial + 1);
      EXPECT_EQ(r.capture.rect, std::optional(c.to));
      EXPECT_EQ(r.capture.rect_is_display, r.is_screen(c.to));
      EXPECT_EQ(r.capture.source, std::optional(c.from));
      ASSERT_TRUE(r.capture.contents);
      EXPECT_EQ(*r.capture.contents->second, words_of(c.to, 0x1234));
      EXPECT_EQ(r.capture.picture->texture.size().width, 256u);
      // The one it replaced lay under the destination: it is now the previous capture.
      ASSERT_EQ(r.captures.size(), 1u);
      EXPECT_EQ(r.captures[0].picture, earlier.picture);
    } else {
      EXPECT_EQ(r.capture.serial, serial);
      EXPECT_EQ(r.capture.rect, std::nullopt);  // the copy overwrote it
      EXPECT_EQ(r.capture.uniform().rect[2], 0u);
    }
  }
}

// The presented picture is the copied screen only while it shows the copy's source as the
// frame left it: a copy out of the other buffer (unless it holds the very words on screen), or
// out of a screen drawn over or uploaded anew since it was presented, takes none at scale 1,
// with nothing retained to draw it from (the draws that sample the copy then read VRAM).
TEST_F(Captures, AScreenCopiedFromWhatIsNotPresentedTakesNoPicture) {
  struct Case {
    const char* name;
    VramRect shown, from;
    std::optional<VramRect> drawn;          // filled before the copy
    std::optional<std::uint16_t> uploaded;  // the whole of VRAM uploaded before, in one word
    bool takes;
    std::uint16_t back = 0;  // what the other buffer holds; the one on screen holds 0
  };
  const Case cases[] = {
      {"the_presented_screen", kShown, kShown, std::nullopt, std::nullopt, true},
      {"the_other_buffer", kShown, kBack, std::nullopt, std::nullopt, false, 0x0421},
      {"the_other_buffer_with_the_same_words", kShown, kBack, std::nullopt, std::nullopt, true,
       0x8000},
      {"the_other_buffer_presented", kBack, kBack, std::nullopt, std::nullopt, true},
      {"drawn_over_since", kShown, kShown, VramRect{32, 32, 16, 16}, std::nullopt, false},
      {"drawn_elsewhere", kShown, kShown, VramRect{32, 288, 16, 16}, std::nullopt, true},
      {"after_an_upload_of_what_vram_holds", kShown, kShown, std::nullopt, 0, true},
      {"after_an_upload_of_other_words", kShown, kShown, std::nullopt, 0x0421, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer();
    for (std::uint32_t y = kBack.y; y < kBack.y + kBack.h; y++)
      std::fill_n(r.native_vram.begin() + y * 1024 + kBack.x, kBack.w, c.back);
    r.presented = presented(256, 192, 1, 0, c.shown);
    TraceBuilder b;
    if (c.uploaded)
      b.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(kVramWords, *c.uploaded));
    if (c.drawn) b.fill(*c.drawn, 0);
    b.copy({c.from.x, c.from.y, kSaved.x, kSaved.y, c.from.w, c.from.h}, words_of(kSaved, 0x1234));
    EXPECT_EQ(watch(b.ops()), c.takes);
    EXPECT_EQ(r.capture.rect, c.takes ? std::optional(kSaved) : std::nullopt);
    EXPECT_EQ(r.capture.picture->texture.size().width, c.takes ? 256u : 1u);
  }
}

// A copy of the buffer the game drew last but has not shown yet (a menu saving the field's
// newest frame) is drawn at the renderer's scale from the retained frames: the picture holds
// what that buffer holds, with the edges finer than a native pixel, never the picture on screen
// nor its native words blown up.
TEST_F(Captures, AScreenCopiedFromTheBufferNotOnScreenIsDrawnAtTheScale) {
  TraceRenderer& r = renderer(2);
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  TraceBuilder prime;
  prime.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(std::size_t{1024} * 512, 0));
  r.ingest(encoder, prime.ops(), true);
  TraceBuilder drawn;
  drawn.fill(kBack, 0x0000F8);  // red
  // A scene triangle over the buffer's top-left half, its diagonal free of the native grid.
  const ViewCorner corners[] = {{{-160, -120, 256}, 0xF8F8F8},
                                {{95.5f, -120, 256}, 0xF8F8F8},
                                {{-160, 71.5f, 256}, 0xF8F8F8}};
  Look look;
  look.offset_y = 256;
  drawn.primitive(
      scene_primitive(Shape::Triangle, corners, {}, qel_gpu::trace::Class::kModel, look));
  r.ingest(encoder, drawn.ops(), true);
  queue().submit(encoder.finish());
  // What the console's buffer holds now, unlike the one on screen.
  for (std::uint32_t y = kBack.y; y < kBack.y + kBack.h; y++)
    std::fill_n(r.native_vram.begin() + y * 1024 + kBack.x, kBack.w, std::uint16_t{0x001F});
  r.presented = presented(512, 384, 2, 0, kShown);

  ASSERT_TRUE(watch(copied(kBack, kSaved)));
  EXPECT_EQ(r.capture.rect, std::optional(kSaved));
  EXPECT_EQ(r.capture.scale, 2u);
  EXPECT_EQ(r.capture.side, 0u);
  const Picture p = read(r.capture.picture->texture);
  ASSERT_EQ(p.width, 512u);
  ASSERT_EQ(p.height, 384u);
  EXPECT_EQ(p.at(4, 4)[1], 248);  // the triangle's white, not the ramp on screen
  EXPECT_EQ(p.at(4, 4)[2], 248);
  EXPECT_EQ(p.at(500, 370)[0], 255);  // the red fill below the diagonal
  EXPECT_EQ(p.at(500, 370)[2], 0);
  EXPECT_GT(qel_render_testkit::mixed_blocks(p), 100u) << "the diagonal drawn at the scale";
}

// A screen captured elsewhere leaves the one before it among the previous captures while its
// rectangle holds it: a menu takes screens of its own while it copies the saved field back under
// each of its frames.
TEST_F(Captures, AnotherScreenTakenLeavesTheSavedOneWhereItLies) {
  TraceRenderer& r = renderer();
  r.presented = presented(256, 192, 1, 0, kShown);
  ASSERT_TRUE(watch(copied(kShown, kSaved)));
  const auto saved = r.capture.picture;
  constexpr VramRect kElsewhere{704, 256, 256, 192};
  r.presented = presented(256, 192, 1, 0, kBack);
  ASSERT_TRUE(watch(copied(kBack, kElsewhere)));
  EXPECT_EQ(r.capture.rect, std::optional(kElsewhere));
  ASSERT_EQ(r.captures.size(), 1u);
  EXPECT_EQ(r.captures[0].picture, saved);
  EXPECT_EQ(r.captures[0].rect, std::optional(kSaved));
  // Overwritten, it goes.
  TraceBuilder over;
  over.fill(kSaved, 0);
  watch(over.ops());
  EXPECT_TRUE(r.captures.empty());
}

TEST_F(Captures, CopyingTheCapturedScreenAgainAddsItsPlaceOnce) {
  TraceRenderer& r = renderer();
  r.presented = presented(256, 192, 1, 0);
  ASSERT_TRUE(watch(copied(kShown, kSaved)));
  const std::shared_ptr<const CapturePicture> picture = r.capture.picture;
  for (int frame = 0; frame < 3; frame++) EXPECT_TRUE(watch(copied(kShown, kBack)));
  EXPECT_EQ(r.capture.picture, picture);
  EXPECT_EQ(r.capture.rect, std::optional(kSaved));
  EXPECT_EQ(r.capture.extra_areas, (std::vector<CaptureArea>{{kBack, true}}));
  // Drawing over the source ends the following: the next copy takes a new capture.
  TraceBuilder b;
  b.fill({0, 0, 16, 16}, 0);
  watch(b.ops());
  EXPECT_EQ(r.capture.source, std::nullopt);
  // Drawn over, the picture presented stands for the area no more until the next present.
  EXPECT_FALSE(r.presented);
  r.presented = presented(256, 192, 1, 0);
  ASSERT_TRUE(watch(copied(kShown, {320, 256, 256, 192})));
  EXPECT_NE(r.capture.picture, picture);
}

// A masked upload over the captured screen within 16 frames puts it back; later it is a new
// screen, taken from the presented picture or recalled from the remembered ones.
TEST_F(Captures, AMaskedUploadPutsTheScreenBackForSixteenFrames) {
  struct Case {
    const char* name;
    std::uint64_t after;
    bool presented;
    bool same_picture;
  };
  const Case cases[] = {
      {"16_frames", 16, true, true},
      {"17_frames_taken_again", 17, true, false},
      {"17_frames_recalled", 17, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer();
    r.history_from = 0;  // captures are remembered while rewinding is possible
    r.presented = presented(256, 192, 1, 0);
    r.frame = 100;
    ASSERT_TRUE(watch(copied(kShown, kBack, 0x8123)));
    ASSERT_EQ(r.remembered.size(), 1u);
    const std::shared_ptr<const CapturePicture> picture = r.capture.picture;
    const std::uint64_t serial = r.capture.serial;
    r.frame += c.after;
    if (!c.presented) r.presented.reset();
    TraceBuilder b;
    b.upload(kBack, words_of(kBack, 0x8123));
    EXPECT_TRUE(watch(b.ops()));
    EXPECT_EQ(r.capture.picture == picture, c.same_picture);
    EXPECT_EQ(r.capture.rect, std::optional(kBack));
    EXPECT_EQ(r.capture.serial, c.after == 16 ? serial : serial + 1);
    EXPECT_EQ(r.capture.taken_at, c.after > 16 ? r.frame : 100);
  }
}

TEST_F(Captures, UploadsOfItsOwnWordsForgetADisplayAreaOnlyWhenTheyCoverIt) {
  TraceRenderer& r = renderer();
  r.presented = presented(256, 192, 1, 0);
  ASSERT_TRUE(watch(copied(kShown, kBack)));
  ASSERT_TRUE(watch(copied(kShown, kSaved)));  // the same screen again, at a place not displayed
  ASSERT_EQ(r.capture.rect, std::optional(kBack));
  TraceBuilder part;  // the captured screen's own words
  part.upload({8, 264, 16, 16}, words_of({0, 0, 16, 16}, 0x1234));
  EXPECT_FALSE(watch(part.ops()));
  EXPECT_EQ(r.capture.rect, std::optional(kBack));
  // A fill over the same part removes the area; the other place takes over as `rect`.
  TraceBuilder fill;
  fill.fill({0, 256, 16, 16}, 0);
  watch(fill.ops());
  EXPECT_EQ(r.capture.rect, std::optional(kSaved));
  EXPECT_TRUE(r.capture.extra_areas.empty());
  EXPECT_EQ(r.capture.uniform().rect[2], 256u);
  // An upload over part of a place that is not displayed removes it too: the last one.
  TraceBuilder saved;
  saved.upload({330, 10, 16, 16}, words_of({0, 0, 16, 16}, 1));
  watch(saved.ops());
  EXPECT_EQ(r.capture.rect, std::nullopt);
  EXPECT_EQ(r.capture.uniform(), CaptureUniform{});
}

// An upload over part of a display area forgets it where it puts other words there than the
// captured screen's; where those are not known, only an upload covering the whole area does.
TEST_F(Captures, AnUploadOfOtherWordsOverPartOfADisplayAreaForgetsIt) {
  struct Case {
    const char* name;
    bool words_known;
    std::uint16_t uploaded;
    bool stays;
  };
  const Case cases[] = {{"its_own_words", true, 0x1234, true},
                        {"its_own_words_masked", true, 0x9234, true},
                        {"other_words", true, 0x0001, false},
                        {"words_not_known", false, 0x0001, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer();
    r.presented = presented(256, 192, 1, 0);
    if (c.words_known) {
      ASSERT_TRUE(watch(copied(kShown, kBack, 0x1234)));
    } else {
      qel_gfx::CommandEncoder encoder = device().create_command_encoder();
      ASSERT_TRUE(r.take_capture(encoder, kBack, nullptr));
      queue().submit(encoder.finish());
    }
    ASSERT_TRUE(r.capture.rect_is_display);
    TraceBuilder part;
    part.upload({8, 264, 16, 16}, words_of({0, 0, 16, 16}, c.uploaded));
    watch(part.ops());
    EXPECT_EQ(r.capture.rect, c.stays ? std::optional(kBack) : std::nullopt);
  }
}

// A menu saves the field it showed, takes a screen of its own elsewhere, puts the saved field
// back from main RAM in strips and copies it under its next frame: the field's capture stands
// while VRAM holds the very words it was taken over, and goes when the strips, or a draw whose
// result the trace records, leave other words there.
TEST_F(Captures, ASavedScreenStandsWhileVramHoldsItsWords) {
  constexpr VramRect kField{704, 256, 256, 192};
  constexpr VramRect kStrip{0, 0, 64, 192};
  struct Case {
    const char* name;
    std::uint16_t strips;                  // the words the strips put back
    std::optional<std::size_t> one_other;  // a word of the second strip changed
    bool drawn_over;                       // a draw's recorded result over the field after
    bool stands;
  };
  const Case cases[] = {
      {"the_same_words", 0x1234, std::nullopt, false, true},
      {"the_same_words_masked", 0x9234, std::nullopt, false, true},
      {"one_word_changed", 0x1234, 64 * 100 + 17, false, false},
      {"another_screens_words", 0x2222, std::nullopt, false, false},
      {"drawn_over_after", 0x1234, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer();
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    TraceBuilder prime;
    prime.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(kVramWords, 0));
    r.ingest(encoder, prime.ops(), true);
    r.presented = presented(256, 192, 1, 0);
    r.ingest(encoder, copied(kShown, kField, 0x1234), true);  // the field saved
    ASSERT_EQ(r.capture.rect, std::optional(kField));
    const std::shared_ptr<const CapturePicture> field = r.capture.picture;
    constexpr VramRect kMenu{320, 256, 256, 192};
    r.presented = presented(256, 192, 1, 0, kBack);
    r.ingest(encoder, copied(kBack, kMenu, 0x2222), true);  // the menu's own screen
    ASSERT_EQ(r.capture.rect, std::optional(kMenu));
    TraceBuilder strips;
    for (std::uint16_t x = 0; x < kField.w; x += kStrip.w) {
      std::vector<std::uint16_t> words = words_of(kStrip, c.strips);
      if (c.one_other && x == kStrip.w) words[*c.one_other] ^= 0x0001;
      strips.upload({static_cast<std::uint16_t>(kField.x + x), kField.y, kStrip.w, kStrip.h},
                    std::move(words));
    }
    r.ingest(encoder, strips.ops(), true);
    if (c.drawn_over) {
      const VramRect drawn{kField.x + 40, kField.y + 40, 16, 16};
      r.ingest(encoder,
               {Write{std::make_shared<const std::vector<std::uint16_t>>(words_of(drawn, 0x7FFF)),
                      drawn, false}},
               true);
    }
    r.ingest(encoder, copied(kField, kShown, 0x1234), true);  // under the menu's next frame
    queue().submit(encoder.finish());
    const auto holds_the_field = [&](const Capture& held) {
      return held.picture == field && held.rect == std::optional(kField);
    };
    EXPECT_EQ(holds_the_field(r.capture) ||
                  std::any_of(r.captures.begin(), r.captures.end(), holds_the_field),
              c.stands);
  }
}

// An area that the same trace or a logged frame copied out of before it was overwritten lives on
// in a kept copy for their replays; one nobody copied from is simply gone.
TEST_F(Captures, OverwrittenAreasThatWereCopiedFromAreKept) {
  struct Case {
    const char* name;
    bool copied_before, copied_by_a_log;
  };
  const Case cases[] = {{"not_copied", false, false},
                        {"copied_before", true, false},
                        {"copied_by_a_log", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = renderer();
    r.presented = presented(256, 192, 1, 0);
    ASSERT_TRUE(watch(copied(kShown, kSaved)));
    const Copy out{kSaved.x, kSaved.y, 700, 0, kSaved.w, kSaved.h};
    if (c.copied_by_a_log) r.logs.push_back(FrameLog{.ops = {out}});
    TraceBuilder b;
    if (c.copied_before) b.copy(out, words_of(kSaved, 0));
    b.fill({330, 10, 16, 16}, 0);
    watch(b.ops());
    EXPECT_EQ(r.capture.rect, std::nullopt);
    const bool kept = c.copied_before || c.copied_by_a_log;
    ASSERT_EQ(r.captures.size(), kept ? 1u : 0u);
    if (kept) {
      EXPECT_TRUE(r.captures[0].kept);
      EXPECT_EQ(r.captures[0].rect, std::optional(kSaved));
      EXPECT_EQ(r.captures[0].picture, r.capture.picture);
      // Kept copies are never forgotten again, copied from or not.
      r.logs.clear();
      TraceBuilder over;
      over.fill({330, 10, 16, 16}, 0);
      watch(over.ops());
      EXPECT_EQ(r.captures.size(), 1u);
    }
  }
}

// A whole-VRAM upload of what VRAM holds keeps the presented picture; different words drop it,
// and the current capture becomes the first capture the new words still hold.
TEST_F(Captures, AWholeVramUploadFindsTheCapturesItHolds) {
  TraceRenderer& r = renderer();
  r.history_from = 0;
  r.presented = presented(256, 192, 1, 0);
  ASSERT_TRUE(watch(copied(kShown, kSaved, 0x0042)));
  const std::shared_ptr<const CapturePicture> picture = r.capture.picture;
  std::vector<std::uint16_t> vram(kVramWords, 0);
  r.native_vram = vram;
  TraceBuilder same;
  same.upload({0, 0, 1024, 512}, vram);
  EXPECT_FALSE(watch(same.ops()));  // VRAM does not hold the capture's words
  EXPECT_TRUE(r.presented.has_value());
  EXPECT_EQ(r.capture.rect, std::nullopt);
  for (std::uint32_t y = 0; y < kSaved.h; y++)
    for (std::uint32_t x = 0; x < kSaved.w; x++)
      vram[(kSaved.y + y) * 1024 + kSaved.x + x] = 0x8042;  // mask bits aside
  TraceBuilder other;
  other.upload({0, 0, 1024, 512}, vram);
  EXPECT_TRUE(watch(other.ops()));
  EXPECT_FALSE(r.presented.has_value());
  EXPECT_EQ(r.capture.picture, picture);  // recalled from the remembered ones
  EXPECT_EQ(r.capture.rect, std::optional(kSaved));
}

TEST_F(Captures, APresentedPictureAtAnotherScaleCannotBeTaken) {
  TraceRenderer& r = renderer(1);
  r.presented = presented(512, 384, 2, 0);
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  EXPECT_FALSE(r.take_capture(encoder, kSaved, nullptr));
  queue().submit(encoder.finish());
  EXPECT_EQ(r.capture.rect, std::nullopt);
  EXPECT_EQ(r.capture.picture->texture.size().width, 1u);
}

TEST_F(Captures, RememberingKeepsCapturesNeverUsedLongest) {
  const auto made = [&](std::optional<std::pair<std::uint64_t, std::uint64_t>> in_use) {
    Capture c = Capture::create(device(), 2, 2);  // 16 bytes
    c.in_use = in_use;
    return c;
  };
  std::vector<Capture> list = {made(std::nullopt), made(std::pair{0u, 5u}), made(std::pair{0u, 3u}),
                               made(std::nullopt)};
  const std::vector<Capture> all = list;
  remember_within(list, 64);
  EXPECT_EQ(list.size(), 4u);
  remember_within(list, 32);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].picture, all[0].picture);
  EXPECT_EQ(list[1].picture, all[3].picture);
  remember_within(list, 16);  // equal keys: the oldest, nearest the end, goes
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].picture, all[0].picture);
  remember_within(list, 0);
  EXPECT_TRUE(list.empty());
}

// At scale 2 with 2 VRAM pixels of side, a 16 x 8 take holds (16 + 4) x 2 by 8 x 2 pixels of
// the presented picture from its corner; a copy of the captured rectangle places it, with or
// without its sides, at the scaled destination.
TEST_F(Captures, TakenPicturesHoldThePresentedRegionAndCopyToTheirDestination) {
  TraceRenderer& r = renderer(2);
  r.presented = presented(60, 30, 2, 2);
  const VramRect rect{0, 256, 16, 8};
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  ASSERT_TRUE(r.take_capture(encoder, rect, nullptr));
  queue().submit(encoder.finish());
  const Picture taken = read(r.capture.picture->texture);
  ASSERT_EQ(taken.width, 40u);
  ASSERT_EQ(taken.height, 16u);
  for (std::uint32_t y = 0; y < 16; y++)
    for (std::uint32_t x = 0; x < 40; x++)
      ASSERT_EQ(taken.at(x, y), (qel_render_testkit::Pixel{static_cast<std::uint8_t>(x),
                                                           static_cast<std::uint8_t>(y), 7, 255}));

  struct Case {
    const char* name;
    bool with_sides;
    std::array<std::uint16_t, 2> dst;
    std::uint32_t x, y, width, from_x;  // where it lands, how wide, from which picture column
  };
  const Case cases[] = {
      {"with_sides", true, {8, 4}, 12, 8, 40, 0},
      {"without_sides", false, {8, 4}, 16, 8, 32, 4},
      {"past_the_left_edge", true, {1, 0}, 0, 0, 38, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t drawn = usage::kCopySrc | usage::kCopyDst | usage::kRenderAttachment;
    EncodeTargets target{
        texture(device(), "target", 64, 64, qel_gfx::TextureFormat::Rgba8Unorm, drawn),
        texture(device(), "target aux", 64, 64, qel_gfx::TextureFormat::Rgba8Unorm, drawn),
        texture(device(), "target depth", 64, 64, qel_gfx::TextureFormat::Depth32Float,
                usage::kRenderAttachment)
            .create_view(),
        {0, 0},
        2};
    qel_gfx::CommandEncoder e = device().create_command_encoder();
    e.clear(target.colour, {0, 0, 0, 0});
    EXPECT_TRUE(copy_capture(e, target, r.capture, {rect.x, rect.y}, c.dst, {16, 8}, c.with_sides));
    EXPECT_FALSE(copy_capture(e, target, r.capture, {rect.x, 0}, c.dst, {16, 8}, c.with_sides));
    queue().submit(e.finish());
    Picture expected{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 0)};
    for (std::uint32_t y = 0; y < 16; y++)
      for (std::uint32_t x = 0; x < c.width; x++)
        expected.set(
            c.x + x, c.y + y,
            {static_cast<std::uint8_t>(c.from_x + x), static_cast<std::uint8_t>(y), 7, 255});
    EXPECT_TRUE(qel_render_testkit::same_picture(std::string("capture_copy_") + c.name,
                                                 read(target.colour), expected));
  }
}

}  // namespace
}  // namespace qel_render::enhanced
