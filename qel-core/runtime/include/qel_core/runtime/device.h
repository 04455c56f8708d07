#pragma once

// The console device behind the imports of its prefix, what the runtime lends it for a call, and
// the interrupts it raises.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_imports/import_table.h"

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
  std::vector<Interrupt>& pending;    // append only; delivered in this order
  std::optional<std::string>& error;  // a text left here stops the game with it
  std::uint64_t cycle = 0;

  void raise(std::uint32_t kind, std::uint32_t argument) { pending.push_back({kind, argument}); }
};

// A device import failed; the message is already in the context's error slot.
struct ImportFailed {};

// The message a device gives for an import name it does not answer.
inline std::string unknown_import(std::string_view device, std::string_view name) {
  std::string text = "unknown import qel.";
  text.append(device).append("_").append(name);
  return text;
}

// A console device behind the imports of its prefix.
class Device {
 public:
  virtual ~Device() = default;

  // The imports of the game's table that bear this device's prefix ("gpu", "cd", ...), answered
  // by number; a number of another device fails as an unknown import.
  virtual std::expected<std::uint32_t, ImportFailed> import(qel_imports::Import number,
                                                            std::span<const std::uint32_t> args,
                                                            DeviceContext& context) = 0;
  // By name without the prefix: the table's number when it holds the name, else unknown. The
  // test kit's fake devices answer names of their own here.
  virtual std::expected<std::uint32_t, ImportFailed> import(std::string_view name,
                                                            std::span<const std::uint32_t> args,
                                                            DeviceContext& context) {
    std::string whole(prefix());
    whole.append("_").append(name);
    const qel_imports::Import number = qel_imports::number_of(whole);
    if (number == qel_imports::Import::none) {
      context.error = unknown_import(prefix(), name);
      return std::unexpected(ImportFailed{});
    }
    return import(number, args, context);
  }
  virtual std::string_view prefix() const = 0;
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

// The failure of a number a device does not answer.
inline ImportFailed unknown_import(DeviceContext& context, qel_imports::Import number) {
  context.error = "unknown import qel." + std::string(qel_imports::name_of(number));
  return ImportFailed{};
}

}  // namespace qel_core::devices
