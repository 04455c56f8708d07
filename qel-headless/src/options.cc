// qel-headless's command line read into its options record, or the exit it asks for.
#include "qel_headless/options.h"

#include <charconv>

#include "qel_core/json/json.h"

namespace qel_headless {
namespace {

using Value = std::optional<std::string_view>;  // none: the option was the last argument
using Apply = std::optional<Exit> (*)(Options&, Value);

// Parses the command line by looking each argument up in a table, whose entries change the options
// record or end the program with an exit. Arguments are handled from left to right, so for most
// options a later use replaces an earlier one, and the first exit wins over whatever follows it.
// The disc is checked only after the last argument, which lets the version option work without
// one.
struct Option {
  std::string_view name;
  bool takes_value;
  Apply apply;
};

// An option given last without its value clears what an earlier use of it had set.
std::optional<std::filesystem::path> path_or_none(Value value) {
  if (!value) return std::nullopt;
  return std::filesystem::path(*value);
}

Exit failure(std::string_view text) { return {1, "", std::string(text) + "\n"}; }

// Each option's effect, with what a missing value (the option last) does.
const Option kOptions[] = {
    {"--disc", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       // A missing value leaves an empty path, which the check at the end of the parse refuses.
       o.disc = v ? std::filesystem::path(*v) : std::filesystem::path();
       return std::nullopt;
     }},
    {"--frames", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       // Text that isn't a count leaves the number of frames as it was.
       if (v) o.frames = read_count(*v).value_or(o.frames);
       return std::nullopt;
     }},
    {"--control", false,
     [](Options& o, Value) -> std::optional<Exit> {
       o.control = true;
       return std::nullopt;
     }},
    {"--stubs", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       if (v) o.stubs = *v;
       return std::nullopt;
     }},
    {"--screenshot", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       o.screenshot = path_or_none(v);
       return std::nullopt;
     }},
    {"--vram", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       o.vram = path_or_none(v);
       return std::nullopt;
     }},
    {"--cd-trace", false,
     [](Options& o, Value) -> std::optional<Exit> {
       o.cd_trace = true;
       return std::nullopt;
     }},
    {"--cards", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       o.cards = path_or_none(v);
       return std::nullopt;
     }},
    {"--bios", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       o.bios = path_or_none(v);
       return std::nullopt;
     }},
    {"--wav", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       o.wav = path_or_none(v);
       return std::nullopt;
     }},
    {"--inputs", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       o.inputs = path_or_none(v);
       return std::nullopt;
     }},
    {"--binaural", false,
     [](Options& o, Value) -> std::optional<Exit> {
       // Replaces the whole configuration, so the later of this and --binaural-config decides.
       o.binaural = qel_core::binaural::Config{.enabled = true};
       return std::nullopt;
     }},
    {"--binaural-config", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       const auto config = v ? read_binaural_config(*v) : std::nullopt;
       // Unlike the path and count options, a missing or bad value here ends the program.
       if (!config) return failure(kBinauralConfigHelp);
       o.binaural = *config;
       return std::nullopt;
     }},
    {"--checkpoint-dir", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       o.checkpoint_dir = path_or_none(v);
       return std::nullopt;
     }},
    {"--checkpoint-every", true,
     [](Options& o, Value v) -> std::optional<Exit> {
       // A missing or unreadable count becomes 0, which turns checkpoints off even if an earlier
       // use had set them.
       o.checkpoint_every = v ? read_count(*v).value_or(0) : 0;
       return std::nullopt;
     }},
    {"--version", false,
     [](Options&, Value) -> std::optional<Exit> {
       return Exit{0, std::string(kVersionLine) + "\n", ""};
     }},
};

const Option* find_option(std::string_view argument) {
  for (const Option& option : kOptions) {
    if (option.name == argument) return &option;
  }
  return nullptr;
}

}  // namespace

std::optional<std::uint64_t> read_count(std::string_view text) {
  // One plus sign is accepted and dropped, because from_chars doesn't take it: "+5" is 5, while
  // "++5" is refused.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses overflow as well as trailing text: "12x" stops before the end, and
  // 18446744073709551616 is one past the largest value. A minus sign fails too, as the type is
  // unsigned.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<qel_core::binaural::Config> read_binaural_config(std::string_view text) {
  const auto document = qel_core::json::parse(text);
  if (!document) return std::nullopt;
  const auto config = qel_core::binaural::read_config(document->root());
  // A result from validate means a refusal, so a configuration that reads well can still be turned
  // down.
  if (!config || config->validate()) return std::nullopt;
  return *config;
}

std::variant<Options, Exit> parse_command_line(std::span<const std::string> arguments) {
  Options options;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const Option* option = find_option(arguments[k]);
    if (!option) return failure(kUsage);
    Value value;
    // The next argument is taken as the value whatever it looks like: "--wav --control" names a
    // file "--control" and doesn't turn control mode on. As the last argument the option gets no
    // value.
    if (option->takes_value && k + 1 < arguments.size()) value = arguments[++k];
    if (auto ended = option->apply(options, value)) return *ended;
  }
  // An exit asked for by an argument has already returned by now, so this is reached only when the
  // line was otherwise accepted.
  if (options.disc.empty()) return failure(kDiscRequired);
  return options;
}

}  // namespace qel_headless
