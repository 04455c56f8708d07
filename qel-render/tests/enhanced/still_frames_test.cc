// The still-screen skip, over frames of two buffers drawn in turn: a frame draws nothing new
// only when each buffer it draws into holds that drawing already and nothing it samples changed
// since, whatever other pictures were drawn before (random frames beside a model of what each
// buffer holds, on several seeds); an area that samples another keeps its drawing while that
// one changes elsewhere. The picture on show stands while the display shows what it showed, or
// the other buffer holding the same drawing in its place when the console's picture is the
// same, and is presented when what only the enhanced view sees changes (the backdrop's depth,
// the zoom cap, the scene's name), when two buffers hold two pictures, whenever the console's
// picture is not the one on show, and once the records waiting for the renderer (a held
// frame's without its drawing) pile up.

#include "qel_render/enhanced/view/still_frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::view {

// Reasons print by name in failures (beside the type, where the test framework looks).
void PrintTo(Still s, std::ostream* out) { *out << does(s).name; }

namespace {

namespace trace = qel_gpu::trace;
using qel_render_testkit::Look;
using qel_render_testkit::ScreenCorner;
using qel_render_testkit::Shape;
using qel_render_testkit::TraceBuilder;

constexpr std::uint16_t kTop[] = {0, 240};  // the two buffers' first rows
constexpr trace::VramRect kTexture{640, 0, 64, 64};

// What a console frame of the test draws: into one buffer, a background and a cursor on one of
// a few rows, and maybe a sprite that samples the texture page; maybe an upload of the texture
// before it, in one of a few patterns.
struct Drawing {
  int buffer = 0;  // 0 or 1; -1 draws into neither
  int row = 0;
  bool samples = false;
  std::optional<int> upload;
};

trace::Primitive cursor(int buffer, int row) {
  const std::int32_t top = kTop[buffer] + 40 + 20 * row;
  const ScreenCorner corners[] = {{20, top, 0xFFFFFF}, {36, top}, {20, top + 8}, {36, top + 8}};
  Look look;
  look.area = {0, kTop[buffer], 319, static_cast<std::uint16_t>(kTop[buffer] + 239)};
  return qel_render_testkit::interface_primitive(Shape::Quad, corners, look);
}

trace::Primitive sprite(int buffer) {
  const std::int32_t top = kTop[buffer] + 200;
  const ScreenCorner corners[] = {{200, top, 0x808080, 0, 0},
                                  {232, top, 0x808080, 31, 0},
                                  {200, top + 32, 0x808080, 0, 31},
                                  {232, top + 32, 0x808080, 31, 31}};
  Look look;
  look.textured = true;
  look.draw_mode = kTexture.x / 64 | 2 << 7;  // the page at the texture, 15-bit
  look.area = {0, kTop[buffer], 319, static_cast<std::uint16_t>(kTop[buffer] + 239)};
  return qel_render_testkit::interface_primitive(Shape::Quad, corners, look);
}

void draw(TraceBuilder& b, const Drawing& d) {
  if (d.upload)
    b.upload(kTexture, std::vector<std::uint16_t>(std::size_t{64} * 64,
                                                  static_cast<std::uint16_t>(*d.upload)));
  if (d.buffer >= 0) {
    b.fill({0, kTop[d.buffer], 320, 240}, 0x302010);
    b.primitive(cursor(d.buffer, d.row));
    if (d.samples) b.primitive(sprite(d.buffer));
  }
  b.vblank();
}

trace::Trace trace_of(const Drawing& d, std::optional<std::uint16_t> backdrop = std::nullopt,
                      std::optional<std::uint16_t> zoom = std::nullopt) {
  TraceBuilder b;
  draw(b, d);
  return b.end(backdrop, zoom);
}

qel_gpu::DisplayInfo display_of(int buffer) {
  qel_gpu::DisplayInfo d;
  d.width = 320;
  d.height = 240;
  d.y = kTop[buffer];
  d.enabled = true;
  return d;
}

TEST(Buffers, AStillScreenOfTwoBuffersDrawsNothingNewOnceEachHoldsIt) {
  Buffers buffers;
  EXPECT_FALSE(buffers.take(trace_of({0, 1})));
  EXPECT_FALSE(buffers.take(trace_of({1, 1})));
  for (int i = 0; i < 6; i++) EXPECT_TRUE(buffers.take(trace_of({i % 2, 1}))) << i;
  EXPECT_FALSE(buffers.take(trace_of({0, 2}))) << "the cursor moved";
}

// The status menu's stale cursor: both buffers drew both rows in turn; the cursor's move back is
// drawn into the buffer not on show, which still holds the other row, and must be drawn.
TEST(Buffers, AChangeDrawnIntoTheOtherBufferIsDrawnThoughBothPicturesWereSeen) {
  Buffers buffers;
  for (const Drawing d : {Drawing{0, 2}, Drawing{1, 2}, Drawing{0, 3}, Drawing{1, 3}})
    buffers.take(trace_of(d));
  EXPECT_FALSE(buffers.take(trace_of({0, 2}))) << "buffer 0 holds the third row";
  EXPECT_FALSE(buffers.take(trace_of({1, 2}))) << "buffer 1 holds the third row";
  EXPECT_TRUE(buffers.take(trace_of({0, 2})));
  // Several console frames in one trace are taken in turn.
  TraceBuilder both;
  draw(both, {1, 3});
  draw(both, {1, 2});
  EXPECT_FALSE(buffers.take(both.end()));
  EXPECT_TRUE(buffers.take(trace_of({1, 2}))) << "the trace's last frame is what it holds";
}

// Random frames beside what each buffer and the texture hold (a buffer's drawing and the
// texture's pattern it was drawn over): a frame the buffers take as drawing nothing new always
// draws what the model's buffers hold, and a run of repeats is found within two of them.
TEST(Buffers, ARepeatIsOnlyEverWhatEachBufferHolds) {
  struct Held {
    std::optional<std::pair<int, bool>> drawing;  // row, samples
    std::optional<int> under;                     // the texture's pattern it sampled
    bool operator==(const Held&) const = default;
  };
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    Buffers buffers;
    std::array<Held, 2> held;
    std::optional<int> texture;
    Drawing last;
    int repeats = 0;
    for (int frame = 0; frame < 400; frame++) {
      Drawing d = last;
      // Mostly the same drawing in turn, sometimes a cursor's move, a sprite or an upload.
      d.buffer = 1 - last.buffer;
      if (pick(4) == 0) d.row = pick(3);
      if (pick(6) == 0) d.samples = !d.samples;
      d.upload = pick(8) == 0 ? std::optional(pick(2)) : std::nullopt;
      const std::optional<int> texture_then = d.upload ? d.upload : texture;
      const Held drawn{std::pair{d.row, d.samples}, d.samples ? texture_then : std::nullopt};
      const bool same = (!d.upload || texture == d.upload) && held[d.buffer] == drawn;
      const bool repeat = buffers.take(trace_of(d));
      if (repeat) {
        EXPECT_TRUE(same) << "frame " << frame << " is not what the buffers hold";
      }
      // A drawing and upload met in both buffers twice running is found a repeat.
      repeats = same ? repeats + 1 : 0;
      if (repeats > 4) {
        EXPECT_TRUE(repeat) << "frame " << frame;
      }
      held[d.buffer] = drawn;
      texture = texture_then;
      last = d;
    }
  }
}

// One buffer's sprite samples the other buffer's corner: a change elsewhere in that buffer
// leaves its drawing held, one at the corner does not.
TEST(Buffers, AnAreaThatSamplesAnotherHoldsItsDrawingWhileThatChangesElsewhere) {
  const auto reader = [] {
    TraceBuilder b;
    b.fill({0, 240, 320, 240}, 0x302010);
    const ScreenCorner corners[] = {{200, 440, 0x808080, 0, 0},
                                    {201, 440, 0x808080, 0, 0},
                                    {200, 441, 0x808080, 0, 0},
                                    {201, 441, 0x808080, 0, 0}};
    Look look;
    look.textured = true;
    look.draw_mode = 2 << 7;  // the page at (0, 0), 15-bit: the other buffer's corner
    look.area = {0, 240, 319, 479};
    b.primitive(qel_render_testkit::interface_primitive(Shape::Quad, corners, look));
    b.vblank();
    return b.end();
  };
  const auto other = [](std::int32_t x, std::int32_t y) {
    TraceBuilder b;
    b.fill({0, 0, 320, 240}, 0x302010);
    const ScreenCorner corners[] = {{x, y, 0xFFFFFF}, {x + 8, y}, {x, y + 8}, {x + 8, y + 8}};
    Look look;
    look.area = {0, 0, 319, 239};
    b.primitive(qel_render_testkit::interface_primitive(Shape::Quad, corners, look));
    b.vblank();
    return b.end();
  };
  Buffers buffers;
  buffers.take(other(100, 100));
  buffers.take(reader());
  ASSERT_TRUE(buffers.take(reader()));
  EXPECT_FALSE(buffers.take(other(120, 100)));
  EXPECT_TRUE(buffers.take(reader())) << "the corner it samples is as it was";
  EXPECT_FALSE(buffers.take(other(0, 0)));
  EXPECT_FALSE(buffers.take(reader())) << "the corner it samples changed";
}

// A sprite that samples the texture before the frame uploads new words there read the old
// ones: the same sprite drawn again reads the new and is drawn anew, once. Uploaded before it,
// or filled over before it each frame, the sprite's repeat reads what it read and draws nothing
// new; filled over where it reads most of them (24 of its 34 columns), it reads the upload's
// others.
TEST(Buffers, ARecordThatReadsWhatALaterOneWritesIsDrawnAgainOnce) {
  enum class Before { kNothing, kUpload, kFill, kPartFill };
  const auto frame_of = [](bool upload, Before before) {
    TraceBuilder b;
    const auto upload_texture = [&b] {
      b.upload(kTexture, std::vector<std::uint16_t>(std::size_t{64} * 64, 0x7C00));
    };
    if (upload && before == Before::kUpload) upload_texture();
    if (before == Before::kFill) b.fill(kTexture, 0x0000F8);
    if (before == Before::kPartFill) b.fill({kTexture.x, kTexture.y, 24, 64}, 0x0000F8);
    b.fill({0, kTop[0], 320, 240}, 0x302010);
    b.primitive(sprite(0));
    if (upload && before != Before::kUpload) upload_texture();
    b.vblank();
    return b.end();
  };
  struct Case {
    const char* name;
    Before before;
    std::vector<bool> held;  // of the frames after the first, which upload again or not
  };
  for (const Case& c :
       {Case{"uploaded after the sprite", Before::kNothing, {false, true, true}},
        Case{"uploaded before the sprite", Before::kUpload, {true, true, true}},
        // Without the upload the texture's own drawing changes, and what samples it is drawn
        // anew as after any change there.
        Case{"filled before the sprite, uploaded after", Before::kFill, {true, false, true}},
        // Most of the words it reads are written first, not all: it reads the upload's others.
        Case{"filled over most of what it reads before, uploaded after",
             Before::kPartFill,
             {false, false, true}}}) {
    SCOPED_TRACE(c.name);
    Buffers buffers;
    EXPECT_FALSE(buffers.take(frame_of(true, c.before)));
    // The same frame again, then twice without the upload: the words it put there stand.
    const bool uploads[] = {true, false, false};
    for (std::size_t i = 0; i < c.held.size(); i++)
      EXPECT_EQ(buffers.take(frame_of(uploads[i], c.before)), c.held[i]) << "frame " << i + 1;
  }
}

// A sprite that samples what a primitive of the same frame drew before it, as a picture drawn
// into a texture and then used, reads that drawing every time: the frame's repeat draws nothing
// new.
TEST(Buffers, ARecordThatReadsWhatAnEarlierOneDrewHoldsItsDrawing) {
  const auto frame = [] {
    TraceBuilder b;
    const ScreenCorner corners[] = {{640, 0, 0xF8F8F8}, {671, 0}, {640, 31}, {671, 31}};
    Look into;
    into.area = {640, 0, 703, 63};
    b.primitive(qel_render_testkit::interface_primitive(Shape::Quad, corners, into));
    b.fill({0, kTop[0], 320, 240}, 0x302010);
    b.primitive(sprite(0));
    b.vblank();
    return b.end();
  };
  Buffers buffers;
  EXPECT_FALSE(buffers.take(frame()));
  for (int i = 1; i <= 3; i++) EXPECT_TRUE(buffers.take(frame())) << "frame " << i;
}

// A 15-bit textured square of the size drawn at (x, y) within the drawing area, reading the page
// at (page_x, page_y) from texel (u, v).
trace::Primitive square(std::array<std::uint16_t, 4> area, std::int32_t x, std::int32_t y,
                        std::int16_t size, std::uint16_t page_x, std::uint16_t page_y,
                        std::int16_t u, std::int16_t v) {
  const auto last = static_cast<std::int16_t>(size - 1);
  const ScreenCorner corners[] = {
      {x, y, 0x808080, u, v},
      {x + last, y, 0x808080, static_cast<std::int16_t>(u + last), v},
      {x, y + last, 0x808080, u, static_cast<std::int16_t>(v + last)},
      {x + last, y + last, 0x808080, static_cast<std::int16_t>(u + last),
       static_cast<std::int16_t>(v + last)}};
  Look look;
  look.textured = true;
  look.draw_mode = page_x / 64 | (page_y / 256) << 4 | 2 << 7;
  look.area = area;
  return qel_render_testkit::interface_primitive(Shape::Quad, corners, look);
}

// A picture drawn from two textures (an area at (0, 256): one square from each) and a buffer
// beside them that samples one of its squares. A new first texture changes the picture where its
// square lies: drawn again, the picture carries that change to what samples there, and only there.
// So the buffer reading the first square is drawn anew after the picture, and the one reading
// the second holds its drawing.
TEST(Buffers, APictureDrawnAgainCarriesWhatItsSamplesChangedToWhatSamplesIt) {
  constexpr trace::VramRect kFirst{640, 0, 64, 64}, kSecond{768, 0, 64, 64};
  constexpr std::array<std::uint16_t, 4> kPicture{0, 256, 255, 511}, kBuffer{320, 0, 575, 239};
  const auto upload = [](TraceBuilder& b, const trace::VramRect& r, std::uint16_t word) {
    b.upload(r, std::vector<std::uint16_t>(std::size_t{r.w} * r.h, word));
  };
  const auto picture = [&](TraceBuilder& b) {
    b.fill({0, 256, 256, 256}, 0x102030);
    b.primitive(square(kPicture, 10, 266, 32, kFirst.x, kFirst.y, 0, 0));
    b.primitive(square(kPicture, 100, 366, 32, kSecond.x, kSecond.y, 0, 0));
  };
  const auto buffer = [](TraceBuilder& b, std::int16_t u, std::int16_t v) {
    b.fill({320, 0, 256, 240}, 0x302010);
    b.primitive(square(kBuffer, 400, 100, 32, 0, 256, u, v));
  };
  struct Case {
    const char* name;
    std::int16_t u, v;  // where the buffer reads the picture, from (0, 256)
    bool held;          // the buffer drawn again after the picture
  };
  for (const Case& c : {Case{"reading the first square", 10, 10, false},
                        Case{"reading the second square", 100, 110, true}}) {
    SCOPED_TRACE(c.name);
    Buffers buffers;
    for (int k = 0; k < 2; k++) {
      TraceBuilder b;
      upload(b, kFirst, 0x001F);
      upload(b, kSecond, 0x03E0);
      picture(b);
      buffer(b, c.u, c.v);
      b.vblank();
      EXPECT_EQ(buffers.take(b.end()), k == 1) << "the whole frame, taken " << k + 1 << " times";
    }
    TraceBuilder b;
    upload(b, kFirst, 0x7C00);
    b.vblank();
    EXPECT_FALSE(buffers.take(b.end())) << "a new first texture";
    picture(b);
    b.vblank();
    EXPECT_FALSE(buffers.take(b.end())) << "the picture, which sampled it";
    buffer(b, c.u, c.v);
    b.vblank();
    EXPECT_EQ(buffers.take(b.end()), c.held) << "the buffer";
  }
}

TEST(Buffers, WhatAnAreaHoldsChangesWhenItIsDrawnAnewAndOnlyThen) {
  Buffers buffers;
  buffers.take(trace_of({0, 1}));
  buffers.take(trace_of({1, 1}));
  const std::uint64_t first = buffers.holding({0, 0, 320, 240});
  buffers.take(trace_of({0, 1}));
  buffers.take(trace_of({1, 2}));
  EXPECT_EQ(buffers.holding({0, 0, 320, 240}), first) << "the other buffer was drawn";
  buffers.take(trace_of({0, 2}));
  EXPECT_NE(buffers.holding({0, 0, 320, 240}), first);
}

// A console picture for each buffer's drawing, as the console shows it.
struct Console {
  std::array<int, 2> rows{-1, -1};
  std::optional<int> shown;
  std::optional<qel_gpu::Rgba8Picture> picture() const {
    if (!shown) return std::nullopt;
    return qel_gpu::Rgba8Picture{1, 1, {static_cast<std::uint8_t>(rows[*shown] + 1), 0, 0, 255}};
  }
};

// The game draws into one buffer while the other is on show.
struct Screen {
  StillFrames still;
  Console console;
  int reads = 0;  // of the console's picture
  Still take(const Drawing& d, std::optional<std::uint16_t> backdrop = 500,
             std::optional<std::uint16_t> zoom = 100, std::string_view scene = "field:3") {
    console.rows[d.buffer] = d.row;
    console.shown = 1 - d.buffer;
    return still.take(trace_of(d, backdrop, zoom), display_of(1 - d.buffer), scene, [this] {
      reads++;
      return console.picture();
    });
  }
};

TEST(StillFrames, AStillScreenOfTwoBuffersIsPresentedOnce) {
  Screen screen;
  int presented = 0, drawn = 0;
  for (int i = 0; i < 20; i++) {
    const Still t = screen.take({i % 2, 1});
    presented += presents(t);
    drawn += draws(t);
  }
  EXPECT_EQ(drawn, 2) << "each buffer once";
  EXPECT_LE(presented, 3) << "until both buffers hold the picture";
  EXPECT_LE(screen.reads, presented + 2) << "the displays found showing it need no console";
}

// What only the enhanced view sees changes while the drawing and the console's picture stand:
// the picture is presented again, from buffers that hold the drawing, whether its display was
// found showing the picture before or is the other buffer just after a move was presented. A
// trace that gives no backdrop or zoom keeps those before.
TEST(StillFrames, AChangeOnlyTheEnhancedViewSeesIsPresented) {
  struct Case {
    const char* name;
    std::optional<std::uint16_t> backdrop, zoom;
    std::string scene;
    bool presents;
  };
  const Case cases[] = {
      {"the backdrop's depth", 501, 100, "field:3", true},
      {"the zoom cap", 500, 120, "field:3", true},
      {"the scene's name", 500, 100, "field:4", true},
      {"no backdrop or zoom given", std::nullopt, std::nullopt, "field:3", false},
      {"the same", 500, 100, "field:3", false},
  };
  for (const Case& c : cases) {
    for (const bool moved : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (moved ? ", the other buffer" : ", a display seen"));
      Screen screen;
      for (int i = 0; i < 6; i++) screen.take({i % 2, 1});
      if (moved) {
        screen.take({0, 2});
        ASSERT_TRUE(presents(screen.take({1, 2})));
      }
      const Still t = screen.take({0, moved ? 2 : 1}, c.backdrop, c.zoom, c.scene);
      EXPECT_FALSE(draws(t));
      EXPECT_EQ(presents(t), c.presents);
    }
  }
}

// The other buffer, shown with the console's picture the same, stands for the picture on show
// only when it holds the same drawing in its place and was drawn before the frame that shows
// it: a copy of the screen on show is drawn from video memory, not as the view drew the screen,
// a cursor elsewhere is another drawing whatever the console shows, another console picture is
// another picture, and a buffer drawn anew in the frame that shows it is presented as drawn.
TEST(StillFrames, TheOtherBufferStandsOnlyWhenItHoldsTheDrawingPresented) {
  const qel_gpu::Rgba8Picture picture{1, 1, {1, 0, 0, 255}}, another{1, 1, {2, 0, 0, 255}};
  enum class Other { kAlike, kCopied, kElsewhere };
  struct Case {
    const char* name;
    Other other;            // how the other buffer comes to hold its drawing
    bool drawn_when_shown;  // by the frame that shows it, else by the one before
    bool console_the_same;  // when it shows
    Still reason;
  };
  for (const Case& c : {
           Case{"drawn alike", Other::kAlike, false, true, Still::kOtherBuffer},
           Case{"a copy of the buffer on show", Other::kCopied, false, true, Still::kShowsOther},
           Case{"its cursor elsewhere", Other::kElsewhere, false, true, Still::kShowsOther},
           Case{"another console picture", Other::kAlike, false, false, Still::kShowsOther},
           Case{"drawn alike when shown", Other::kAlike, true, true, Still::kDrawn},
       }) {
    SCOPED_TRACE(c.name);
    const qel_gpu::Rgba8Picture* shows = &picture;
    const auto console = [&shows] { return std::optional(*shows); };
    StillFrames still;
    ASSERT_EQ(still.take(trace_of({0, 1}), display_of(0), "field:3", console), Still::kDrawn);
    TraceBuilder b;
    if (c.other == Other::kCopied) {
      b.copy({0, kTop[0], 0, kTop[1], 320, 240}, std::vector<std::uint16_t>(320 * 240));
      b.vblank();
    } else {
      draw(b, {1, c.other == Other::kAlike ? 1 : 2});
    }
    if (!c.drawn_when_shown) {
      EXPECT_EQ(still.take(b.end(), display_of(0), "field:3", console), Still::kDrawnAside);
      draw(b, {-1});
    }
    if (!c.console_the_same) shows = &another;
    EXPECT_EQ(still.take(b.end(), display_of(1), "field:3", console), c.reason);
  }
}

// The other buffer's drawing counts by the areas that lie within its display, nine tenths of
// each at least: an area mostly beyond it (the edge of another buffer the display shows, which
// the console's picture stands for) differs from the presented one's without a present, one
// nine tenths within does not. The two buffers side by side, each over the top 200 rows of its
// display, with a strip of 64 x 20 below that a tenth, a half or 19 of its 20 rows within.
TEST(StillFrames, TheOtherBufferCountsTheAreasNineTenthsWithinItsDisplay) {
  const qel_gpu::Rgba8Picture picture{1, 1, {1, 0, 0, 255}};
  const auto console = [&picture] { return std::optional(picture); };
  static constexpr std::uint16_t kLeft[] = {0, 512};
  const auto shown_at = [](int buffer) {
    qel_gpu::DisplayInfo d;
    d.width = 320;
    d.height = 240;
    d.x = kLeft[buffer];
    d.enabled = true;
    return d;
  };
  const auto drawn = [&](int buffer, std::uint16_t strip_top, std::uint32_t strip_colour) {
    TraceBuilder b;
    b.fill({kLeft[buffer], 0, 320, 200}, 0x302010);
    b.fill({kLeft[buffer], strip_top, 64, 20}, strip_colour);
    b.vblank();
    return b.end();
  };
  struct Case {
    const char* name;
    std::uint16_t strip_top;
    Still reason;
  };
  for (const Case& c : {Case{"a tenth within", 238, Still::kOtherBuffer},
                        Case{"half within", 230, Still::kOtherBuffer},
                        Case{"nineteen rows of twenty within", 221, Still::kShowsOther}}) {
    SCOPED_TRACE(c.name);
    StillFrames still;
    ASSERT_EQ(still.take(drawn(0, c.strip_top, 0xF80000), shown_at(0), "field:3", console),
              Still::kDrawn);
    ASSERT_EQ(still.take(drawn(1, c.strip_top, 0x00F800), shown_at(0), "field:3", console),
              Still::kDrawnAside);
    EXPECT_EQ(still.take(trace_of({-1}), shown_at(1), "field:3", console), c.reason);
  }
}

// Two buffers holding two pictures, shown in turn: each is presented.
TEST(StillFrames, TwoBuffersHoldingTwoPicturesArePresentedInTurn) {
  Screen screen;
  for (int i = 0; i < 4; i++) screen.take({i % 2, i % 2});
  for (int i = 0; i < 8; i++) {
    const Still t = screen.take({i % 2, i % 2});
    EXPECT_FALSE(draws(t));
    EXPECT_TRUE(presents(t)) << i;
  }
}

// Random cursor moves drawn into the buffer not on show: a frame not presented shows the
// console's picture already on show, and while the cursor rests four frames between moves, as
// a menu's does, the presents are those the picture's changes ask for.
TEST(StillFrames, ThePictureOnShowIsAlwaysTheConsoles) {
  for (const std::uint32_t seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Screen screen;
    std::optional<qel_gpu::Rgba8Picture> on_show;
    int row = 0, presented = 0, changes = 0;
    std::optional<std::vector<std::uint8_t>> last;
    for (int frame = 0; frame < 300; frame++) {
      if (frame % 4 == 0 && random() % 2 == 0) row = static_cast<int>(random() % 3);
      const Still t = screen.take({frame % 2, row});
      const auto console = screen.console.picture();
      if (presents(t)) on_show = console, presented++;
      ASSERT_TRUE(on_show);
      EXPECT_EQ(on_show->pixels, console->pixels) << "frame " << frame;
      changes += last != console->pixels;
      last = console->pixels;
    }
    EXPECT_LE(presented, changes + 2);
  }
}

// What waits for the renderer counts toward the present a long wait asks for: a frame that
// draws anew, all its records; a frame held, only those left once its drawing goes. A still
// screen of 1,000 records a frame stands however long it lasts; frames of 1,000 records drawn
// anew into a buffer never shown ask for a present before 50,000 of them wait.
TEST(StillFrames, APresentIsAskedForOnlyWhenWhatWaitsForTheRendererPilesUp) {
  const auto frame_of = [](int buffer, int row) {
    TraceBuilder b;
    b.fill({0, kTop[buffer], 320, 240}, 0x302010);
    for (int k = 0; k < 1000; k++) b.primitive(cursor(buffer, k == 0 ? row : 1));
    b.vblank();
    return b.end(500, 100);
  };
  const qel_gpu::Rgba8Picture picture{1, 1, {1, 0, 0, 255}};
  const auto console = [&picture] { return std::optional(picture); };
  struct Case {
    const char* name;
    bool still;  // else each frame moves the cursor in the buffer not on show
    int frames, most_presents;
  };
  for (const Case& c : {Case{"a still screen", true, 400, 3},
                        Case{"drawn anew, never shown", false, 200, 200 / 50 + 1}}) {
    SCOPED_TRACE(c.name);
    StillFrames still;
    int presented = 0;
    std::optional<int> since;  // frames since the last present
    int longest = 0;
    for (int i = 0; i < c.frames; i++) {
      const Still t =
          c.still ? still.take(frame_of(i % 2, 1), display_of(1 - i % 2), "field:3", console)
                  : still.take(frame_of(1, i % 3), display_of(0), "field:3", console);
      if (i >= 2) {
        presented += presents(t);
        since = presents(t) ? 0 : since.value_or(0) + 1;
        longest = std::max(longest, *since);
      }
    }
    EXPECT_LE(presented, c.most_presents);
    if (c.still) {
      EXPECT_GT(longest, 300) << "the held frames leave three records each";
    } else {
      EXPECT_LT(longest, 50) << "50,000 records wait in 50 frames";
    }
  }
}

}  // namespace
}  // namespace qel_render::enhanced::view
