// The card image's blocks: formatting, directory frames and their checksums, files found by name
// and their chains, new files made, and the digests of the directory and of open files.
#include "qel_core/card/card_image.h"

#include <openssl/evp.h>

#include <algorithm>

namespace qel_core::devices::card {

// Little-endian: the bytes 34 12 give 0x1234. None of these four accessors checks its range; the
// caller must pass an offset with all its bytes inside the span.
std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | (bytes[offset + 1] << 8) |
         (bytes[offset + 2] << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

void put_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool is_formatted(std::span<const std::uint8_t> image) {
  return image.size() >= 2 && image[0] == 'M' && image[1] == 'C';
}

void format_image(std::span<std::uint8_t> image) {
  // A span too short for block 0 is left untouched.
  if (image.size() < kBlockSize) return;
  std::fill(image.begin() + 2, image.begin() + kBlockSize, 0);
  image[0] = 'M';
  image[1] = 'C';
  for (std::size_t d = 1; d <= kDirectoryFrames; ++d) {
    put_u32(frame(image, d), 0, kFreeBlock);
    // With the state 0xA0 and the link 0xFFFF, a blank frame's checksum is 0xA0, as the two 0xFF
    // bytes cancel out.
    put_u16(frame(image, d), 8, kEndOfChain);
  }
  // The broken-frame list: twenty entries naming no frame.
  for (std::size_t k = 16; k <= 35; ++k) {
    put_u32(frame(image, k), 0, 0xFFFFFFFF);
    put_u16(frame(image, k), 8, 0xFFFF);
  }
  // Sealing comes after all the writes above, since the checksum covers them. Frames 36 to 62 need
  // none: all their bytes are zero, and so is their checksum.
  for (std::size_t k = 0; k <= 35; ++k) seal(frame(image, k));
  // Frame 63, the last of block 0, is a copy of the header, taken after sealing so that it carries
  // the checksum as well.
  std::ranges::copy(frame(image, 0), frame(image, 63).begin());
}

Image formatted() {
  Image image(kImageSize, 0);
  format_image(image);
  return image;
}

std::span<const std::uint8_t> frame(std::span<const std::uint8_t> image, std::size_t index) {
  return image.subspan(index * kFrameSize, kFrameSize);
}

std::span<std::uint8_t> frame(std::span<std::uint8_t> image, std::size_t index) {
  return image.subspan(index * kFrameSize, kFrameSize);
}

std::uint32_t state(std::span<const std::uint8_t> image, std::size_t index) {
  return get_u32(frame(image, index), 0);
}

bool is_free(std::span<const std::uint8_t> image, std::size_t index) {
  // The low four bits are left out because `release` keeps them: a deleted file's frames read 0xA1
  // to 0xA3 and count as free like a blank 0xA0.
  return (state(image, index) & 0xF0) == kFreeBlock;
}

std::uint32_t free_blocks(std::span<const std::uint8_t> image) {
  std::uint32_t n = 0;
  for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) n += is_free(image, d) ? 1 : 0;
  return n;
}

namespace {

bool file_block(std::uint32_t s) { return s >= kFirstBlock && s <= kLastBlock; }

}  // namespace

// Links count from 0 and frames from 1, so the link 3 names frame 4. The end mark 0xFFFF gives
// 65536, which matches no frame. Links left in freed frames do not count, as only the states 0x51
// to 0x53 are followed.
bool is_reached(std::span<const std::uint8_t> image, std::size_t index) {
  for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) {
    if (file_block(state(image, d)) && get_u16(frame(image, d), 8) + 1u == index) return true;
  }
  return false;
}

bool is_takeable(std::span<const std::uint8_t> image, std::size_t index) {
  return is_free(image, index) && !is_reached(image, index);
}

std::uint32_t room(std::span<const std::uint8_t> image) {
  std::uint32_t n = 0;
  for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) n += is_takeable(image, d) ? 1 : 0;
  return n;
}

std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  // The XOR of bytes 0 to 126. Byte 127 holds the result and must stay out of it.
  for (std::size_t i = 0; i < 127; ++i) x ^= bytes[i];
  return x;
}

void seal(std::span<std::uint8_t> bytes) { bytes[127] = checksum(bytes); }

std::string entry_name(std::span<const std::uint8_t> image, std::size_t index) {
  // A field with no NUL gives all 21 bytes, one more than `create` accepts for a name.
  const auto field = frame(image, index).subspan(kNameOffset, kNameField);
  const auto end = std::ranges::find(field, 0);
  return {field.begin(), end};
}

std::optional<std::uint32_t> find(std::span<const std::uint8_t> image, std::string_view name) {
  for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) {
    // Only 0x51 counts, so a deleted file, whose frame keeps its name, is not found.
    if (state(image, d) == kFirstBlock && entry_name(image, d) == name) return d;
  }
  return std::nullopt;
}

std::vector<std::uint32_t> chain(std::span<const std::uint8_t> image, std::uint32_t first) {
  std::vector<std::uint32_t> indexes{first};
  // `first` is taken as given, whatever its state. If frame 2 links to 4 and frame 5 holds the end
  // mark, the result is {2, 5}. The bound and the search below both keep a looping chain finite.
  while (indexes.size() < kDirectoryFrames) {
    const std::uint16_t link = get_u16(frame(image, indexes.back()), 8);
    if (link == kEndOfChain || link > 14) break;
    const std::uint32_t next = link + 1u;
    if (std::ranges::find(indexes, next) != indexes.end()) break;
    indexes.push_back(next);
  }
  return indexes;
}

Walk walk(std::span<const std::uint8_t> image, std::uint32_t first) {
  // The inner braces make a list of one block, `first`, which is accepted without a look at its
  // state.
  Walk w{{first}};
  for (;;) {
    const std::uint32_t q = w.blocks.back();
    w.link = get_u16(frame(image, q), 8);
    const std::uint32_t next = w.link + 1u;
    // The order of these tests matters. The range is checked before `state` reads the next frame,
    // and the loop before that frame's state, so a link back to the first block (0x51) ends as
    // `loop` and not as `not_following`. `linked_on` comes last, so it is given only when the link
    // leads to a usable block. The walk ends because no block is added twice.
    if (w.link == kEndOfChain) {
      w.end = WalkEnd::end;
    } else if (w.link >= kDirectoryFrames) {
      w.end = WalkEnd::past_card;
    } else if (std::ranges::find(w.blocks, next) != w.blocks.end()) {
      w.end = WalkEnd::loop;
    } else if (const std::uint32_t s = state(image, next); s != kMiddleBlock && s != kLastBlock) {
      w.end = WalkEnd::not_following;
    } else if (state(image, q) == kLastBlock) {
      w.end = WalkEnd::linked_on;
    } else {
      w.blocks.push_back(next);
      continue;
    }
    return w;
  }
}

std::vector<std::uint32_t> own_blocks(std::span<const std::uint8_t> image, std::uint32_t first) {
  std::vector<std::uint32_t> blocks = walk(image, first).blocks;
  for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) {
    if (d == first || state(image, d) != kFirstBlock) continue;
    for (const std::uint32_t b : walk(image, d).blocks) {
      const auto shared = std::ranges::find(blocks, b);
      // All behind a shared block goes with it. If this file walks 1, 3, 5, 6 and another walks 2,
      // 5, 6, then 1 and 3 are left. A block not found gives end(), and nothing is erased.
      blocks.erase(shared, blocks.end());
    }
  }
  return blocks;
}

std::vector<std::uint32_t> release(std::span<std::uint8_t> image, std::uint32_t first) {
  // The blocks are settled before the first state changes, since the walk depends on the states.
  const std::vector<std::uint32_t> blocks = own_blocks(image, first);
  for (const std::uint32_t d : blocks) {
    auto f = frame(image, d);
    // 0x51 becomes 0xA1, 0x52 0xA2 and 0x53 0xA3. The frame is then sealed again, as its state is
    // under the checksum.
    put_u32(f, 0, (get_u32(f, 0) & 0x0F) | kFreeBlock);
    seal(f);
  }
  return blocks;
}

std::uint32_t room_freed_by(std::span<const std::uint8_t> image, std::uint32_t first) {
  // The directory frames alone are changed: a copy of them serves.
  const auto directory = image.first((kDirectoryFrames + 1) * kFrameSize);
  std::vector<std::uint8_t> after(directory.begin(), directory.end());
  // The copy is 2048 bytes, block 0's first sixteen frames, which is all that `release` and `room`
  // touch.
  release(after, first);
  // This cannot go below zero: a release only adds free frames and takes links away.
  return room(after) - room(directory);
}

// All refusals (a bad or existing name, too few frames) come before the first write, so a refused
// call leaves the image as it was. The data blocks are not touched; the caller fills them.
std::optional<std::vector<std::uint32_t>> create(std::span<std::uint8_t> image,
                                                 std::string_view name, std::uint32_t blocks) {
  if (name.empty() || name.size() > kMaxName || find(image, name)) return std::nullopt;
  const std::uint32_t wanted = blocks == 0 ? 1 : blocks;
  std::vector<std::uint32_t> chosen;
  for (std::uint32_t d = 1; d <= kDirectoryFrames && chosen.size() < wanted; ++d) {
    if (is_takeable(image, d)) chosen.push_back(d);
  }
  if (chosen.size() < wanted) return std::nullopt;
  for (std::size_t j = 0; j < chosen.size(); ++j) {
    auto f = frame(image, chosen[j]);
    // Clearing the frame removes a deleted file's name and link, and leaves a NUL after a name of
    // 20 characters.
    std::ranges::fill(f, 0);
    const bool last = j + 1 == chosen.size();
    // Three blocks on frames 2, 4 and 5 get the states 0x51, 0x52, 0x53 and the links 3, 4,
    // 0xFFFF, with the size 24576 in frame 2 alone. A single block is first and last at once: it
    // keeps 0x51 and takes the end mark.
    put_u32(f, 0, j == 0 ? kFirstBlock : (last ? kLastBlock : kMiddleBlock));
    put_u32(f, 4, j == 0 ? wanted * static_cast<std::uint32_t>(kBlockSize) : 0);
    put_u16(f, 8, last ? kEndOfChain : static_cast<std::uint16_t>(chosen[j + 1] - 1));
    if (j == 0) std::ranges::copy(name, f.begin() + kNameOffset);
    seal(f);
  }
  return chosen;
}

namespace {

// One SHA-256 run over data added in pieces. The object owns its context, and nothing may be added
// after `finish`.
struct Hasher {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  Hasher() { EVP_DigestInit_ex(context, EVP_sha256(), nullptr); }
  ~Hasher() { EVP_MD_CTX_free(context); }
  void add(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(context, bytes.data(), bytes.size());
  }
  Digest finish() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    return digest;
  }
};

}  // namespace

Digest sha256(std::span<const std::uint8_t> bytes) {
  Hasher hasher;
  hasher.add(bytes);
  return hasher.finish();
}

Digest file_digest(const Image* image, const OpenFile& file) {
  Hasher hasher;
  // Without a card the digest is that of no bytes, the same as for a writing handle at position 0.
  if (image == nullptr) return hasher.finish();
  std::uint64_t left = (file.mode & kModeWrite) ? file.position : file.size;
  // The links alone are followed, without regard to the states. A size of 10000 takes 8192 bytes
  // from the first block and 1808 from the second; a chain that ends early gives a digest of what
  // there is.
  for (std::uint32_t block : chain(*image, file.index)) {
    if (left == 0) break;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlockSize));
    hasher.add(std::span(*image).subspan(block * kBlockSize, take));
    left -= take;
  }
  return hasher.finish();
}

}  // namespace qel_core::devices::card
