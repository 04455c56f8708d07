// The session, its swapchains over wrapped images, the reference spaces and the input.

#include "qel_xr/session.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "qel_gfx/raw.h"
#include "qel_xr/vulkan.h"

namespace qel_xr {

namespace {

// Upper bound for lists whose length the runtime reports, so that a huge count cannot cause a huge
// allocation.
constexpr std::uint32_t kMaxListed = 256;
constexpr XrPosef kIdentity{{0, 0, 0, 1}, {0, 0, 0}};

// Makes the list for error messages: the formats 43 and 50 give "[43, 50]", and none give "[]".
std::string format_list(const std::vector<std::int64_t>& formats) {
  std::string text = "[";
  for (std::size_t i = 0; i < formats.size(); i++)
    text += (i ? ", " : "") + std::to_string(formats[i]);
  return text + "]";
}

template <class F>
F function_of(const Instance& instance, const char* name) {
  return instance.get<F>(name);
}

XrResult missing() { return XR_ERROR_FUNCTION_UNSUPPORTED; }

}  // namespace

// For broken call order and states that cannot be carried on with, where an XrError would not
// help. abort() runs no destructors, so nothing is handed back to the runtime.
void stop(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

// Runs when the last shared owner lets go. Each swapchain holds a share, so the session outlives
// them. A null handle means that creation failed or has not happened yet.
SessionHandle::~SessionHandle() {
  if (session == XR_NULL_HANDLE) return;
  if (const auto destroy = instance.get<PFN_xrDestroySession>("xrDestroySession")) destroy(session);
}

// Picks the format for the eye images in two passes over the runtime's list: sRGB formats first,
// then any known one. With R8G8B8A8_UNORM listed before B8G8R8A8_SRGB, the first pass skips the
// former and returns the latter.
std::expected<std::pair<std::int64_t, qel_gfx::TextureFormat>, XrError> eye_format(
    const std::vector<std::int64_t>& formats) {
  using qel_gfx::TextureFormat;
  const std::pair<std::int64_t, TextureFormat> kSrgb[] = {
      {VK_FORMAT_R8G8B8A8_SRGB, TextureFormat::Rgba8UnormSrgb},
      {VK_FORMAT_B8G8R8A8_SRGB, TextureFormat::Bgra8UnormSrgb}};
  const std::pair<std::int64_t, TextureFormat> kAny[] = {
      {VK_FORMAT_R8G8B8A8_UNORM, TextureFormat::Rgba8Unorm},
      {VK_FORMAT_R8G8B8A8_SRGB, TextureFormat::Rgba8UnormSrgb},
      {VK_FORMAT_B8G8R8A8_UNORM, TextureFormat::Bgra8Unorm},
      {VK_FORMAT_B8G8R8A8_SRGB, TextureFormat::Bgra8UnormSrgb}};
  using Table = std::span<const std::pair<std::int64_t, TextureFormat>>;
  for (const Table table : {Table(kSrgb), Table(kAny)}) {
    // The runtime's list is the outer loop, so its order of preference decides within a pass and
    // the order of the table does not.
    for (const std::int64_t format : formats) {
      for (const auto& known : table) {
        if (known.first == format) return known;
      }
    }
  }
  return std::unexpected(
      XrError{"none usable in " + format_list(formats), std::nullopt, "swapchain formats"});
}

// Unlike the eyes, the panel accepts a single format. There is no fallback, so a runtime without
// it makes the creation of a session with a panel fail.
std::expected<std::pair<std::int64_t, qel_gfx::TextureFormat>, XrError> panel_format(
    const std::vector<std::int64_t>& formats) {
  for (const std::int64_t format : formats) {
    if (format == VK_FORMAT_R8G8B8A8_SRGB)
      return std::pair{format, qel_gfx::TextureFormat::Rgba8UnormSrgb};
  }
  return std::unexpected(
      XrError{"no RGBA8 format in " + format_list(formats), std::nullopt, "swapchain formats"});
}

// ----- swapchains

std::expected<Swapchain, XrError> Swapchain::create(
    std::shared_ptr<SessionHandle> session, const qel_gfx::Device& device,
    std::pair<std::int64_t, qel_gfx::TextureFormat> format, std::uint32_t width,
    std::uint32_t height, std::uint32_t layers, std::uint32_t extra_usage,
    const std::string& label) {
  // Taken before session is moved into chain. The reference stays valid because the handle it
  // points into lives on in chain.session_.
  const Instance& instance = session->instance;
  XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
  info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT;
  // Copy-source maps to the transfer source bit, and any other extra usage to the transfer
  // destination bit. The panel, which adds kCopyDst, thus gets the latter, while eyes with no
  // extra usage get only the colour attachment.
  if (extra_usage & qel_gfx::usage::kCopySrc)
    info.usageFlags |= XR_SWAPCHAIN_USAGE_TRANSFER_SRC_BIT;
  if (extra_usage & ~qel_gfx::usage::kCopySrc)
    info.usageFlags |= XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
  info.format = format.first;
  info.sampleCount = 1;
  info.width = width;
  info.height = height;
  info.faceCount = 1;
  info.arraySize = layers;
  info.mipCount = 1;
  Swapchain chain;
  chain.session_ = std::move(session);
  chain.width = static_cast<std::int32_t>(width);
  chain.height = static_cast<std::int32_t>(height);
  const auto make = function_of<PFN_xrCreateSwapchain>(instance, "xrCreateSwapchain");
  if (XrResult r = make ? make(chain.session_->session, &info, &chain.handle) : missing();
      XR_FAILED(r)) {
    // A null handle tells the destructor that there is no swapchain to destroy.
    chain.handle = XR_NULL_HANDLE;
    return std::unexpected(XrError::xr("xrCreateSwapchain", r));
  }
  // From here the swapchain is destroyed with `chain` on any failure.
  const auto list =
      function_of<PFN_xrEnumerateSwapchainImages>(instance, "xrEnumerateSwapchainImages");
  // The usual two calls: the first, with capacity 0, asks for the count and the second fills the
  // array.
  std::uint32_t count = 0;
  if (XrResult r = list ? list(chain.handle, 0, &count, nullptr) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrEnumerateSwapchainImages", r));
  // Each element must carry its structure type before the runtime fills it in.
  std::vector<XrSwapchainImageVulkanKHR> images(std::min(count, kMaxListed),
                                                {XR_TYPE_SWAPCHAIN_IMAGE_VULKAN_KHR});
  // list needs no second null check, since a missing function has already returned above.
  if (XrResult r = list(chain.handle, static_cast<std::uint32_t>(images.size()), &count,
                        reinterpret_cast<XrSwapchainImageBaseHeader*>(images.data()));
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrEnumerateSwapchainImages", r));
  // The second call may report fewer images than the first. The minimum keeps this from growing
  // the list with entries that were never filled.
  images.resize(std::min<std::size_t>(count, images.size()));
  // The images belong to the runtime and are only wrapped as textures here. Their position in
  // textures is the index that acquire later returns.
  for (const XrSwapchainImageVulkanKHR& image : images) {
    chain.textures.push_back(
        vulkan::wrap_swapchain_image(device, reinterpret_cast<std::uint64_t>(image.image),
                                     {label,
                                      {width, height, layers},
                                      format.second,
                                      extra_usage | qel_gfx::usage::kRenderAttachment}));
  }
  return chain;
}

// Nulling the handle of the source leaves one owner, so the swapchain is destroyed once.
Swapchain::Swapchain(Swapchain&& other) noexcept
    : textures(std::move(other.textures)),
      released(other.released),
      handle(std::exchange(other.handle, XR_NULL_HANDLE)),
      waited(other.waited),
      width(other.width),
      height(other.height),
      session_(std::move(other.session_)) {}

// Destroys the old swapchain, then builds the new one in the same place. The self check is vital,
// as the object would otherwise destroy itself before being moved from. The move constructor must
// stay noexcept, because a throw between the two steps would leave a dead object behind.
Swapchain& Swapchain::operator=(Swapchain&& other) noexcept {
  if (this != &other) {
    this->~Swapchain();
    new (this) Swapchain(std::move(other));
  }
  return *this;
}

// The wrapping textures go before the swapchain, because it owns the images they refer to.
Swapchain::~Swapchain() {
  textures.clear();
  if (handle == XR_NULL_HANDLE || !session_) return;
  if (const auto destroy = session_->instance.get<PFN_xrDestroySwapchain>("xrDestroySwapchain"))
    destroy(handle);
}

// Takes the next image and blocks until the runtime has finished reading it, so the caller may
// write to it at once. Each successful call must be paired with release(). The number only labels
// the journal entries: 0 for the eyes, 1 for the panel.
std::expected<std::uint32_t, XrError> acquire(Swapchain& swapchain, std::uint8_t number,
                                              std::vector<SwapchainOp>& journal) {
  const Instance& instance = swapchain.session()->instance;
  std::uint32_t index = 0;
  const auto take = function_of<PFN_xrAcquireSwapchainImage>(instance, "xrAcquireSwapchainImage");
  if (XrResult r = take ? take(swapchain.handle, nullptr, &index) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrAcquireSwapchainImage", r));
  // Recorded before the wait, so the journal shows the acquire even when the wait fails.
  journal.push_back({SwapchainOp::Kind::Acquire, number, index});
  if (swapchain.waited) stop("release_image must be called before wait_image can be called again");
  XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
  // A timeout would come back as XR_TIMEOUT_EXPIRED, which is a success code and would pass the
  // XR_FAILED test below. Waiting without limit rules that case out.
  wait.timeout = XR_INFINITE_DURATION;
  const auto wait_for = function_of<PFN_xrWaitSwapchainImage>(instance, "xrWaitSwapchainImage");
  if (XrResult r = wait_for ? wait_for(swapchain.handle, &wait) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrWaitSwapchainImage", r));
  swapchain.waited = true;
  journal.push_back({SwapchainOp::Kind::Wait, number, 0});
  return index;
}

// Finishes the encoder, so draw must have recorded everything by now. It does not wait for the
// GPU. It belongs between acquire and release, as the work on an image has to be submitted before
// the runtime gets it back.
void submit(qel_render::gpu::Gpu& gpu, qel_gfx::CommandEncoder& encoder,
            const qel_gfx::Texture& texture, std::uint8_t number,
            std::vector<SwapchainOp>& journal) {
  // The runtime takes the image back in the colour-attachment layout.
  qel_gfx::raw::to_attachment_layout(encoder, texture);
  gpu.queue.submit(encoder.finish());
  journal.push_back({SwapchainOp::Kind::Submit, number, 0});
}

std::expected<void, XrError> release(Swapchain& swapchain, std::uint32_t index, std::uint8_t number,
                                     std::vector<SwapchainOp>& journal) {
  if (!swapchain.waited) stop("wait_image must be called before release_image");
  const auto give = function_of<PFN_xrReleaseSwapchainImage>(swapchain.session()->instance,
                                                             "xrReleaseSwapchainImage");
  if (XrResult r = give ? give(swapchain.handle, nullptr) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrReleaseSwapchainImage", r));
  swapchain.waited = false;
  // end_frame reads this to know that the panel has an image to show.
  swapchain.released = index;
  journal.push_back({SwapchainOp::Kind::Release, number, 0});
  return {};
}

// ----- the session

struct XrSession::Parts {
  // Carries the finished pieces from create_session to the constructor. It is filled by position,
  // so the order of the fields is part of the contract.
  Swapchain eyes;
  std::vector<std::array<qel_gfx::TextureView, 2>> eye_views;
  std::optional<Swapchain> panel;
  input::Input input;
  // Two fields of one type side by side: swapping them here or in create_session would still
  // compile, yet locate the head the wrong way round. The same care goes for near and far.
  XrSpace view_space, space;
  std::shared_ptr<SessionHandle> session;
  Instance instance;
  qel_render::gpu::Gpu gpu;
  float near, far;
  XrEnvironmentBlendMode blend_mode;
  std::optional<Passthrough> room;
};

XrSession::XrSession(Parts&& p)
    : eyes_(std::move(p.eyes)),
      eye_views_(std::move(p.eye_views)),
      panel_(std::move(p.panel)),
      input_(std::move(p.input)),
      room_(p.room),
      view_space_(p.view_space),
      space_(p.space),
      session_(std::move(p.session)),
      instance_(std::move(p.instance)),
      gpu_(std::move(p.gpu)),
      near_(p.near),
      far_(p.far),
      blend_mode_(p.blend_mode) {}

// Raw handles are swapped for null, so that only the new object destroys them.
XrSession::XrSession(XrSession&& o) noexcept
    : frame_(std::move(o.frame_)),
      eyes_(std::move(o.eyes_)),
      eye_views_(std::move(o.eye_views_)),
      panel_(std::move(o.panel_)),
      input_(std::move(o.input_)),
      passthrough_(std::exchange(o.passthrough_, XR_NULL_HANDLE)),
      passthrough_layer_(std::exchange(o.passthrough_layer_, XR_NULL_HANDLE)),
      room_(o.room_),
      view_space_(std::exchange(o.view_space_, XR_NULL_HANDLE)),
      space_(std::exchange(o.space_, XR_NULL_HANDLE)),
      session_(std::move(o.session_)),
      instance_(std::move(o.instance_)),
      gpu_(std::move(o.gpu_)),
      near_(o.near_),
      far_(o.far_),
      blend_mode_(o.blend_mode_),
      state_(o.state_),
      running_(o.running_),
      exit_requested_(o.exit_requested_),
      eyes_submitted_(o.eyes_submitted_),
      last_eyes_(o.last_eyes_),
      last_fovs_(o.last_fovs_),
      unprojectable_said_(o.unprojectable_said_) {
  // A moved-from optional still holds a value. These resets make the old object's destructor skip
  // the GPU wait, and without instance_ it destroys no passthrough or space either.
  o.eyes_.reset();
  o.panel_.reset();
  o.input_.reset();
  o.gpu_.reset();
  o.instance_.reset();
}

// Tears down from the users to what they use: GPU work, views and textures, swapchains, input,
// passthrough, spaces, session, instance, and the GPU last. Destroying the session or the instance
// earlier would take away what the later calls need.
XrSession::~XrSession() {
  // Empty in a moved-from session, which has no images to wait for.
  if (gpu_) {
    // The GPU's work on the images ends before any image goes.
    if (auto idle = gpu_->device.poll_wait(); !idle) stop(idle.error().c_str());
    eye_views_.clear();
    if (eyes_) eyes_->textures.clear();
    if (panel_) panel_->textures.clear();
    // A second wait, after the views and textures are let go and before the swapchains that own
    // the images are destroyed.
    if (auto idle = gpu_->device.poll_wait(); !idle) stop(idle.error().c_str());
  }
  eyes_.reset();
  panel_.reset();
  input_.reset();
  drop_passthrough();
  if (instance_) {
    if (const auto destroy = instance_->get<PFN_xrDestroySpace>("xrDestroySpace")) {
      if (view_space_ != XR_NULL_HANDLE) destroy(view_space_);
      if (space_ != XR_NULL_HANDLE) destroy(space_);
    }
  }
  // The swapchains above gave up their shares first, so this can be the last one and run
  // xrDestroySession while the instance is still held.
  session_.reset();
  instance_.reset();
  gpu_.reset();
  frame_.reset();
}

// Destroys the layer before the passthrough it was made from. Each handle is nulled afterwards, so
// a repeated call does nothing, and show_room can build both anew later.
void XrSession::drop_passthrough() {
  if (!instance_) return;
  if (passthrough_layer_ != XR_NULL_HANDLE) {
    if (const auto destroy =
            instance_->get<PFN_xrDestroyPassthroughLayerFB>("xrDestroyPassthroughLayerFB"))
      destroy(passthrough_layer_);
    passthrough_layer_ = XR_NULL_HANDLE;
  }
  if (passthrough_ != XR_NULL_HANDLE) {
    if (const auto destroy = instance_->get<PFN_xrDestroyPassthroughFB>("xrDestroyPassthroughFB"))
      destroy(passthrough_);
    passthrough_ = XR_NULL_HANDLE;
  }
}

std::expected<XrSession, XrError> XrContext::create_session(const SessionOptions& options) const {
  // The qualified name is needed: inside this member, a plain create_session would find the member
  // itself and not the free function.
  return qel_xr::create_session(*this, options);
}

namespace {

std::expected<XrSpace, XrError> reference_space(const SessionHandle& session,
                                                XrReferenceSpaceType type) {
  XrReferenceSpaceCreateInfo info{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  info.referenceSpaceType = type;
  // The identity pose puts the new space exactly at the origin of the reference space, with no
  // offset.
  info.poseInReferenceSpace = kIdentity;
  XrSpace space = XR_NULL_HANDLE;
  const auto make = session.instance.get<PFN_xrCreateReferenceSpace>("xrCreateReferenceSpace");
  if (XrResult r = make ? make(session.session, &info, &space) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrCreateReferenceSpace", r));
  return space;
}

// Spaces made before a later step fails are destroyed with it.
struct SpaceKeeper {
  // Held by reference, so the instance must outlive the keeper. In create_session it belongs to
  // the context, which does.
  const Instance& instance;
  std::vector<XrSpace> spaces;
  ~SpaceKeeper() {
    const auto destroy = instance.get<PFN_xrDestroySpace>("xrDestroySpace");
    for (XrSpace space : spaces) {
      if (destroy) destroy(space);
    }
  }
};

}  // namespace

// Builds in order of need: the session, its formats, the eye images, the panel, the spaces, the
// input. An early return at any step undoes the earlier ones through their destructors, so no
// branch cleans up by hand.
std::expected<XrSession, XrError> create_session(const XrContext& context,
                                                 const SessionOptions& options) {
  const Instance& instance = context.instance;
  XrGraphicsBindingVulkanKHR binding{XR_TYPE_GRAPHICS_BINDING_VULKAN_KHR};
  binding.instance = context.vulkan.instance;
  binding.physicalDevice = context.vulkan.physical_device;
  binding.device = context.vulkan.device;
  binding.queueFamilyIndex = context.vulkan.queue_family;
  binding.queueIndex = context.vulkan.queue_index;
  // The Vulkan binding is chained through next and is how the runtime learns which device and
  // queue will be used. It has to live until xrCreateSession returns.
  XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO, &binding};
  info.systemId = context.system_id;
  // The handle is null at first, so the destructor of the temporary copied from here has no
  // session to destroy.
  auto session = std::make_shared<SessionHandle>(SessionHandle{instance, XR_NULL_HANDLE});
  const auto make = instance.get<PFN_xrCreateSession>("xrCreateSession");
  if (XrResult r = make ? make(instance.handle(), &info, &session->session) : missing();
      XR_FAILED(r)) {
    session->session = XR_NULL_HANDLE;
    return std::unexpected(XrError::xr("xrCreateSession", r));
  }

  const auto list = instance.get<PFN_xrEnumerateSwapchainFormats>("xrEnumerateSwapchainFormats");
  std::uint32_t count = 0;
  if (XrResult r = list ? list(session->session, 0, &count, nullptr) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrEnumerateSwapchainFormats", r));
  std::vector<std::int64_t> formats(std::min(count, kMaxListed));
  // With no formats the second call is skipped, since capacity 0 would just ask for the count
  // again. eye_format then reports "none usable in []".
  if (!formats.empty()) {
    if (XrResult r = list(session->session, static_cast<std::uint32_t>(formats.size()), &count,
                          formats.data());
        XR_FAILED(r))
      return std::unexpected(XrError::xr("xrEnumerateSwapchainFormats", r));
    formats.resize(std::min<std::size_t>(count, formats.size()));
  }
  auto eye = eye_format(formats);
  if (!eye) return std::unexpected(eye.error());
  const qel_gfx::Device& device = context.gpu.device;
  const Capabilities& caps = context.capabilities;
  auto eyes = Swapchain::create(session, device, *eye, caps.eye_width, caps.eye_height, 2,
                                options.extra_usage, "xr eyes");
  if (!eyes) return std::unexpected(eyes.error());
  // One pair of layer views per image, in the order of textures. render_eyes uses the same index
  // for both lists, so they must stay in step.
  std::vector<std::array<qel_gfx::TextureView, 2>> views;
  for (const qel_gfx::Texture& image : eyes->textures)
    views.push_back({image.create_layer_view(0), image.create_layer_view(1)});

  std::optional<Swapchain> panel;
  if (options.panel) {
    auto format = panel_format(formats);
    if (!format) return std::unexpected(format.error());
    // One array layer, as both eyes see the same panel. Copy-destination usage is always added, so
    // pixels can be copied into it.
    auto made =
        Swapchain::create(session, device, *format, options.panel->first, options.panel->second, 1,
                          options.extra_usage | qel_gfx::usage::kCopyDst, "xr panel");
    if (!made) return std::unexpected(made.error());
    panel.emplace(std::move(*made));
  }

  SpaceKeeper spaces{instance, {}};
  auto local = reference_space(*session, XR_REFERENCE_SPACE_TYPE_LOCAL);
  if (!local) return std::unexpected(local.error());
  spaces.spaces.push_back(*local);
  auto view = reference_space(*session, XR_REFERENCE_SPACE_TYPE_VIEW);
  if (!view) return std::unexpected(view.error());
  spaces.spaces.push_back(*view);

  auto input = input::Input::create(instance, session, caps);
  if (!input) return std::unexpected(input.error());
  // Nothing below can return an error, so the keeper lets go and XrSession takes over the two
  // spaces. Without this line both would be destroyed on return while the session still uses them.
  spaces.spaces.clear();
  return XrSession(XrSession::Parts{
      std::move(*eyes), std::move(views), std::move(panel), std::move(*input), *view, *local,
      session, instance, context.gpu, options.near, options.far, caps.blend_mode, caps.room});
}

}  // namespace qel_xr
