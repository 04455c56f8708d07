#pragma once

// The OpenXR session on the runtime's Vulkan device: the two-layer eye swapchain, the optional
// panel swapchain, the LOCAL and VIEW spaces and the input actions; swapchain images taken
// through acquire, wait, submit and release with a journal; and one headset frame carried
// through events, wait, begin, locating, the room decision, rendering and end.

#include <openxr/openxr.h>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_render/gpu.h"
#include "qel_xr/input.h"
#include "qel_xr/math.h"
#include "qel_xr/xr.h"

namespace qel_xr {

struct SessionOptions {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> panel;  // width, height in pixels
  float near = 0.05f, far = 200.0f;
  std::uint32_t extra_usage = 0;  // qel_gfx usage bits added to every swapchain image
};

struct SwapchainOp {
  enum class Kind : std::uint8_t { Acquire = 0, Wait = 1, Submit = 2, Release = 3 };
  Kind kind;
  std::uint8_t swapchain;   // 0 eyes, 1 panel
  std::uint32_t index = 0;  // the acquired image, for Acquire
  bool operator==(const SwapchainOp&) const = default;
};

// The session, destroyed with its last holder (the session record and every swapchain).
struct SessionHandle {
  Instance instance;
  ::XrSession session = XR_NULL_HANDLE;  // the OpenXR handle, not this component's record
  ~SessionHandle();
};

class Swapchain {
 public:
  static std::expected<Swapchain, XrError> create(
      std::shared_ptr<SessionHandle> session, const qel_gfx::Device& device,
      std::pair<std::int64_t, qel_gfx::TextureFormat> format, std::uint32_t width,
      std::uint32_t height, std::uint32_t layers, std::uint32_t extra_usage,
      const std::string& label);
  Swapchain(Swapchain&& other) noexcept;
  Swapchain& operator=(Swapchain&& other) noexcept;
  ~Swapchain();

  std::vector<qel_gfx::Texture> textures;
  std::optional<std::uint32_t> released;
  XrSwapchain handle = XR_NULL_HANDLE;
  bool waited = false;
  std::int32_t width = 0, height = 0;
  const std::shared_ptr<SessionHandle>& session() const { return session_; }

 private:
  Swapchain() = default;
  std::shared_ptr<SessionHandle> session_;
};

std::expected<std::uint32_t, XrError> acquire(Swapchain& swapchain, std::uint8_t number,
                                              std::vector<SwapchainOp>& journal);
void submit(qel_render::gpu::Gpu& gpu, qel_gfx::CommandEncoder& encoder,
            const qel_gfx::Texture& texture, std::uint8_t number,
            std::vector<SwapchainOp>& journal);
std::expected<void, XrError> release(Swapchain& swapchain, std::uint32_t index, std::uint8_t number,
                                     std::vector<SwapchainOp>& journal);

// The eye format rule over the runtime's list: the first sRGB RGBA or BGRA, else the first of
// the four 8-bit ones; the Vulkan number and the layer's format.
std::expected<std::pair<std::int64_t, qel_gfx::TextureFormat>, XrError> eye_format(
    const std::vector<std::int64_t>& formats);
// The panel's: the first RGBA sRGB and nothing else.
std::expected<std::pair<std::int64_t, qel_gfx::TextureFormat>, XrError> panel_format(
    const std::vector<std::int64_t>& formats);

struct SessionEvent {
  enum class Kind {
    StateChanged,
    InstanceLossPending,
    EventsLost,
    InteractionProfileChanged,
    ReferenceSpaceChange
  };
  Kind kind;
  std::int32_t state = 0;   // StateChanged
  std::int64_t time = 0;    // StateChanged, ReferenceSpaceChange
  std::uint32_t count = 0;  // EventsLost
  bool operator==(const SessionEvent&) const = default;
};

struct EyeView {
  math::Mat4 view{};
  math::Mat4 projection{};
  math::Pose pose;
  math::Fov fov;
};

struct Frame {
  std::optional<math::Pose> head;
  input::InputState input;
  std::array<EyeView, 2> eyes;
  std::vector<SwapchainOp> ops;
  std::int64_t display_time = 0;
  std::int64_t display_period = 0;
  bool should_render = false;
  bool views_valid = false;
  bool eyes_rendered = false;
  std::optional<Passthrough> room;
};

enum class Layer : std::uint8_t { Passthrough = 0, Projection = 1, Quad = 2 };

struct EndedFrame {
  Frame frame;
  std::vector<Layer> layers;
  std::optional<Passthrough> room;
};

struct PanelPlacement {
  math::Pose pose;
  std::array<float, 2> size{1, 1};  // metres
};

class XrSession {
 public:
  XrSession(XrSession&&) noexcept;
  ~XrSession();

  std::expected<std::vector<SessionEvent>, XrError> poll_events();
  std::expected<std::optional<Frame>, XrError> begin_frame();
  std::expected<std::optional<Passthrough>, XrError> show_room(bool wanted);
  using EyeDrawing =
      std::function<void(qel_gfx::CommandEncoder&, const qel_gfx::TextureView& left,
                         const qel_gfx::TextureView& right, const qel_gfx::Texture& image)>;
  std::expected<void, XrError> render_eyes(const EyeDrawing& draw);
  using PanelDrawing = std::function<void(qel_gfx::CommandEncoder&, const qel_gfx::Texture& image)>;
  std::expected<void, XrError> render_panel(const PanelDrawing& draw);
  std::expected<EndedFrame, XrError> end_frame(const std::optional<PanelPlacement>& panel);
  std::expected<void, XrError> request_exit();

  bool running() const { return running_; }
  bool exit_requested() const { return exit_requested_; }
  XrSessionState state() const { return state_; }
  const std::optional<Frame>& frame() const { return frame_; }
  const Swapchain& eyes() const { return *eyes_; }
  const std::optional<Swapchain>& panel() const { return panel_; }

  struct Parts;
  explicit XrSession(Parts&& parts);

 private:
  std::optional<Frame> frame_;
  std::optional<Swapchain> eyes_;
  std::vector<std::array<qel_gfx::TextureView, 2>> eye_views_;
  std::optional<Swapchain> panel_;
  std::optional<input::Input> input_;
  XrPassthroughFB passthrough_ = XR_NULL_HANDLE;
  XrPassthroughLayerFB passthrough_layer_ = XR_NULL_HANDLE;
  std::optional<Passthrough> room_;
  XrSpace view_space_ = XR_NULL_HANDLE;
  XrSpace space_ = XR_NULL_HANDLE;
  std::shared_ptr<SessionHandle> session_;
  std::optional<Instance> instance_;
  std::optional<qel_render::gpu::Gpu> gpu_;
  float near_ = 0.05f, far_ = 200.0f;
  XrEnvironmentBlendMode blend_mode_ = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  XrSessionState state_ = XR_SESSION_STATE_IDLE;
  bool running_ = false;
  bool exit_requested_ = false;
  // The submission that drew the last eyes: the next frame's wait lets one frame run ahead.
  std::uint64_t eyes_submitted_ = 0;
  // Each eye's last pose that could be normalised, upright at the origin before the first.
  std::array<math::Pose, 2> last_eyes_{};
  // Each eye's last field of view that could project, a right angle across before the first.
  static constexpr math::Fov kFirstFov{-0.7853982f, 0.7853982f, 0.7853982f, -0.7853982f};
  std::array<math::Fov, 2> last_fovs_{kFirstFov, kFirstFov};
  // A field of view that cannot project is said on standard error once a session.
  bool unprojectable_said_ = false;

  void drop_passthrough();
  void say_unprojectable(const XrFovf& fov);
};

// Makes the session (XrContext::create_session's body).
std::expected<XrSession, XrError> create_session(const XrContext& context,
                                                 const SessionOptions& options);

}  // namespace qel_xr
