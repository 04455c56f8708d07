#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_core::devices {

// An interrupt raised by a device: (kind, argument) in the console's numbering.
struct Interrupt {
  std::uint32_t kind = 0;
  std::uint32_t argument = 0;
  bool operator==(const Interrupt&) const = default;
};

// What the runtime lends a device for one call.
struct DeviceContext {
  memory::GameMemory& memory;
  std::vector<Interrupt>& pending;     // append only; delivered in this order
  std::optional<std::string>& error;   // a text left here stops the game with it
  std::uint64_t cycle = 0;

  void raise(std::uint32_t kind, std::uint32_t argument) { pending.push_back({kind, argument}); }
};

// A device import failed; the message is already in the context's error slot.
struct ImportFailed {};

// A console device behind the imports of its prefix.
class Device {
 public:
  virtual ~Device() = default;

  // `name` is the import name without the device prefix.
  virtual std::expected<std::uint32_t, ImportFailed> import(std::string_view name,
                                                           std::span<const std::uint32_t> args,
                                                           DeviceContext& context) = 0;
  // The earliest cycle at which the device has work.
  virtual std::optional<std::uint64_t> next_event() const = 0;
  virtual void run_events(DeviceContext& context) = 0;
  virtual void advance(std::uint64_t /*cycle*/) {}
  virtual void sync(DeviceContext& /*context*/) {}

  virtual std::vector<std::uint8_t> save() const {
    std::vector<std::uint8_t> blob;
    save_into(blob);
    return blob;
  }
  virtual void save_into(std::vector<std::uint8_t>& out) const = 0;
  virtual std::expected<void, std::string> load(std::span<const std::uint8_t> blob) = 0;
};

// The message a device gives for an import name it does not answer.
inline std::string unknown_import(std::string_view device, std::string_view name) {
  std::string text = "unknown import qel.";
  text.append(device).append("_").append(name);
  return text;
}

}  // namespace qel_core::devices
