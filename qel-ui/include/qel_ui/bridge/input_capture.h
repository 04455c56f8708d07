#pragma once

// A binding capture: the panel starts one for a row of a binding table (`listen`); the host's
// key events and the pad polls feed it, and the finished inputs become one setting change
// (`bind_listened`), with a note when the input leaves other rows.
//
// the keyboard and pad sides of a binding capture and `bind_listened` with its
// notes.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_ui/bridge/settings_cell.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bridge {

inline constexpr std::size_t kMostChordInputs = 4;

// The keyboard side of a capture.
struct KeyCapture {
  std::vector<std::string> keys;   // recognised keys in press order, no repeats, at most four
  std::int32_t list = 0, row = 0;  // the capture the keys belong to
  std::set<std::string, std::less<>> held;  // every key pressed and not yet let go
};

// The pad side of a capture.
struct Capture {
  std::vector<int> inputs;  // pad input numbers in press order
  std::int32_t list = 0, row = 0;
  bool ready = false;  // set by a poll with nothing held; only then are inputs collected
};

// Both sides, as one bridge keeps them.
struct CaptureState {
  KeyCapture keys;
  std::optional<Capture> pad;
  bool pad_held = false;  // a pad input is held during a pad capture
};

// A host key event (its KeyboardEvent code name, empty when it has none): true when the
// capture takes it, which is every event while a capture runs and the release of a key
// pressed during one.
bool listen_key(CaptureState& state, panel::SettingsPanel& panel, const SettingsCell& settings,
                std::string_view key, bool pressed);

struct PadStep {
  bool captured = false;  // the poll belonged to the capture: the pad does not navigate
  bool started = false;   // it began a new pad capture
};
// One pad poll while a capture may run, with the poll's pad input mask and the previous one.
PadStep pad_capture_step(CaptureState& state, panel::SettingsPanel& panel,
                         const SettingsCell& settings, std::uint32_t mask, std::uint32_t previous);
// Ends the pad side's capture with what it collected.
void finish_capture(CaptureState& state, panel::SettingsPanel& panel, const SettingsCell& settings);

// Ends the capture and binds the inputs to the row of the list (a game input on the game
// controls list, a chord on the shortcuts list). A refusal shows in the error bar; a binding
// that takes the input from other rows names them in `binding_note`.
void bind_listened(panel::SettingsPanel& panel, const SettingsCell& settings, int list, int row,
                   std::span<const std::string> inputs);

}  // namespace qel_ui::bridge
