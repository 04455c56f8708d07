/*
 * Drives a card device the way a game would: a test places names and data in a sparse memory,
 * calls an import by name and gets back its value or its trap text, while interrupts gather in
 * pending_. The rig and the storage it gives the device hold the same Shared block, so a test can
 * still read the stored files, count stores or make them fail once the device owns the storage.
 * The clock stands still until a test moves now_, so timed events come due only when it does.
 */
#pragma once

// Shared pieces of the card device's suites: a game memory, a storage that can fail, and a
// device driven through its imports.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "card/tests/card_images.h"
#include "qel_core/devices/card.h"

namespace qel_core::devices::card::testing {

// The module's memory, its pages made on first touch.
class PagedMemory final : public memory::GameMemory {
 public:
  std::expected<void, memory::OutOfBounds> read(std::uint32_t address,
                                                std::span<std::uint8_t> out) override {
    // The whole range is checked before a byte is copied, so a refused access leaves both sides as
    // they were and makes no page.
    if (!fits(address, out.size()))
      return std::unexpected(memory::OutOfBounds{address, out.size()});
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = at(address + i);
    return {};
  }
  std::expected<void, memory::OutOfBounds> write(std::uint32_t address,
                                                 std::span<const std::uint8_t> in) override {
    if (!fits(address, in.size())) return std::unexpected(memory::OutOfBounds{address, in.size()});
    for (std::size_t i = 0; i < in.size(); ++i) at(address + i) = in[i];
    return {};
  }
  // The callback works on a flat copy, because a range may cross pages that live in separate
  // vectors; its edits reach memory only through the write after it returns.
  std::expected<void, memory::OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                                      FunctionRef<void(Bytes)> fn) override {
    std::vector<std::uint8_t> copy(len);
    if (auto r = read(address, copy); !r) return r;
    fn(copy);
    return write(address, copy);
  }
  // No direct view is offered, as neighbouring pages are not adjacent in the host's memory;
  // callers have to go through the copying accessors.
  std::optional<Bytes> bytes(std::uint32_t, std::uint64_t) override { return std::nullopt; }
  std::expected<std::uint32_t, memory::OutOfBounds> read_u32(std::uint32_t address) override {
    std::uint8_t b[4];
    if (auto r = read(address, b); !r) return std::unexpected(r.error());
    return get_u32(b, 0);
  }
  std::expected<void, memory::OutOfBounds> write_u32(std::uint32_t address,
                                                     std::uint32_t value) override {
    std::uint8_t b[4];
    put_u32(b, 0, value);
    return write(address, b);
  }

  // The length takes in the terminating zero. An address outside the memory is ignored, so nothing
  // is written then.
  void put_string(std::uint32_t address, const std::string& text) {
    (void)write(address,
                std::span(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1));
  }
  // A range outside the memory comes back as zeros, not as a failure.
  std::vector<std::uint8_t> get(std::uint32_t address, std::size_t length) {
    std::vector<std::uint8_t> out(length);
    (void)read(address, out);
    return out;
  }

 private:
  // The length is tested first so that the subtraction cannot wrap; adding address and length is
  // avoided for the same reason. An empty range at the very end still fits.
  static bool fits(std::uint32_t address, std::uint64_t len) {
    return len <= memory::kModuleMemorySize && address <= memory::kModuleMemorySize - len;
  }
  std::uint8_t& at(std::uint64_t address) {
    // The high bits pick a 64 KiB page and the low 16 the byte in it: 0x80001000 is page 0x8000,
    // offset 0x1000. Reading an untouched page creates it too, filled with zeros.
    auto& page = pages_[address >> 16];
    if (page.empty()) page.resize(1 << 16);
    return page[address & 0xFFFF];
  }
  std::map<std::uint64_t, std::vector<std::uint8_t>> pages_;
};

// Cards kept in memory; a store fails while `failure` holds a text, from the store numbered
// `failing_from` on (counting from 1) when that is set.
struct MemoryStorage final : CardStorage {
  struct Shared {
    std::array<std::optional<Image>, 2> files;
    std::optional<std::string> failure;
    std::optional<int> failing_from;
    int stores = 0;
  };
  explicit MemoryStorage(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}

  // An empty slot is a success holding no image, not an error. The slot must be 0 or 1, as it
  // indexes the array directly.
  std::expected<std::optional<Image>, std::string> load(std::uint32_t slot) override {
    return shared->files[slot];
  }
  std::expected<void, std::string> store(std::uint32_t slot,
                                         std::span<const std::uint8_t> image) override {
    // Failed attempts count as well. With failing_from at 2 the first store succeeds and the later
    // ones fail; unset, all fail. Either way nothing fails unless a failure text is set, and a
    // failed store keeps the old file.
    ++shared->stores;
    const bool failing = !shared->failing_from || shared->stores >= *shared->failing_from;
    if (shared->failure && failing) return std::unexpected(*shared->failure);
    shared->files[slot] = Image(image.begin(), image.end());
    return {};
  }
  std::string name(std::uint32_t slot) const override {
    return "card" + std::to_string(slot + 1) + ".mcd";
  }
  std::shared_ptr<Shared> shared;
};

inline constexpr std::uint32_t kNameAddress = 0x80001000;
inline constexpr std::uint32_t kOtherName = 0x80001100;
// Starts a 64 KiB page of its own, clear of the names and the directory entry below it, so
// multi-block data can be written here without touching them.
inline constexpr std::uint32_t kBuffer = 0x80010000;
inline constexpr std::uint32_t kEntry = 0x80002000;

// A card device with two formatted cards in memory storage, driven through its imports.
class CardRig : public ::testing::Test {
 protected:
  void SetUp() override { attach(formatted(), formatted()); }

  void attach(std::optional<Image> first, std::optional<Image> second) {
    shared_->files = {std::move(first), std::move(second)};
    device_.attach_storage(std::make_unique<MemoryStorage>(shared_));
    // Reset last, so that stores made while attaching do not shift the count failing_from is
    // compared with.
    shared_->stores = 0;
  }

  std::expected<std::uint32_t, ImportFailed> call(std::string_view name,
                                                  std::vector<std::uint32_t> args) {
    // Clears the text of an earlier trap, so what error_ holds afterwards belongs to this call.
    // Interrupts in pending_ are not cleared and add up over calls.
    error_.reset();
    DeviceContext context{memory_, pending_, error_, now_};
    return device_.import(name, args, context);
  }
  // The call's value as the game reads it; a trap fails the test.
  std::int32_t value(std::string_view name, std::vector<std::uint32_t> args) {
    auto result = call(name, std::move(args));
    EXPECT_TRUE(result) << name << ": " << error_.value_or("");
    return result ? static_cast<std::int32_t>(*result) : -99;
  }
  std::string trap(std::string_view name, std::vector<std::uint32_t> args) {
    auto result = call(name, std::move(args));
    EXPECT_FALSE(result) << name;
    return error_.value_or("");
  }
  std::int32_t open(const std::string& name, std::uint32_t mode) {
    memory_.put_string(kNameAddress, name);
    return value("open", {kNameAddress, mode});
  }
  std::int32_t named(std::string_view call_name, const std::string& name) {
    memory_.put_string(kNameAddress, name);
    return value(call_name, {kNameAddress});
  }
  void run_events() {
    DeviceContext context{memory_, pending_, error_, now_};
    device_.run_events(context);
  }
  // Needs a card in the slot, since the optional is dereferenced unchecked.
  const Image& image(std::uint32_t slot) { return *device_.image(slot); }

  Card device_;
  PagedMemory memory_;
  std::vector<Interrupt> pending_;
  std::optional<std::string> error_;
  std::uint64_t now_ = 1000;
  std::shared_ptr<MemoryStorage::Shared> shared_ = std::make_shared<MemoryStorage::Shared>();
};

}  // namespace qel_core::devices::card::testing
