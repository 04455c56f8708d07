/*
 * Puts option changes into the runtime's services, its devices or the session, and times the
 * automatic confirm press. The setters skip a value that is already in force and pass a real
 * change to record_control as a JSON command, so that a replay can carry it out again; a sound
 * mode marked taken and the binaural config leave no such entry. Setters that can refuse return
 * the refusal text, and nullopt otherwise. For auto-advance, time_auto_advance decides when a
 * press is due, press_auto_advance adds it to port 0 and end_auto_advance_press takes it back, all
 * three sharing auto_advance_pressing.
 */
#pragma once

// The session's game options (part of session.h): the apply operations that hand each option to
// the game and record its changes, and the options the frame carries out itself (the
// auto-advance press and its timing).

#include <algorithm>

#include "qel_core/commands/option_commands.h"
#include "qel_core/readers/action.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

// The control is passed as a callable, so its JSON is built only when the value really changes.
template <module::GameModule M>
template <class T, class Control>
void Session<M>::store_option(T& option, T value, Control control) {
  if (option == value) return;
  record_control(control());
  option = value;
}

// The refusal is checked first, so a refused view reaches neither the log nor the game.
template <module::GameModule M>
std::optional<std::string> Session<M>::apply_actor_view(std::uint32_t view) {
  if (auto refused = actor_view_refusal(view)) return refused;
  store_option(runtime_.services().actor_view, view, [&]() -> json::Value {
    return {{"cmd", "actor_view"}, {"view", view}};
  });
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::apply_attack_page(bool kept) {
  // The option is kept as a byte, so T is named outright: deduced from a byte field and a bool, it
  // would conflict. The log still gets the bool.
  store_option<std::uint8_t>(runtime_.services().attack_page, kept, [&]() -> json::Value {
    return {{"cmd", "attack_page"}, {"kept", kept}};
  });
}

template <module::GameModule M>
std::optional<std::string> Session<M>::apply_random_battles(std::span<const std::uint16_t> maps) {
  std::vector<std::uint16_t>& current = runtime_.services().battle_free_maps;
  // A list equal to the stored one ends here, before the refusal check and without a copy.
  if (std::equal(maps.begin(), maps.end(), current.begin(), current.end())) return std::nullopt;
  if (auto refused = battle_maps_refusal(maps)) return refused;
  std::vector<std::uint16_t> cleaned(maps.begin(), maps.end());
  // Sorted and without duplicates, the same set of maps has one form: 5, 3, 5 becomes 3, 5 and
  // counts as no change when 3, 5 is already stored.
  std::sort(cleaned.begin(), cleaned.end());
  cleaned.erase(std::unique(cleaned.begin(), cleaned.end()), cleaned.end());
  if (cleaned == current) return std::nullopt;
  json::Value off = json::Value::array();
  for (const std::uint16_t m : cleaned) off.push_back(m);
  // The log gets the cleaned list, not the caller's, and must get it before cleaned is moved from
  // below.
  record_control({{"cmd", "random_battles"}, {"off", std::move(off)}});
  current = std::move(cleaned);
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::apply_half_encounters(bool enabled) {
  store_option<std::uint8_t>(runtime_.services().half_encounters, enabled, [&]() -> json::Value {
    return {{"cmd", "half_encounters"}, {"enabled", enabled}};
  });
}

template <module::GameModule M>
std::optional<std::string> Session<M>::apply_text_speed(std::uint32_t glyphs) {
  if (auto refused = text_speed_refusal(glyphs)) return refused;
  store_option(runtime_.services().text_speed, glyphs, [&]() -> json::Value {
    return {{"cmd", "text_speed"}, {"glyphs", glyphs}};
  });
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::apply_movie_skip(bool enabled) {
  store_option<std::uint8_t>(runtime_.services().movie_skip, enabled, [&]() -> json::Value {
    return {{"cmd", "movie_skip"}, {"enabled", enabled}};
  });
}

template <module::GameModule M>
std::optional<std::string> Session<M>::apply_sound_mode(std::uint32_t mode, bool taken) {
  if (auto refused = sound_mode_refusal(mode)) return refused;
  runtime::Services& s = runtime_.services();
  // A taken mode is stored as already in effect: it cancels a pending change, even for an equal
  // mode, and is not recorded.
  if (taken) {
    s.wanted_sound_mode = mode;
    s.sound_mode_change_pending = false;
    return std::nullopt;
  }
  // Asking again for the wanted mode leaves the pending flag as it is, so a change still under way
  // stays pending.
  if (s.wanted_sound_mode == mode) return std::nullopt;
  s.wanted_sound_mode = mode;
  s.sound_mode_change_pending = true;
  // With "taken", which a replayed control must carry.
  record_control({{"cmd", "sound_mode"}, {"mode", mode}, {"taken", false}});
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::request_focus_pause(bool requested) {
  runtime::Services& s = runtime_.services();
  // Only a change of the request is recorded, and it clears pause_reached, which belonged to the
  // earlier request.
  if (requested != s.pause_wanted) {
    record_control({{"cmd", "focus_pause"}, {"requested", requested}});
    s.pause_wanted = requested;
    s.pause_reached = false;
  }
  // Runs for a repeated request too, so a caller can ask again until the game is paused and the
  // flag turns true.
  if (requested && runtime_.game_paused()) s.pause_reached = true;
}

template <module::GameModule M>
void Session<M>::apply_fast_disc(bool enabled) {
  // Without a drive there is nothing to change, so nothing to record.
  runtime::CdPort* cd = runtime_.services().devices.cd.get();
  // The drive itself holds the current setting, so the comparison asks it and not a copy in the
  // services.
  if (!cd || enabled == cd->fast_disc_enabled()) return;
  record_control({{"cmd", "fast_disc"}, {"enabled", enabled}});
  cd->set_fast_disc(enabled);
}

template <module::GameModule M>
void Session<M>::apply_card_present(std::uint32_t slot, bool present) {
  runtime::CardPort* card = runtime_.services().devices.card.get();
  // Without a card device, or with the slot already in the wanted state, neither the log nor the
  // device is touched.
  if (!card || present == card->present(slot)) return;
  record_control({{"cmd", "card_present"}, {"present", present}, {"slot", slot}});
  card->set_present(slot, present);
}

template <module::GameModule M>
void Session<M>::apply_voices(bool japanese) {
  // Called before the comparison in store_option, so it runs for Japanese even when the voices are
  // Japanese already.
  if (japanese) runtime_.require_japanese();
  store_option<std::uint8_t>(runtime_.services().voices_japanese, japanese, [&]() -> json::Value {
    return {{"cmd", "voices"}, {"language", japanese ? "ja" : "en"}};
  });
}

template <module::GameModule M>
void Session<M>::apply_language(locale::Language language) {
  if (language == locale::Language::Japanese) runtime_.require_japanese();
  runtime::Services& s = runtime_.services();
  store_option(s.language, static_cast<std::uint8_t>(language), [&]() -> json::Value {
    return {{"cmd", "language"}, {"language", locale::code_of(language)}};
  });
  // Runs even when the language did not change, and after the store, because it is handed the
  // value from s.language.
  if (s.readers.activate_locale) s.readers.activate_locale(runtime_.memory(), s.language);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::apply_auto_advance(std::uint32_t dwell) {
  if (auto refused = auto_advance_refusal(dwell)) return refused;
  // An unchanged dwell returns before the reset below, so a prompt being counted keeps its count.
  if (dwell == auto_advance_dwell) return std::nullopt;
  record_control({{"cmd", "auto_advance"}, {"dwell", dwell}});
  auto_advance_dwell = dwell;
  // Ends a press made under the old dwell and starts the count at zero for the new one.
  end_auto_advance_press();
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::set_binaural(const binaural::Config& config) {
  runtime::Services& s = runtime_.services();
  runtime::SoundPort* spu = s.devices.spu.get();
  if (!spu) return;
  // Noted before configuring, since only the step from no presenter to one needs the extra update
  // below.
  const bool had = spu->binaural_presenter();
  spu->configure_binaural(config);
  // A new presenter places its sources in the scene at once, not only after the next frame.
  if (!had && spu->binaural_presenter()) runtime_.update_binaural();
}

// --- Auto-advance in the frame ---------------------------------------------------------------

template <module::GameModule M>
void Session<M>::press_auto_advance() {
  // The button comes from the game's own assignment at this moment, and is added with OR so that
  // the player's held buttons stay down.
  if (!auto_advance_pressing) return;
  runtime_.services().pads.ports[0].buttons |=
      action::button_with(action::GameAction::Confirm, action::game_assignment(runtime_.memory()));
}

// A press lasts one frame; a prompt that waits for the confirm button is counted while the game
// runs, and pressed once it has waited the dwell.
template <module::GameModule M>
void Session<M>::time_auto_advance() {
  if (auto_advance_dwell == 0) return;
  // The call after a press only releases it; counting starts again from zero on the next one.
  if (auto_advance_pressing) {
    end_auto_advance_press();
    return;
  }
  runtime::Services& s = runtime_.services();
  const bool waiting =
      s.readers.dialogue_prompt &&
      s.readers.dialogue_prompt(runtime_.memory(), s.mode_announced, s.mode).kind ==
          runtime::DialoguePrompt::Kind::Waiting;
  // A pause drops the count to zero rather than holding it, so the prompt must wait the whole
  // dwell again.
  if (!waiting || runtime_.game_paused()) {
    auto_advance_waited = 0;
    return;
  }
  auto_advance_waited += 1;
  // With a dwell of 3, three waiting calls in a row count 1, 2, 3 and the third turns the press
  // on.
  auto_advance_pressing = auto_advance_waited >= auto_advance_dwell;
}

template <module::GameModule M>
void Session<M>::end_auto_advance_press() {
  // The port is set back to player_buttons_ only if a press was on, so calling this with none
  // leaves the buttons alone; the count is cleared either way.
  if (std::exchange(auto_advance_pressing, false)) {
    runtime_.services().pads.ports[0].buttons = player_buttons_;
  }
  auto_advance_waited = 0;
}

}  // namespace qel_core::control
