// One headset frame: the runtime's events, its frame wait and begin, the located eyes, head and
// input, the room decision, the eye and panel images, and the frame's layers.

#include <cstdio>
#include <cstring>

#include "qel_gfx/raw.h"
#include "qel_xr/session.h"

namespace qel_xr {

namespace {

// Both bits must be set before a located pose counts. A location that carries only orientation, as
// a headset may give when it loses positional tracking, fails the test and leaves the frame's head
// unset.
constexpr XrSpaceLocationFlags kPoseValid =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
// The same rule for the pair of eye views. One set of flags covers both eyes, so it cannot say
// which of the two is lost.
constexpr XrViewStateFlags kViewsValid =
    XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
// Events drained in one call at most, whatever the runtime keeps queued.
constexpr int kMaxEvents = 1024;

// Stands in for the result of a call whose function the runtime does not offer. A null function
// pointer then takes the same XR_FAILED path as a real failure and is reported under the call's
// name.
XrResult missing() { return XR_ERROR_FUNCTION_UNSUPPORTED; }

}  // namespace

// Besides listing events, this drives the session's lifecycle: READY begins the session, STOPPING
// ends it, and running_ follows. begin_frame gives no frame until a READY event has passed through
// here, so it has to be called regularly. On an error, the events gathered so far in the call are
// dropped.
std::expected<std::vector<SessionEvent>, XrError> XrSession::poll_events() {
  const auto poll = instance_->get<PFN_xrPollEvent>("xrPollEvent");
  std::vector<SessionEvent> events;
  for (int n = 0; n < kMaxEvents; n++) {
    // A fresh buffer for each poll: the runtime overwrites the type with that of the event it
    // writes, and the next call needs XR_TYPE_EVENT_DATA_BUFFER there again.
    XrEventDataBuffer buffer{XR_TYPE_EVENT_DATA_BUFFER};
    const XrResult r = poll ? poll(instance_->handle(), &buffer) : missing();
    // An empty queue is a success code, so XR_FAILED would not catch it and the switch would run
    // on a buffer that holds no event.
    if (r == XR_EVENT_UNAVAILABLE) break;
    if (XR_FAILED(r)) return std::unexpected(XrError::xr("xrPollEvent", r));
    switch (buffer.type) {
      case XR_TYPE_EVENT_DATA_EVENTS_LOST:
        events.push_back({SessionEvent::Kind::EventsLost, 0, 0,
                          reinterpret_cast<const XrEventDataEventsLost&>(buffer).lostEventCount});
        break;
      case XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING:
        exit_requested_ = true;
        events.push_back({SessionEvent::Kind::InstanceLossPending});
        break;
      case XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED: {
        const auto& changed = reinterpret_cast<const XrEventDataSessionStateChanged&>(buffer);
        // This break leaves only the switch, so an event of another session is skipped and the
        // draining goes on.
        if (changed.session != session_->session) break;
        state_ = changed.state;
        events.push_back({SessionEvent::Kind::StateChanged, changed.state, changed.time});
        if (changed.state == XR_SESSION_STATE_READY) {
          // The view configuration must be the stereo one that begin_frame names when it locates
          // the views.
          XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
          begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
          const auto start = instance_->get<PFN_xrBeginSession>("xrBeginSession");
          if (XrResult b = start ? start(session_->session, &begin) : missing(); XR_FAILED(b))
            return std::unexpected(XrError::xr("xrBeginSession", b));
          // Set only after the runtime has accepted the begin, because begin_frame takes this flag
          // as leave to wait for frames.
          running_ = true;
        } else if (changed.state == XR_SESSION_STATE_STOPPING) {
          // OpenXR accepts xrEndSession only in the STOPPING state, so the session is ended here,
          // in answer to the event, and not from request_exit.
          const auto end = instance_->get<PFN_xrEndSession>("xrEndSession");
          if (XrResult e = end ? end(session_->session) : missing(); XR_FAILED(e))
            return std::unexpected(XrError::xr("xrEndSession", e));
          running_ = false;
        } else if (changed.state == XR_SESSION_STATE_LOSS_PENDING ||
                   changed.state == XR_SESSION_STATE_EXITING) {
          // Only a flag is raised. The session and its images stay alive until the owner destroys
          // the object.
          exit_requested_ = true;
        }
        break;
      }
      case XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING: {
        const auto& change =
            reinterpret_cast<const XrEventDataReferenceSpaceChangePending&>(buffer);
        // Only LOCAL matters, since space_ is the local space and all poses of a frame are located
        // in it. The event carries the time of the change, and space_ itself is kept.
        if (change.session == session_->session &&
            change.referenceSpaceType == XR_REFERENCE_SPACE_TYPE_LOCAL)
          events.push_back({SessionEvent::Kind::ReferenceSpaceChange, 0, change.changeTime});
        break;
      }
      case XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED:
        events.push_back({SessionEvent::Kind::InteractionProfileChanged});
        break;
      default:
        break;
    }
  }
  return events;
}

// Waits, begins, then locates everything for one predicted display time. An empty optional means
// the session is not running, which is no error. The caller gets a copy of the frame, while frame_
// keeps the one that show_room and the render calls change, so their results show only in what
// end_frame returns.
std::expected<std::optional<Frame>, XrError> XrSession::begin_frame() {
  if (frame_) stop("end the previous frame first");
  if (!running_) return std::optional<Frame>();
  XrFrameState state{XR_TYPE_FRAME_STATE};
  const auto wait = instance_->get<PFN_xrWaitFrame>("xrWaitFrame");
  // xrWaitFrame blocks to pace the application and must come before xrBeginFrame. The predicted
  // display time it fills in is used by all the locating below.
  if (XrResult r = wait ? wait(session_->session, nullptr, &state) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrWaitFrame", r));
  const auto begin = instance_->get<PFN_xrBeginFrame>("xrBeginFrame");
  if (XrResult r = begin ? begin(session_->session, nullptr) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrBeginFrame", r));

  XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
  locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  // The views, the head and the input are all located in space_ at this one time, so that they
  // agree with each other in the picture.
  locate.displayTime = state.predictedDisplayTime;
  locate.space = space_;
  XrViewState view_state{XR_TYPE_VIEW_STATE};
  XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
  std::uint32_t located = 0;
  const auto locate_views = instance_->get<PFN_xrLocateViews>("xrLocateViews");
  if (XrResult r = locate_views
                       ? locate_views(session_->session, &locate, &view_state, 2, &located, views)
                       : missing();
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrLocateViews", r));
  // Both entries of views are read below without a further check, so fewer than two cannot be
  // carried on with.
  if (located < 2) stop("the runtime located fewer than two views");

  XrSpaceLocation head{XR_TYPE_SPACE_LOCATION};
  const auto locate_space = instance_->get<PFN_xrLocateSpace>("xrLocateSpace");
  // Locating the view space within space_ yields the head's pose.
  if (XrResult r = locate_space
                       ? locate_space(view_space_, space_, state.predictedDisplayTime, &head)
                       : missing();
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrLocateSpace", r));

  auto sample = input_->sample(space_, state.predictedDisplayTime);
  if (!sample) return std::unexpected(sample.error());

  Frame frame;
  frame.input = std::move(*sample);
  // Masked and compared with the whole mask, not tested for non-zero: with only the orientation
  // bit set the masked value is non-zero, yet the views are not valid.
  frame.views_valid = (view_state.viewStateFlags & kViewsValid) == kViewsValid;
  for (int i = 0; i < 2; i++) {
    EyeView& eye = frame.eyes[i];
    // An eye pose that says nothing of where it is, or a field of view that cannot project,
    // leaves the views untracked and the eye as it was last seen, so that the picture stays.
    const auto pose = math::Pose::tracked(views[i].pose);
    const auto fov = math::Fov::projectable(views[i].fov);
    // One bad eye marks the views of both as invalid, while the fallback below works for each eye
    // and for pose and field of view separately.
    if (!pose || !fov) frame.views_valid = false;
    if (!fov) say_unprojectable(views[i].fov);
    // The value used is also stored as the last one. If eye 0 has a good pose and eye 1 has none,
    // eye 0 takes the new pose and stores it, and eye 1 repeats the pose of the frame before.
    eye.pose = last_eyes_[i] = pose.value_or(last_eyes_[i]);
    eye.fov = last_fovs_[i] = fov.value_or(last_fovs_[i]);
    // The pose places the eye in space_. Its inverse takes points from space_ into the eye, which
    // is what a view matrix does.
    eye.view = math::inverse(eye.pose.matrix());
    eye.projection = eye.fov.projection(near_, far_);
  }
  if ((head.locationFlags & kPoseValid) == kPoseValid) frame.head = math::Pose::tracked(head.pose);
  frame.display_time = state.predictedDisplayTime;
  frame.display_period = state.predictedDisplayPeriod;
  frame.should_render = state.shouldRender == XR_TRUE;
  frame_ = std::move(frame);
  return frame_;
}

// Reports the problem once per session, since it would otherwise repeat for each eye in each
// frame. The flag travels with a moved session, so a move does not bring the message back.
void XrSession::say_unprojectable(const XrFovf& fov) {
  if (unprojectable_said_) return;
  unprojectable_said_ = true;
  std::fprintf(stderr,
               "xr: the runtime gave a field of view that cannot project (left %g, right %g, up "
               "%g, down %g); the eyes keep their last view\n",
               double(fov.angleLeft), double(fov.angleRight), double(fov.angleUp),
               double(fov.angleDown));
}

// Settles how the room is shown in the current frame and returns the kind really in use, empty for
// none. Only Passthrough::Layer needs runtime objects. They are made on first use, kept across
// frames, and destroyed as soon as the room is not wanted.
std::expected<std::optional<Passthrough>, XrError> XrSession::show_room(bool wanted) {
  if (!frame_) stop("decide the room inside a frame");
  const std::optional<Passthrough> kind = wanted ? room_ : std::nullopt;
  // An empty optional also compares unequal to Layer, so this branch takes both "no room" and
  // alpha blending, neither of which needs the passthrough handles.
  if (kind != Passthrough::Layer) {
    drop_passthrough();
    frame_->room = kind;
    return kind;
  }
  if (passthrough_layer_ != XR_NULL_HANDLE) {
    frame_->room = Passthrough::Layer;
    return kind;
  }
  // Forgetting room_ makes the failure last: a later call with wanted set finds no kind and
  // returns empty, instead of trying the creation again each frame.
  const auto fail = [&](const char* call, XrResult r) {
    room_.reset();
    return std::unexpected(XrError::xr(call, r));
  };
  XrPassthroughCreateInfoFB info{XR_TYPE_PASSTHROUGH_CREATE_INFO_FB};
  info.flags = XR_PASSTHROUGH_IS_RUNNING_AT_CREATION_BIT_FB;
  const auto make = instance_->get<PFN_xrCreatePassthroughFB>("xrCreatePassthroughFB");
  if (XrResult r = make ? make(session_->session, &info, &passthrough_) : missing(); XR_FAILED(r)) {
    // After a failed call the handle's content is not to be relied on. Null keeps drop_passthrough
    // from destroying it.
    passthrough_ = XR_NULL_HANDLE;
    return fail("xrCreatePassthroughFB", r);
  }
  XrPassthroughLayerCreateInfoFB layer{XR_TYPE_PASSTHROUGH_LAYER_CREATE_INFO_FB};
  layer.passthrough = passthrough_;
  layer.flags = XR_PASSTHROUGH_IS_RUNNING_AT_CREATION_BIT_FB;
  layer.purpose = XR_PASSTHROUGH_LAYER_PURPOSE_RECONSTRUCTION_FB;
  const auto make_layer =
      instance_->get<PFN_xrCreatePassthroughLayerFB>("xrCreatePassthroughLayerFB");
  if (XrResult r =
          make_layer ? make_layer(session_->session, &layer, &passthrough_layer_) : missing();
      XR_FAILED(r)) {
    // With the layer nulled first, drop_passthrough destroys just the passthrough made above.
    passthrough_layer_ = XR_NULL_HANDLE;
    drop_passthrough();
    return fail("xrCreatePassthroughLayerFB", r);
  }
  frame_->room = Passthrough::Layer;
  return kind;
}

// Acquires an image, lets draw record into it, submits and releases it. The steps are journalled
// in the frame's ops under number 0. The caller must look at should_render first, because a frame
// that is not to be rendered stops the program here.
std::expected<void, XrError> XrSession::render_eyes(const EyeDrawing& draw) {
  if (!frame_) stop("render inside a frame");
  if (!frame_->should_render) stop("the runtime asked not to render");
  auto index = acquire(*eyes_, 0, frame_->ops);
  if (!index) return std::unexpected(index.error());
  // The index comes from the runtime and is used on both lists, so it is checked against each.
  if (*index >= eyes_->textures.size() || *index >= eye_views_.size())
    stop("the runtime acquired an unknown image");
  const qel_gfx::Texture& image = eyes_->textures[*index];
  qel_gfx::CommandEncoder encoder = gpu_->device.create_command_encoder();
  // Drawing happens in the general layout, and submit() moves the image on to the layout the
  // runtime expects at release.
  qel_gfx::raw::to_general_layout(encoder, image);
  draw(encoder, eye_views_[*index][0], eye_views_[*index][1], image);
  submit(*gpu_, encoder, image, 0, frame_->ops);
  if (auto released = release(*eyes_, *index, 0, frame_->ops); !released) return released;
  // Set only once the image is released. end_frame leaves the projection layer out without it, so
  // a failed render never submits an unfinished image.
  frame_->eyes_rendered = true;
  // The GPU works on these eyes while the next frame is made, once the last ones are done.
  const std::uint64_t drawn = gpu_->device.submitted();
  // Waits for the previous eye render, not this one. If the last one ended at submission 7 and
  // this one at 9, the wait is for 7 and 9 is kept for the next frame. This keeps the CPU from
  // running further and further ahead of the GPU.
  if (auto done = gpu_->device.wait_for(eyes_submitted_); !done)
    return std::unexpected(XrError{done.error(), std::nullopt, "eye render"});
  eyes_submitted_ = drawn;
  return {};
}

// Same path as the eyes, under number 1, but with no check of should_render and no wait for the
// GPU. Calling it in each frame is not required, because end_frame can show the image released
// last.
std::expected<void, XrError> XrSession::render_panel(const PanelDrawing& draw) {
  if (!frame_) stop("render inside a frame");
  if (!panel_) stop("a session with a panel");
  auto index = acquire(*panel_, 1, frame_->ops);
  if (!index) return std::unexpected(index.error());
  if (*index >= panel_->textures.size()) stop("the runtime acquired an unknown image");
  const qel_gfx::Texture& image = panel_->textures[*index];
  qel_gfx::CommandEncoder encoder = gpu_->device.create_command_encoder();
  qel_gfx::raw::to_general_layout(encoder, image);
  draw(encoder, image);
  submit(*gpu_, encoder, image, 1, frame_->ops);
  return release(*panel_, *index, 1, frame_->ops);
}

// Builds the layers from what was done in this frame and hands them to the runtime. The EndedFrame
// names the layers in the order they were submitted, so the caller can see what was shown.
std::expected<EndedFrame, XrError> XrSession::end_frame(
    const std::optional<PanelPlacement>& placement) {
  if (!frame_) stop("end a begun frame");
  EndedFrame ended{std::move(*frame_), {}, std::nullopt};
  // Cleared before xrEndFrame runs, so that a failing call does not leave a frame open and make
  // the next begin_frame stop.
  frame_.reset();
  const Frame& frame = ended.frame;
  ended.room = frame.room;
  const bool blended = frame.room.has_value();

  XrCompositionLayerProjectionView views[2];
  for (std::uint32_t i = 0; i < 2; i++) {
    views[i] = {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW};
    // The pose and field of view must be those the eyes were drawn with, since the runtime uses
    // them to correct the picture for later head movement.
    views[i].pose = frame.eyes[i].pose.to_xr();
    views[i].fov = frame.eyes[i].fov.to_xr();
    views[i].subImage.swapchain = eyes_->handle;
    views[i].subImage.imageRect = {{0, 0}, {eyes_->width, eyes_->height}};
    // Both eyes share one swapchain image with two array layers: 0 for the first eye, 1 for the
    // second.
    views[i].subImage.imageArrayIndex = i;
  }
  XrCompositionLayerProjection projection{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
  // The eye image's alpha counts only when a room lies behind it. Without one it is ignored and
  // the picture covers everything.
  projection.layerFlags = blended ? XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT : 0;
  projection.space = space_;
  projection.viewCount = 2;
  // Only a pointer is stored here and in the layer list, so the views and the layer structs must
  // stay in scope until xrEndFrame returns.
  projection.views = views;

  XrCompositionLayerPassthroughFB passthrough{XR_TYPE_COMPOSITION_LAYER_PASSTHROUGH_FB};
  passthrough.flags = XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT;
  passthrough.space = XR_NULL_HANDLE;
  passthrough.layerHandle = passthrough_layer_;
  const bool with_passthrough =
      frame.room == Passthrough::Layer && passthrough_layer_ != XR_NULL_HANDLE;

  XrCompositionLayerQuad quad{XR_TYPE_COMPOSITION_LAYER_QUAD};
  // The panel needs a place and an image released at some time. The release may date from an
  // earlier frame, as the state is not cleared here.
  const bool with_panel = panel_ && placement && panel_->released;
  if (with_panel) {
    quad.layerFlags = XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT;
    quad.space = space_;
    quad.eyeVisibility = XR_EYE_VISIBILITY_BOTH;
    quad.subImage.swapchain = panel_->handle;
    quad.subImage.imageRect = {{0, 0}, {panel_->width, panel_->height}};
    quad.subImage.imageArrayIndex = 0;
    quad.pose = placement->pose.to_xr();
    quad.size = {placement->size[0], placement->size[1]};
  }

  std::vector<const XrCompositionLayerBaseHeader*> layers;
  // A frame that is not to be rendered still has to be ended, and then goes out with no layers.
  if (frame.should_render) {
    // The runtime composites in list order, each layer over the ones before: the room at the back,
    // then the eyes, then the panel in front.
    if (with_passthrough) {
      layers.push_back(reinterpret_cast<const XrCompositionLayerBaseHeader*>(&passthrough));
      ended.layers.push_back(Layer::Passthrough);
    }
    if (frame.eyes_rendered) {
      layers.push_back(reinterpret_cast<const XrCompositionLayerBaseHeader*>(&projection));
      ended.layers.push_back(Layer::Projection);
    }
    if (with_panel) {
      layers.push_back(reinterpret_cast<const XrCompositionLayerBaseHeader*>(&quad));
      ended.layers.push_back(Layer::Quad);
    }
  }
  XrFrameEndInfo info{XR_TYPE_FRAME_END_INFO};
  info.displayTime = frame.display_time;
  // Alpha blending is chosen frame by frame. In the other cases, the passthrough layer included,
  // the session's own blend mode applies.
  info.environmentBlendMode =
      frame.room == Passthrough::AlphaBlend ? XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND : blend_mode_;
  info.layerCount = static_cast<std::uint32_t>(layers.size());
  info.layers = layers.data();
  const auto end = instance_->get<PFN_xrEndFrame>("xrEndFrame");
  if (XrResult r = end ? end(session_->session, &info) : missing(); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrEndFrame", r));
  return ended;
}

// Only asks. The runtime answers with state changes, and poll_events ends the session when
// STOPPING arrives.
std::expected<void, XrError> XrSession::request_exit() {
  const auto exit = instance_->get<PFN_xrRequestExitSession>("xrRequestExitSession");
  const XrResult r = exit ? exit(session_->session) : missing();
  // A session that is not running has nothing to leave, so this result counts as success.
  if (XR_FAILED(r) && r != XR_ERROR_SESSION_NOT_RUNNING)
    return std::unexpected(XrError::xr("xrRequestExitSession", r));
  return {};
}

}  // namespace qel_xr
