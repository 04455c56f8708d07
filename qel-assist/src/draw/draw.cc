// Room items, the keys beside the pane, the panel's place, heads-up items and the touch deck's
// widgets, as poses, rectangles and glass widgets.

#include "qel_assist/draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>

namespace qel_assist::draw {

namespace diorama = qel_render::enhanced::diorama;
namespace glass = qel_render::glass;

namespace {

// The matrix is stored column by column, so columns 0 to 2 are the pose's axes and column 3 is its
// position.
Vec3 column(const Mat4& m, int c) { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

// The axes go in as they are given, so their lengths carry the size of the item as well as its
// direction.
Mat4 with_columns(Vec3 x, Vec3 y, Vec3 z, Vec3 centre) {
  return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, centre.x, centre.y, centre.z, 1};
}

// The pose comes in by value, and only elements 12 to 14, the translation, change. The caller's
// matrix keeps its place.
Mat4 moved_to(Mat4 pose, Vec3 position) {
  pose[12] = position.x, pose[13] = position.y, pose[14] = position.z;
  return pose;
}

Vec3 apply_point(const Mat4& m, Vec3 p) {
  const auto r = diorama::transform_point(m, {p.x, p.y, p.z});
  return {r[0], r[1], r[2]};
}

// A mark on the ground needs the diorama's transform; without a diorama there is no mark, and
// room() leaves it out. World axes 0 and 2, scaled by the diameter, become the item's width and
// height, so the ring shrinks with the diorama while the item's nominal size stays 1 by 1.
std::optional<Placed> world_mark(const overlay::OnGround& ring, const Screen& view) {
  if (!view.diorama) return std::nullopt;
  const Mat4& m = view.diorama->room_from_world;
  const float r2 = 2 * ring.radius;
  // Normalising removes the diorama's scale, so the lift of 0.003 along the normal is the same in
  // the room at every scale.
  const Vec3 n = normalize_or_zero(-column(m, 1));
  const Vec3 centre = apply_point(m, {ring.position[0], ring.position[1], ring.position[2]});
  return Placed{
      with_columns(column(m, 0) * r2, column(m, 2) * r2, n, centre + n * 0.003f), {1, 1}, {}};
}

// Maps a picture pixel to a point on the pane. The margin widens the picture at the left and right
// only: with a width of 320 and a margin of 40, px -40 is the pane's left edge, 160 its middle and
// 360 its right edge. py grows downward and the pane's y upward, hence the flipped t.
Vec3 on_pane(const Screen& view, float px, float py) {
  const float s = (px + view.margin) / (view.picture_width + 2 * view.margin);
  const float t = py / view.picture_height;
  return view.centre + view.rotation.rotate({(s - 0.5f) * view.width, (0.5f - t) * view.height, 0});
}

// The centre and the tips of both half axes go through on_pane, so the differences already hold
// the pane's stretch, and doubling them gives full axes. The second one is negated because an axis
// pointing down the picture must become an item axis pointing up.
Placed picture_mark(const overlay::OnPicture& ellipse, std::uint8_t kind, const Screen& view) {
  const auto [cx, cy] = ellipse.centre;
  const Vec3 p0 = on_pane(view, cx, cy);
  const Vec3 p1 = on_pane(view, cx + ellipse.axis_a[0], cy + ellipse.axis_a[1]);
  const Vec3 p2 = on_pane(view, cx + ellipse.axis_b[0], cy + ellipse.axis_b[1]);
  const Vec3 n = view.rotation.rotate({0, 0, 1});
  // The pointer floats twice as far off the pane as other marks, so it stays in front where they
  // overlap.
  const float lift = kind == overlay::kPointer ? 0.012f : 0.006f;
  return {with_columns((p1 - p0) * 2, (p2 - p0) * -2, n, p0 + n * lift), {1, 1}, {}};
}

Widget mark_look(std::uint8_t kind) {
  switch (kind) {
    case overlay::kPointer:
      return Widget::plain(Widget::Reticle);
    case overlay::kWalk:
    case overlay::kJump:
    case overlay::kInvalid:
      // The kind's number is used directly as the marking, so the values of these three kinds must
      // agree with glass::Marking.
      return Widget::marker(static_cast<glass::Marking>(kind));
    case overlay::kDestination:
      return Widget::plain(Widget::Focus);
    case overlay::kRegion:
      return Widget::plain(Widget::Corners);
    default:
      return Widget::marker(glass::Marking::Ticks);
  }
}

// Lays out n keys to the right of the pane, first key on top, every size a fraction of view.unit.
// The number in each pair is the key's place in the column, which hit tests hand back.
std::vector<std::pair<std::uint32_t, Quad>> column_of(const Screen& view, std::uint32_t n) {
  const float u = view.unit;
  const float kw = 0.22f * u, kh = 0.11f * u, g = 0.04f * u;
  const Vec3 right = view.rotation.rotate({1, 0, 0}), up = view.rotation.rotate({0, 1, 0});
  const float count = static_cast<float>(n);
  // How much taller the column is than the pane, or zero. With a unit of 1, ten keys take 1.1 +
  // 0.36 = 1.46; beside a pane 1 high the overflow is 0.46.
  const float overflow = std::max(0.0f, std::max(0.0f, count - 1) * g + count * kh - view.height);
  std::vector<std::pair<std::uint32_t, Quad>> quads;
  quads.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float x = kw / 2 + view.width / 2 + g;
    // The column is centred on the pane, three keys sitting at +0.15, 0 and -0.15 units. Half the
    // overflow lifts a taller column until its bottom edge meets the pane's, so it grows past the
    // top only.
    const float y = (kh + g) * ((count - 1) / 2 - static_cast<float>(i)) + overflow / 2;
    quads.push_back({i, Quad{view.rotation, view.centre + right * x + up * y, kw, kh}});
  }
  return quads;
}

// The key caps of a column, as many as both the column and the marks have.
void place_keys(std::vector<Placed>& out, std::span<const std::pair<std::uint32_t, Quad>> quads,
                std::span<const KeyMark> keys, const Screen& view) {
  const Vec3 n = view.rotation.rotate({0, 0, 1});
  for (std::size_t i = 0; i < std::min(quads.size(), keys.size()); ++i) {
    const Quad& q = quads[i].second;
    // The item is a square as wide as the key although the key is half as high; deck_widget gives
    // bars the same square. The quad used for hit tests keeps the key's real height.
    out.push_back(
        {with_columns(q.rotation.rotate({1, 0, 0}), q.rotation.rotate({0, 1, 0}),
                      q.rotation.rotate({0, 0, 1}), q.centre + n * 0.002f),
         {q.width, q.width},
         Widget::bar(static_cast<glass::ButtonState>(keys[i].state), icon_of(keys[i].label))});
  }
}

Quat about_x(float angle) { return Quat::about({1, 0, 0}, angle); }
Quat about_y(float angle) { return Quat::about({0, 1, 0}, angle); }

// Places the panel 1.33 from the seat, below the pane and tilted to face the seat. For an aspect
// of 1 and a pane 1 high at distance 1.5, a is about 0.204, b 0.322 and phi 0.595, which puts the
// centre about 0.75 down and 1.10 ahead.
Quad screen_panel(const Mat4& seat, const ScreenPane& pane, float aspect) {
  // The floor keeps the division below defined for a pane at distance zero.
  const float d = std::max(pane.distance, 0.01f);
  const float h = 0.55f * aspect;
  const float a = std::atan((h / 2) / 1.33f);
  const float b = std::atan((pane.height / 2) / d);
  // Half the pane's angle plus half the panel's plus a gap of about 4 degrees keeps the two apart.
  // The cap stops the panel's lower edge at straight down.
  const float phi = std::fmin(b + a + 0.06981317f, std::numbers::pi_v<float> / 2 - a);
  const Vec3 centre = column(seat, 3) - column(seat, 1) * (1.33f * std::sin(phi)) -
                      column(seat, 2) * (1.33f * std::cos(phi));
  return {headset::rotation_of(seat) * about_x(-phi), centre, 0.55f, h};
}

constexpr float kWidthPerMetre = 0.41353384f;  // the screen-view panel's 0.55 m at 1.33 m

// Stands the panel to the right of the table, its bottom edge at the height of the table's pose
// and turned toward the seat. All the arithmetic is in the seat's own axes, where ahead is -z;
// only the last step returns to the room.
Quad diorama_panel(const Mat4& seat, const diorama::Table& table, float aspect) {
  const Mat4 above = table.above(seat);
  const Vec3 p = apply_point(diorama::inverse(seat), column(above, 3));
  const float py = p.y, pz = p.z;
  const float D = std::fmax(std::sqrt(py * py + 0.09f + pz * pz),
                            std::sqrt((py + 0.3f) * (py + 0.3f) + 0.09f + pz * pz));
  const float L = D / 2.5f * 0.26f + 0.3f;
  const float x = std::max(-pz, 0.01f);
  const float y = x * std::tan(std::atan2(L, x) + 0.06981317f);
  const float theta = std::atan2(y, x);
  float w = kWidthPerMetre * std::sqrt(py * py + y * y + pz * pz);
  float alpha = 0;
  Vec3 c;
  // Puts the panel's near edge at sideways offset y and extends it by the given width. The sine of
  // alpha is half the width over the edge's distance, which leaves the line from seat to centre
  // square to the panel's width. The min keeps asin defined when the panel is too wide for that
  // distance.
  const auto estimate = [&](float width) {
    const float half = width / 2;
    alpha = std::asin(std::min(half / std::hypot(y, x), 1.0f));
    c = {y + half * std::cos(theta + alpha), py + width * aspect / 2,
         pz + half * std::sin(theta + alpha)};
  };
  // The width follows from the centre's distance and the centre from the width, so the two are
  // refined in turn, a fixed six times.
  for (int k = 0; k < 6; ++k) {
    estimate(w);
    w = kWidthPerMetre * length(c);
  }
  // The loop ends by changing w, so alpha and c must be brought in line with it before use.
  estimate(w);
  const Vec3 centre =
      column(seat, 3) + column(seat, 0) * c.x + column(seat, 1) * c.y + column(seat, 2) * c.z;
  return {headset::rotation_of(seat) * about_y(-(theta + alpha)), centre, w, w * aspect};
}

// Each bound belongs to the smaller tile: a side of 384 gets 192, and a side of 192 gets 128.
std::uint32_t tile_for(float side) { return side > 384 ? 256 : side > 192 ? 192 : 128; }

}  // namespace

// Text before the first colon names the icon and the rest is its caption, so "gear:a:b" is a gear
// captioned "a:b". The part before the colon has none left, so the recursion goes one level deep.
Icon icon_of(std::string_view label) {
  if (const auto colon = label.find(':'); colon != std::string_view::npos)
    return Icon::labelled(icon_of(label.substr(0, colon)), std::string(label.substr(colon + 1)));
  using D = glass::Direction;
  struct Named {
    std::string_view label;
    Icon (*make)();
  };
  // Matching is exact, case included. Each entry holds a function, so an icon is built only for
  // the label that matches.
  static constexpr Named kNamed[] = {
      {"^", [] { return Icon::arrow(D::Up); }},
      {"v", [] { return Icon::arrow(D::Down); }},
      {"<", [] { return Icon::arrow(D::Left); }},
      {">", [] { return Icon::arrow(D::Right); }},
      {"+", [] { return Icon::shape(Icon::Plus); }},
      {"-", [] { return Icon::shape(Icon::Minus); }},
      {"cross", [] { return Icon::shape(Icon::Cross); }},
      {"circle", [] { return Icon::shape(Icon::Circle); }},
      {"triangle", [] { return Icon::shape(Icon::Triangle); }},
      {"square", [] { return Icon::shape(Icon::Box); }},
      {"pause", [] { return Icon::shape(Icon::Pause); }},
      {"gear", [] { return Icon::shape(Icon::Gear); }},
      {"turn left", [] { return Icon::turn(D::Left); }},
      {"turn right", [] { return Icon::turn(D::Right); }},
  };
  for (const Named& named : kNamed)
    if (named.label == label) return named.make();
  // Any other label, the empty one included, is drawn as its own text.
  return Icon::of_text(std::string(label));
}

std::vector<std::pair<std::uint32_t, Quad>> side_keys(const Screen& view, std::uint32_t count) {
  return column_of(view, count);
}

// Mirrors the column to the pane's left. Taking away twice the offset along the right direction
// flips its sign, 0.6 becoming -0.6, while heights and order stay.
std::vector<std::pair<std::uint32_t, Quad>> pad_keys(const Screen& view, std::uint32_t count) {
  auto quads = column_of(view, count);
  const Vec3 right = view.rotation.rotate({1, 0, 0});
  for (auto& [index, quad] : quads)
    quad.centre = quad.centre - right * (2 * dot(quad.centre - view.centre, right));
  return quads;
}

// The list holds the marks first, then the side keys, then the pad keys. Marks that cannot be
// placed are skipped, so positions in it need not match positions in marks.
std::vector<Placed> room(std::span<const overlay::Mark> marks, const Screen& view,
                         std::span<const KeyMark> side, std::span<const KeyMark> pad) {
  std::vector<Placed> out;
  out.reserve(marks.size() + side.size() + pad.size());
  for (const overlay::Mark& mark : marks) {
    std::optional<Placed> placed;
    if (const auto* ring = std::get_if<overlay::OnGround>(&mark.shape))
      placed = world_mark(*ring, view);
    else
      placed = picture_mark(std::get<overlay::OnPicture>(mark.shape), mark.kind, view);
    if (!placed) continue;
    placed->look = mark_look(mark.kind);
    out.push_back(std::move(*placed));
  }
  // The column is sized by the number of marks, so each key gets a quad. Hit tests must use the
  // same count, since the count shifts every key.
  const auto side_column = side_keys(view, static_cast<std::uint32_t>(side.size()));
  place_keys(out, side_column, side, view);
  const auto pad_column = pad_keys(view, static_cast<std::uint32_t>(pad.size()));
  place_keys(out, pad_column, pad, view);
  return out;
}

// Pairs the column and the marks by position, not by the number stored with each quad.
std::vector<Placed> keys(std::span<const std::pair<std::uint32_t, Quad>> column,
                         std::span<const KeyMark> marks, const Screen& view) {
  std::vector<Placed> out;
  place_keys(out, column, marks, view);
  return out;
}

Quad panel(const Mat4& seat_pose, const PanelView& view, float aspect) {
  if (const auto* pane = std::get_if<ScreenPane>(&view))
    return screen_panel(seat_pose, *pane, aspect);
  return diorama_panel(seat_pose, std::get<diorama::Table>(view), aspect);
}

// Puts the item in the pane's top left corner, sized as if the pane were 640 units wide. On a pane
// 1.6 wide with a pixel scale of 2, a pixel is 0.00125, so 400 pixels span 0.5; with the margin of
// 0.02 the centre lies at x = -0.53.
OnPane hud(const Mat4& pane_pose, float pane_width, float pane_height, std::uint32_t width,
           std::uint32_t height, float pixel_scale) {
  const float m = (pane_width / 640) / pixel_scale;
  const std::array<float, 2> size{static_cast<float>(width) * m, static_cast<float>(height) * m};
  const float margin = pane_width / 80;
  const float x = size[0] / 2 - pane_width / 2 + margin;
  const float y = pane_height / 2 - size[1] / 2 - margin;
  const Vec3 at = column(pane_pose, 3) + column(pane_pose, 0) * x + column(pane_pose, 1) * y +
                  column(pane_pose, 2) * 0.002f;
  return {moved_to(pane_pose, at), size};
}

// Keeps the item's apparent size steady as the anchor moves nearer or farther. The size is worked
// out once for a reference pane 3 wide and 2.5 away, then scaled by the real distance.
OnPane pane_hud(const headset::DioramaSpace& space, std::uint32_t width, std::uint32_t height,
                float pixel_scale) {
  const Mat4& pane = space.pane;
  const Vec3 X = column(pane, 0), Y = column(pane, 1), Z = column(pane, 2), C = column(pane, 3);
  const float wp = space.pane_width, hp = space.pane_height;
  const Vec3 anchor = column(space.anchor, 3);
  const float s0x = static_cast<float>(width) * 0.0046875f / pixel_scale;
  const float s0y = static_cast<float>(height) * 0.0046875f / pixel_scale;
  const Vec3 p0{s0x / 2 - 1.5f + 0.0375f,
                (3 * hp / std::max(wp, 1.1920929e-7f)) / 2 - s0y / 2 - 0.0375f, 0.002f - 2.5f};
  const float reference = length(p0);
  // Size per unit of distance, taken from the reference layout.
  const float kx = s0x / reference, ky = s0y / reference;
  const float margin = wp / 80;
  float distance = length(C - anchor);
  Vec3 position;
  const auto place = [&] {
    const float sx = kx * distance, sy = ky * distance;
    const float x = sx / 2 - wp / 2 + margin;
    // Normally the item hangs from the top margin. One too tall for the pane stands on the pane's
    // bottom edge instead and runs over the top.
    const float y = std::fmax(hp / 2 - sy / 2 - margin, sy / 2 - hp / 2);
    position = C + X * x + Y * y + Z * 0.002f;
  };
  // The distance depends on the position and the position on the size, so a few rounds settle
  // them. The last place() makes the position agree with the distance that the returned size uses.
  for (int k = 0; k < 4; ++k) {
    place();
    distance = length(position - anchor);
  }
  place();
  return {moved_to(pane, position), {kx * distance, ky * distance}};
}

DeckWidget deck_widget(std::string_view label, std::uint8_t state, const touch::Rect& rect) {
  const auto button_state = static_cast<glass::ButtonState>(state);
  if (rect.round()) {
    return {Widget::button(button_state, icon_of(label)), rect, tile_for(rect.w), 1};
  }
  // A bar is drawn in a square centred on its rectangle. For a control of 100 by 80 the side is
  // 160, starting 30 to the left of and 40 above the rectangle.
  const float side = std::fmax(rect.w, 2 * rect.h);
  const touch::Rect square{rect.x + rect.w / 2 - side / 2, rect.y + rect.h / 2 - side / 2, side,
                           side};
  return {Widget::bar(button_state, icon_of(label)), square, tile_for(side), 1};
}

std::vector<DeckWidget> deck_widgets(const touch::Deck& deck, std::uint32_t toggles,
                                     float opacity) {
  using Kind = touch::Control::Kind;
  const std::set<touch::Control> pressed = deck.pressed();
  std::vector<DeckWidget> out;
  out.reserve(deck.widgets.size() + 2);
  for (const auto& [control, rect] : deck.widgets) {
    const bool down = pressed.contains(control);
    bool lit = deck.latched.contains(control);
    // These three kinds ignore the latch and read one byte each of toggles, from the lowest up:
    // 0x000100 lights Look alone.
    if (control.kind == Kind::Auto) lit = (toggles & 0xFF) != 0;
    if (control.kind == Kind::Look) lit = (toggles >> 8 & 0xFF) != 0;
    if (control.kind == Kind::Run) lit = (toggles >> 16 & 0xFF) != 0;
    // Being pressed wins over being lit. The numbers are cast to glass::ButtonState in
    // deck_widget.
    const auto state = static_cast<std::uint8_t>(down ? 2 : lit ? 4 : 0);
    DeckWidget widget = deck_widget(control.label(deck.situation), state, rect);
    widget.opacity = down ? 1.0f : opacity;
    out.push_back(std::move(widget));
  }
  if (deck.stick == touch::StickMode::Off) return out;
  const auto stick = deck.stick_shown();
  if (!stick) return out;
  // Half the side of the stick's square: the knob at full reach fills nine tenths of it. A radius
  // of 60 and a unit of 40 give 80 / 0.9, about 88.9.
  const float d = (deck.stick_radius + deck.unit / 2) / 0.9f;
  out.push_back({Widget::stick({stick->up, stick->down, stick->left, stick->right}),
                 {stick->centre[0] - d, stick->centre[1] - d, 2 * d, 2 * d},
                 tile_for(2 * d),
                 1});
  // The knob follows the stick in the list, centred on its own point.
  const float half = deck.unit / 2;
  out.push_back({Widget::button(glass::ButtonState::Muted, Icon{}),
                 {stick->knob[0] - half, stick->knob[1] - half, deck.unit, deck.unit},
                 tile_for(deck.unit),
                 1});
  return out;
}

}  // namespace qel_assist::draw
