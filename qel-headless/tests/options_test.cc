// The command line: what each argument list prints and ends with, and the options it reads.
#include "qel_headless/options.h"

#include "headless_fixture.h"

namespace qel_headless::testing {
namespace options_test {
namespace {

using Arguments = std::vector<std::string>;

std::string line(std::string_view text) { return std::string(text) + "\n"; }

// A disc path that does not exist, so that a run ends at once with the disc layer's message.
constexpr char kNoDisc[] = "no-such-disc.chd";
const std::string kNoDiscError = "error: no-such-disc.chd: No such file or directory\n";

TEST(CommandLine, WhatEachArgumentListPrintsAndEndsWith) {
  struct Case {
    Arguments arguments;
    int code;
    std::string out;
    std::string err;
  };
  // A row that expects kNoDiscError shows that the arguments before it were accepted, as the run
  // got as far as opening the disc. Arguments are judged from left to right: --bogus before
  // --version ends with the usage line, --version before --bogus with the version, which needs no
  // disc. A last --disc without a value drops the disc given earlier, and an empty path counts as
  // none.
  const Case cases[] = {
      {{}, 1, "", line(kDiscRequired)},
      {{"--disc"}, 1, "", line(kDiscRequired)},
      {{"--disc", ""}, 1, "", line(kDiscRequired)},
      {{"--disc", kNoDisc, "--disc"}, 1, "", line(kDiscRequired)},
      {{"--frames", "abc", "--disc", kNoDisc}, 1, "", kNoDiscError},
      {{kNoDisc}, 1, "", line(kUsage)},
      {{"--disc", kNoDisc, "--bogus", "--version"}, 1, "", line(kUsage)},
      {{"--disc=" + std::string(kNoDisc)}, 1, "", line(kUsage)},
      {{"-d", kNoDisc}, 1, "", line(kUsage)},
      {{"--Disc", kNoDisc}, 1, "", line(kUsage)},
      {{"--disc", kNoDisc, "--version"}, 0, line(kVersionLine), ""},
      {{"--version", "--bogus"}, 0, line(kVersionLine), ""},
      {{"--version"}, 0, line(kVersionLine), ""},
      {{"--disc", kNoDisc, "--binaural-config"}, 1, "", line(kBinauralConfigHelp)},
      {{"--disc", kNoDisc, "--binaural-config", R"({"music_immersion":101})"},
       1,
       "",
       line(kBinauralConfigHelp)},
      {{"--disc", kNoDisc, "--binaural-config", R"({"enabled":1})"},
       1,
       "",
       line(kBinauralConfigHelp)},
      {{"--disc", kNoDisc, "--binaural-config", "{}"}, 1, "", kNoDiscError},
      // A value is the next argument unchanged, even when it looks like an option.
      {{"--disc", "--frames"}, 1, "", "error: --frames: No such file or directory\n"},
      {{"--disc", kNoDisc, "--frames", "--control"}, 1, "", kNoDiscError},
  };
  for (const Case& c : cases) {
    Captured captured;
    // An ordinary function is called here, within the test's process: its list holds no program
    // name, and what it prints goes to this row's own streams, so no text carries over from one
    // row to the next.
    const int code = main(c.arguments, captured.streams());
    std::string shown;
    for (const auto& a : c.arguments) shown += " [" + a + "]";
    EXPECT_EQ(code, c.code) << shown;
    EXPECT_EQ(captured.out(), c.out) << shown;
    EXPECT_EQ(captured.err(), c.err) << shown;
  }
}

// Gives the options read from a list that needs no disc of its own. Parsing does not look for the
// disc, so d.chd need not exist. If the outcome holds something else, the failure is recorded and
// default options are returned, because std::get would throw.
Options parsed(const Arguments& arguments) {
  Arguments with_disc = arguments;
  // The disc goes in front, not at the end: in a list such as --frames 7 --frames the last option
  // must stay last, or it would take --disc as its value.
  with_disc.insert(with_disc.begin(), {"--disc", "d.chd"});
  auto outcome = parse_command_line(with_disc);
  EXPECT_TRUE(std::holds_alternative<Options>(outcome));
  return std::holds_alternative<Options>(outcome) ? std::get<Options>(outcome) : Options{};
}

TEST(CommandLine, CountsAreUnsignedDecimalsOrLeftAlone) {
  struct Case {
    Arguments arguments;
    std::uint64_t frames;
    std::uint64_t checkpoint_every;
  };
  // The two counts treat a bad value differently. --frames keeps what it had, so 10 followed by x
  // stays 10, while --checkpoint-every falls back to 0, so 300 followed by x gives 0. One leading
  // plus is allowed, but no spaces. The limit is 2^64 - 1, and a larger number is refused rather
  // than wrapped or clamped; 98765432109876543210 has as many digits as the limit, so counting
  // digits would not be enough.
  const Case cases[] = {
      {{}, 600, 0},
      {{"--frames", "abc"}, 600, 0},
      {{"--frames", "10", "--frames", "x"}, 10, 0},
      {{"--frames", "+5"}, 5, 0},
      {{"--frames", "-5"}, 600, 0},
      {{"--frames", "++5"}, 600, 0},
      {{"--frames", " 5"}, 600, 0},
      {{"--frames", "5 "}, 600, 0},
      {{"--frames", ""}, 600, 0},
      {{"--frames", "+"}, 600, 0},
      {{"--frames", "0"}, 0, 0},
      {{"--frames", "18446744073709551615"}, 18446744073709551615u, 0},
      {{"--frames", "18446744073709551616"}, 600, 0},
      {{"--frames", "12345678901234567890"}, 12345678901234567890u, 0},
      {{"--frames", "98765432109876543210"}, 600, 0},
      {{"--frames", "7", "--frames"}, 7, 0},
      {{"--checkpoint-every", "300"}, 600, 300},
      {{"--checkpoint-every", "300", "--checkpoint-every", "x"}, 600, 0},
      {{"--checkpoint-every", "300", "--checkpoint-every"}, 600, 0},
      {{"--checkpoint-every", "-1"}, 600, 0},
  };
  for (const Case& c : cases) {
    const Options options = parsed(c.arguments);
    std::string shown;
    for (const auto& a : c.arguments) shown += " [" + a + "]";
    EXPECT_EQ(options.frames, c.frames) << shown;
    EXPECT_EQ(options.checkpoint_every, c.checkpoint_every) << shown;
  }
}

TEST(CommandLine, BinauralSettingsAsJsonTheLaterOptionWinning) {
  using qel_core::binaural::Config;
  struct Case {
    Arguments arguments;
    Config want;
  };
  // Each option replaces the whole configuration and merges nothing: --binaural after
  // {"bypass":true} leaves no bypass, and {} after --binaural gives a plain Config. In the list
  // form values go by position, the third being positional_effects, and fields past the list's end
  // keep their defaults.
  const Case cases[] = {
      {{"--binaural"}, Config{.enabled = true}},
      {{"--binaural-config", "{}"}, Config{}},
      {{"--binaural-config", R"({"enabled":true,"music_immersion":100})"},
       Config{.enabled = true, .music_immersion = 100}},
      {{"--binaural-config", "[true, true, false]"},
       Config{.enabled = true, .positional_effects = false}},
      {{"--binaural", "--binaural-config", "{}"}, Config{}},
      {{"--binaural-config", R"({"bypass":true})", "--binaural"}, Config{.enabled = true}},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.arguments).binaural, c.want) << c.arguments[1];
  // The bound lies between 100, accepted above, and 101. A number does not pass for a boolean, and
  // an unknown or repeated key refuses the whole text instead of being skipped. The reader gives
  // no cause, only an empty result.
  for (const char* refused : {R"({"music_immersion":101})", R"({"enabled":1})", R"({"volume":3})",
                              R"({"bypass":true,"bypass":true})", "[1,2,3,4,5,6,7]",
                              "[false,true,true,70,false,false,true]", "not json", ""}) {
    EXPECT_EQ(read_binaural_config(refused), std::nullopt) << refused;
  }
}

TEST(CommandLine, PathsAndFlags) {
  const Options defaults = parsed({});
  EXPECT_EQ(defaults.disc, "d.chd");
  EXPECT_EQ(defaults.stubs, "build/game/stubs.txt");
  EXPECT_FALSE(defaults.cards || defaults.bios || defaults.wav || defaults.screenshot ||
               defaults.vram || defaults.inputs || defaults.checkpoint_dir || defaults.binaural);
  EXPECT_FALSE(defaults.control || defaults.cd_trace);

  // Flags take no value: --control is followed directly by --cd-trace, and both must be set.
  const Options all = parsed({"--stubs", "s.txt", "--cards", "c", "--bios", "b", "--wav", "w",
                              "--screenshot", "p.png", "--vram", "v", "--inputs", "i.json",
                              "--checkpoint-dir", "cp", "--control", "--cd-trace", "--binaural"});
  EXPECT_EQ(all.stubs, "s.txt");
  EXPECT_EQ(all.cards, "c");
  EXPECT_EQ(all.bios, "b");
  EXPECT_EQ(all.wav, "w");
  EXPECT_EQ(all.screenshot, "p.png");
  EXPECT_EQ(all.vram, "v");
  EXPECT_EQ(all.inputs, "i.json");
  EXPECT_EQ(all.checkpoint_dir, "cp");
  EXPECT_TRUE(all.control);
  EXPECT_TRUE(all.cd_trace);
  EXPECT_EQ(all.binaural, (qel_core::binaural::Config{.enabled = true}));

  // An option given twice keeps its last value; one that is last without a value becomes none.
  EXPECT_EQ(parsed({"--screenshot", "a.png", "--screenshot"}).screenshot, std::nullopt);
  EXPECT_EQ(parsed({"--screenshot", "a.png", "--screenshot", "b.png"}).screenshot, "b.png");
  // The stub list is the exception: a last --stubs without a value keeps the path given before it
  // instead of clearing it.
  EXPECT_EQ(parsed({"--stubs", "s.txt", "--stubs"}).stubs, "s.txt");
  // Each round gives a single option, first with a value and then without, so all six fields must
  // end empty; one that kept its x would fail the check.
  for (const char* option :
       {"--cards", "--bios", "--wav", "--vram", "--inputs", "--checkpoint-dir"}) {
    const Options o = parsed({option, "x", option});
    EXPECT_FALSE(o.cards || o.bios || o.wav || o.vram || o.inputs || o.checkpoint_dir) << option;
  }
  // Here --control is taken as the value of --frames. The flag therefore stays unset, and as the
  // text is no number the count stays at its default of 600.
  const Options frames_then_control = parsed({"--frames", "--control"});
  EXPECT_FALSE(frames_then_control.control);
  EXPECT_EQ(frames_then_control.frames, 600u);
}

}  // namespace
}  // namespace options_test
}  // namespace qel_headless::testing
