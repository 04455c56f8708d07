#pragma once

// The Japanese block: the Japanese package's texts and font laid out in game memory behind the
// translation package, whose header word at 0x20000014 then holds the block's address.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/text/japanese/package.h"
#include "qel_core/text/locale/installed.h"
#include "qel_core/text/locale/package.h"

namespace qel_core::locale {

inline constexpr std::uint32_t kJapaneseHeaderBytes = 24;

// Where the block goes behind a translation package of that many bytes: its end rounded up to
// 16.
std::uint32_t japanese_block_address(std::size_t package_bytes);
// The block as it is copied to `address`: header, text and entry records, the font, zeros to
// a multiple of 4, then every record's bytes.
std::vector<std::uint8_t> japanese_block(const japanese::Japanese& package, std::uint32_t address);

// Writes the translation package and the block behind it: the block's identity ("japanese "
// and its SHA-256), none when the memory refused the translation package, or an error text.
std::expected<std::optional<std::string>, std::string> install_japanese(
    memory::GameMemory& memory, const japanese::Japanese& package,
    const std::expected<Image, std::string>& image);
std::expected<std::optional<std::string>, std::string> install_japanese(
    memory::GameMemory& memory, const japanese::Japanese& package);

}  // namespace qel_core::locale
