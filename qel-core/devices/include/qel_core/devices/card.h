#pragma once

// The memory-card device behind the game's card imports: two slots over card images, their
// storage, the timed answers and the card events.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/card/card_file.h"
#include "qel_core/card/card_image.h"
#include "qel_core/runtime/device.h"
#include "qel_core/runtime/device_ports.h"

namespace qel_core::devices::card {

// Where the card device loads its images from and stores them to, slot by slot.
class CardStorage {
 public:
  virtual ~CardStorage() = default;
  // The slot's image, no card (none), or the error's text.
  virtual std::expected<std::optional<Image>, std::string> load(std::uint32_t slot) = 0;
  virtual std::expected<void, std::string> store(std::uint32_t slot,
                                                 std::span<const std::uint8_t> image) = 0;
  // The slot's file as messages name it.
  virtual std::string name(std::uint32_t slot) const = 0;
};

// One frame of card access on the console's clock.
inline constexpr std::uint64_t kFrameCost = 151732;
inline constexpr std::uint64_t kFormatCost = 9710848;
inline constexpr std::uint32_t kOpenFiles = 16;

// Card event codes.
inline constexpr std::uint32_t kCardAnswered = 4;
inline constexpr std::uint32_t kCardUnformatted = 0x2000;
inline constexpr std::uint32_t kNoCard = 0x100;

// The search's 40-byte directory entry: name (20 bytes), state, size, the card's room (the
// frames a new file may take), the first block, then four bytes of counts: the blocks that are
// the file's own (what its delete frees), the blocks its walk holds, the blocks its links reach
// and the room its delete would add; the counts where the console keeps 0.
inline constexpr std::size_t kEntryBytes = 40;
inline constexpr std::size_t kEntryRoom = 28;
inline constexpr std::size_t kEntryOwnBlocks = 36;
inline constexpr std::size_t kEntryWalkedBlocks = 37;
inline constexpr std::size_t kEntryLinkedBlocks = 38;
inline constexpr std::size_t kEntryRoomFreed = 39;

struct Check {
  std::uint64_t due = 0;
  std::uint32_t port = 0;
  std::uint32_t code = 0;
  bool operator==(const Check&) const = default;
};

struct Search {
  std::string pattern;
  std::uint32_t slot = 0;
  std::uint32_t next = 1;
  Digest digest{};
  bool operator==(const Search&) const = default;
};

// The console's two memory-card slots behind the card imports.
class Card final : public runtime::CardPort {
 public:
  Card() = default;
  Card(Card&&) = default;
  Card& operator=(Card&&) = default;

  using Device::import;
  std::expected<std::uint32_t, ImportFailed> import(qel_imports::Import number,
                                                    std::span<const std::uint32_t> args,
                                                    DeviceContext& context) override;
  std::string_view prefix() const override { return "card"; }
  std::optional<std::uint64_t> next_event() const override;
  void run_events(DeviceContext& context) override;
  void save_into(std::vector<std::uint8_t>& out) const override;
  std::expected<void, std::string> load(std::span<const std::uint8_t> blob) override;

  // Host operations.
  void attach_storage(std::unique_ptr<CardStorage> storage);
  void set_present(std::uint32_t slot, bool present) override;
  CardStatus status(std::uint32_t slot, std::uint64_t now) const;
  std::optional<CardStatus> slot_status(std::uint32_t slot, std::uint64_t now) const override {
    return status(slot, now);
  }
  std::expected<std::pair<Image, std::string>, std::string> read_file(
      std::uint32_t slot, std::string_view path, std::span<const std::uint8_t> bytes,
      std::uint64_t now) const;
  std::expected<std::string, std::string> import_file(std::uint32_t slot, std::string_view path,
                                                      std::span<const std::uint8_t> bytes,
                                                      std::uint64_t now);
  std::expected<void, std::string> change(std::uint32_t slot, std::span<const std::uint8_t> image,
                                          std::uint64_t now);
  std::optional<std::string> retry_writes();
  std::uint32_t pending_writes() const override;
  bool present(std::uint32_t slot) const override { return slot < 2 && !absent_[slot]; }
  std::vector<std::string> storage_errors() const override { return write_errors_; }
  std::optional<std::string> busy_with(std::uint32_t slot, std::uint64_t now) const;
  // Takes over a device into which `load` has just read a save state's blob.
  void restore_state(Card&& loaded);
  void set_file_screen(bool shown) override { file_screen_ = shown; }
  const std::vector<std::string>& messages() const override { return messages_; }

  // What the device holds, for the host and the tests.
  const std::optional<Image>& image(std::uint32_t slot) const { return images_[slot]; }
  const std::vector<std::string>& write_errors() const { return write_errors_; }
  const std::array<std::optional<OpenFile>, kOpenFiles>& files() const { return files_; }
  const std::optional<Search>& search() const { return search_; }
  const std::optional<Check>& check() const { return check_; }
  std::uint64_t busy_until() const { return busy_until_; }
  bool started() const { return started_; }
  bool dirty(std::uint32_t slot) const { return dirty_[slot]; }

 private:
  struct Call;
  using Answer = std::expected<std::int32_t, std::string>;  // a trap's message on error
  using Handler = Answer (Card::*)(Call&);
  // The handler of an import of the table; none for a number of another device.
  static Handler handler_of(qel_imports::Import number);

  Answer card_init(Call& call);
  Answer card_start(Call& call);
  Answer card_bu_init(Call& call);
  Answer card_busy(Call& call);
  Answer card_info(Call& call);
  Answer card_open(Call& call);
  Answer card_close(Call& call);
  Answer card_read(Call& call);
  Answer card_write(Call& call);
  Answer card_delete(Call& call);
  Answer card_rename(Call& call);
  Answer card_format(Call& call);
  Answer card_firstfile(Call& call);
  Answer card_nextfile(Call& call);
  Answer next_match(Call& call, std::uint32_t entry_address);

  // The image offsets of the frames a transfer covers; none when it is refused.
  std::optional<std::vector<std::size_t>> sectors(std::uint32_t descriptor, std::uint32_t length,
                                                  std::uint32_t needed_mode) const;
  bool usable(std::uint32_t slot) const;
  std::uint32_t event_code(std::uint32_t port) const;
  void occupy(std::uint64_t now, std::uint64_t cost);
  void card_changed(std::uint32_t slot);
  // Stores an image for the slot; a failure marks the slot dirty and keeps its message.
  bool persist(std::uint32_t slot, std::span<const std::uint8_t> image);
  // Stores the slot's changed image, and only once it is stored takes it and refreshes the
  // slot's records: a call whose store fails leaves the card as it was.
  bool commit(std::uint32_t slot, Image changed);
  void insert(std::uint32_t slot, std::span<const std::uint8_t> image);
  void close_slot(std::uint32_t slot);
  Digest directory_digest(std::uint32_t slot) const;
  const Image* image_of(std::uint32_t slot) const;
  // A storage notice or problem: kept for the session and among the current write errors.
  void report(std::string message);

  std::array<std::optional<OpenFile>, kOpenFiles> files_;
  std::optional<Check> check_;
  std::vector<std::string> write_errors_;
  std::vector<std::string> messages_;
  std::array<std::optional<Image>, 2> images_;
  std::optional<Search> search_;
  std::unique_ptr<CardStorage> storage_;
  std::uint64_t busy_until_ = 0;
  std::array<bool, 2> absent_{};
  std::array<bool, 2> dirty_{};
  bool started_ = false;
  bool file_screen_ = false;
};

}  // namespace qel_core::devices::card
