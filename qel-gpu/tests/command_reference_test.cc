// Drawing commands given as GP0 words over random video memory (textures and colour tables that
// are nowhere uniform) against the per-pixel reference given the same primitive as the
// commands' fields say it: the texture coordinates, the colour-table word, the texture page
// attribute, the draw mode and the dither rule (lines too) must reach the pixels as written.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_gpu_reference/commands.h"
#include "qel_gpu_reference/reference.h"
#include "scenes.h"
#include "words.h"

namespace qel_gpu {
namespace {

using raster::ClipRect;
using raster::Shader;
using raster::Sprite;
using raster::Vertex;

// The edges are inclusive, so this is the full 1024 by 512 pixels.
const ClipRect kWhole{0, 0, 1023, 511};

using reference::Fields;

// Keeps two images of the same video memory: gpu_ is fed command words and want_ is drawn by the
// reference. Each drawing method makes one random primitive and gives it to both, and difference()
// compares them. Nothing is reset in between, so later primitives sample and blend with what
// earlier ones left, and one wrong pixel can spread. The tests therefore stop at the first
// difference.
class Commands {
 public:
  explicit Commands(std::uint32_t seed) : scene_(seed), want_(scene_.vram()) {
    // The same video memory reaches the processor through an image load.
    std::vector<std::uint32_t> load = {0xA0000000, xy(0, 0), 1024u | 512u << 16};
    // Two pixels go into a word, the left one in the low half, which makes 262144 words for the
    // whole memory.
    for (std::size_t i = 0; i < want_.size(); i += 2) {
      load.push_back(want_[i] | static_cast<std::uint32_t>(want_[i + 1]) << 16);
    }
    gpu_.write_gp0_words(load);
    // The drawing area is opened to match kWhole and the drawing offset is zero, so the
    // coordinates in the words are the ones the reference draws at.
    feed(gpu_, {0xE3000000, 0xE4000000 | 1023 | 511 << 10, 0xE5000000});
  }

  scenes::Scene& scene() { return scene_; }

  // Draws all settings from the scene's random stream. Adding, removing or moving one of these
  // calls changes every later primitive for a given seed. The raw flag is drawn only for textured
  // primitives, since the && stops before chance() otherwise.
  Fields fields(bool textured) {
    Fields f;
    f.textured = textured;
    f.raw = textured && scene_.chance(30);
    f.gouraud = scene_.chance(50);
    f.semi = scene_.chance(40);
    f.quad = scene_.chance(40);
    f.dither = scene_.chance(60);
    f.page_x = scene_.between(0, 15);
    f.page_y = scene_.between(0, 1);
    f.blend = scene_.between(0, 3);
    f.depth = scene_.between(0, 3);
    f.clut_x = scene_.between(0, 63);
    f.clut_y = scene_.between(0, 511);
    // Nine bits, just below the dither bit that set_modes adds at bit 9. They are drawn apart from
    // page_x, page_y, blend and depth, so a primitive that takes its page from the wrong place is
    // likely to show.
    f.mode_low = scene_.between(0, 0x1FF);
    if (scene_.chance(30)) f.window = scene_.between(0, 0xFFFFF);
    if (scene_.chance(20)) f.mask = scene_.between(0, 3);
    return f;
  }

  // Sent before every primitive, because a textured polygon's attribute replaces the page,
  // blending and depth of the draw mode and would otherwise reach the primitive after it.
  void set_modes(const Fields& f) {
    feed(gpu_, {0xE1000000 | f.mode_low | (f.dither ? 1u << 9 : 0), 0xE2000000 | f.window,
                0xE6000000 | f.mask});
  }

  // A polygon of three or four random vertices inside the console's coordinate range.
  void polygon(const Fields& f) {
    set_modes(f);
    const std::size_t count = f.quad ? 4 : 3;
    std::array<Vertex, 4> v;
    const int cx = scene_.between(-40, 1060), cy = scene_.between(-40, 550);
    // Polygons are mostly small, with some up to 400 pixels across. The clamp below keeps the
    // vertices in the signed 11-bit range of a coordinate: a centre of 1060 with an offset of 40
    // becomes 1023.
    const int reach = scene_.chance(80) ? 40 : 200;
    // All four vertices are filled even for a triangle, so the random stream moves on by the same
    // steps for both shapes.
    for (Vertex& p : v) {
      p.x = std::clamp(cx + scene_.between(-reach, reach), -1024, 1023);
      p.y = std::clamp(cy + scene_.between(-reach, reach), -1024, 1023);
      p.u = scene_.between(0, 255);
      p.v = scene_.between(0, 255);
      p.r = scene_.colour_channel(), p.g = scene_.colour_channel(), p.b = scene_.colour_channel();
    }
    // A flat polygon sends only its first colour, and the decoded vertices are expected to carry
    // that colour at every corner.
    if (!f.gouraud) {
      for (Vertex& p : v) p.r = v[0].r, p.g = v[0].g, p.b = v[0].b;
    }
    // Laid out like the low nine bits of the draw mode. Page 5 in the lower row with blend 2 and
    // depth 1 gives 5 + 16 + 64 + 128 = 0xD5.
    const std::uint32_t attribute = f.page_x | f.page_y << 4 | f.blend << 5 | f.depth << 7;
    // The column goes in the low six bits and the row above them: column 3 and row 300 give
    // 0x4B03.
    const std::uint32_t clut = f.clut_x | f.clut_y << 6;
    std::uint32_t command = 0x20000000 | (f.gouraud ? 1u << 28 : 0) | (f.quad ? 1u << 27 : 0) |
                            (f.textured ? 1u << 26 : 0) | (f.semi ? 1u << 25 : 0) |
                            (f.raw ? 1u << 24 : 0);
    std::vector<std::uint32_t> words;
    // Each vertex sends its colour, position and texture word in that order, and the first colour
    // shares the command word. A flat untextured triangle takes 4 words, a shaded textured quad
    // 12.
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t colour = v[k].r | v[k].g << 8 | v[k].b << 16;
      if (k == 0) {
        words.push_back(command | colour);
      } else if (f.gouraud) {
        words.push_back(colour);
      }
      words.push_back(xy(v[k].x, v[k].y));
      if (f.textured) {
        // Only the first two texture words have a meaning in their high half, the colour table and
        // then the page. The third and fourth get random bits there, which must not affect the
        // drawing.
        const std::uint32_t high = k == 0 ? clut : k == 1 ? attribute : scene_.between(0, 0xFFFF);
        words.push_back(static_cast<std::uint32_t>(v[k].u | v[k].v << 8) | high << 16);
      }
    }
    gpu_.write_gp0_words(words);
    // The words decode to what was chosen: a textured polygon takes its page, blending and
    // depth from its attribute, an untextured one from the draw mode.
    const auto decoded =
        reference::decode_polygon(words, {f.mode_low | (f.dither ? 1u << 9 : 0), f.window, f.mask});
    // On failure this returns from polygon() before the vertices are read and before want_ is
    // drawn.
    ASSERT_TRUE(decoded.has_value());
    const Fields& d = decoded->fields;
    // Both sources use the same bit positions, so one set of shifts gives the expected page,
    // blending and depth whichever applies.
    const std::uint32_t mode = f.textured ? attribute : f.mode_low;
    EXPECT_EQ((std::array{d.textured, d.raw, d.gouraud, d.semi, d.quad, d.dither}),
              (std::array{f.textured, f.raw, f.gouraud, f.semi, f.quad, f.dither}));
    EXPECT_EQ((std::array{d.page_x, d.page_y, d.blend, d.depth, d.window, d.mask}),
              (std::array{mode & 15, (mode >> 4) & 1, (mode >> 5) & 3, (mode >> 7) & 3, f.window,
                          f.mask}));
    // An untextured polygon has no word that carries the colour table, so there is nothing to
    // compare.
    if (f.textured) {
      EXPECT_EQ((std::array{d.clut_x, d.clut_y}), (std::array{f.clut_x, f.clut_y}));
    }
    for (std::size_t k = 0; k < count; ++k) {
      const Vertex& got = decoded->vertices[k];
      EXPECT_EQ((std::array{got.x, got.y, got.r, got.g, got.b}),
                (std::array{v[k].x, v[k].y, v[k].r, v[k].g, v[k].b}));
      if (f.textured) {
        EXPECT_EQ((std::array{got.u, got.v}), (std::array{v[k].u, v[k].v}));
      }
    }
    // The reference draws the decoded polygon and not f, since for an untextured one the page
    // fields in f are random values that the words never carried.
    reference::draw_polygon(want_, *decoded, kWhole);
  }

  // A rectangle of free size at a random place, textured from the draw mode's page.
  void rectangle(const Fields& f) {
    set_modes(f);
    // Rectangles may start up to 40 pixels left of or above the memory and run past its right and
    // lower edges.
    const int x = scene_.between(-40, 1000), y = scene_.between(-40, 500);
    const int w = scene_.between(1, 80), h = scene_.between(1, 80);
    const int u = scene_.between(0, 255), v = scene_.between(0, 255);
    const int r = scene_.colour_channel(), g = scene_.colour_channel(), b = scene_.colour_channel();
    const std::uint32_t command = 0x60000000 | (f.textured ? 1u << 26 : 0) |
                                  (f.semi ? 1u << 25 : 0) | (f.raw ? 1u << 24 : 0) |
                                  static_cast<std::uint32_t>(r | g << 8 | b << 16);
    std::vector<std::uint32_t> words = {command, xy(x, y)};
    if (f.textured) {
      words.push_back(static_cast<std::uint32_t>(u | v << 8) | (f.clut_x | f.clut_y << 6) << 16);
    }
    words.push_back(static_cast<std::uint32_t>(w) | static_cast<std::uint32_t>(h) << 16);
    gpu_.write_gp0_words(words);
    // A rectangle has no attribute word, so page, blending and depth come from the draw mode and
    // the same fields of f go unused.
    const std::uint32_t mode = f.mode_low;
    Fields unshaded = f;
    // A rectangle has a single colour and no shaded form, while fields() sets this flag at random.
    unshaded.gouraud = false;
    const Shader s =
        reference::shader(unshaded, mode & 15, (mode >> 4) & 1, (mode >> 5) & 3, (mode >> 7) & 3);
    // The edges are inclusive and cut to the memory. With x = -10 and w = 30 the clip runs from 0
    // to 19, but the sprite keeps x = -10, so column 0 samples u + 10.
    const ClipRect clip{std::max(x, 0), std::max(y, 0), std::min(x + w - 1, 1023),
                        std::min(y + h - 1, 511)};
    // A rectangle wholly outside leaves nothing to draw: x = -40 with w = 20 gives a right edge of
    // -21, left of the left edge at 0.
    if (!clip.empty()) reference::fill_sprite(want_, clip, s, Sprite{r, g, b, x, y, u, v, 1, 1});
  }

  // A line, flat or shaded, between two random ends; the reference decides from the shader's
  // Gouraud flag whether the draw mode's dither applies.
  void line(const Fields& f) {
    set_modes(f);
    const int cx = scene_.between(-40, 1060), cy = scene_.between(-40, 550);
    // Some lines get a reach of 400, which puts their ends up to 800 pixels apart in each
    // direction before the clamp.
    const int reach = scene_.chance(80) ? 40 : 400;
    std::array<reference::LineEnd, 2> e;
    for (reference::LineEnd& p : e) {
      p.x = std::clamp(cx + scene_.between(-reach, reach), -1024, 1023);
      p.y = std::clamp(cy + scene_.between(-reach, reach), -1024, 1023);
      p.r = scene_.colour_channel(), p.g = scene_.colour_channel(), p.b = scene_.colour_channel();
    }
    // A flat line sends one colour, so the second end takes the first end's for the reference.
    if (!f.gouraud) e[1].r = e[0].r, e[1].g = e[0].g, e[1].b = e[0].b;
    const auto colour = [](const reference::LineEnd& p) {
      return static_cast<std::uint32_t>(p.r | p.g << 8 | p.b << 16);
    };
    // The first end's colour shares the command word. A flat line is then 3 words and a shaded one
    // 4, with the second colour ahead of the second position.
    const std::uint32_t command =
        0x40000000 | (f.gouraud ? 1u << 28 : 0) | (f.semi ? 1u << 25 : 0) | colour(e[0]);
    std::vector<std::uint32_t> words = {command, xy(e[0].x, e[0].y)};
    if (f.gouraud) words.push_back(colour(e[1]));
    words.push_back(xy(e[1].x, e[1].y));
    gpu_.write_gp0_words(words);
    Fields untextured = f;
    // A line has no texture words, so the reference must not sample whatever the caller's fields
    // say.
    untextured.textured = untextured.raw = false;
    const std::uint32_t mode = f.mode_low;
    Shader s =
        reference::shader(untextured, mode & 15, (mode >> 4) & 1, (mode >> 5) & 3, (mode >> 7) & 3);
    // Holds the draw mode's bit as it was sent, whatever shader() made of it, and leaves the
    // decision to draw_line.
    s.dither = f.dither;
    reference::draw_line(want_, e[0], e[1], kWhole, s);
  }

  // An empty string means no difference. The whole video memory is passed on, not just the
  // primitive's area, so a pixel written elsewhere counts too.
  std::string difference() {
    const auto vram = gpu_.vram();
    const reference::Image got(vram.begin(), vram.end());
    return scenes::difference(got, want_);
  }

 private:
  // This member must stay ahead of want_: members are initialised in the order of declaration, and
  // want_ starts as a copy of the scene's video memory.
  scenes::Scene scene_;
  reference::Image want_;
  Gpu gpu_;
};

// Leaves all settings to chance, including texture depth 3, which the exhaustive test below does
// not visit.
TEST(CommandReference, TexturedPolygonsReadTheirCoordinatesTableAndPage) {
  Commands c(31);
  for (int i = 0; i < 600; ++i) {
    const Fields f = c.fields(true);
    c.polygon(f);
    const std::string diff = c.difference();
    ASSERT_TRUE(diff.empty()) << "polygon " << i << ": " << diff << " depth " << f.depth << " raw "
                              << f.raw << " gouraud " << f.gouraud << " dither " << f.dither;
  }
}

// Every texture depth, shading, blend, dither and mask setting of a textured polygon, each
// over many random pages and colour tables, so that no specialised span goes unchecked.
TEST(CommandReference, EveryTexturedPolygonPathAgrees) {
  Commands c(34);
  enum Shading { kRaw, kFlat, kGouraud };
  int paths = 0;
  for (std::uint32_t depth = 0; depth < 3; ++depth) {
    for (const Shading shading : {kRaw, kFlat, kGouraud}) {
      // Here -1 stands for an opaque polygon, and 0 to 3 are the four blend modes with the
      // semi-transparent flag set.
      for (int blend = -1; blend < 4; ++blend) {
        for (const bool dither : {false, true}) {
          for (std::uint32_t mask = 0; mask < 4; ++mask) {
            ++paths;
            for (int i = 0; i < 12; ++i) {
              // Page, colour table and window still come from the random fields; only the settings
              // that make up the path are overwritten.
              Fields f = c.fields(true);
              f.depth = depth;
              f.raw = shading == kRaw;
              f.gouraud = shading == kGouraud;
              f.semi = blend >= 0;
              f.blend = blend >= 0 ? static_cast<std::uint32_t>(blend) : 0;
              f.dither = dither;
              f.mask = mask;
              // Drops many of the windows fields() chose, so a path is checked mainly without one
              // and now and then with one.
              f.window = c.scene().chance(80) ? 0 : f.window;
              c.polygon(f);
              const std::string diff = c.difference();
              ASSERT_TRUE(diff.empty())
                  << "polygon " << i << ": " << diff << " depth " << depth << " shading " << shading
                  << " blend " << blend << " dither " << dither << " mask " << mask;
            }
          }
        }
      }
    }
  }
  // The product is 360 paths, at 12 polygons each. It fails if an edit to the loops leaves out
  // part of a range.
  EXPECT_EQ(paths, 3 * 3 * 5 * 2 * 4);
}

// The dither bit is set at random for flat and shaded polygons alike, so a flat one that was
// dithered would differ from the reference.
TEST(CommandReference, UntexturedPolygonsDitherOnlyWhenShaded) {
  Commands c(32);
  for (int i = 0; i < 400; ++i) {
    const Fields f = c.fields(false);
    c.polygon(f);
    const std::string diff = c.difference();
    ASSERT_TRUE(diff.empty()) << "polygon " << i << ": " << diff << " gouraud " << f.gouraud
                              << " dither " << f.dither;
  }
}

TEST(CommandReference, LinesDitherOnlyWhenShaded) {
  Commands c(34);
  int dithered_flat = 0, dithered_shaded = 0;
  for (int i = 0; i < 400; ++i) {
    const Fields f = c.fields(false);
    c.line(f);
    (f.gouraud ? dithered_shaded : dithered_flat) += f.dither;
    const std::string diff = c.difference();
    ASSERT_TRUE(diff.empty()) << "line " << i << ": " << diff << " gouraud " << f.gouraud
                              << " dither " << f.dither;
  }
  // Guards the test itself: about 120 of the 400 lines should fall on each side, and without
  // enough dithered lines of both sorts the comparison would prove little.
  EXPECT_GT(dithered_flat, 50);
  EXPECT_GT(dithered_shaded, 50);
}

TEST(CommandReference, RectanglesReadTheirCoordinatesAndTableNeverDithering) {
  Commands c(33);
  for (int i = 0; i < 400; ++i) {
    const Fields f = c.fields(c.scene().chance(80));
    c.rectangle(f);
    const std::string diff = c.difference();
    // The depth is printed from mode_low because that is where a rectangle takes it from, not from
    // f.depth.
    ASSERT_TRUE(diff.empty()) << "rectangle " << i << ": " << diff << " textured " << f.textured
                              << " depth " << (f.mode_low >> 7 & 3) << " dither " << f.dither;
  }
}

// Every texture depth, modulation, blend and mask setting of a textured rectangle, each over
// many random pages and colour tables.
TEST(CommandReference, EveryTexturedRectanglePathAgrees) {
  Commands c(35);
  int paths = 0;
  for (std::uint32_t depth = 0; depth < 3; ++depth) {
    for (const bool raw : {false, true}) {
      for (int blend = -1; blend < 4; ++blend) {
        for (std::uint32_t mask = 0; mask < 4; ++mask) {
          ++paths;
          for (int i = 0; i < 12; ++i) {
            Fields f = c.fields(true);
            f.raw = raw;
            f.semi = blend >= 0;
            const std::uint32_t mode_blend = blend >= 0 ? static_cast<std::uint32_t>(blend) : 0;
            // Keeps the five page bits and rebuilds the rest: blend 2 with depth 1 adds 0xC0.
            // Setting f.blend and f.depth would not choose the path, since rectangle() reads both
            // from the draw mode.
            f.mode_low = (f.mode_low & 0x1F) | mode_blend << 5 | depth << 7;
            f.mask = mask;
            f.window = c.scene().chance(80) ? 0 : f.window;
            c.rectangle(f);
            const std::string diff = c.difference();
            ASSERT_TRUE(diff.empty()) << "rectangle " << i << ": " << diff << " depth " << depth
                                      << " raw " << raw << " blend " << blend << " mask " << mask;
          }
        }
      }
    }
  }
  // The product is 120 paths, at 12 rectangles each.
  EXPECT_EQ(paths, 3 * 2 * 5 * 4);
}

// The packets of a list one after another, the draw state carried as the processor carries it:
// draw modes, texture windows and mask settings among textured and untextured polygons, each
// textured polygon's page becoming the draw mode's, which the untextured ones after it blend by;
// lines and polylines among them.
TEST(CommandReference, PacketsOfAListCarryTheDrawStateAsTheProcessorDoes) {
  // Does without the Commands class, whose set_modes renews the draw state before each primitive.
  // Here the state has to survive from one packet to the next.
  scenes::Scene scene(35);
  reference::Image want = scene.vram();
  Gpu gpu;
  std::vector<std::uint32_t> load = {0xA0000000, xy(0, 0), 1024u | 512u << 16};
  for (std::size_t i = 0; i < want.size(); i += 2) {
    load.push_back(want[i] | static_cast<std::uint32_t>(want[i + 1]) << 16);
  }
  gpu.write_gp0_words(load);
  // Sets every draw register to a known value, so that the processor starts from the same point as
  // the reference's fresh state.
  feed(gpu,
       {0xE1000000, 0xE2000000, 0xE3000000, 0xE4000000 | 1023 | 511 << 10, 0xE5000000, 0xE6000000});
  reference::DrawState state;
  state.tiles = true;
  int textured_then_flat = 0, lines = 0, tiles = 0;
  bool after_textured = false;
  for (int i = 0; i < 400; ++i) {
    std::vector<std::uint32_t> packet;
    const auto u = [&](int lo, int hi) {
      return static_cast<std::uint32_t>(scene.between(lo, hi));
    };
    // Three of the eight values, 3 to 5, fall to the default case, so polygons are the most
    // frequent packet.
    switch (scene.between(0, 7)) {
      case 0:
        // Ten bits, so the dither setting changes along with the page, blending and depth.
        packet = {0xE1000000 | u(0, 0x3FF)};
        break;
      case 1:
        packet = {0xE2000000 | (scene.chance(50) ? 0 : u(0, 0xFFFFF)), 0xE1000000 | u(0, 0x3FF)};
        break;
      case 2:
        packet = {0xE6000000 | u(0, 3)};
        break;
      case 6: {
        // A line or a polyline of up to five segments ending in its terminator; a Gouraud
        // one's vertex words may look like the terminator. Terminators carry near coordinates,
        // so a segment drawn to one shows.
        const bool gouraud = scene.chance(50), poly = scene.chance(60);
        packet.push_back(0x40000000 | (gouraud ? 1u << 28 : 0) | (poly ? 1u << 27 : 0) |
                         (scene.chance(50) ? 1u << 25 : 0) | u(0, 0xFFFFFF));
        const int cx = scene.between(0, 1000), cy = scene.between(0, 500);
        const int ends = poly ? scene.between(2, 6) : 2;
        for (int k = 0; k < ends; ++k) {
          // These colours stay below 0x1000000, so their top four bits are zero and none can be
          // taken for a terminator.
          if (k > 0 && gouraud) packet.push_back(u(0, 0xFFFFFF));
          // Only from the third vertex on, and only in shaded lines, where the terminator stands
          // in a colour's place and a vertex word must not end the line. The added bits lie above
          // the 11-bit coordinates and do not move the point.
          const bool looks_final = gouraud && k > 1 && scene.chance(20);
          packet.push_back(xy(cx + scene.between(-40, 40), cy + scene.between(-40, 40)) |
                           (looks_final ? 0x50005000u : 0));
        }
        if (poly) packet.push_back(0x50005000u | xy(cx, cy));
        ++lines;
        break;
      }
      case 7: {
        // A flat tile of its own size (some past the area's edges) or of a fixed size.
        const std::uint32_t size = u(0, 3);
        packet = {0x60000000 | size << 27 | (scene.chance(60) ? 1u << 25 : 0) | u(0, 0xFFFFFF),
                  xy(scene.between(-20, 1010), scene.between(-20, 500))};
        // Only size 0 sends its own size word, and either side may be zero. Sizes 1 to 3 are the
        // fixed tiles of 1, 8 and 16 pixels.
        if (size == 0) packet.push_back(u(0, 40) | u(0, 40) << 16);
        ++tiles;
        break;
      }
      default: {
        const bool textured = scene.chance(50), gouraud = scene.chance(50);
        const bool quad = scene.chance(50);
        const std::uint32_t command = 0x20000000 | (gouraud ? 1u << 28 : 0) |
                                      (quad ? 1u << 27 : 0) | (textured ? 1u << 26 : 0) |
                                      (scene.chance(70) ? 1u << 25 : 0) |
                                      (textured && scene.chance(30) ? 1u << 24 : 0);
        const int cx = scene.between(0, 1000), cy = scene.between(0, 500);
        for (int k = 0; k < (quad ? 4 : 3); ++k) {
          const std::uint32_t colour = u(0, 0xFFFFFF);
          if (k == 0) packet.push_back(command | colour);
          if (k > 0 && gouraud) packet.push_back(colour);
          packet.push_back(xy(cx + scene.between(-30, 30), cy + scene.between(-30, 30)));
          // The second vertex carries the page, kept to the nine bits that the draw mode shares
          // with it. The first carries the colour table, and the others get random bits.
          const std::uint32_t high = k == 1 ? u(0, 0x1FF) : u(0, 0xFFFF);
          if (textured) packet.push_back(u(0, 0xFFFF) | high << 16);
        }
        // Counts semi-transparent untextured polygons whose previous polygon was textured. Packets
        // of other kinds may lie between the two.
        if (after_textured && !textured && (command >> 25 & 1)) ++textured_then_flat;
        after_textured = textured;
      }
    }
    gpu.write_gp0_words(packet);
    // The state is passed on from packet to packet, and a packet the reference turns down fails
    // the test.
    ASSERT_TRUE(reference::draw_packet(want, packet, state, kWhole)) << "packet " << i;
    const auto vram = gpu.vram();
    // Compared after each packet, so a failure names the packet that first caused it.
    const std::string diff = scenes::difference(reference::Image(vram.begin(), vram.end()), want);
    ASSERT_TRUE(diff.empty()) << "packet " << i << ": " << diff;
  }
  // These bounds ensure that the random mix held enough of the cases the test is for. Lines and
  // tiles should come to about 50 each in 400 packets.
  EXPECT_GT(textured_then_flat, 20) << "blends after a textured polygon's page";
  EXPECT_GT(lines, 30);
  EXPECT_GT(tiles, 30);
}

}  // namespace
}  // namespace qel_gpu
