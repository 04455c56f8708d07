// The input route read from its JSON file: buttons held over ranges of frames.
#include "qel_headless/input_route.h"

#include "qel_core/commands/vocabulary.h"
#include "qel_core/json/json.h"
#include "qel_storage/storage.h"

namespace qel_headless {
namespace {

namespace json = qel_core::json;

constexpr std::uint64_t kRouteFileLimit = 16'777'216;

std::string fail_with(std::string_view text) { return std::string(text); }

// One element of the route, its keys checked in this order; other keys are ignored.
std::expected<RouteEntry, std::string> read_entry(const json::Value& element) {
  const json::Value* start = json::member(element, "start");
  const auto first = start ? json::integer_value(*start) : std::nullopt;
  if (!first) return std::unexpected(fail_with("start"));
  const json::Value* end = json::member(element, "end");
  const auto last = end ? json::integer_value(*end) : std::nullopt;
  if (!last) return std::unexpected(fail_with("end"));
  const json::Value* buttons = json::member(element, "buttons");
  if (!buttons || !buttons->is_array()) return std::unexpected(fail_with("buttons"));
  const auto mask = qel_core::control::buttons_of(*buttons);
  if (!mask) return std::unexpected(mask.error());
  return RouteEntry{*first, *last, *mask};
}

}  // namespace

std::uint16_t buttons_at(const InputRoute& route, std::uint64_t frame) {
  std::uint16_t held = 0;
  for (const RouteEntry& entry : route) {
    if (entry.start <= frame && frame < entry.end) held |= entry.buttons;
  }
  return held;
}

std::expected<InputRoute, std::string> read_input_route(std::string_view text) {
  const auto value = json::parse_value(text);
  if (!value) return std::unexpected(value.error().message());
  if (!value->is_array()) return std::unexpected(fail_with("an input route is a list"));
  InputRoute route;
  for (const json::Value& element : *value->get_ptr<const json::Value::array_t*>()) {
    auto entry = read_entry(element);
    if (!entry) return std::unexpected(entry.error());
    route.push_back(*entry);
  }
  return route;
}

std::expected<InputRoute, std::string> read_input_route(const std::filesystem::path& path) {
  const auto bytes = qel_storage::read(path, kRouteFileLimit);
  if (!bytes) return std::unexpected(bytes.error().text);
  return read_input_route(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace qel_headless
