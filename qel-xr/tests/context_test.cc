// XrContext through the real loader and our test runtime: the capabilities a script's system
// gives, each step's failure as its text, and the loader's own tools and validation layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "qel_xr/xr.h"
#include "xr_fixture.h"

namespace qel_xr {
namespace {

using testing::RuntimeScript;
using testing::ScopedEnv;

// Runs XrContext::create against a scripted OpenXR runtime and checks what comes out. A
// RuntimeScript sets, one line per setting, what the runtime offers or which call fails, and its
// journal records the calls that reached the runtime. The script therefore has to exist before
// create is called and stay alive while its journal is read. Tables drive the room, extension and
// failure tests; the rest cover the instance's lifetime, unreadable scripts, result texts, and the
// loader's runtime list and validation layer.
constexpr const char* kVulkan = "XR_KHR_vulkan_enable2";

// One script and the capabilities it must lead to. passthrough_error is for a context that was
// created although its passthrough query failed.
struct RoomCase {
  const char* name;
  std::string script;
  XrEnvironmentBlendMode blend_mode;
  std::optional<Passthrough> room;
  std::optional<std::string> passthrough_error;
};

// GoogleTest finds this overload by argument type and prints the case's name in failures in place
// of the struct's raw bytes.
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class Room : public ::testing::TestWithParam<RoomCase> {};

TEST_P(Room, FollowsTheOfferedModesAndThePassthroughQuery) {
  const RoomCase& c = GetParam();
  RuntimeScript script(c.script);
  auto context = XrContext::create();
  // The message after << is evaluated only when the assertion fails, which matters because error()
  // must not be called on a context that succeeded.
  ASSERT_TRUE(context) << context.error().text();
  EXPECT_EQ(context->capabilities.blend_mode, c.blend_mode);
  EXPECT_EQ(context->capabilities.room, c.room);
  EXPECT_EQ(context->capabilities.passthrough_error, c.passthrough_error);
}

// An extensions line replaces the runtime's default list, so Vulkan has to be named again or
// creation would stop before passthrough is looked at, as NoVulkanEnable shows.
const std::string kLayer = std::string("extensions ") + kVulkan + " XR_FB_passthrough\n";

// The first mode listed becomes blend_mode: "1 3" gives opaque, "2" gives additive. Alpha blending
// anywhere in the list decides the room and wins over the passthrough layer. The layer needs only
// one of its two flags, as "1 0" and "0 1" both give Layer and "0 0" gives none. In FailingQuery
// the context is still created, with no room and the failure kept as text, whereas the same
// function failing in HandQueryFails ends creation.
INSTANTIATE_TEST_SUITE_P(
    Cases, Room,
    ::testing::Values(
        RoomCase{"OpaqueThenAlpha", "blend_modes 1 3\n", XR_ENVIRONMENT_BLEND_MODE_OPAQUE,
                 Passthrough::AlphaBlend, std::nullopt},
        RoomCase{"OpaqueOnly", "blend_modes 1\n", XR_ENVIRONMENT_BLEND_MODE_OPAQUE, std::nullopt,
                 std::nullopt},
        RoomCase{"AlphaWinsOverTheLayer", kLayer + "blend_modes 1 3\npassthrough 1 1\n",
                 XR_ENVIRONMENT_BLEND_MODE_OPAQUE, Passthrough::AlphaBlend, std::nullopt},
        RoomCase{"LayerWithoutItsFlags", kLayer + "passthrough 0 0\n",
                 XR_ENVIRONMENT_BLEND_MODE_OPAQUE, std::nullopt, std::nullopt},
        RoomCase{"LayerBySupport", kLayer + "passthrough 1 0\n", XR_ENVIRONMENT_BLEND_MODE_OPAQUE,
                 Passthrough::Layer, std::nullopt},
        RoomCase{"LayerByCapability", kLayer + "passthrough 0 1\nblend_modes 2\n",
                 XR_ENVIRONMENT_BLEND_MODE_ADDITIVE, Passthrough::Layer, std::nullopt},
        RoomCase{
            "FailingQuery",
            kLayer + "passthrough 1 1\nfail xrGetSystemProperties XR_ERROR_RUNTIME_FAILURE 2\n",
            XR_ENVIRONMENT_BLEND_MODE_OPAQUE, std::nullopt,
            "xrGetSystemProperties: the runtime failed to handle the function in an "
            "unexpected way that is not covered by another error result"}),
    [](const auto& info) { return info.param.name; });

// AlphaWinsOverTheLayer uses the same script and sees only the outcome. This test looks at the
// journal, to show the layer is still queried when alpha blending has already settled the room.
TEST(Context, AlphaBlendingStillAsksForThePassthroughLayer) {
  RuntimeScript script(kLayer + "blend_modes 1 3\npassthrough 1 1\n");
  auto context = XrContext::create();
  ASSERT_TRUE(context) << context.error().text();
  const auto queries = script.calls("xrGetSystemProperties");
  // Fatal on purpose: queries[1] below would read past the end of a shorter list.
  ASSERT_EQ(queries.size(), 2u);
  // The second record chained behind the first, in that order.
  EXPECT_NE(queries[1].find("chained=1000118006 chained=1000118000"), std::string::npos)
      << queries[1];
}

// Each scripted value differs from the others, so a capability filled from the wrong field shows
// up. hand_interaction has to be false because its extension is not in the list.
TEST(Context, ReadsTheSystemAndRegistersTheApplication) {
  RuntimeScript script(std::string("extensions ") + kVulkan +
                       " XR_EXT_hand_tracking XR_EXT_eye_gaze_interaction\n"
                       "views 2 96 80\nsystem Bench Visor\nvendor_id 4660\nmax_layers 5\n"
                       "hand_tracking 1\neye_gaze 1\n");
  auto context = XrContext::create();
  ASSERT_TRUE(context) << context.error().text();
  const Capabilities& caps = context->capabilities;
  EXPECT_EQ(caps.runtime, "qel test runtime 0.1.0");
  EXPECT_EQ(caps.system, "Bench Visor");
  EXPECT_EQ(caps.eye_width, 96u);
  EXPECT_EQ(caps.eye_height, 80u);
  EXPECT_EQ(caps.vendor_id, 4660u);
  EXPECT_EQ(caps.max_layers, 5u);
  EXPECT_TRUE(caps.hand_tracking);
  EXPECT_TRUE(caps.eye_gaze);
  EXPECT_FALSE(caps.hand_interaction);
  // llvmpipe is Mesa's software renderer, so this passes only where the runtime's Vulkan device is
  // that one. Only fragments are matched, as the rest of the text varies by machine.
  EXPECT_NE(caps.gpu.find("llvmpipe"), std::string::npos) << caps.gpu;
  EXPECT_NE(caps.gpu.find(" ("), std::string::npos) << caps.gpu;
  const auto created = script.calls("xrCreateInstance");
  ASSERT_EQ(created.size(), 1u);
  // The whole journal line is compared, so a change to the application record, the API version,
  // the layers or the extension order fails here.
  EXPECT_EQ(created[0],
            "xrCreateInstance application=\"Tessalune Ostravel\" applicationVersion=0 "
            "engine=\"qel\" engineVersion=0 apiVersion=1.0.0 layers=0 "
            "extensions=XR_KHR_vulkan_enable2,XR_EXT_hand_tracking,XR_EXT_eye_gaze_interaction "
            "-> XR_SUCCESS");
}

// offered is separated by spaces, as the script reads it, and enabled by commas, as the journal
// writes it.
struct ExtensionCase {
  const char* name;
  std::string offered;
  std::string enabled;
  bool hand_interaction, microgestures;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class Extensions : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(Extensions, MicrogesturesNeedHandInteraction) {
  const ExtensionCase& c = GetParam();
  RuntimeScript script("extensions " + c.offered + "\n");
  auto context = XrContext::create();
  ASSERT_TRUE(context) << context.error().text();
  EXPECT_EQ(context->capabilities.hand_interaction, c.hand_interaction);
  EXPECT_EQ(context->capabilities.microgestures, c.microgestures);
  const auto created = script.calls("xrCreateInstance");
  ASSERT_EQ(created.size(), 1u);
  // The closing " ->" pins the end of the list, so an extension enabled beyond the expected ones
  // fails the match instead of passing as a longer list.
  EXPECT_NE(created[0].find("extensions=" + c.enabled + " ->"), std::string::npos) << created[0];
}

// Both offers microgestures first and Vulkan last, yet expects Vulkan first: the enabled list
// follows the program's own order, not the runtime's. MicroAlone shows microgestures are not even
// requested without hand interaction, and UnknownLeftOut that an unrecognised extension is not
// passed on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Extensions,
    ::testing::Values(ExtensionCase{"MicroAlone",
                                    "XR_META_hand_tracking_microgestures XR_KHR_vulkan_enable2",
                                    "XR_KHR_vulkan_enable2", false, false},
                      ExtensionCase{"Both",
                                    "XR_META_hand_tracking_microgestures XR_EXT_hand_interaction "
                                    "XR_KHR_vulkan_enable2",
                                    "XR_KHR_vulkan_enable2,XR_EXT_hand_interaction,"
                                    "XR_META_hand_tracking_microgestures",
                                    true, true},
                      ExtensionCase{"UnknownLeftOut", "XR_KHR_vulkan_enable2 XR_EXT_something_else",
                                    "XR_KHR_vulkan_enable2", false, false}),
    [](const auto& info) { return info.param.name; });

// result is empty when the context itself turned down what the runtime offered, since no OpenXR
// call failed and there is no code to carry.
struct FailureCase {
  const char* name;
  std::string script;
  std::string text;
  std::optional<std::int32_t> result;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, NameTheirStep) {
  const FailureCase& c = GetParam();
  RuntimeScript script(c.script);
  auto context = XrContext::create();
  // Has to be fatal, because error() may only be read when there is no context.
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().text(), c.text);
  EXPECT_EQ(context.error().result, c.result);
}

// Each text is the failing step, a colon and the reason. NoVulkanEnable, ThreeViews and
// NoBlendMode are successful answers the context cannot use, hence no code; a bare "blend_modes"
// line offers an empty list. The others carry the code of the call that failed, whether it came
// from a fail line or from a headset switched off.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        FailureCase{"NoHeadset", "headset 0\n",
                    "xrGetSystem: the specified form factor is supported, but the device is "
                    "currently not available, e.g. not plugged in or powered off",
                    XR_ERROR_FORM_FACTOR_UNAVAILABLE},
        FailureCase{"NoVulkanEnable", "extensions XR_EXT_hand_tracking\n",
                    "OpenXR runtime: XR_KHR_vulkan_enable2 is not offered", std::nullopt},
        FailureCase{"ThreeViews", "views 3 64 64\n",
                    "view configuration: primary stereo has 3 views", std::nullopt},
        FailureCase{"NoBlendMode", "blend_modes\n", "blend modes: none offered", std::nullopt},
        FailureCase{"InstanceRefused", "fail xrCreateInstance XR_ERROR_INITIALIZATION_FAILED\n",
                    "xrCreateInstance: initialization of object could not be completed",
                    XR_ERROR_INITIALIZATION_FAILED},
        FailureCase{"UnlistedCode", "fail xrGetInstanceProperties XR_ERROR_RUNTIME_UNAVAILABLE\n",
                    "xrGetInstanceProperties: the loader was unable to find or load a runtime",
                    XR_ERROR_RUNTIME_UNAVAILABLE},
        FailureCase{
            "HandQueryFails",
            std::string("extensions ") + kVulkan +
                " XR_EXT_hand_tracking\nfail xrGetSystemProperties XR_ERROR_SYSTEM_INVALID 2\n",
            "xrGetSystemProperties: the provided XrSystemId was invalid", XR_ERROR_SYSTEM_INVALID},
        FailureCase{"VulkanRequirements",
                    "fail xrGetVulkanGraphicsRequirements2KHR XR_ERROR_SYSTEM_INVALID\n",
                    "xrGetVulkanGraphicsRequirements2KHR: the provided XrSystemId was invalid",
                    XR_ERROR_SYSTEM_INVALID}),
    [](const auto& info) { return info.param.name; });

TEST(Context, AMissingLoader) {
  RuntimeScript script("");
  // Vulkan is opened first and asserted, so the failure that follows can only come from the OpenXR
  // loader's name.
  auto vulkan = VulkanLoader::open();
  ASSERT_TRUE(vulkan) << vulkan.error().text();
  auto context = XrContext::create("libopenxr_loader_absent.so.1", *vulkan);
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().text(),
            "loading the OpenXR loader: failed loading OpenXR loader or a required symbol from "
            "dynamic library");
  EXPECT_FALSE(context.error().result);
  // An empty journal shows that creation stopped before anything reached the runtime.
  EXPECT_TRUE(script.journal().empty());
}

TEST(Context, ReleasesTheInstanceWithItsLastHolder) {
  RuntimeScript script("");
  // Declared outside the block so that it outlives the context, and optional so that the last
  // holder can be dropped at a chosen moment.
  std::optional<Instance> kept;
  {
    auto context = XrContext::create();
    ASSERT_TRUE(context) << context.error().text();
    kept = context->instance;
  }
  // The context is gone by now, but the copy still holds the instance, so nothing may have been
  // destroyed yet.
  EXPECT_TRUE(script.calls("xrDestroyInstance").empty());
  kept.reset();
  // Comparing the whole list also rules out a second destroy call, which a search for the line
  // would miss.
  EXPECT_EQ(script.calls("xrDestroyInstance"),
            std::vector<std::string>{"xrDestroyInstance -> XR_SUCCESS"});
}

TEST(Context, TheTestRuntimeRefusesAScriptItCannotRead) {
  const struct {
    const char* name;
    const char* file;  // in the case's folder
    // The huge file's (1 << 20) + 1 is 1,048,577 bytes, one more than 1 MiB, so it tests the bound
    // at its edge.
    std::size_t size;  // of a comment line written there, or 0 for none
    const char* why;   // none: the script is read
  } cases[] = {
      {"a file that is not there", "missing.txt", 0, "No such file or directory"},
      {"a folder", ".", 0, "not a file"},
      {"a script past its bound", "huge.txt", (1 << 20) + 1, "larger than 1 MiB"},
      {"an empty script, the defaults", "empty.txt", 0, nullptr},
  };
  for (const auto& c : cases) {
    // Supplies the folder and the journal; the variable set below then points the runtime at the
    // case's own file instead of this empty script.
    RuntimeScript script("");
    const auto path = script.folder() / c.file;
    // One character less than size, because the newline makes up the last byte.
    if (c.size) std::ofstream(path) << std::string(c.size - 1, '#') << '\n';
    // The accepted case needs a real file of no length; without this line it would be refused as
    // missing, like the first case.
    if (c.why == nullptr) std::ofstream{path};
    ScopedEnv named("QEL_XR_RUNTIME_SCRIPT", path.string());
    ::testing::internal::CaptureStderr();
    auto context = XrContext::create();
    // Capture is ended before any assertion, since a fatal one returns from the test and would
    // leave standard error captured for the tests that follow.
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.why == nullptr) {
      EXPECT_TRUE(context) << c.name << ": " << context.error().text();
      EXPECT_EQ(said.find("qel test runtime:"), std::string::npos) << c.name << ": " << said;
      continue;
    }
    ASSERT_FALSE(context) << c.name;
    EXPECT_TRUE(context.error().text().starts_with("xrCreateInstance: ")) << context.error().text();
    const std::string refusal =
        "QEL_XR_RUNTIME_SCRIPT names " + path.string() + ", which cannot be read: " + c.why;
    const auto journal = script.journal();
    // The journal carries the refusal under "script: " while standard error carries it under "qel
    // test runtime: ", so the shared part is built once and both are checked against it.
    EXPECT_NE(std::ranges::find(journal, "script: " + refusal), journal.end())
        << c.name << ": " << ::testing::PrintToString(journal);
    // Said once on standard error, however often the loader asks.
    const std::string line = "qel test runtime: " + refusal + "\n";
    const auto first = said.find(line);
    EXPECT_NE(first, std::string::npos) << c.name << ": " << said;
    // Searching from first + 1 finds any repeat. If the line was missing altogether, npos + 1
    // wraps to 0 and the search simply comes up empty again, so only the check above fails.
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << c.name << ": " << said;
  }
}

// The last case uses a number with no name in the registry, to show that the fallback text keeps
// the code.
TEST(ResultDescription, FollowsTheRegistry) {
  const struct {
    XrResult result;
    const char* text;
  } cases[] = {
      {XR_ERROR_RUNTIME_FAILURE,
       "the runtime failed to handle the function in an unexpected way that is not covered by "
       "another error result"},
      {XR_ERROR_SESSION_NOT_RUNNING, "the session is not yet running"},
      {XR_ERROR_INSTANCE_LOST,
       "the XrInstance was lost or could not be found. It will need to be destroyed and "
       "optionally recreated"},
      {static_cast<XrResult>(-999), "unknown error (code -999)"},
  };
  for (const auto& c : cases) EXPECT_EQ(result_description(c.result), c.text);
}

// Collects what a command writes to standard output. A line longer than the 511 characters fgets
// can take arrives in pieces that join up again. The exit status is dropped, and a command that
// cannot be started gives an empty string, so callers have to judge by the text.
std::string run(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> chunk;
    while (std::fgets(chunk.data(), chunk.size(), pipe)) output += chunk.data();
    pclose(pipe);
  }
  return output;
}

TEST(CrossCheck, TheLoadersRuntimeListNamesOurRuntime) {
  const char* tool = testing::kRuntimeList;
  RuntimeScript script(
      "system qel scripted visor\nextensions XR_KHR_vulkan_enable2 XR_EXT_hand_tracking\n");
  // popen reads standard output only; 2>&1 folds in the tool's errors, so that a failing check
  // prints them as well.
  const std::string output = run(std::string(tool) + " 2>&1");
  EXPECT_NE(output.find("systemName: qel scripted visor\n"), std::string::npos) << output;
  EXPECT_NE(output.find("XR_EXT_hand_tracking 1\n"), std::string::npos) << output;
}

TEST(CrossCheck, TheCoreValidationLayerReportsNothing) {
  const char* manifest = testing::kCoreValidation;
  RuntimeScript script(std::string("extensions ") + kVulkan +
                       " XR_EXT_hand_tracking XR_EXT_eye_gaze_interaction\nblend_modes 1 3\n");
  const auto report = script.folder() / "validation.txt";
  // The loader expects a folder to search here, not the manifest, hence parent_path. All three
  // variables must be set before create, because the loader picks up its layers while the instance
  // is being created.
  ScopedEnv path("XR_API_LAYER_PATH", std::filesystem::path(manifest).parent_path().string());
  ScopedEnv layers("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation");
  ScopedEnv file("XR_CORE_VALIDATION_FILE_NAME", report.string());
  // Reads the file afresh on each call, as the layer adds to it between the two checks. A file
  // that does not exist reads as an empty string.
  const auto reported = [&] {
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto context = XrContext::create();
  ASSERT_TRUE(context) << context.error().text();
  // A silent layer and one that never loaded look the same here, so this check means something
  // only together with the provoked report below.
  EXPECT_EQ(reported().find("VUID"), std::string::npos) << reported();
  // The layer is listening: a record of the wrong type is reported.
  XrSystemProperties wrong{XR_TYPE_UNKNOWN};
  // Fetched through the context's own instance, so the call passes through the validation layer
  // before it would reach the runtime.
  const auto get = context->instance.get<PFN_xrGetSystemProperties>("xrGetSystemProperties");
  EXPECT_EQ(get(context->instance.handle(), context->system_id, &wrong),
            XR_ERROR_VALIDATION_FAILURE);
  EXPECT_NE(reported().find("VUID"), std::string::npos) << reported();
}

}  // namespace
}  // namespace qel_xr
