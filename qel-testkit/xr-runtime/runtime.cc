// The test runtime's door to the loader and its instance, path, system, view-configuration and
// blend-mode calls. Every call is journalled with its arguments and result.

#include "runtime.h"

#include <openxr/openxr_reflection.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <utility>

#include "loader_interface.h"

namespace qel_xr_test {

namespace {

// The one system id this runtime hands out; calls that take a system id compare against it and
// answer XR_ERROR_SYSTEM_INVALID for anything else.
constexpr XrSystemId kSystem = 1;
// Upper bound on the distinct path strings one instance will remember; string_to_path refuses new
// strings once it is reached.
constexpr std::size_t kMaxPaths = 4096;
// Newer than Debian's headers: the passthrough-layer extension's second properties record.
constexpr XrStructureType kSystemPassthroughProperties2 = static_cast<XrStructureType>(1000118006);
// Overlaid by cast on a caller's chained record in fill_chain, so the order and types of the
// fields must match the caller's layout. The first two fields line up with XrBaseOutStructure,
// which is how the chain walk reads type and next.
struct SystemPassthroughProperties2 {
  XrStructureType type;
  const void* next;
  std::uint64_t capabilities;
};

// A script is a few lines of settings.
constexpr std::uintmax_t kMaxScript = 1 << 20;

// The script file's text, or why it cannot be read: a test that names a file expects its
// script, never the default one in its place.
std::expected<std::string, std::string> read_script(const char* path) {
  // Wraps a reason in one message that also names the variable and the path, so each failure below
  // needs to give just its own cause.
  const auto refused = [&](const std::string& why) {
    return std::unexpected("QEL_XR_RUNTIME_SCRIPT names " + std::string(path) +
                           ", which cannot be read: " + why);
  };
  std::error_code error;
  // The error_code overloads report failures through error instead of throwing, so a bad path
  // comes back as an ordinary refusal.
  const auto status = std::filesystem::status(path, error);
  if (error) return refused(error.message());
  // Directories, pipes and devices are turned away here, before their size is asked for or a read
  // could block on them.
  if (!std::filesystem::is_regular_file(status)) return refused("not a file");
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return refused(error.message());
  // Checked before the buffer is allocated, so a huge file costs no memory. A file of exactly
  // 1048576 bytes still passes.
  if (size > kMaxScript) return refused("larger than 1 MiB");
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // The size was taken before the file was opened, so it may be stale. A file that shrank makes
  // read come up short, and one that grew leaves a byte for peek to find; either way a partial
  // script is refused. An empty file passes, with zero bytes read and EOF next.
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(size)) || in.peek() != EOF)
    return refused("it changed while it was read");
  return text;
}

// Copies text into a fixed array whose size N is deduced from the argument, cutting it where it
// doesn't fit. With a char[4] target, "abcdef" becomes "abc" plus the terminator.
template <std::size_t N>
void copy_text(char (&target)[N], const std::string& text) {
  // One place is held back for the terminator, so target[n] stays inside the array even when the
  // text is cut.
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}

// Answers from the runtime's current script, since no instance exists yet to hold its own copy.
XrResult XRAPI_CALL enumerate_extensions(const char* layer, std::uint32_t capacity,
                                         std::uint32_t* count, XrExtensionProperties* properties) {
  Runtime& r = runtime();
  // Runs before the Call is made and before injected(), so both the extension list and the
  // scripted failures come from the script as it now stands on disk.
  r.reload();
  Call call("xrEnumerateInstanceExtensionProperties");
  call.arg("capacity", capacity);
  if (auto failure = call.injected()) return call.done(*failure);
  // No API layers are provided here, so any named layer is unknown, whatever its name.
  if (layer != nullptr) return call.done(XR_ERROR_API_LAYER_NOT_PRESENT);
  const std::vector<std::string>& offered = r.script.extensions;
  return call.done(enumerate(capacity, count, properties, offered.size(),
                             [&](XrExtensionProperties& p, std::size_t i) {
                               copy_text(p.extensionName, offered[i]);
                               p.extensionVersion = 1;
                             }));
}

// Reports an empty list. The fill callback has an empty body because there is no element to write.
XrResult XRAPI_CALL enumerate_layers(std::uint32_t capacity, std::uint32_t* count,
                                     XrApiLayerProperties* properties) {
  Call call("xrEnumerateApiLayerProperties");
  return call.done(
      enumerate(capacity, count, properties, 0, [](XrApiLayerProperties&, std::size_t) {}));
}

// Re-reads the script, journals the request, then builds an instance that carries its own copy of
// the script. The handle is the address of that InstanceState, and it counts as valid for as long
// as the address is in the runtime's instances set.
XrResult XRAPI_CALL create_instance(const XrInstanceCreateInfo* info, XrInstance* instance) {
  Runtime& r = runtime();
  r.reload();
  // reload() keeps the counts when the script text is unchanged, so they are cleared here as well.
  // Scripted "nth call" failures therefore count from the latest xrCreateInstance, this call being
  // its own number 1.
  r.calls.clear();
  Call call("xrCreateInstance");
  if (info == nullptr || instance == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.text("application", info->applicationInfo.applicationName)
      .arg("applicationVersion", info->applicationInfo.applicationVersion)
      .text("engine", info->applicationInfo.engineName)
      .arg("engineVersion", info->applicationInfo.engineVersion)
      .arg("apiVersion", version_text(info->applicationInfo.apiVersion))
      .arg("layers", info->enabledApiLayerCount);
  // Joins the requested names with commas for the journal, such as
  // "XR_EXT_hand_tracking,XR_FB_passthrough"; with none requested the value is empty.
  std::ostringstream names;
  for (std::uint32_t i = 0; i < info->enabledExtensionCount; i++)
    names << (i ? "," : "") << info->enabledExtensionNames[i];
  call.arg("extensions", names.str());
  // Placed after the arguments are recorded, so the journal line of an injected failure still
  // shows what the application asked for.
  if (auto failure = call.injected()) return call.done(*failure);
  // After a refused script, reload() leaves a default Script in place. Failing here keeps a test
  // from running on those defaults without noticing.
  if (r.script_error) return call.done(XR_ERROR_RUNTIME_FAILURE);
  auto state = std::make_unique<InstanceState>();
  // A copy, so a later reload() doesn't change the settings of a living instance. Injected
  // failures are the exception: Call::injected() looks them up in the runtime's current script.
  state->script = r.script;
  for (std::uint32_t i = 0; i < info->enabledExtensionCount; i++) {
    const std::string name = info->enabledExtensionNames[i];
    // Returning from inside the loop frees the half-built state through the unique_ptr, and the
    // caller's instance is left unwritten.
    if (!r.script.offers(name)) return call.done(XR_ERROR_EXTENSION_NOT_PRESENT);
    state->enabled.push_back(name);
  }
  *instance = reinterpret_cast<XrInstance>(state.get());
  // Ownership passes from the unique_ptr to the set of raw pointers; from here destroy_instance is
  // what deletes the state.
  r.instances.insert(state.release());
  return call.done(XR_SUCCESS);
}

// Has no injection point, so a script cannot make this call fail and it isn't counted.
XrResult XRAPI_CALL destroy_instance(XrInstance instance) {
  Call call("xrDestroyInstance");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  // Erased before the delete, so the address no longer resolves in instance_of. A second destroy
  // of the same handle gets XR_ERROR_HANDLE_INVALID instead of a second delete.
  runtime().instances.erase(state);
  delete state;
  return call.done(XR_SUCCESS);
}

// Fields are set one by one, which leaves the caller's type and next as they were.
XrResult XRAPI_CALL get_instance_properties(XrInstance instance, XrInstanceProperties* properties) {
  Call call("xrGetInstanceProperties");
  if (instance_of(instance) == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  if (properties == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  properties->runtimeVersion = XR_MAKE_VERSION(0, 1, 0);
  copy_text(properties->runtimeName, "qel test runtime");
  return call.done(XR_SUCCESS);
}

// Makes no Call, so turning results into text leaves no lines in the journal and cannot be made to
// fail by a script.
XrResult XRAPI_CALL result_to_string(XrInstance instance, XrResult value, char* buffer) {
  if (instance_of(instance) == nullptr) return XR_ERROR_HANDLE_INVALID;
  const char* name = result_name(value);
  // result_name gives one fixed text for every code it doesn't know. That text is replaced by one
  // carrying the number without its sign: -9999 becomes "XR_UNKNOWN_FAILURE_9999" and 9999 becomes
  // "XR_UNKNOWN_SUCCESS_9999".
  std::string text = std::strcmp(name, "XR_UNKNOWN_RESULT") == 0
                         ? (value < 0 ? "XR_UNKNOWN_FAILURE_" : "XR_UNKNOWN_SUCCESS_") +
                               std::to_string(value < 0 ? -value : value)
                         : name;
  // The + 1 takes the terminator along with the text. The caller's buffer must hold
  // XR_MAX_RESULT_STRING_SIZE bytes, because the last of them is written below whatever the
  // length.
  std::memcpy(buffer, text.c_str(),
              std::min<std::size_t>(text.size() + 1, XR_MAX_RESULT_STRING_SIZE));
  // Needed when the copy was cut at the limit, as the terminator was then not among the copied
  // bytes.
  buffer[XR_MAX_RESULT_STRING_SIZE - 1] = '\0';
  return XR_SUCCESS;
}

// Row maker for the reflection header's list macro, which calls it once per enumerator: the name
// is used once as the value and once, through #, as its text.
#define QEL_TYPE_ROW(name, value) {name, #name},
struct TypeName {
  XrStructureType type;
  const char* name;
};
// Built from the installed OpenXR header, so the table follows whatever structure types that
// header lists. A type it lacks gets the numbered text in structure_type_to_string.
constexpr TypeName kTypes[] = {XR_LIST_ENUM_XrStructureType(QEL_TYPE_ROW)};
#undef QEL_TYPE_ROW

// Like result_to_string, it stays out of the journal and expects a buffer of the full fixed size,
// here XR_MAX_STRUCTURE_NAME_SIZE.
XrResult XRAPI_CALL structure_type_to_string(XrInstance instance, XrStructureType value,
                                             char* buffer) {
  if (instance_of(instance) == nullptr) return XR_ERROR_HANDLE_INVALID;
  // The fallback is prepared first and replaced if a row matches, so an unlisted value comes out
  // as its prefix and decimal number.
  std::string text = "XR_UNKNOWN_STRUCTURE_TYPE_" + std::to_string(value);
  for (const TypeName& row : kTypes) {
    if (row.type == value) text = row.name;
  }
  std::memcpy(buffer, text.c_str(),
              std::min<std::size_t>(text.size() + 1, XR_MAX_STRUCTURE_NAME_SIZE));
  buffer[XR_MAX_STRUCTURE_NAME_SIZE - 1] = '\0';
  return XR_SUCCESS;
}

// Accepts lower-case letters, digits, '-', '_', '.' and single slashes, so "/user/hand/left"
// passes while "/User", "user/hand" and "/user//left" fail. The text must not be null, since its
// length is taken at once.
bool well_formed_path(const char* text) {
  const std::size_t n = std::strlen(text);
  // The minimum of 2 rules out the empty text, for which text[n - 1] would read before the start,
  // and the bare "/". The upper bound leaves room for the terminator within XR_MAX_PATH_LENGTH.
  if (n < 2 || n >= XR_MAX_PATH_LENGTH || text[0] != '/' || text[n - 1] == '/') return false;
  for (std::size_t i = 0; i < n; i++) {
    const char c = text[i];
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                         c == '.' || c == '/';
    // Comparing with the previous character catches an empty segment; i > 0 keeps the leading
    // slash from looking before the text.
    if (!allowed || (c == '/' && i > 0 && text[i - 1] == '/')) return false;
  }
  return true;
}

// Interns the text in the instance and returns its place in the list plus one, so 0 stays free for
// XR_NULL_PATH. The first path gets 1, the second 2, and asking for the first again gives 1. Ids
// belong to one instance; another may number the same text differently.
XrResult XRAPI_CALL string_to_path(XrInstance instance, const char* text, XrPath* path) {
  Call call("xrStringToPath");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  call.text("path", text);
  if (auto failure = call.injected()) return call.done(*failure);
  if (text == nullptr || path == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  if (!well_formed_path(text)) return call.done(XR_ERROR_PATH_FORMAT_INVALID);
  const auto found = std::find(state->paths.begin(), state->paths.end(), text);
  // The limit applies to new strings alone: with 4096 paths stored, a known one still resolves.
  if (found == state->paths.end() && state->paths.size() >= kMaxPaths)
    return call.done(XR_ERROR_PATH_COUNT_EXCEEDED);
  // Appending at the end keeps the ids already given out. It may also invalidate the iterator
  // found, which is why the position is searched for anew below.
  if (found == state->paths.end()) state->paths.emplace_back(text);
  *path = static_cast<XrPath>(std::find(state->paths.begin(), state->paths.end(), text) -
                              state->paths.begin() + 1);
  return call.done(XR_SUCCESS);
}

// The reverse of string_to_path: id n is read from place n - 1 of the same instance's list.
XrResult XRAPI_CALL path_to_string(XrInstance instance, XrPath path, std::uint32_t capacity,
                                   std::uint32_t* count, char* buffer) {
  Call call("xrPathToString");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  call.arg("path", path);
  if (auto failure = call.injected()) return call.done(*failure);
  // XR_NULL_PATH is tested first because path - 1 would wrap around for it. The last valid id
  // equals the size of the list, hence > and not >=.
  if (path == XR_NULL_PATH || path > state->paths.size()) return call.done(XR_ERROR_PATH_INVALID);
  const std::string& text = state->paths[path - 1];
  // The reported length includes the terminator, so "/user" needs 6 characters, and the callback
  // supplies '\0' for the place just past the text.
  return call.done(enumerate(capacity, count, buffer, text.size() + 1, [&](char& c, std::size_t i) {
    c = i < text.size() ? text[i] : '\0';
  }));
}

// The handle and pointer checks come before injected(), so calls they turn away don't advance the
// count that scripted failures go by.
XrResult XRAPI_CALL get_system(XrInstance instance, const XrSystemGetInfo* info, XrSystemId* id) {
  Call call("xrGetSystem");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (info == nullptr || id == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  call.arg("formFactor", info->formFactor);
  if (auto failure = call.injected()) return call.done(*failure);
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY)
    return call.done(XR_ERROR_FORM_FACTOR_UNSUPPORTED);
  // A supported form factor with no device present, as opposed to the unsupported one above. A
  // script with headset off lets a test see how the application handles a missing headset.
  if (!state->script.headset) return call.done(XR_ERROR_FORM_FACTOR_UNAVAILABLE);
  *id = kSystem;
  return call.done(XR_SUCCESS);
}

// Fills the chained records of the enabled extensions it knows; others are left as they are.
void fill_chain(const InstanceState& state, void* next, Call& call) {
  const Script& s = state.script;
  // Relies on each record starting with type and next, and on the list ending in null. Reading
  // through XrBaseOutStructure is what lets it step over records it doesn't know.
  for (auto* at = static_cast<XrBaseOutStructure*>(next); at != nullptr; at = at->next) {
    // Journalled before any matching, so records that are not filled in show up too.
    call.arg("chained", at->type);
    // Both the type and the enabled extension must match. An application that chains the record
    // without enabling the extension finds its field unchanged.
    if (at->type == XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT &&
        state.enabled_extension(XR_EXT_HAND_TRACKING_EXTENSION_NAME)) {
      reinterpret_cast<XrSystemHandTrackingPropertiesEXT*>(at)->supportsHandTracking =
          s.hand_tracking;
    } else if (at->type == XR_TYPE_SYSTEM_EYE_GAZE_INTERACTION_PROPERTIES_EXT &&
               state.enabled_extension(XR_EXT_EYE_GAZE_INTERACTION_EXTENSION_NAME)) {
      reinterpret_cast<XrSystemEyeGazeInteractionPropertiesEXT*>(at)->supportsEyeGazeInteraction =
          s.eye_gaze;
    } else if (at->type == XR_TYPE_SYSTEM_PASSTHROUGH_PROPERTIES_FB &&
               state.enabled_extension(XR_FB_PASSTHROUGH_EXTENSION_NAME)) {
      reinterpret_cast<XrSystemPassthroughPropertiesFB*>(at)->supportsPassthrough =
          s.passthrough_supported;
    } else if (at->type == kSystemPassthroughProperties2 &&
               state.enabled_extension(XR_FB_PASSTHROUGH_EXTENSION_NAME)) {
      // Shares the extension check of the first passthrough record, but is matched separately, so
      // a caller may chain either record or both.
      reinterpret_cast<SystemPassthroughProperties2*>(at)->capabilities =
          s.passthrough_capabilities;
    }
  }
}

// Answers from the instance's own script copy and lets fill_chain complete whatever the caller has
// chained.
XrResult XRAPI_CALL get_system_properties(XrInstance instance, XrSystemId system,
                                          XrSystemProperties* properties) {
  Call call("xrGetSystemProperties");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (properties == nullptr) return call.done(XR_ERROR_VALIDATION_FAILURE);
  if (auto failure = call.injected()) return call.done(*failure);
  if (system != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  properties->systemId = kSystem;
  properties->vendorId = state->script.vendor_id;
  copy_text(properties->systemName, state->script.system);
  properties->graphicsProperties = {state->script.view_width * 2, state->script.view_height * 2,
                                    state->script.max_layers};
  properties->trackingProperties = {XR_TRUE, XR_TRUE};
  // next is still the caller's pointer, as the fields above are set singly; assigning a whole new
  // struct would have lost the chain.
  fill_chain(*state, properties->next, call);
  return call.done(XR_SUCCESS);
}

// Lists primary stereo alone, matching the one type the other view-configuration calls accept.
XrResult XRAPI_CALL enumerate_view_configurations(XrInstance instance, XrSystemId system,
                                                  std::uint32_t capacity, std::uint32_t* count,
                                                  XrViewConfigurationType* types) {
  Call call("xrEnumerateViewConfigurations");
  if (instance_of(instance) == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  if (system != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  return call.done(
      enumerate(capacity, count, types, 1, [](XrViewConfigurationType& t, std::size_t) {
        t = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
      }));
}

// The system is checked before the type, so a call with both wrong reports the system.
XrResult XRAPI_CALL get_view_configuration_properties(XrInstance instance, XrSystemId system,
                                                      XrViewConfigurationType type,
                                                      XrViewConfigurationProperties* properties) {
  Call call("xrGetViewConfigurationProperties");
  if (instance_of(instance) == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  if (auto failure = call.injected()) return call.done(*failure);
  if (system != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.done(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  properties->viewConfigurationType = type;
  // Tells the application that it cannot change the field of view it submits.
  properties->fovMutable = XR_FALSE;
  return call.done(XR_SUCCESS);
}

// The number of views comes from the script and is not tied to the two that stereo implies, and
// each view gets the same sizes.
XrResult XRAPI_CALL enumerate_view_configuration_views(XrInstance instance, XrSystemId system,
                                                       XrViewConfigurationType type,
                                                       std::uint32_t capacity, std::uint32_t* count,
                                                       XrViewConfigurationView* views) {
  Call call("xrEnumerateViewConfigurationViews");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  call.arg("type", type).arg("capacity", capacity);
  if (auto failure = call.injected()) return call.done(*failure);
  if (system != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.done(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  const Script& s = state->script;
  return call.done(
      enumerate(capacity, count, views, s.view_count, [&](XrViewConfigurationView& v, std::size_t) {
        v.recommendedImageRectWidth = s.view_width;
        v.recommendedImageRectHeight = s.view_height;
        // The maximum is derived as twice the recommended size on each side: a scripted width of
        // 1000 gives a maximum of 2000.
        v.maxImageRectWidth = s.view_width * 2;
        v.maxImageRectHeight = s.view_height * 2;
        v.recommendedSwapchainSampleCount = 1;
        v.maxSwapchainSampleCount = 1;
      }));
}

// Passes the script's blend modes on in their scripted order, which matters to an application that
// takes the first one as the runtime's preference.
XrResult XRAPI_CALL enumerate_blend_modes(XrInstance instance, XrSystemId system,
                                          XrViewConfigurationType type, std::uint32_t capacity,
                                          std::uint32_t* count, XrEnvironmentBlendMode* modes) {
  Call call("xrEnumerateEnvironmentBlendModes");
  InstanceState* state = instance_of(instance);
  if (state == nullptr) return call.done(XR_ERROR_HANDLE_INVALID);
  call.arg("type", type).arg("capacity", capacity);
  if (auto failure = call.injected()) return call.done(*failure);
  if (system != kSystem) return call.done(XR_ERROR_SYSTEM_INVALID);
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.done(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  const auto& offered = state->script.blend_modes;
  return call.done(enumerate(capacity, count, modes, offered.size(),
                             [&](XrEnvironmentBlendMode& m, std::size_t i) { m = offered[i]; }));
}

// Declared ahead because kInstance lists this function, while its body in turn searches kInstance.
XrResult XRAPI_CALL get_instance_proc_addr(XrInstance instance, const char* name,
                                           PFN_xrVoidFunction* function);

// One row of a name lookup table. The function is held under a generic pointer type, so the caller
// has to cast it back to the signature that belongs to the name before calling.
struct Entry {
  const char* name;
  PFN_xrVoidFunction function;
};
#define QEL_ENTRY(name, function) \
  { name, reinterpret_cast<PFN_xrVoidFunction>(function) }
// Functions that can be looked up with a null instance, since an application needs them before it
// has one.
const Entry kGlobal[] = {
    QEL_ENTRY("xrEnumerateInstanceExtensionProperties", enumerate_extensions),
    QEL_ENTRY("xrEnumerateApiLayerProperties", enumerate_layers),
    QEL_ENTRY("xrCreateInstance", create_instance),
};
// Functions looked up with a valid instance. A new entry point in this file has to be added here
// or to kGlobal to be found by name.
const Entry kInstance[] = {
    QEL_ENTRY("xrGetInstanceProcAddr", get_instance_proc_addr),
    QEL_ENTRY("xrDestroyInstance", destroy_instance),
    QEL_ENTRY("xrGetInstanceProperties", get_instance_properties),
    QEL_ENTRY("xrResultToString", result_to_string),
    QEL_ENTRY("xrStructureTypeToString", structure_type_to_string),
    QEL_ENTRY("xrStringToPath", string_to_path),
    QEL_ENTRY("xrPathToString", path_to_string),
    QEL_ENTRY("xrGetSystem", get_system),
    QEL_ENTRY("xrGetSystemProperties", get_system_properties),
    QEL_ENTRY("xrEnumerateViewConfigurations", enumerate_view_configurations),
    QEL_ENTRY("xrGetViewConfigurationProperties", get_view_configuration_properties),
    QEL_ENTRY("xrEnumerateViewConfigurationViews", enumerate_view_configuration_views),
    QEL_ENTRY("xrEnumerateEnvironmentBlendModes", enumerate_blend_modes),
};
#undef QEL_ENTRY

// Searches the global table, the instance table, then vulkan_function and session_function. An
// unknown name with a valid instance gives XR_ERROR_FUNCTION_UNSUPPORTED and a null function.
// Lookups are not journalled.
XrResult XRAPI_CALL get_instance_proc_addr(XrInstance instance, const char* name,
                                           PFN_xrVoidFunction* function) {
  if (name == nullptr || function == nullptr) return XR_ERROR_VALIDATION_FAILURE;
  *function = nullptr;
  for (const Entry& entry : kGlobal) {
    if (std::strcmp(entry.name, name) == 0) *function = entry.function;
  }
  // Without an instance the search ends at the global table: "xrCreateInstance" is found, while
  // "xrGetSystem" gives XR_ERROR_HANDLE_INVALID.
  if (instance == XR_NULL_HANDLE) return *function ? XR_SUCCESS : XR_ERROR_HANDLE_INVALID;
  if (instance_of(instance) == nullptr) return XR_ERROR_HANDLE_INVALID;
  for (const Entry& entry : kInstance) {
    if (std::strcmp(entry.name, name) == 0) *function = entry.function;
  }
  // Each later source is asked only while nothing has been found, so the tables here take
  // precedence.
  if (*function == nullptr) *function = vulkan_function(name);
  if (*function == nullptr) *function = session_function(name);
  return *function ? XR_SUCCESS : XR_ERROR_FUNCTION_UNSUPPORTED;
}

}  // namespace

// Compares whole names against those create_instance accepted, so an extension that is offered but
// was not requested counts as disabled.
bool InstanceState::enabled_extension(const std::string& name) const {
  return std::find(enabled.begin(), enabled.end(), name) != enabled.end();
}

// The single state behind all calls, built on first use, so it needs no set-up call and doesn't
// depend on the order in which static objects are initialised.
Runtime& runtime() {
  static Runtime state;
  return state;
}

// Checks a handle by looking its address up in the set, without reading through it, so a null,
// made-up or destroyed handle yields null.
InstanceState* instance_of(XrInstance instance) {
  auto* state = reinterpret_cast<InstanceState*>(instance);
  return runtime().instances.count(state) ? state : nullptr;
}

// Brings the script in line with the file the environment names. With the variable unset an empty
// text is parsed, and a file that cannot be read is treated like one that cannot be parsed:
// default script, script_error set.
void Runtime::reload() {
  const char* path = std::getenv("QEL_XR_RUNTIME_SCRIPT");
  auto text = path != nullptr ? read_script(path) : std::string();
  // The same text with calls already counted means there is nothing new, and returning here
  // preserves those counts. Otherwise a second xrEnumerateInstanceExtensionProperties would be
  // number 1 again and a failure set for call 2 would not come.
  if (text && script_text == *text && !calls.empty()) return;
  script_text = text ? std::optional(*text) : std::nullopt;
  // A new script starts its numbering afresh, so its "nth call" doesn't include calls made under
  // the old one.
  calls.clear();
  std::expected<Script, std::string> parsed =
      text ? parse_script(*text) : std::unexpected(text.error());
  // Clears the error for the new attempt and keeps the old one for the comparison at the end.
  const std::optional<std::string> before = std::exchange(script_error, std::nullopt);
  if (parsed) {
    script = std::move(*parsed);
    return;
  }
  // Drops the earlier script's settings so that they cannot linger after a refusal.
  script = Script();
  script_error = parsed.error();
  // Written on each refusal, unlike the message to stderr.
  write("script: " + parsed.error());
  // Refused again the same way, it is said once.
  if (script_error != before) std::fprintf(stderr, "qel test runtime: %s\n", script_error->c_str());
}

// Appends a line to the journal file; with the variable unset, journalling is off. The file stays
// open between calls.
void Runtime::write(const std::string& line) {
  const char* path = std::getenv("QEL_XR_RUNTIME_JOURNAL");
  if (path == nullptr) return;
  // The variable is read on every write, so a test can switch journals within one process. After a
  // failed open journal is null, and the next line tries again.
  if (journal == nullptr || journal_path != path) {
    if (journal != nullptr) std::fclose(journal);
    journal = std::fopen(path, "a");
    journal_path = path;
    if (journal == nullptr) return;
  }
  std::fputs(line.c_str(), journal);
  std::fputc('\n', journal);
  // Flushed line by line, so a test can read the journal while the process runs, and lines already
  // written outlast a crash.
  std::fflush(journal);
}

// Starts the journal line with the function name; arguments follow as they are added, and done()
// completes and writes it.
Call::Call(const char* name) : name_(name) { line_ << name; }

// Counts this call and returns the scripted failure for it, if any. It must run once per call, as
// a second run would count twice.
std::optional<XrResult> Call::injected() {
  Runtime& r = runtime();
  // Counts are kept per function name and shared by all instances; operator[] starts a new name at
  // 0, so the first call is 1.
  const std::uint32_t n = ++r.calls[name_];
  const auto [first, last] = r.script.failures.equal_range(name_);
  for (auto at = first; at != last; ++at) {
    // An nth of 0 fails every call. With nth 2, the first call goes through, the second fails and
    // the third goes through again. The first entry that matches decides.
    if (at->second.nth == 0 || at->second.nth == n) return at->second.result;
  }
  return std::nullopt;
}

// Hands the result back so that callers can write "return call.done(...)". The line is written
// here, so a return that bypasses it would leave the call out of the journal.
XrResult Call::done(XrResult result) {
  line_ << " -> " << result_name(result);
  runtime().write(line_.str());
  return result;
}

}  // namespace qel_xr_test

// Exported by name with C linkage, because the loader looks this symbol up in the library.
extern "C" __attribute__((visibility("default"))) XrResult XRAPI_CALL
xrNegotiateLoaderRuntimeInterface(const XrNegotiateLoaderInfo* loader,
                                  XrNegotiateRuntimeRequest* request) {
  using namespace qel_xr_test;
  // Only journalled: it doesn't load the script or ask for an injected failure, so a script cannot
  // make negotiation fail.
  Call call("xrNegotiateLoaderRuntimeInterface");
  // Types, versions and exact sizes are checked before the other fields are relied on. The
  // loader's interface range must include version 1, so 1 to 1 passes and 2 to 3 fails. On refusal
  // the request is left unwritten.
  if (loader == nullptr || request == nullptr ||
      loader->structType != XR_LOADER_INTERFACE_STRUCT_LOADER_INFO ||
      loader->structVersion != XR_LOADER_INFO_STRUCT_VERSION ||
      loader->structSize != sizeof(XrNegotiateLoaderInfo) ||
      request->structType != XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST ||
      request->structVersion != XR_RUNTIME_INFO_STRUCT_VERSION ||
      request->structSize != sizeof(XrNegotiateRuntimeRequest) ||
      loader->minInterfaceVersion > XR_CURRENT_LOADER_RUNTIME_VERSION ||
      loader->maxInterfaceVersion < XR_CURRENT_LOADER_RUNTIME_VERSION ||
      loader->minApiVersion > XR_CURRENT_API_VERSION)
    return call.done(XR_ERROR_INITIALIZATION_FAILED);
  request->runtimeInterfaceVersion = XR_CURRENT_LOADER_RUNTIME_VERSION;
  request->runtimeApiVersion = XR_CURRENT_API_VERSION;
  // The loader reaches the other functions through this pointer, by name.
  request->getInstanceProcAddr = get_instance_proc_addr;
  return call.done(XR_SUCCESS);
}
