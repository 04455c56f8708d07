// A scripted headset session of 300 frames: every eye image the runtime reads back is what the
// test drew into it for that eye and frame, the calls come in the frame cycle's order, and the
// core validation layer finds nothing; and hello_xr runs against the same runtime to its exit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "qel_core/memory/hash.h"
#include "qel_testkit/golden_picture.h"
#include "qel_xr/session.h"
#include "xr_fixture.h"

namespace qel_xr {
namespace {

using testing::RuntimeScript;
using testing::ScopedEnv;

// Runs a session against a scripted runtime and judges it by the runtime's journal, whose lines
// carry key=value fields. The script has to be in place before the session is made, and the
// journal is read after run_session has returned. The frame number ties both sides together: the
// test counts begun frames from 1 and derives its colours from that count, so it has to agree with
// the number the runtime logs. One further test repeats the session under a validation layer, and
// another gives hello_xr a script of its own.
constexpr int kFrames = 300;
constexpr std::uint32_t kWidth = 40, kHeight = 24;

// The colour the test clears an eye to in a frame, as 8-bit RGBA.
std::array<std::uint8_t, 4> colour(int frame, int eye) {
  // Red repeats after 251 frames and blue after 253, so no two of the 300 frames share both, and
  // green tells the eyes apart. Frame 252 has red 1 like frame 1, but its blue is 1764 % 253 = 246
  // instead of 7. An image from a wrong frame or eye thus has another colour.
  return {static_cast<std::uint8_t>(frame % 251), static_cast<std::uint8_t>(eye ? 200 : 7),
          static_cast<std::uint8_t>((frame * 7) % 253), 255};
}

// The runtime's image hash (FNV-1a over RGBA bytes) of a picture of one colour.
std::string uniform_hash(std::array<std::uint8_t, 4> rgba) {
  std::uint64_t hash = qel_core::kFnvOffsetBasis;
  // Each pixel's hash seeds the next, which equals one hash over all 40 * 24 * 4 = 3840 bytes.
  for (std::uint32_t i = 0; i < kWidth * kHeight; i++) hash = qel_core::fnv1a64(rgba, hash);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string field(const std::string& line, const std::string& key) {
  // The leading space keeps a key from matching the tail of a longer one.
  const auto at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const auto start = at + key.size() + 2;
  // For the last field on a line the inner find gives npos, and substr then stops at the line's
  // end. In "layer frame=7 view=1" the key frame is found at 5, so the value starts at 12 and is
  // "7".
  return line.substr(start, line.find(' ', start) - start);
}

// Runs the session; returns the frames begun.
int run_session() {
  auto context = XrContext::create();
  EXPECT_TRUE(context) << context.error().text();
  if (!context) return 0;
  auto session = context->create_session({});
  EXPECT_TRUE(session) << session.error().text();
  if (!session) return 0;
  int frames = 0;
  // The 20 spare turns cover turns that begin no frame, and bound the loop should the exit never
  // be requested.
  for (int loop = 0; loop < kFrames + 20 && !session->exit_requested(); loop++) {
    EXPECT_TRUE(session->poll_events());
    if (session->exit_requested()) break;
    auto frame = session->begin_frame();
    EXPECT_TRUE(frame) << frame.error().text();
    if (!frame || !*frame) continue;
    const int n = ++frames;
    EXPECT_TRUE(session->show_room(false));
    // A frame that is not to be rendered skips only the drawing; it was begun, so it is still
    // ended below.
    if ((*frame)->should_render) {
      auto drawn =
          session->render_eyes([n](qel_gfx::CommandEncoder& e, const qel_gfx::TextureView& left,
                                   const qel_gfx::TextureView& right, const qel_gfx::Texture&) {
            const qel_gfx::TextureView views[2] = {left, right};
            for (int eye = 0; eye < 2; eye++) {
              // The clear colour is given as fractions of 255 and has to come back as the same
              // bytes. The pass draws nothing, as its clear fills the whole eye.
              const auto c = colour(n, eye);
              e.begin_render_pass("eye", views[eye],
                                  qel_gfx::Color{c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1})
                  .end();
            }
          });
      EXPECT_TRUE(drawn) << drawn.error().text();
    }
    EXPECT_TRUE(session->end_frame(std::nullopt));
  }
  return frames;
}

const std::string kScript = "formats 37\nviews 2 " + std::to_string(kWidth) + " " +
                            std::to_string(kHeight) + "\npacing 0\nexit_at " +
                            std::to_string(kFrames) + "\nno_render 50 51\ncapture_at 7\n";

TEST(HeadsetRun, EveryEyeImageIsWhatWasDrawnInTheCyclesOrder) {
  RuntimeScript script(kScript);
  EXPECT_EQ(run_session(), kFrames);
  std::map<std::pair<int, int>, std::string> hashes;
  for (const std::string& line : script.calls("layer")) {
    // A line without a frame or view field makes std::stoi throw on the empty string, which fails
    // the test.
    hashes[{std::stoi(field(line, "frame")), std::stoi(field(line, "view"))}] = field(line, "hash");
    EXPECT_EQ(field(line, "index"), field(line, "view")) << line;
  }
  // Two eyes in 298 rendered frames give 596 entries. The count is taken before the loop below,
  // where operator[] adds an empty entry for a missing pair.
  EXPECT_EQ(hashes.size(), std::size_t{2 * (kFrames - 2)});
  for (int n = 1; n <= kFrames; n++) {
    for (int eye = 0; eye < 2; eye++) {
      if (n == 50 || n == 51) {
        EXPECT_FALSE(hashes.count(std::pair(n, eye))) << n;
        continue;
      }
      EXPECT_EQ(hashes[std::pair(n, eye)], uniform_hash(colour(n, eye)))
          << "frame " << n << " eye " << eye;
    }
  }
  // The calls of each rendered frame, in the frame cycle's order.
  const std::set<std::string> marks = {"xrWaitFrame",
                                       "xrBeginFrame",
                                       "xrLocateViews",
                                       "xrLocateSpace",
                                       "xrSyncActions",
                                       "xrAcquireSwapchainImage",
                                       "xrWaitSwapchainImage",
                                       "xrReleaseSwapchainImage",
                                       "xrEndFrame"};
  std::vector<std::string> order;
  for (const std::string& line : script.journal()) {
    const std::string call = line.substr(0, line.find(' '));
    // Calls outside the frame cycle, such as those of setup and teardown, are dropped so that the
    // rest can be compared as one sequence.
    if (marks.count(call)) order.push_back(call);
  }
  const std::vector<std::string> rendered = {"xrWaitFrame",
                                             "xrBeginFrame",
                                             "xrLocateViews",
                                             "xrLocateSpace",
                                             "xrSyncActions",
                                             "xrAcquireSwapchainImage",
                                             "xrWaitSwapchainImage",
                                             "xrReleaseSwapchainImage",
                                             "xrEndFrame"};
  // An unrendered frame still locates the views and syncs the actions; only the three swapchain
  // calls fall away.
  const std::vector<std::string> skipped = {"xrWaitFrame",   "xrBeginFrame",  "xrLocateViews",
                                            "xrLocateSpace", "xrSyncActions", "xrEndFrame"};
  std::vector<std::string> expected;
  for (int n = 1; n <= kFrames; n++) {
    const auto& one = n == 50 || n == 51 ? skipped : rendered;
    expected.insert(expected.end(), one.begin(), one.end());
  }
  // One image is acquired per rendered frame for both eyes, so 298 * 9 + 2 * 6 = 2694 calls are
  // expected.
  EXPECT_EQ(order, expected);
  // The capture frame's pictures are written beside the journal as they were drawn.
  for (int eye = 0; eye < 2; eye++) {
    auto picture = qel_testkit::golden::read_png(
        script.folder() / ("frame-7-projection-" + std::to_string(eye) + ".png"));
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, kWidth);
    EXPECT_EQ(picture->height, kHeight);
    const auto c = colour(7, eye);
    std::vector<std::uint8_t> uniform;
    for (std::uint32_t i = 0; i < kWidth * kHeight; i++)
      uniform.insert(uniform.end(), c.begin(), c.end());
    EXPECT_EQ(picture->rgba, uniform) << eye;
  }
  // The session ended through STOPPING and EXITING.
  EXPECT_EQ(script.calls("xrEndSession").size(), 1u);
}

TEST(CrossCheck, TheCoreValidationLayerFindsNothingInTheSession) {
  RuntimeScript script(kScript);
  const auto report = script.folder() / "validation.txt";
  // The variables are set before run_session creates its context, because the OpenXR loader looks
  // for layers when an instance is created.
  ScopedEnv path("XR_API_LAYER_PATH",
                 std::filesystem::path(testing::kCoreValidation).parent_path().string());
  ScopedEnv layers("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation");
  ScopedEnv file("XR_CORE_VALIDATION_FILE_NAME", report.string());
  EXPECT_EQ(run_session(), kFrames);
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("VUID"), std::string::npos) << text.str().substr(0, 4000);
}

std::string run(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> chunk;
    while (std::fgets(chunk.data(), chunk.size(), pipe)) output += chunk.data();
    // The exit status is not taken from here; a caller that needs it has the shell print it into
    // the output.
    pclose(pipe);
  }
  return output;
}

TEST(CrossCheck, HelloXrRunsAScriptedSessionToItsExit) {
  RuntimeScript script("formats 43 50 37 44\nviews 2 64 48\npacing 0\nexit_at 90\n");
  // hello_xr ends on a key press or the end of its input: its input is a pipe the test holds open.
  const auto keys = script.folder() / "keys";
  ASSERT_EQ(mkfifo(keys.c_str(), 0600), 0);
  // Opened for both reading and writing, the pipe does not block here for want of a partner on
  // Linux, and its reader sees no end of input while this descriptor lives. It is therefore closed
  // only after the program has ended.
  const int held = open(keys.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  // The echoed status is that of timeout, which passes on the program's own or gives 124 after 60
  // seconds.
  const std::string output = run("timeout 60 " + std::string(testing::kHelloXr) + " -g Vulkan2 < " +
                                 keys.string() + " 2>&1; echo exit=$?");
  close(held);
  EXPECT_NE(output.find("exit=0"), std::string::npos) << output.substr(0, 6000);
  EXPECT_EQ(script.calls("xrEndSession").size(), 1u) << output.substr(0, 6000);
  EXPECT_GE(script.calls("xrEndFrame").size(), 89u);
  for (const std::string& line : script.calls("xrEndFrame")) {
    EXPECT_NE(line.find("-> XR_SUCCESS"), std::string::npos) << line;
  }
  EXPECT_FALSE(script.calls("layer").empty());
}

}  // namespace
}  // namespace qel_xr
