// The drawing lists: icons of labels, the key columns beside the pane, room items, the panel's
// place, heads-up items and the touch deck's widgets.

#include "qel_assist/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qel_assist::draw {
namespace {

namespace diorama = qel_render::enhanced::diorama;
namespace glass = qel_render::glass;
using headset::DioramaSpace;
using touch::Control;
using touch::Rect;

// Matrices are stored column by column, four floats each, so column c starts at c * 4. Columns 0
// to 2 are a pose's axes and column 3 its position; the fourth component is dropped.
Vec3 column(const Mat4& m, int c) { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

// The tolerance is absolute and applies to each component separately, so for poses in metres the
// default is a hundredth of a millimetre.
void expect_near(Vec3 got, Vec3 want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(DrawIconOf, LabelsNameIconsAndColonsLabelThem) {
  using D = glass::Direction;
  // The label is split at its first colon, so "cross:A:B" is a cross labelled "A:B", and "circle:"
  // keeps an empty label rather than none. Names match by exact case: "CROSS" and "Turn left" stay
  // plain text, while "v" is the down arrow.
  const struct {
    const char* label;
    Icon icon;
  } cases[] = {
      {"cross:OK", Icon::labelled(Icon::shape(Icon::Cross), "OK")},
      {"triangle:WEAK", Icon::labelled(Icon::shape(Icon::Triangle), "WEAK")},
      {"cross:A:B", Icon::labelled(Icon::shape(Icon::Cross), "A:B")},
      {"circle:", Icon::labelled(Icon::shape(Icon::Circle), "")},
      {"", Icon::of_text("")},
      {"turn left", Icon::turn(D::Left)},
      {"turn right", Icon::turn(D::Right)},
      {"Turn left", Icon::of_text("Turn left")},
      {"CROSS", Icon::of_text("CROSS")},
      {"^", Icon::arrow(D::Up)},
      {"v", Icon::arrow(D::Down)},
      {"<", Icon::arrow(D::Left)},
      {">", Icon::arrow(D::Right)},
      {"+", Icon::shape(Icon::Plus)},
      {"-", Icon::shape(Icon::Minus)},
      {"square", Icon::shape(Icon::Box)},
      {"pause", Icon::shape(Icon::Pause)},
      {"gear", Icon::shape(Icon::Gear)},
      {"LOOK", Icon::of_text("LOOK")},
  };
  for (const auto& c : cases) EXPECT_EQ(icon_of(c.label), c.icon) << '"' << c.label << '"';
}

// A 2 × 0.3 m pane 2 m ahead, turned half a radian about y, keys at unit 1.
Screen pane() {
  Screen s;
  s.rotation = Quat::about({0, 1, 0}, 0.5f);
  s.centre = {0, 1, -2};
  s.width = 2;
  // Low enough that three keys overflow it: 3 × 0.11 m of keys and two 0.04 m gaps make 0.41 m.
  s.height = 0.3f;
  s.picture_width = 320;
  s.picture_height = 240;
  // The margin widens the picture on both sides, so the pane's 2 m span 320 + 2 × 40 = 400 picture
  // units across. Vertically, 0.3 m spans just the 240.
  s.margin = 40;
  return s;
}

TEST(DrawKeyColumns, StandBesideThePaneAndRiseByHalfTheirOverflow) {
  const Screen view = pane();
  // The pane's own axes in the room. Offsets are built along them so that the expected centres
  // turn with the pane.
  const Vec3 right = view.rotation.rotate({1, 0, 0}), up = view.rotation.rotate({0, 1, 0});
  // Half a key's width, half the pane's width and the gap: a key's centre is 1.15 m from the
  // pane's centre.
  const float x = 0.11f + 1 + 0.04f;
  // Heights of the key centres from the pane's centre, top key first, 0.15 m apart (0.11 m of key
  // and 0.04 m of gap). Two keys take 0.26 m and stay centred. With three, the lowest sits at
  // -0.095 m, so its bottom edge is at -0.15 m, level with the pane's.
  const struct {
    std::uint32_t count;
    std::vector<float> ys;
  } cases[] = {
      {1, {0}},
      {2, {0.075f, -0.075f}},
      // 0.41 m of keys on a 0.3 m pane: the column rises by half the 0.11 m beyond it.
      {3, {0.15f + 0.055f, 0.055f, -0.15f + 0.055f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const auto side = side_keys(view, c.count), pad = pad_keys(view, c.count);
    ASSERT_EQ(side.size(), c.count);
    ASSERT_EQ(pad.size(), c.count);
    for (std::uint32_t i = 0; i < c.count; ++i) {
      // The first member is the key's index, counted from the top, and pairs the quad with its
      // entry in the list of key marks.
      EXPECT_EQ(side[i].first, i);
      EXPECT_FLOAT_EQ(side[i].second.width, 0.22f);
      EXPECT_FLOAT_EQ(side[i].second.height, 0.11f);
      expect_near(side[i].second.centre, view.centre + right * x + up * c.ys[i]);
      // Pad keys mirror the side keys: same heights, but on the pane's left.
      expect_near(pad[i].second.centre, view.centre - right * x + up * c.ys[i]);
    }
  }
  EXPECT_TRUE(side_keys(view, 0).empty());
}

DioramaSpace space() {
  DioramaSpace s;
  Mat4 world = diorama::translation({0, 0.8f, -1});
  // Overwrites the diagonal of the translation matrix with the scale; elements 0, 5 and 10 are the
  // x, y and z scales, and the translation in column 3 is untouched.
  world[0] = world[10] = 0.002f;
  world[5] = -0.002f;  // the game's y points down
  s.room_from_world = world;
  // Has to match the scale in the matrix above, because marks on the ground are expected at the
  // same 0.002 m per unit in both position and size.
  s.world_scale = 0.002f;
  return s;
}

TEST(DrawRoom, MarksThatCanBePlacedThenTheKeys) {
  Screen view = pane();
  const overlay::Mark marks[] = {
      {overlay::OnGround{{10, 0, 20}, 14}, overlay::kWalk},
      {overlay::OnPicture{{160, 120}, {9, 0}, {0, 9}}, overlay::kPointer},
      {overlay::OnPicture{{-40, 0}, {40, 0}, {0, 30}}, overlay::kRegion},
  };
  // The second value is the key's state: the checks below expect 4 to draw as Lit and 1 as
  // Highlight.
  const KeyMark side[] = {{"AUTO", 4}}, pad[] = {{"cross", 1}, {"circle", 0}};
  // The order is marks, side keys, pad keys. With the ground mark dropped, index 0 is the pointer,
  // 1 the region, 2 "AUTO", 3 the cross and 4 the circle.
  const auto flat = room(marks, view, side, pad);
  // Without a diorama space the world mark is left out; the others follow.
  ASSERT_EQ(flat.size(), 5u);
  const Vec3 n = view.rotation.rotate({0, 0, 1});
  // The pointer 12 mm before the pane's centre, its axes twice the ring's on the pane.
  expect_near(column(flat[0].pose, 3), view.centre + n * 0.012f);
  // 2 × 9 × 2 / 400 = 0.09 m across; the next check gives 2 × 9 × 0.3 / 240 = 0.0225 m along the
  // pane's up.
  expect_near(column(flat[0].pose, 0), view.rotation.rotate({2 * 9 * 2.0f / 400, 0, 0}));
  expect_near(column(flat[0].pose, 1), view.rotation.rotate({0, 2 * 9 * 0.3f / 240, 0}));
  EXPECT_EQ(flat[0].look, glass::Widget::plain(glass::Widget::Reticle));
  // A mark's extent lies in the axes of its pose, so its size stays 1. Keys do the reverse, with
  // unit axes and their metres in size; scaling both would apply the extent twice.
  EXPECT_EQ(flat[0].size, (std::array<float, 2>{1, 1}));
  // The region 6 mm before the pane, centred on its top-left corner.
  expect_near(column(flat[1].pose, 3), view.point(-40, 0) + n * 0.006f);
  EXPECT_EQ(flat[1].look, glass::Widget::plain(glass::Widget::Corners));
  // Keys: unit axes, 2 mm before their quads, drawn square at the key's width.
  const auto side_quads = side_keys(view, 1);
  expect_near(column(flat[2].pose, 3), side_quads[0].second.centre + n * 0.002f);
  expect_near(column(flat[2].pose, 2), n);
  EXPECT_EQ(flat[2].size, (std::array<float, 2>{0.22f, 0.22f}));
  EXPECT_EQ(flat[2].look, glass::Widget::bar(glass::ButtonState::Lit, Icon::of_text("AUTO")));
  EXPECT_EQ(flat[3].look,
            glass::Widget::bar(glass::ButtonState::Highlight, Icon::shape(Icon::Cross)));
  // The second pad key of two, which shows that the pad's quads are laid out for their own count,
  // not the side's.
  expect_near(column(flat[4].pose, 3), pad_keys(view, 2)[1].second.centre + n * 0.002f);

  // With the diorama the world mark lies flat on the scene, 3 mm above it.
  view.diorama = space();
  // All three marks can now be placed, and the ground mark comes first because the list keeps the
  // order of the marks.
  const auto placed = room(marks, view, {}, {});
  ASSERT_EQ(placed.size(), 3u);
  // (10, 0, 20) scaled by 0.002 is (0.02, 0, 0.04), added to the origin at (0, 0.8, -1) and raised
  // by 3 mm.
  expect_near(column(placed[0].pose, 3), {0.02f, 0.8f + 0.003f, -1 + 0.04f});
  // A radius of 14 units gives an axis of 2 × 14 × 0.002 = 0.056 m, the mark's full width.
  expect_near(column(placed[0].pose, 0), {2 * 14 * 0.002f, 0, 0});
  expect_near(column(placed[0].pose, 1), {0, 0, 2 * 14 * 0.002f});
  expect_near(column(placed[0].pose, 2), {0, 1, 0});
  EXPECT_EQ(placed[0].look, glass::Widget::marker(glass::Marking::Ticks));
}

TEST(DrawRoom, MarkKindsChooseTheirLook) {
  Screen view = pane();
  const struct {
    std::uint8_t kind;
    glass::Widget look;
  } cases[] = {{overlay::kWalk, glass::Widget::marker(glass::Marking::Ticks)},
               {overlay::kJump, glass::Widget::marker(glass::Marking::Chevron)},
               {overlay::kInvalid, glass::Widget::marker(glass::Marking::Slash)},
               {overlay::kPointer, glass::Widget::plain(glass::Widget::Reticle)},
               {overlay::kDestination, glass::Widget::plain(glass::Widget::Focus)},
               {overlay::kRegion, glass::Widget::plain(glass::Widget::Corners)}};
  for (const auto& c : cases) {
    // The placement is the same for each kind and lies on the picture, which needs no diorama
    // space, so the look can differ only through the kind.
    const overlay::Mark mark{overlay::OnPicture{{10, 10}, {5, 0}, {0, 5}}, c.kind};
    const auto placed = room(std::span(&mark, 1), view, {}, {});
    ASSERT_EQ(placed.size(), 1u);
    // The kind is an 8-bit integer, which a stream would print as a character; the conversion
    // makes the failure message show its number.
    EXPECT_EQ(placed[0].look, c.look) << int{c.kind};
  }
}

TEST(DrawRoom, ExtraKeyMarksOrQuadsAreNotDrawn) {
  const Screen view = pane();
  const KeyMark three[] = {{"A", 0}, {"B", 0}, {"C", 0}};
  // Quads and marks are paired up to the shorter list: two quads with three marks draw two keys,
  // five quads draw three, none draw none.
  EXPECT_EQ(keys(side_keys(view, 2), three, view).size(), 2u);
  EXPECT_EQ(keys(side_keys(view, 5), three, view).size(), 3u);
  EXPECT_TRUE(keys(side_keys(view, 0), three, view).empty());
}

TEST(DrawPanel, InTheScreenViewItHangsBelowThePaneFacingTheEye) {
  const Mat4 seat = diorama::translation({0, 1.2f, 0});
  const float aspect = 0.6f, h = 0.55f * aspect;
  // Half the angle the panel takes up as seen from the eye, at 1.33 m: atan(0.165 / 1.33), about
  // 0.123 rad.
  const float a = std::atan(h / 2 / 1.33f);
  // phi is the angle from level down to the panel's centre. For the 1.2 m screen it adds the
  // screen's lower half (atan 0.3, about 0.291), the panel's half and a gap of 0.070, about 0.485
  // rad in all. For the 30 m screen that sum would be about 1.63, past straight down, so phi stops
  // at a quarter turn less the panel's half.
  const struct {
    const char* name;
    float screen_height;
    float phi;
  } cases[] = {
      {"a 1.2 m screen", 1.2f, std::atan(0.6f / 2.0f) + a + 0.06981317f},
      {"a screen too tall to hang below", 30.0f, std::numbers::pi_v<float> / 2 - a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Quad q = panel(seat, ScreenPane{2, 2, c.screen_height}, aspect);
    EXPECT_FLOAT_EQ(q.width, 0.55f);
    EXPECT_FLOAT_EQ(q.height, h);
    // The centre lies on a circle of radius 1.33 m about the eye, 1.2 m up; phi sets how far round
    // it has swung from straight ahead.
    expect_near(q.centre, {0, 1.2f - 1.33f * std::sin(c.phi), -1.33f * std::cos(c.phi)});
    // Its normal points at the eye.
    expect_near(q.rotation.rotate({0, 0, 1}), {0, std::sin(c.phi), std::cos(c.phi)});
  }
  // Too tall a screen: the lower edge lies straight below the seat.
  const Quad tall = panel(seat, ScreenPane{2, 2, 30}, aspect);
  // Steps half the height down in the panel's own axes, so the edge is found with the panel's tilt
  // included.
  const Vec3 lower = tall.centre + tall.rotation.rotate({0, -h / 2, 0});
  const Vec3 to_lower = lower - Vec3{0, 1.2f, 0};
  EXPECT_NEAR(to_lower.z / length(to_lower), 0, 1e-5f);
  // A zero z would also fit an edge straight overhead; the sign of y rules that out.
  EXPECT_LT(to_lower.y, 0);
}

TEST(DrawPanel, InTheDioramaItStandsRightOfThePaneTurnedToTheSeat) {
  const Mat4 seat = diorama::translation({0, 1.2f, 0});
  const diorama::Table table{1, -0.3f, 0.6f, 0, 0};
  const Quad q = panel(seat, table, 0.75f);
  EXPECT_GT(q.width, 0.2f);
  EXPECT_FLOAT_EQ(q.height, q.width * 0.75f);
  // 0.3 m is half the pane's width, so the panel's centre is past the pane's right edge.
  EXPECT_GT(q.centre.x, 0.3f) << "right of the 0.6 m pane";
  EXPECT_LT(q.centre.z, 0);
  // Turned about y toward the seat: its normal points back at the seat's axis.
  const Vec3 normal = q.rotation.rotate({0, 0, 1});
  // No tilt: in the diorama the panel turns about the vertical alone, unlike in the screen view,
  // where it leans back to face the eye.
  EXPECT_NEAR(normal.y, 0, 1e-5f);
  // Taken at the panel's own height, so the comparison is purely horizontal. A dot product above
  // 0.9 allows about 26 degrees off the seat.
  const Vec3 to_seat = Vec3{0, q.centre.y, 0} - q.centre;
  EXPECT_GT(dot(normal, to_seat / length(to_seat)), 0.9f);
  // Its width keeps the screen view's 0.55 m per 1.33 m of distance.
  EXPECT_NEAR(q.width / length(q.centre - Vec3{0, 1.2f, 0}), 0.41353384f, 1e-3f);
}

TEST(DrawHud, AtTheTopLeftOfAPane) {
  const Mat4 pose = diorama::translation({1, 2, 3});
  const OnPane item = hud(pose, 2, 1.5f, 64, 32, 1);
  // The 2 m pane works out at 0.003125 m a pixel, so 64 × 32 pixels become 0.2 × 0.1 m.
  EXPECT_FLOAT_EQ(item.size[0], 0.2f);
  EXPECT_FLOAT_EQ(item.size[1], 0.1f);
  // From the left edge, half the item's width and a 0.025 m margin: -1 + 0.1 + 0.025 = -0.875.
  // From the top, 0.75 - 0.05 - 0.025 = 0.675. The item floats 2 mm before the pane.
  expect_near(column(item.pose, 3), {1 - 0.875f, 2 + 0.675f, 3.002f});
  // Twice the pixel scale, half the size.
  EXPECT_FLOAT_EQ(hud(pose, 2, 1.5f, 64, 32, 2).size[0], 0.1f);
}

TEST(DrawHud, OnTheDioramasPaneItKeepsTheReferenceScreensAngle) {
  // A 3 m pane 2.5 m from the anchor is the reference screen itself.
  DioramaSpace s;
  s.pane = diorama::translation({0, 1, -2.5f});
  s.pane_width = 3;
  s.pane_height = 2.25f;
  s.anchor = diorama::translation({0, 1, 0});
  const OnPane item = pane_hud(s, 200, 100, 1);
  // 0.0046875 is 3 / 640, metres a pixel on the 3 m reference screen, so the item is 0.9375 ×
  // 0.46875 m.
  EXPECT_NEAR(item.size[0], 200 * 0.0046875f, 1e-5f);
  EXPECT_NEAR(item.size[1], 100 * 0.0046875f, 1e-5f);
  expect_near(column(item.pose, 3), {item.size[0] / 2 - 1.5f + 0.0375f,
                                     1 + 1.125f - item.size[1] / 2 - 0.0375f, -2.5f + 0.002f});
  // Twice as far from the pane, larger, though less than twice: the item sits nearer the
  // anchor than the pane's far corner.
  s.anchor = diorama::translation({0, 1, 2.5f});
  const OnPane far = pane_hud(s, 200, 100, 1);
  // The anchor has moved from 2.5 m to 5 m from the pane, and the bounds leave room for the item's
  // off-centre place.
  EXPECT_GT(far.size[0] / item.size[0], 1.7f);
  EXPECT_LT(far.size[0] / item.size[0], 2.0f);
}

touch::Deck deck_of(std::vector<std::pair<Control, Rect>> widgets) {
  touch::Deck deck;
  deck.widgets = std::move(widgets);
  // The context matters to the labels: on the world map Confirm reads "ENTER" and Jump "THROTTLE",
  // as the widget test below expects.
  deck.situation.context = qel_core::context::WorldMap{0, 0};
  return deck;
}

TEST(DrawDeckWidgets, RoundButtonsAndKeyCapsWithTheirTiles) {
  // Near-equal sides (60 by 60.4) still make a round button. Other shapes become bars drawn in a
  // square about the same centre, its side the larger of the width and twice the height: 200 × 60
  // gives 200, and 100 × 80 gives 160, moving its corner to (-30, 60). Tiles do not follow the
  // side exactly, as 60 and 160 both take 128.
  const struct {
    Rect rect;
    glass::Widget::Kind kind;
    Rect drawn;
    std::uint32_t tile;
  } cases[] = {
      {{10, 20, 60, 60}, glass::Widget::Button, {10, 20, 60, 60}, 128},
      {{10, 20, 60, 60.4f}, glass::Widget::Button, {10, 20, 60, 60.4f}, 128},
      {{0, 100, 200, 60}, glass::Widget::Bar, {0, 30, 200, 200}, 192},
      {{0, 100, 100, 80}, glass::Widget::Bar, {-30, 60, 160, 160}, 128},
      {{0, 0, 400, 400}, glass::Widget::Button, {0, 0, 400, 400}, 256},
  };
  for (const auto& c : cases) {
    const DeckWidget w = deck_widget("OK", 0, c.rect);
    EXPECT_EQ(w.look.kind, c.kind);
    EXPECT_EQ(w.rect, c.drawn) << c.rect.w << " x " << c.rect.h;
    EXPECT_EQ(w.tile, c.tile);
    EXPECT_EQ(w.look.icon, Icon::of_text("OK"));
  }
}

TEST(DrawDeckWidgets, PressedLitAndToggledWithTheOpacity) {
  touch::Deck deck = deck_of({{Control::of(Control::Kind::Confirm), {1000, 600, 80, 80}},
                              {Control::of(Control::Kind::Jump), {900, 400, 90, 40}},
                              {Control::of(Control::Kind::Auto), {900, 300, 90, 40}},
                              {Control::of(Control::Kind::Look), {800, 300, 90, 40}},
                              {Control::of(Control::Kind::Run), {700, 300, 90, 40}},
                              {Control::of(Control::Kind::Menu), {600, 300, 90, 40}}});
  // A finger on a control makes it Muted and fully opaque, whatever opacity is passed in.
  deck.fingers[3].control = Control::of(Control::Kind::Confirm);
  deck.latched.insert(Control::of(Control::Kind::Jump));
  // The two bits set here light AUTO and RUN, which are neither pressed nor latched. Look answers
  // to bit 8, tested further down.
  const auto widgets = deck_widgets(deck, 1u << 16 | 1u, 0.4f);
  ASSERT_EQ(widgets.size(), 6u);
  const struct {
    glass::ButtonState state;
    float opacity;
    const char* label;
  } want[] = {
      {glass::ButtonState::Muted, 1.0f, "ENTER"}, {glass::ButtonState::Lit, 0.4f, "THROTTLE"},
      {glass::ButtonState::Lit, 0.4f, "AUTO"},    {glass::ButtonState::Idle, 0.4f, "LOOK"},
      {glass::ButtonState::Lit, 0.4f, "RUN"},     {glass::ButtonState::Idle, 0.4f, "MENU"}};
  // Widgets come back in the deck's order, so each expectation is matched by position.
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(want[i].label);
    EXPECT_EQ(widgets[i].look.state, want[i].state);
    EXPECT_EQ(widgets[i].opacity, want[i].opacity);
    EXPECT_EQ(widgets[i].look.icon, Icon::of_text(want[i].label));
  }
  // A latched toggle control shows its toggle, not the latch.
  deck.latched.insert(Control::of(Control::Kind::Look));
  // Index 3 is Look. It is latched by now, yet stays Idle until its own toggle bit is set.
  EXPECT_EQ(deck_widgets(deck, 0, 1)[3].look.state, glass::ButtonState::Idle);
  EXPECT_EQ(deck_widgets(deck, 1u << 8, 1)[3].look.state, glass::ButtonState::Lit);
}

TEST(DrawDeckWidgets, TheStickBaseAndKnobFollowTheRadiusAndUnit) {
  touch::Deck deck = deck_of({});
  deck.stick = touch::StickMode::Shown;
  deck.stick_radius = 60;
  deck.unit = 80;
  touch::Finger finger;
  finger.stick = {touch::Stick::Kind::Way, 6};
  finger.centre = {300, 500};
  // 120 above the centre, twice the stick's radius, so the knob has to be held back.
  finger.last = {300, 380};
  deck.fingers[1] = finger;
  const auto widgets = deck_widgets(deck, 0, 0.3f);
  ASSERT_EQ(widgets.size(), 2u);
  const DeckWidget& base = widgets[0];
  // With the finger straight above the centre, the first of the four direction flags is lit.
  EXPECT_EQ(base.look, glass::Widget::stick({true, false, false, false}));
  EXPECT_NEAR(base.rect.w, 222.2222f, 1e-3f);
  EXPECT_EQ(base.rect.w, base.rect.h);
  // The base is centred where the finger's stick is, not where the finger has moved to.
  EXPECT_NEAR(base.rect.x + base.rect.w / 2, 300, 1e-3f);
  EXPECT_NEAR(base.rect.y + base.rect.h / 2, 500, 1e-3f);
  EXPECT_EQ(base.tile, 192u);
  // A stick in use is fully opaque, like a pressed button; the 0.3 passed in does not apply.
  EXPECT_EQ(base.opacity, 1.0f);
  const DeckWidget& knob = widgets[1];
  EXPECT_EQ(knob.look, glass::Widget::button(glass::ButtonState::Muted, Icon{}));
  // The knob is one unit (80) wide and stops at the radius: 500 - 60 = 440, so its square about
  // (300, 440) starts at (260, 400).
  EXPECT_EQ(knob.rect, (Rect{260, 400, 80, 80}));
  EXPECT_EQ(knob.tile, 128u);
  EXPECT_EQ(knob.opacity, 1.0f);
  // With the stick off, or no stick finger, no stick is drawn.
  deck.stick = touch::StickMode::Off;
  EXPECT_TRUE(deck_widgets(deck, 0, 1).empty());
  // Shown again, so that the next check depends on the finger alone: it is still down but no
  // longer holds a stick.
  deck.stick = touch::StickMode::Shown;
  deck.fingers[1].stick = {};
  EXPECT_TRUE(deck_widgets(deck, 0, 1).empty());
}

}  // namespace
}  // namespace qel_assist::draw
