#pragma once

// The memory card's image: the header and directory block, fifteen data blocks, the directory
// frames' states and the game's open file handles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The memory card's image: a header and directory block, then fifteen data blocks.
namespace qel_core::devices::card {

inline constexpr std::size_t kImageSize = 131072;
inline constexpr std::size_t kBlockSize = 8192;
inline constexpr std::size_t kFrameSize = 128;
inline constexpr std::uint32_t kDirectoryFrames = 15;
inline constexpr std::size_t kNameOffset = 10;
inline constexpr std::size_t kNameField = 21;
inline constexpr std::size_t kMaxName = 20;

// Directory frame states.
inline constexpr std::uint32_t kFirstBlock = 0x51;
inline constexpr std::uint32_t kMiddleBlock = 0x52;
inline constexpr std::uint32_t kLastBlock = 0x53;
inline constexpr std::uint32_t kFreeBlock = 0xA0;
inline constexpr std::uint16_t kEndOfChain = 0xFFFF;

// Open-mode bits of the game's card_open.
inline constexpr std::uint32_t kModeRead = 0x1;
inline constexpr std::uint32_t kModeWrite = 0x2;
inline constexpr std::uint32_t kModeCreate = 0x200;

using Image = std::vector<std::uint8_t>;
using Frame = std::array<std::uint8_t, kFrameSize>;
using Digest = std::array<std::uint8_t, 32>;

// One of the game's open file handles.
struct OpenFile {
  Frame frame{};    // the file's first directory frame as last refreshed
  Digest digest{};  // file_digest when last refreshed
  std::uint32_t slot = 0;
  std::uint32_t index = 0;  // directory index of the first block, 1 to 15
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  std::uint32_t mode = 0;
  bool operator==(const OpenFile&) const = default;
};

std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t offset);
void put_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void put_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);

// The image begins "MC".
bool is_formatted(std::span<const std::uint8_t> image);
// Formats block 0 of an image of at least one block in place; data blocks stay.
void format_image(std::span<std::uint8_t> image);
// A blank formatted card.
Image formatted();

std::span<const std::uint8_t> frame(std::span<const std::uint8_t> image, std::size_t index);
std::span<std::uint8_t> frame(std::span<std::uint8_t> image, std::size_t index);
inline std::span<std::uint8_t> frame(Image& image, std::size_t index) {
  return frame(std::span<std::uint8_t>(image), index);
}
inline std::span<const std::uint8_t> frame(const Image& image, std::size_t index) {
  return frame(std::span<const std::uint8_t>(image), index);
}
std::uint32_t state(std::span<const std::uint8_t> image, std::size_t index);
// A directory frame whose state, ANDed with 0xF0, is 0xA0: its block is free.
bool is_free(std::span<const std::uint8_t> image, std::size_t index);
// The directory frames marked free, as the listing counts them; a new file may take fewer.
std::uint32_t free_blocks(std::span<const std::uint8_t> image);
// A frame that the link of a file's block (state 0x51 to 0x53) names: a file made there would
// be claimed by that block's chain.
bool is_reached(std::span<const std::uint8_t> image, std::size_t index);
// A free frame that no file's link reaches: what `create` takes.
bool is_takeable(std::span<const std::uint8_t> image, std::size_t index);
// The frames a new file may take, the room `create` has.
std::uint32_t room(std::span<const std::uint8_t> image);
std::uint8_t checksum(std::span<const std::uint8_t> frame);
// Rewrites the frame's checksum byte.
void seal(std::span<std::uint8_t> frame);

// The name of a directory frame: its bytes from offset 10 to the first NUL, at most 21.
std::string entry_name(std::span<const std::uint8_t> image, std::size_t index);
// The lowest first block whose name is exactly `name`.
std::optional<std::uint32_t> find(std::span<const std::uint8_t> image, std::string_view name);
// Two walkers over a file's links. `chain` follows the links alone, as the device reads and
// writes a file's bytes; `walk` stops where the states disagree with them, as the listing takes a
// file: what it claims, its damage and its own blocks.
//
// The file's directory indexes in chain order, cut where a link leaves the card or loops.
std::vector<std::uint32_t> chain(std::span<const std::uint8_t> image, std::uint32_t first);

// How a walk of a file's blocks ended: at its end mark, or at a link that leads past the card,
// back into the chain, to a frame that is not a following block (0x52, 0x53), or on from a
// block marked as the last.
enum class WalkEnd : std::uint8_t { end, past_card, loop, not_following, linked_on };
struct Walk {
  std::vector<std::uint32_t> blocks;
  WalkEnd end = WalkEnd::end;
  std::uint16_t link = kEndOfChain;  // the last block's link
};
// The file's blocks as far as their states and links agree: what the listing accepts.
Walk walk(std::span<const std::uint8_t> image, std::uint32_t first);
// The blocks that are the file's own, which a delete of it frees: its walk, up to the first
// block that another file's walk reaches too.
std::vector<std::uint32_t> own_blocks(std::span<const std::uint8_t> image, std::uint32_t first);
// Frees the file's own blocks, as its delete does (names and links stay); the blocks freed.
std::vector<std::uint32_t> release(std::span<std::uint8_t> image, std::uint32_t first);
// The room a delete of that file alone would add: its own blocks no other link reaches, and the
// free frames only its links reach.
std::uint32_t room_freed_by(std::span<const std::uint8_t> image, std::uint32_t first);
// Makes a file of `blocks` blocks (0 counts as 1) on the lowest takeable frames; none when refused.
std::optional<std::vector<std::uint32_t>> create(std::span<std::uint8_t> image,
                                                 std::string_view name, std::uint32_t blocks);

Digest sha256(std::span<const std::uint8_t> bytes);
// The digest of what a handle has seen of its file: up to its position when it writes, else
// its whole size.
Digest file_digest(const Image* image, const OpenFile& file);

}  // namespace qel_core::devices::card
