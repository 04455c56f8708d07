// The deck's fingers: hit tests, the stick with its eight ways, latches, drags and taps.

#include <cmath>
#include <numbers>

#include "qel_assist/touch.h"

namespace qel_assist::touch {
namespace {

using K = Control::Kind;
namespace ctx = qel_core::context;

// Turns touch events into held controls, one-off requests, picture drags and taps. arrange()
// installs the widgets and stick geometry for a situation; down() then binds a finger to a
// control, the stick or the picture, moved() updates that binding, and up() ends it and reports a
// tap. What is held is not stored but worked out on demand from the live fingers and the latched
// set, so dropping a finger or a latch is enough to let its controls go.
constexpr float kTravel = 14;         // pixels a tap may wander
constexpr double kTapSeconds = 0.35;  // longest tap
constexpr float kRoundGrace = 1.08f;  // a round button takes touches 8 % beyond its edge
constexpr int kTurn = 4096;
// One eighth of a turn. A sector reaches 256 either side of its centre, so kKeepWay at 320 gives
// 64 units of overlap that stop a push on a border from flickering between two ways.
constexpr int kWay = 512;
constexpr int kKeepWay = 320;  // a held way turns only this far from its centre

// Controls that toggle rather than hold in the situation.
bool latches(const Situation& s, Control control) {
  if (std::holds_alternative<ctx::WorldMap>(s.context)) return control.kind == K::Jump;
  if (const auto* a = std::get_if<ctx::Arena>(&s.context); a != nullptr && a->state == 1) {
    return control.kind == K::Back || control.kind == K::TurnLeft;
  }
  return false;
}

bool drives_stick(const Finger& f) { return f.stick.kind != Stick::Kind::NotStick; }

struct Ways {
  bool up, down, left, right;
};
// Indexed by way: 0 is right, and the index grows clockwise on screen because y points down, so 2
// is down, 4 left and 6 up.
constexpr Ways kWays[8] = {
    {false, false, false, true}, {false, true, false, true},  {false, true, false, false},
    {false, true, true, false},  {false, false, true, false}, {true, false, true, false},
    {true, false, false, false}, {true, false, false, true},
};

float length(float x, float y) { return std::hypot(x, y); }

bool hits(const Rect& r, float x, float y) {
  if (!r.round()) return r.contains(x, y);
  // The radius comes from the width alone, which is enough because round() demands nearly equal
  // sides. A button 100 wide reaches 54 from its centre.
  return length(x - (r.x + r.w * 0.5f), y - (r.y + r.h * 0.5f)) <= r.w * 0.5f * kRoundGrace;
}

// The way a push at angle t (4096ths of a turn, y down) holds, keeping a held one until the
// push is well past its sector.
std::uint8_t way_of(int t, const Stick& now) {
  if (now.kind == Stick::Kind::Way) {
    // t can be negative, as atan2 gives half a turn either way, so the remainder is lifted into 0
    // to 4095 before the shorter way round is taken.
    const int off = ((t - kWay * now.way) % kTurn + kTurn) % kTurn;
    if (std::min(off, kTurn - off) < kKeepWay) return now.way;
  }
  // Adding half a sector rounds to the nearest way, and the mask wraps negatives: t = -1024 gives
  // -768 >> 9 = -2, and -2 & 7 = 6, up. From rest t = 300 gives way 1, though a held way 0 would
  // have kept it.
  return static_cast<std::uint8_t>(((t + kWay / 2) >> 9) & 7);
}

}  // namespace

void Deck::arrange(float width, float height, const Rect& rect, float scale,
                   const Situation& next) {
  Layout laid = layout(width, height, rect, scale, next);
  const auto offered = [&](Control c) {
    for (const auto& [control, r] : laid.widgets) {
      if (control == c) return true;
    }
    return false;
  };
  for (auto& [id, finger] : fingers) {
    // The finger stays tracked but presses nothing. Its on_picture flag is still false, so it
    // cannot turn into a drag or a tap.
    if (finger.control && !offered(*finger.control)) finger.control.reset();
  }
  // A latch has no finger that could end it, so it must go here once its control is gone or no
  // longer toggles.
  std::erase_if(latched, [&](Control c) { return !latches(next, c) || !offered(c); });
  widgets = std::move(laid.widgets);
  picture = rect;
  if (next.assisting) {
    stick = StickMode::Off;
    // Without this a finger already pushing the stick would go on holding directions while the
    // assist moves.
    for (auto& [id, finger] : fingers) finger.stick = {};
  } else {
    stick_zone = laid.stick_zone;
    stick_radius = laid.stick_radius;
    unit = laid.unit;
    stick = laid.stick_at_rest ? StickMode::Shown : StickMode::OnDemand;
  }
  situation = next;
}

Request Deck::down(std::uint64_t id, float x, float y, double now) {
  std::optional<Control> hit;
  for (const auto& [control, r] : widgets) {
    if (hits(r, x, y)) {
      hit = control;
      break;
    }
  }
  bool stick_free = true;
  for (const auto& [other, f] : fingers) {
    // One finger at a time drives the stick. The same id is skipped because its old entry is about
    // to be replaced.
    if (other != id && drives_stick(f)) stick_free = false;
  }
  Finger finger;
  // A stick finger can also start on the picture. moved() keeps it out of drags, but up() may
  // still report it as a tap if it was short and still.
  finger.on_picture = !hit && picture && picture->contains(x, y);
  if (!hit && stick_free && stick != StickMode::Off && stick_zone.contains(x, y)) {
    finger.stick = {Stick::Kind::Rest, 0};
  }
  finger.start = finger.last = finger.centre = {x, y};
  finger.down_at = now;
  finger.control = hit;
  fingers[id] = finger;

  if (!hit) return {};
  // A latching control toggles on touch and ignores the lift. The finger still records it, so
  // pressed() can show it while held() leaves its state to the latched set.
  if (latches(situation, *hit)) {
    if (!latched.erase(*hit)) latched.insert(*hit);
    return {};
  }
  switch (hit->kind) {
    case K::Settings:
      return {Request::Kind::Settings};
    case K::Auto:
      return {Request::Kind::Auto};
    case K::Look:
      return {Request::Kind::Look};
    case K::Run:
      return {Request::Kind::Run};
    case K::Key:
      return {Request::Kind::Key, hit->key};
    default:
      return {};
  }
}

void Deck::moved(std::uint64_t id, float x, float y) {
  int on_picture = 0;
  for (const auto& [other, f] : fingers) {
    // Dragging needs exactly one picture finger; with two down neither adds to the drag.
    if (!drives_stick(f) && f.on_picture) ++on_picture;
  }
  const auto found = fingers.find(id);
  if (found == fingers.end()) return;
  Finger& f = found->second;
  if (length(x - f.start[0], y - f.start[1]) > kTravel) f.travelled = true;
  if (drives_stick(f) && stick != StickMode::Off) {
    float dx = x - f.centre[0], dy = y - f.centre[1];
    const float len = length(dx, dy);
    if (len > stick_radius) {
      dx *= stick_radius / len;
      dy *= stick_radius / len;
      // The centre trails a finger that leaves the circle, so turning back responds at once. With
      // radius 50 and a finger 80 to the right, the centre moves 30 right and dx becomes 50.
      f.centre = {x - dx, y - dy};
    }
    if (len > 0.25f * stick_radius) {
      const double turns = std::atan2(dy, dx) / (2 * std::numbers::pi) * kTurn;
      const int t = std::isnan(turns) ? 0 : static_cast<int>(std::lround(turns));
      f.stick = {Stick::Kind::Way, way_of(t, f.stick)};
    } else {
      f.stick = {Stick::Kind::Rest, 0};
    }
  } else if (on_picture == 1 && f.on_picture) {
    drag[0] += x - f.last[0];
    drag[1] += y - f.last[1];
  }
  // Updated even when no drag was counted, so that dragging resumes without a jump once a second
  // finger lifts.
  f.last = {x, y};
}

std::optional<std::array<float, 2>> Deck::up(std::uint64_t id, float x, float y, double now,
                                             bool cancelled) {
  const auto found = fingers.find(id);
  if (found == fingers.end()) return std::nullopt;
  // A copy, because the erase below destroys the entry.
  const Finger f = found->second;
  fingers.erase(found);
  const bool tap = !cancelled && now - f.down_at <= kTapSeconds && f.on_picture && !f.travelled &&
                   picture && picture->contains(x, y);
  if (!tap) return std::nullopt;
  return std::array<float, 2>{x, y};
}

std::set<Control> Deck::held() const {
  std::set<Control> out = latched;
  for (const auto& [id, f] : fingers) {
    // A latched control's finger is skipped, or the touch that switches it off would keep it held
    // until the lift.
    if (f.control && !latches(situation, *f.control)) out.insert(*f.control);
    if (f.stick.kind != Stick::Kind::Way) continue;
    const Ways& w = kWays[f.stick.way & 7];
    if (w.up) out.insert(Control::of(K::Up));
    if (w.down) out.insert(Control::of(K::Down));
    if (w.left) out.insert(Control::of(K::Left));
    if (w.right) out.insert(Control::of(K::Right));
  }
  return out;
}

std::set<GameAction> Deck::actions() const {
  std::set<GameAction> out;
  for (const Control& c : held()) out.insert(c.actions().begin(), c.actions().end());
  return out;
}

std::set<Control> Deck::pressed() const {
  std::set<Control> out;
  for (const auto& [id, f] : fingers) {
    if (f.control) out.insert(*f.control);
  }
  return out;
}

void Deck::release() {
  // Later moves and lifts of these ids find no entry and do nothing until a new down().
  fingers.clear();
  latched.clear();
  drag = {};
}

// Reading empties the sum, so each movement is handed out once.
std::array<float, 2> Deck::take_drag() { return std::exchange(drag, {}); }

std::optional<StickView> Deck::stick_shown() const {
  if (stick == StickMode::Off) return std::nullopt;
  for (const auto& [id, f] : fingers) {
    if (!drives_stick(f)) continue;
    if (stick == StickMode::OnDemand && f.stick.kind == Stick::Kind::Rest) return std::nullopt;
    StickView view;
    if (f.stick.kind == Stick::Kind::Way) {
      const Ways& w = kWays[f.stick.way & 7];
      view.up = w.up, view.down = w.down, view.left = w.left, view.right = w.right;
    }
    view.centre = f.centre;
    const float dx = f.last[0] - f.centre[0], dy = f.last[1] - f.centre[1];
    // The limit matters when arrange() shrinks the radius under a resting finger. At zero length
    // the quotient is not below 1, so fmin gives 1 and the knob sits on the centre.
    const float k = std::fmin(1.0f, stick_radius / length(dx, dy));
    view.knob = {f.centre[0] + dx * k, f.centre[1] + dy * k};
    return view;
  }
  return std::nullopt;
}

}  // namespace qel_assist::touch
