#pragma once

// The input log: what a player or script fed into a session from a starting vertical blank (pad
// changes of both ports and the controls that change options, pace and the game's course), with
// the timeline jumps a replay cannot reproduce. Its JSON form, its readers and the time-order
// check that makes a log replayable.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/json/json.h"

namespace qel_core::control {

enum class RestoreKind : std::uint8_t { StateLoad, RewindStep };

// A jump of the timeline while recording: the vblank counter just before and just after it.
struct Restore {
  std::uint64_t from_vblank = 0;
  std::uint64_t to_vblank = 0;
  RestoreKind kind = RestoreKind::StateLoad;
  bool operator==(const Restore&) const = default;
};

// "state_load" or "rewind_step", the JSON name.
std::string_view kind_name(RestoreKind kind);
// "a state load" or "a rewind step", as messages tell it.
std::string_view kind_phrase(RestoreKind kind);

// {"from_vblank", "kind", "to_vblank"}.
json::Value restore_json(const Restore& restore);
// The object (other members ignored) or the array [kind, from_vblank, to_vblank].
json::Result<Restore> read_restore(json::Node node);

struct InputLog {
  struct Change {
    std::uint64_t vblank = 0;
    std::uint32_t port = 0;
    std::uint16_t buttons = 0;
    bool operator==(const Change&) const = default;
  };
  struct Control {
    std::uint64_t vblank = 0;
    json::Value command;
    bool operator==(const Control& other) const {
      return vblank == other.vblank && json::equal(command, other.command);
    }
  };

  std::uint64_t start_vblank = 0;
  std::vector<Change> changes;
  std::vector<Control> controls;
  std::uint64_t end_vblank = 0;  // the start while recording
  std::vector<Restore> restores;

  // {"changes": [[vblank, port, buttons]], "controls": [[vblank, command]], "end_vblank",
  // "restores", "start_vblank"}.
  json::Value to_json() const;
  bool operator==(const InputLog&) const = default;
};

// A log in its JSON form, every member required.
json::Result<InputLog> read_input_log(json::Node node);

// Where vblanks stop rising: the index of the first one below its predecessor (the start before
// the first), the value and that predecessor; the index is the count when it is the end.
struct Backwards {
  std::size_t index = 0;
  std::uint64_t value = 0;
  std::uint64_t previous = 0;
  bool operator==(const Backwards&) const = default;
};
std::optional<Backwards> goes_back(std::uint64_t start, std::span<const std::uint64_t> vblanks,
                                   std::optional<std::uint64_t> end);

}  // namespace qel_core::control
