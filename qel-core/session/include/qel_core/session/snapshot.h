#pragma once

// The save-state format: primitives, memory runs, the identity record and the SHA-256 seal.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/runtime/clock.h"
#include "qel_core/runtime/pad.h"
#include "qel_core/runtime/runtime.h"

namespace qel_core::snapshot {

using StateIdentity = runtime::StateIdentity;
using Digest = std::array<std::uint8_t, 32>;

// Version 10 added fiber tag 3, a fiber suspended in frames begun at the arena task's entry.
// States of version 9 never hold it and still read.
inline constexpr std::uint32_t kVersion = 10;
inline constexpr std::uint32_t kOldestVersion = 9;
inline constexpr std::size_t kTrailer = 32;
inline constexpr std::size_t kMaxState = 67'108'864;
inline constexpr std::size_t kMaxContent = kMaxState - kTrailer;
inline constexpr std::uint32_t kMaxInterrupts = 65'536;

struct Region {
  std::uint32_t base;
  std::uint32_t size;
};
inline constexpr std::array<Region, 4> kRegions{{
    {0x00000000, 0x800000},
    {0x10000000, 0x1000000},
    {0x1F800000, 0x3000},
    {0x80000000, 0x200000},
}};

struct SnapshotError {
  enum class Kind { Malformed, Size, Version, Identity, Incompatible, Memory, Device, TooLarge };
  Kind kind = Kind::Malformed;
  std::string detail;  // the word, the what of a version, the message
  std::uint64_t found = 0;
  std::uint64_t expected = 0;

  static SnapshotError bad(std::string word) { return {Kind::Malformed, std::move(word)}; }
  static SnapshotError memory(const memory::OutOfBounds& e) { return {Kind::Memory, e.message()}; }
  static SnapshotError device(std::string message) { return {Kind::Device, std::move(message)}; }
  std::string message() const;
  bool operator==(const SnapshotError&) const = default;
};

template <class T>
using Result = std::expected<T, SnapshotError>;

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

  void u32(std::uint32_t value);
  void u64(std::uint64_t value);
  void bytes(std::span<const std::uint8_t> data);
  // A memory record: its size, then zero runs and literal runs.
  void memory(std::span<const std::uint8_t> region);
  // A u32 length, patched to what `fill` appended.
  void section(const std::function<void(std::vector<std::uint8_t>&)>& fill);
  std::size_t size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  Result<std::uint32_t> u32();
  Result<std::uint64_t> u64();
  Result<std::span<const std::uint8_t>> bytes();
  // A memory record into `out`, which must not exceed `limit` bytes.
  Result<void> memory_limit(std::uint32_t limit, std::vector<std::uint8_t>& out);
  Result<std::uint32_t> count(std::size_t item_size, std::uint32_t limit);
  std::size_t remaining() const { return data_.size() - position_; }
  std::size_t position() const { return position_; }

 private:
  Result<std::span<const std::uint8_t>> take(std::size_t n);

  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

void write_header(Writer& w);
// The magic and a version this reader knows, which it returns.
Result<std::uint32_t> read_header(Reader& r);
void write_clock(Writer& w, const clock::Clock& clock);
Result<clock::Clock> read_clock(Reader& r);
void write_pads(Writer& w, const pad::Pads& pads);
Result<pad::Pads> read_pads(Reader& r);
Result<std::array<std::vector<std::uint8_t>, 4>> read_memory(Reader& r);

Digest digest(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> seal(std::vector<std::uint8_t> content);
Result<std::span<const std::uint8_t>> checked(std::span<const std::uint8_t> file);
Result<void> size_check(std::size_t size);

std::string identity_json(const StateIdentity& identity);
Result<StateIdentity> read_identity(std::string_view json);
// None when the saved identity fits the running one, else the sentences that differ.
std::optional<std::string> difference(const StateIdentity& running, const StateIdentity& saved);

}  // namespace qel_core::snapshot
