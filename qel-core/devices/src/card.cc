// The game's card calls on the two in-memory card images.
//
// A search answers in the 40-byte directory entry: the name (at most 19 bytes, NUL-padded), the
// state 0x51, the size its first frame gives, in bytes 28-31 the card's room (the free frames
// that no link of a file's block names, which a new file takes), the first block, and one byte
// each for the file's own blocks (36), the blocks its walk holds (37), the blocks its links reach
// (`chain`, 38) and the room its delete alone would add (39). The console keeps zeros there; the
// save screens count a card's room before they delete anything and tell a file that lost blocks,
// or whose links run into blocks not its own, by them. Every answer writes the entry, the one
// that finds no file too (its name and other words zero), so that a card without files still
// tells its room.
//
// A file's own blocks are its chain as the listing walks it (stopping at a link past the card,
// back into the chain, to a frame that is not a following block, or on from a last block), up
// to the first block another file's walk reaches too. A delete frees those alone where the
// console frees every block the links reach: a damaged link into another file's save, or two
// files sharing a block, never frees a block another file holds. A new file never takes a free
// frame that a file's link names, which that link's chain would claim.
#include "qel_core/devices/card.h"

#include <algorithm>
#include <cstdio>

namespace qel_core::devices::card {

namespace {

constexpr std::size_t kNameLimit = 128;
constexpr std::uint32_t kDescriptorBase = 2;

struct Target {
  std::uint32_t slot = 0;
  std::string rest;  // the file name or the pattern after the ":"
};

// "bu00:" names slot 0 and "bu10:" slot 1; anything else names no card.
std::optional<Target> parse_device(const std::string& name) {
  const auto colon = name.find(':');
  if (colon != 4 || name[0] != 'b' || name[1] != 'u' || name[3] != '0') return std::nullopt;
  if (name[2] != '0' && name[2] != '1') return std::nullopt;
  return Target{static_cast<std::uint32_t>(name[2] - '0'), name.substr(colon + 1)};
}

std::expected<std::string, std::string> read_string(memory::GameMemory& memory,
                                                    std::uint32_t address) {
  std::string text;
  for (std::size_t i = 0; i < kNameLimit; ++i) {
    auto byte = memory.read_u8(address + static_cast<std::uint32_t>(i));
    if (!byte) return std::unexpected(byte.error().message());
    if (*byte == 0) return text;
    text.push_back(static_cast<char>(*byte));
  }
  char message[64];
  std::snprintf(message, sizeof message, "card file name at 0x%08x is not terminated", address);
  return std::unexpected(std::string(message));
}

// "?" matches one character, "*" the rest of the name; an empty pattern matches every name.
bool matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return true;
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= name.size() || (pattern[i] != '?' && pattern[i] != name[i])) return false;
  }
  return i == name.size();
}

}  // namespace

// The arguments of one import call and what the runtime lent for it.
struct Card::Call {
  std::span<const std::uint32_t> args;
  DeviceContext& context;

  std::uint32_t arg(std::size_t i) const { return i < args.size() ? args[i] : 0; }
  std::uint64_t now() const { return context.cycle; }
  std::expected<std::string, std::string> name(std::size_t i) const {
    return read_string(context.memory, arg(i));
  }
};

Card::Handler Card::handler_of(qel_imports::Import number) {
  using qel_imports::Import;
  switch (number) {
    case Import::card_init:
      return &Card::card_init;
    case Import::card_start:
      return &Card::card_start;
    case Import::card_bu_init:
      return &Card::card_bu_init;
    case Import::card_info:
      return &Card::card_info;
    case Import::card_busy:
      return &Card::card_busy;
    case Import::card_open:
      return &Card::card_open;
    case Import::card_close:
      return &Card::card_close;
    case Import::card_read:
      return &Card::card_read;
    case Import::card_write:
      return &Card::card_write;
    case Import::card_delete:
      return &Card::card_delete;
    case Import::card_rename:
      return &Card::card_rename;
    case Import::card_format:
      return &Card::card_format;
    case Import::card_firstfile:
      return &Card::card_firstfile;
    case Import::card_nextfile:
      return &Card::card_nextfile;
    default:
      return nullptr;
  }
}

std::expected<std::uint32_t, ImportFailed> Card::import(qel_imports::Import number,
                                                        std::span<const std::uint32_t> args,
                                                        DeviceContext& context) {
  const Handler handler = handler_of(number);
  if (handler == nullptr) return std::unexpected(unknown_import(context, number));
  Call call{args, context};
  auto answer = (this->*handler)(call);
  if (answer) return static_cast<std::uint32_t>(*answer);
  context.error = std::string(qel_imports::name_of(number)) + ": " + answer.error();
  return std::unexpected(ImportFailed{});
}

std::optional<std::uint64_t> Card::next_event() const {
  if (check_) return check_->due;
  return std::nullopt;
}

void Card::run_events(DeviceContext& context) {
  if (!check_ || context.cycle < check_->due) return;
  const std::uint32_t code = check_->code;
  check_.reset();
  context.raise(7, code);
}

bool Card::usable(std::uint32_t slot) const {
  return !absent_[slot] && images_[slot] && is_formatted(*images_[slot]);
}

const Image* Card::image_of(std::uint32_t slot) const {
  return !absent_[slot] && images_[slot] ? &*images_[slot] : nullptr;
}

std::uint32_t Card::event_code(std::uint32_t port) const {
  const std::uint32_t slot = (port >> 4) & 1;
  if ((port & 0xF) != 0 || image_of(slot) == nullptr) return kNoCard;
  return is_formatted(*images_[slot]) ? kCardAnswered : kCardUnformatted;
}

void Card::occupy(std::uint64_t now, std::uint64_t cost) {
  busy_until_ = std::max(now, busy_until_) + cost;
}

Digest Card::directory_digest(std::uint32_t slot) const {
  const Image* image = image_of(slot);
  if (image == nullptr) return sha256({});
  return sha256(std::span(*image).first(16 * kFrameSize));
}

void Card::card_changed(std::uint32_t slot) {
  const Image* image = image_of(slot);
  for (auto& file : files_) {
    if (!file || file->slot != slot) continue;
    if (image == nullptr) {
      file->frame = {};
    } else {
      std::ranges::copy(frame(*image, file->index), file->frame.begin());
    }
    file->digest = file_digest(image, *file);
  }
  if (search_ && search_->slot == slot) search_->digest = directory_digest(slot);
}

bool Card::persist(std::uint32_t slot, std::span<const std::uint8_t> image) {
  if (!storage_) {
    dirty_[slot] = false;
    return true;
  }
  auto stored = storage_->store(slot, image);
  if (stored) {
    dirty_[slot] = false;
    return true;
  }
  dirty_[slot] = true;
  std::string message = "memory card " + std::to_string(slot + 1) + ": " + stored.error();
  if (std::ranges::find(write_errors_, message) == write_errors_.end()) report(std::move(message));
  return false;
}

bool Card::commit(std::uint32_t slot, Image changed) {
  if (!persist(slot, changed)) return false;
  images_[slot] = std::move(changed);
  card_changed(slot);
  return true;
}

void Card::report(std::string message) {
  messages_.push_back(message);
  write_errors_.push_back(std::move(message));
}

void Card::close_slot(std::uint32_t slot) {
  for (auto& file : files_) {
    if (file && file->slot == slot) file.reset();
  }
}

Card::Answer Card::card_init(Call&) {
  started_ = false;
  return 0;
}

Card::Answer Card::card_start(Call&) {
  started_ = true;
  return 0;
}

Card::Answer Card::card_bu_init(Call&) {
  search_.reset();
  return 0;
}

Card::Answer Card::card_busy(Call& call) { return call.now() < busy_until_ ? 1 : 0; }

Card::Answer Card::card_info(Call& call) {
  if (!started_ || check_) return 0;
  const std::uint32_t port = call.arg(0);
  check_ = Check{std::max(call.now(), busy_until_) + kFrameCost, port, event_code(port)};
  return 1;
}

Card::Answer Card::card_open(Call& call) {
  auto name = call.name(0);
  if (!name) return std::unexpected(name.error());
  const std::uint32_t mode = call.arg(1);
  const auto target = parse_device(*name);
  const auto record = std::ranges::find_if(files_, [](const auto& f) { return !f; });
  if (!target || record == files_.end() || !usable(target->slot)) return -1;
  const std::uint32_t slot = target->slot;

  std::optional<std::uint32_t> index;
  if (mode & kModeCreate) {
    const std::uint32_t blocks = (mode >> 16) == 0 ? 1 : mode >> 16;
    Image changed = *images_[slot];
    auto made = create(changed, target->rest, blocks);
    if (!made) return -1;
    occupy(call.now(), blocks * kFrameCost);
    if (!commit(slot, std::move(changed))) return -1;
    index = made->front();
  } else {
    index = find(*images_[slot], target->rest);
    if (!index) return -1;
  }
  const Image& image = *images_[slot];
  OpenFile file;
  std::ranges::copy(frame(image, *index), file.frame.begin());
  file.slot = slot;
  file.index = *index;
  file.size = get_u32(file.frame, 4);
  file.position = 0;
  file.mode = mode;
  file.digest = file_digest(&image, file);
  *record = file;
  return static_cast<std::int32_t>(record - files_.begin() + kDescriptorBase);
}

Card::Answer Card::card_close(Call& call) {
  const std::uint32_t descriptor = call.arg(0);
  if (descriptor < kDescriptorBase || descriptor >= kDescriptorBase + kOpenFiles) return -1;
  auto& file = files_[descriptor - kDescriptorBase];
  if (!file) return -1;
  file.reset();
  return static_cast<std::int32_t>(descriptor);
}

std::optional<std::vector<std::size_t>> Card::sectors(std::uint32_t descriptor,
                                                      std::uint32_t length,
                                                      std::uint32_t needed_mode) const {
  if (descriptor < kDescriptorBase || descriptor >= kDescriptorBase + kOpenFiles) {
    return std::nullopt;
  }
  const auto& file = files_[descriptor - kDescriptorBase];
  if (!file || length == 0 || length % kFrameSize != 0 || !(file->mode & needed_mode)) {
    return std::nullopt;
  }
  if (std::uint64_t{file->position} + length > file->size || !images_[file->slot]) {
    return std::nullopt;
  }
  const auto blocks = chain(*images_[file->slot], file->index);
  std::vector<std::size_t> offsets;
  for (std::uint64_t at = file->position; at < std::uint64_t{file->position} + length;
       at += kFrameSize) {
    const std::size_t step = static_cast<std::size_t>(at / kBlockSize);
    if (step >= blocks.size()) return std::nullopt;
    offsets.push_back(at % kBlockSize + blocks[step] * kBlockSize);
  }
  return offsets;
}

Card::Answer Card::card_read(Call& call) {
  const std::uint32_t descriptor = call.arg(0), address = call.arg(1), length = call.arg(2);
  const auto offsets = sectors(descriptor, length, kModeRead);
  if (!offsets) return -1;
  OpenFile& file = *files_[descriptor - kDescriptorBase];
  const Image& image = *images_[file.slot];
  std::vector<std::uint8_t> bytes;
  bytes.reserve(length);
  for (std::size_t offset : *offsets) {
    bytes.insert(bytes.end(), image.begin() + offset, image.begin() + offset + kFrameSize);
  }
  if (auto written = call.context.memory.write(address, bytes); !written) {
    return std::unexpected(written.error().message());
  }
  file.position += length;
  if (file.mode & kModeWrite) card_changed(file.slot);
  occupy(call.now(), offsets->size() * kFrameCost);
  return static_cast<std::int32_t>(length);
}

Card::Answer Card::card_write(Call& call) {
  const std::uint32_t descriptor = call.arg(0), address = call.arg(1), length = call.arg(2);
  const auto offsets = sectors(descriptor, length, kModeWrite);
  if (!offsets) return -1;
  // The whole source is read before the image changes, so a bad address changes nothing.
  std::vector<std::uint8_t> bytes(length);
  if (auto read = call.context.memory.read(address, bytes); !read) {
    return std::unexpected(read.error().message());
  }
  OpenFile& file = *files_[descriptor - kDescriptorBase];
  const std::uint32_t slot = file.slot;
  Image changed = *images_[slot];
  for (std::size_t i = 0; i < offsets->size(); ++i) {
    std::copy_n(bytes.begin() + i * kFrameSize, kFrameSize, changed.begin() + (*offsets)[i]);
  }
  occupy(call.now(), offsets->size() * kFrameCost);
  // The position moves before the records are refreshed: a write handle's digest covers it.
  file.position += length;
  if (commit(slot, std::move(changed))) return static_cast<std::int32_t>(length);
  file.position -= length;
  return -1;
}

Card::Answer Card::card_delete(Call& call) {
  auto name = call.name(0);
  if (!name) return std::unexpected(name.error());
  const auto target = parse_device(*name);
  if (!target || !usable(target->slot)) return 0;
  Image changed = *images_[target->slot];
  const auto index = find(changed, target->rest);
  if (!index) return 0;
  // Only the file's own blocks: a link into another file's blocks frees none of them.
  const auto blocks = release(changed, *index);
  occupy(call.now(), blocks.size() * kFrameCost);
  return commit(target->slot, std::move(changed)) ? 1 : 0;
}

Card::Answer Card::card_rename(Call& call) {
  auto old_name = call.name(0);
  if (!old_name) return std::unexpected(old_name.error());
  auto new_name = call.name(1);
  if (!new_name) return std::unexpected(new_name.error());
  const auto from = parse_device(*old_name);
  const auto to = parse_device(*new_name);
  if (!from || !to || from->slot != to->slot) return 0;
  if (to->rest.empty() || to->rest.size() > kMaxName || !usable(from->slot)) return 0;
  Image changed = *images_[from->slot];
  const auto index = find(changed, from->rest);
  if (find(changed, to->rest) || !index) return 0;
  auto f = frame(changed, *index);
  std::fill_n(f.begin() + kNameOffset, kNameField, 0);
  std::ranges::copy(to->rest, f.begin() + kNameOffset);
  seal(f);
  occupy(call.now(), kFrameCost);
  return commit(from->slot, std::move(changed)) ? 1 : 0;
}

Card::Answer Card::card_format(Call& call) {
  auto name = call.name(0);
  if (!name) return std::unexpected(name.error());
  const auto target = parse_device(*name);
  if (!target || image_of(target->slot) == nullptr) return 0;
  Image changed = *images_[target->slot];
  format_image(changed);
  occupy(call.now(), kFormatCost);
  if (!commit(target->slot, std::move(changed))) return 0;
  close_slot(target->slot);
  return 1;
}

Card::Answer Card::card_firstfile(Call& call) {
  auto pattern = call.name(0);
  if (!pattern) return std::unexpected(pattern.error());
  if (const auto target = parse_device(*pattern)) {
    search_ = Search{target->rest, target->slot, 1, directory_digest(target->slot)};
  } else {
    search_.reset();
  }
  return next_match(call, call.arg(1));
}

Card::Answer Card::card_nextfile(Call& call) { return next_match(call, call.arg(0)); }

Card::Answer Card::next_match(Call& call, std::uint32_t entry_address) {
  if (!search_ || !usable(search_->slot)) return 0;
  const Image& image = *images_[search_->slot];
  // Where the console keeps reserved words: the card's room in every answer, even the one that
  // finds no file (its name empty), so that the game counts what `create` may take; and a found
  // file's own, walked and linked blocks and the room its delete adds, as a size in a directory
  // frame can say anything and a damaged link can lead into another file.
  std::array<std::uint8_t, kEntryBytes> entry{};
  put_u32(entry, kEntryRoom, room(image));
  std::uint32_t found = 0;
  for (std::uint32_t d = search_->next; d <= kDirectoryFrames && found == 0; ++d) {
    search_->next = d + 1;
    const std::string name = entry_name(image, d);
    if (state(image, d) != kFirstBlock || !matches(search_->pattern, name)) continue;
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 19), entry.begin());
    put_u32(entry, 20, kFirstBlock);
    put_u32(entry, 24, get_u32(frame(image, d), 4));
    put_u32(entry, 32, d);
    // Each count is at most the fifteen blocks of a card.
    entry[kEntryOwnBlocks] = static_cast<std::uint8_t>(own_blocks(image, d).size());
    entry[kEntryWalkedBlocks] = static_cast<std::uint8_t>(walk(image, d).blocks.size());
    entry[kEntryLinkedBlocks] = static_cast<std::uint8_t>(chain(image, d).size());
    entry[kEntryRoomFreed] = static_cast<std::uint8_t>(room_freed_by(image, d));
    found = 1;
  }
  if (auto written = call.context.memory.write(entry_address, entry); !written) {
    return std::unexpected(written.error().message());
  }
  return found;
}

}  // namespace qel_core::devices::card
