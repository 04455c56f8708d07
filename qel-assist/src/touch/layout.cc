// The deck's controls for a situation, where they sit, what they press and how they read.

#include <cmath>

#include "qel_assist/touch.h"

namespace qel_assist::touch {
namespace {

using K = Control::Kind;
namespace ctx = qel_core::context;

// Decides which controls a situation offers, gives each a slot, and turns slots into rectangles
// scaled to the screen. keys() dispatches on the context to one add_ function, which fills the
// list and says whether the stick shows at rest; layout() then sizes a single unit S and places
// every slot in multiples of it. Control::actions() and Control::label() translate the same
// controls into game actions and captions. The captions rely on the rules by which the add_
// functions offer controls, so a change to one usually needs a look at the other.
constexpr Control of(K kind) { return Control::of(kind); }
constexpr Slot at(Slot::Kind kind, std::uint8_t n = 0) { return {kind, n}; }

constexpr Slot kPrimary = at(Slot::Kind::Primary);
constexpr Slot kArcLeft = at(Slot::Kind::ArcLeft);
constexpr Slot kArcUpperLeft = at(Slot::Kind::ArcUpperLeft);
constexpr Slot kArcUp = at(Slot::Kind::ArcUp);
constexpr Slot grid(std::uint8_t n) { return at(Slot::Kind::Grid, n); }
constexpr Slot column(std::uint8_t n) { return at(Slot::Kind::Column, n); }
constexpr Slot top_row(std::uint8_t n) { return at(Slot::Kind::TopRow, n); }

// Appends in call order, and that order survives into Layout::widgets, where Deck::down() takes
// the first widget hit. The overload with a leading bool offers a control conditionally.
struct Adder {
  std::vector<std::pair<Control, Slot>>& out;
  void operator()(Control control, Slot slot) const { out.emplace_back(control, slot); }
  void operator()(bool when, Control control, Slot slot) const {
    if (when) out.emplace_back(control, slot);
  }
};

// Returns whether the stick shows at rest (before the assist is considered).
bool add_walk(const Situation& s, std::uint16_t script, const Adder& add) {
  // While assisting, turning, jumping and running are withheld. The remaining controls keep their
  // fixed slots, so the buttons do not shift when the assist starts or a script bit changes.
  if (!s.assisting) {
    add(of(K::TurnLeft), kArcLeft);
    add(of(K::Jump), kArcUpperLeft);
    add(of(K::TurnRight), kArcUp);
    add(of(K::Run), grid(1));
  }
  add(of(K::Menu), grid(0));
  add(of(K::Look), grid(2));
  // Select has two reasons to be here: the map is available or the script waits for it. label()
  // reads "MAP" in the first case and "SELECT" otherwise.
  add(s.map || holds(script, GameAction::Select), of(K::Select), grid(3));
  add(holds(script, GameAction::Cancel), of(K::Back), grid(4));
  add(holds(script, GameAction::R2), of(K::R2), grid(5));
  add(holds(script, GameAction::L2), of(K::L2), column(0));
  return true;
}

bool add_scripted(const Situation& s, std::uint16_t script, const Adder& add) {
  const bool own = !s.assisting;  // movement, jumps and turns are the assist's
  add(of(K::Auto), grid(0));
  add(of(K::Select), grid(1));
  add(of(K::Look), grid(2));
  add(holds(script, GameAction::Menu), of(K::Menu), kArcLeft);
  add(holds(script, GameAction::Cancel), of(K::Back), kArcUpperLeft);
  add(own && holds(script, GameAction::Jump), of(K::Jump), kArcUp);
  add(own && holds(script, GameAction::CameraRight), of(K::TurnRight), grid(3));
  add(holds(script, GameAction::R2), of(K::R2), grid(4));
  add(own && holds(script, GameAction::CameraLeft), of(K::TurnLeft), column(0));
  add(holds(script, GameAction::L2), of(K::L2), column(1));
  // True when any of the word's top four bits is set, which is where the direction keys sit:
  // 0x1000 alone brings up the stick, 0x0FFF does not.
  const bool direction = script >= 0x1000;
  const auto* dialogue = std::get_if<ctx::Dialogue>(&s.context);
  // A dialogue with a choice needs the stick to move between the answers, even if the script names
  // no direction.
  return direction || (dialogue != nullptr && dialogue->choice.has_value());
}

bool add_menu(const ctx::Menu& menu, const Adder& add) {
  add(of(K::Back), kArcLeft);
  add(of(K::TurnRight), grid(0));
  add(of(K::TurnLeft), grid(1));
  add(menu.screen == 0, of(K::Menu), grid(2));
  add(menu.screen == 3, of(K::Start), grid(2));
  if (menu.quantities) {
    // The four quantity keys fill grid slots 2 to 5, that is, the second and third rows.
    for (std::uint8_t k = 0; k < 4; ++k) add(Control::quantity(k), grid(k + 2));
  }
  return true;
}

bool add_battle(const ctx::Battle& battle, const Adder& add) {
  // An open attack is tested first and wins over the list, message and targeting flags.
  if (battle.attack) {
    add(of(K::Menu), kArcLeft);
    add(of(K::Jump), kArcUp);
    add(of(K::Back), grid(0));
    return true;
  }
  if (battle.list || !battle.message || battle.targeting) {
    add(of(K::Back), kArcLeft);
    return true;
  }
  // Left over is a plain message with no list or target, the same case for which advances()
  // returns true, so Confirm reads "NEXT" here and no stick is needed.
  add(of(K::Select), grid(0));
  return false;
}

bool add_world_map(const ctx::WorldMap& map, const Adder& add) {
  // Scenes from 8 up get only the controls common to all contexts. label() and advances() split at
  // the same number and must move with it.
  if (map.scene > 7) return false;
  add(of(K::TurnLeft), kArcLeft);
  add(of(K::TurnRight), kArcUp);
  add(of(K::Menu), grid(0));
  add(of(K::Select), grid(2));
  // Jump, which latches on the world map, is offered only in the other branch. Switching to a
  // movement of 3 or less therefore makes Deck::arrange() drop a latched one.
  if (map.movement <= 3) {
    add(of(K::Board), grid(1));
  } else {
    add(of(K::Back), grid(1));
    add(of(K::Jump), grid(3));
  }
  return true;
}

bool add_arena(const ctx::Arena& arena, const Adder& add) {
  // State 1 is also what latches() and fighting() test: Back and TurnLeft toggle there and read
  // "DASH" and "CHARGE". In other states Back is an ordinary button.
  if (arena.state == 1) {
    add(of(K::Menu), kArcLeft);
    add(of(K::TurnRight), kArcUpperLeft);
    add(of(K::Jump), kArcUp);
    add(of(K::Back), grid(0));
    add(of(K::TurnLeft), grid(1));
  } else {
    add(of(K::Back), kArcLeft);
  }
  return true;
}

// Every rectangle is centred on its point.
Rect centred(float cx, float cy, float w, float h) { return {cx - w * 0.5f, cy - h * 0.5f, w, h}; }

// Raises v to lo and lowers it to hi, ignoring a NaN as fmin and fmax do.
float clamp(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

// The layout's single-precision constants 0.7 and 0.095, as the layout was measured with.
constexpr float k07 = 0.70000005f;
constexpr float k095 = 0.09500003f;

bool attack_open(const Context& c) {
  const auto* b = std::get_if<ctx::Battle>(&c);
  return b != nullptr && b->attack;
}
bool fighting(const Context& c) {
  const auto* a = std::get_if<ctx::Arena>(&c);
  return a != nullptr && a->state == 1;
}
bool scripted(const Context& c) {
  return std::holds_alternative<ctx::Event>(c) || std::holds_alternative<ctx::Dialogue>(c);
}

}  // namespace

// Half a pixel of slack absorbs rounding in the sizes. The primary, arc and top row slots are
// square and so count as round for hit tests; grid and column slots are wider than high.
bool Rect::round() const { return std::fabs(w - h) < 0.5f; }

bool holds(std::uint16_t buttons, GameAction action) {
  for (const PadKey& key : PAD_KEYS) {
    // The first table entry for the action decides. An entry with a zero mask can never be waited
    // for, and an action missing from the table gives false.
    if (key.action == action) return key.mask != 0 && (buttons & key.mask) != 0;
  }
  return false;
}

std::uint16_t script_buttons(const Situation& s) {
  if (std::holds_alternative<ctx::Walk>(s.context) ||
      std::holds_alternative<ctx::Dialogue>(s.context)) {
    return s.buttons;
  }
  if (const auto* event = std::get_if<ctx::Event>(&s.context)) {
    // An event carries buttons of its own, which are joined with the situation's.
    return static_cast<std::uint16_t>(s.buttons | event->buttons);
  }
  // With no script word every holds() test fails, so controls and captions that depend on a script
  // stay away in the other contexts.
  return 0;
}

Keys keys(const Situation& s) {
  Keys out;
  const Adder add{out.controls};
  add(of(K::Settings), top_row(0));
  add(of(K::Confirm), kPrimary);
  const std::uint16_t script = script_buttons(s);
  const bool rest = std::visit(
      [&](const auto& c) -> bool {
        using T = std::decay_t<decltype(c)>;
        // The discarded branches are not compiled for the other types, which lets each call pass c
        // as its own context type.
        if constexpr (std::is_same_v<T, ctx::Walk>)
          return add_walk(s, script, add);
        else if constexpr (std::is_same_v<T, ctx::Event> || std::is_same_v<T, ctx::Dialogue>)
          return add_scripted(s, script, add);
        else if constexpr (std::is_same_v<T, ctx::Menu>)
          return add_menu(c, add);
        else if constexpr (std::is_same_v<T, ctx::Battle>)
          return add_battle(c, add);
        else if constexpr (std::is_same_v<T, ctx::WorldMap>)
          return add_world_map(c, add);
        else if constexpr (std::is_same_v<T, ctx::Arena>)
          return add_arena(c, add);
        else
          return false;
      },
      s.context);
  // A menu is left out because add_menu() places Start itself, and only on screen 3.
  if (!std::holds_alternative<ctx::Menu>(s.context)) add(of(K::Start), top_row(1));
  // The add_ functions answer without regard to the assist; it is applied once here.
  out.stick_at_rest = rest && !s.assisting;
  return out;
}

Layout layout(float width, float height, const Rect& picture, float scale, const Situation& s) {
  const float W = width, H = height, c = scale;
  const float m = std::fmin(W, H);
  // S is 13 % of the shorter side, raised to 52 scaled pixels but held to 20 % of that side. At
  // 1600 by 900 and scale 1 it is 117.
  float S = std::fmin(std::fmax(0.13f * m, 52 * c), 0.2f * m);
  // The tallest stack, three grid rows below the top row, takes about 6.72 S, so this keeps them
  // from meeting.
  S = std::fmin(S, H / 6.9f);
  S = std::fmin(S, W / 7);
  // The narrower of the two bars beside the picture, or 0 when the picture reaches or passes an
  // edge.
  const float side = std::fmax(std::fmin(picture.x, W - picture.x - picture.w), 0.0f);
  float X = 0, U = 0;
  // The button cluster needs 2.96 S of width. It goes into the side bar if S can stay at 44 scaled
  // pixels or more there; otherwise it lies over the picture at the full S.
  if (side / 2.9596019f >= 44 * c) {
    S = std::fmin(S, side / 2.9596019f);
    // With bars of 200 and scale 1, S becomes about 67.6 and X lands 0.975 S, about 66, from the
    // right edge. ArcLeft then ends 0.1 S short of the picture.
    X = W - clamp(side - 1.9846019f * S, 0.975f * S, 1.7f * S);
    // The column sits in the middle of the bar, here at 100, within limits that keep it clear of
    // the screen edge.
    U = clamp(side * 0.5f, 1.35f * S, 1.95f * S);
  } else {
    X = W - 1.7f * S;
    U = 1.95f * S;
  }
  const float Y = H - 1.35f * S;

  Layout out;
  // The zone may overlap widgets on the left, which is harmless because Deck::down() tests widgets
  // first.
  out.stick_zone = {0, 0, W * 0.5f, H};
  out.stick_radius = 0.75f * S;
  out.unit = S;
  const Keys offered = keys(s);
  out.stick_at_rest = offered.stick_at_rest;
  for (const auto& [control, slot] : offered.controls) {
    const float n = slot.n;
    Rect r;
    switch (slot.kind) {
      case Slot::Kind::Primary:
        r = centred(X, Y, 1.45f * S, 1.45f * S);
        break;
      case Slot::Kind::ArcLeft:
        // The three arc slots lie on a circle of about 1.395 S around the primary button, leaving
        // 0.17 S between the edges, or 0.12 S for the larger upper left one.
        r = centred(X - 1.3846019f * S, Y + 0.1700076f * S, S, S);
        break;
      case Slot::Kind::ArcUpperLeft:
        r = centred(X - 1.0202385f * S, Y - 0.9513877f * S, 1.1f * S, 1.1f * S);
        break;
      case Slot::Kind::ArcUp:
        r = centred(X + 0.0730087f * S, Y - 1.3930882f * S, S, S);
        break;
      case Slot::Kind::Grid:
        // Even slots form the right column and odd ones the left, with rows growing upward. The
        // integer division picks the row: slot 5 is left, third row. The right column's outer edge
        // lines up with the primary button's.
        r = centred(X + k095 * S - 1.38f * S * static_cast<float>(slot.n % 2),
                    Y - 2.423088f * S - 0.76f * S * static_cast<float>(slot.n / 2), 1.26f * S,
                    0.66f * S);
        break;
      case Slot::Kind::Column:
        // Slot 0 is centred 3.65 S above the bottom and slot 1 at 4.41 S, with the same 0.1 S gap
        // between rows as in the grid.
        r = centred(U, H - 1.95f * S - (1.7f + 0.76f * n) * S, 1.26f * S, 0.66f * S);
        break;
      case Slot::Kind::TopRow:
        // Counted from the right corner inward, so Settings at 0 stays put whether or not Start is
        // shown at 1.
        r = centred(W - (k07 + 0.92f * n) * S, k07 * S, 0.8f * S, 0.8f * S);
        break;
    }
    out.widgets.emplace_back(control, r);
  }
  return out;
}

std::span<const GameAction> Control::actions() const {
  using A = GameAction;
  // Static storage is required: the returned span points into these arrays after the call ends.
  // Back and Board each press two actions at once.
  static constexpr A kUp[] = {A::Up}, kDown[] = {A::Down}, kLeft[] = {A::Left},
                     kRight[] = {A::Right}, kJump[] = {A::Jump}, kBack[] = {A::Cancel, A::Run},
                     kConfirm[] = {A::Confirm}, kMenu[] = {A::Menu}, kTurnL[] = {A::CameraLeft},
                     kTurnR[] = {A::CameraRight}, kStart[] = {A::Start}, kSelect[] = {A::Select},
                     kBoard[] = {A::L2, A::R2}, kL2[] = {A::L2}, kR2[] = {A::R2};
  switch (kind) {
    case K::Up:
      return kUp;
    case K::Down:
      return kDown;
    case K::Left:
      return kLeft;
    case K::Right:
      return kRight;
    case K::Jump:
      return kJump;
    case K::Back:
      return kBack;
    case K::Confirm:
      return kConfirm;
    case K::Menu:
      return kMenu;
    case K::TurnLeft:
      return kTurnL;
    case K::TurnRight:
      return kTurnR;
    case K::Start:
      return kStart;
    case K::Select:
      return kSelect;
    case K::Board:
      return kBoard;
    case K::L2:
      return kL2;
    case K::R2:
      return kR2;
    // Most of these act through the request Deck::down() returns, so holding one adds nothing to
    // Deck::actions().
    case K::Settings:
    case K::Auto:
    case K::Look:
    case K::Key:
    case K::Run:
      return {};
  }
  return {};
}

bool advances(const Context& c) {
  if (std::holds_alternative<ctx::Event>(c)) return true;
  // A pending choice has to be answered, so Confirm picks an answer instead of moving on.
  if (const auto* d = std::get_if<ctx::Dialogue>(&c)) return !d->choice.has_value();
  if (const auto* b = std::get_if<ctx::Battle>(&c)) {
    return !b->attack && !b->list && b->message && !b->targeting;
  }
  if (const auto* w = std::get_if<ctx::WorldMap>(&c)) return w->scene >= 8;
  return false;
}

std::string_view Control::label(const Situation& s) const {
  const Context& c = s.context;
  const std::uint16_t script = script_buttons(s);
  // An event or dialogue whose script waits for the action.
  const auto scripted_with = [&](GameAction a) { return scripted(c) && holds(script, a); };
  // Each case below tests these from the most specific to the general, so the order of the returns
  // matters.
  const bool attack = attack_open(c), fight = fighting(c);
  const bool walk = std::holds_alternative<ctx::Walk>(c);
  const bool menu = std::holds_alternative<ctx::Menu>(c);
  const auto* world = std::get_if<ctx::WorldMap>(&c);
  switch (kind) {
    case K::Up:
      return "^";
    case K::Down:
      return "v";
    case K::Left:
      return "<";
    case K::Right:
      return ">";
    case K::Jump:
      if (attack) return "triangle:WEAK";
      if (world) return "THROTTLE";
      if (scripted_with(GameAction::Jump)) return "triangle";
      return "JUMP";
    case K::Back:
      if (attack) return "END";
      if (fight) return "DASH";
      // No script test is needed, since add_walk() and add_scripted() offer Back only when the
      // script holds Cancel.
      if (walk || scripted(c)) return "circle";
      if (world) return "LAND";
      return "BACK";
    case K::Confirm: {
      if (attack) return "cross:FIERCE";
      if (fight) return "A";
      if (walk) return "TALK";
      // From scene 8 on this falls through to advances(), which is true there, giving "NEXT".
      if (world && world->scene <= 7) return "ENTER";
      // The part before the colon names the pad button. An event whose word holds Confirm reads
      // "cross:NEXT", one without it "NEXT", and a dialogue with a choice "cross:OK" or "OK".
      const bool cross = scripted_with(GameAction::Confirm);
      if (advances(c)) return cross ? "cross:NEXT" : "NEXT";
      return cross ? "cross:OK" : "OK";
    }
    case K::Menu:
      if (attack) return "square:STRONG";
      if (fight) return "B";
      if (menu) return "CLOSE";
      if (scripted_with(GameAction::Menu)) return "square";
      return "MENU";
    case K::TurnLeft:
      if (fight) return "CHARGE";
      if (menu) return "<";
      if (scripted_with(GameAction::CameraLeft)) return "L1";
      return "turn left";
    case K::TurnRight:
      if (fight) return "SPECIAL";
      if (menu) return ">";
      if (scripted_with(GameAction::CameraRight)) return "R1";
      return "turn right";
    case K::Start:
      return menu ? "DONE" : "pause";
    case K::Select:
      if (walk) return s.map ? "MAP" : "SELECT";
      if (world) return "VIEW";
      if (scripted_with(GameAction::Select)) return "SELECT";
      return "HIDE";
    case K::Settings:
      return "gear";
    case K::Board:
      return "BOARD";
    case K::Auto:
      return "AUTO";
    case K::Look:
      return "LOOK";
    case K::Key: {
      static constexpr std::string_view kKeys[] = {"+", "-", "ALL", "NONE"};
      // An index past the four quantity keys gives an empty caption instead of reading beyond the
      // table.
      return key < 4 ? kKeys[key] : "";
    }
    case K::Run:
      return "RUN";
    case K::L2:
      return "L2";
    case K::R2:
      return "R2";
  }
  return "";
}

}  // namespace qel_assist::touch
