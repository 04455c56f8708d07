#pragma once

// Rewind history: recent save-state contents split into sections of 4 KiB pages, each page shared
// with the previous checkpoint while it is unchanged and left out while it is all zeros.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_core/session/state.h"

namespace qel_core::rewind {

// Elapsed time since boot.
struct Time {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;

  auto operator<=>(const Time&) const = default;
  Time plus(Time d) const;
  // Zero when `earlier` is not earlier.
  Time minus(Time earlier) const;
  double as_seconds() const { return static_cast<double>(seconds) + nanos / 1e9; }
};

inline constexpr std::size_t kPage = 4'096;
inline constexpr std::size_t kSections = 11;
inline constexpr std::uint64_t kMaxBudget = 2'147'483'648;
inline constexpr std::uint32_t kMaxSeconds = 3'600;

// A page's bytes in one allocation with their holder count and length: a block costs the heap
// its bytes and one 8-byte head, within the 16 the budget adds to them.
class Block {
 public:
  Block() = default;
  explicit Block(std::span<const std::uint8_t> bytes);
  Block(const Block& other) noexcept : head_(other.head_) {
    if (head_) head_->holders += 1;
  }
  Block(Block&& other) noexcept : head_(std::exchange(other.head_, nullptr)) {}
  Block& operator=(Block other) noexcept {
    std::swap(head_, other.head_);
    return *this;
  }
  ~Block();

  const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(head_ + 1); }
  std::size_t size() const { return head_ ? head_->size : 0; }
  // The chunks holding these bytes; 0 for an empty handle.
  std::uint32_t use_count() const { return head_ ? head_->holders : 0; }
  const void* get() const { return head_; }
  bool operator==(const Block& other) const { return head_ == other.head_; }

 private:
  struct Head {
    std::uint32_t holders;
    std::uint32_t size;
  };
  Head* head_ = nullptr;
};

struct Chunk {
  std::uint32_t page = 0;
  Block block;
};

// A section as a checkpoint keeps it.
struct Pages {
  std::span<const Chunk> chunks;  // by ascending page
  std::uint32_t len = 0;
  bool memory = false;

  // The section's bytes laid out, zeros where no chunk is.
  void lay_out(std::vector<std::uint8_t>& out) const;
};

// A section as a capture builds it.
struct Section {
  std::vector<Chunk> chunks;  // by ascending page
  std::uint32_t len = 0;
  bool memory = false;

  // `previous` is the same section of the newest checkpoint, empty when there is none.
  static Section capture(std::span<const std::uint8_t> bytes, std::span<const Chunk> previous,
                         bool memory);
};

// A retained state. Its sections' lengths and chunks lie in one allocation, so that it costs the
// heap less than the 24 bytes a section and 24 a chunk the budget charges for it.
class Checkpoint {
 public:
  // Takes the sections' blocks.
  Checkpoint(std::uint64_t frame, Time time, std::span<Section> sections);
  Checkpoint(Checkpoint&& other) noexcept
      : frame(other.frame), time(other.time), record_(std::exchange(other.record_, nullptr)) {}
  Checkpoint& operator=(Checkpoint&& other) noexcept;
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;
  ~Checkpoint() { release(); }

  std::uint64_t frame = 0;
  Time time;

  std::size_t sections() const;
  Pages section(std::size_t k) const;
  // The content the sections were cut from, ready for `Runtime::restore_content`.
  std::vector<std::uint8_t> content() const;
  // Lets go of the blocks; the checkpoint then has no sections.
  void release();

 private:
  struct Record;
  Record* record_ = nullptr;
};

struct Restorable {
  std::uint64_t frame = 0;
  std::vector<std::uint8_t> content;
};

class Rewind {
 public:
  static constexpr std::uint64_t kSectionCost = 24;
  static constexpr std::uint64_t kChunkCost = 24;
  static constexpr std::uint64_t kBlockOverhead = 16;
  static constexpr std::uint64_t kSlotCost = 40;

  std::optional<std::string> configure(std::uint64_t max_bytes, std::uint32_t interval_seconds,
                                       std::uint32_t history_seconds, Time now);
  bool due(Time now);

  template <module::GameModule M>
  snapshot::Result<void> capture(runtime::Runtime<M>& rt, std::uint64_t frame, Time now) {
    const Checkpoint* newest = checkpoints_.empty() ? nullptr : &checkpoints_.back();
    std::vector<Section> memory;
    const snapshot::MemorySink sink = [&](std::span<const std::uint8_t> region) {
      const std::size_t k = 1 + memory.size();
      const bool kept = newest && k < newest->sections();
      memory.push_back(Section::capture(
          region, kept ? newest->section(k).chunks : std::span<const Chunk>(), true));
    };
    boundaries_.clear();
    if (auto made = snapshot::snapshot_content_into(rt, scratch_, boundaries_, sink); !made) {
      return made;
    }
    add_content(frame, std::move(memory), now);
    return {};
  }

  // Adds a checkpoint of the content in the scratch buffer cut at its boundaries.
  void add_content(std::uint64_t frame, std::vector<Section> memory, Time now);
  void push_sections(std::uint64_t frame, std::vector<Section> sections, Time now);
  std::optional<Restorable> pop_before(std::uint64_t frame);
  // The checkpoint `pop_before` would take, left in the history.
  std::optional<Restorable> peek_before(std::uint64_t frame) const;
  // What `pop_before` removes, without rebuilding its content; false when nothing is older.
  bool drop_before(std::uint64_t frame);
  std::optional<Restorable> previous(std::uint64_t frame, std::uint64_t steps) const;
  void truncate(std::uint64_t frame);
  void prune();
  void clear();
  // The session's re-base after a pause or a jump in time.
  void rebase(Time now) {
    last_seen_ = now;
    last_capture_ = clock_;
  }
  json::Value status() const;
  double available_seconds() const;

  void set_failure(std::optional<std::string> text) { failure_ = std::move(text); }
  const std::optional<std::string>& failure() const { return failure_; }
  std::uint64_t max_bytes() const { return max_bytes_; }
  std::uint32_t interval_seconds() const { return interval_seconds_; }
  std::uint32_t history_seconds() const { return history_seconds_; }
  std::uint64_t bytes() const { return bytes_; }
  std::size_t capacity() const { return capacity_; }
  const std::vector<Checkpoint>& checkpoints() const { return checkpoints_; }
  Time clock() const { return clock_; }
  Time last_capture() const { return last_capture_; }

 private:
  std::uint64_t cost(const Checkpoint& c) const;
  void remove_newest();
  // Credits and drops the oldest `n` checkpoints, each credited after the older ones are gone.
  void remove_oldest(std::size_t n);
  // Moves the queue into storage of exactly `slots` slots.
  void reslot(std::size_t slots);
  // The index of the newest checkpoint older than the frame.
  std::optional<std::size_t> before(std::uint64_t frame) const;

  std::vector<Checkpoint> checkpoints_;  // oldest first, in storage of exactly `capacity_` slots
  std::size_t capacity_ = 0;
  std::vector<std::uint8_t> scratch_;
  snapshot::Boundaries boundaries_;
  std::optional<std::string> failure_;
  Time last_capture_;
  Time clock_;
  Time last_seen_;
  std::uint64_t max_bytes_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint32_t interval_seconds_ = 1;
  std::uint32_t history_seconds_ = 30;
};

}  // namespace qel_core::rewind
