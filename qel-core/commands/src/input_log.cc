// The input log's JSON form, its readers and the time-order check that makes a log replayable.
#include "qel_core/commands/input_log.h"

#include <array>

namespace qel_core::control {

namespace {

// Indexed by the numeric value of RestoreKind in kind_name and also given to the reader as the
// choices, so the order must follow the enumeration and the spellings are part of the log's
// format.
constexpr std::array<std::string_view, 2> kKindNames{"state_load", "rewind_step"};
constexpr std::size_t kRestoreMembers = 3;

// The target's own type selects the integer width that is read, and the target is written only on
// success.
template <class T>
json::Status read_into(json::Node node, T& target) {
  auto read = json::read_integer<T>(node);
  if (!read) return std::unexpected(std::move(read.error()));
  target = *read;
  return {};
}

// A change is an array in the order vblank, port, buttons, so [120, 0, 16] sets buttons 16 on port
// 0 at vblank 120. InputLog::to_json writes the same order; change both together.
json::Status read_change(json::Node node, InputLog::Change& change) {
  return json::read_tuple(node, 3, [&](std::size_t k, json::Node element) -> json::Status {
    if (k == 0) return read_into(element, change.vblank);
    if (k == 1) return read_into(element, change.port);
    return read_into(element, change.buttons);
  });
}

json::Status read_control(json::Node node, InputLog::Control& control) {
  return json::read_tuple(node, 2, [&](std::size_t k, json::Node element) -> json::Status {
    if (k == 0) return read_into(element, control.vblank);
    // Only the command's outer shape is checked here: an object is kept as it is, with its
    // contents unread.
    if (!element.is_object()) return std::unexpected(json::invalid_type(element, "a map"));
    control.command = element.value();
    return {};
  });
}

// A field holding a list whose elements are read by `read` into a vector.
template <class T, class Read>
json::Field list_field(std::string_view key, std::vector<T>& target, Read read) {
  // The field's reader holds a reference to the target, so the vector must stay alive and in place
  // until the record has been read. The element reader is captured by value because the parameter
  // ends with this call.
  return {key,
          [&target, read](json::Node node) -> json::Status {
            target.clear();
            return json::read_sequence(node, [&](json::Node element) -> json::Status {
              // Each element is added empty and filled in place, so a failure leaves a partly read
              // one at the end; read_input_log drops the whole log in that case.
              target.emplace_back();
              return read(element, target.back());
            });
          },
          true};
}

// Sets the flag on a finished field, for the choice field in read_restore, which is built without
// one.
json::Field required(json::Field field) {
  field.required = true;
  return field;
}

}  // namespace

std::string_view kind_name(RestoreKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string_view kind_phrase(RestoreKind kind) {
  return kind == RestoreKind::StateLoad ? "a state load" : "a rewind step";
}

json::Value restore_json(const Restore& restore) {
  return {{"from_vblank", restore.from_vblank},
          {"kind", kind_name(restore.kind)},
          {"to_vblank", restore.to_vblank}};
}

json::Result<Restore> read_restore(json::Node node) {
  // A short array is told with the members it lacks.
  if (node.is_array() && node.size() < kRestoreMembers) {
    return std::unexpected(
        json::invalid_length(node, node.size(), "3 elements: kind, from_vblank, to_vblank"));
  }
  Restore restore;
  const json::Status read =
      json::read_record(node, "Restore",
                        {required(json::choice_field("kind", restore.kind, kKindNames)),
                         json::field("from_vblank", restore.from_vblank, true),
                         json::field("to_vblank", restore.to_vblank, true)},
                        json::UnknownKeys::Skip);
  if (!read) return std::unexpected(read.error());
  return restore;
}

json::Value InputLog::to_json() const {
  json::Value pads = json::Value::array();
  // Changes and controls are written as bare arrays without keys, so their element order is the
  // format; restores are written as objects with named members.
  for (const Change& c : changes) pads.push_back({c.vblank, c.port, c.buttons});
  json::Value commands = json::Value::array();
  for (const Control& c : controls) commands.push_back({c.vblank, c.command});
  json::Value jumps = json::Value::array();
  for (const Restore& r : restores) jumps.push_back(restore_json(r));
  return {{"changes", std::move(pads)},
          {"controls", std::move(commands)},
          {"end_vblank", end_vblank},
          {"restores", std::move(jumps)},
          {"start_vblank", start_vblank}};
}

// Checks shape and types only. A log whose vblanks run backwards still reads without error;
// goes_back is the separate check for that.
json::Result<InputLog> read_input_log(json::Node node) {
  InputLog log;
  // Adapts read_restore, which returns a value, to the fill-in-place form that list_field expects.
  auto restore = [](json::Node element, Restore& into) -> json::Status {
    auto read = read_restore(element);
    if (!read) return std::unexpected(read.error());
    into = *read;
    return {};
  };
  const json::Status read = json::read_record(node, "InputLog",
                                              {json::field("start_vblank", log.start_vblank, true),
                                               list_field("changes", log.changes, read_change),
                                               list_field("controls", log.controls, read_control),
                                               json::field("end_vblank", log.end_vblank, true),
                                               list_field("restores", log.restores, restore)},
                                              json::UnknownKeys::Skip);
  if (!read) return std::unexpected(read.error());
  return log;
}

// Returns the first entry that is earlier than the one before it, or nothing if time never runs
// back. Equal vblanks are allowed. Start 10 with 12, 12, 11 gives index 2, value 11 and previous
// 12.
std::optional<Backwards> goes_back(std::uint64_t start, std::span<const std::uint64_t> vblanks,
                                   std::optional<std::uint64_t> end) {
  std::uint64_t previous = start;
  for (std::size_t i = 0; i < vblanks.size(); i++) {
    if (vblanks[i] < previous) return Backwards{i, vblanks[i], previous};
    previous = vblanks[i];
  }
  // The end is compared with the last entry, or with start when the list is empty. An index equal
  // to the list's size therefore means that the end itself goes back.
  if (end && *end < previous) return Backwards{vblanks.size(), *end, previous};
  return std::nullopt;
}

}  // namespace qel_core::control
