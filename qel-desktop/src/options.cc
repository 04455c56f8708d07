// qel-desktop's command line read strictly into its options record: each option by its exact
// name, the first problem the one reported.
#include "qel_desktop/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "qel_assist/synthetic.h"
#include "qel_core/json/json.h"

namespace qel_desktop {
namespace {

using Done = std::expected<void, std::string>;
using Value = std::string_view;

// Converts to Done, the expected with nothing in it on success. Functions that return another
// expected type use std::unexpected directly.
Done fail(std::string text) { return std::unexpected(std::move(text)); }

// Cut at the first `mark`; none when it is absent.
std::optional<std::pair<std::string_view, std::string_view>> cut(std::string_view text,
                                                                 std::string_view mark) {
  // "600:a:b" cut at ":" gives "600" and "a:b": later marks stay in the second half, which is what
  // lets a path or an "@panel:" part hold a colon of its own.
  const std::size_t at = text.find(mark);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + mark.size())};
}

// Every entry of a list argument, empty ones too.
std::vector<std::string_view> entries(std::string_view text) {
  // The views point into the argument's text, so nothing is copied and the argument has to outlive
  // them.
  std::vector<std::string_view> out;
  for (;;) {
    // Without a comma `at` is npos, and substr(0, npos) takes the whole rest as the last entry.
    // "5,,7" gives "5", "" and "7"; an empty text gives one empty entry, which the callers then
    // refuse.
    const std::size_t at = text.find(',');
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

bool equal_folded(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
  // The casts matter as well: tolower is undefined for a negative char other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Appends in the order given, so repeating the option adds to its list. Entries read before a bad
// one stay in `into`, but scan() then returns the error and drops the whole record.
Done frames(std::string_view text, std::string_view option, std::vector<std::uint64_t>& into) {
  for (const std::string_view entry : entries(text)) {
    const auto frame = number(entry);
    if (!frame) return fail("bad " + std::string(option) + " frame " + qel_desktop::quoted(entry));
    into.push_back(*frame);
  }
  return {};
}

// Cuts at the first comma only, so "10,5,2" leaves "5,2" as the count and number() refuses it. The
// option's name is passed in because two options share this form.
std::expected<FramePair, std::string> frame_pair(std::string_view text, std::string_view option) {
  const auto halves = cut(text, ",");
  if (!halves) return std::unexpected(std::string(option) + " needs FRAME,COUNT");
  const auto frame = number(halves->first);
  const auto count = number(halves->second);
  if (!frame || !count) return std::unexpected("bad " + std::string(option));
  return FramePair{*frame, *count};
}

Done stick_entries(std::string_view text, std::vector<StickEntry>& into) {
  for (const std::string_view entry : entries(text)) {
    // One refusal for every way an entry can be wrong, quoting the whole entry rather than the
    // half that failed.
    const auto bad = [entry] {
      return fail("bad --xr-stick entry " + qel_desktop::quoted(entry) + " (FRAME:X/Y)");
    };
    const auto parts = cut(entry, ":");
    if (!parts) return bad();
    const auto axes = cut(parts->second, "/");
    if (!axes) return bad();
    const auto frame = number(parts->first);
    const auto x = coordinate(axes->first);
    const auto y = coordinate(axes->second);
    if (!frame || !x || !y) return bad();
    // Finite values beyond the stick's range are limited, not refused: "30:1.5/-2" is stored as
    // frame 30 with x 1 and y -1.
    into.push_back({*frame, std::clamp(*x, -1.0f, 1.0f), std::clamp(*y, -1.0f, 1.0f)});
  }
  // Sorts the whole list, including entries from an earlier use of the option. Being stable, it
  // keeps entries of the same frame in the order they were typed.
  std::stable_sort(into.begin(), into.end(),
                   [](const StickEntry& a, const StickEntry& b) { return a.frame < b.frame; });
  return {};
}

std::string button_list() {
  std::string names;
  for (const std::string_view name : kPadButtons) {
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return names;
}

// "120:none@panel:40/25" becomes frame 120, no buttons and panel point (40, 25). The first ":"
// ends the frame, so the one inside "@panel:" is still there for the second cut.
Done pad_entries(std::string_view text, std::vector<PadEntry>& into) {
  for (const std::string_view entry : entries(text)) {
    const auto parts = cut(entry, ":");
    if (!parts) return fail("--xr-pad needs FRAME:BUTTONS,...");
    PadEntry pad;
    std::string_view buttons = parts->second;
    if (const auto aimed = cut(parts->second, "@panel:")) {
      buttons = aimed->first;
      const auto axes = cut(aimed->second, "/");
      // A missing "/" leaves both coordinates empty, so it ends in the same refusal as a
      // coordinate that cannot be read.
      const auto x = axes ? coordinate(axes->first) : std::nullopt;
      const auto y = axes ? coordinate(axes->second) : std::nullopt;
      if (!x || !y)
        return fail("bad --xr-pad panel pixel " + qel_desktop::quoted(aimed->second) + " (X/Y)");
      pad.panel = std::pair{*x, *y};
    }
    // The lambda is called on the spot and the loop keeps its returned vector alive. The pieces
    // are views into the argument, split at "+" the way entries() splits at commas.
    for (std::string_view piece : [buttons] {
           std::vector<std::string_view> pieces;
           std::string_view rest = buttons;
           for (;;) {
             const std::size_t at = rest.find('+');
             pieces.push_back(rest.substr(0, at));
             if (at == std::string_view::npos) return pieces;
             rest.remove_prefix(at + 1);
           }
         }()) {
      // Sets no bit, which gives an entry a way to say that nothing is held from its frame's
      // record.
      if (piece == "none") continue;
      const auto* found = std::find(std::begin(kPadButtons), std::end(kPadButtons), piece);
      if (found == std::end(kPadButtons)) {
        return fail("unknown button " + std::string(piece) + " (buttons: " + button_list() + ")");
      }
      // A button's place in kPadButtons is its bit: the first name sets 1, the fourth sets 8.
      // Reordering that table changes the masks. A name given twice sets the same bit again and
      // changes nothing.
      pad.buttons |= static_cast<std::uint16_t>(1u << (found - std::begin(kPadButtons)));
    }
    // The frame is read after the buttons, so an entry with both wrong is reported for its button.
    const auto frame = number(parts->first);
    if (!frame) return fail("bad --xr-pad frame");
    pad.frame = *frame;
    into.push_back(pad);
  }
  std::stable_sort(into.begin(), into.end(),
                   [](const PadEntry& a, const PadEntry& b) { return a.frame < b.frame; });
  return {};
}

Done hands_entries(std::string_view text, std::vector<HandsEntry>& into) {
  for (const std::string_view entry : entries(text)) {
    const auto parts = cut(entry, ":");
    if (!parts) return fail("--xr-hands needs FRAME:GESTURE,...");
    // Only the name before "@" is looked up; without an "@" that is the whole text. The entry
    // stored below keeps the text in full, suffix included.
    const std::string_view name = parts->second.substr(0, parts->second.find('@'));
    if (!synthetic_gesture(name)) return fail("unknown gesture " + std::string(parts->second));
    const auto frame = number(parts->first);
    if (!frame) return fail("bad --xr-hands frame");
    into.push_back({*frame, std::string(parts->second)});
  }
  return {};
}

struct Option {
  std::string_view name;
  // The error of a missing value; empty for a flag.
  std::string_view needs;
  // Stores the value in the options or returns the error to report. A flag is called with an empty
  // value.
  std::function<Done(Options&, Value)> apply;
};

// Builds the setter for one field from a pointer to member, so the table can name the field
// directly. A repeated option replaces the earlier path.
std::function<Done(Options&, Value)> path(std::optional<Path> Options::*field) {
  return [field](Options& o, Value v) -> Done {
    o.*field = Path(std::string(v));
    return {};
  };
}

std::function<Done(Options&, Value)> flag(bool Options::*field) {
  return [field](Options& o, Value) -> Done {
    o.*field = true;
    return {};
  };
}

// `bad` is kept as a view inside the returned function, so its text must live as long as the
// table; the callers pass string literals.
std::function<Done(Options&, Value)> count(std::optional<std::uint64_t> Options::*field,
                                           std::string_view bad) {
  return [field, bad](Options& o, Value v) -> Done {
    const auto n = number(v);
    if (!n) return fail(std::string(bad) + qel_desktop::quoted(v));
    o.*field = *n;
    return {};
  };
}

const std::vector<Option>& table() {
  // Built on the first call and kept for the rest of the process, so the iterator scan() takes
  // into it stays valid.
  static const std::vector<Option> options = {
      {"--disc", "--disc needs a path", path(&Options::disc)},
      {"--cards", "--cards needs a directory", path(&Options::cards)},
      {"--bios", "--bios needs a path", path(&Options::bios)},
      {"--script", "--script needs a session log", path(&Options::script)},
      {"--exit-at-frame", "--exit-at-frame needs a frame",
       count(&Options::exit_at_frame, "bad frame ")},
      {"--load-state", "--load-state needs a state file", path(&Options::load_state)},
      {"--save-state-at", "--save-state-at needs FRAME:PATH",
       [](Options& o, Value v) -> Done {
         // The path may contain colons, since the cut is at the first one: "600:C:/s" is frame 600
         // and path "C:/s".
         const auto parts = cut(v, ":");
         if (!parts) return fail("--save-state-at needs FRAME:PATH");
         const auto frame = number(parts->first);
         if (!frame) return fail("bad --save-state-at frame " + qel_desktop::quoted(parts->first));
         o.save_state_at = std::pair{*frame, Path(std::string(parts->second))};
         return {};
       }},
      {"--xr", "", flag(&Options::xr)},
      {"--xr-pause", "--xr-pause needs FRAME,COUNT",
       [](Options& o, Value v) -> Done {
         auto pair = frame_pair(v, "--xr-pause");
         if (!pair) return fail(pair.error());
         o.xr_pause = *pair;
         return {};
       }},
      {"--xr-capture", "--xr-capture needs a directory", path(&Options::xr_capture)},
      {"--xr-capture-at", "--xr-capture-at needs FRAME,...",
       [](Options& o, Value v) { return frames(v, "--xr-capture-at", o.xr_capture_at); }},
      {"--xr-hands", "--xr-hands needs FRAME:GESTURE,...",
       [](Options& o, Value v) { return hands_entries(v, o.xr_hands); }},
      {"--xr-recenter-at", "--xr-recenter-at needs FRAME,...",
       [](Options& o, Value v) { return frames(v, "--xr-recenter-at", o.xr_recenter_at); }},
      {"--xr-lose-tracking", "--xr-lose-tracking needs FRAME,COUNT",
       [](Options& o, Value v) -> Done {
         auto pair = frame_pair(v, "--xr-lose-tracking");
         if (!pair) return fail(pair.error());
         o.xr_lose_tracking = *pair;
         return {};
       }},
      {"--xr-pad", "--xr-pad needs FRAME:BUTTONS,...",
       [](Options& o, Value v) { return pad_entries(v, o.xr_pad); }},
      {"--xr-stick", "--xr-stick needs FRAME:X/Y,...",
       [](Options& o, Value v) { return stick_entries(v, o.xr_stick); }},
      {"--show-settings", "", flag(&Options::show_settings)},
      {"--exit-after-frames", "--exit-after-frames needs a count",
       count(&Options::exit_after_frames, "bad frame count ")},
      {"--screenshot", "--screenshot needs a path", path(&Options::screenshot)},
      {"--control", "", flag(&Options::control)},
  };
  return options;
}

}  // namespace

std::optional<std::uint64_t> number(std::string_view text) {
  // A single leading "+" is allowed: "+5" is 5, while "+" alone and "++5" are refused.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before it can happen. The largest value ends in ...1615: after the digits
    // up to ...161, a next digit 5 still fits, while 6 lowers the limit to ...160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Checks the full notation by hand before strtof sees it, because strtof also accepts hexadecimal
// and leading blanks and silently stops at trailing text.
std::optional<float> coordinate(std::string_view text) {
  std::string_view body = text;
  // The checks below work on the text without its sign; strtof later gets the text with it.
  if (body.starts_with('+') || body.starts_with('-')) body.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (equal_folded(body, "inf") || equal_folded(body, "infinity")) {
    return negative ? -HUGE_VALF : HUGE_VALF;
  }
  if (equal_folded(body, "nan")) return negative ? -NAN : NAN;
  // digits [. digits] | . digits, then an optional exponent.
  std::size_t at = 0;
  // Moves the shared position `at` past a run of digits and returns how many there were.
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < body.size() && body[at] >= '0' && body[at] <= '9') at++;
    return at - from;
  };
  std::size_t mantissa = digits();
  if (at < body.size() && body[at] == '.') {
    at++;
    mantissa += digits();
  }
  // At least one digit is needed on either side of the point: "5." and ".5" pass, "." and an empty
  // text do not.
  if (mantissa == 0) return std::nullopt;
  if (at < body.size() && (body[at] == 'e' || body[at] == 'E')) {
    at++;
    if (at < body.size() && (body[at] == '+' || body[at] == '-')) at++;
    // "1e" and "1e+" are refused here; strtof alone would read them as 1.
    if (digits() == 0) return std::nullopt;
  }
  // Anything left over refuses the text, as in "1.5x", or "0x10", where the digits end at the "x".
  if (at != body.size()) return std::nullopt;
  // strtof rounds to the nearest float and overflows to infinity, as the notation wants.
  const std::string copy(text);
  // The copy supplies the terminating null that strtof needs and a string_view does not promise.
  return std::strtof(copy.c_str(), nullptr);
}

std::string quoted(std::string_view text) { return qel_core::json::diagnostic::quoted(text); }

bool synthetic_gesture(std::string_view name) {
  return qel_assist::synthetic::gesture(name).has_value();
}

std::expected<std::variant<Options, Printed>, std::string> scan(
    std::span<const std::string> arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); i++) {
    const std::string& argument = arguments[i];
    // Acts at its place in the line: an earlier bad argument is reported first, and arguments
    // after it are not read.
    if (argument == "--help") return Printed{kUsage};
    if (argument == "--version") return Printed{kVersionLine};
    const auto& known = table();
    // The whole argument must equal the name, so "--disc=x" is unknown.
    const auto option = std::find_if(known.begin(), known.end(),
                                     [&](const Option& o) { return o.name == argument; });
    if (option == known.end()) {
      return std::unexpected("unknown argument " + qel_desktop::quoted(argument) + " (see --help)");
    }
    Value value;
    if (!option->needs.empty()) {
      if (i + 1 == arguments.size()) return std::unexpected(std::string(option->needs));
      // Takes the next argument whatever it looks like: in "--disc --xr" the path is "--xr".
      // Advancing `i` keeps the value from being read as an option itself.
      value = arguments[++i];
    }
    if (auto applied = option->apply(options, value); !applied) {
      return std::unexpected(applied.error());
    }
  }
  // Checks between options wait until the loop is done, so the order in which they were typed does
  // not matter.
  if (options.screenshot && !options.exit_after_frames) {
    return std::unexpected("--screenshot is taken at --exit-after-frames");
  }
  // Equal frames are allowed: saving at 600 and exiting at 600 passes, saving at 601 does not.
  if (options.save_state_at && options.exit_at_frame &&
      options.save_state_at->first > *options.exit_at_frame) {
    return std::unexpected("--save-state-at frame " + std::to_string(options.save_state_at->first) +
                           " comes after --exit-at-frame " +
                           std::to_string(*options.exit_at_frame));
  }
  return options;
}

// For --help and --version this prints and ends the process, so a caller that gets control back
// holds either options to run or an error.
std::expected<Options, std::string> options(std::span<const std::string> arguments) {
  auto scanned = scan(arguments);
  if (!scanned) return std::unexpected(scanned.error());
  if (const Printed* printed = std::get_if<Printed>(&*scanned)) {
    std::fwrite(printed->text.data(), 1, printed->text.size(), stdout);
    std::fflush(stdout);
    std::exit(0);
  }
  // Cannot throw: the other alternative, Printed, has already left through exit.
  return std::get<Options>(std::move(*scanned));
}

}  // namespace qel_desktop
