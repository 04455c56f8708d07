// The Japanese block laid out in game memory behind the translation package.
#include "qel_core/text/locale/japanese_block.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

namespace qel_core::locale {

namespace {

// Builds the Japanese data as one block of bytes and places it in game memory after the
// translation package. The block holds absolute addresses, so its address must be known before it
// is built, and that address follows from the package's size. `install_japanese` writes the
// package, then the block, then the pointer to the block, and returns an identity hashed from the
// block's bytes.
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; k++) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// The size fields are one byte each. A value of 300 is stored as 255, where a bare cast would wrap
// it to 44.
std::uint8_t capped(std::uint32_t value) {
  return static_cast<std::uint8_t>(std::min(value, 255u));
}

// Writes one record a text at `record` and appends its bytes to the block.
void put_records(std::vector<std::uint8_t>& block, std::uint32_t address,
                 const std::map<std::uint64_t, Encoded>& table, std::size_t record) {
  // The map iterates in ascending key order, so the records come out sorted by key.
  for (const auto& [key, encoded] : table) {
    put_u32(block, record, static_cast<std::uint32_t>(key));
    put_u32(block, record + 4, static_cast<std::uint32_t>(key >> 32));
    // The block's current size is where this text will land, so the address must be taken before
    // the bytes are appended below. The appending may also move the vector's storage, which is why
    // everything here works with offsets and not pointers.
    put_u32(block, record + 8, address + static_cast<std::uint32_t>(block.size()));
    block[record + 12] = capped(encoded.columns);
    block[record + 13] = capped(encoded.rows);
    block.insert(block.end(), encoded.bytes.begin(), encoded.bytes.end());
    record += kEntryRecordBytes;
  }
}

std::string identity(std::span<const std::uint8_t> block) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(block.data(), block.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "japanese ";
  for (const unsigned char b : digest) {
    // Two digits a byte, high half first: 0xA7 gives `a7`.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace

// Rounds up to a multiple of 16: 33 bytes of package put the block at offset 48, while 32 leave it
// at 32.
std::uint32_t japanese_block_address(std::size_t package_bytes) {
  return kPackageBase + static_cast<std::uint32_t>((package_bytes + 15) / 16 * 16);
}

// The layout is header, records of `texts`, records of `entries`, font, then the encoded texts of
// both tables.
std::vector<std::uint8_t> japanese_block(const japanese::Japanese& package, std::uint32_t address) {
  const Translations& t = package.translations;
  const std::size_t texts = kJapaneseHeaderBytes;
  const std::size_t entries = texts + kEntryRecordBytes * t.texts.size();
  const std::size_t font = entries + kEntryRecordBytes * t.entries.size();
  const std::size_t end = font + package.font.size();
  // The fixed part is sized and zeroed up front, padded to a multiple of 4. `put_records` fills
  // records inside it and grows the block only behind it.
  std::vector<std::uint8_t> block((end + 3) / 4 * 4, 0);
  const auto at = [&](std::size_t offset) { return address + static_cast<std::uint32_t>(offset); };
  // Three pairs of address and count follow, for the font (counted in bytes), the texts and the
  // entries.
  put_u32(block, 0, at(font));
  put_u32(block, 4, static_cast<std::uint32_t>(package.font.size()));
  put_u32(block, 8, at(texts));
  put_u32(block, 12, static_cast<std::uint32_t>(t.texts.size()));
  put_u32(block, 16, at(entries));
  put_u32(block, 20, static_cast<std::uint32_t>(t.entries.size()));
  std::copy(package.font.begin(), package.font.end(),
            block.begin() + static_cast<std::ptrdiff_t>(font));
  // Both calls append to the same end, so the bytes of `texts` precede those of `entries`.
  put_records(block, address, t.texts, texts);
  put_records(block, address, t.entries, entries);
  return block;
}

std::expected<std::optional<std::string>, std::string> install_japanese(
    memory::GameMemory& memory, const japanese::Japanese& package,
    const std::expected<Image, std::string>& image) {
  if (!image) return std::unexpected(image.error());
  const std::uint32_t address = japanese_block_address(image->bytes.size());
  const std::vector<std::uint8_t> block = japanese_block(package, address);
  // A failed write of the package gives an empty result, not an error; the failures after it are
  // reported with a message.
  if (!memory.write(kPackageBase, image->bytes)) return std::nullopt;
  if (auto written = memory.write(address, block); !written) {
    return std::unexpected(written.error().message());
  }
  // Written last, so the pointer is set only once the whole block is in place. It lies in the
  // package's header, so writing the package after it would overwrite it.
  if (auto placed = memory.write_u32(kJapaneseBlock, address); !placed) {
    return std::unexpected(placed.error().message());
  }
  // The hash covers the addresses inside the block, so the same texts at another address get
  // another identity.
  return identity(block);
}

std::expected<std::optional<std::string>, std::string> install_japanese(
    memory::GameMemory& memory, const japanese::Japanese& package) {
  return install_japanese(memory, package, image());
}

}  // namespace qel_core::locale
