// The input route read from its JSON file: buttons held over ranges of frames.
#include "qel_headless/input_route.h"

#include "qel_core/commands/vocabulary.h"
#include "qel_core/json/json.h"
#include "qel_storage/storage.h"

namespace qel_headless {
namespace {

namespace json = qel_core::json;

// Reads a JSON list of entries into button masks over frame ranges, and answers which buttons are
// held at a given frame. The path version loads the file and passes its text to the text version,
// and each layer puts its own context before an error: the path, then the entry's number, then the
// key. One bad entry refuses the whole route.
constexpr std::uint64_t kRouteFileLimit = 16'777'216;

// The key's name, as the route's own refusals give it, and what is wrong with its value.
std::string refused(std::string_view key, std::string_view wrong) {
  return std::string(key) + ": " + std::string(wrong);
}

// One element of the route, its keys checked in this order; other keys are ignored.
std::expected<RouteEntry, std::string> read_entry(const json::Value& element) {
  constexpr std::string_view kFrame = "not a non-negative integer";
  const json::Value* start = json::member(element, "start");
  const auto first = start ? json::integer_value(*start) : std::nullopt;
  // The first problem found is the one reported, so an entry with a bad start and a bad end names
  // only the start.
  if (!first) return std::unexpected(refused("start", kFrame));
  const json::Value* end = json::member(element, "end");
  const auto last = end ? json::integer_value(*end) : std::nullopt;
  if (!last) return std::unexpected(refused("end", kFrame));
  const json::Value* buttons = json::member(element, "buttons");
  if (!buttons || !buttons->is_array()) {
    return std::unexpected(refused("buttons", "not a list of button names"));
  }
  const auto mask = qel_core::control::buttons_of(*buttons);
  // Passed on as it is, without the key's name in front.
  if (!mask) return std::unexpected(mask.error());
  return RouteEntry{*first, *last, *mask};
}

}  // namespace

std::uint16_t buttons_at(const InputRoute& route, std::uint64_t frame) {
  std::uint16_t held = 0;
  for (const RouteEntry& entry : route) {
    // The end is exclusive: start 10 and end 12 hold the buttons in frames 10 and 11. Overlapping
    // entries add their buttons together, and an entry whose end isn't after its start holds
    // nothing.
    if (entry.start <= frame && frame < entry.end) held |= entry.buttons;
  }
  return held;
}

std::expected<InputRoute, std::string> read_input_route(std::string_view text) {
  const auto value = json::parse_file_value(text);
  if (!value) return std::unexpected(value.error().message());
  // Must come before the loop, which dereferences the array pointer without a check of its own.
  if (!value->is_array()) return std::unexpected(std::string("an input route is a list"));
  InputRoute route;
  for (const json::Value& element : *value->get_ptr<const json::Value::array_t*>()) {
    auto entry = read_entry(element);
    if (!entry) {
      // Entries are counted from 1, and only good ones have been added so far: after two good
      // entries the failing one is "entry 3".
      return std::unexpected("entry " + std::to_string(route.size() + 1) + ": " + entry.error());
    }
    route.push_back(*entry);
  }
  return route;
}

std::expected<InputRoute, std::string> read_input_route(const std::filesystem::path& path) {
  const auto bytes = qel_storage::read(path, kRouteFileLimit);
  if (!bytes) return std::unexpected(path.string() + ": " + bytes.error().text);
  // The view borrows the loaded bytes, which stay alive until the parse is done.
  auto route = read_input_route(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!route) return std::unexpected(path.string() + ": " + route.error());
  return route;
}

}  // namespace qel_headless
