// The command encoder and its helpers: region copies through a scratch texture, scissors in
// target pixels, command lists played into passes and copies, and the clearing of targets.

#include "qel_render/enhanced/encode.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "qel_render/enhanced/builder.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render::enhanced {
namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::Copy;
using qel_render_testkit::Picture;
using qel_render_testkit::Pixel;

// The tests upload to these pictures, attach them to passes, copy to and from them and read them
// back, so one set of usages serves those roles.
constexpr std::uint32_t kPictureUsage =
    usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;

// Overruns are treated in two ways. A rectangle that starts left of or above the origin, or is
// widened past it, gives no copy at all; one that runs over the right or bottom is cut there, and
// is dropped once nothing remains.
TEST(RegionCopy, WidensByTheSideAndClipsToPictureAndScratch) {
  // At scale 3 this picture holds 1024 by 512 native pixels. The cases at smaller scales keep the
  // same extent and stay well inside it.
  const qel_gfx::Extent picture{3072, 1536, 1}, scratch{3072, 1536, 1};
  struct Case {
    const char* name;
    qel_gfx::Extent scratch;
    std::array<float, 2> origin;
    std::uint32_t scale;
    Copy copy;
    std::uint32_t side;
    std::optional<RegionCopy> expected;
  };
  // Corners are (position - origin) * scale, with the side taken off x first and added to both
  // ends of the width. For side 2 at scale 3: source x (100 - 2) * 3 = 294, destination x (400 -
  // 2) * 3 = 1194, width (256 + 4) * 3 = 780, while the 240 rows give a plain 720. On the right,
  // 1000 * 3 = 3000 leaves 72 of the 120 pixels wanted. A scratch 100 rows high yields half of
  // that, 50 rows, although 200 are asked for.
  const Case cases[] = {
      {"plain",
       scratch,
       {0, 0},
       1,
       {10, 20, 30, 40, 8, 4},
       0,
       RegionCopy{{10, 20}, {30, 40}, 8, 4}},
      {"side_2_at_scale_3",
       scratch,
       {0, 0},
       3,
       {100, 10, 400, 20, 256, 240},
       2,
       RegionCopy{{294, 30}, {1194, 60}, 780, 720}},
      {"scratch_100_high_gives_50_rows",
       {3072, 100, 1},
       {0, 0},
       1,
       {0, 0, 0, 300, 64, 200},
       0,
       RegionCopy{{0, 0}, {0, 300}, 64, 50}},
      {"from_the_origin",
       scratch,
       {64, 32},
       2,
       {100, 40, 80, 36, 10, 10},
       0,
       RegionCopy{{72, 16}, {32, 8}, 20, 20}},
      {"destination_left_of_the_origin",
       scratch,
       {64, 0},
       1,
       {100, 0, 60, 0, 20, 20},
       0,
       std::nullopt},
      {"side_reaching_left_of_the_picture",
       scratch,
       {0, 0},
       1,
       {1, 0, 50, 0, 20, 20},
       2,
       std::nullopt},
      {"source_above_the_origin", scratch, {0, 32}, 1, {0, 10, 0, 40, 20, 20}, 0, std::nullopt},
      {"clipped_at_the_right",
       scratch,
       {0, 0},
       3,
       {1000, 0, 900, 0, 40, 8},
       0,
       RegionCopy{{3000, 0}, {2700, 0}, 72, 24}},
      {"clipped_to_nothing_below", scratch, {0, 0}, 3, {0, 600, 0, 0, 8, 8}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(region_copy(picture, c.scratch, c.origin, c.scale, c.copy, c.side), c.expected);
  }
}

// Unlike a region copy, a scissor outside the target is not refused: it shrinks to a width or
// height of zero at the nearest edge, so the position stays within the target's bounds.
TEST(ScissorRect, ConvertsVramPixelsToTargetPixelsWithinTheTarget) {
  struct Case {
    const char* name;
    Scissor scissor;
    std::array<float, 2> origin;
    std::uint32_t scale;
    std::array<std::uint32_t, 4> expected;
  };
  // The target is 100 by 50. Partly left at scale 1, x runs from 60 - 64 = -4 to 6 and y from 30 -
  // 32 = -2 to 8, which leaves {0, 0, 6, 8}. Wholly left, x collapses to 0 with width 0 while y
  // still converts: (40 - 32) * 2 = 16, height 20. Below the bottom, y stops at 50 with height 0.
  const Case cases[] = {
      {"inside", {10, 5, 20, 8}, {0, 0}, 2, {20, 10, 40, 16}},
      {"from_the_origin", {70, 40, 8, 8}, {64, 32}, 3, {18, 24, 24, 24}},
      {"partly_left_of_the_origin", {60, 30, 10, 10}, {64, 32}, 1, {0, 0, 6, 8}},
      {"wholly_left_of_the_origin", {0, 40, 40, 10}, {64, 32}, 2, {0, 16, 0, 20}},
      {"past_the_right_edge", {90, 0, 100, 10}, {0, 0}, 1, {90, 0, 10, 10}},
      {"wholly_past_the_bottom", {0, 200, 10, 10}, {0, 0}, 1, {0, 50, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scissor_rect(c.scissor, c.origin, c.scale, 100, 50), c.expected);
  }
}

// Two bytes go to a pixel, rounded up to the next multiple of 256: 200 pixels take 400 bytes and
// so 512, 128 fill 256 exactly, and 129 need 258 and so 512.
TEST(UploadRows, AreWholeMultiplesOf256Bytes) {
  EXPECT_EQ(upload_row_bytes(200), 512u);
  EXPECT_EQ(upload_row_bytes(128), 256u);
  EXPECT_EQ(upload_row_bytes(129), 512u);
  EXPECT_EQ(upload_row_bytes(1), 256u);
}

class Encoding : public qel_render_testkit::LavapipeTest {
 protected:
  qel_gfx::Texture made(const char* label, std::uint32_t w, std::uint32_t h,
                        qel_gfx::TextureFormat f, std::uint32_t use) {
    return texture(device(), label, w, h, f, use);
  }
  // A colour picture whose native pixel (x, y) at the scale is (x, y, salt, 255).
  qel_gfx::Texture pattern(std::uint32_t w, std::uint32_t h, std::uint32_t scale,
                           std::uint8_t salt) {
    qel_gfx::Texture t =
        made("pattern", w * scale, h * scale, qel_gfx::TextureFormat::Rgba8Unorm, kPictureUsage);
    std::vector<std::uint8_t> bytes;
    // A native pixel becomes a block of scale by scale equal pixels: at scale 2, target pixel (5,
    // 3) holds (2, 1). The coordinates are cut to a byte, so a picture over 256 native pixels wide
    // or high would repeat its values.
    for (std::uint32_t y = 0; y < h * scale; y++)
      for (std::uint32_t x = 0; x < w * scale; x++)
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(x / scale),
                                   static_cast<std::uint8_t>(y / scale), salt, 255});
    queue().write_texture(t, 0, bytes, w * scale * 4, {w * scale, h * scale, 1});
    return t;
  }
  Picture read(const qel_gfx::Texture& t) { return qel_render_testkit::read_picture(gpu(), t); }
};

// The console copies a rectangle row by row from the top, each row read whole before it is
// written: the model here, on native pixels (x, y) whose picture is `pattern`.
std::vector<std::array<std::uint8_t, 2>> console_copy(std::uint32_t w, std::uint32_t h,
                                                      const Copy& c) {
  // An entry holds the native coordinates its content came from, so it starts as its own position
  // and later tells which source pixel ended up there.
  std::vector<std::array<std::uint8_t, 2>> at(std::size_t{w} * h);
  for (std::uint32_t y = 0; y < h; y++)
    for (std::uint32_t x = 0; x < w; x++)
      at[y * w + x] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
  // Going down from the top matters when the destination lies a little below the source, since
  // later rows then read what earlier ones wrote. Copying (8, 4) to (12, 7), row 0 puts (8, 4) at
  // (12, 7); row 3 reads it back from there and puts it at (16, 10).
  for (std::uint32_t row = 0; row < c.height; row++) {
    // Buffering the row keeps a copy to the right from reading its own output: from x 4 to x 10,
    // the seventh pixel is read at x 10, which the first one is about to overwrite. Nothing is
    // checked against w and h, so the caller must keep both rectangles inside the picture.
    std::vector<std::array<std::uint8_t, 2>> line(c.width);
    for (std::uint32_t k = 0; k < c.width; k++)
      line[k] = at[(c.source_y + row) * w + c.source_x + k];
    for (std::uint32_t k = 0; k < c.width; k++)
      at[(c.destination_y + row) * w + c.destination_x + k] = line[k];
  }
  return at;
}

TEST_F(Encoding, RegionCopiesMoveBothPicturesAsTheConsoleMovesVram) {
  constexpr std::uint32_t kW = 64, kH = 32, kScale = 2;
  // Each rectangle fits the 64 by 32 picture, as the model needs. In the straight-down case the
  // shift of 3 rows is less than the 25 copied, so the destination repeats source rows 0, 1, 2
  // over and over.
  const Copy cases[] = {
      {4, 4, 10, 4, 20, 10},   // overlapping to the right, on the same rows
      {10, 12, 6, 4, 20, 16},  // overlapping up and to the left
      {8, 4, 12, 7, 20, 20},   // overlapping further down: rows already written are read again
      {30, 0, 30, 3, 6, 25},   // straight down by less than a row band
      {0, 0, 40, 16, 16, 8},   // apart
  };
  for (const Copy& c : cases) {
    SCOPED_TRACE(testing::Message() << "copy (" << c.source_x << ", " << c.source_y << ") to ("
                                    << c.destination_x << ", " << c.destination_y << ")");
    // Fresh pictures for each case keep one copy from feeding the next. The salts 10 and 20 mark
    // which picture a pixel belongs to, so content that crossed between colour and aux would show
    // in the third channel.
    const qel_gfx::Texture colour = pattern(kW, kH, kScale, 10), aux = pattern(kW, kH, kScale, 20);
    // The scratch is 64 rows high, and half of it is 32. The copies of 20 and 25 native rows need
    // 40 and 50 target rows, so they exceed that half and must still arrive in full.
    const qel_gfx::Texture scratch =
        made("scratch", kW * kScale, kH * kScale, qel_gfx::TextureFormat::Rgba8Unorm,
             usage::kCopySrc | usage::kCopyDst);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    copy_region(encoder, {colour, aux, {0, 0}, kScale}, scratch, c, 0);
    queue().submit(encoder.finish());
    const auto model = console_copy(kW, kH, c);
    for (const auto& [texture, salt] : {std::pair{colour, 10}, {aux, 20}}) {
      const Picture got = read(texture);
      // The result is copied just for its size; the loops below overwrite each pixel, so none of
      // its content survives into the expectation.
      Picture expected = got;
      for (std::uint32_t y = 0; y < got.height; y++)
        for (std::uint32_t x = 0; x < got.width; x++) {
          // Dividing by the scale maps a whole block of target pixels to one model entry, so a
          // copy off by a single target pixel fails at the block edges.
          const auto [nx, ny] = model[(y / kScale) * kW + x / kScale];
          expected.set(x, y, {nx, ny, static_cast<std::uint8_t>(salt), 255});
        }
      EXPECT_TRUE(qel_render_testkit::same_picture("region_copy", got, expected));
    }
  }
}

struct Targets {
  qel_gfx::Texture colour, aux, depth;
};

class Encoded : public Encoding {
 protected:
  // The aux width is given apart from the others so that a test can make targets which do not
  // match and which no valid pass can use.
  Targets targets(std::uint32_t w, std::uint32_t h, std::uint32_t aux_width) {
    return {made("colour", w, h, qel_gfx::TextureFormat::Rgba8Unorm, kPictureUsage),
            made("aux", aux_width, h, qel_gfx::TextureFormat::Rgba8Unorm, kPictureUsage),
            made("depth", w, h, qel_gfx::TextureFormat::Depth32Float,
                 usage::kRenderAttachment | usage::kCopySrc)};
  }
  // Plays the commands over the vertices into the targets covering VRAM from `origin` at the
  // scale, with the given copy sources.
  void play(const Targets& t, std::array<float, 2> origin, std::uint32_t scale,
            const std::vector<Vertex>& vertices, const std::vector<Command>& commands,
            const CopySources& sources) {
    // Pipelines and capture are built on the first play and reused by later plays of the same
    // test. The VRAM texture, uniform and vertex buffer are made anew for each play.
    if (!pipelines_) pipelines_.emplace(device());
    if (!capture_) capture_ = Capture::create(device(), 1, 1);
    const qel_gfx::Texture vram = made("native vram", 1024, 512, qel_gfx::TextureFormat::R16Uint,
                                       usage::kCopyDst | usage::kTextureBinding);
    // The extent is in native pixels: targets of 64 by 32 at scale 2 cover 32 by 16 pixels of VRAM
    // from the origin.
    PassUniform pass;
    pass.origin = origin;
    pass.extent = {float(t.colour.size().width) / float(scale),
                   float(t.colour.size().height) / float(scale)};
    pass.scale = float(scale);
    const qel_gfx::Buffer uniform =
        device().create_buffer({"pass", sizeof pass, usage::kUniform | usage::kCopyDst});
    queue().write_buffer(uniform, 0, {reinterpret_cast<const std::uint8_t*>(&pass), sizeof pass});
    // With no vertices the size would be zero, so at least 4 bytes are reserved; encode then has a
    // real buffer to take even when the list holds nothing but copies. The write below is skipped
    // in that case.
    const qel_gfx::Buffer buffer = device().create_buffer(
        {"vertices", std::max<std::uint64_t>(vertices.size() * sizeof(Vertex), 4),
         usage::kVertex | usage::kCopyDst});
    if (!vertices.empty())
      queue().write_buffer(buffer, 0,
                           {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                            vertices.size() * sizeof(Vertex)});
    const qel_gfx::BindGroup group =
        bind_group(device(), pipelines_->layout(), uniform, vram, *capture_, std::nullopt);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    encode(device(), *pipelines_, encoder, group, buffer, nullptr, vram, sources,
           {t.colour, t.aux, t.depth.create_view(), origin, scale}, commands);
    queue().submit(encoder.finish());
  }

  std::optional<Pipelines> pipelines_;
  std::optional<Capture> capture_;
};

// A list without commands records nothing: not even the pass that targets of two sizes would
// make fail.
TEST_F(Encoded, NoCommandsRecordNothing) {
  // Colour is 32 wide and aux 16, so beginning a pass on this pair raises an error, which serves
  // as the sign that a pass was recorded.
  const Targets mismatched = targets(32, 16, 16);
  const RenderOptions options;
  Builder fill = Builder::create(options, {});
  fill.fill({0, 0, 16, 8}, 0xFFFFFF);
  EXPECT_FALSE(error_of([&] { play(mismatched, {0, 0}, 1, {}, {}, PictureCopySources{}); }));
  // The same targets with one real draw must fail. Without this check the one above would also
  // pass if mismatched targets were simply accepted.
  EXPECT_TRUE(error_of([&] {
    play(mismatched, {0, 0}, 1, fill.vertices, fill.commands, PictureCopySources{});
  }));
}

// A fill of the whole target drawn within scissors: one wholly left of the origin draws nothing,
// one partly left draws its part.
TEST_F(Encoded, DrawsWithinTheirScissorsAndSkipsEmptyOnes) {
  const std::array<float, 2> origin{64, 32};
  constexpr std::uint32_t kScale = 2;
  struct Case {
    const char* name;
    Scissor scissor;
    std::array<std::uint32_t, 4> drawn;  // target pixels x, y, width, height
  };
  // Drawn rectangles are the scissors less the origin, times 2, cut to the target. Partly left: x
  // runs from (60 - 64) * 2 = -8 to 8, leaving 0 to 8, and y starts at (36 - 32) * 2 = 8 with 4 *
  // 2 = 8 rows.
  const Case cases[] = {
      {"wholly_left_of_the_origin", {0, 32, 40, 16}, {0, 0, 0, 0}},
      {"partly_left_of_the_origin", {60, 36, 8, 4}, {0, 8, 8, 8}},
      {"inside", {70, 40, 4, 2}, {12, 16, 8, 4}},
  };
  const RenderOptions options;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Targets t = targets(64, 32, 64);
    {
      // The clear is submitted before the draw, because pixels outside the scissor are compared
      // with zero.
      qel_gfx::CommandEncoder encoder = device().create_command_encoder();
      clear(encoder, t.colour, t.aux, std::pair{t.depth.create_view(), 1.0f});
      queue().submit(encoder.finish());
    }
    Builder fill = Builder::create(options, {});
    // At scale 2 the 64 by 32 target covers exactly these 32 by 16 native pixels, so the scissor
    // alone decides what is drawn.
    fill.fill({64, 32, 32, 16}, 0xF8F8F8);
    // The fill must come out as one command, since the scissor is replaced in the first one alone;
    // a second would draw with its own.
    ASSERT_EQ(fill.commands.size(), 1u);
    std::get<command::Draw>(fill.commands[0]).scissor = c.scissor;
    play(t, origin, kScale, fill.vertices, fill.commands, PictureCopySources{});
    const Picture got = read(t.colour);
    Picture expected = got;
    for (std::uint32_t y = 0; y < 32; y++)
      for (std::uint32_t x = 0; x < 64; x++) {
        // A drawn size of zero makes this false for each pixel, so the empty scissor expects a
        // wholly blank target.
        const bool inside = x >= c.drawn[0] && x < c.drawn[0] + c.drawn[2] && y >= c.drawn[1] &&
                            y < c.drawn[1] + c.drawn[3];
        // The fill writes alpha 0, the same as the cleared target, so the two differ in the colour
        // channels alone. 0xF8 holds the five-bit value 31, which reads back as 255.
        expected.set(x, y, inside ? Pixel{255, 255, 255, 0} : Pixel{0, 0, 0, 0});
      }
    EXPECT_TRUE(qel_render_testkit::same_picture(std::string("scissor_") + c.name, got, expected));
  }
}

// One draw of thousands of small primitives (an interface drawn as rows) is played whole: a
// fill of each native pixel of all rows but the last, in one draw, colours exactly those pixels.
TEST_F(Encoded, LongDrawsAreDrawnWhole) {
  // The last row is left out so that a draw reaching too far shows there. It also keeps y at 30 or
  // less, within five bits.
  constexpr std::uint32_t kWidth = 64, kHeight = 32, kFilled = kHeight - 1;
  const Targets t = targets(kWidth, kHeight, kWidth);
  {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    clear(encoder, t.colour, t.aux, std::pair{t.depth.create_view(), 1.0f});
    queue().submit(encoder.finish());
  }
  const RenderOptions options;
  Builder fills = Builder::create(options, {});
  // Five-bit channels, which a fill keeps exactly.
  const auto channels = [](std::uint32_t x, std::uint32_t y) {
    // The triple is unique to its pixel: x is split into its low five bits and x >> 5, and y is
    // kept whole. Adding 1 keeps the third channel from zero, so a pixel that was missed cannot
    // pass for a drawn black one.
    return std::array<std::uint32_t, 3>{x & 31, y, (x >> 5) + 1};
  };
  for (std::uint32_t y = 0; y < kFilled; y++)
    for (std::uint32_t x = 0; x < kWidth; x++) {
      // The colour is packed with the first channel in the low byte, the five bits at the top of
      // each byte. Pixel (40, 5) gives channels 8, 5, 2 and so 0x102840.
      const auto c = channels(x, y);
      fills.fill({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 1, 1},
                 c[0] << 3 | c[1] << 11 | c[2] << 19);
    }
  // The 64 * 31 = 1984 fills must merge into a single command of 11904 vertices, six to a fill;
  // split into several draws, they would not test a long one.
  ASSERT_EQ(fills.commands.size(), 1u);
  ASSERT_EQ(fills.vertices.size(), std::size_t{6} * kWidth * kFilled);
  play(t, {0, 0}, 1, fills.vertices, fills.commands, PictureCopySources{});
  Picture expected{kWidth, kHeight, std::vector<std::uint8_t>(kWidth * kHeight * 4, 0)};
  for (std::uint32_t y = 0; y < kFilled; y++)
    for (std::uint32_t x = 0; x < kWidth; x++) {
      const auto c = channels(x, y);
      const auto eight = [](std::uint32_t c5) {
        // Adding 15, half of 31 rounded down, rounds to the nearest value: 8 gives 2055 / 31 = 66,
        // and 31 gives 255.
        return static_cast<std::uint8_t>((c5 * 255 + 15) / 31);
      };
      expected.set(x, y, Pixel{eight(c[0]), eight(c[1]), eight(c[2]), 0});
    }
  EXPECT_TRUE(qel_render_testkit::same_picture("long_draw", read(t.colour), expected));
}

// The frame form: a feedback snapshot copies the targets whole into the feedback pair; a local
// copy goes through the frame's scratch with its side; another copies from the VRAM picture
// when it is at the targets' scale.
TEST_F(Encoded, FrameFormCopiesSnapshotsLocalRegionsAndThePicture) {
  constexpr std::uint32_t kScale = 2;
  const std::array<float, 2> origin{16, 8};
  struct Case {
    const char* name;
    Command command;
    std::uint32_t pictures_scale;
    // Target pixels copied: destination x, y, source x, y in the picture it reads, size.
    std::optional<std::array<std::uint32_t, 6>> copied;
    bool from_pictures;
  };
  // Target positions subtract the origin (16, 8) and double; the pictures start at VRAM (0, 0), so
  // their positions just double. Local with side 1: destination x (30 - 1 - 16) * 2 = 26, source x
  // (20 - 1 - 16) * 2 = 6, width (4 + 2) * 2 = 12. At the edge, x (44 - 16) * 2 = 56 leaves 8 of
  // 20 columns, and y 24 leaves 8 of 20 rows. Pictures at scale 3 against targets at 2 copy
  // nothing.
  const Case cases[] = {
      {"local_with_side", command::Copy{true, 1, 20, 10, 30, 12, 4, 3}, kScale,
       std::array<std::uint32_t, 6>{26, 8, 6, 4, 12, 6}, false},
      {"from_the_pictures", command::Copy{false, 0, 40, 30, 20, 9, 5, 4}, kScale,
       std::array<std::uint32_t, 6>{8, 2, 80, 60, 10, 8}, true},
      {"clipped_at_the_targets_edge", command::Copy{false, 0, 0, 0, 44, 20, 10, 10}, kScale,
       std::array<std::uint32_t, 6>{56, 24, 0, 0, 8, 8}, true},
      {"pictures_at_another_scale", command::Copy{false, 0, 40, 30, 20, 9, 5, 4}, 3, std::nullopt,
       true},
      {"destination_left_of_the_origin", command::Copy{false, 0, 40, 30, 10, 9, 5, 4}, kScale,
       std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Targets t = targets(64, 32, 64);
    // Salts 7 and 8 mark the targets' own content, 100 and 101 that of the pictures, so a pixel
    // tells which texture it was copied from.
    const qel_gfx::Texture drawn = pattern(32, 16, kScale, 7);
    const qel_gfx::Texture drawn_aux = pattern(32, 16, kScale, 8);
    // The frame's targets start as the pattern.
    qel_gfx::CommandEncoder setup = device().create_command_encoder();
    setup.copy_texture_to_texture(drawn, {}, t.colour, {}, {64, 32, 1});
    setup.copy_texture_to_texture(drawn_aux, {}, t.aux, {}, {64, 32, 1});
    queue().submit(setup.finish());
    const std::uint32_t s = c.pictures_scale;
    const qel_gfx::Texture pictures = pattern(64, 64, s, 100),
                           pictures_aux = pattern(64, 64, s, 101);
    // The scratch is as wide as the targets and twice as high, so half of it holds a full target.
    const qel_gfx::Texture scratch =
        made("frame scratch", 64, 64, qel_gfx::TextureFormat::Rgba8Unorm,
             usage::kCopySrc | usage::kCopyDst);
    const qel_gfx::Texture feedback =
        made("feedback", 64, 32, qel_gfx::TextureFormat::Rgba8Unorm, kPictureUsage);
    const qel_gfx::Texture feedback_aux =
        made("feedback aux", 64, 32, qel_gfx::TextureFormat::Rgba8Unorm, kPictureUsage);
    FrameCopySources sources;
    sources.scratch = scratch;
    sources.feedback = std::pair{feedback, feedback_aux};
    sources.pictures = ScaledPicture{pictures, pictures_aux, {0, 0}, s};
    // The snapshot comes first in the list, so it must hold the targets as they were before the
    // copy changes them.
    play(t, origin, kScale, {}, {command::Feedback{}, c.command}, sources);

    EXPECT_EQ(read(feedback), read(drawn));
    EXPECT_EQ(read(feedback_aux), read(drawn_aux));
    for (const auto& [target, from, picture] :
         {std::tuple{t.colour, drawn, pictures}, std::tuple{t.aux, drawn_aux, pictures_aux}}) {
      // A local copy takes its expected pixels from the untouched pattern, the others from the
      // VRAM pictures. The rest of the target must keep what it held before, and a case without a
      // copied rectangle must leave it unchanged.
      const Picture got = read(target), before = read(from),
                    source = read(c.from_pictures ? picture : from);
      Picture expected = before;
      if (c.copied) {
        const auto [dx, dy, sx, sy, w, h] = *c.copied;
        for (std::uint32_t y = 0; y < h; y++)
          for (std::uint32_t x = 0; x < w; x++)
            expected.set(dx + x, dy + y, source.at(sx + x, sy + y));
      }
      EXPECT_TRUE(
          qel_render_testkit::same_picture(std::string("frame_copy_") + c.name, got, expected));
    }
  }
}

TEST_F(Encoding, ClearingEmptiesBothColourTargetsAndTheDepthWhenGiven) {
  for (const bool with_depth : {false, true}) {
    SCOPED_TRACE(with_depth ? "with depth" : "without depth");
    // Both pictures start with alpha 255 throughout, so a pixel the clear missed cannot look
    // blank.
    const qel_gfx::Texture colour = pattern(8, 4, 1, 1), aux = pattern(8, 4, 1, 2);
    const qel_gfx::Texture depth = made("depth", 8, 4, qel_gfx::TextureFormat::Depth32Float,
                                        usage::kRenderAttachment | usage::kCopySrc);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    // An empty pass sets the depth to 0.25 ahead of the clear in the same encoder. That value
    // differs from the 1.0 of the clear, so a depth that was left alone can be told from one that
    // was cleared.
    encoder
        .begin_render_pass(
            {"depth at 0.25", {}, qel_gfx::DepthAttachment{depth.create_view(), 0.25f}})
        .end();
    clear(encoder, colour, aux,
          with_depth ? std::optional{std::pair{depth.create_view(), 1.0f}} : std::nullopt);
    queue().submit(encoder.finish());
    const Picture blank{8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 0)};
    EXPECT_EQ(read(colour), blank);
    EXPECT_EQ(read(aux), blank);
    EXPECT_EQ(qel_render_testkit::read_depths(gpu(), depth),
              std::vector<float>(32, with_depth ? 1.0f : 0.25f));
  }
}

}  // namespace
}  // namespace qel_render::enhanced
