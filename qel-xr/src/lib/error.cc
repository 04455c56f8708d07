// Failed OpenXR calls in the registry's words.

#include <string>

#include "qel_xr/xr.h"

namespace qel_xr {

namespace {

// Turns an XrResult into a message that can stand in the middle of a line. The table pairs result
// codes with full sentences, and result_description searches it and trims the sentence to a
// phrase, or falls back to the bare number. XrError::xr stores that phrase with the code and the
// name of the failing call, and text joins name and phrase when the error is shown. The table is
// constant and nothing else is shared, so the functions can be called in any order.
struct Description {
  // The search key. Rows need no particular order, but if a code appeared twice only the earlier
  // row would be used.
  XrResult result;
  // Must not be null, as a std::string is built from it. It keeps the capital letter and final
  // period of a full sentence, because the trimming is done on a copy at lookup time.
  const char* text;
};

// The registry's descriptions of the results these headers know, as the registry words them.
constexpr Description kDescriptions[] = {
    {XR_SUCCESS, "Function successfully completed."},
    {XR_TIMEOUT_EXPIRED,
     "The specified timeout time occurred before the operation could complete."},
    {XR_SESSION_LOSS_PENDING, "The session will be lost soon."},
    {XR_EVENT_UNAVAILABLE, "No event was available."},
    {XR_SPACE_BOUNDS_UNAVAILABLE, "The space's bounds are not known at the moment."},
    {XR_SESSION_NOT_FOCUSED, "The session is not in the focused state."},
    {XR_FRAME_DISCARDED, "A frame has been discarded from composition."},
    {XR_ERROR_VALIDATION_FAILURE, "The function usage was invalid in some way."},
    {XR_ERROR_RUNTIME_FAILURE,
     "The runtime failed to handle the function in an unexpected way that is not covered by "
     "another error result."},
    {XR_ERROR_OUT_OF_MEMORY, "A memory allocation has failed."},
    {XR_ERROR_API_VERSION_UNSUPPORTED, "The runtime does not support the requested API version."},
    {XR_ERROR_INITIALIZATION_FAILED, "Initialization of object could not be completed."},
    {XR_ERROR_FUNCTION_UNSUPPORTED,
     "The requested function was not found or is otherwise unsupported."},
    {XR_ERROR_FEATURE_UNSUPPORTED, "The requested feature is not supported."},
    {XR_ERROR_EXTENSION_NOT_PRESENT, "A requested extension is not supported."},
    {XR_ERROR_LIMIT_REACHED, "The runtime supports no more of the requested resource."},
    {XR_ERROR_SIZE_INSUFFICIENT, "The supplied size was smaller than required."},
    {XR_ERROR_HANDLE_INVALID, "A supplied object handle was invalid."},
    {XR_ERROR_INSTANCE_LOST,
     "The XrInstance was lost or could not be found. It will need to be destroyed and "
     "optionally recreated."},
    {XR_ERROR_SESSION_RUNNING, "The session is already running."},
    {XR_ERROR_SESSION_NOT_RUNNING, "The session is not yet running."},
    {XR_ERROR_SESSION_LOST,
     "The XrSession was lost. It will need to be destroyed and optionally recreated."},
    {XR_ERROR_SYSTEM_INVALID, "The provided XrSystemId was invalid."},
    {XR_ERROR_PATH_INVALID, "The provided XrPath was not valid."},
    {XR_ERROR_PATH_COUNT_EXCEEDED,
     "The maximum number of supported semantic paths has been reached."},
    {XR_ERROR_PATH_FORMAT_INVALID, "The semantic path character format is invalid."},
    {XR_ERROR_PATH_UNSUPPORTED, "The semantic path is unsupported."},
    {XR_ERROR_LAYER_INVALID, "The layer was NULL or otherwise invalid."},
    {XR_ERROR_LAYER_LIMIT_EXCEEDED,
     "The number of specified layers is greater than the supported number."},
    {XR_ERROR_SWAPCHAIN_RECT_INVALID, "The image rect was negatively sized or otherwise invalid."},
    {XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED,
     "The image format is not supported by the runtime or platform."},
    {XR_ERROR_ACTION_TYPE_MISMATCH,
     "The API used to retrieve an action's state does not match the action's type."},
    {XR_ERROR_SESSION_NOT_READY, "The session is not in the ready state."},
    {XR_ERROR_SESSION_NOT_STOPPING, "The session is not in the stopping state."},
    {XR_ERROR_TIME_INVALID, "The provided XrTime was zero, negative, or out of range."},
    {XR_ERROR_REFERENCE_SPACE_UNSUPPORTED,
     "The specified reference space is not supported by the runtime or system."},
    {XR_ERROR_FILE_ACCESS_ERROR, "The file could not be accessed."},
    {XR_ERROR_FILE_CONTENTS_INVALID, "The file's contents were invalid."},
    {XR_ERROR_FORM_FACTOR_UNSUPPORTED,
     "The specified form factor is not supported by the current runtime or platform."},
    {XR_ERROR_FORM_FACTOR_UNAVAILABLE,
     "The specified form factor is supported, but the device is currently not available, e.g. "
     "not plugged in or powered off."},
    {XR_ERROR_API_LAYER_NOT_PRESENT,
     "A requested API layer is not present or could not be loaded."},
    {XR_ERROR_CALL_ORDER_INVALID,
     "The call was made without having made a previously required call."},
    {XR_ERROR_GRAPHICS_DEVICE_INVALID,
     "The given graphics device is not in a valid state. The graphics device could be lost or "
     "initialized without meeting graphics requirements."},
    {XR_ERROR_POSE_INVALID, "The supplied pose was invalid with respect to the requirements."},
    {XR_ERROR_INDEX_OUT_OF_RANGE, "The supplied index was outside the range of valid indices."},
    {XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED,
     "The specified view configuration type is not supported by the runtime or platform."},
    {XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED,
     "The specified environment blend mode is not supported by the runtime or platform."},
    {XR_ERROR_NAME_DUPLICATED,
     "The name provided was a duplicate of an already-existing resource."},
    {XR_ERROR_NAME_INVALID, "The name provided was invalid."},
    {XR_ERROR_ACTIONSET_NOT_ATTACHED, "A referenced action set is not attached to the session."},
    {XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, "The session already has attached action sets."},
    {XR_ERROR_LOCALIZED_NAME_DUPLICATED,
     "The localized name provided was a duplicate of an already-existing resource."},
    {XR_ERROR_LOCALIZED_NAME_INVALID, "The localized name provided was invalid."},
    {XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING,
     "The xrGetGraphicsRequirements* call was not made before calling xrCreateSession."},
    {XR_ERROR_RUNTIME_UNAVAILABLE, "The loader was unable to find or load a runtime."},
    {XR_ERROR_ANDROID_THREAD_SETTINGS_ID_INVALID_KHR,
     "xrSetAndroidApplicationThreadKHR failed as thread id is invalid."},
    {XR_ERROR_ANDROID_THREAD_SETTINGS_FAILURE_KHR,
     "xrSetAndroidApplicationThreadKHR failed setting the thread attributes/priority."},
    {XR_ERROR_CREATE_SPATIAL_ANCHOR_FAILED_MSFT,
     "Spatial anchor could not be created at that location."},
    {XR_ERROR_SECONDARY_VIEW_CONFIGURATION_TYPE_NOT_ENABLED_MSFT,
     "The secondary view configuration was not enabled when creating the session."},
    {XR_ERROR_CONTROLLER_MODEL_KEY_INVALID_MSFT, "The controller model key is invalid."},
    {XR_ERROR_REPROJECTION_MODE_UNSUPPORTED_MSFT, "The reprojection mode is not supported."},
    {XR_ERROR_COMPUTE_NEW_SCENE_NOT_COMPLETED_MSFT, "Compute new scene not completed."},
    {XR_ERROR_SCENE_COMPONENT_ID_INVALID_MSFT, "Scene component id invalid."},
    {XR_ERROR_SCENE_COMPONENT_TYPE_MISMATCH_MSFT, "Scene component type mismatch."},
    {XR_ERROR_SCENE_MESH_BUFFER_ID_INVALID_MSFT, "Scene mesh buffer id invalid."},
    {XR_ERROR_SCENE_COMPUTE_FEATURE_INCOMPATIBLE_MSFT, "Scene compute feature incompatible."},
    {XR_ERROR_SCENE_COMPUTE_CONSISTENCY_MISMATCH_MSFT, "Scene compute consistency mismatch."},
    {XR_ERROR_DISPLAY_REFRESH_RATE_UNSUPPORTED_FB,
     "The display refresh rate is not supported by the platform."},
    {XR_ERROR_COLOR_SPACE_UNSUPPORTED_FB, "The color space is not supported by the runtime."},
    {XR_ERROR_UNEXPECTED_STATE_PASSTHROUGH_FB,
     "The object state is unexpected for the issued command."},
    {XR_ERROR_FEATURE_ALREADY_CREATED_PASSTHROUGH_FB,
     "Trying to create an MR feature when one was already created and only one instance is "
     "allowed."},
    {XR_ERROR_FEATURE_REQUIRED_PASSTHROUGH_FB,
     "Requested functionality requires a feature to be created first."},
    {XR_ERROR_NOT_PERMITTED_PASSTHROUGH_FB,
     "Requested functionality is not permitted - application is not allowed to perform the "
     "requested operation."},
    {XR_ERROR_INSUFFICIENT_RESOURCES_PASSTHROUGH_FB,
     "There weren't sufficient resources available to perform an operation."},
    {XR_ERROR_UNKNOWN_PASSTHROUGH_FB, "Unknown Passthrough error (no further details provided)."},
    {XR_ERROR_MARKER_NOT_TRACKED_VARJO,
     "Marker tracking is disabled or the specified marker is not currently tracked."},
    {XR_ERROR_MARKER_ID_INVALID_VARJO, "The specified marker ID is not valid."},
    {XR_ERROR_SPATIAL_ANCHOR_NAME_NOT_FOUND_MSFT,
     "A spatial anchor was not found associated with the spatial anchor name provided."},
    {XR_ERROR_SPATIAL_ANCHOR_NAME_INVALID_MSFT, "The spatial anchor name provided was not valid."},
};

}  // namespace

// Accepts success codes as well as errors, since both have rows. The returned phrase has no
// leading capital and no final period, so that it reads well after "context: ".
// XR_ERROR_OUT_OF_MEMORY, for example, gives "a memory allocation has failed".
std::string result_description(XrResult result) {
  // A linear scan over a small constant table. It runs when an error is being described, so the
  // cost of comparing row by row hardly matters.
  for (const Description& row : kDescriptions) {
    if (row.result != result) continue;
    // Copied because the row points at a string literal, which must not be modified.
    std::string text = row.text;
    // Only an ASCII capital in first place is changed, by its distance from 'A': 'T' is 19 places
    // on and becomes 't'. Texts that begin with a function name such as
    // xrSetAndroidApplicationThreadKHR already start in lower case and pass through unchanged.
    // Capitals further in, as in "The XrInstance was lost", are kept. The empty check comes first
    // because the next tests read text[0].
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
      text[0] = static_cast<char>(text[0] - 'A' + 'a');
    // Removes one period at the very end and leaves those inside. The text for
    // XR_ERROR_INSTANCE_LOST has two sentences, so the period after "found" stays and the one
    // after "recreated" goes. The check for an empty string is needed because back() on one is
    // undefined.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  }
  // Reached when no row matches, for instance with a code from an extension newer than the table.
  // The number is kept so that the result can still be looked up: -5000 without a row would read
  // "unknown error (code -5000)". A missing row therefore costs only the wording, not the error
  // itself.
  return "unknown error (code " + std::to_string(result) + ")";
}

// For failures that come with an XrResult; errors without one are built directly, with nullopt in
// its place. The context is normally the name of the OpenXR function that failed, and function_of
// passes the name it could not find. The result is not checked for being a failure, so callers
// test it with XR_FAILED first.
XrError XrError::xr(const char* context, XrResult result) {
  // The order is message, result, context. The code is stored beside its description, so a caller
  // can still compare it without parsing the words.
  return {result_description(result), result, context};
}

// The context comes first although it is stored last. A failed xrGetSystem with
// XR_ERROR_RUNTIME_UNAVAILABLE reads "xrGetSystem: the loader was unable to find or load a
// runtime". The numeric code appears only when the message is the unknown-error fallback.
// Converting context to a std::string first makes the + signs join text.
std::string XrError::text() const { return std::string(context) + ": " + message; }

}  // namespace qel_xr
