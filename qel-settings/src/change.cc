// Setting changes: their JSON reader, their one-line text and their edits.
#include "qel_settings/change.h"

#include <type_traits>
#include <utility>

namespace qel_settings {

namespace {

using Alternatives = decltype(SettingChange::value);
using C = SettingChange;

// Finds the position of T among the alternatives by comparing it with each one. A type that is not
// among them would give 0, the same as the first, so use it only with alternatives.
template <class T>
constexpr std::size_t index_of = [] {
  std::size_t found = 0;
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    ((std::is_same_v<T, std::variant_alternative_t<K, Alternatives>> ? (found = K) : 0), ...);
  }
  (std::make_index_sequence<std::variant_size_v<Alternatives>>());
  return found;
}();

// A change of one value is placed by its own number.
template <class T, std::size_t K>
constexpr bool kPlaced = true;
// Matches the changes built on SetValue and compares the number they carry with their place in the
// variant. Other alternatives fall to the general template and pass.
template <std::size_t J, class V, std::size_t K>
constexpr bool kPlaced<SetValue<J, V>, K> = J == K;
// Names, shapes and readers are all looked up by position. A SetValue alternative out of its place
// would be read and printed under another's name, so the build stops instead.
static_assert([]<std::size_t... K>(std::index_sequence<K...>) {
  return (kPlaced<std::variant_alternative_t<K, Alternatives>, K> && ...);
}(std::make_index_sequence<std::variant_size_v<Alternatives>>()));

// A change without payload is an empty type; one with named members has a form; any other holds
// its payload in `value`.
template <class T>
constexpr bool kUnit = std::is_empty_v<T>;

template <class T>
constexpr std::string_view name_of = kSettingChangeNames[index_of<T>];

// One entry per alternative, in variant order. The flag tells read_variant() whether a payload
// belongs to the name, and read_alternative() relies on it when it dereferences the payload.
constexpr auto kShapes = []<std::size_t... K>(std::index_sequence<K...>) {
  return std::array<json::VariantShape, sizeof...(K)>{json::VariantShape{
      kSettingChangeNames[K], !kUnit<std::variant_alternative_t<K, Alternatives>>}...};
}
(std::make_index_sequence<std::variant_size_v<Alternatives>>());

// Builds one alternative from its payload in one of three ways: nothing to read, a record with
// named members, or a single value. text_of() splits the types the same way, so a new alternative
// must fit one of the three in both.
template <class T>
json::Result<SettingChange> read_alternative(std::optional<json::Node> payload) {
  if constexpr (kUnit<T>) {
    return SettingChange{T{}};
  } else if constexpr (Record<T>) {
    // Named members come as an object only, not as an array of their values.
    if (!payload->is_object()) {
      return std::unexpected(
          json::invalid_type(*payload, "struct variant SettingChange::" + std::string(name_of<T>)));
    }
    auto change = read<T>(*payload);
    if (!change) return std::unexpected(std::move(change.error()));
    return SettingChange{std::move(*change)};
  } else {
    // The type to read comes from the alternative's own `value` member, so a new change of this
    // kind needs no reader of its own.
    auto value = read<decltype(T::value)>(*payload);
    if (!value) return std::unexpected(std::move(value.error()));
    return SettingChange{T{std::move(*value)}};
  }
}

using Reader = json::Result<SettingChange> (*)(std::optional<json::Node>);
// Has the same order as kShapes, so the index found by read_variant() picks the matching reader.
constexpr auto kReaders = []<std::size_t... K>(std::index_sequence<K...>) {
  return std::array<Reader, sizeof...(K)>{
      &read_alternative<std::variant_alternative_t<K, Alternatives>>...};
}
(std::make_index_sequence<std::variant_size_v<Alternatives>>());

// Writes a unit as its bare name, a record through its form, and a single value wrapped in the
// change's name.
template <class T>
std::string text_of(const T& change) {
  if constexpr (kUnit<T>) {
    return std::string(name_of<T>);
  } else if constexpr (Record<T>) {
    return diagnostic(change);
  } else {
    return json::diagnostic::variant(name_of<T>, diagnostic(change.value));
  }
}

Check refuse(std::string message) { return std::unexpected(std::move(message)); }

bindings::BindingMap& game_set(Settings& settings, bindings::InputContext context) {
  return context == bindings::InputContext::Play ? settings.game_bindings.play
                                                 : settings.game_bindings.attack;
}

Check with_game_bindings(Settings& settings,
                         std::expected<bindings::GameBindings, std::string> edited) {
  // The error leaves before the assignment, so a failed edit keeps the old bindings.
  if (!edited) return refuse(std::move(edited.error()));
  settings.game_bindings = std::move(*edited);
  return {};
}

// --- The edits, one per variant --------------------------------------------------------------

template <class T>
Check set(T& member, const T& value) {
  // No range is tested here; that is left to Settings::validate() on the edited record. Both sides
  // have the same type, so nothing is narrowed on the way.
  member = value;
  return {};
}

Check edit(Settings& s, const C::Replace& c) {
  // Validated before the assignment, so a record that breaks a rule leaves the present one whole.
  if (auto valid = c.value.validate(); !valid) return valid;
  s = c.value;
  return {};
}
// Replaces the action's whole binding, keyboard and gamepad together. BindAppChord and
// UnbindAppChord are the edits for a single chord.
Check edit(Settings& s, const C::BindApp& c) {
  if (auto valid = c.binding.validate(); !valid) return valid;
  s.app_bindings.insert_or_assign(c.action, c.binding);
  return {};
}
Check edit(Settings& s, const C::FastForwardRate& c) { return set(s.fast_forward_rate, c.value); }
Check edit(Settings& s, const C::InvertTriggerChords& c) {
  return set(s.invert_trigger_chords, c.value);
}
Check edit(Settings& s, const C::MouseCamera& c) { return set(s.mouse_camera, c.value); }
Check edit(Settings& s, const C::MouseSensitivity& c) { return set(s.mouse_sensitivity, c.value); }
Check edit(Settings& s, const C::MouseDeadzone& c) { return set(s.mouse_deadzone, c.value); }
Check edit(Settings& s, const C::RunByDefault& c) { return set(s.run_by_default, c.value); }
Check edit(Settings& s, const C::HideIdleCursor& c) { return set(s.hide_idle_cursor, c.value); }
Check edit(Settings& s, const C::RewindEnabled& c) { return set(s.rewind_enabled, c.value); }
Check edit(Settings& s, const C::RewindIntervalSeconds& c) {
  return set(s.rewind_interval_seconds, c.value);
}
Check edit(Settings& s, const C::RewindHistorySeconds& c) {
  return set(s.rewind_history_seconds, c.value);
}
Check edit(Settings& s, const C::MasterVolume& c) {
  // The range must be tested before the cast, as a std::uint8_t would turn 300 into 44 and pass
  // for a valid volume.
  if (c.value < 0 || c.value > 100) return refuse("volume must be 0-100");
  s.master_volume = static_cast<std::uint8_t>(c.value);
  return {};
}
// The game's sound mode and binaural play exclude each other: picking a mode ends binaural play.
Check edit(Settings& s, const C::AudioOutput& c) {
  s.audio_output = c.value;
  s.binaural.enabled = false;
  return {};
}
// Leaves audio_output as it stands, so the chosen mode is still there when binaural play is turned
// off.
Check edit(Settings& s, const C::Binaural& c) { return set(s.binaural, c.value); }
Check edit(Settings& s, const C::Scale& c) { return set(s.presentation.scale, c.value); }
Check edit(Settings& s, const C::Filter& c) { return set(s.presentation.filter, c.value); }
Check edit(Settings& s, const C::ShowFps& c) { return set(s.presentation.show_fps, c.value); }
Check edit(Settings& s, const C::Fullscreen& c) { return set(s.presentation.fullscreen, c.value); }
Check edit(Settings& s, const C::Graphics& c) { return set(s.graphics, c.value); }
Check edit(Settings& s, const C::PauseOnFocusLoss& c) {
  return set(s.pause_on_focus_loss, c.value);
}
// Stores the binding as given and takes its inputs from no other action. A clash with another
// button is therefore found only by GameBindings::validate(), unlike BindGameInput, which clears
// the input elsewhere.
Check edit(Settings& s, const C::BindGame& c) {
  game_set(s, c.context).insert_or_assign(c.action, c.binding);
  return {};
}
Check edit(Settings& s, const C::BindGameInput& c) {
  return with_game_bindings(s, s.game_bindings.with_input(c.context, c.action, c.input));
}
Check edit(Settings& s, const C::UnbindGameInput& c) {
  // Removing an input that is not bound counts as success and changes nothing.
  return with_game_bindings(s, s.game_bindings.without_input(c.context, c.action, c.input));
}
Check edit(Settings& s, const C::BindAppChord& c) {
  return controls::bind_chord(s.app_bindings, c.action, c.chord);
}
// Clears the chord of one device and keeps the other. The entry stays in the map even when both
// are empty, and an action without an entry is not an error.
Check edit(Settings& s, const C::UnbindAppChord& c) {
  const auto entry = s.app_bindings.find(c.action);
  if (entry == s.app_bindings.end()) return {};
  (c.gamepad ? entry->second.gamepad : entry->second.keyboard).clear();
  return {};
}
// Resets the game bindings only; the application shortcuts in app_bindings stay.
Check edit(Settings& s, const C::ResetGameBindings&) {
  s.game_bindings = bindings::GameBindings::defaults();
  return {};
}
Check edit(Settings& s, const C::Assisted& c) { return set(s.assisted, c.value); }
Check edit(Settings& s, const C::RandomBattles& c) { return set(s.random_battles, c.value); }
Check edit(Settings& s, const C::EncounterRate& c) { return set(s.encounter_rate, c.value); }
Check edit(Settings& s, const C::TextSpeed& c) { return set(s.text_speed, c.value); }
Check edit(Settings& s, const C::AutoAdvance& c) { return set(s.auto_advance, c.value); }
Check edit(Settings& s, const C::MovieSkip& c) { return set(s.movie_skip, c.value); }
Check edit(Settings& s, const C::MovieSubtitles& c) { return set(s.movie_subtitles, c.value); }
Check edit(Settings& s, const C::FastDisc& c) { return set(s.fast_disc, c.value); }
Check edit(Settings& s, const C::Language& c) { return set(s.language, c.value); }
Check edit(Settings& s, const C::Voices& c) { return set(s.voices, c.value); }

}  // namespace

// The name list must have the order of the variant, because the alternative's index is the only
// link between them.
std::string_view SettingChange::name() const { return kSettingChangeNames[value.index()]; }

Check SettingChange::edit(Settings& candidate) const {
  // The qualified name is needed: inside this member function a plain `edit` would find
  // SettingChange::edit, which hides the overloads above. The visit then picks the overload by
  // type, so an alternative without one does not compile.
  return std::visit([&](const auto& change) { return qel_settings::edit(candidate, change); },
                    value);
}

// First settles which alternative is named and whether its payload fits the shape, then hands the
// payload to that alternative's reader. An error from either step is returned as it is.
json::Result<SettingChange> read_change(json::Node node) {
  const auto variant = json::read_variant(node, kShapes);
  if (!variant) return std::unexpected(variant.error());
  return kReaders[variant->index](variant->value);
}

std::string change_text(const SettingChange& change) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, change.value);
}

std::optional<AudioOutput> audio_output_from_game_mode(std::uint32_t mode) {
  // Compares before the cast, so a number past Wide gives nothing instead of a value outside the
  // enum. This needs Wide to stay the last enumerator and the numbers below it to have no gaps.
  if (mode > static_cast<std::uint32_t>(AudioOutput::Wide)) return std::nullopt;
  return static_cast<AudioOutput>(mode);
}

}  // namespace qel_settings
