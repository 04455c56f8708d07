// The Vulkan device through the runtime: the loader's version answered through a door, the
// graphics family, a wrapped image outliving its texture, and a triangle drawn on the device.

#include <gtest/gtest.h>

#include <cstring>

#include "flat_frag.h"
#include "flat_vert.h"
#include "qel_gfx/raw.h"
#include "qel_render/gpu.h"
#include "qel_testkit/golden_picture.h"
#include "qel_xr/xr.h"
#include "xr_fixture.h"

namespace qel_xr {
namespace {

using testing::RuntimeScript;
using testing::ScopedEnv;

// The door: the system's loader, with some answers of its own.
struct Door {
  // Vulkan's entry points carry no pointer for the caller's own data, so the door keeps its state
  // in statics. They outlast a test, which is why loader() sets all four afresh.
  static inline PFN_vkGetInstanceProcAddr real = nullptr;
  static inline std::optional<std::uint32_t> version;  // none: no vkEnumerateInstanceVersion
  static inline bool split_families = false;
  // Written when a device is asked for and read by the test afterwards, as the failed creation
  // leaves no device to look at.
  static inline std::optional<std::uint32_t> asked_family;

  // The version is read without a check because get() hands out this function only while one is
  // set.
  static VKAPI_ATTR VkResult VKAPI_CALL enumerate_version(std::uint32_t* out) {
    *out = *version;
    return VK_SUCCESS;
  }
  // A transfer-only family 0 ahead of the device's own families.
  static VKAPI_ATTR void VKAPI_CALL families(VkPhysicalDevice, std::uint32_t* count,
                                             VkQueueFamilyProperties* out) {
    // Vulkan callers ask twice, first with no array to learn the count and then with one to be
    // filled; both answers must agree on two.
    if (out == nullptr) {
      *count = 2;
      return;
    }
    out[0] = {VK_QUEUE_TRANSFER_BIT, 1, 0, {1, 1, 1}};
    // Graphics sits at index 1, so code that takes family 0 for granted asks for the wrong one and
    // is found out.
    out[1] = {VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT, 1, 0, {1, 1, 1}};
    *count = 2;
  }
  static VKAPI_ATTR VkResult VKAPI_CALL create_device(VkPhysicalDevice,
                                                      const VkDeviceCreateInfo* info,
                                                      const VkAllocationCallbacks*, VkDevice*) {
    // The family is noted before the refusal. The families shown were made up, so their index
    // means nothing to the real device and the call is not passed on.
    asked_family = info->pQueueCreateInfos[0].queueFamilyIndex;
    return VK_ERROR_INITIALIZATION_FAILED;
  }
  static VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL get(VkInstance instance, const char* name) {
    // A Vulkan 1.0 loader doesn't know this function and answers null, which callers must read as
    // version 1.0. With no version set, the door acts as such a loader.
    if (std::strcmp(name, "vkEnumerateInstanceVersion") == 0)
      return version ? reinterpret_cast<PFN_vkVoidFunction>(enumerate_version) : nullptr;
    if (split_families && std::strcmp(name, "vkGetPhysicalDeviceQueueFamilyProperties") == 0)
      return reinterpret_cast<PFN_vkVoidFunction>(families);
    if (split_families && std::strcmp(name, "vkCreateDevice") == 0)
      return reinterpret_cast<PFN_vkVoidFunction>(create_device);
    // Whatever the door doesn't answer itself goes to the system's loader, so instances and the
    // rest of the calls are real.
    return real(instance, name);
  }
  // The real entry point is stored before get() is handed out, because get() falls back on it. The
  // split is off unless asked for, so the version tests see the device's true families.
  static VulkanLoader loader(std::optional<std::uint32_t> offered, bool split = false) {
    auto system = VulkanLoader::open();
    EXPECT_TRUE(system);
    real = system->get_instance_proc_addr;
    version = offered;
    split_families = split;
    asked_family.reset();
    return {get};
  }
};

struct VersionCase {
  const char* name;
  // Empty stands for a loader without vkEnumerateInstanceVersion, which counts as 1.0.0.
  std::optional<std::uint32_t> loader;
  std::string runtime;  // "MIN MAX"
  std::string error;    // empty: succeeds
  // Empty means that the runtime must not have been asked for an instance at all.
  std::string asked;    // the apiVersion the runtime was asked for
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, CapAndCheckTheLoadersVersion) {
  const VersionCase& c = GetParam();
  RuntimeScript script("vulkan " + c.runtime + "\n");
  auto context = XrContext::create(kLoaderLibrary, Door::loader(c.loader));
  if (c.error.empty()) {
    ASSERT_TRUE(context) << context.error().text();
  } else {
    ASSERT_FALSE(context);
    EXPECT_EQ(context.error().text(), c.error);
  }
  const auto asked = script.calls("xrCreateVulkanInstanceKHR");
  // The versions are compared before the instance is created, so a loader that is too old leaves
  // no xrCreateVulkanInstanceKHR in the journal.
  if (c.asked.empty()) {
    EXPECT_TRUE(asked.empty());
  } else {
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("apiVersion=" + c.asked + " "), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("application=\"Tessalune Ostravel\" "), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find(" layers=0 "), std::string::npos) << asked[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Versions,
    ::testing::Values(
        VersionCase{
            "NoEnumerateVersion", std::nullopt, "1.1.0 1.3.0",
            "Vulkan version: the runtime needs Vulkan 1.1.0 or later, the loader offers 1.0.0", ""},
        VersionCase{"CappedAt13", VK_MAKE_API_VERSION(0, 1, 4, 309), "1.0.0 1.3.0", "", "1.3.0"},
        VersionCase{
            "CheckShowsTheLoadersOwn", VK_MAKE_API_VERSION(0, 1, 4, 309), "1.5.0 1.5.0",
            "Vulkan version: the runtime needs Vulkan 1.5.0 or later, the loader offers 1.4.0", ""},
        VersionCase{"PatchIgnored", VK_MAKE_API_VERSION(0, 1, 2, 170), "1.2.0 1.3.0", "",
                    "1.2.170"}),
    [](const auto& info) { return info.param.name; });

TEST(GraphicsFamily, IsTheFirstWithGraphics) {
  const VkQueueFamilyProperties transfer{VK_QUEUE_TRANSFER_BIT, 1, 0, {1, 1, 1}};
  const VkQueueFamilyProperties compute{VK_QUEUE_COMPUTE_BIT, 1, 0, {1, 1, 1}};
  const VkQueueFamilyProperties graphics{
      VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT, 1, 0, {1, 1, 1}};
  // The second list has two graphics families and the first, at index 2, is taken. A compute
  // family alone will not do, and an empty list gives no choice rather than index 0.
  const struct {
    std::vector<VkQueueFamilyProperties> families;
    std::optional<std::uint32_t> chosen;
  } cases[] = {
      {{graphics}, 0u},
      {{transfer, compute, graphics, graphics}, 2u},
      {{transfer, compute}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(vulkan::graphics_family(c.families), c.chosen);
}

TEST(GraphicsFamily, OtherThanZeroIsAskedOfTheRuntime) {
  RuntimeScript script("");
  // The offered version only has to get past the version check; the split families are what this
  // test is after.
  auto context =
      XrContext::create(kLoaderLibrary, Door::loader(VK_MAKE_API_VERSION(0, 1, 3, 0), true));
  ASSERT_FALSE(context);
  // The door refuses the device once it has seen the family asked for.
  EXPECT_EQ(Door::asked_family, 1u);
  // The door's refusal travels back through the runtime's device call and comes out as a Vulkan
  // error, not as an OpenXR one.
  EXPECT_EQ(context.error().text(), "vkCreateDevice via OpenXR: ERROR_INITIALIZATION_FAILED");
  const auto asked = script.calls("xrCreateVulkanDeviceKHR");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("queueFamily=1 "), std::string::npos) << asked[0];
}

// Each test gets its own context with the validation layer switched on, and fails at the end if
// the device reported any error nobody caught.
class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = XrContext::create();
    ASSERT_TRUE(made) << made.error().text();
    context_.emplace(std::move(*made));
    // Without the layer the tests would pass while checking much less, so a missing layer is a
    // failure here and not a silent skip.
    ASSERT_TRUE(context_->gpu.instance.validating())
        << "Vulkan's validation layer (vulkan-validationlayers) is not installed";
    context_->gpu.device.set_uncaptured_error_handler(
        [this](qel_gfx::ErrorFilter, const qel_gfx::Error& error) { errors_.push_back(error); });
  }
  void TearDown() override {
    // The wait lets submitted work finish first, so that its errors are in the list before it is
    // checked. The context is missing when SetUp failed.
    if (context_) (void)context_->gpu.device.poll_wait();
    EXPECT_TRUE(errors_.empty()) << errors_.front();
  }

  // These are members so that they are set before SetUp runs: the Vulkan loader reads the layer
  // list when the instance is created, and a later change would have no effect.
  ScopedEnv layers_{"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"};
  ScopedEnv validation_{"QEL_GFX_VALIDATION", "1"};
  RuntimeScript script_{""};
  std::optional<XrContext> context_;
  std::vector<std::string> errors_;
};

TEST_F(Device, HandlesNameTheRuntimesObjects) {
  const VulkanHandles& v = context_->vulkan;
  EXPECT_NE(v.instance, VK_NULL_HANDLE);
  EXPECT_NE(v.physical_device, VK_NULL_HANDLE);
  EXPECT_NE(v.device, VK_NULL_HANDLE);
  EXPECT_EQ(v.queue_family, 0u);
  EXPECT_EQ(v.queue_index, 0u);
  EXPECT_EQ(context_->gpu.device.label(), "qel xr");
  // The device is opened with all that its adapter offers, not with a smaller default set of
  // limits.
  EXPECT_EQ(context_->gpu.device.limits(), context_->gpu.adapter.limits());
}

TEST_F(Device, AWrappedImageOutlivesItsTexture) {
  const VulkanHandles& v = context_->vulkan;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = VK_FORMAT_R8G8B8A8_SRGB;
  info.extent = {8, 8, 1};
  info.mipLevels = 1;
  info.arrayLayers = 2;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  VkImage image = VK_NULL_HANDLE;
  // The image is made directly with Vulkan and plays the part of one of the runtime's swapchain
  // images, which the wrapper must not own.
  ASSERT_EQ(vkCreateImage(v.device, &info, nullptr, &image), VK_SUCCESS);
  {
    // The description repeats the image's own size, layers, format and usage by hand; the handle
    // passed with it is a plain number that says nothing about them.
    const qel_gfx::Texture texture =
        vulkan::wrap_swapchain_image(context_->gpu.device, reinterpret_cast<std::uint64_t>(image),
                                     {"xr eyes",
                                      {8, 8, 2},
                                      qel_gfx::TextureFormat::Rgba8UnormSrgb,
                                      qel_gfx::usage::kRenderAttachment});
    EXPECT_EQ(texture.size().layers, 2u);
    EXPECT_EQ(texture.label(), "xr eyes");
  }
  // Still the runtime's: destroying it now is its first destruction, which the layer checks.
  VkMemoryRequirements needs;
  // The texture has gone out of scope by now. Using the handle here would draw a validation error
  // if the wrapper had destroyed the image, and TearDown would report it.
  vkGetImageMemoryRequirements(v.device, image, &needs);
  EXPECT_GT(needs.size, 0u);
  vkDestroyImage(v.device, image, nullptr);
}

// A triangle whose edges pass no pixel centre, drawn on the runtime's device and read back.
TEST_F(Device, DrawsATriangleAsTheHostRasterisesIt) {
  constexpr std::uint32_t kSize = 48;
  qel_gfx::Device& device = context_->gpu.device;
  const qel_gfx::ShaderModule vertex = device.create_shader_module("flat vertex", flat_vert);
  const qel_gfx::ShaderModule fragment = device.create_shader_module("flat fragment", flat_frag);
  const qel_gfx::PipelineLayout layout = device.create_pipeline_layout("flat", {});
  qel_gfx::RenderPipelineDescriptor d{"flat", layout, vertex, "vs_flat", fragment, "fs_flat"};
  d.targets = {{qel_gfx::TextureFormat::Rgba8Unorm, std::nullopt}};
  // A vertex is 24 bytes: two floats of position, 8 bytes, then four floats of colour starting at
  // offset 8.
  d.buffers = {
      {24, {{qel_gfx::VertexFormat::Float32x2, 0, 0}, {qel_gfx::VertexFormat::Float32x4, 8, 1}}}};
  const qel_gfx::RenderPipeline pipeline = device.create_render_pipeline(d);
  // Clip-space corners (y up) and a colour exact in 8 bits.
  const float corners[3][2] = {{-0.83f, -0.71f}, {0.77f, -0.33f}, {-0.21f, 0.89f}};
  std::vector<float> vertices;
  // All three corners get the same colour, so interpolation changes nothing and each covered pixel
  // should hold 255, 51, 153, 255, from 1.0, 0.2, 0.6 and 1.0.
  for (const auto& c : corners)
    vertices.insert(vertices.end(), {c[0], c[1], 1.0f, 0.2f, 0.6f, 1.0f});
  const qel_gfx::Buffer buffer =
      device.create_buffer({"triangle", vertices.size() * sizeof(float),
                            qel_gfx::usage::kVertex | qel_gfx::usage::kCopyDst});
  context_->gpu.queue.write_buffer(
      buffer, 0,
      {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * sizeof(float)});
  // The copy source usage is for reading the picture back afterwards; rendering alone would not
  // need it.
  const qel_gfx::Texture target =
      device.create_texture({"target",
                             {kSize, kSize, 1},
                             qel_gfx::TextureFormat::Rgba8Unorm,
                             qel_gfx::usage::kRenderAttachment | qel_gfx::usage::kCopySrc});
  qel_gfx::CommandEncoder encoder = device.create_command_encoder();
  // The target is cleared to opaque black, which is what the host's model expects for each pixel
  // outside the triangle.
  qel_gfx::RenderPass pass =
      encoder.begin_render_pass("triangle", target.create_view(), qel_gfx::Color{0, 0, 0, 1});
  pass.set_pipeline(pipeline);
  pass.set_vertex_buffer(0, buffer);
  pass.draw(3, 1);
  pass.end();
  context_->gpu.queue.submit(encoder.finish());
  auto pixels = qel_render::gpu::read_rgba8(device, context_->gpu.queue, target);
  ASSERT_TRUE(pixels) << pixels.error();

  // The host's model: a pixel is covered when its centre is inside all three edges; the top
  // row of the picture is clip y = +1.
  std::vector<std::uint8_t> expected(kSize * kSize * 4);
  int covered = 0;
  for (std::uint32_t y = 0; y < kSize; y++) {
    for (std::uint32_t x = 0; x < kSize; x++) {
      // Pixel 0 has its centre at 0.5 / 48 * 2 - 1, about -0.979, in x. In y the sign is turned,
      // so row 0 is at about +0.979, the top of the picture.
      const float px = (x + 0.5f) / kSize * 2 - 1, py = 1 - (y + 0.5f) / kSize * 2;
      bool inside = true;
      for (int e = 0; e < 3; e++) {
        const auto& a = corners[e];
        const auto& b = corners[(e + 1) % 3];
        // The cross product is positive when the centre lies to the left of the edge. The corners
        // run counterclockwise with y up, so inside means left of all three; listing them
        // clockwise would leave no pixel covered. No centre lies on an edge, so the case of
        // exactly zero does not arise.
        if ((b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]) < 0) inside = false;
      }
      covered += inside;
      const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(inside ? 255 : 0),
                                    static_cast<std::uint8_t>(inside ? 51 : 0),
                                    static_cast<std::uint8_t>(inside ? 153 : 0), 255};
      std::memcpy(&expected[(y * kSize + x) * 4], rgba, 4);
    }
  }
  // The triangle covers about 1.16 of the 4 square units of clip space, or some 670 of the 2304
  // pixels. The bound keeps two empty pictures from passing as equal.
  EXPECT_GT(covered, 400);
  EXPECT_EQ(*pixels, expected);
  // The same pixels are also held against a stored picture, which would catch a mistake shared by
  // the drawing and the model above.
  const auto matched = qel_testkit::golden::match(
      {kSize, kSize, *pixels}, QEL_XR_GOLDEN_DIR "/triangle.png", ::testing::TempDir());
  EXPECT_TRUE(matched) << matched.error();
}

}  // namespace
}  // namespace qel_xr
