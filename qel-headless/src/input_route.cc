#include "qel_headless/input_route.h"

#include "qel_storage/storage.h"

namespace qel_headless {
namespace {

constexpr std::uint64_t kRouteFileLimit = 16'777'216;

}  // namespace

std::uint16_t buttons_at(const InputRoute& route, std::uint64_t frame) {
  std::uint16_t held = 0;
  for (const RouteEntry& entry : route) {
    if (entry.start <= frame && frame < entry.end) held |= entry.buttons;
  }
  return held;
}

std::expected<InputRoute, std::string> read_input_route(const std::filesystem::path& path) {
  const auto text = qel_storage::read(path, kRouteFileLimit);
  if (!text) return std::unexpected(text.error().text);
  return std::unexpected(std::string(
      "--inputs: reading the route's JSON waits for the JSON layer, which is not built yet"));
}

}  // namespace qel_headless
