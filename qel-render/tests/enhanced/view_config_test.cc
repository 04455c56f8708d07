// The view configuration resolved from the graphics settings, the scene's zoom, the widening
// side, and what the game is told: the reveal settings and the actor view.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qel_render/enhanced/view/config.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::view {
namespace {

namespace graphics = qel_settings::graphics;

graphics::Graphics modern() { return graphics::Graphics{}; }

TEST(ViewConfigs, ShapeAndScaleFollowTheOutput) {
  // Each row gives an output (kind, size and the device's largest scale) and the expected result:
  // the widened or held aspect, the margin added on either side of the 320-pixel picture, and the
  // scale.
  struct Case {
    std::string name;
    graphics::Graphics settings;
    std::uint8_t kind;
    std::uint32_t width, height, most;
    std::optional<float> widescreen, force;
    std::uint32_t margin, scale;
  };
  graphics::Graphics wide = modern();
  wide.widescreen = true;
  graphics::Graphics held = modern();
  held.force_4x3 = true;
  graphics::Graphics both = wide;
  both.force_4x3 = true;
  graphics::Graphics native = modern();
  native.profile = graphics::GraphicsProfile::Ps1;
  native.internal_scale = 12;
  graphics::Graphics twelve = modern();
  twelve.internal_scale = 12;
  // Unless a row says otherwise, the picture is 224 rows high and 320 + 2 x margin wide. The
  // margin for 16/9 is (224 x 16/9 - 320) / 2 = 39.1, cut to 39, hence the 398 below. The rows
  // that fit the output are the smaller of its height and its width x 224 / picture width;
  // dividing by 224 and rounding up gives the automatic scale.
  const std::vector<Case> cases = {
      // 1920 x 224 / 398 = 1080 rows: ceil(1080 / 224) = 5.
      {"wide window", wide, kWindow, 1920, 1080, 16, kSixteenByNine, std::nullopt, 39, 5},
      // 1344 rows without the margin; the height is the smaller.
      {"plain window", modern(), kWindow, 1920, 1080, 16, std::nullopt, std::nullopt, 0, 5},
      // A tall window is held by its 1344 rows: 6, not ceil(1500 / 224) = 7.
      {"tall window", modern(), kWindow, 1920, 1500, 16, std::nullopt, std::nullopt, 0, 6},
      // A square eye is widened to 16/9 all the same, and its scale stops at 4.
      {"square eye", wide, kHeadsetEye, 2000, 2000, 16, kSixteenByNine, std::nullopt, 39, 4},
      // 960 / 1.3333334 = 720 rows, 4.
      {"held window", held, kWindow, 960, 1000, 16, std::nullopt, kFourByThree, 0, 4},
      // Holding wins over widening; an eye is never held.
      {"held and wide", both, kWindow, 960, 1000, 16, std::nullopt, kFourByThree, 0, 4},
      {"held eye", held, kHeadsetEye, 960, 1000, 16, std::nullopt, std::nullopt, 0, 3},
      {"native", native, kWindow, 1920, 1080, 16, std::nullopt, std::nullopt, 0, 1},
      {"internal over the device", twelve, kWindow, 640, 480, 8, std::nullopt, std::nullopt, 0, 8},
      {"automatic over the device", modern(), kWindow, 3840, 2160, 3, std::nullopt, std::nullopt, 0,
       3},
      {"automatic beyond eight", modern(), kWindow, 8000, 6000, 16, std::nullopt, std::nullopt, 0,
       8},
      {"no maximum", modern(), kWindow, 1920, 1080, 0, std::nullopt, std::nullopt, 0, 1},
      // A zero height counts as 1 for the aspect: the margin saturates at 160.
      {"zero height", wide, kWindow, 100, 0, 16, 100.0f, std::nullopt, 160, 1},
  };
  for (const Case& c : cases) {
    const ViewConfig v = ViewConfig::resolve(c.settings, c.kind, c.width, c.height, c.most);
    EXPECT_EQ(v.widescreen, c.widescreen) << c.name;
    EXPECT_EQ(v.force_4x3, c.force) << c.name;
    EXPECT_EQ(v.margin, c.margin) << c.name;
    // The native row is picked out by its name, so renaming it in the table breaks this check.
    EXPECT_EQ(v.options.fidelity.native_resolution, c.name == "native") << c.name;
    EXPECT_EQ(v.scale, c.scale) << c.name;
  }
}

TEST(ViewConfigs, ProfilesGiveLimitsEffectsAndQuality) {
  graphics::Graphics vellum = modern();
  vellum.profile = graphics::GraphicsProfile::Vellum;
  ViewConfig v = ViewConfig::resolve(vellum, kWindow, 640, 480, 4);
  // Lighting and depth of field are not set above, so 0.6 comes from the profile's defaults.
  EXPECT_FLOAT_EQ(v.effects.lighting, 0.6f);
  EXPECT_FLOAT_EQ(v.effects.depth_of_field, 0.6f);
  EXPECT_FALSE(v.options.fidelity.vertex_snapping);
  EXPECT_TRUE(v.options.fidelity.painter_ordering);
  // The headset drops the depth of field unless its own switch keeps it.
  EXPECT_EQ(ViewConfig::resolve(vellum, kHeadsetEye, 640, 480, 4).effects.depth_of_field, 0);
  vellum.xr.depth_of_field = true;
  EXPECT_FLOAT_EQ(ViewConfig::resolve(vellum, kHeadsetEye, 640, 480, 4).effects.depth_of_field,
                  0.6f);

  graphics::Graphics custom = modern();
  custom.profile = graphics::GraphicsProfile::Custom;
  custom.custom_fidelity.dithering = true;
  // Custom effects are percentages divided by 100, and focus keeps its sign: -50 becomes -0.5.
  custom.custom_effects.focus = -50;
  custom.custom_effects.bloom = 100;
  v = ViewConfig::resolve(custom, kWindow, 640, 480, 4);
  EXPECT_TRUE(v.options.fidelity.dithering);
  EXPECT_FLOAT_EQ(v.effects.focus, -0.5f);
  EXPECT_FLOAT_EQ(v.effects.bloom, 1.0f);
  // Lighting was never set in the custom effects, so it stays 0 instead of taking the 0.6 of the
  // Vellum profile.
  EXPECT_EQ(v.effects.lighting, 0);

  graphics::Graphics ps1 = modern();
  ps1.profile = graphics::GraphicsProfile::Ps1;
  // A full Vellum lighting value is stored on purpose: under the Ps1 profile it must have no
  // influence, so no effect may be on.
  ps1.vellum.lighting = 100;
  v = ViewConfig::resolve(ps1, kWindow, 640, 480, 4);
  EXPECT_FALSE(v.effects.any());
  EXPECT_TRUE(v.options.fidelity.affine_textures && v.options.fidelity.vertex_snapping &&
              v.options.fidelity.color_15bit && v.options.fidelity.dithering);

  // The automatic tier depends on the output kind: 2 for a window, 0 for a headset eye, 1 for kind
  // 1. A chosen tier ignores the kind, so Ultra gives 3 even on an eye.
  struct Quality {
    graphics::QualityTier tier;
    std::uint8_t kind;
    std::uint32_t quality;
  };
  for (const Quality& q :
       {Quality{graphics::QualityTier::Auto, kWindow, 2},
        Quality{graphics::QualityTier::Auto, kHeadsetEye, 0},
        Quality{graphics::QualityTier::Auto, 1, 1}, Quality{graphics::QualityTier::Low, kWindow, 0},
        Quality{graphics::QualityTier::Ultra, kHeadsetEye, 3}}) {
    graphics::Graphics g = modern();
    g.quality = q.tier;
    EXPECT_EQ(ViewConfig::resolve(g, q.kind, 640, 480, 4).quality, q.quality)
        << static_cast<int>(q.tier) << " " << int{q.kind};
  }
}

TEST(ViewConfigs, ZoomMovieAndSwitchesComeFromTheSettings) {
  struct Zoom {
    std::uint16_t percent;
    float zoom;
  };
  // The percentage is held between 100 and 500 before it becomes a factor: 50 gives 1.0 and 900
  // gives 5.0.
  for (const Zoom& z : {Zoom{50, 1.0f}, Zoom{100, 1.0f}, Zoom{150, 1.5f}, Zoom{900, 5.0f}}) {
    graphics::Graphics g = modern();
    g.zoom_out = z.percent;
    EXPECT_EQ(ViewConfig::resolve(g, kWindow, 640, 480, 4).zoom, z.zoom) << z.percent;
  }
  graphics::Graphics g = modern();
  g.filtering.world = qel_settings::Filter::Linear;
  g.culling.back_faces = true;
  g.full_size_sprites = true;
  g.interpolation = true;
  ViewConfig v = ViewConfig::resolve(g, kWindow, 800, 600, 4);
  // The movie size is the output's own 800 x 600; with the Original filter, checked last, there is
  // no size at all.
  EXPECT_EQ(v.movie, (std::pair<std::uint32_t, std::uint32_t>{800, 600}));
  EXPECT_TRUE(v.options.filtering.world);
  EXPECT_FALSE(v.options.filtering.sprites);
  EXPECT_TRUE(v.options.culling.back_faces);
  EXPECT_FALSE(v.options.culling.viewport);
  EXPECT_TRUE(v.options.full_size_sprites);
  EXPECT_TRUE(v.interpolation);
  EXPECT_FALSE(v.options.dialogue_hidden);
  g.filtering.movies = graphics::MovieFilter::Original;
  EXPECT_FALSE(ViewConfig::resolve(g, kWindow, 800, 600, 4).movie);
}

TEST(ViewConfigs, CompareEveryField) {
  const ViewConfig base = ViewConfig::resolve(modern(), kWindow, 640, 480, 4);
  EXPECT_EQ(base, ViewConfig::resolve(modern(), kWindow, 640, 480, 4));
  // Each copy differs from the base in one field, so a comparison that skips that field fails at
  // its index. A further case needs the 8 raised too, as indexing does not grow the vector.
  std::vector<ViewConfig> changed(8, base);
  changed[0].options.dialogue_hidden = true;
  changed[1].scale = 7;
  changed[2].effects.focus = 0.25f;
  changed[3].quality = 3;
  changed[4].margin = 1;
  changed[5].widescreen = 1.5f;
  changed[6].zoom = 1.25f;
  changed[7].movie = std::pair{1u, 1u};
  for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(changed[i], base) << i;
}

TEST(SceneRules, ZoomPercentSideAndSealing) {
  struct Zoom {
    const char* scene;
    float zoom;
  };
  // The zoom applies in full only to the plain field scene. Its opening, battles, the menu and an
  // empty name stay at 1, and the world map gets 1.05 for a requested 1.5.
  for (const Zoom& z :
       {Zoom{"field:116", 1.5f}, Zoom{"field:116:opening", 1.0f}, Zoom{"worldmap", 1.05f},
        Zoom{"battle:12", 1.0f}, Zoom{"battle", 1.0f}, Zoom{"menu", 1.0f}, Zoom{"", 1.0f}})
    EXPECT_FLOAT_EQ(scene_zoom(z.scene, 1.5f), z.zoom) << z.scene;

  EXPECT_EQ(percent(1.5f), 150);
  // In double precision the product is about 100.4999995 and rounds to 100; multiplied in float it
  // would become exactly 100.5.
  EXPECT_EQ(percent(1.005f), 100);  // 1.005f lies below 1.005
  // Results are held to the 16-bit range: a negative zoom gives 0, and 1000 x 100 = 100000 gives
  // 65535.
  EXPECT_EQ(percent(-1.0f), 0);
  EXPECT_EQ(percent(1000.0f), 65535);

  struct Side {
    std::optional<float> aspect;
    std::uint32_t width, height, side;
  };
  // The side is half of what the display lacks to reach the aspect, cut to a whole number: (224 x
  // 16/9 - 256) / 2 = 71.1 gives 71. A display already wide enough gives 0, as does a missing
  // aspect, and 4.0 at 512 rows would give 896 but stops at 160.
  for (const Side& s : {Side{kSixteenByNine, 256, 224, 71}, Side{kSixteenByNine, 640, 240, 0},
                        Side{std::nullopt, 256, 224, 0}, Side{kSixteenByNine, 320, 240, 53},
                        Side{4.0f, 256, 512, 160}})
    EXPECT_EQ(display_side(s.aspect, s.width, s.height), s.side) << s.width << "x" << s.height;

  // The world map seals with or without a suffix, but the arena only under its exact name:
  // "arena:1" stays open.
  for (const char* sealed : {"worldmap", "worldmap:2", "arena"}) EXPECT_TRUE(seals_terrain(sealed));
  for (const char* open : {"arena:1", "field:1", "battle", ""}) EXPECT_FALSE(seals_terrain(open));
}

TEST(SceneRules, OnlyTheGamesOwnNonInterfaceDrawingIsAScene) {
  using qel_render_testkit::Shape;
  const std::array<qel_render_testkit::ScreenCorner, 3> corners{{{0, 0}, {8, 0}, {0, 8}}};
  qel_gpu::trace::Primitive flat =
      qel_render_testkit::interface_primitive(Shape::Triangle, corners);
  qel_gpu::trace::Primitive world = flat;
  world.class_of = qel_gpu::trace::Class::kScene;
  // This differs from the world primitive only in the revealed flag, so it shows that the scene
  // class alone is not enough.
  qel_gpu::trace::Primitive revealed = world;
  revealed.revealed = true;
  const std::vector<qel_gpu::trace::TraceOp> interface_only{flat, revealed};
  EXPECT_FALSE(draws_scene(interface_only));
  // The qualifying primitive comes last, so the search has to go on past operations that do not
  // count.
  const std::vector<qel_gpu::trace::TraceOp> with_world{flat, revealed, world};
  EXPECT_TRUE(draws_scene(with_world));
}

// Sets just the fields that the reveal and actor view cases vary; the others, the margin among
// them, keep their defaults.
ViewConfig configured(bool interpolation, bool snapping, float zoom, bool viewport = false) {
  ViewConfig c;
  c.interpolation = interpolation;
  c.options.fidelity.vertex_snapping = snapping;
  c.options.culling.viewport = viewport;
  c.zoom = zoom;
  return c;
}

TEST(Reveals, FollowTheShownFrame) {
  // The cases hold pointers to these configurations, so they must stay alive until the loop at the
  // end has run.
  const ViewConfig plain = configured(false, false, 1);
  const ViewConfig smooth = configured(true, false, 1);
  const ViewConfig snapped = configured(false, true, 1);
  const ViewConfig zoomed = configured(false, false, 1.5f);
  const ViewConfig culled = configured(false, false, 1.5f, true);
  // A Showing lists the configuration, side, scene, focus, first-person flag, diorama flag, a pair
  // of integers and the turn in radians; entries left out take their defaults. An empty
  // expectation means that nothing is told to the game.
  struct Case {
    std::string name;
    Showing showing;
    std::optional<Reveals> reveals;
  };
  using Reach = std::pair<std::uint16_t, std::uint16_t>;
  // The expected values are the diorama's pair, the reach in x and y, a focus shift, the turn
  // margin as a sine scaled by 4096, the zoom percentage and a mode: 0 normally, 1 for first
  // person, 2 for the diorama. A side of 71 reaches 71 + 16 = 87, and a focus of 1000 at zoom 1.5
  // shifts by 1000 x 0.5 = 500. Viewport culling cancels ordinary reveals, but not those of first
  // person in a field or of the diorama.
  const std::vector<Case> cases = {
      {"no configuration", {}, std::nullopt},
      // ceil(4096 sin 0.01 degrees) = 1 keeps the field's turn from culling a sliver.
      {"field at zoom 1", {&plain, 0, "field:3"}, Reveals{std::nullopt, Reach{0, 0}, 0, 1, 100, 0}},
      {"field with a side",
       {&plain, 71, "field:3"},
       Reveals{std::nullopt, Reach{87, 16}, 0, 286, 100, 0}},
      {"battle at zoom 1", {&plain, 0, "battle"}, Reveals{std::nullopt, Reach{0, 0}, 0, 0, 100, 0}},
      {"sealed world map",
       {&plain, 0, "worldmap"},
       Reveals{std::nullopt, Reach{16, 16}, 0, 0, 100, 0}},
      {"snapping does not seal",
       {&snapped, 0, "arena"},
       Reveals{std::nullopt, Reach{0, 0}, 0, 0, 100, 0}},
      {"snapped field",
       {&snapped, 71, "field:3"},
       Reveals{std::nullopt, Reach{87, 16}, 0, 0, 100, 0}},
      {"smoothed field",
       {&smooth, 0, "field:3"},
       Reveals{std::nullopt, Reach{32, 32}, 0, 286, 100, 0}},
      // A 10-degree turn allows 10 x 1.25 + 4 = 16.5 degrees: ceil(4096 sin 16.5) = 1164.
      {"smoothed turn",
       {&smooth, 0, "battle", {}, false, false, {}, 10 / 57.29577951308232},
       Reveals{std::nullopt, Reach{32, 32}, 0, 1164, 100, 0}},
      {"zoomed with a focus",
       {&zoomed, 0, "field:3", 1000.0f},
       Reveals{std::nullopt, Reach{32, 32}, 500, 286, 150, 0}},
      // (320 x 2 x 0.5 + 16, 2 x 0.5 x 240 + 16).
      {"zoomed without a focus",
       {&zoomed, 0, "field:3"},
       Reveals{std::nullopt, Reach{336, 256}, 0, 4096, 150, 0}},
      // 1.05 as a float lies below 1.05: the reach truncates to (47, 39), not (48, 40).
      {"zoomed world map",
       {&zoomed, 0, "worldmap"},
       Reveals{std::nullopt, Reach{47, 39}, 0, 4096, 105, 0}},
      {"the opening is not zoomed",
       {&zoomed, 0, "field:3:opening"},
       Reveals{std::nullopt, Reach{0, 0}, 0, 1, 100, 0}},
      {"culled to the viewport", {&culled, 0, "field:3", 1000.0f}, std::nullopt},
      {"first person in a field",
       {&culled, 10, "field:3", 1000.0f, true},
       Reveals{std::nullopt, Reach{42, 32}, 0, 0, 0, 1}},
      {"first person elsewhere", {&culled, 10, "battle", 1000.0f, true}, std::nullopt},
      {"diorama",
       {&culled, 0, "battle", std::nullopt, false, true, std::pair{5, -7}},
       Reveals{std::pair{5, -7}, Reach{32, 32}, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(reveals(c.showing), c.reveals) << c.name;
}

TEST(Reveals, TurnMarginStaysWithinFourToThirtyDegrees) {
  // No turn still leaves 4 degrees: 4096 x sin 4 = 285.7, rounded up to 286. A negative turn is
  // not taken by its size, or -1 radian would reach the upper limit instead.
  EXPECT_EQ(turn_margin(0), 286);
  EXPECT_EQ(turn_margin(-1), 286);
  EXPECT_EQ(turn_margin(10 / 57.29577951308232), 1164);
  // 3 radians are about 172 degrees, far over the limit, which is reached at a turn of (30 - 4) /
  // 1.25 = 20.8 degrees. The sine of 30 degrees is one half, hence 2048.
  EXPECT_EQ(turn_margin(3), 2048);  // 30 degrees at most
}

TEST(ActorViews, WidenAndZoomTheGamesActorList) {
  const ViewConfig plain = configured(false, false, 1);
  const ViewConfig zoomed = configured(false, false, 1.5f);
  ViewConfig huge = configured(false, false, 5);
  // The side passed with this configuration is 0, so the bounded case shows that the margin counts
  // as well, and 3000 exceeds the limit of 1024.
  huge.margin = 3000;
  struct Case {
    std::string name;
    Showing showing;
    std::uint32_t view;
  };
  // The view packs the side into the upper 16 bits and the zoom percentage into the lower ones; 0
  // stands for no change, when the side is 0 and the zoom is 1. Unlike the reveals, a battle keeps
  // the full 150 here, while the opening still drops to 100. First person and the diorama in a
  // field give 0x040003E8, which is side 1024 and 1000 percent; the diorama in a battle gives 0.
  const std::vector<Case> cases = {
      {"no configuration", {}, 0},
      {"console's own", {&plain, 0, "field:3"}, 0},
      {"side and zoom", {&zoomed, 71, "field:3"}, 71 * 65536 + 150},
      {"the opening", {&zoomed, 71, "field:3:opening"}, 71 * 65536 + 100},
      {"a battle keeps the zoom", {&zoomed, 0, "battle"}, 150},
      {"bounded", {&huge, 0, "field:3"}, 1024 * 65536 + 500},
      {"first person", {&plain, 0, "field:3", {}, true}, 0x040003E8},
      {"diorama field", {&plain, 0, "field:3", {}, false, true}, 0x040003E8},
      {"diorama battle", {&plain, 0, "battle", {}, false, true}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(actor_view(c.showing), c.view) << c.name;
}

}  // namespace
}  // namespace qel_render::enhanced::view
