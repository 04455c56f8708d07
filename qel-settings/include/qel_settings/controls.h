#pragma once

// The desktop program's own operations beside the game (`AppAction`), the requests that reach
// its operations layer (`AppRequest`), and the keyboard and gamepad chords a player binds to
// each action (`AppBinding`, kept by the settings as `app_bindings`).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qel_core/debug/request.h"
#include "qel_settings/form.h"

namespace qel_settings::controls {

// Every action once, in this order, which orders the map of bindings, the matching and a frame's
// requests. The enum and its names are both made from this list, so an action cannot go unnamed.
// A new shortcut also wants its default chord (`kDefaultChords` in src/controls.cc, if it has
// one), its handling in the operations layer (qel-host/src/operations.cc, or operations_pickers.cc
// for one that opens a file picker) and its label in the panel's list
// (qel-ui/src/bridge/binding_lists.cc).
#define QEL_APP_ACTIONS(X)                                                               \
  X(SaveState)                                                                           \
  X(LoadState)                                                                           \
  X(Rewind) /* a hold: matched as one and requested as Rewind(true) and Rewind(false) */ \
  X(ToggleRewind)                                                                        \
  X(ToggleFastForward)                                                                   \
  X(ToggleTriggerInversion)                                                              \
  X(IncreaseFastForwardRate)                                                             \
  X(DecreaseFastForwardRate)                                                             \
  X(IncreaseRewindInterval)                                                              \
  X(DecreaseRewindInterval)                                                              \
  X(IncreaseRewindHistory)                                                               \
  X(DecreaseRewindHistory)                                                               \
  X(ExportState)                                                                         \
  X(ImportState)                                                                         \
  X(ExportCard1)                                                                         \
  X(ImportCard1)                                                                         \
  X(ExportCard2)                                                                         \
  X(ImportCard2)                                                                         \
  X(ExportSettings)                                                                      \
  X(ImportSettings)                                                                      \
  X(RetryStorage)                                                                        \
  X(RequestPersistence)                                                                  \
  X(ImportBios)                                                                          \
  X(ToggleFps)                                                                           \
  X(TogglePauseOnFocusLoss)                                                              \
  X(ToggleAutoAdvance)                                                                   \
  X(Reset)                                                                               \
  X(Recenter)                                                                            \
  X(ToggleFirstPerson)

enum class AppAction : std::uint8_t {
#define QEL_APP_ACTION_ENUMERATOR(action) action,
  QEL_APP_ACTIONS(QEL_APP_ACTION_ENUMERATOR)
#undef QEL_APP_ACTION_ENUMERATOR
};

inline constexpr std::array kAppActionNames{
#define QEL_APP_ACTION_NAME(action) std::string_view{#action},
    QEL_APP_ACTIONS(QEL_APP_ACTION_NAME)
#undef QEL_APP_ACTION_NAME
};
#undef QEL_APP_ACTIONS

// The chord matcher keeps one bit per action in a 32-bit word.
static_assert(kAppActionNames.size() <= 32);

constexpr std::span<const std::string_view> names(AppAction) { return kAppActionNames; }

// One request to the operations layer. The shortcut's rewind hold and the panel's stay apart all
// the way there.
struct AppRequest {
  struct Debug {
    qel_core::debug::Request request;
    bool operator==(const Debug&) const = default;
  };
  struct Action {
    AppAction action;
    bool operator==(const Action&) const = default;
  };
  struct Rewind {
    bool held;
    bool operator==(const Rewind&) const = default;
  };
  struct UiRewind {
    bool held;
    bool operator==(const UiRewind&) const = default;
  };

  std::variant<Debug, Action, Rewind, UiRewind> value;
  bool operator==(const AppRequest&) const = default;
};

// A one-member object naming the variant: {"Action": "SaveState"}, {"Rewind": true},
// {"Debug": {"tool": …}}. Every variant carries a value, so a bare name is refused; the rewind
// variants take a boolean only.
json::Result<AppRequest> read_request(json::Node node);
json::OrderedValue request_json(const AppRequest& request);
// As the operation log line shows it: Action(SaveState), Rewind(true), Debug(Field { … }).
std::string request_text(const AppRequest& request);

// The gamepad buttons a chord may name, by their bit in a 16-bit button mask.
inline constexpr std::array<std::string_view, 16> kGamepadButtonNames{
    "South", "East",  "West", "North", "L1", "R1",   "LT",   "RT",
    "Back",  "Start", "L3",   "R3",    "Up", "Down", "Left", "Right"};
inline constexpr std::uint16_t kBack = 0x100;
inline constexpr std::uint16_t kStart = 0x200;
inline constexpr std::uint16_t kLeftTrigger = 0x40;
inline constexpr std::uint16_t kRightTrigger = 0x80;

// The bit of a gamepad button name; none for any other name (compared byte for byte). The
// matcher asks this for the names of every chord each frame: the length and a letter or two pick
// the only candidate, and one comparison settles it.
constexpr std::optional<std::uint16_t> gamepad_bit(std::string_view name) {
  std::size_t k = 0;
  switch (name.size()) {
    case 2:
      k = name[0] == 'U' ? 12 : name[1] == '1' ? 4 : name[1] == 'T' ? 6 : 10;
      if (name[0] == 'R') k++;
      break;
    case 4:
      k = name[0] == 'E' ? 1 : name[0] == 'W' ? 2 : name[0] == 'B' ? 8 : name[0] == 'D' ? 13 : 14;
      break;
    case 5:
      k = name[0] == 'N' ? 3 : name[0] == 'R' ? 15 : name[1] == 't' ? 9 : 0;
      break;
    default:
      return std::nullopt;
  }
  // The sizes agree: comparing the letters in a loop saves a library call.
  for (std::size_t c = 0; c < name.size(); c++) {
    if (kGamepadButtonNames[k][c] != name[c]) return std::nullopt;
  }
  return static_cast<std::uint16_t>(1u << k);
}

// The chords bound to one action: keyboard inputs (KeyboardEvent.code names) and gamepad
// buttons, held all together. An empty list leaves that side unbound.
struct AppBinding {
  std::vector<std::string> keyboard;
  std::vector<std::string> gamepad;

  // Each text split at every "+", each piece trimmed of white space, empty pieces dropped; it
  // checks no name.
  static AppBinding parse(std::string_view keyboard, std::string_view gamepad);
  // At most four distinct inputs a side, then known names: the first broken rule's message.
  Check validate() const;

  bool operator==(const AppBinding&) const = default;
  static constexpr auto form() {
    return record_form("AppBinding", json::UnknownKeys::Refuse,
                       required_member("keyboard", &AppBinding::keyboard),
                       required_member("gamepad", &AppBinding::gamepad));
  }
};

// The settings' `app_bindings`: an action without an entry is unbound.
using AppBindings = std::map<AppAction, AppBinding>;

// The seven default chords.
AppBindings defaults();

// Whether two input lists are the same chord: both non-empty, as long as each other, and every
// input of the first in the second (so in any order).
bool same_chord(std::span<const std::string> a, std::span<const std::string> b);

// Puts the chord on the action (on the gamepad side when it names only gamepad buttons, else on
// the keyboard side), taking it from every other action that had it there, and validates the
// action's binding. The bindings stay changed when that fails: change a copy.
Check bind_chord(AppBindings& bindings, AppAction action, std::span<const std::string> chord);

}  // namespace qel_settings::controls
