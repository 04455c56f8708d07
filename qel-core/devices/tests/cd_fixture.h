#pragma once

// Shared pieces of the CD drive suites: a small game memory, disc images over synthetic discs
// whose sectors can be held back, and a device driven through a fake device context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qel_core/devices/cd.h"
#include "qel_disc/source.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/disc/sectors.h"
#include "qel_testkit/window_memory.h"

namespace qel_core::devices::cd::testing {

using memory::OutOfBounds;

inline constexpr std::uint32_t kRam = 0x80000000;

// What the image holds back or fails, shared with the test after the drive took the image.
struct ImageControl {
  std::set<std::uint32_t> blocked;  // sectors whose bytes have not arrived yet
  std::set<std::uint32_t> broken;   // sectors whose reads fail
  int reads = 0;
  std::uint64_t bytes_read = 0;
  bool released = false;
};

// A raw image in memory behind the disc component's own sector source; held-back bytes come
// through its read seam as "would block", as from an image still being fetched. An image may
// claim a length past its bytes, read as zeros, to stand for a whole disc without holding it.
class ImageBytes final : public qel_disc::read_at::ReadAt {
 public:
  ImageBytes(std::vector<std::uint8_t> bytes, std::shared_ptr<ImageControl> control,
             std::uint64_t length)
      : bytes_(std::move(bytes)),
        control_(std::move(control)),
        length_(std::max<std::uint64_t>(length, bytes_.size())) {}
  ~ImageBytes() override { control_->released = true; }

  std::uint64_t length() const override { return length_; }
  std::expected<void, qel_disc::read_at::IoError> read_at(std::uint64_t offset,
                                                          std::span<std::uint8_t> out) override {
    using qel_disc::read_at::IoKind;
    control_->reads += 1;
    const auto first = static_cast<std::uint32_t>(offset / qel_testkit::disc::kSectorSize);
    const auto last =
        static_cast<std::uint32_t>((offset + out.size() - 1) / qel_testkit::disc::kSectorSize);
    for (std::uint32_t s = first; s <= last; ++s) {
      if (control_->blocked.contains(s))
        return std::unexpected(qel_disc::read_at::IoError{IoKind::kWouldBlock, "would block"});
      if (control_->broken.contains(s))
        return std::unexpected(qel_disc::read_at::IoError{IoKind::kOther, "bad block"});
    }
    control_->bytes_read += out.size();
    const std::uint64_t held =
        offset < bytes_.size() ? std::min<std::uint64_t>(out.size(), bytes_.size() - offset) : 0;
    if (held != 0) std::memcpy(out.data(), bytes_.data() + offset, held);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(held), out.end(), 0);
    return {};
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::shared_ptr<ImageControl> control_;
  std::uint64_t length_;
};

inline DiscImage image_of(std::vector<std::uint8_t> bytes,
                          std::shared_ptr<ImageControl> control = std::make_shared<ImageControl>(),
                          std::uint64_t length = 0) {
  length = std::max<std::uint64_t>(length, bytes.size());
  auto source = qel_disc::source::BinSource::new_source(
      std::make_unique<ImageBytes>(std::move(bytes), std::move(control), length), length, 0,
      std::nullopt);
  EXPECT_TRUE(source.has_value());
  return std::move(*source);
}

// A disc of many sectors that stores none: every sector reads as zeros.
class BlankSource final : public SectorSource {
 public:
  explicit BlankSource(std::uint32_t count) : count_(count) {}
  std::uint32_t sector_count() const override { return count_; }
  qel_disc::source::Result read_sector(
      std::uint32_t, std::span<std::uint8_t, qel_disc::source::kSectorSize> out) override {
    std::fill(out.begin(), out.end(), 0);
    return {};
  }

 private:
  std::uint32_t count_;
};

// A drive with its fake device context.
struct Harness {
  Cd cd;
  qel_testkit::WindowMemory memory{kRam, 0x10000};  // a window of RAM; the rest is out of bounds
  std::vector<Interrupt> pending;
  std::optional<std::string> error;

  DeviceContext context(std::uint64_t cycle) { return {memory, pending, error, cycle}; }

  std::expected<std::uint32_t, ImportFailed> import(std::string_view name,
                                                    std::vector<std::uint32_t> args,
                                                    std::uint64_t cycle = 0) {
    auto c = context(cycle);
    return cd.import(name, args, c);
  }
  void command(std::uint8_t code, std::vector<std::uint8_t> params = {}, std::uint64_t now = 0) {
    cd.command(code, params, now);
  }
  void run_to(std::uint64_t cycle) { cd.run_due(cycle, pending); }
  // Runs every event due by the cycle and takes every response, in order.
  std::vector<std::pair<std::uint8_t, Bytes>> responses_by(std::uint64_t cycle) {
    run_to(cycle);
    std::vector<std::pair<std::uint8_t, Bytes>> taken;
    while (auto r = cd.take_interrupt()) taken.push_back(std::move(*r));
    return taken;
  }
  std::size_t count_events(std::size_t index) const {
    std::size_t n = 0;
    for (const Scheduled& s : cd.events) n += s.event.index() == index;
    return n;
  }
  const Scheduled* first_event(std::size_t index) const {
    for (const Scheduled& s : cd.events) {
      if (s.event.index() == index) return &s;
    }
    return nullptr;
  }
};

inline constexpr std::size_t kRespondEvent = 0;
inline constexpr std::size_t kReadEvent = 1;
inline constexpr std::size_t kSeekEvent = 2;
inline constexpr std::size_t kSwapEvent = 3;
inline constexpr std::size_t kCloseEvent = 4;

inline std::uint8_t irq(Irq kind) { return static_cast<std::uint8_t>(kind); }

// BCD bytes of a position given as m:s:f.
inline std::vector<std::uint8_t> msf(int m, int s, int f) {
  auto bcd = [](int v) { return static_cast<std::uint8_t>((v / 10) << 4 | v % 10); };
  return {bcd(m), bcd(s), bcd(f)};
}

}  // namespace qel_core::devices::cd::testing
