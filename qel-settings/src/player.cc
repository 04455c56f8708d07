// The player's input between frames made into the console pad word, with the pulses that walk the
// menus to a pointed entry.
#include "qel_settings/player.h"

#include <algorithm>
#include <cmath>

namespace qel_settings::player {

namespace ctx = qel_core::context;
using qel_core::action::button_with;

namespace {

// Merges held inputs, mouse turning, assisted actions and queued pulses into the pad word for a
// frame. Clicks, the wheel and pointing add pulses to one queue, and only its front acts: first as
// a press, then as a forced release. Walking to a pointed entry is a loop over frames: browse()
// queues a step once the queue is empty, then compares the selection to see whether it moved.
// actions() must run to refresh the paused and attack state that click() and press_pointed() rely
// on, and frames_ran() must report frames or no pulse ends.
constexpr std::uint32_t kPressedFrames = 2;
constexpr std::uint32_t kPulseFrames = 4;
constexpr std::uint32_t kCloseBudget = 8;
constexpr std::uint32_t kOpeningCooldown = 30;
constexpr std::uint32_t kConfirmWindow = 90;
constexpr std::size_t kMostWheelPulses = 3;
constexpr std::uint16_t kDirections = 0x00F0;
constexpr std::uint32_t kBrowseTries = 3;
constexpr std::uint32_t kRingTries = 1;  // a ring's cursor wraps: one step that fails is enough

// Must follow the order of the context variant's alternatives, as kind_of() casts index() straight
// to these values.
enum Kind : std::uint8_t { kNone, kWalk, kEvent, kDialogue, kMenu, kBattle, kWorldMap, kArena };

std::uint8_t kind_of(const ctx::Context& context) {
  return static_cast<std::uint8_t>(context.index());
}

bool offers_choice(const ctx::Context& context) {
  const auto* dialogue = std::get_if<ctx::Dialogue>(&context);
  return dialogue && dialogue->choice.has_value();
}

const ctx::Battle* attack_battle(const ctx::Context& context) {
  const auto* battle = std::get_if<ctx::Battle>(&context);
  return battle && battle->attack ? battle : nullptr;
}

}  // namespace

// --- Epochs ----------------------------------------------------------------------------------

Epoch epoch(const ctx::Context& context) {
  Epoch e;
  e.kind = kind_of(context);
  if (const auto* event = std::get_if<ctx::Event>(&context)) {
    e.detail = static_cast<std::uint8_t>(event->map);
  } else if (std::holds_alternative<ctx::Dialogue>(context)) {
    e.detail = offers_choice(context) ? 1 : 0;
  } else if (const auto* menu = std::get_if<ctx::Menu>(&context)) {
    e.detail = menu->screen;
  } else if (const auto* battle = std::get_if<ctx::Battle>(&context)) {
    e.detail = battle->attack ? 1 : 0;
    // Packs two flags: the list in bit 0 and targeting in bit 8, so both together give 257.
    e.extra = (battle->list ? 1u : 0u) | (battle->targeting ? 1u << 8 : 0u);
  } else if (const auto* world = std::get_if<ctx::WorldMap>(&context)) {
    e.detail = static_cast<std::uint8_t>(world->movement);
  } else if (const auto* arena = std::get_if<ctx::Arena>(&context)) {
    e.detail = static_cast<std::uint8_t>(arena->state);
    // `detail` keeps only eight bits of the state, so differs() compares this field for an arena.
    e.extra = arena->state;
  }
  return e;
}

// A change of kind always counts. Within a kind, only dialogues, menus, battles and arenas have
// details that matter; a new map or movement does not end the epoch.
bool Epoch::differs(const Epoch& earlier) const {
  if (kind != earlier.kind) return true;
  switch (kind) {
    case kDialogue:
    case kMenu:
      return detail != earlier.detail;
    case kBattle:
      return detail != earlier.detail || extra != earlier.extra;
    case kArena:
      return extra != earlier.extra;
    default:
      return false;
  }
}

// --- Events ----------------------------------------------------------------------------------

bool PlayerInput::key(const GameBindings& bindings, std::string_view code, bool down) {
  if (!bindings.binds_key(code)) return false;
  if (down) {
    held.keys.emplace(code);
  } else if (const auto found = held.keys.find(code); found != held.keys.end()) {
    held.keys.erase(found);
  }
  return true;
}

void PlayerInput::gamepad(std::span<const bool> buttons, std::span<const float> axes) {
  held.set_gamepad(buttons, axes);
}

// While paused, a click only asks to resume, even over an entry.
bool PlayerInput::click(const MenuTargets* targets) {
  if (paused) {
    unpause();
    return true;
  }
  if (!targets || !pointer) return false;
  const auto entry = targets->at(pointer->first, pointer->second);
  if (!entry) return false;
  browse_to(*entry, targets->confirm());
  return true;
}

// A fresh mode makes step_toward_target() forget the tries spent on an earlier target.
void PlayerInput::browse_to(std::size_t entry, bool confirm) {
  target = entry;
  mode = kFresh;
  confirm_window = confirm ? kConfirmWindow : 0;
}

bool PlayerInput::wheel(float amount, const ctx::Context& context) {
  // Leaving the menu or choice drops the fraction kept so far, so it cannot add to a step in a
  // later one.
  if (!std::holds_alternative<ctx::Menu>(context) && !offers_choice(context)) {
    wheel_rest = 0;
    return false;
  }
  // Whole steps are counted at once, so that no amount, however large, loops for long.
  if (!std::isfinite(amount)) return false;
  // The fraction carries over: two amounts of 0.6 give 1.2, which is one Down with 0.2 kept.
  float rest = wheel_rest + amount;
  const float whole = std::trunc(rest);
  rest -= whole;
  const GameAction step = whole > 0 ? GameAction::Down : GameAction::Up;
  // Steps beyond a queue of three pulses are dropped, not saved: an amount of 5 on an empty queue
  // gives three. Pulses already waiting leave less room.
  for (float k = 0; k < std::fabs(whole) && pulses.size() < kMostWheelPulses; k++) queue(step);
  wheel_rest = rest;
  return true;
}

bool PlayerInput::scroll_sideways(float amount, const ctx::Context& context) {
  const std::uint8_t kind = kind_of(context);
  if (kind != kWalk && kind != kWorldMap) return false;
  mouse.scrolled(amount);
  return true;
}

void PlayerInput::pulse(Pulse planned) { pulses.push_back(planned); }

// The actions go into a single pulse and are pressed together, not one after another.
void PlayerInput::press_pointed(std::span<const GameAction> actions) {
  Pulse planned{ActionSet{}};
  for (const GameAction action : actions) planned.actions.insert(action);
  if (first_attack_awaited && (planned.actions.contains(GameAction::AttackWeak) ||
                               planned.actions.contains(GameAction::AttackStrong) ||
                               planned.actions.contains(GameAction::AttackFierce))) {
    attack_pointed = true;
  }
  pulses.push_back(planned);
}

bool PlayerInput::unpause() {
  if (!paused) return false;
  const bool queued = std::any_of(pulses.begin(), pulses.end(), [](const Pulse& p) {
    return p.actions.contains(GameAction::Start);
  });
  // A Start already waiting is enough, so repeated clicks do not queue several.
  if (!queued) queue(GameAction::Start);
  return true;
}

// The mode can stay as it is, since the places here that set a target also make it fresh.
void PlayerInput::clear() {
  held = {};
  mouse = {};
  assisted = {};
  pulses.clear();
  menu_was_held = false;
  target.reset();
  zoom_repeat.active = false;
  close_budget = 0;
  cooldown = 0;
  wheel_rest = 0;
  confirm_window = 0;
}

// The first push steps at once, then after 400 ms, then each 150 ms: pushed at 1000, it steps at
// 1000, 1400 and 1550. Both directions at once cancel out and end the repeat.
std::int32_t PlayerInput::zoom_steps(bool allowed, double now_ms) {
  constexpr std::uint32_t kUp = 1u << 20, kDown = 1u << 21;  // RStickUp, RStickDown
  auto& repeat = zoom_repeat;
  const bool down = held.gamepad & kDown;
  const bool up = held.gamepad & kUp;
  if (!allowed || down == up) {
    repeat.active = false;
    return 0;
  }
  const int direction = down ? 1 : -1;
  if (!repeat.active || repeat.direction != direction) {
    repeat = {true, direction, now_ms + 400};
    return direction;
  }
  if (now_ms >= repeat.next) {
    // Counted from now and not from the due time, so a late call gives one step instead of
    // catching up.
    repeat.next = now_ms + 150;
    return direction;
  }
  return 0;
}

void PlayerInput::frames_ran(std::uint32_t n) {
  cooldown = cooldown > n ? cooldown - n : 0;
  if (pulses.empty()) return;
  Pulse& front = pulses.front();
  // The cap keeps a huge `n` from overflowing the sum. Only the front pulse ages, and frames left
  // over are not passed on: at 3 frames, two more end it and the next pulse starts from its own
  // count.
  front.frames = n >= kPulseFrames ? kPulseFrames : front.frames + n;
  if (front.frames >= kPulseFrames) pulses.pop_front();
}

// --- Pointing --------------------------------------------------------------------------------

void PlayerInput::forget_target() {
  target.reset();
  confirm_window = 0;
  mode = kFresh;
}

void PlayerInput::browse(const MenuTargets* targets) {
  if (!targets) {
    target.reset();
    confirm_window = 0;
    return;
  }
  if (pointer_moved) {
    pointer_moved = false;
    const auto entry = pointer ? targets->at(pointer->first, pointer->second) : std::nullopt;
    if (!entry) {
      hover.reset();
    } else if (entry != hover) {
      hover.reset();
      const auto pointed = targets->entry(*entry);
      // Hovering only moves the selection. Entries with a press of their own wait for a click, as
      // reaching them would trigger them.
      if (targets->confirm() && pointed && !pointed->press) {
        target = entry;
        mode = kFresh;
      }
    }
  }
  // The selection is judged only after earlier pulses have run out; otherwise a step still under
  // way would look like a failed one.
  if (!pulses.empty()) return;
  if (!target) {
    mode = kFresh;
    return;
  }
  const auto chosen = targets->entry(*target);
  if (!chosen) {
    forget_target();  // the menu has fewer entries now
    return;
  }
  if (chosen->press) {
    // The target goes first, so the entry is pressed for one click only and not again on the next
    // call.
    forget_target();
    const std::array<GameAction, 1> press{*chosen->press};
    press_pointed(press);
    if (chosen->twice) press_pointed(press);
    return;
  }
  step_toward_target(*targets);
}

// Mode 1 means that a selection was seen last time, mode 0 that there was none. `tries` counts the
// steps in a row that changed nothing: a list gets three steps before the walk gives up, a battle
// ring one.
void PlayerInput::step_toward_target(const MenuTargets& targets) {
  const std::uint32_t most = targets.what() == "battle_ring" ? kRingTries : kBrowseTries;
  const auto step = targets.step_toward(*target);
  const auto selection = targets.selected();
  if (!step) {
    // Confirms only when the selection really is the target; having no step left is not enough.
    if (selection == target && confirm_window > 0) {
      confirm_window = 0;
      queue(GameAction::Confirm);
    }
    target.reset();
  } else {
    bool increased = false;
    if (mode == kFresh) {
      mode = selection ? 1 : 0;
      tries = 0;
    } else if (mode == 1) {
      if (!selection) {
        mode = 0;
        tries = 0;
      } else if (selection != last_selected) {
        tries = 0;
      } else {
        tries++;
        increased = true;
      }
    } else if (selection) {
      mode = 1;
      tries = 0;
    } else {
      tries++;
      increased = true;
    }
    if (increased && tries >= most) {
      // Remembering the entry keeps small pointer moves over it from starting the same failing
      // walk again.
      hover = target;
      forget_target();
      return;
    }
    last_selected = selection;
    queue(*step);
  }
  // Falls by one for each step, not for each frame, so after 90 steps the walk arrives without
  // confirming.
  if (confirm_window > 0) confirm_window--;
}

// --- The frame's word ------------------------------------------------------------------------

void PlayerInput::notice_epoch(const ctx::Context& context) {
  const Epoch now = epoch(context);
  if (last_epoch && now.differs(*last_epoch)) {
    const bool keep_front = !pulses.empty() && pulses.front().holding();
    pulses.erase(pulses.begin() + (keep_front ? 1 : 0), pulses.end());
    target.reset();
    hover.reset();
    confirm_window = 0;
  }
  last_epoch = now;
}

void PlayerInput::close_menu(ActionSet& result, const PadContext& pad) {
  const auto* menu = std::get_if<ctx::Menu>(&pad.context);
  const bool closing = menu && menu->screen == 0 && ((pad.controls & 0xFF) != 0 || pad.world_map);
  const bool menu_held = result.contains(GameAction::Menu);
  // Only a new press counts, so the press that opened the menu does not close it while still held.
  if (closing && menu_held && !menu_was_held) {
    close_budget = kCloseBudget;
    cooldown = 0;
  }
  menu_was_held = menu_held;
  // The game must not see Menu here, as Cancel pulses do the closing. The held state was recorded
  // above, before this erases it.
  if (closing) {
    result.erase(GameAction::Menu);
  } else {
    close_budget = 0;
  }
  // One Cancel at a time: the next waits until the queue is empty. A press of Menu pays for eight
  // at most, so a menu that will not close is not cancelled forever.
  if (close_budget == 0 || !pulses.empty() || !menu) return;
  if (menu->commands) {
    close_budget--;
    queue(GameAction::Cancel);
  } else if (menu->open && cooldown == 0) {
    close_budget--;
    // Leaves the menu 30 frames to react before another Cancel is sent on this path.
    cooldown = kOpeningCooldown;
    queue(GameAction::Cancel);
  }
}

ActionSet PlayerInput::actions(const GameBindings& bindings, double now, const PadContext& pad) {
  // Comes first, so that pulses planned for an earlier screen are gone before the front one is
  // applied below.
  notice_epoch(pad.context);
  const ctx::Battle* battle = attack_battle(pad.context);
  first_attack_awaited = battle && (battle->page == 5 || battle->page == 25);
  paused = pad.paused;
  held.mouse = mouse.buttons();

  ActionSet result = bindings.actions(held, pad.attack);
  if (const auto turning = mouse.turn(now)) result.insert(*turning);
  result |= assisted;

  const std::uint16_t attack_bits =
      ActionSet{GameAction::AttackWeak, GameAction::AttackStrong, GameAction::AttackFierce}
          .buttons_with(pad.assignment);
  // Tested before the pulse is merged in, so only the player's own attack button clears the mark
  // and not the pointed attack itself.
  if (!battle ||
      (first_attack_awaited && (result.buttons_with(pad.assignment) & attack_bits) != 0)) {
    attack_pointed = false;
  }

  // Runs before the queue is read, so a Cancel added here acts in this same frame.
  close_menu(result, pad);

  if (!pulses.empty()) {
    const Pulse& front = pulses.front();
    // The press lasts two frames, followed by two of release. The count moves only in
    // frames_ran(), so calls without a frame in between repeat the same phase.
    if (front.frames < kPressedFrames) {
      result |= front.actions;
    } else {
      const std::uint16_t released = front.actions.buttons_with(pad.assignment);
      for (const GameAction action : result.list()) {
        // Compared by button and not by action, since another held action on the same button would
        // hide the release and the next pulse would not register as a new press.
        if (button_with(action, pad.assignment) & released) result.erase(action);
      }
    }
  }
  return result;
}

std::uint16_t PlayerInput::buttons(const GameBindings& bindings, double now,
                                   const PadContext& pad) {
  std::uint16_t word = actions(bindings, now, pad).buttons_with(pad.assignment);
  if (run_by_default && (word & kDirections) != 0 && kind_of(pad.context) == kWalk) {
    // Flips the button: a direction alone runs, and a direction with Run held walks.
    word ^= button_with(GameAction::Run, pad.assignment);
  }
  return word;
}

}  // namespace qel_settings::player
