// The chord matcher: held keys and buttons into the frame's application requests, what a held
// shortcut takes from the game, and the panel chord.
#include "qel_settings/app_input.h"

#include <algorithm>
#include <functional>

namespace qel_settings::controls {

namespace {

// Sizes the candidate table in requests() and bounds its loop over actions, so an action without a
// name in the list cannot fire.
constexpr std::size_t kActionCount = kAppActionNames.size();
constexpr std::uint16_t kPanelChord = kBack | kStart;
constexpr std::uint16_t kTriggers = kLeftTrigger | kRightTrigger;

// The enum's number is the bit position. A whole set of actions then fits one word, and requests()
// can compare two frames with plain bit operations.
constexpr std::uint32_t action_bit(AppAction action) {
  return std::uint32_t{1} << static_cast<unsigned>(action);
}

bool holds(std::span<const std::string> chord, std::string_view name) {
  return std::ranges::find(chord, name) != chord.end();
}

}  // namespace

// Keeps held_keys_ sorted and without duplicates. The lower bound is either the key itself or the
// place to insert it, so a repeated press or the release of a key not held changes nothing.
void AppInput::key(std::string_view name, bool down) {
  if (!focused_) return;
  const auto at = std::ranges::lower_bound(held_keys_, name, std::less<>{});
  const bool held = at != held_keys_.end() && *at == name;
  if (down && !held) held_keys_.emplace(at, name);
  if (!down && held) held_keys_.erase(at);
}

bool AppInput::key_held(std::string_view name) const {
  // A handful of keys: a scan that mostly stops at the sizes beats a search.
  return std::ranges::any_of(held_keys_, [&](const std::string& held) {
    return held.size() == name.size() && std::string_view(held) == name;
  });
}

// Leaves active_ alone, so the next requests() call still sees what was running and can end a
// rewind. clear() empties active_ and must return that ending itself.
void AppInput::release_keyboard() { held_keys_.clear(); }

// Returns true just for the call in which the panel chord becomes complete. What stays in buttons_
// is what requests() and gamepad_for_game() later work from.
bool AppInput::pad(std::span<const bool> buttons) {
  if (!focused_) return false;
  std::uint16_t mask = 0;
  // The mask has 16 bits. Later entries are ignored, and a shorter list leaves the upper bits
  // zero.
  for (std::size_t k = 0; k < std::min<std::size_t>(buttons.size(), 16); k++) {
    if (buttons[k]) mask |= static_cast<std::uint16_t>(1u << k);
  }
  // With mask 0b0011 and suppressed_ 0b0001, buttons_ becomes 0b0010. The low button stays hidden
  // until a call reports it up, and its next press counts again.
  buttons_ = mask & ~suppressed_;
  suppressed_ &= mask;  // a suppressed button is free again once released
  // While both buttons are down they are taken out of buttons_, so neither shortcuts nor the game
  // see them. The latch keeps a held chord from reporting again.
  if ((buttons_ & kPanelChord) == kPanelChord) {
    const bool first = !panel_chord_latched_;
    panel_chord_latched_ = true;
    buttons_ &= ~kPanelChord;
    return first;
  }
  if ((buttons_ & kPanelChord) != 0) {
    // Letting go of the chord one button at a time fires no Back or Start shortcut.
    if (panel_chord_latched_) buttons_ &= ~kPanelChord;
    return false;
  }
  // The latch falls only once both buttons are up. Pressing Start again while Back stays down
  // therefore does not report a second chord.
  panel_chord_latched_ = false;
  return false;
}

std::vector<AppRequest> AppInput::set_focused(bool focused) {
  if (focused) {
    focused_ = true;
    return {};
  }
  // clear() sets focused_ to true, so the flag must be lowered after it. In the other order input
  // would still be taken without focus.
  std::vector<AppRequest> released = clear();
  focused_ = false;
  return released;
}

// Rewind is the one action with an end as well as a start. If it was running, the caller gets its
// closing request; the others need none.
std::vector<AppRequest> AppInput::clear() {
  const bool rewinding = (active_ & action_bit(AppAction::Rewind)) != 0;
  held_keys_.clear();
  active_ = 0;
  buttons_ = 0;
  suppressed_ = 0;
  focused_ = true;
  panel_chord_latched_ = false;
  if (!rewinding) return {};
  return {AppRequest{AppRequest::Rewind{false}}};
}

bool AppInput::keyboard_held(std::span<const std::string> chord) const {
  // all_of is true for an empty chord, so without this test an action with no keys would count as
  // held.
  if (chord.empty() || held_keys_.empty()) return false;
  return std::ranges::all_of(chord, [&](const std::string& name) { return key_held(name); });
}

// Buttons held beyond the chord do not spoil a match. Choosing between overlapping chords is left
// to requests().
bool AppInput::pad_matches(std::uint16_t mask, std::span<const std::string> chord, bool invert) {
  if (chord.empty()) return false;
  std::uint16_t needed = 0;
  for (const std::string& name : chord) {
    const auto bit = gamepad_bit(name);
    // Only Back is turned around by inversion: any other button must be held.
    if (!bit || (*bit != kBack && (mask & *bit) == 0)) return false;
    needed |= *bit;
  }
  // Inversion touches only chords with a trigger. A chord of Back and LT then matches LT without
  // Back, and a chord of LT alone matches only while Back is down.
  if (invert && (needed & kTriggers) != 0) {
    const bool back_held = (mask & kBack) != 0;
    if ((needed & kBack) != 0) {
      if (back_held) return false;
      needed &= ~kBack;
    } else if (!back_held) {
      return false;
    }
  }
  // The loop has already proved each other button held, so only a missing Back can fail here.
  return (mask & needed) == needed;
}

std::vector<AppRequest> AppInput::requests(const AppBindings& bindings, bool invert) {
  struct Candidate {
    AppAction action;
    std::size_t keyboard;
    std::size_t gamepad;
  };
  std::array<Candidate, kActionCount> candidates;
  std::size_t count = 0;
  // The longest held chord wins, judged apart for keyboard and gamepad. With held key chords of
  // one and two names only the longer fires; chords of equal length all win.
  std::size_t longest_keyboard = 0;
  std::size_t longest_gamepad = 0;
  for (const auto& [action, binding] : bindings) {
    // Such a number has no bit in Actions and no slot in the table.
    if (static_cast<std::size_t>(action) >= kActionCount) continue;
    const std::size_t k = keyboard_held(binding.keyboard) ? binding.keyboard.size() : 0;
    const std::size_t g =
        pad_matches(buttons_, binding.gamepad, invert) ? binding.gamepad.size() : 0;
    if (k == 0 && g == 0) continue;
    candidates[count++] = {action, k, g};
    longest_keyboard = std::max(longest_keyboard, k);
    longest_gamepad = std::max(longest_gamepad, g);
  }
  Actions winning = 0;
  for (std::size_t c = 0; c < count; c++) {
    const Candidate& candidate = candidates[c];
    if ((candidate.keyboard > 0 && candidate.keyboard == longest_keyboard) ||
        (candidate.gamepad > 0 && candidate.gamepad == longest_gamepad)) {
      winning |= action_bit(candidate.action);
    }
  }

  std::vector<AppRequest> out;
  constexpr Actions kRewind = action_bit(AppAction::Rewind);
  // An action fires when it begins to win, not on each frame it stays held.
  const Actions started = winning & ~active_;
  // Requests come out in enum order, whatever the order of the bindings, with Rewind after the
  // others.
  for (std::size_t a = 0; a < kActionCount; a++) {
    const auto action = static_cast<AppAction>(a);
    if ((started & action_bit(action)) != 0 && action != AppAction::Rewind) {
      out.push_back({AppRequest::Action{action}});
    }
  }
  // Rewind is reported as a state: true when it starts, false when it stops winning. Stopping
  // includes losing to a longer chord while its own keys are still down.
  if ((started & kRewind) != 0) {
    out.push_back({AppRequest::Rewind{true}});
  } else if ((active_ & kRewind) != 0 && (winning & kRewind) == 0) {
    out.push_back({AppRequest::Rewind{false}});
  }
  active_ = winning;
  return out;
}

// The chord must be complete, this key included, so key() has to record the press before this is
// asked. A chord that lost to a longer one still captures its keys.
bool AppInput::captures_key(std::string_view name, const AppBindings& bindings) const {
  return std::ranges::any_of(bindings, [&](const auto& entry) {
    const std::vector<std::string>& chord = entry.second.keyboard;
    return holds(chord, name) && keyboard_held(chord);
  });
}

// Starts from buttons_, so suppressed buttons and the panel chord are already gone. Chords are
// tested against buttons_ and not the shrinking mask, so two that share a button each take out all
// of theirs.
std::array<bool, 16> AppInput::gamepad_for_game(const AppBindings& bindings, bool invert) const {
  std::uint16_t mask = buttons_;
  for (const auto& [action, binding] : bindings) {
    if (!pad_matches(buttons_, binding.gamepad, invert)) continue;
    for (const std::string& name : binding.gamepad) mask &= ~gamepad_bit(name).value_or(0);
  }
  // Under inversion Back+LT is the game's LT.
  if (invert && (buttons_ & kBack) != 0 && (buttons_ & kTriggers) != 0) mask &= ~kBack;
  std::array<bool, 16> out{};
  for (std::size_t k = 0; k < out.size(); k++) out[k] = (mask & (1u << k)) != 0;
  return out;
}

void AppInput::suppress_buttons() {
  // Adds to the buttons already suppressed instead of replacing them. pad() frees each one when it
  // is released.
  suppressed_ |= buttons_;
  buttons_ = 0;
}

}  // namespace qel_settings::controls
