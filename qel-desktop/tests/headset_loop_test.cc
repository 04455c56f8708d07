// Headset play end to end: qel-desktop-test with --xr on the synthetic disc, the loader sent to
// our OpenXR test runtime (lavapipe under it), its standard output read back line by line: the
// start-up lines, the session's states, one "xrframe" line a headset frame with every field in
// its place, the scheduled exits, the captures against the images the runtime read back, and a
// session that never becomes ready.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>

#include "host_fixture.h"
#include "qel_testkit/golden_picture.h"
#include "xr_fixture.h"

namespace qel_desktop::testing {
namespace {

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";

// The fields of the frame line, in order.
const char* const kFrameFields[] = {"n",
                                    "wall_us",
                                    "pdt_ns",
                                    "period_ns",
                                    "render",
                                    "layers",
                                    "game_ran",
                                    "game_frames",
                                    "game_vblanks",
                                    "paused",
                                    "picture",
                                    "view",
                                    "movie",
                                    "side",
                                    "fov",
                                    "head",
                                    "gestures",
                                    "player_pause",
                                    "marks",
                                    "assist",
                                    "context",
                                    "player",
                                    "fp",
                                    "within",
                                    "look",
                                    "scale",
                                    "present_us",
                                    "presented_us",
                                    "xr_view",
                                    "diorama",
                                    "share",
                                    "builds",
                                    "seat",
                                    "resets",
                                    "recenters",
                                    "ff",
                                    "hud",
                                    "keys",
                                    "panel",
                                    "pane",
                                    "diorama_scale",
                                    "world_scale",
                                    "target",
                                    "anchor",
                                    "table",
                                    "key",
                                    "passthrough",
                                    "binaural"};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

std::vector<std::string> starting(const std::vector<std::string>& all, const std::string& head) {
  std::vector<std::string> out;
  for (const auto& l : all)
    if (l.starts_with(head)) out.push_back(l);
  return out;
}

// The value of a field of a frame line; the context and gesture JSON hold no blanks.
std::string field(const std::string& line, const std::string& key) {
  const auto at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const auto start = at + key.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

// The keys of a frame line in their order.
std::vector<std::string> keys_of(const std::string& line) {
  std::vector<std::string> keys;
  std::size_t at = std::string("xrframe").size();
  while (at < line.size()) {
    const auto eq = line.find('=', at);
    keys.push_back(line.substr(at + 1, eq - at - 1));
    at = line.find(' ', eq);
    if (at == std::string::npos) break;
  }
  return keys;
}

// Map 1 of the synthetic disc, settled: the console frame of the state the cases start from.
constexpr std::uint64_t kMapOneSettled = 1000;

class HeadsetLoop : public HostTest {
 protected:
  Ran headset(const std::string& script, std::vector<std::string> arguments) {
    runtime_.emplace(script);
    std::vector<std::string> all{"--xr", "--disc", kDisc.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return program(all, "-u DISPLAY");
  }

  // The state of map 1 settled, made by a headset run of four console frames a headset frame
  // (the loop's eyes tiny) and kept in the temporary folder for the program and disc it was
  // made with; empty, with the failure added, when it cannot be made.
  fs::path map_one() {
    std::error_code error;
    const auto stamp = [&](const fs::path& p) {
      return std::to_string(fs::last_write_time(p, error).time_since_epoch().count());
    };
    const std::string key = std::string(QEL_DESKTOP_TEST_PROGRAM) +
                            stamp(QEL_DESKTOP_TEST_PROGRAM) + kDisc.string() + stamp(kDisc);
    const fs::path kept =
        fs::temp_directory_path() /
        ("qel-headset-map1-" + std::to_string(std::hash<std::string>{}(key)) + ".state");
    if (fs::exists(kept)) return kept;
    const fs::path made = root_.path() / "map1.state";
    const Ran ran =
        headset("pacing 0\nperiod 66666666\nviews 2 16 16\n",
                {"--save-state-at", std::to_string(kMapOneSettled) + ":" + made.string(),
                 "--exit-at-frame", std::to_string(kMapOneSettled)});
    if (ran.code != 0 || !fs::exists(made)) {
      ADD_FAILURE() << "map 1's state: " << ran.err << ran.out;
      return {};
    }
    // Another case may be making it at the same time: a whole file or none takes the name.
    const fs::path partial = kept.string() + "." + std::to_string(::getpid());
    fs::copy_file(made, partial, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(partial, kept, error);
    return error ? made : kept;
  }
  std::optional<qel_xr::testing::RuntimeScript> runtime_;
};

TEST_F(HeadsetLoop, TenHeadsetFramesPrintTheirLinesAndEndWithTheExitLine) {
  const Ran ran = headset("pacing 0\n", {"--exit-after-frames", "10"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  std::ofstream(::testing::TempDir() + "headset_loop_ten.txt") << ran.out;
  ASSERT_GE(out.size(), 3u);
  EXPECT_TRUE(std::regex_match(
      out[0],
      std::regex(R"(xr runtime=".+" system="qel test headset" eye_size=64x64 blend=OPAQUE)")))
      << out[0];
  EXPECT_EQ(out[1],
            "xr hands: tracking=false hand_interaction=false microgestures=false eye_gaze=false");
  EXPECT_EQ(out[2], "xr room: passthrough=unavailable blend_modes=OPAQUE");
  const auto states = starting(out, "event state=");
  ASSERT_GE(states.size(), 5u);
  EXPECT_EQ(
      std::vector(states.begin(), states.begin() + 5),
      (std::vector<std::string>{"event state=IDLE", "event state=READY", "event state=SYNCHRONIZED",
                                "event state=VISIBLE", "event state=FOCUSED"}));
  EXPECT_EQ(states.back(), "event state=EXITING");

  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 10u) << ran.out;
  const std::vector<std::string> want(std::begin(kFrameFields), std::end(kFrameFields));
  for (std::size_t n = 0; n < frames.size(); ++n) {
    EXPECT_EQ(keys_of(frames[n]), want) << frames[n];
    EXPECT_EQ(field(frames[n], "n"), std::to_string(n));
    EXPECT_EQ(field(frames[n], "render"), "1");
    EXPECT_EQ(field(frames[n], "layers"), "1") << "the eyes alone, the panel hidden";
    EXPECT_EQ(field(frames[n], "xr_view"), "screen");
    EXPECT_EQ(field(frames[n], "passthrough"), "0");
    EXPECT_TRUE(std::regex_match(
        field(frames[n], "head"),
        std::regex(R"(-?\d+\.\d{5}(,-?\d+\.\d{5}){2};-?\d+\.\d{5}(,-?\d+\.\d{5}){3})")))
        << frames[n];
    EXPECT_EQ(field(frames[n], "fov"), "-1.0296,0.8423,0.9316,-1.1383");
  }
  EXPECT_TRUE(starting(out, "qel-desktop: frame ").empty()) << "no memory-hash line";
  const auto exits = starting(out, "exit frames=");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      exits[0],
      std::regex(R"(exit frames=10 game_frames=\d+ memory_hash [0-9a-f]{16} binaural=.+)")))
      << exits[0];
  // The exit line follows the last frame's line.
  const auto last = std::find(out.begin(), out.end(), frames.back());
  EXPECT_LT(last - out.begin(), std::find(out.begin(), out.end(), exits[0]) - out.begin());
}

TEST_F(HeadsetLoop, ExitAtAConsoleFrameStopsTheConsoleThereAndPrintsTheHash) {
  const Ran ran = headset("pacing 0\n", {"--exit-at-frame", "6"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  const auto hashed = starting(out, "qel-desktop: frame ");
  ASSERT_EQ(hashed.size(), 1u) << ran.out;
  EXPECT_TRUE(std::regex_match(
      hashed[0], std::regex(R"(qel-desktop: frame 6 memory_hash [0-9a-f]{16} \(exit at 6\))")))
      << hashed[0];
  const auto exits = starting(out, "exit frames=");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_NE(exits[0].find(" game_frames=6 "), std::string::npos) << exits[0];
  for (const auto& frame : starting(out, "xrframe "))
    EXPECT_LE(std::stoull(field(frame, "game_frames")), 6u) << frame;
}

TEST_F(HeadsetLoop, ASessionNeverReadyEndsAfterTwentyOneSeconds) {
  const auto began = std::chrono::steady_clock::now();
  const Ran ran = headset("ready_at never\n", {"--exit-after-frames", "10"});
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(21));
  EXPECT_EQ(ran.code, 1);
  EXPECT_TRUE(ran.err.ends_with("qel-desktop: no running session after 20 s (state IDLE)\n"))
      << ran.err;
  EXPECT_TRUE(starting(lines(ran.out), "xrframe ").empty());
}

TEST_F(HeadsetLoop, CapturesAreTheImagesTheRuntimeReadBack) {
  const fs::path dir = root_.path() / "captures";
  // The runtime counts its frames from 1, the loop its own from 0.
  const Ran ran = headset("pacing 0\ncapture_at 4 6\n", {"--exit-after-frames", "8", "--xr-capture",
                                                         dir.string(), "--xr-capture-at", "3,5"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto captured = starting(lines(ran.out), "capture dir=");
  EXPECT_EQ(captured, (std::vector<std::string>{"capture dir=" + (dir / "3").string(),
                                                "capture dir=" + (dir / "5").string()}));
  for (const auto& [ours, theirs] : {std::pair{"3", "4"}, std::pair{"5", "6"}}) {
    for (const auto& [eye, view] : {std::pair{"left", "0"}, std::pair{"right", "1"}}) {
      const auto a = read_png(dir / ours / (std::string(eye) + ".png"));
      const auto b = read_png(runtime_->folder() /
                              ("frame-" + std::string(theirs) + "-projection-" + view + ".png"));
      ASSERT_TRUE(a && b) << ours << " " << eye;
      EXPECT_EQ(a->width, b->width);
      EXPECT_EQ(a->height, b->height);
      EXPECT_TRUE(a->rgba == b->rgba) << "frame " << ours << " " << eye;
    }
  }
}

TEST_F(HeadsetLoop, TheScreenViewsPaneStandsBeforeTheSeatOverTheDarkRoom) {
  // Paused from the first frame, the console shows its unbooted black picture: the pane's place
  // and size and the clear colour are all there is to see.
  const fs::path dir = root_.path() / "captures";
  const Ran ran =
      headset("pacing 0\nviews 2 96 96\n", {"--exit-after-frames", "12", "--xr-pause", "0,100",
                                            "--xr-capture", dir.string(), "--xr-capture-at", "10"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  for (const char* eye : {"left", "right"}) {
    const auto picture = qel_testkit::golden::read_png(dir / "10" / (std::string(eye) + ".png"));
    ASSERT_TRUE(picture) << picture.error();
    const auto matched = qel_testkit::golden::match(
        *picture, fs::path(QEL_DESKTOP_HEADSET_GOLDEN) / ("screen_" + std::string(eye) + ".png"),
        ::testing::TempDir());
    EXPECT_TRUE(matched) << matched.error();
  }
}

TEST_F(HeadsetLoop, TheChordOpensThePanelLayerAndItsPauseAndTheNextOneClosesThem) {
  const Ran ran = headset("pacing 0\n", {"--exit-after-frames", "12", "--xr-pad",
                                         "0:Back+Start,5:none,8:Back+Start,9:none"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 12u);
  for (std::size_t n = 0; n < frames.size(); ++n)
    EXPECT_EQ(field(frames[n], "layers"), n < 8 ? "2" : "1") << "the panel's layer, frame " << n;
  EXPECT_EQ(starting(out, "game paused="),
            (std::vector<std::string>{"game paused=1", "game paused=0"}));
  EXPECT_EQ(field(frames[3], "paused"), "1");
  EXPECT_EQ(field(frames[3], "game_ran"), "0") << "no console frame while the panel holds it";
  EXPECT_EQ(field(frames[10], "paused"), "0");
}

TEST_F(HeadsetLoop, ThePauseGesturePlaysFromTheFirstBegunFrame) {
  // The session becomes ready late: the gesture still starts at the first frame that began.
  const Ran ran = headset(
      "extensions XR_KHR_vulkan_enable2 XR_EXT_hand_tracking\nhand_tracking 1\npacing 0\n"
      "ready_at 20\n",
      {"--exit-after-frames", "60", "--xr-hands", "0:pause"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  EXPECT_EQ(starting(out, "game paused="), std::vector<std::string>{"game paused=1"});
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 60u);
  EXPECT_EQ(field(frames[0], "player_pause"), "0");
  EXPECT_EQ(field(frames.back(), "player_pause"), "1");
  std::size_t seen = 0;
  for (const auto& f : frames)
    if (field(f, "gestures").find("{\"gesture\":\"Pause\"") != std::string::npos) ++seen;
  EXPECT_EQ(seen, 1u) << "the recogniser saw the scripted fists once";
}

TEST_F(HeadsetLoop, LostTrackingHidesTheHeadAndARecentreMovesTheSeatToIt) {
  const Ran ran = headset("pacing 0\n", {"--exit-after-frames", "8", "--xr-lose-tracking", "2,3",
                                         "--xr-recenter-at", "3,6"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 8u);
  const struct {
    const char* head;
    const char* seat;
    const char* recenters;
  } want[] = {
      {"0.00000,1.60000,0.00000;0.00000,0.00000,0.00000,1.00000", "0.0000,0.0000,0.0000;0.0000",
       "0"},
      {"0.00000,1.60000,0.00000;0.00000,0.00000,0.00000,1.00000", "0.0000,0.0000,0.0000;0.0000",
       "0"},
      {"-", "0.0000,0.0000,0.0000;0.0000", "0"},
      {"-", "0.0000,0.0000,0.0000;0.0000", "0"},  // nothing to recentre on
      {"-", "0.0000,0.0000,0.0000;0.0000", "0"},
      {"0.00000,1.60000,0.00000;0.00000,0.00000,0.00000,1.00000", "0.0000,0.0000,0.0000;0.0000",
       "0"},
      {"0.00000,1.60000,0.00000;0.00000,0.00000,0.00000,1.00000", "0.0000,1.6000,0.0000;0.0000",
       "1"},
      {"0.00000,1.60000,0.00000;0.00000,0.00000,0.00000,1.00000", "0.0000,1.6000,0.0000;0.0000",
       "1"},
  };
  for (std::size_t n = 0; n < frames.size(); ++n) {
    EXPECT_EQ(field(frames[n], "head"), want[n].head) << n;
    EXPECT_EQ(field(frames[n], "seat"), want[n].seat) << n;
    EXPECT_EQ(field(frames[n], "recenters"), want[n].recenters) << n;
  }
  EXPECT_EQ(starting(out, "recenter seat="),
            std::vector<std::string>{"recenter seat=0.0000,1.6000,0.0000"});
  const auto refused = starting(out, "app Action(Recenter)");
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_TRUE(refused[0].ends_with(" error: The head is not tracked: nothing to recenter on."))
      << refused[0];
  EXPECT_TRUE(refused[1].ends_with(" ok: The view is in front of you again.")) << refused[1];
}

TEST_F(HeadsetLoop, AHeadWithoutAnOrientationIsUntrackedAndTheEyesKeepTheirView) {
  // Paused on the console's black picture, the eyes see nothing but the pane; from the runtime's
  // frame 4, the loop's frame 3, the head's orientation has no length.
  const fs::path dir = root_.path() / "captures";
  const Ran ran = headset("pacing 0\nviews 2 96 96\npose 4 head 0 1.6 0 0 0 0 0\n",
                          {"--exit-after-frames", "6", "--xr-pause", "0,100", "--xr-capture",
                           dir.string(), "--xr-capture-at", "2,5"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto frames = starting(lines(ran.out), "xrframe ");
  ASSERT_EQ(frames.size(), 6u);
  const std::regex no_number(R"([=,;:]-?(nan|inf)\b)");
  for (std::size_t n = 0; n < frames.size(); ++n) {
    EXPECT_EQ(field(frames[n], "head") == "-", n >= 3) << frames[n];
    EXPECT_FALSE(std::regex_search(frames[n], no_number)) << frames[n];
    EXPECT_EQ(keys_of(frames[n]),
              std::vector<std::string>(std::begin(kFrameFields), std::end(kFrameFields)));
  }
  for (const char* eye : {"left.png", "right.png"}) {
    const auto before = read_png(dir / "2" / eye), after = read_png(dir / "5" / eye);
    ASSERT_TRUE(before && after) << eye;
    const auto& px = before->rgba;
    bool one_colour = true;
    for (std::size_t i = 4; i < px.size(); ++i) one_colour = one_colour && px[i] == px[i % 4];
    EXPECT_FALSE(one_colour) << eye << ": the pane shows before";
    EXPECT_TRUE(after->rgba == before->rgba) << eye << ": the same view after";
  }
}

TEST_F(HeadsetLoop, AFieldOfViewOfNoSizeLeavesTheEyesAsTheyWereAndIsSaidOnce) {
  // From the runtime's frame 30, the loop's frame 29, both eyes' field of view is zero wide and
  // zero high: it cannot project, and the eyes keep the view they had.
  const fs::path dir = root_.path() / "captures";
  const Ran ran = headset("pacing 0\nviews 2 96 96\nfov 30 0 0 0 0\n",
                          {"--exit-after-frames", "33", "--xr-pause", "0,100", "--xr-capture",
                           dir.string(), "--xr-capture-at", "27,32"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto frames = starting(lines(ran.out), "xrframe ");
  ASSERT_EQ(frames.size(), 33u);
  const std::regex no_number(R"([=,;:]-?(nan|inf)\b)");
  for (std::size_t n = 0; n < frames.size(); ++n) {
    EXPECT_FALSE(std::regex_search(frames[n], no_number)) << frames[n];
    EXPECT_EQ(field(frames[n], "fov"), field(frames[0], "fov")) << frames[n];
  }
  const auto said = starting(lines(ran.err), "xr: ");
  ASSERT_EQ(said.size(), 1u) << ran.err;
  EXPECT_NE(said[0].find("field of view that cannot project (left 0, right 0, up 0, down 0)"),
            std::string::npos)
      << said[0];
  for (const char* eye : {"left.png", "right.png"}) {
    const auto before = read_png(dir / "27" / eye), after = read_png(dir / "32" / eye);
    ASSERT_TRUE(before && after) << eye;
    const auto& px = before->rgba;
    bool one_colour = true;
    for (std::size_t i = 4; i < px.size(); ++i) one_colour = one_colour && px[i] == px[i % 4];
    EXPECT_FALSE(one_colour) << eye << ": the pane shows before";
    EXPECT_TRUE(after->rgba == before->rgba) << eye << ": the same view after";
  }
}

TEST_F(HeadsetLoop, AnUnrenderedFrameCapturesNothingAndNoExitNoAutomaticCapture) {
  const fs::path listed = root_.path() / "listed";
  // The runtime's frame 4 is the loop's frame 3.
  const Ran skipped = headset(
      "pacing 0\nno_render 4\n",
      {"--exit-after-frames", "6", "--xr-capture", listed.string(), "--xr-capture-at", "3"});
  ASSERT_EQ(skipped.code, 0) << skipped.err;
  const auto frames = starting(lines(skipped.out), "xrframe ");
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(field(frames[3], "render"), "0");
  EXPECT_TRUE(starting(lines(skipped.out), "capture ").empty());
  EXPECT_FALSE(fs::exists(listed / "3"));

  const fs::path open_ended = root_.path() / "open";
  const Ran endless = headset("pacing 0\nexit_at 12\n", {"--xr-capture", open_ended.string()});
  ASSERT_EQ(endless.code, 0) << endless.err;
  EXPECT_TRUE(starting(lines(endless.out), "capture ").empty());
  EXPECT_FALSE(fs::exists(open_ended / "left.png"));

  const fs::path automatic = root_.path() / "auto";
  const Ran timed =
      headset("pacing 0\n", {"--exit-after-frames", "9", "--xr-capture", automatic.string()});
  ASSERT_EQ(timed.code, 0) << timed.err;
  const auto out = lines(timed.out);
  EXPECT_EQ(starting(out, "capture dir="),
            std::vector<std::string>{"capture dir=" + automatic.string()});
  // Right after the line of frame 6, two thirds of the way to 9.
  const auto at = std::find(out.begin(), out.end(), starting(out, "capture dir=")[0]);
  ASSERT_NE(at, out.end());
  EXPECT_EQ(field(*(at - 1), "n"), "5") << "the capture comes before its frame's line";
  EXPECT_TRUE(fs::exists(automatic / "left.png") && fs::exists(automatic / "right.png"));
}

TEST_F(HeadsetLoop, TheSavePointBelowTheExitIsWrittenThereAndPlayGoesOn) {
  const fs::path below = root_.path() / "below.state";
  const Ran saved =
      headset("pacing 0\n", {"--save-state-at", "4:" + below.string(), "--exit-at-frame", "9"});
  ASSERT_EQ(saved.code, 0) << saved.err << saved.out;
  const auto out = lines(saved.out);
  const auto written = starting(out, "state saved frame ");
  ASSERT_EQ(written.size(), 1u) << saved.out;
  EXPECT_TRUE(
      std::regex_match(written[0], std::regex("state saved frame 4 memory_hash [0-9a-f]{16} "
                                              "path " +
                                              below.string())))
      << written[0];
  EXPECT_TRUE(fs::exists(below));
  EXPECT_EQ(starting(out, "qel-desktop: frame 9 memory_hash ").size(), 1u) << "played on to 9";

  // A save point past the exit frame the command line refuses before headset play begins.
}

// The diorama view with the real room behind it, in the enhanced renderer.
constexpr const char* kDioramaWithRoom =
    R"({"graphics":{"renderer":"Ostravel","xr":{"view":"Diorama","passthrough":true}}})";

TEST_F(HeadsetLoop, TheRoomShowsThroughWhereNothingIsDrawn) {
  std::ofstream(data_ / "settings.json") << kDioramaWithRoom;
  const fs::path dir = root_.path() / "captures";
  const Ran ran =
      headset("pacing 0\nblend_modes 1 3\n",
              {"--exit-after-frames", "4", "--xr-capture", dir.string(), "--xr-capture-at", "2"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  EXPECT_EQ(out[2], "xr room: passthrough=alpha_blend blend_modes=OPAQUE,ALPHA_BLEND");
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 4u);
  for (const auto& f : frames) {
    EXPECT_EQ(field(f, "xr_view"), "diorama") << f;
    EXPECT_EQ(field(f, "passthrough"), "1") << f;
  }
  const auto left = read_png(dir / "2" / "left.png");
  ASSERT_TRUE(left);
  // The top-left corner lies above the pane: fully transparent.
  EXPECT_EQ(left->rgba[3], 0);
  EXPECT_EQ(left->rgba[0] | left->rgba[1] | left->rgba[2], 0);
}

TEST_F(HeadsetLoop, TheDioramaViewUnderTheOriginalRendererIsTheScreenView) {
  std::ofstream(data_ / "settings.json")
      << R"({"graphics":{"renderer":"Original","xr":{"view":"Diorama","passthrough":true}}})";
  const Ran ran = headset("pacing 0\nblend_modes 1 3\n", {"--exit-after-frames", "6"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto frames = starting(lines(ran.out), "xrframe ");
  ASSERT_EQ(frames.size(), 6u);
  for (const auto& f : frames) {
    EXPECT_EQ(field(f, "xr_view"), "screen") << f;
    EXPECT_EQ(field(f, "diorama"), "0") << f;
    EXPECT_EQ(field(f, "diorama_scale"), "0.0000") << f;
    EXPECT_EQ(field(f, "passthrough"), "0") << "no room without the diorama: " << f;
    EXPECT_EQ(field(f, "view"), "0") << "the console's own picture: " << f;
  }
}

TEST_F(HeadsetLoop, ARefusedRoomIsSaidOnceAndPlayGoesOn) {
  std::ofstream(data_ / "settings.json") << kDioramaWithRoom;
  const Ran ran = headset(
      "pacing 0\nextensions XR_KHR_vulkan_enable2 XR_FB_passthrough\npassthrough 1 1\n"
      "fail xrCreatePassthroughFB XR_ERROR_RUNTIME_FAILURE\n",
      {"--exit-after-frames", "6"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  const auto refused = starting(out, "xr room: refused (");
  ASSERT_EQ(refused.size(), 1u) << ran.out;
  EXPECT_TRUE(refused[0].starts_with("xr room: refused (xrCreatePassthroughFB: "));
  EXPECT_TRUE(refused[0].ends_with("): passthrough=unavailable for the session")) << refused[0];
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 6u);
  for (const auto& f : frames) EXPECT_EQ(field(f, "passthrough"), "0") << f;
}

// The lines come on the reader's thread: a hundred paced frames (over a second) leave it time
// to bring them however busy the machine, and the checks read the last frame.
TEST_F(HeadsetLoop, TheCommandLayerIsAnsweredInTheHeadset) {
  runtime_.emplace("pacing 1\n");
  const Ran ran = program(
      {"--xr", "--disc", kDisc.string(), "--exit-after-frames", "100", "--control"}, "-u DISPLAY",
      R"({"cmd":"panel","visible":true}
{"cmd":"status"}
not json
{"cmd":"app","request":{"Action":"Recenter"}}
{"cmd":"achievements"}
{"cmd":"settings"}
)");
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  std::vector<qel_core::json::Value> replies;
  for (const auto& l : out)
    if (l.starts_with("{")) {
      auto parsed = qel_core::json::parse_value(l);
      ASSERT_TRUE(parsed) << l;
      replies.push_back(std::move(*parsed));
    }
  ASSERT_EQ(replies.size(), 6u) << ran.out;
  EXPECT_EQ(qel_core::json::write_compact(replies[0]), R"({"visible":true})");
  EXPECT_TRUE(qel_core::json::member(replies[1], "frames")) << "the game's own status";
  EXPECT_TRUE(qel_core::json::member(replies[2], "error")) << "not JSON";
  EXPECT_EQ(qel_core::json::write_compact(replies[3]),
            R"({"message":"The view is in front of you again.","ok":true})");
  EXPECT_TRUE(qel_core::json::member(replies[4], "account")) << "the achievements client's status";
  EXPECT_TRUE(qel_core::json::member(replies[5], "graphics")) << "the settings";
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 100u);
  // The panel shows as its own layer and holds the game; the seat has moved to the head.
  EXPECT_EQ(field(frames.back(), "layers"), "2");
  EXPECT_EQ(field(frames.back(), "paused"), "1");
  EXPECT_EQ(field(frames.back(), "recenters"), "1");
  EXPECT_EQ(field(frames.back(), "seat"), "0.0000,1.6000,0.0000;0.0000");
}

// The overlay's items in the frame line keep their order whichever came up first: the notice
// of a saved state before fast-forward and before a held rewind.
TEST_F(HeadsetLoop, TheHudListsItsItemsInTheirOrderWhicheverCameFirst) {
  struct Case {
    const char* name;
    const char* commands;
    const char* shown;
  };
  const Case cases[] = {
      {"fast-forward after the notice",
       R"({"cmd":"app","request":{"Action":"SaveState"}}
{"cmd":"app","request":{"Action":"ToggleFastForward"}}
)",
       "ff,notice"},
      {"a rewind held after the notice",
       R"({"cmd":"app","request":{"Action":"ToggleFastForward"}}
{"cmd":"frames","count":200}
{"cmd":"app","request":{"Action":"SaveState"}}
{"cmd":"app","request":{"Rewind":true}}
)",
       "rewind,notice"},
  };
  for (const Case& c : cases) {
    fs::remove_all(data_ / "saves");
    fs::remove(data_ / "settings.json");
    // The commands come on the reader's thread: 150 paced frames (three seconds) leave it time
    // to bring them however busy the machine; the game's time is the frames' display times.
    runtime_.emplace("period 20000000\n");
    const Ran ran =
        program({"--xr", "--disc", kDisc.string(), "--exit-after-frames", "150", "--control"},
                "-u DISPLAY", c.commands);
    ASSERT_EQ(ran.code, 0) << c.name << ": " << ran.err << ran.out;
    std::set<std::string> huds;
    for (const auto& f : starting(lines(ran.out), "xrframe ")) huds.insert(field(f, "hud"));
    EXPECT_TRUE(huds.contains(c.shown)) << c.name << ": " << ::testing::PrintToString(huds);
    for (const auto& hud : huds) {
      const auto ff = hud.find("ff"), rewind = hud.find("rewind"), notice = hud.find("notice");
      if (ff != std::string::npos && rewind != std::string::npos) {
        EXPECT_LT(ff, rewind) << hud;
      }
      if (notice != std::string::npos) {
        if (ff != std::string::npos) {
          EXPECT_LT(ff, notice) << hud;
        }
        if (rewind != std::string::npos) {
          EXPECT_LT(rewind, notice) << hud;
        }
      }
    }
  }
}

// Each headset frame displays 200 ms after the last: more than the four console frames one frame
// runs at most are due, so four run in each, however busy the machine (the test build's clock
// is the display times). The first frame after a loaded state runs none (the state's time jump
// starts the frame clock there), so the pause at headset frame 8 holds the game at console
// frame 1028, within a stretch of map 1 where nothing moves.
constexpr const char* kFourConsoleFramesAFrame = "views 2 128 128\nperiod 200000000\n";

// Whether the paused game stands where seven headset frames of four from map 1's state leave it.
bool held_still(const std::string& line) {
  return field(line, "game_frames") == std::to_string(kMapOneSettled + 7 * 4);
}

std::string frame_line(const std::vector<std::string>& out, std::uint64_t n) {
  for (const auto& l : starting(out, "xrframe "))
    if (field(l, "n") == std::to_string(n)) return l;
  return "";
}

::testing::AssertionResult matches_goldens(const fs::path& dir, const std::string& name) {
  for (const char* eye : {"left", "right"}) {
    const auto picture = qel_testkit::golden::read_png(dir / (std::string(eye) + ".png"));
    if (!picture) return ::testing::AssertionFailure() << picture.error();
    const auto matched = qel_testkit::golden::match(
        *picture, fs::path(QEL_DESKTOP_HEADSET_GOLDEN) / (name + "_" + eye + ".png"),
        ::testing::TempDir());
    if (!matched) return ::testing::AssertionFailure() << matched.error();
  }
  return ::testing::AssertionSuccess();
}

TEST_F(HeadsetLoop, MapOneOnTheScreenAndStandingOnTheTable) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  const std::vector<std::string> held{"--load-state", state.string(),     "--xr-pause",
                                      "8,100",        "--xr-recenter-at", "0"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), held.begin(), held.end());
    return more;
  };

  // The screen view: the game's own picture of the field on the pane at eye height.
  const fs::path screen = root_.path() / "screen";
  const Ran on_screen =
      headset(kFourConsoleFramesAFrame, with({"--exit-after-frames", "11", "--xr-capture",
                                              screen.string(), "--xr-capture-at", "10"}));
  ASSERT_EQ(on_screen.code, 0) << on_screen.err << on_screen.out;
  const auto screened = frame_line(lines(on_screen.out), 10);
  EXPECT_TRUE(held_still(screened)) << screened;
  EXPECT_EQ(field(screened, "view"), "1") << "the enhanced renderer's picture";
  EXPECT_EQ(field(screened, "picture"), "320x216");
  EXPECT_EQ(field(screened, "diorama"), "0");
  EXPECT_TRUE(matches_goldens(screen / "10", "field_screen"));

  // The diorama view: the head bowed 35 degrees toward the table 0.45 m below the eyes.
  std::ofstream(data_ / "settings.json")
      << R"({"graphics":{"renderer":"Ostravel","xr":{"view":"Diorama"}}})";
  const fs::path table = root_.path() / "table";
  const Ran on_table =
      headset(std::string(kFourConsoleFramesAFrame) + "pose 0 head 0 1.6 0 -0.3007 0 0 0.9537\n",
              with({"--exit-after-frames", "16", "--xr-capture", table.string(), "--xr-capture-at",
                    "0,15"}));
  ASSERT_EQ(on_table.code, 0) << on_table.err << on_table.out;
  const auto out = lines(on_table.out);
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 16u);
  // Before the first rebuilt frame the flat picture is all there is.
  EXPECT_EQ(field(frames[0], "diorama"), "0");
  EXPECT_EQ(field(frames[0], "share"), "1.000");
  EXPECT_EQ(field(frames[0], "pane"), "-");
  EXPECT_EQ(field(frames[0], "world_scale"), "-");
  const auto& shown = frames[15];
  EXPECT_EQ(field(shown, "xr_view"), "diorama");
  EXPECT_EQ(field(shown, "diorama"), "1") << shown;
  EXPECT_EQ(field(shown, "share"), "0.000") << "eased all the way in";
  EXPECT_TRUE(held_still(shown)) << shown;
  EXPECT_NE(field(shown, "builds"), "0");
  EXPECT_EQ(field(shown, "builds"), field(frames[9], "builds"))
      << "built for the frames it was shown before the pause, and not again";
  EXPECT_EQ(field(shown, "diorama_scale"), "1.0000");
  // The table 0.6 m before the seat at eye height, 0.45 m down; its pane above the back edge.
  EXPECT_EQ(field(shown, "pane"), "0.000,1.923,-1.050");
  EXPECT_EQ(field(shown, "anchor"), "0.00000,1.15000,-0.60000");
  EXPECT_TRUE(std::regex_match(field(shown, "world_scale"), std::regex(R"(\d\.\d{6}e[-+]\d+)")))
      << shown;
  EXPECT_TRUE(std::regex_match(field(shown, "target"),
                               std::regex(R"(-?\d+\.\d{2},-?\d+\.\d{2},-?\d+\.\d{2})")));
  EXPECT_TRUE(
      std::regex_match(field(shown, "table"), std::regex(R"(-?\d+\.\d,-?\d+\.\d,-?\d+\.\d)")));
  // The screen record is the table's pane: the panel stands by the table now.
  EXPECT_NE(field(shown, "panel"), field(frames[0], "panel"));

  // Frame 0 had no table yet: its capture is the composed eyes alone.
  EXPECT_TRUE(fs::exists(table / "0" / "left.png"));
  EXPECT_FALSE(fs::exists(table / "0" / "pane.png"));
  for (const char* name : {"left-diorama.png", "right-diorama.png", "pane.png"})
    EXPECT_TRUE(fs::exists(table / "15" / name)) << name;
  const auto pane = read_png(table / "15" / "pane.png");
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->width * 216, pane->height * 320) << "the display area at the picture scale";
  const auto captured = starting(out, "capture ");
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured[0], "capture dir=" + (table / "0").string());
  const std::string number = R"(-?\d+\.\d{6})";
  const std::string matrix = number + "(," + number + "){15}";
  EXPECT_TRUE(std::regex_match(
      captured[1], std::regex("capture pane n=15 pose=" + matrix +
                              R"( size=0\.6000,0\.4050 left=)" + matrix + " right=" + matrix)))
      << captured[1];
  EXPECT_EQ(captured[2], "capture dir=" + (table / "15").string());
  // Outside the table and its pane the room's dark colour stays; the diorama's own eye
  // picture is transparent there.
  const auto eye = read_png(table / "15" / "left-diorama.png");
  ASSERT_TRUE(eye);
  EXPECT_EQ(eye->rgba[(eye->width * (eye->height - 1)) * 4 + 3], 0) << "the bottom-left corner";
  EXPECT_TRUE(matches_goldens(table / "15", "field_diorama"));

  // With the room shown, whatever the table, its scene and its pane leave uncovered stays
  // fully transparent, and the scene itself opaque.
  std::ofstream(data_ / "settings.json")
      << R"({"graphics":{"renderer":"Ostravel","xr":{"view":"Diorama","passthrough":true}}})";
  const fs::path room = root_.path() / "room";
  const Ran in_room = headset(
      std::string(kFourConsoleFramesAFrame) +
          "blend_modes 1 3\npose 0 head 0 1.6 0 -0.3007 0 0 0.9537\n",
      with({"--exit-after-frames", "16", "--xr-capture", room.string(), "--xr-capture-at", "15"}));
  ASSERT_EQ(in_room.code, 0) << in_room.err << in_room.out;
  EXPECT_EQ(field(frame_line(lines(in_room.out), 15), "passthrough"), "1");
  const auto seen = read_png(room / "15" / "left.png");
  const auto scene = read_png(room / "15" / "left-diorama.png");
  ASSERT_TRUE(seen && scene);
  ASSERT_EQ(seen->rgba.size(), scene->rgba.size());
  std::size_t open = 0, covered = 0;
  // Below the table pane's lowest row (the top quarter holds it).
  for (std::size_t i = seen->rgba.size() / 4; i < seen->rgba.size(); i += 4) {
    if (scene->rgba[i + 3] == 0) {
      ++open;
      EXPECT_EQ(seen->rgba[i] | seen->rgba[i + 1] | seen->rgba[i + 2] | seen->rgba[i + 3], 0)
          << "pixel " << i / 4;
    } else if (scene->rgba[i + 3] == 255) {
      ++covered;
      EXPECT_EQ(seen->rgba[i + 3], 255) << "pixel " << i / 4;
    }
  }
  EXPECT_GT(open, 1000u);
  EXPECT_GT(covered, 1000u);
}

// The underhand grab looks around map 1 from the leader's eyes and the next one leaves, each
// recognised three frames after its hands begin; the game held still from frame 8, once its
// frames have marked the leader's eyes, so that the look's picture is the same every run.
TEST_F(HeadsetLoop, TheUnderhandGrabLooksAroundMapOneAndTheNextLeaves) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  const fs::path dir = root_.path() / "look";
  const Ran ran = headset(
      "extensions XR_KHR_vulkan_enable2 XR_EXT_hand_tracking\nhand_tracking 1\n"
      "views 2 128 128\nperiod 200000000\n",
      {"--load-state", state.string(), "--xr-pause", "8,100", "--xr-recenter-at", "0", "--xr-hands",
       "2:inspect,12:inspect", "--exit-after-frames", "18", "--xr-capture", dir.string(),
       "--xr-capture-at", "1,10"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 18u);
  for (std::size_t n = 0; n < frames.size(); ++n) {
    const bool looking = n >= 5 && n < 15;
    EXPECT_EQ(field(frames[n], "fp"), looking ? "1" : "0") << "frame " << n;
  }
  EXPECT_EQ(field(frames[10], "diorama"), "0") << "the screen view";
  EXPECT_TRUE(matches_goldens(dir / "10", "field_first_person"));
  // Before the grab the screen showed the game's own picture.
  const auto before = qel_testkit::golden::read_png(dir / "1" / "left.png");
  const auto looked = qel_testkit::golden::read_png(dir / "10" / "left.png");
  ASSERT_TRUE(before && looked);
  EXPECT_GT(qel_testkit::golden::differing_pixels(*before, *looked), 1000u);
}

// The command layer's "first_person" in the headset: turned on over map 1 with an angle, and
// refused before any field has loaded. Sixty paced frames leave the reader's thread time to
// bring the line.
TEST_F(HeadsetLoop, TheFirstPersonCommandLooksAroundAFieldAndIsRefusedBeforeOne) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  const auto replies = [](const std::string& text) {
    std::vector<std::string> out;
    for (const auto& l : lines(text))
      if (l.starts_with("{")) out.push_back(l);
    return out;
  };
  runtime_.emplace("views 2 32 32\n");
  const Ran field_run =
      program({"--xr", "--disc", kDisc.string(), "--load-state", state.string(),
               "--exit-after-frames", "60", "--control"},
              "-u DISPLAY", R"({"cmd":"first_person","on":true,"yaw":30,"pitch":-10}
)");
  ASSERT_EQ(field_run.code, 0) << field_run.err << field_run.out;
  EXPECT_EQ(replies(field_run.out),
            std::vector<std::string>{R"({"first_person":true,"look":{"pitch":-10.0,"yaw":30.0}})"});
  const auto frames = starting(lines(field_run.out), "xrframe ");
  ASSERT_EQ(frames.size(), 60u);
  EXPECT_EQ(field(frames.back(), "fp"), "1");

  runtime_.emplace("views 2 32 32\n");
  const Ran logo_run =
      program({"--xr", "--disc", kDisc.string(), "--exit-after-frames", "60", "--control"},
              "-u DISPLAY", R"({"cmd":"first_person","on":true}
)");
  ASSERT_EQ(logo_run.code, 0) << logo_run.err << logo_run.out;
  EXPECT_EQ(replies(logo_run.out),
            std::vector<std::string>{
                R"({"error":"first-person inspection looks around a field: there is none now"})"});
  for (const auto& f : starting(lines(logo_run.out), "xrframe ")) EXPECT_EQ(field(f, "fp"), "0");
}

TEST_F(HeadsetLoop, AFrameWithoutLocatedViewsShowsTheTablesPaneAlone) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  std::ofstream(data_ / "settings.json")
      << R"({"graphics":{"renderer":"Ostravel","xr":{"view":"Diorama"}}})";
  const fs::path dir = root_.path() / "captures";
  // The runtime's frame 13 is the loop's frame 12.
  const Ran ran = headset("views 2 32 32\nperiod 200000000\nviews_invalid 13\n",
                          {"--load-state", state.string(), "--exit-after-frames", "14",
                           "--xr-capture", dir.string(), "--xr-capture-at", "11,12"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  EXPECT_EQ(field(frame_line(out, 12), "diorama"), "1");
  EXPECT_TRUE(fs::exists(dir / "11" / "left-diorama.png"));
  EXPECT_TRUE(fs::exists(dir / "12" / "pane.png"));
  EXPECT_FALSE(fs::exists(dir / "12" / "left-diorama.png")) << "no eyes to draw for";
  EXPECT_FALSE(fs::exists(dir / "12" / "right-diorama.png"));
}

// The leader's position in each frame line, in order.
std::vector<std::string> players(const std::vector<std::string>& out) {
  std::vector<std::string> positions;
  for (const auto& f : starting(out, "xrframe ")) positions.push_back(field(f, "player"));
  return positions;
}

TEST_F(HeadsetLoop, AScriptedPadWalksTheLeaderUntilItIsReleased) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  // A headset frame of 100 ms owes the most console frames one update runs (four), however
  // busy the machine, so the walk's length does not hang on the machine's pace: four frames of
  // Up carry the leader well short of map 1's northern exit.
  const auto walk = [&](const std::string& pads) {
    const Ran ran =
        headset("views 2 32 32\nperiod 100000000\n",
                {"--load-state", state.string(), "--exit-after-frames", "14", "--xr-pad", pads});
    EXPECT_EQ(ran.code, 0) << ran.err << ran.out;
    return players(lines(ran.out));
  };
  // Up held from frame 0 walks the leader; released at 4 it stands from then on.
  const auto walked = walk("0:Up,4:none");
  ASSERT_EQ(walked.size(), 14u);
  EXPECT_NE(walked[0], "-");
  EXPECT_NE(walked[3], walked[0]) << "walked while Up was held";
  for (std::size_t n = 6; n < walked.size(); ++n) EXPECT_EQ(walked[n], walked[5]) << n;
  // Of two entries for one frame the later is in force: nothing is held.
  const auto stood = walk("0:Up,0:none");
  ASSERT_EQ(stood.size(), 14u);
  for (const auto& p : stood) EXPECT_EQ(p, stood[0]);
  // Headset play does not run by default: with the setting on, Up alone still walks the same
  // steps, and Up with Run (East) goes further, running.
  std::ofstream(data_ / "settings.json") << R"({"run_by_default":true})";
  EXPECT_EQ(walk("0:Up,4:none"), walked) << "the setting gave the pad word the Run bit";
  const auto ran = walk("0:Up+East,4:none");
  ASSERT_EQ(ran.size(), 14u);
  const auto from_start = [&](const std::string& at) {
    float x0 = 0, y0 = 0, z0 = 0, x = 0, y = 0, z = 0;
    EXPECT_EQ(std::sscanf(walked[0].c_str(), "%f,%f,%f", &x0, &y0, &z0), 3) << walked[0];
    EXPECT_EQ(std::sscanf(at.c_str(), "%f,%f,%f", &x, &y, &z), 3) << at;
    return std::hypot(x - x0, z - z0);
  };
  EXPECT_GT(from_start(walked[3]), 0.0f);
  EXPECT_GT(from_start(ran[3]), from_start(walked[3])) << "Run held with Up runs";
}

// The leader's x and z in a frame line's "player" field.
std::optional<std::array<float, 2>> ground(const std::string& line) {
  float x = 0, y = 0, z = 0;
  if (std::sscanf(field(line, "player").c_str(), "%f,%f,%f", &x, &y, &z) != 3) return std::nullopt;
  return std::array{x, z};
}

TEST_F(HeadsetLoop, AWorldAimPointsTheGazeThroughTheTablesPlacement) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  // The leader stands at the world's origin; the head, bowed to the table, looks at its middle,
  // and a pinch walks toward where the chosen pointer meets the scene.
  struct Case {
    const char* name;
    const char* view;
    const char* pointer;
    const char* hands;
    std::optional<float> to_x;  // where the walk ends along x, none for no walk
  };
  const Case cases[] = {
      {"the gaze at a point left of the leader", "Diorama", "Eye", "16:pinch@world:-200/0/0", -200},
      {"the gaze at a point right of the leader", "Diorama", "Eye", "16:pinch@world:200/0/0", 200},
      {"aimed before the table shows, in force once it does", "Diorama", "Eye",
       "0:rest@world:-200/0/0,16:pinch", -200},
      // The same hands with the head's ray: the aim moves the gaze alone.
      {"the head's ray, wherever the aim", "Diorama", "Head", "16:pinch@world:-200/0/0", 0},
      {"no table, no gaze: the pinch points nowhere", "Screen", "Eye", "16:pinch@world:-200/0/0",
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::ofstream(data_ / "settings.json")
        << R"({"graphics":{"renderer":"Ostravel","xr":{"view":")" << c.view
        << R"("}},"assisted":{"pointer":")" << c.pointer << R"("}})";
    const Ran ran = headset(
        std::string("extensions XR_KHR_vulkan_enable2 XR_EXT_hand_tracking\nhand_tracking 1\n") +
            kFourConsoleFramesAFrame + "pose 0 head 0 1.6 0 -0.3007 0 0 0.9537\n",
        {"--load-state", state.string(), "--xr-recenter-at", "0", "--exit-after-frames", "40",
         "--xr-hands", c.hands});
    ASSERT_EQ(ran.code, 0) << c.name << ": " << ran.err << ran.out;
    const auto frames = starting(lines(ran.out), "xrframe ");
    ASSERT_EQ(frames.size(), 40u) << c.name;
    EXPECT_EQ(field(frames[16], "diorama"), std::string(c.view) == "Diorama" ? "1" : "0") << c.name;
    const auto start = ground(frames[15]);
    const auto end = ground(frames.back());
    ASSERT_TRUE(start && end) << c.name << ": " << frames.back();
    EXPECT_NEAR((*start)[0], 0, 1) << c.name;
    EXPECT_NEAR((*start)[1], 0, 1) << c.name;
    if (!c.to_x) {
      EXPECT_EQ(field(frames.back(), "assist"), "-") << c.name;
      EXPECT_EQ(*end, *start) << c.name;
      continue;
    }
    EXPECT_EQ(field(frames.back(), "assist"), "arrived") << c.name << ": " << frames.back();
    EXPECT_NEAR((*end)[0], *c.to_x, 15) << c.name;
    EXPECT_NEAR((*end)[1], 0, 40) << c.name;
  }
}

TEST_F(HeadsetLoop, AScriptedStickDownStepsTheZoomOnce) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  // Held for one frame: the repeat waits 400 ms after the first step.
  const Ran ran = headset("views 2 32 32\n", {"--load-state", state.string(), "--exit-after-frames",
                                              "10", "--xr-stick", "0:0/-1,1:0/0"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  auto saved = qel_core::json::parse_value(qel_testkit::read_text(data_ / "settings.json"));
  ASSERT_TRUE(saved);
  const auto* graphics = qel_core::json::member(*saved, "graphics");
  ASSERT_TRUE(graphics);
  const auto* zoom = qel_core::json::member(*graphics, "zoom_out");
  ASSERT_TRUE(zoom);
  EXPECT_EQ(qel_core::json::write_compact(*zoom), "125") << "one step of 25 out from 100";
}

TEST_F(HeadsetLoop, AStickHeldRightInFirstPersonTurnsOnceByThirtyDegrees) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  runtime_.emplace("views 2 32 32\n");
  // The stick goes right at frame 40, well after the command's line has come on the reader's
  // thread, however busy the machine.
  const Ran ran = program({"--xr", "--disc", kDisc.string(), "--load-state", state.string(),
                           "--exit-after-frames", "52", "--xr-stick", "40:1/0", "--control"},
                          "-u DISPLAY", R"({"cmd":"first_person","on":true,"yaw":0,"pitch":0}
)");
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto frames = starting(lines(ran.out), "xrframe ");
  ASSERT_EQ(frames.size(), 52u);
  EXPECT_EQ(field(frames[39], "fp"), "1");
  // The stick stays past 0.7: one turn, and none again until it falls below 0.3.
  std::set<std::string> looks;
  for (const auto& f : frames)
    if (field(f, "fp") == "1") looks.insert(field(f, "look"));
  EXPECT_EQ(looks, (std::set<std::string>{"0.0000,0.0000", "0.5236,0.0000"}))
      << ::testing::PrintToString(looks);
  EXPECT_EQ(field(frames.back(), "look"), "0.5236,0.0000");
}

TEST_F(HeadsetLoop, APictureChangingSizeReshapesThePaneFromTheNextFrame) {
  // The console's own picture: the opening changes its size at console frames 25 and 200.
  std::ofstream(data_ / "settings.json") << R"({"graphics":{"renderer":"Original"}})";
  const Ran ran = headset("pacing 0\nviews 2 16 16\n", {"--exit-at-frame", "240"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto frames = starting(lines(ran.out), "xrframe ");
  ASSERT_GT(frames.size(), 10u);
  // The panel stands by the pane, whose height follows the last picture's shape.
  std::size_t changes = 0;
  for (std::size_t n = 2; n + 1 < frames.size(); ++n) {
    const auto before = field(frames[n - 1], "picture"), now = field(frames[n], "picture");
    if (before == "-" || now == "-") continue;
    const auto panel = field(frames[n], "panel");
    EXPECT_EQ(panel, field(frames[n - 1], "panel")) << "frame " << n << " still has the old shape";
    if (before != now) {
      ++changes;
      EXPECT_NE(field(frames[n + 1], "panel"), panel) << "frame " << n + 1 << " has the new one";
      ++n;
    }
  }
  EXPECT_EQ(changes, 2u) << "256x240 to 320x240 to 320x216";
}

TEST_F(HeadsetLoop, TheBinauralPartOfTheLinesReadsAsJson) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  std::ofstream(data_ / "settings.json") << R"({"binaural":{"enabled":true}})";
  // The head turned 30 degrees about the vertical.
  const Ran ran = headset("views 2 32 32\npose 0 head 0 1.6 0 0 0.258819 0 0.965926\n",
                          {"--load-state", state.string(), "--exit-after-frames", "10"});
  ASSERT_EQ(ran.code, 0) << ran.err << ran.out;
  const auto out = lines(ran.out);
  const fs::path parts = root_.path() / "binaural.txt";
  {
    std::ofstream file(parts);
    for (const auto& f : starting(out, "xrframe ")) file << field(f, "binaural") << "\n";
    const auto exits = starting(out, "exit frames=");
    ASSERT_EQ(exits.size(), 1u);
    file << exits[0].substr(exits[0].find(" binaural=") + 10) << "\n";
  }
  const fs::path read = root_.path() / "read.txt";
  ASSERT_EQ(std::system((std::string(QEL_JQ) + " -c '[keys, (.effects | length > 0)]' <" +
                         shell_quoted(parts.string()) + " >" + shell_quoted(read.string()))
                            .c_str()),
            0)
      << qel_testkit::read_text(parts);
  const auto answers = lines(qel_testkit::read_text(read));
  ASSERT_EQ(answers.size(), 11u) << "ten frame lines and the exit line";
  for (const auto& a : answers)
    EXPECT_TRUE(a.starts_with(R"([["at","effects","head","music","view"],)")) << a;
  // By the end map 1's sound effects play from where their makers stand.
  EXPECT_EQ(answers.back(), R"([["at","effects","head","music","view"],true])");

  // The presenter hears with the tracked head while the headset plays, and without it at the
  // exit, where the head is let go.
  const fs::path heads = root_.path() / "heads.txt";
  ASSERT_EQ(std::system((std::string(QEL_JQ) +
                         " -c '.head | if . == null then null else (.[0] | if . < 0 then -. "
                         "else . end | . * 10 | round) end' <" +
                         shell_quoted(parts.string()) + " >" + shell_quoted(heads.string()))
                            .c_str()),
            0);
  const auto yaws = lines(qel_testkit::read_text(heads));
  ASSERT_EQ(yaws.size(), 11u);
  for (std::size_t k = 1; k < 10; ++k) EXPECT_EQ(yaws[k], "300") << "frame " << k;
  EXPECT_EQ(yaws.back(), "null");
}

// The lines of a run without the fields that tell the time it took.
std::vector<std::string> untimed(const std::string& out) {
  static const std::regex timed(R"( (wall_us|pdt_ns|present_us|presented_us)=[^ ]*)");
  std::vector<std::string> kept;
  for (const auto& l : lines(out)) kept.push_back(std::regex_replace(l, timed, ""));
  return kept;
}

TEST_F(HeadsetLoop, AScriptedVisitGivesTheSameLinesAgain) {
  const fs::path state = map_one();
  ASSERT_FALSE(state.empty());
  // Four console frames a headset frame (see above), hands tracked: recentred, a pinch on the
  // ground walks the leader, the pause gesture, the panel opened by the chord and closed.
  const std::string script =
      "extensions XR_KHR_vulkan_enable2 XR_EXT_hand_tracking\nhand_tracking 1\n"
      "views 2 32 32\nperiod 100000000\n";
  const std::vector<std::string> visit{"--load-state",
                                       state.string(),
                                       "--exit-after-frames",
                                       "40",
                                       "--xr-recenter-at",
                                       "0",
                                       "--xr-hands",
                                       "2:pinch@220/180,20:pause",
                                       "--xr-pad",
                                       "28:Back+Start,30:none,34:Back+Start,35:none"};
  const Ran first = headset(script, visit);
  ASSERT_EQ(first.code, 0) << first.err << first.out;
  const auto out = lines(first.out);
  const auto frames = starting(out, "xrframe ");
  ASSERT_EQ(frames.size(), 40u);
  // Four console frames in each headset frame until the pause, whatever the machine's pace.
  for (const auto& f : frames) {
    if (field(f, "n") != "0" && field(f, "paused") == "0") {
      EXPECT_EQ(field(f, "game_ran"), "4") << f;
    }
  }
  EXPECT_EQ(field(frames[0], "recenters"), "1");
  EXPECT_EQ(field(frames[4], "assist"), "moving") << frames[4];
  EXPECT_EQ(field(frames[5], "assist"), "arrived") << frames[5];
  EXPECT_NE(field(frames[10], "player"), field(frames[0], "player")) << "the pinch walked";
  EXPECT_EQ(field(frames[27], "player_pause"), "1") << "the pause gesture";
  EXPECT_EQ(field(frames[29], "layers"), "2") << "the panel by the chord";
  EXPECT_EQ(field(frames[39], "layers"), "1") << "and closed by it";
  EXPECT_EQ(starting(out, "game paused="), std::vector<std::string>{"game paused=1"});
  EXPECT_EQ(starting(out, "recenter seat=").size(), 1u);

  // A second run agrees in every line.
  const Ran second = headset(script, visit);
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(untimed(second.out), untimed(first.out));
}

}  // namespace
}  // namespace qel_desktop::testing
