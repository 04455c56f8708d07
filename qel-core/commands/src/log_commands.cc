// The recording, replay and schedule commands: the checks a log and a schedule pass before
// anything changes, and their handlers.
#include "qel_core/commands/log_commands.h"

#include <algorithm>
#include <limits>

#include "qel_core/commands/door.h"
#include "qel_core/commands/option_commands.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/debug/request.h"
#include "qel_core/runtime/clock.h"

namespace qel_core::control {

namespace {

// The refusal that most checks share. control_refusal also gives it for a command that has no cmd
// or one not in kControls, so the text doesn't tell an unknown control from a malformed one.
const std::string kOnlyControls =
    "recorded controls contain only explicit reset, fast-forward, focus-pause, actor-view, "
    "attack-page, sound-mode, random-battles, half-encounters, card-presence, text-speed, "
    "movie-skip, auto-advance, fast-disc, assist, debug and music-clock inputs";

// Exclusive upper bound of the port in a change, so 0 and 1 pass and 2 is refused.
constexpr std::uint64_t kPorts = 2;

// A control's check: none when it passes, else the refusal (most give the one for all).
using Check = std::optional<std::string> (*)(const json::Value& command);

// Turns a test into a Check result. The sense is inverted from a boolean: an empty optional means
// the control passed, and a string means it was refused.
std::optional<std::string> pass_if(bool passes) {
  if (passes) return std::nullopt;
  return kOnlyControls;
}

// Tests that the key holds a boolean, not that the boolean is true: enabled set to false passes
// just as true does.
bool flag(const json::Value& c, std::string_view key) {
  return json::boolean_argument(c, key).has_value();
}

// The limit itself is allowed. A missing key or a value that doesn't read as an integer fails in
// the same way as one that is too large.
bool at_most(const json::Value& c, std::string_view key, std::uint64_t most) {
  const auto value = json::integer_argument(c, key);
  return value && *value <= most;
}

// For controls whose name is enough: whatever else the command carries is neither read nor
// refused.
std::optional<std::string> any(const json::Value&) { return std::nullopt; }
std::optional<std::string> enabled(const json::Value& c) { return pass_if(flag(c, "enabled")); }

// The recorded request as the debug command reads it, and a request that may run.
std::optional<std::string> debug_request(const json::Value& c) {
  // The three failures keep their own messages: no request, one that can't be read, and one that
  // reads but doesn't validate. The reading has to succeed first because validate is called on its
  // result.
  const json::Value* request = json::member(c, "request");
  if (!request) return "debug needs request";
  const auto read = debug::read_request(json::Document::of(*request).root());
  if (!read) return read.error().message();
  if (auto valid = read->validate(); !valid) return valid.error();
  return std::nullopt;
}

// Goes through the same rate_argument as the live fast_forward_configure command, so both read a
// rate alike. The rate's own validate then decides, and its answer, a message or nothing, is
// returned as it is.
std::optional<std::string> rate(const json::Value& c) {
  const auto read = rate_argument(c, "control rate");
  if (!read) return read.error();
  return read->validate();
}

// The key has to be present here even when it stands for no pace, in which case its value is null.
// The live command is looser: pace_argument takes a missing key and a null as the same thing.
std::optional<std::string> pace(const json::Value& c) {
  const json::Value* value = json::member(c, "pace");
  if (!value) return kOnlyControls;
  const auto n = json::integer_value(*value);
  // Null passes before n is looked at. For a number both ends are allowed, 1 and clock::kMaxSpeed,
  // so 0 is refused and can't be used to mean no pace.
  return pass_if(value->is_null() || (n && *n >= 1 && *n <= clock::kMaxSpeed));
}

// One row of kControls: a command name and the check for its arguments. control_refusal calls
// check without testing it, so each row needs a function.
struct Allowed {
  std::string_view cmd;
  Check check;
};

// What a recorded log may hold besides button changes. The array's size must equal the number of
// rows: a larger size would leave rows with an empty name and a null check, and a control whose
// cmd is an empty string would then match one and call the null. Names are compared exactly and
// searched from the top, so the order of rows affects nothing but the search.
const std::array<Allowed, 22> kControls{{
    {"reset", any},
    {"debug", debug_request},
    {"voices", [](const json::Value& c) { return pass_if(voices_of(c).has_value()); }},
    {"assist", [](const json::Value& c) { return pass_if(json::member(c, "intent") != nullptr); }},
    {"language", [](const json::Value& c) { return pass_if(language_of(c).has_value()); }},
    {"fast_disc", enabled},
    {"movie_skip", enabled},
    {"fast_forward", enabled},
    {"half_encounters", enabled},
    {"actor_view",
     [](const json::Value& c) { return pass_if(json::u32_argument(c, "view").has_value()); }},
    {"text_speed", [](const json::Value& c) { return pass_if(at_most(c, "glyphs", kMostGlyphs)); }},
    {"sound_mode",
     [](const json::Value& c) {
       // Both keys are required in a log, while the live sound_mode command reads a missing taken
       // as false.
       return pass_if(at_most(c, "mode", kMostSoundMode) && flag(c, "taken"));
     }},
    {"focus_pause", [](const json::Value& c) { return pass_if(flag(c, "requested")); }},
    {"attack_page", [](const json::Value& c) { return pass_if(flag(c, "kept")); }},
    {"assist_stop", any},
    {"card_present", [](const json::Value& c) { return pass_if(card_presence(c).has_value()); }},
    {"auto_advance", [](const json::Value& c) { return pass_if(at_most(c, "dwell", kMostDwell)); }},
    {"music_advance",
     [](const json::Value& c) { return pass_if(at_most(c, "cycles", kMusicAdvanceLimit)); }},
    {"shop_quantity",
     [](const json::Value& c) { return pass_if(json::string_argument(c, "op").has_value()); }},
    {"random_battles",
     [](const json::Value& c) { return pass_if(random_battle_maps(c).has_value()); }},
    {"fast_forward_pace", pace},
    {"fast_forward_configure", rate},
}};

// Commands that schedule_entries accepts, which is a wider set than kControls: it adds direct
// input and setup such as pad, press, scenario and write_memory. The two lists are kept
// separately, and focus_pause is a recorded control that isn't here, so a new command has to be
// considered for each. As in kControls, the size must match the number of names, or an empty name
// would count as schedulable.
constexpr std::array<std::string_view, 31> kSchedulable{"pad",
                                                        "act",
                                                        "hold",
                                                        "press",
                                                        "debug",
                                                        "reset",
                                                        "write",
                                                        "assist",
                                                        "voices",
                                                        "scenario",
                                                        "language",
                                                        "boot_mode",
                                                        "fast_disc",
                                                        "actor_view",
                                                        "sound_mode",
                                                        "text_speed",
                                                        "movie_skip",
                                                        "assist_stop",
                                                        "connect_pad",
                                                        "enter_field",
                                                        "attack_page",
                                                        "write_memory",
                                                        "fast_forward",
                                                        "card_present",
                                                        "auto_advance",
                                                        "shop_quantity",
                                                        "music_advance",
                                                        "random_battles",
                                                        "half_encounters",
                                                        "fast_forward_pace",
                                                        "fast_forward_configure"};

// A logged vblank on the session's clock; it never wraps round.
std::uint64_t replayed_at(std::uint64_t now, std::uint64_t vblank, std::uint64_t start) {
  // Entries from before the start land on now, which also keeps the unsigned subtraction below
  // from wrapping. With now 1000 and start 200, vblank 260 becomes 1060 and vblank 150 becomes
  // 1000.
  if (vblank < start) return now;
  const std::uint64_t offset = vblank - start;
  // Compares with the room left above now instead of adding first, since the sum itself could wrap
  // to a small number and put a late entry at the beginning. An offset that doesn't fit becomes
  // the largest vblank.
  if (offset > std::numeric_limits<std::uint64_t>::max() - now) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return now + offset;
}

// Empty when cmd is missing or isn't a string. The result is a view, not a copy, so the command
// has to outlive it.
std::optional<std::string_view> cmd_of(const json::Value& command) {
  return json::string_argument(command, "cmd");
}

// Passes a null pointer through, and gives null for a value of another kind, so it can wrap
// json::member directly. Callers therefore can't tell a missing key from one that isn't an array,
// unless they look the member up themselves as replay_plan does for controls.
const json::Value::array_t* array_of(const json::Value* value) {
  return value ? value->get_ptr<const json::Value::array_t*>() : nullptr;
}

// The changes with their vblanks as given.
std::optional<std::string> read_changes(const json::Value::array_t& list, std::uint64_t now,
                                        std::uint64_t start, ReplayPlan& plan,
                                        std::vector<std::uint64_t>& given) {
  // In the order of the elements, because the index of the element that fails to read picks the
  // name returned as the refusal: for [120, 0] the third is missing and the message is "buttons".
  static constexpr std::array<std::string_view, 3> kElements{"vblank", "port", "buttons"};
  for (const json::Value& element : list) {
    const auto* change = element.get_ptr<const json::Value::array_t*>();
    if (!change) return "changes are [vblank, port, buttons]";
    std::array<std::uint64_t, 3> values{};
    for (std::size_t k = 0; k < values.size(); k++) {
      // The size is tested before the element is read, so a short change gives an empty value here
      // and is refused below, not read past its end. Elements after the third are ignored.
      const auto value = k < change->size() ? json::integer_value((*change)[k]) : std::nullopt;
      if (!value) return std::string(kElements[k]);
      values[k] = *value;
    }
    // Checked on the full 64-bit number, before the cast to 32 bits could turn a huge port into a
    // small one.
    if (values[1] >= kPorts) return "port is 0 or 1";
    plan.changes.push_back({replayed_at(now, values[0], start),
                            static_cast<std::uint32_t>(values[1]),
                            static_cast<std::uint16_t>(values[2])});
    // The logged vblank is kept beside the mapped one because time_order has to judge the log's
    // own numbers. replayed_at moves anything before the start up to now, which would hide a step
    // back.
    given.push_back(values[0]);
  }
  return std::nullopt;
}

// Works as read_changes does, but a control must have exactly two elements. A refusal can leave
// plan and given partly filled, which does no harm because replay_plan drops both when it returns
// the message.
std::optional<std::string> read_controls(const json::Value::array_t& list, std::uint64_t now,
                                         std::uint64_t start, ReplayPlan& plan,
                                         std::vector<std::uint64_t>& given) {
  for (const json::Value& element : list) {
    const auto* control = element.get_ptr<const json::Value::array_t*>();
    if (!control || control->size() != 2) return "controls are [vblank, command]";
    const auto vblank = json::integer_value((*control)[0]);
    if (!vblank) return "control vblank";
    // Each control is checked while the plan is being built, so one bad entry late in the log
    // refuses the whole replay before its first control has run.
    if (auto refused = control_refusal((*control)[1])) return refused;
    plan.controls.push_back({replayed_at(now, *vblank, start), (*control)[1]});
    given.push_back(*vblank);
  }
  return std::nullopt;
}

// Checks one list against the log's start and end, and turns the step back that goes_back reports
// into a message. Changes and controls are checked apart, so neither has to be in order with the
// other.
std::optional<std::string> time_order(std::string_view list, std::uint64_t start,
                                      const std::vector<std::uint64_t>& given,
                                      std::optional<std::uint64_t> end) {
  const auto back = goes_back(start, given, end);
  if (!back) return std::nullopt;
  // An index equal to the size of the list stands for the log's end, not an entry. With three
  // entries, index 2 names "entry 2", counted from zero, and index 3 says that the end comes too
  // early.
  const std::string what = back->index < given.size()
                               ? std::string(list) + " entry " + std::to_string(back->index)
                               : "end after its " + std::string(list);
  return "the log goes back in time at its " + what + ": vblank " + std::to_string(back->value) +
         " after vblank " + std::to_string(back->previous) +
         ". It spans a restore (a state load or a rewind step), which a replay cannot reproduce";
}

// A missing, empty or non-array restores gives no refusal. Any other list refuses the replay
// whatever it holds: the first restore is read only to describe it, and if it can't be read, that
// error becomes the refusal.
std::optional<std::string> restores_refusal(const json::Value& command) {
  const auto* restores = array_of(json::member(command, "restores"));
  if (!restores || restores->empty()) return std::nullopt;
  const json::Document document = json::Document::of(restores->front());
  const auto first = read_restore(document.root());
  if (!first) return "restores: " + first.error().message();
  return "the log spans " + std::to_string(restores->size()) + " restore(s), the first " +
         std::string(kind_phrase(first->kind)) + " at vblank " +
         std::to_string(first->from_vblank) + " to vblank " + std::to_string(first->to_vblank) +
         ", which a replay cannot reproduce";
}

}  // namespace

// Opens the log with a full picture of the input at now: the buttons of both ports and the three
// fast-forward settings. Later entries need only hold what changes. Start and end are both now, so
// a log that has just been opened has no length.
InputLog started_log(std::uint64_t now, std::array<std::uint16_t, 2> buttons,
                     time::FastForwardRate rate, bool fast_forward,
                     std::optional<std::uint32_t> pace) {
  InputLog log;
  log.start_vblank = now;
  log.end_vblank = now;
  log.changes = {{now, 0, buttons[0]}, {now, 1, buttons[1]}};
  // These must stay in a form that control_refusal accepts, or a recorded log couldn't be
  // replayed: enabled is written out, not left to toggle, and a missing pace is written as null
  // instead of dropping the key.
  log.controls = {
      {now, {{"cmd", "fast_forward_configure"}, {"rate", rate.to_json()}}},
      {now, {{"cmd", "fast_forward"}, {"enabled", fast_forward}}},
      {now, {{"cmd", "fast_forward_pace"}, {"pace", pace ? json::Value(*pace) : json::Value()}}},
  };
  return log;
}

// Used on each control of a replay. An empty result means that the control may be replayed, and a
// string is the reason it may not.
std::optional<std::string> control_refusal(const json::Value& command) {
  const auto cmd = cmd_of(command);
  // The test of cmd comes first in the comparison, so a command without one matches no row and
  // falls through to the general refusal.
  const auto* allowed = std::find_if(kControls.begin(), kControls.end(),
                                     [&](const Allowed& a) { return cmd && a.cmd == *cmd; });
  if (allowed == kControls.end()) return kOnlyControls;
  return allowed->check(command);
}

// Reads and checks the whole log without touching the session, and returns either a complete plan
// or the first refusal. The order is changes, controls, time order, then restores, so a malformed
// entry is reported ahead of a log that goes back in time.
std::expected<ReplayPlan, std::string> replay_plan(const json::Value& command, std::uint64_t now) {
  const auto* changes = array_of(json::member(command, "changes"));
  if (!changes) return std::unexpected(std::string("replay needs changes"));
  // Without a readable start_vblank the logged vblanks count from zero, so vblank 60 with now 1000
  // is replayed at 1060.
  const std::uint64_t start = json::integer_argument(command, "start_vblank").value_or(0);
  ReplayPlan plan;
  std::vector<std::uint64_t> change_vblanks;
  if (auto refused = read_changes(*changes, now, start, plan, change_vblanks)) {
    return std::unexpected(std::move(*refused));
  }
  std::vector<std::uint64_t> control_vblanks;
  // Controls may be left out, unlike changes, but a value that is present has to be an array.
  // That's why the member is looked up before array_of, which would blur the two cases.
  if (const json::Value* controls = json::member(command, "controls")) {
    const auto* list = array_of(controls);
    if (!list) return std::unexpected(std::string("controls are [vblank, command]"));
    if (auto refused = read_controls(*list, now, start, plan, control_vblanks)) {
      return std::unexpected(std::move(*refused));
    }
  }
  const auto end = json::integer_argument(command, "end_vblank");
  // All three checks run before the loop starts, and the order in the list decides which refusal
  // is given when several fail. The loop variable is a copy, since the elements of a braced list
  // are const and couldn't be moved from.
  for (auto refused :
       {time_order("changes", start, change_vblanks, end),
        time_order("controls", start, control_vblanks, end), restores_refusal(command)}) {
    if (refused) return std::unexpected(std::move(*refused));
  }
  // In time order as logged, both lists are already in replay order: the mapping keeps order.
  if (end) plan.end = replayed_at(now, *end, start);
  return plan;
}

// All or nothing: one bad entry refuses the list, and no entry reaches the session. Only the
// shape, the name and the frame are checked here, not the command's arguments. Entries keep the
// order given and aren't sorted by frame.
std::expected<std::vector<ScheduledCommand>, std::string> schedule_entries(
    const json::Value& command, std::uint64_t frames) {
  const auto* list = array_of(json::member(command, "commands"));
  if (!list) return std::unexpected(std::string("schedule needs commands"));
  std::vector<ScheduledCommand> entries;
  for (const json::Value& element : *list) {
    const auto* entry = element.get_ptr<const json::Value::array_t*>();
    if (!entry || entry->size() != 2) {
      return std::unexpected(std::string("commands are [frame, command]"));
    }
    const auto cmd = cmd_of((*entry)[1]);
    if (!cmd) return std::unexpected(std::string("scheduled command needs cmd"));
    if (!schedulable(*cmd)) {
      return std::unexpected(std::string(*cmd) +
                             " cannot be scheduled; session logs contain only game input, setup "
                             "and pacing");
    }
    const auto frame = json::integer_value((*entry)[0]);
    if (!frame) return std::unexpected(std::string("a command's frame is a number"));
    // The current frame is still accepted: with frames at 500, an entry for 499 is refused and one
    // for 500 is kept.
    if (*frame < frames) {
      return std::unexpected("frame " + std::to_string(*frame) + " has passed");
    }
    entries.push_back({*frame, (*entry)[1]});
  }
  return entries;
}

bool schedulable(std::string_view name) {
  return std::find(kSchedulable.begin(), kSchedulable.end(), name) != kSchedulable.end();
}

std::string scheduled_failure(std::uint64_t frame, const json::Value& error) {
  return "scheduled command at frame " + std::to_string(frame) +
         " failed: " + json::write_compact(error);
}

// --- The handlers ------------------------------------------------------------------------------

Reply record_command(SessionDoor& session, const json::Value&) {
  session.start_recording();
  return session.status();
}

Reply stop_recording_command(SessionDoor& session, const json::Value&) {
  std::optional<InputLog> log = session.stop_recording();
  if (!log) return std::unexpected(std::string("not recording"));
  return log->to_json();
}

Reply replay_command(SessionDoor& session, const json::Value& command) {
  // A replay is placed on the vblank clock, whereas schedule_command counts in session frames, so
  // the two numbers aren't interchangeable. The plan is complete before start_replay is called,
  // and a malformed log therefore leaves the session as it was.
  auto plan = replay_plan(command, session.services().clock.vblanks);
  if (!plan) return std::unexpected(std::move(plan.error()));
  if (auto failed = session.start_replay(std::move(*plan))) {
    return std::unexpected(FrameResult::host_stop(std::move(*failed)).display());
  }
  return session.status();
}

Reply schedule_command(SessionDoor& session, const json::Value& command) {
  auto entries = schedule_entries(command, session.frames());
  if (!entries) return std::unexpected(std::move(entries.error()));
  return json::Value{{"scheduled", session.schedule(std::move(*entries))}};
}

}  // namespace qel_core::control
