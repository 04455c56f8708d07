// The action set, its actions and bindings, the pose spaces and hand trackers, and the sample
// of them that every headset frame takes.

#include "qel_xr/input.h"

#include <cmath>
#include <cstring>
#include <span>

#include "qel_xr/session.h"

namespace qel_xr::input {

namespace {

// Creates one action set for a session and reads it back as a plain InputState on request.
// Creation runs in an order OpenXR imposes: hand paths, set, actions, suggested bindings,
// attachment, then the spaces and trackers that later samples locate. Sampling starts with a sync,
// reads both hands' actions through Reader, then turns the aim, grip and gaze spaces and the hand
// joints into poses relative to the caller's base space. The order of the action vector ties
// everything together: the binding tables and the sampling code both find an action by its Index
// value.
constexpr XrSpaceLocationFlags kPoseValid =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
// No offset, with w = 1 so that the quaternion has unit length; OpenXR rejects a pose whose
// orientation is all zeros.
constexpr XrPosef kIdentity{{0, 0, 0, 1}, {0, 0, 0}};
// Left is 0 and right is 1 here and in every per-hand array: paths, spaces, trackers and the
// InputState fields.
constexpr const char* kHands[] = {"/user/hand/left", "/user/hand/right"};

// Index of the ten controller actions.
enum Index : std::uint32_t {
  // These values index Handles::actions, so they must follow the order in which create() pushes
  // the actions. kAim is 0 and kThumbstickClick is 9, matching the rows of kControllerActions.
  kAim,
  kGrip,
  kTrigger,
  kSelect,
  kMenu,
  kThumbstick,
  kPrimary,
  kSecondary,
  kSqueeze,
  kThumbstickClick,
  // Positions 10 and 11 exist only when the hand-interaction capability is on; check
  // Handles::pinch before using them.
  kPinch,
  kPinchReady,
  // Start of the microgesture block: row m of kMicrogestures is action 12 + m, so the swipe to the
  // right (m = 2) is action 14.
  kMicroFirst,
};

struct ActionInfo {
  const char* name;
  const char* localized;
  XrActionType type;
};
// Row order must equal Index order, since create() pushes the rows as they stand. The type must
// also suit the Reader call that samples the action, because OpenXR refuses to read an action as
// another type.
constexpr ActionInfo kControllerActions[] = {
    {"aim", "Aim", XR_ACTION_TYPE_POSE_INPUT},
    {"grip", "Grip", XR_ACTION_TYPE_POSE_INPUT},
    {"trigger", "Trigger", XR_ACTION_TYPE_FLOAT_INPUT},
    {"select", "Select", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"menu", "Menu", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"thumbstick", "Thumbstick", XR_ACTION_TYPE_VECTOR2F_INPUT},
    {"primary", "Lower face button", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"secondary", "Upper face button", XR_ACTION_TYPE_BOOLEAN_INPUT},
    {"squeeze", "Squeeze", XR_ACTION_TYPE_FLOAT_INPUT},
    {"thumbstick_click", "Thumbstick click", XR_ACTION_TYPE_BOOLEAN_INPUT},
};

struct Micro {
  Microgesture value;
  const char* path;  // after "/input/"
};
// The part of each path before the slash also becomes the action's name. Row order sets priority
// too: when two gestures fire in the same sync, the earlier row is reported.
constexpr Micro kMicrogestures[] = {
    {Microgesture::TapThumb, "tap_thumb_meta/click"},
    {Microgesture::SwipeLeft, "swipe_left_meta/click"},
    {Microgesture::SwipeRight, "swipe_right_meta/click"},
    {Microgesture::SwipeForward, "swipe_forward_meta/click"},
    {Microgesture::SwipeBackward, "swipe_backward_meta/click"},
};

// Holds an action's index instead of its handle, so the tables can be constants; expand() looks
// the handle up once the actions exist.
struct Suggestion {
  const char* suffix;
  Binding binding;
};
// The select click feeds two actions. OpenXR converts a boolean input on a float action to 0 or 1,
// so the trigger value jumps to 1 while select is pressed.
constexpr Suggestion kSimple[] = {
    {"aim/pose", {kAim}},         {"grip/pose", {kGrip}},  {"select/click", {kSelect}},
    {"select/click", {kTrigger}}, {"menu/click", {kMenu}},
};
// The analogue trigger also drives the boolean select, with the runtime choosing the threshold.
// Hand limits matter because a path the profile lacks on that hand makes the whole suggestion
// fail: x and y exist on the left controller, a and b on the right.
constexpr Suggestion kTouch[] = {
    {"aim/pose", {kAim}},
    {"grip/pose", {kGrip}},
    {"trigger/value", {kTrigger}},
    {"trigger/value", {kSelect}},
    {"menu/click", {kMenu, Hand::Left}},
    {"thumbstick", {kThumbstick}},
    {"thumbstick/click", {kThumbstickClick}},
    {"squeeze/value", {kSqueeze}},
    {"x/click", {kPrimary, Hand::Left}},
    {"y/click", {kSecondary, Hand::Left}},
    {"a/click", {kPrimary, Hand::Right}},
    {"b/click", {kSecondary, Hand::Right}},
};

}  // namespace

// Owns the OpenXR handles made for input. A null handle means not made, which lets the destructor
// run at whatever point create() gave up. Holding the session and instance here keeps both alive
// until the destructor body has finished.
struct Input::Handles {
  std::shared_ptr<SessionHandle> session;
  Instance instance;
  XrActionSet set = XR_NULL_HANDLE;
  std::vector<XrAction> actions;  // by index; pinch pair and microgestures follow when present
  bool pinch = false;
  // Either 0 or the full size of kMicrogestures; it bounds both the binding loop and the sampling
  // loop.
  std::size_t microgestures = 0;
  XrAction gaze = XR_NULL_HANDLE;
  XrSpace gaze_space = XR_NULL_HANDLE;
  std::array<XrSpace, 2> aim_spaces{}, grip_spaces{};
  std::array<XrPath, 2> hand_paths{};
  std::array<XrHandTrackerEXT, 2> trackers{};

  // Functions are looked up through the instance, which is still held at this point because
  // members are released only after this body.
  ~Handles() {
    const auto destroy_tracker =
        instance.get<PFN_xrDestroyHandTrackerEXT>("xrDestroyHandTrackerEXT");
    for (XrHandTrackerEXT t : trackers) {
      if (t != XR_NULL_HANDLE && destroy_tracker) destroy_tracker(t);
    }
    const auto destroy_space = instance.get<PFN_xrDestroySpace>("xrDestroySpace");
    for (XrSpace s : {aim_spaces[0], aim_spaces[1], grip_spaces[0], grip_spaces[1], gaze_space}) {
      if (s != XR_NULL_HANDLE && destroy_space) destroy_space(s);
    }
    // Destroying the set destroys its actions.
    if (set != XR_NULL_HANDLE) {
      if (const auto destroy = instance.get<PFN_xrDestroyActionSet>("xrDestroyActionSet"))
        destroy(set);
    }
  }

  // A function the instance does not provide is reported as an ordinary failed result, so callers
  // need a single error path. The other calls in this code treat a null function pointer the same
  // way.
  XrResult path(const std::string& text, XrPath& out) const {
    const auto to_path = instance.get<PFN_xrStringToPath>("xrStringToPath");
    return to_path ? to_path(instance.handle(), text.c_str(), &out) : XR_ERROR_FUNCTION_UNSUPPORTED;
  }
};

namespace {

using Handles = Input::Handles;

// Needs the set to exist and, for per-hand actions, hand_paths to be filled, since the create info
// points straight at that array.
std::expected<XrAction, XrError> make_action(Handles& h, const char* name, const char* localized,
                                             XrActionType type, bool per_hand) {
  XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
  // The rest of the struct is zeroed by its initialiser, so copying at most size - 1 characters
  // leaves the name terminated even when it is cut short.
  std::strncpy(info.actionName, name, XR_MAX_ACTION_NAME_SIZE - 1);
  std::strncpy(info.localizedActionName, localized, XR_MAX_LOCALIZED_ACTION_NAME_SIZE - 1);
  info.actionType = type;
  // A subaction path must be declared here before a state can be read, or a space made, for one
  // hand. Without it the action has a single state, read with XR_NULL_PATH.
  if (per_hand) {
    info.countSubactionPaths = 2;
    info.subactionPaths = h.hand_paths.data();
  }
  XrAction action = XR_NULL_HANDLE;
  const auto create = h.instance.get<PFN_xrCreateAction>("xrCreateAction");
  if (XrResult r = create ? create(h.set, &info, &action) : XR_ERROR_FUNCTION_UNSUPPORTED;
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrCreateAction", r));
  return action;
}

// One profile's bindings in one call; every path string goes through xrStringToPath first.
std::expected<void, XrError> suggest(Handles& h, const char* profile,
                                     const std::vector<std::pair<std::string, XrAction>>& pairs) {
  XrPath profile_path = XR_NULL_PATH;
  if (XrResult r = h.path(profile, profile_path); XR_FAILED(r))
    return std::unexpected(XrError::xr("xrStringToPath", r));
  std::vector<XrActionSuggestedBinding> bindings;
  for (const auto& [text, action] : pairs) {
    XrPath binding = XR_NULL_PATH;
    if (XrResult r = h.path(text, binding); XR_FAILED(r))
      return std::unexpected(XrError::xr("xrStringToPath", r));
    bindings.push_back({action, binding});
  }
  // A later suggestion for the same profile replaces the earlier one, so the list must be complete
  // in this call.
  XrInteractionProfileSuggestedBinding info{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
  info.interactionProfile = profile_path;
  info.countSuggestedBindings = static_cast<std::uint32_t>(bindings.size());
  info.suggestedBindings = bindings.data();
  const auto call = h.instance.get<PFN_xrSuggestInteractionProfileBindings>(
      "xrSuggestInteractionProfileBindings");
  if (XrResult r = call ? call(h.instance.handle(), &info) : XR_ERROR_FUNCTION_UNSUPPORTED;
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrSuggestInteractionProfileBindings", r));
  return {};
}

// A table's entries for the left hand then the right, as the hands allow.
std::vector<std::pair<std::string, XrAction>> expand(const Handles& h,
                                                     std::span<const Suggestion> table) {
  // Requires the controller actions to be in place already, as it copies their handles. An entry
  // for both hands gives two pairs and a limited one gives one: the 5 rows of kSimple become 10
  // bindings, and the 12 rows of kTouch, 5 of them limited to a hand, become 19.
  std::vector<std::pair<std::string, XrAction>> pairs;
  for (const Suggestion& s : table) {
    if (s.binding.hand != Hand::Right)
      pairs.emplace_back(std::string(kHands[0]) + "/input/" + s.suffix,
                         h.actions[s.binding.action]);
    if (s.binding.hand != Hand::Left)
      pairs.emplace_back(std::string(kHands[1]) + "/input/" + s.suffix,
                         h.actions[s.binding.action]);
  }
  return pairs;
}

// The action must be of pose type. A hand's path ties the space to that hand; XR_NULL_PATH serves
// the gaze action, which has no subactions.
std::expected<XrSpace, XrError> action_space(const Handles& h, XrAction action, XrPath subaction) {
  XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO};
  info.action = action;
  info.subactionPath = subaction;
  info.poseInActionSpace = kIdentity;
  XrSpace space = XR_NULL_HANDLE;
  const auto create = h.instance.get<PFN_xrCreateActionSpace>("xrCreateActionSpace");
  if (XrResult r =
          create ? create(h.session->session, &info, &space) : XR_ERROR_FUNCTION_UNSUPPORTED;
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrCreateActionSpace", r));
  return space;
}

}  // namespace

// Any failed step returns at once, and the destructor of h frees what was made up to there. No
// half-built Input reaches the caller.
std::expected<Input, XrError> Input::create(const Instance& instance,
                                            std::shared_ptr<SessionHandle> session,
                                            const Capabilities& caps) {
  // The session parameter is empty after this move, so the steps below use h->session.
  std::unique_ptr<Handles> h(new Handles{std::move(session), instance});
  // Must come before the first make_action call, which hands these paths to the runtime.
  for (int i = 0; i < 2; i++) {
    if (XrResult r = h->path(kHands[i], h->hand_paths[i]); XR_FAILED(r))
      return std::unexpected(XrError::xr("xrStringToPath", r));
  }
  XrActionSetCreateInfo set{XR_TYPE_ACTION_SET_CREATE_INFO};
  std::strcpy(set.actionSetName, "qel");
  std::strcpy(set.localizedActionSetName, "Tessalune Ostravel");
  set.priority = 0;
  const auto create_set = instance.get<PFN_xrCreateActionSet>("xrCreateActionSet");
  if (XrResult r =
          create_set ? create_set(instance.handle(), &set, &h->set) : XR_ERROR_FUNCTION_UNSUPPORTED;
      XR_FAILED(r)) {
    // The destructor acts on any handle that is not null, so whatever a failed call left here is
    // cleared.
    h->set = XR_NULL_HANDLE;
    return std::unexpected(XrError::xr("xrCreateActionSet", r));
  }
  // Fills positions 0 to 9 of the action vector; both expand() calls below depend on it.
  for (const ActionInfo& a : kControllerActions) {
    auto action = make_action(*h, a.name, a.localized, a.type, true);
    if (!action) return std::unexpected(action.error());
    h->actions.push_back(*action);
  }
  if (auto s = suggest(*h, "/interaction_profiles/khr/simple_controller", expand(*h, kSimple)); !s)
    return std::unexpected(s.error());
  if (auto s = suggest(*h, "/interaction_profiles/oculus/touch_controller", expand(*h, kTouch)); !s)
    return std::unexpected(s.error());

  // The two pinch actions go in directly after the ten controller actions, which puts them at
  // kPinch and kPinchReady.
  if (caps.hand_interaction) {
    for (const ActionInfo& a :
         {ActionInfo{"pinch", "Pinch", XR_ACTION_TYPE_FLOAT_INPUT},
          ActionInfo{"pinch_ready", "Pinch ready", XR_ACTION_TYPE_BOOLEAN_INPUT}}) {
      auto action = make_action(*h, a.name, a.localized, a.type, true);
      if (!action) return std::unexpected(action.error());
      h->actions.push_back(*action);
    }
    h->pinch = true;
    // Nested under hand interaction for two reasons: the gestures are bound in that same profile,
    // and their positions count on the pinch pair coming first.
    if (caps.microgestures) {
      for (const Micro& m : kMicrogestures) {
        // Takes the text before the slash, so "swipe_left_meta/click" gives "swipe_left_meta".
        // Each path in the table must therefore contain a slash.
        const std::string name(m.path, std::strchr(m.path, '/') - m.path);
        auto action =
            make_action(*h, name.c_str(), name.c_str(), XR_ACTION_TYPE_BOOLEAN_INPUT, true);
        if (!action) return std::unexpected(action.error());
        h->actions.push_back(*action);
      }
      // Set only after all of them were created, so the loop below never indexes past the actions
      // that exist.
      h->microgestures = std::size(kMicrogestures);
    }
    std::vector<std::pair<std::string, XrAction>> pairs;
    for (const char* hand : kHands) {
      const std::string in = std::string(hand) + "/input/";
      pairs.emplace_back(in + "aim/pose", h->actions[kAim]);
      pairs.emplace_back(in + "grip/pose", h->actions[kGrip]);
      pairs.emplace_back(in + "pinch_ext/value", h->actions[kPinch]);
      pairs.emplace_back(in + "pinch_ext/ready_ext", h->actions[kPinchReady]);
      for (std::size_t m = 0; m < h->microgestures; m++)
        pairs.emplace_back(in + kMicrogestures[m].path, h->actions[kMicroFirst + m]);
    }
    if (auto s = suggest(*h, "/interaction_profiles/ext/hand_interaction_ext", pairs); !s)
      return std::unexpected(s.error());
  }
  if (caps.eye_gaze) {
    // Not per hand: the gaze is bound under /user/eyes_ext, which is not one of the two hand
    // paths.
    auto gaze = make_action(*h, "gaze", "Eye gaze", XR_ACTION_TYPE_POSE_INPUT, false);
    if (!gaze) return std::unexpected(gaze.error());
    h->gaze = *gaze;
    if (auto s = suggest(*h, "/interaction_profiles/ext/eye_gaze_interaction",
                         {{"/user/eyes_ext/input/gaze_ext/pose", h->gaze}});
        !s)
      return std::unexpected(s.error());
  }

  // OpenXR allows one attachment per session and afterwards refuses new actions in the set and
  // further binding suggestions. Any new action or profile must be added above this point, and a
  // session can carry only one Input.
  XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
  attach.countActionSets = 1;
  attach.actionSets = &h->set;
  const auto attach_sets = instance.get<PFN_xrAttachSessionActionSets>("xrAttachSessionActionSets");
  if (XrResult r =
          attach_sets ? attach_sets(h->session->session, &attach) : XR_ERROR_FUNCTION_UNSUPPORTED;
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrAttachSessionActionSets", r));

  // Pass 0 makes the aim spaces and pass 1 the grip spaces, each for the left hand and then the
  // right.
  for (int pose = 0; pose < 2; pose++) {
    for (int hand = 0; hand < 2; hand++) {
      auto space = action_space(*h, h->actions[pose == 0 ? kAim : kGrip], h->hand_paths[hand]);
      if (!space) return std::unexpected(space.error());
      (pose == 0 ? h->aim_spaces : h->grip_spaces)[hand] = *space;
    }
  }
  if (h->gaze != XR_NULL_HANDLE) {
    auto space = action_space(*h, h->gaze, XR_NULL_PATH);
    if (!space) return std::unexpected(space.error());
    h->gaze_space = *space;
  }
  // With the capability off, both trackers stay null and sample() leaves the hands empty. With it
  // on, one tracker that cannot be made fails the whole creation.
  if (caps.hand_tracking) {
    const auto create = instance.get<PFN_xrCreateHandTrackerEXT>("xrCreateHandTrackerEXT");
    for (int hand = 0; hand < 2; hand++) {
      XrHandTrackerCreateInfoEXT info{XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT};
      info.hand = hand == 0 ? XR_HAND_LEFT_EXT : XR_HAND_RIGHT_EXT;
      info.handJointSet = XR_HAND_JOINT_SET_DEFAULT_EXT;
      if (XrResult r = create ? create(h->session->session, &info, &h->trackers[hand])
                              : XR_ERROR_FUNCTION_UNSUPPORTED;
          XR_FAILED(r)) {
        // Cleared so that the destructor does not try to destroy a tracker that was never made.
        h->trackers[hand] = XR_NULL_HANDLE;
        return std::unexpected(XrError::xr("xrCreateHandTrackerEXT", r));
      }
    }
  }
  return Input(std::move(h));
}

Input::Input(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
// Defined here because destroying or replacing the unique_ptr needs the full definition of
// Handles. A moved-from Input holds null and must not be sampled, since sample() dereferences the
// pointer unchecked.
Input::Input(Input&&) noexcept = default;
Input& Input::operator=(Input&&) noexcept = default;
Input::~Input() = default;

namespace {

// Built anew for each sample, so every function is looked up once and then shared by both hands
// and the gaze. The initialisers use h, so h must stay the first member.
struct Reader {
  const Handles& h;
  PFN_xrGetActionStateBoolean boolean =
      h.instance.get<PFN_xrGetActionStateBoolean>("xrGetActionStateBoolean");
  PFN_xrGetActionStateFloat real =
      h.instance.get<PFN_xrGetActionStateFloat>("xrGetActionStateFloat");
  PFN_xrGetActionStateVector2f vector =
      h.instance.get<PFN_xrGetActionStateVector2f>("xrGetActionStateVector2f");
  PFN_xrGetActionStatePose pose = h.instance.get<PFN_xrGetActionStatePose>("xrGetActionStatePose");
  PFN_xrLocateSpace locate = h.instance.get<PFN_xrLocateSpace>("xrLocateSpace");

  // The caller passes a state with its structure type set and the rest zeroed; the runtime fills
  // this copy, which is then returned. A failure of any of the four getters is reported under the
  // one name xrGetActionState.
  template <class State, class Get>
  std::expected<State, XrError> read(Get get, State state, XrAction action,
                                     XrPath subaction) const {
    XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
    info.action = action;
    info.subactionPath = subaction;
    if (XrResult r = get ? get(h.session->session, &info, &state) : XR_ERROR_FUNCTION_UNSUPPORTED;
        XR_FAILED(r))
      return std::unexpected(XrError::xr("xrGetActionState", r));
    return state;
  }
  auto b(XrAction a, XrPath p) const {
    return read(boolean, XrActionStateBoolean{XR_TYPE_ACTION_STATE_BOOLEAN}, a, p);
  }
  auto f(XrAction a, XrPath p) const {
    return read(real, XrActionStateFloat{XR_TYPE_ACTION_STATE_FLOAT}, a, p);
  }
  auto v(XrAction a, XrPath p) const {
    return read(vector, XrActionStateVector2f{XR_TYPE_ACTION_STATE_VECTOR2F}, a, p);
  }
  auto p(XrAction a, XrPath s) const {
    return read(pose, XrActionStatePose{XR_TYPE_ACTION_STATE_POSE}, a, s);
  }

  // A pose only when both valid bits are set and it says where it is: a runtime's orientation
  // of no length leaves the pose untracked, as lost tracking does.
  std::expected<std::optional<math::Pose>, XrError> place(XrSpace space, XrSpace base,
                                                          XrTime time) const {
    XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
    if (XrResult r = locate ? locate(space, base, time, &location) : XR_ERROR_FUNCTION_UNSUPPORTED;
        XR_FAILED(r))
      return std::unexpected(XrError::xr("xrLocateSpace", r));
    // Both bits are required: with only the orientation valid the masked value differs from
    // kPoseValid and the result is none, which is not an error. The separate tracked bits are not
    // consulted, so a position the runtime merely estimates is still accepted.
    if ((location.locationFlags & kPoseValid) != kPoseValid) return std::optional<math::Pose>();
    return math::Pose::tracked(location.pose);
  }
};

// Declares name as the std::expected in the enclosing scope, so values are reached with * or ->.
// It expands to several statements and cannot be the body of an if without braces.
#define QEL_TRY(name, expr) \
  auto name = (expr);       \
  if (!name) return std::unexpected(std::move(name.error()))

// Reads the states left by the last sync, so sample() must have synced first. One failed read or
// locate abandons the whole sample instead of giving a partly filled controller.
std::expected<ControllerState, XrError> sample_hand(const Handles& h, const Reader& read, int hand,
                                                    XrSpace base, XrTime time) {
  const XrPath path = h.hand_paths[hand];
  const auto& a = h.actions;
  QEL_TRY(trigger, read.f(a[kTrigger], path));
  QEL_TRY(select, read.b(a[kSelect], path));
  QEL_TRY(menu, read.b(a[kMenu], path));
  QEL_TRY(stick, read.v(a[kThumbstick], path));
  QEL_TRY(primary, read.b(a[kPrimary], path));
  QEL_TRY(secondary, read.b(a[kSecondary], path));
  QEL_TRY(squeeze, read.f(a[kSqueeze], path));
  QEL_TRY(click, read.b(a[kThumbstickClick], path));
  QEL_TRY(aim, read.p(a[kAim], path));
  QEL_TRY(grip, read.p(a[kGrip], path));
  ControllerState c;
  // An active aim marks the controller active even if place() finds no usable pose, so active can
  // be true while aim is empty.
  if (aim->isActive) {
    QEL_TRY(placed, read.place(h.aim_spaces[hand], base, time));
    c.aim = *placed;
    c.active = true;
  } else {
    // With no aim source, activity on the trigger, grip, select or menu still counts as a
    // controller being present.
    c.active = trigger->isActive || grip->isActive || select->isActive || menu->isActive;
  }
  if (grip->isActive) {
    QEL_TRY(placed, read.place(h.grip_spaces[hand], base, time));
    c.grip = *placed;
  }
  // No isActive checks are needed for these values: OpenXR reports zero or false for an action
  // that is not active.
  c.thumbstick = {stick->currentState.x, stick->currentState.y};
  c.trigger = trigger->currentState;
  c.select = select->currentState != XR_FALSE;
  c.menu = menu->currentState != XR_FALSE;
  c.primary = primary->currentState != XR_FALSE;
  c.secondary = secondary->currentState != XR_FALSE;
  // Strictly above half: 0.5 is not squeezed, 0.51 is.
  c.squeezed = squeeze->currentState > 0.5f;
  c.thumbstick_click = click->currentState != XR_FALSE;
  // Without this test the indices 10 and 11 would run past the end of the action vector.
  if (h.pinch) {
    QEL_TRY(pinch, read.f(a[kPinch], path));
    QEL_TRY(ready, read.b(a[kPinchReady], path));
    // While the pinch is inactive, pinch_ready stays empty, which tells "no such input" apart from
    // "not ready".
    if (pinch->isActive) {
      c.pinch = pinch->currentState;
      c.pinch_ready = ready->currentState != XR_FALSE;
      // Tracked hands can supply a pinch with no active aim, so this may turn on an active flag
      // that was false above.
      c.active = true;
    }
  }
  for (std::size_t m = 0; m < h.microgestures; m++) {
    QEL_TRY(state, read.b(a[kMicroFirst + m], path));
    if (!state->isActive) continue;
    c.micro_available = true;
    // The change flag limits a gesture to the sample in which its click goes down: held over three
    // syncs, it is reported at the first only. Once micro is set, later rows are ignored.
    if (state->currentState && state->changedSinceLastSync && !c.micro)
      c.micro = kMicrogestures[m].value;
  }
  return c;
}

// Unlike the reads above, a failure here gives none and does not fail the sample. No bound profile
// gives none as well.
std::optional<std::string> profile_of(const Handles& h, int hand) {
  const auto current =
      h.instance.get<PFN_xrGetCurrentInteractionProfile>("xrGetCurrentInteractionProfile");
  const auto to_string = h.instance.get<PFN_xrPathToString>("xrPathToString");
  XrInteractionProfileState state{XR_TYPE_INTERACTION_PROFILE_STATE};
  if (!current || !to_string ||
      XR_FAILED(current(h.session->session, h.hand_paths[hand], &state)) ||
      state.interactionProfile == XR_NULL_PATH)
    return std::nullopt;
  char text[XR_MAX_PATH_LENGTH];
  std::uint32_t length = 0;
  if (XR_FAILED(
          to_string(h.instance.handle(), state.interactionProfile, sizeof text, &length, text)) ||
      length == 0)
    return std::nullopt;
  // The length OpenXR returns includes the terminating null, so the string is measured afresh,
  // never beyond the buffer.
  return std::string(text, strnlen(text, sizeof text));
}

}  // namespace

// Meant to run once per frame: each call syncs again, and a second call in the same frame would
// clear the change flags that microgestures rely on.
std::expected<InputState, XrError> Input::sample(XrSpace base, XrTime time) {
  const Handles& h = *handles_;
  // The null path activates the set for both hands and the gaze at once.
  XrActiveActionSet active{h.set, XR_NULL_PATH};
  XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO};
  sync.countActiveActionSets = 1;
  sync.activeActionSets = &active;
  const auto sync_actions = h.instance.get<PFN_xrSyncActions>("xrSyncActions");
  // A session without focus returns XR_SESSION_NOT_FOCUSED, which is a success code; sampling goes
  // on and finds the actions inactive.
  if (XrResult r =
          sync_actions ? sync_actions(h.session->session, &sync) : XR_ERROR_FUNCTION_UNSUPPORTED;
      XR_FAILED(r))
    return std::unexpected(XrError::xr("xrSyncActions", r));
  const Reader read{h};
  InputState state;
  for (int hand = 0; hand < 2; hand++) {
    QEL_TRY(controller, sample_hand(h, read, hand, base, time));
    state.controllers[hand] = std::move(*controller);
    state.profiles[hand] = profile_of(h, hand);
  }
  if (h.gaze != XR_NULL_HANDLE) {
    QEL_TRY(gaze, read.p(h.gaze, XR_NULL_PATH));
    if (gaze->isActive) {
      QEL_TRY(placed, read.place(h.gaze_space, base, time));
      state.gaze = *placed;
    }
  }
  const auto locate = h.instance.get<PFN_xrLocateHandJointsEXT>("xrLocateHandJointsEXT");
  for (int hand = 0; hand < 2; hand++) {
    // Null when hand tracking is off, which also means a missing locate function goes unnoticed in
    // that case.
    if (h.trackers[hand] == XR_NULL_HANDLE) continue;
    std::array<XrHandJointLocationEXT, XR_HAND_JOINT_COUNT_EXT> joints{};
    XrHandJointLocationsEXT located{XR_TYPE_HAND_JOINT_LOCATIONS_EXT};
    // Must equal the joint count of the tracker's set, 26 for the default one, or the runtime
    // rejects the call.
    located.jointCount = XR_HAND_JOINT_COUNT_EXT;
    located.jointLocations = joints.data();
    XrHandJointsLocateInfoEXT info{XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT};
    info.baseSpace = base;
    info.time = time;
    if (XrResult r =
            locate ? locate(h.trackers[hand], &info, &located) : XR_ERROR_FUNCTION_UNSUPPORTED;
        XR_FAILED(r))
      return std::unexpected(XrError::xr("xrLocateHandJointsEXT", r));
    // A hand out of sight is a normal outcome: its entry stays empty and the other hand is still
    // read.
    if (!located.isActive) continue;
    // One joint that says nothing of where it is leaves the whole hand untracked.
    std::vector<Joint> list;
    for (const XrHandJointLocationEXT& j : joints) {
      const auto pose = math::Pose::tracked(j.pose);
      if (!pose) break;
      list.push_back({pose->orientation, pose->position, j.radius});
    }
    // A short list means the loop stopped early: if the joint at index 5 has no usable pose, the
    // list holds 5 entries instead of 26 and the hand stays empty.
    if (list.size() == joints.size()) state.hands[hand] = std::move(list);
  }
  return state;
}

}  // namespace qel_xr::input
