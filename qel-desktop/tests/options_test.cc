// The command line: the strict scan, numbers, lists, pairs and entries, the cross-checks, the
// quoting of arguments in errors, and what --help and --version print.

#include "qel_desktop/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qel_desktop {
namespace {

using Arguments = std::vector<std::string>;

// Runs argument lists through scan and checks either the Options it yields or the exact text of
// its error. A scan that succeeds holds Options or Printed text; this helper flattens the two,
// turning Printed into the error "printed", so a test that expects options fails there with a
// readable message. Refused command lines sit in one table that drives a parameterized test, while
// accepted ones have tests of their own. The tests of printed text call scan directly, since the
// helper drops that text.
std::expected<Options, std::string> parsed(const Arguments& arguments) {
  auto scanned = scan(arguments);
  if (!scanned) return std::unexpected(scanned.error());
  if (!std::holds_alternative<Options>(*scanned)) return std::unexpected("printed");
  return std::get<Options>(*scanned);
}

struct Refused {
  Arguments arguments;
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refused;
// without it a failing case would be shown as raw bytes. The error is left out because the failed
// comparison prints it anyway.
void PrintTo(const Refused& refused, std::ostream* out) {
  for (const std::string& argument : refused.arguments) *out << argument << ' ';
}

class RefusedArguments : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedArguments, EndWithTheirOneLine) {
  const auto result = parsed(GetParam().arguments);
  // Must stop the test here: reading error() from a result that holds a value is undefined.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
}

// The names stand in bit order, as the pad test shows: South is bit 0, East bit 1, L1 bit 4.
const std::string kButtons =
    "(buttons: South, East, West, North, L1, R1, LT, RT, Back, Start, L3, R3, Up, Down, Left, "
    "Right)";

// Each error is compared whole, so wording and quoting are both fixed. 18446744073709551616 is
// 2^64, one more than a 64-bit frame can hold. An empty piece between or after commas is a bad
// frame, not skipped, and "South+" leaves an empty button name, hence the two spaces in its error.
// --control takes no value, so the scan goes on to --cards, which then lacks its own. A tab in an
// argument comes back as a backslash and a t.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, RefusedArguments,
    ::testing::Values(
        Refused{{"disc.cue"}, R"(unknown argument "disc.cue" (see --help))"},
        Refused{{"--disc=x"}, R"(unknown argument "--disc=x" (see --help))"},
        Refused{{"-d"}, R"(unknown argument "-d" (see --help))"},
        Refused{{"a\"b\\c\td"}, R"(unknown argument "a\"b\\c\td" (see --help))"},
        Refused{{"--disc"}, "--disc needs a path"},
        Refused{{"--control", "--cards"}, "--cards needs a directory"},
        Refused{{"--exit-after-frames", "-3"}, R"(bad frame count "-3")"},
        Refused{{"--exit-after-frames", "+"}, R"(bad frame count "+")"},
        Refused{{"--exit-after-frames", " 3"}, R"(bad frame count " 3")"},
        Refused{{"--exit-at-frame", "18446744073709551616"}, R"(bad frame "18446744073709551616")"},
        Refused{{"--exit-at-frame"}, "--exit-at-frame needs a frame"},
        Refused{{"--xr-capture-at", "10,,20"}, R"(bad --xr-capture-at frame "")"},
        Refused{{"--xr-recenter-at", "7,"}, R"(bad --xr-recenter-at frame "")"},
        Refused{{"--xr-pause", "5"}, "--xr-pause needs FRAME,COUNT"},
        Refused{{"--xr-pause", "5,x"}, "bad --xr-pause"},
        Refused{{"--xr-lose-tracking", "x,5"}, "bad --xr-lose-tracking"},
        Refused{{"--xr-stick", "30:2"}, R"(bad --xr-stick entry "30:2" (FRAME:X/Y))"},
        Refused{{"--xr-stick", "30:0x1/0"}, R"(bad --xr-stick entry "30:0x1/0" (FRAME:X/Y))"},
        Refused{{"--xr-pad", "5:south"}, "unknown button south " + kButtons},
        Refused{{"--xr-pad", "5:South+"}, "unknown button  " + kButtons},
        Refused{{"--xr-pad", "5"}, "--xr-pad needs FRAME:BUTTONS,..."},
        Refused{{"--xr-pad", "x:East"}, "bad --xr-pad frame"},
        Refused{{"--xr-pad", "5:East@panel:3"}, R"(bad --xr-pad panel pixel "3" (X/Y))"},
        Refused{{"--xr-hands", "5:wave@1/2"}, "unknown gesture wave@1/2"},
        Refused{{"--xr-hands", "x:pinch"}, "bad --xr-hands frame"},
        Refused{{"--xr-hands", "pinch"}, "--xr-hands needs FRAME:GESTURE,..."},
        Refused{{"--save-state-at", "300"}, "--save-state-at needs FRAME:PATH"},
        Refused{{"--save-state-at", "x:s"}, R"(bad --save-state-at frame "x")"},
        Refused{{"--screenshot", "a.png"}, "--screenshot is taken at --exit-after-frames"},
        Refused{{"--save-state-at", "100:s", "--exit-at-frame", "99"},
                "--save-state-at frame 100 comes after --exit-at-frame 99"},
        // The first problem is the one reported, --help after it too.
        Refused{{"--bogus", "--help"}, R"(unknown argument "--bogus" (see --help))"}));

TEST(Options, NoArgumentsLeaveEveryFieldAbsentEmptyOrFalse) {
  const auto result = parsed({});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, Options{});
}

// The argument after --disc is consumed as its value even with leading dashes, so --control
// becomes the path and its flag stays false.
TEST(Options, AValueIsTakenWhateverItLooksLike) {
  const auto result = parsed({"--disc", "--control"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->disc, Path("--control"));
  EXPECT_FALSE(result->control);
}

// A repeated single value keeps the last one, while a repeated list appends: 4,2 and then 9 give
// 4, 2, 9, in the order given and unsorted. The exit frame is the largest 64-bit value, just below
// the one refused in the table.
TEST(Options, NumbersTakeAPlusAndRepeatedOptionsReplaceOrAdd) {
  const auto result = parsed({"--exit-after-frames", "+3", "--exit-at-frame",
                              "18446744073709551615", "--disc", "a", "--disc", "b", "--control",
                              "--control", "--xr-capture-at", "4,2", "--xr-capture-at", "9"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->exit_after_frames, 3u);
  EXPECT_EQ(result->exit_at_frame, 18446744073709551615u);
  EXPECT_EQ(result->disc, Path("b"));
  EXPECT_TRUE(result->control);
  EXPECT_EQ(result->xr_capture_at, (std::vector<std::uint64_t>{4, 2, 9}));
}

// Each axis is limited to -1 through 1, so 2 becomes 1 and -inf becomes -1. Entries from both
// options are sorted together by frame, and the two at frame 10 keep their command-line order.
TEST(Options, SticksAreClampedAndSortedStably) {
  const auto result = parsed({"--xr-stick", "30:2/-0.5,10:0/1", "--xr-stick", "10:-inf/1e-1"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->xr_stick,
            (std::vector<StickEntry>{{10, 0, 1}, {10, -1, 0.1f}, {30, 1, -0.5f}}));
}

// South is bit 0 and L1 bit 4, giving 0b10001; East alone is 2 and none is 0. Entries are sorted
// by frame, and the duplicate at frame 3 is kept rather than merged.
TEST(Options, PadEntriesHoldTheirButtonsAndPanelPixel) {
  const auto result =
      parsed({"--xr-pad", "5:South+L1@panel:100/40,3:East", "--xr-pad", "3:East,1:none"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->xr_pad, (std::vector<PadEntry>{{1, 0, std::nullopt},
                                                   {3, 2, std::nullopt},
                                                   {3, 2, std::nullopt},
                                                   {5, 0b10001, std::pair{100.0f, 40.0f}}}));
}

// Unlike stick and pad entries, these stay in the order given, 9 before 2, and the panel suffix
// remains part of the text.
TEST(Options, GesturesKeepTheirWholeText) {
  const auto result = parsed({"--xr-hands", "9:pinch@panel:1/2,2:swipe-up"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->xr_hands, (std::vector<HandsEntry>{{9, "pinch@panel:1/2"}, {2, "swipe-up"}}));
}

TEST(Options, EveryGestureTheSyntheticHandsKnowIsAccepted) {
  for (const char* name : {"rest", "pinch-hold", "pause-both", "fist-reacquire", "scale-pinch",
                           "grab-sideways", "inspect-left"}) {
    const auto result = parsed({"--xr-hands", std::string("0:") + name});
    ASSERT_TRUE(result) << name << ": " << result.error();
    EXPECT_EQ(result->xr_hands, (std::vector<HandsEntry>{{0, name}}));
  }
  // Names match exactly, with no case folding or trimming. This error does not quote the name, so
  // the stray spaces appear in it as they are.
  for (const char* name : {"Rest", " rest", "rest "}) {
    const auto result = parsed({"--xr-hands", std::string("0:") + name});
    ASSERT_FALSE(result) << '"' << name << '"';
    EXPECT_EQ(result.error(), std::string("unknown gesture ") + name);
  }
}

// Later colons belong to the path, so a drive letter survives. Saving at frame 100 with the exit
// at 100 is allowed; the table shows 100 refused against 99.
TEST(Options, TheSavePointCutsAtItsFirstColonAndMayMeetTheExitFrame) {
  const auto result =
      parsed({"--save-state-at", "100:C:\\saves\\a.state", "--exit-at-frame", "100"});
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(result->save_state_at);
  EXPECT_EQ(result->save_state_at->first, 100u);
  EXPECT_EQ(result->save_state_at->second, Path("C:\\saves\\a.state"));
}

// The whole text must be a number: an unfinished exponent, hexadecimal, surrounding spaces or
// trailing letters are refused. A value too large for a float becomes infinity instead of an
// error. NaN needs isnan because it never equals itself.
TEST(Options, CoordinatesAreOrdinaryDecimalsOrInfinityOrNan) {
  EXPECT_EQ(coordinate("-1.5e2"), -150.0f);
  EXPECT_EQ(coordinate(".5"), 0.5f);
  EXPECT_EQ(coordinate("2."), 2.0f);
  EXPECT_EQ(coordinate("+INFINITY"), HUGE_VALF);
  EXPECT_TRUE(std::isnan(*coordinate("NaN")));
  EXPECT_EQ(coordinate("1e999"), HUGE_VALF);
  for (const char* bad : {"", ".", "e5", "1e", "0x10", " 1", "1 ", "--1", "nanx"}) {
    EXPECT_FALSE(coordinate(bad)) << bad;
  }
}

// The scan returns at --help, so the unknown argument after it is never reached. In the table the
// order is reversed and the error wins.
TEST(Options, HelpPrintsTheEightUsageLinesAsSoonAsItIsReached) {
  const auto scanned = scan(Arguments{"--disc", "d", "--help", "--bogus"});
  ASSERT_TRUE(scanned) << scanned.error();
  ASSERT_TRUE(std::holds_alternative<Printed>(*scanned));
  const std::string_view text = std::get<Printed>(*scanned).text;
  EXPECT_EQ(text, kUsage);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  EXPECT_TRUE(text.ends_with("the character stays put.\n"));
  EXPECT_TRUE(text.starts_with("qel-desktop [--disc DISC [--cards DIR] "));
  // The ellipsis after "Import disc" is the only byte outside ASCII.
  std::string ascii(text);
  const std::size_t ellipsis = ascii.find("Import disc\xE2\x80\xA6:");
  ASSERT_NE(ellipsis, std::string::npos);
  // "Import disc" is 11 bytes long, so the three UTF-8 bytes of the ellipsis start 11 past the
  // match.
  ascii.erase(ellipsis + 11, 3);
  // Without the cast, a platform with signed char would see bytes above 0x7F as negative, and they
  // would pass the test.
  EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // Counts bytes, the ellipsis as three, so any edit that changes the length of the usage text
  // must update this number.
  EXPECT_EQ(text.size(), 5378u);
  // What --exit-after-frames counts: the frames shown, a still screen's too.
  EXPECT_NE(text.find("--exit-after-frames ends at the N-th frame the window shows (the headset's "
                      "with --xr), a display period whose unchanged picture is not drawn again "
                      "counting as one"),
            std::string_view::npos);
}

TEST(Options, VersionPrintsItsLine) {
  const auto scanned = scan(Arguments{"--version"});
  ASSERT_TRUE(scanned);
  // std::get throws if scan returned Options instead, which also fails the test.
  EXPECT_EQ(std::get<Printed>(*scanned).text, "Tessalune Ostravel v1.23\n");
}

}  // namespace
}  // namespace qel_desktop
