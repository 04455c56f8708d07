// Actions and interaction profiles over scripted inputs, action spaces, hand trackers over
// scripted hands, and the passthrough-layer extension's objects.

#include <algorithm>
#include <cstring>

#include "pose.h"
#include "session.h"

namespace qel_xr_test {

namespace {

constexpr const char* kSimple = "/interaction_profiles/khr/simple_controller";
constexpr const char* kTouch = "/interaction_profiles/oculus/touch_controller";
constexpr const char* kHandInteraction = "/interaction_profiles/ext/hand_interaction_ext";
constexpr const char* kEyeGaze = "/interaction_profiles/ext/eye_gaze_interaction";
// bound_paths walks these in this order when no subaction is named, so the left hand comes before
// the right.
constexpr const char* kTopLevel[] = {"/user/hand/left", "/user/hand/right", "/user/eyes_ext"};
// The most bindings suggest_bindings takes in one call; a larger count is a validation failure.
constexpr std::size_t kMaxBindings = 256;

// One suggested pair: an action and the full input path that drives it. The pointer does not own
// the action; lookups compare it by address.
struct Binding {
  Action* action;
  std::string path;
};
// Suggestions by instance, then by profile name. The map is a function static handed out by
// reference, so what suggest_bindings stores is what bound_paths later reads. Looking up a missing
// key with [] adds an empty entry, which reads the same as having no bindings.
std::map<InstanceState*, std::map<std::string, std::vector<Binding>>>& bindings() {
  static std::map<InstanceState*, std::map<std::string, std::vector<Binding>>> all;
  return all;
}

// An XrPath here is a position in the instance's path list counted from 1, because 0 is
// XR_NULL_PATH. Path 3 gives paths[2]; 0 or a number past the end gives an empty string, which
// callers take as unknown.
std::string path_text(const InstanceState& instance, XrPath path) {
  return path > 0 && path <= instance.paths.size() ? instance.paths[path - 1] : std::string();
}

// The interaction profile current for a top-level path at the session's frame.
std::string current_profile(const Session& s, const std::string& top) {
  const InstanceState& instance = *s.instance;
  // The eyes take no profile from the script: theirs is current as soon as the extension is
  // enabled and bindings for it have been suggested.
  if (top == "/user/eyes_ext")
    return instance.enabled_extension(XR_EXT_EYE_GAZE_INTERACTION_EXTENSION_NAME) &&
                   bindings()[s.instance].count(kEyeGaze)
               ? kEyeGaze
               : "";
  // A script entry holds the top-level path, a space and the profile. The last entry in script
  // order whose frame has come wins, so entries for one path need to stand in order of time.
  std::string found;
  for (const Script::Timed& timed : instance.script.profiles) {
    if (timed.from > s.frame || timed.path.rfind(top + " ", 0) != 0) continue;
    // For "/user/hand/left", 15 characters long, the profile starts at character 16, just after
    // the space.
    found = timed.path.substr(top.size() + 1);
    // The word none takes the profile away again, as when a controller is put down.
    if (found == "none") found.clear();
  }
  return found;
}

// The value holds from its frame until a later entry replaces it, and is 0 before the first one.
// As with profiles, script order decides between entries that have both come due.
float input_value(const Session& s, const std::string& path) {
  float value = 0;
  for (const Script::Timed& timed : s.instance->script.inputs) {
    if (timed.path == path && timed.from <= s.frame) value = timed.value;
  }
  return value;
}

// The paths bound to the action for the top-level paths the subaction names.
std::vector<std::string> bound_paths(const Session& s, const Action& action, XrPath subaction) {
  std::vector<std::string> tops;
  if (subaction == XR_NULL_PATH) {
    tops.assign(std::begin(kTopLevel), std::end(kTopLevel));
  } else {
    tops.push_back(path_text(*s.instance, subaction));
  }
  std::vector<std::string> paths;
  for (const std::string& top : tops) {
    // A top-level path without a current profile adds nothing, even if bindings were suggested for
    // it.
    const std::string profile = current_profile(s, top);
    if (profile.empty()) continue;
    for (const Binding& b : bindings()[s.instance][profile]) {
      // One profile's list can hold bindings for both hands, so the prefix picks out those of this
      // top-level path. The slash keeps a longer name with the same beginning from matching.
      if (b.action == &action && b.path.rfind(top + "/", 0) == 0) paths.push_back(b.path);
    }
  }
  return paths;
}

// An entry has no end: once its frame is reached, the path stays unbound for the rest of the
// script.
bool unbound(const Session& s, const std::string& path) {
  return std::any_of(s.instance->script.unbound.begin(), s.instance->script.unbound.end(),
                     [&](const Script::Timed& t) { return t.path == path && t.from <= s.frame; });
}

// Merges the action's bound inputs into one reading. One path that is not unbound is enough to
// make it active, whatever its value. A pose action matches none of the branches, so its reading
// tells only whether it is active.
Reading read(const Session& s, const Action& action, XrPath subaction) {
  Reading r;
  for (const std::string& path : bound_paths(s, action, subaction)) {
    if (unbound(s, path)) continue;
    r.active = true;
    if (action.type == XR_ACTION_TYPE_VECTOR2F_INPUT) {
      // The two axes are scripted as separate inputs below the bound path. With several paths the
      // last one replaces the others, so x and y come from the same input.
      r.x = input_value(s, path + "/x");
      r.y = input_value(s, path + "/y");
    } else if (action.type == XR_ACTION_TYPE_BOOLEAN_INPUT) {
      // An analogue input counts as pressed only above one half: 0.6 gives 1, while exactly 0.5
      // gives 0. The maximum makes one pressed input enough.
      r.x = std::max(r.x, input_value(s, path) > 0.5f ? 1.0f : 0.0f);
    } else if (action.type == XR_ACTION_TYPE_FLOAT_INPUT) {
      r.x = std::max(r.x, input_value(s, path));
    }
  }
  return r;
}

// OpenXR's core interaction profiles, which a runtime takes suggestions for.
constexpr const char* kCoreProfiles[] = {kSimple,
                                         kTouch,
                                         "/interaction_profiles/google/daydream_controller",
                                         "/interaction_profiles/htc/vive_controller",
                                         "/interaction_profiles/htc/vive_pro",
                                         "/interaction_profiles/microsoft/motion_controller",
                                         "/interaction_profiles/microsoft/xbox_controller",
                                         "/interaction_profiles/oculus/go_controller",
                                         "/interaction_profiles/valve/index_controller"};

// Core profiles are accepted without conditions, the hand and eye profiles only while their
// extension is enabled. Any other name, an empty one included, is refused, and suggest_bindings
// then reports an unsupported path.
bool profile_known(const InstanceState& instance, const std::string& profile) {
  if (std::find(std::begin(kCoreProfiles), std::end(kCoreProfiles), profile) !=
      std::end(kCoreProfiles))
    return true;
  if (profile == kHandInteraction) return instance.enabled_extension("XR_EXT_hand_interaction");
  if (profile == kEyeGaze)
    return instance.enabled_extension(XR_EXT_EYE_GAZE_INTERACTION_EXTENSION_NAME);
  return false;
}

// The create calls in these sources keep one order: check the handle and the pointers, note the
// arguments in the call record, then ask for an injected failure, and only then make the object.
// An injected failure therefore leaves nothing behind and still shows what was asked for.
XrResult XRAPI_CALL create_action_set(XrInstance instance, const XrActionSetCreateInfo* info,
                                      XrActionSet* set) {
  Call call("xrCreateActionSet");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || set == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.text("name", info->actionSetName)
      .text("localized", info->localizedActionSetName)
      .arg("priority", info->priority);
  if (auto failure = call.injected()) return call.done(*failure);
  *set = adopt<ActionSet, XrActionSet>(new ActionSet{state, info->actionSetName, false});
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL destroy_action_set(XrActionSet set) {
  Call call("xrDestroyActionSet");
  ActionSet* found = live<ActionSet>(set);
  if (found == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  // Its actions go with it, and the bindings suggested for them.
  std::vector<Action*> actions;
  // The actions are gathered first, so that none is dropped while objects<Action>() is still being
  // walked.
  for (Action* action : objects<Action>()) {
    if (action->set == found) actions.push_back(action);
  }
  for (Action* action : actions) {
    // An action may be bound under several profiles, so all lists are searched. This comes before
    // the drop, since the lists hold plain pointers that would otherwise outlive their action.
    for (auto& [instance, profiles] : bindings()) {
      for (auto& [profile, list] : profiles) {
        std::erase_if(list, [&](const Binding& b) { return b.action == action; });
      }
    }
    drop(action);
  }
  drop(found);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL create_action(XrActionSet set, const XrActionCreateInfo* info,
                                  XrAction* action) {
  Call call("xrCreateAction");
  ActionSet* owner = live<ActionSet>(set);
  if (owner == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || action == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.text("name", info->actionName)
      .text("localized", info->localizedActionName)
      .arg("type", info->actionType)
      .arg("subactions", info->countSubactionPaths);
  if (auto failure = call.injected()) return call.done(*failure);
  // Attaching freezes a set: attach_sets raises this flag, and from then on the set takes no new
  // actions.
  if (owner->attached) return call.done(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED);
  auto* made = new Action{owner, info->actionName, info->actionType, {}};
  // At most eight subaction paths are kept. reading_of accepts only kept ones, so the list also
  // decides which paths the state calls may ask for.
  for (std::uint32_t i = 0; i < info->countSubactionPaths && i < 8; i++)
    made->subactions.push_back(info->subactionPaths[i]);
  *action = adopt<Action, XrAction>(made);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL destroy_action(XrAction action) {
  Call call("xrDestroyAction");
  Action* found = live<Action>(action);
  if (found == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  drop(found);
  return call.done(XR_SUCCESS);
}

// Stores the bindings suggested for one profile. The list is built aside and moved in at the end,
// so a failure on the way leaves the profile's earlier suggestions as they were. A successful call
// replaces them and does not add to them.
XrResult XRAPI_CALL suggest_bindings(XrInstance instance,
                                     const XrInteractionProfileSuggestedBinding* info) {
  Call call("xrSuggestInteractionProfileBindings");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || info->countSuggestedBindings > kMaxBindings)
    return call.done(XR_ERROR_VALIDATION_FAILURE);
  const std::string profile = path_text(*state, info->interactionProfile);
  call.arg("profile", profile);
  std::vector<Binding> made;
  std::ostringstream list;
  for (std::uint32_t i = 0; i < info->countSuggestedBindings; i++) {
    Action* action = live<Action>(info->suggestedBindings[i].action);
    const std::string path = path_text(*state, info->suggestedBindings[i].binding);
    // A dead action and an unknown path get the same error, and a single bad pair refuses the
    // whole suggestion.
    if (action == nullptr || path.empty()) return call.done(XR_ERROR_PATH_UNSUPPORTED);
    // Two bindings are noted as "grab<-first path,aim<-second path".
    list << (i ? "," : "") << action->name << "<-" << path;
    made.push_back({action, path});
  }
  call.arg("bindings", list.str());
  if (auto failure = call.injected()) return call.done(*failure);
  // The profile is judged only after the bindings have been noted, so a refused profile still
  // appears in the record with its full list.
  if (!profile_known(*state, profile)) return call.done(XR_ERROR_PATH_UNSUPPORTED);
  bindings()[state][profile] = std::move(made);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL attach_sets(XrSession session, const XrSessionActionSetsAttachInfo* info) {
  Call call("xrAttachSessionActionSets");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("sets", info->countActionSets);
  if (auto failure = call.injected()) return call.done(*failure);
  // A session takes its sets once. sync_actions and reading_of go by this list, so an action from
  // a set outside it has no state to read.
  if (!s->attached.empty()) return call.done(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED);
  for (std::uint32_t i = 0; i < info->countActionSets; i++) {
    ActionSet* set = live<ActionSet>(info->actionSets[i]);
    if (set == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
    // From here on create_action refuses to add to this set.
    set->attached = true;
    s->attached.push_back(set);
  }
  return call.done(XR_SUCCESS);
}

// Takes the snapshot that the state calls read from. It renews the readings of the live actions
// whose set is attached; the active sets named in info are only counted in the call record.
XrResult XRAPI_CALL sync_actions(XrSession session, const XrActionsSyncInfo* info) {
  Call call("xrSyncActions");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("sets", info->countActiveActionSets);
  if (auto failure = call.injected()) return call.done(*failure);
  // This is a success code in OpenXR, not an error. It returns before any reading is renewed and
  // before syncs is raised, so the earlier readings stay in place.
  if (s->state != XR_SESSION_STATE_FOCUSED) return call.done(XR_SESSION_NOT_FOCUSED);
  for (Action* action : objects<Action>()) {
    if (std::find(s->attached.begin(), s->attached.end(), action->set) == s->attached.end())
      continue;
    // The null path is added to a copy of the list, so an action with left and right gets three
    // readings: one for each hand and one that merges all top-level paths.
    std::vector<XrPath> subactions = action->subactions;
    subactions.push_back(XR_NULL_PATH);
    for (XrPath subaction : subactions) {
      Reading next = read(*s, *action, subaction);
      const auto key = std::pair{action, subaction};
      // An action read for the first time is compared with a default Reading. The count check
      // avoids adding an entry just by looking.
      const Reading previous = s->readings.count(key) ? s->readings[key] : Reading{};
      // Only the values count as a change; an action that merely becomes active or inactive does
      // not set the flag.
      next.changed = next.x != previous.x || next.y != previous.y;
      // The time moves only with the value: a button pressed at the third sync and held through
      // the sixth still reports the display time of the third.
      next.when = next.changed ? s->display_time : previous.when;
      s->readings[key] = next;
    }
  }
  s->syncs++;
  return call.done(XR_SUCCESS);
}

// The synchronised reading of an action of the expected type.
XrResult reading_of(Session* s, const XrActionStateGetInfo* info, XrActionType type, Reading& out) {
  if (s == nullptr) return XR_ERROR_HANDLE_INVALID;
  // A null info ends as an invalid handle too, since it leaves no action to look up.
  Action* action = info ? live<Action>(info->action) : nullptr;
  if (action == nullptr) return XR_ERROR_HANDLE_INVALID;
  if (action->type != type) return XR_ERROR_ACTION_TYPE_MISMATCH;
  if (std::find(s->attached.begin(), s->attached.end(), action->set) == s->attached.end())
    return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  // The null path can be asked for on any action; another path must be one the action was created
  // with.
  if (info->subactionPath != XR_NULL_PATH &&
      std::find(action->subactions.begin(), action->subactions.end(), info->subactionPath) ==
          action->subactions.end())
    return XR_ERROR_PATH_UNSUPPORTED;
  // Before the first sync there is no entry, and the caller gets a default Reading with success.
  // The script is not consulted here, so the answer stays the same between two syncs.
  const auto key = std::pair{action, info->subactionPath};
  out = s->readings.count(key) ? s->readings[key] : Reading{};
  return XR_SUCCESS;
}

// The four state calls share one shape. They ask for an injected failure before looking at any
// handle, leave the checks to reading_of, and write to state only on success. As read stores a
// boolean as 0 or 1, comparing x with 0 is enough.
XrResult XRAPI_CALL state_boolean(XrSession session, const XrActionStateGetInfo* info,
                                  XrActionStateBoolean* state) {
  Call call("xrGetActionStateBoolean");
  if (auto failure = call.injected()) return call.done(*failure);
  Reading r;
  if (XrResult result = reading_of(live<Session>(session), info, XR_ACTION_TYPE_BOOLEAN_INPUT, r);
      result != XR_SUCCESS)
    return call.done(result);
  state->currentState = r.x != 0;
  state->changedSinceLastSync = r.changed;
  state->lastChangeTime = r.when;
  state->isActive = r.active;
  return call.done(XR_SUCCESS);
}

// With several inputs bound, the value is the largest that read found among them at the last sync.
XrResult XRAPI_CALL state_float(XrSession session, const XrActionStateGetInfo* info,
                                XrActionStateFloat* state) {
  Call call("xrGetActionStateFloat");
  if (auto failure = call.injected()) return call.done(*failure);
  Reading r;
  if (XrResult result = reading_of(live<Session>(session), info, XR_ACTION_TYPE_FLOAT_INPUT, r);
      result != XR_SUCCESS)
    return call.done(result);
  state->currentState = r.x;
  state->changedSinceLastSync = r.changed;
  state->lastChangeTime = r.when;
  state->isActive = r.active;
  return call.done(XR_SUCCESS);
}

// One changed flag and one time serve both axes, so a move along y alone marks the whole vector as
// changed.
XrResult XRAPI_CALL state_vector(XrSession session, const XrActionStateGetInfo* info,
                                 XrActionStateVector2f* state) {
  Call call("xrGetActionStateVector2f");
  if (auto failure = call.injected()) return call.done(*failure);
  Reading r;
  if (XrResult result = reading_of(live<Session>(session), info, XR_ACTION_TYPE_VECTOR2F_INPUT, r);
      result != XR_SUCCESS)
    return call.done(result);
  state->currentState = {r.x, r.y};
  state->changedSinceLastSync = r.changed;
  state->lastChangeTime = r.when;
  state->isActive = r.active;
  return call.done(XR_SUCCESS);
}

// Tells only whether an input is bound for the pose. Where the pose lies comes from an action
// space through space_in_local, which can find none even while the action is active.
XrResult XRAPI_CALL state_pose(XrSession session, const XrActionStateGetInfo* info,
                               XrActionStatePose* state) {
  Call call("xrGetActionStatePose");
  if (auto failure = call.injected()) return call.done(*failure);
  Reading r;
  if (XrResult result = reading_of(live<Session>(session), info, XR_ACTION_TYPE_POSE_INPUT, r);
      result != XR_SUCCESS)
    return call.done(result);
  state->isActive = r.active;
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL current_profile_of(XrSession session, XrPath top,
                                       XrInteractionProfileState* state) {
  Call call("xrGetCurrentInteractionProfile");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (state == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  if (auto failure = call.injected()) return call.done(*failure);
  // A profile is reported only once sets are attached. It then follows the script at the session's
  // present frame and does not wait for a sync.
  if (s->attached.empty()) return call.done(XR_ERROR_ACTIONSET_NOT_ATTACHED);
  const std::string profile = current_profile(*s, path_text(*s->instance, top));
  state->interactionProfile = XR_NULL_PATH;
  if (!profile.empty()) {
    const auto& paths = s->instance->paths;
    auto found = std::find(paths.begin(), paths.end(), profile);
    // The script can name a profile the application has not yet turned into a path, so the name is
    // added here to give it a number. The iterator is taken anew because push_back may move the
    // list's storage.
    if (found == paths.end()) {
      s->instance->paths.push_back(profile);
      found = s->instance->paths.end() - 1;
    }
    // The reverse of path_text: the first entry becomes path 1, which leaves 0 to mean no profile.
    state->interactionProfile = static_cast<XrPath>(found - s->instance->paths.begin() + 1);
  }
  call.arg("profile", profile);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL create_action_space(XrSession session, const XrActionSpaceCreateInfo* info,
                                        XrSpace* space) {
  Call call("xrCreateActionSpace");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  Action* action = info ? live<Action>(info->action) : nullptr;
  if (action == nullptr || space == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  call.text("action", action->name.c_str())
      .arg("subaction", path_text(*s->instance, info->subactionPath))
      .arg("pose", pose_text(info->poseInActionSpace));
  if (auto failure = call.injected()) return call.done(*failure);
  // Only a pose action can carry a space. The space made below has no reference type, and that is
  // how space_in_local tells it from a reference space.
  if (action->type != XR_ACTION_TYPE_POSE_INPUT) return call.done(XR_ERROR_ACTION_TYPE_MISMATCH);
  *space = adopt<Space, XrSpace>(
      new Space{s, std::nullopt, action, info->subactionPath, info->poseInActionSpace});
  return call.done(XR_SUCCESS);
}

// ----- hands

XrResult XRAPI_CALL create_tracker(XrSession session, const XrHandTrackerCreateInfoEXT* info,
                                   XrHandTrackerEXT* tracker) {
  Call call("xrCreateHandTrackerEXT");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || tracker == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("hand", info->hand).arg("jointSet", info->handJointSet);
  if (auto failure = call.injected()) return call.done(*failure);
  // Two refusals are kept apart: without the extension the function itself is unsupported, while a
  // script without hand tracking stands for a device that lacks the feature.
  if (!s->instance->enabled_extension(XR_EXT_HAND_TRACKING_EXTENSION_NAME))
    return call.done(XR_ERROR_FUNCTION_UNSUPPORTED);
  if (!s->instance->script.hand_tracking) return call.done(XR_ERROR_FEATURE_UNSUPPORTED);
  *tracker = adopt<Tracker, XrHandTrackerEXT>(new Tracker{s, info->hand});
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL destroy_tracker(XrHandTrackerEXT tracker) {
  Call call("xrDestroyHandTrackerEXT");
  Tracker* found = live<Tracker>(tracker);
  if (found == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  drop(found);
  return call.done(XR_SUCCESS);
}

// Fills in all joints of one hand relative to the base space. The hand is active only if the
// script has a wrist pose for it and the base space can be located at this frame; otherwise the
// call still succeeds, with cleared joints.
XrResult XRAPI_CALL locate_joints(XrHandTrackerEXT tracker, const XrHandJointsLocateInfoEXT* info,
                                  XrHandJointLocationsEXT* out) {
  Call call("xrLocateHandJointsEXT");
  Tracker* t = live<Tracker>(tracker);
  if (t == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  Space* base = info ? live<Space>(info->baseSpace) : nullptr;
  if (base == nullptr || out == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  call.arg("hand", t->hand);
  if (auto failure = call.injected()) return call.done(*failure);
  // OpenXR's default joint set has 26 joints, and the caller's array must be exactly that long, as
  // the loop below writes to each.
  if (out->jointCount != XR_HAND_JOINT_COUNT_EXT || out->jointLocations == nullptr)
    return call.done(XR_ERROR_VALIDATION_FAILURE);
  const Session& s = *t->session;
  const std::string side_name = t->hand == XR_HAND_LEFT_EXT ? "left" : "right";
  const auto wrist = timed_pose(s.instance->script.hands, side_name, s.frame);
  // Finds the script entry itself and not just its pose, since the entry may also list joint
  // positions. The last one due in script order is taken.
  const Script::Timed* given = nullptr;
  for (const Script::Timed& timed : s.instance->script.hands)
    if (timed.path == side_name && timed.from <= s.frame) given = &timed;
  const auto base_pose = space_in_local(*base, scripted_head(s.instance->script, s.frame));
  out->isActive = wrist && base_pose ? XR_TRUE : XR_FALSE;
  const float side = t->hand == XR_HAND_LEFT_EXT ? -1.0f : 1.0f;
  for (std::uint32_t i = 0; i < XR_HAND_JOINT_COUNT_EXT; i++) {
    XrHandJointLocationEXT& joint = out->jointLocations[i];
    // Clearing comes before the test for an inactive hand, so no valid flags or old poses from the
    // caller's array remain.
    joint = {};
    if (!out->isActive) continue;
    // Listed positions are used as they are and are indexed by joint number, so a list needs an
    // entry for each joint. Without one the joints fan out from the wrist pose, mirrored by side:
    // joint 10 of a right hand lies 0.10 to the right, 0.04 up and 0.12 forward.
    XrPosef local = given && !given->joints.empty()
                        ? XrPosef{{0, 0, 0, 1}, given->joints[i]}
                        : XrPosef{{0, 0, 0, 1},
                                  {wrist->position.x + side * 0.01f * i,
                                   wrist->position.y + 0.004f * i, wrist->position.z - 0.012f * i}};
    // A pose scripted for a single joint overrides both sources above and can also turn the joint,
    // which they leave unrotated. The last one due wins.
    for (const Script::JointPose& j : s.instance->script.joint_poses)
      if (j.hand == side_name && j.joint == i && j.from <= s.frame) local = j.pose;
    // Both poses are in local space; undoing the base pose first gives the joint as seen from the
    // base. With an unrotated base at x 1, a joint at x 1.2 comes out at 0.2.
    joint.pose = compose(inverse(*base_pose), local);
    // The radius grows with the joint number, from 0.008 for joint 0 to 0.0205 for joint 25.
    joint.radius = 0.008f + 0.0005f * i;
    joint.locationFlags =
        XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
        XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
  }
  call.arg("active", out->isActive);
  return call.done(XR_SUCCESS);
}

// ----- the passthrough layer

XrResult XRAPI_CALL create_passthrough(XrSession session, const XrPassthroughCreateInfoFB* info,
                                       XrPassthroughFB* out) {
  Call call("xrCreatePassthroughFB");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || out == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("flags", info->flags);
  if (auto failure = call.injected()) return call.done(*failure);
  if (!s->instance->enabled_extension(XR_FB_PASSTHROUGH_EXTENSION_NAME))
    return call.done(XR_ERROR_FUNCTION_UNSUPPORTED);
  *out = adopt<Passthrough, XrPassthroughFB>(new Passthrough{s});
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL destroy_passthrough(XrPassthroughFB passthrough) {
  Call call("xrDestroyPassthroughFB");
  Passthrough* found = live<Passthrough>(passthrough);
  if (found == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  drop(found);
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL create_passthrough_layer(XrSession session,
                                             const XrPassthroughLayerCreateInfoFB* info,
                                             XrPassthroughLayerFB* out) {
  Call call("xrCreatePassthroughLayerFB");
  Session* s = live<Session>(session);
  if (s == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || out == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("flags", info->flags).arg("purpose", info->purpose);
  if (auto failure = call.injected()) return call.done(*failure);
  // There is no extension check here because the layer needs a live passthrough, and
  // create_passthrough refuses to make one without the extension.
  Passthrough* owner = live<Passthrough>(info->passthrough);
  if (owner == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  *out = adopt<PassthroughLayer, XrPassthroughLayerFB>(new PassthroughLayer{owner});
  return call.done(XR_SUCCESS);
}

XrResult XRAPI_CALL destroy_passthrough_layer(XrPassthroughLayerFB layer) {
  Call call("xrDestroyPassthroughLayerFB");
  PassthroughLayer* found = live<PassthroughLayer>(layer);
  if (found == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  drop(found);
  return call.done(XR_SUCCESS);
}

// Pairs an OpenXR name with its function under the generic pointer type. A caller has to cast the
// pointer back to the function's real signature before calling it.
struct Entry {
  const char* name;
  PFN_xrVoidFunction function;
};
#define QEL_ENTRY(name, function) \
  { name, reinterpret_cast<PFN_xrVoidFunction>(function) }
// A new entry point has to be listed here as well, or input_function will not find it.
const Entry kInput[] = {
    QEL_ENTRY("xrCreateActionSet", create_action_set),
    QEL_ENTRY("xrDestroyActionSet", destroy_action_set),
    QEL_ENTRY("xrCreateAction", create_action),
    QEL_ENTRY("xrDestroyAction", destroy_action),
    QEL_ENTRY("xrSuggestInteractionProfileBindings", suggest_bindings),
    QEL_ENTRY("xrAttachSessionActionSets", attach_sets),
    QEL_ENTRY("xrSyncActions", sync_actions),
    QEL_ENTRY("xrGetActionStateBoolean", state_boolean),
    QEL_ENTRY("xrGetActionStateFloat", state_float),
    QEL_ENTRY("xrGetActionStateVector2f", state_vector),
    QEL_ENTRY("xrGetActionStatePose", state_pose),
    QEL_ENTRY("xrGetCurrentInteractionProfile", current_profile_of),
    QEL_ENTRY("xrCreateActionSpace", create_action_space),
    QEL_ENTRY("xrCreateHandTrackerEXT", create_tracker),
    QEL_ENTRY("xrDestroyHandTrackerEXT", destroy_tracker),
    QEL_ENTRY("xrLocateHandJointsEXT", locate_joints),
    QEL_ENTRY("xrCreatePassthroughFB", create_passthrough),
    QEL_ENTRY("xrDestroyPassthroughFB", destroy_passthrough),
    QEL_ENTRY("xrCreatePassthroughLayerFB", create_passthrough_layer),
    QEL_ENTRY("xrDestroyPassthroughLayerFB", destroy_passthrough_layer),
};
#undef QEL_ENTRY

}  // namespace

// Compares whole names, case included, and gives nullptr for one that is not in the table.
PFN_xrVoidFunction input_function(const char* name) {
  for (const Entry& entry : kInput) {
    if (std::strcmp(entry.name, name) == 0) return entry.function;
  }
  return nullptr;
}

bool passthrough_layer_live(XrPassthroughLayerFB layer) {
  return live<PassthroughLayer>(layer) != nullptr;
}

// Gives the pose of a space in local space at the session's frame, or nothing if it cannot be
// located. The space's own offset is applied last, within the frame of its origin.
std::optional<XrPosef> space_in_local(const Space& space, const std::optional<XrPosef>& head) {
  if (space.reference) {
    switch (*space.reference) {
      case XR_REFERENCE_SPACE_TYPE_VIEW:
        if (!head) return std::nullopt;
        return compose(*head, space.offset);
      case XR_REFERENCE_SPACE_TYPE_STAGE:
        // The stage's origin lies 1.5 metres below the local one, so a stage space offset upwards
        // by 1.5 coincides with local.
        return compose(XrPosef{{0, 0, 0, 1}, {0, -1.5f, 0}}, space.offset);
      default:
        return space.offset;
    }
  }
  const Session& s = *space.session;
  // The first bound path with a scripted pose decides. A space made without a subaction thus
  // follows the left hand while that has a pose, and then the right.
  for (const std::string& path : bound_paths(s, *space.action, space.subaction)) {
    if (const auto pose = timed_pose(s.instance->script.poses, path, s.frame))
      return compose(*pose, space.offset);
  }
  return std::nullopt;
}

}  // namespace qel_xr_test
