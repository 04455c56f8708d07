// The host's side of the card device: storage, card changes, status and retries.
#include <algorithm>

#include "qel_core/devices/card.h"

namespace qel_core::devices::card {

namespace {

// Slots count from 0 in the code and from 1 in messages: slot 0 is "memory card 1".
std::string card_number(std::uint32_t slot) { return std::to_string(slot + 1); }

std::string not_changed(std::uint32_t slot, const std::string& why) {
  return "memory card " + card_number(slot) + " not changed: " + why;
}

}  // namespace

// Both slots are loaded into a local array first, and only then do they replace the images
// together. A null storage leaves everything as it was.
void Card::attach_storage(std::unique_ptr<CardStorage> storage) {
  if (!storage) return;
  std::array<std::optional<Image>, 2> loaded;
  for (std::uint32_t slot = 0; slot < 2; ++slot) {
    // Three outcomes: an error is reported, an image of the right size is taken, and an empty
    // optional leaves the slot without a card and without a message.
    auto image = storage->load(slot);
    if (!image) {
      report(storage->name(slot) + ": " + image.error() + "; slot left empty, file unchanged");
    } else if (*image && (*image)->size() == kImageSize) {
      loaded[slot] = std::move(**image);
    } else if (*image) {
      report(storage->name(slot) + " holds " + std::to_string((*image)->size()) +
             " bytes, not a raw 128 KiB image; slot left empty, file unchanged");
    }
  }
  images_ = std::move(loaded);
  storage_ = std::move(storage);
  // Runs after the images are in place, as it recomputes the digests of open files and of the
  // search from them.
  card_changed(0);
  card_changed(1);
}

void Card::set_present(std::uint32_t slot, bool present) {
  // The flag is stored inverted, so equality with the negation means nothing changes and open
  // files stay open.
  if (absent_[slot] == !present) return;
  absent_[slot] = !present;
  if (!present) {
    // Only the handles and the search go; the image stays in its slot, so the same card is there
    // when it is put back.
    close_slot(slot);
    if (search_ && search_->slot == slot) search_.reset();
  }
  // The code was chosen when the check began, so it is chosen again for the card as it is now. Bit
  // 4 of the port picks the slot: 0x10 is slot 1.
  if (check_ && ((check_->port >> 4) & 1) == slot) check_->code = event_code(check_->port);
  card_changed(slot);
}

// Gives the first reason not to touch the card, or nullopt when it may change. The file screen
// holds back both slots, open files and a running check only their own.
std::optional<std::string> Card::busy_with(std::uint32_t slot, std::uint64_t now) const {
  if (file_screen_) {
    return "the game's file screen shows the cards' saves and would act on the ones it listed; "
           "leave it, then try again";
  }
  const auto open =
      std::ranges::count_if(files_, [&](const auto& f) { return f && f->slot == slot; });
  if (open > 0) {
    const std::string files = open == 1 ? "a file" : std::to_string(open) + " files";
    return "the game has " + files + " open on memory card " + card_number(slot) +
           " (a save or a load is under way); try again when it ends";
  }
  if (check_ && ((check_->port >> 4) & 1) == slot) {
    return "the game is checking memory card " + card_number(slot) + "; try again in a moment";
  }
  // One busy time serves both slots, so an access to one card also holds off a change to the
  // other.
  if (now < busy_until_) {
    return std::string("the memory cards are busy with the game's access; try again in a moment");
  }
  return std::nullopt;
}

CardStatus Card::status(std::uint32_t slot, std::uint64_t now) const {
  CardStatus status{slot, std::nullopt, !absent_[slot], busy_with(slot, now)};
  if (images_[slot]) status.card = card_file::list(*images_[slot]);
  return status;
}

// Changes nothing: the file's format and directory are judged before the busy check, so a bad file
// is refused for its own fault even while the game uses the card.
std::expected<std::pair<Image, std::string>, std::string> Card::read_file(
    std::uint32_t slot, std::string_view path, std::span<const std::uint8_t> bytes,
    std::uint64_t now) const {
  if (slot > 1) return std::unexpected(std::string("memory cards are 0 and 1"));
  auto detected = card_file::detect(path, bytes);
  if (!detected) return std::unexpected(not_changed(slot, detected.error()));
  const auto listing = card_file::list(detected->image);
  if (!listing.problems.empty()) {
    std::string why = "the picked card's directory is damaged: " + listing.problems.front();
    // Only the first problem is quoted; with three, the text ends in "(and 2 more)".
    if (listing.problems.size() > 1) {
      why += " (and " + std::to_string(listing.problems.size() - 1) + " more)";
    }
    return std::unexpected(not_changed(slot, why));
  }
  if (auto busy = busy_with(slot, now)) return std::unexpected(not_changed(slot, *busy));
  return std::pair{std::move(detected->image),
                   "Card " + card_number(slot) + ": " + listing.found(detected->kind)};
}

std::expected<std::string, std::string> Card::import_file(std::uint32_t slot, std::string_view path,
                                                          std::span<const std::uint8_t> bytes,
                                                          std::uint64_t now) {
  auto read = read_file(slot, path, bytes, now);
  if (!read) return std::unexpected(read.error());
  if (auto changed = change(slot, read->first, now); !changed) {
    return std::unexpected(changed.error());
  }
  return std::move(read->second);
}

std::expected<void, std::string> Card::change(std::uint32_t slot,
                                              std::span<const std::uint8_t> image,
                                              std::uint64_t now) {
  if (slot > 1) return std::unexpected(std::string("memory cards are 0 and 1"));
  if (image.size() != kImageSize) {
    return std::unexpected("a memory card image is " + std::to_string(image.size()) +
                           " bytes, not " + std::to_string(kImageSize));
  }
  if (auto busy = busy_with(slot, now)) return std::unexpected(not_changed(slot, *busy));
  // The store comes before the change in memory, so a failed write leaves the game's card as it
  // was.
  if (storage_) {
    if (auto stored = storage_->store(slot, image); !stored) {
      return std::unexpected(not_changed(slot, stored.error()));
    }
  }
  insert(slot, image);
  // Storage now holds this image, so an earlier failed write to the slot needs no retry.
  dirty_[slot] = false;
  return {};
}

// Cuts a longer image and pads a shorter one with zeros to the fixed size. It writes nothing to
// storage and leaves the dirty flag to the caller.
void Card::insert(std::uint32_t slot, std::span<const std::uint8_t> image) {
  Image copy(image.begin(), image.begin() + std::min(image.size(), kImageSize));
  copy.resize(kImageSize, 0);
  images_[slot] = std::move(copy);
  close_slot(slot);
  card_changed(slot);
}

std::optional<std::string> Card::retry_writes() {
  // Cleared first because `persist` reports only messages not yet in the list; the joined text
  // then holds this round's failures alone.
  write_errors_.clear();
  for (std::uint32_t slot = 0; slot < 2; ++slot) {
    if (!dirty_[slot]) continue;
    if (images_[slot]) {
      // A failed `commit` never replaced the image, so this writes the last accepted one, not the
      // refused change.
      persist(slot, *images_[slot]);
    } else {
      dirty_[slot] = false;
    }
  }
  if (!dirty_[0] && !dirty_[1]) return std::nullopt;
  std::string joined;
  for (const auto& message : write_errors_) joined += (joined.empty() ? "" : "; ") + message;
  return joined;
}

std::uint32_t Card::pending_writes() const { return (dirty_[0] ? 1 : 0) + (dirty_[1] ? 1 : 0); }

// The loaded state brings the game's side, such as open files, search and check; the cards,
// storage, pending writes and messages stay those of the running host. They move over first, since
// the checks below compare against the current cards.
void Card::restore_state(Card&& loaded) {
  loaded.storage_ = std::move(storage_);
  loaded.images_ = std::move(images_);
  loaded.absent_ = absent_;
  loaded.dirty_ = dirty_;
  loaded.write_errors_ = std::move(write_errors_);
  loaded.messages_ = std::move(messages_);
  loaded.file_screen_ = file_screen_;
  // What no longer matches the cards as they are now is dropped, not reported.
  for (auto& file : loaded.files_) {
    if (!file) continue;
    const Image* image = loaded.image_of(file->slot);
    // A handle survives only if its slot has a card, its directory frame is the same and its
    // digest agrees.
    if (image == nullptr || !std::ranges::equal(frame(*image, file->index), file->frame) ||
        file_digest(image, *file) != file->digest) {
      file.reset();
    }
  }
  if (loaded.search_ && loaded.directory_digest(loaded.search_->slot) != loaded.search_->digest) {
    loaded.search_.reset();
  }
  if (loaded.check_) loaded.check_->code = loaded.event_code(loaded.check_->port);
  *this = std::move(loaded);
}

}  // namespace qel_core::devices::card
