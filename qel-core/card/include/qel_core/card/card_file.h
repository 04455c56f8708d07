#pragma once

// Card files players bring from other tools (their kinds detected and made into card images), the
// listing of a card's saves, and the save titles decoded from Shift-JIS.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/card/card_image.h"

// Card files players bring from other tools, and the listing of a card's saves.
namespace qel_core::devices::card_file {

enum class FileKind : std::uint8_t {
  raw_card,
  dexdrive_card,
  vgs_card,
  psp_card,
  single_save,
  ps3_save,
  action_replay_save,
  raw_save,
};
std::string_view display_name(FileKind kind);

struct Detected {
  FileKind kind = FileKind::raw_card;
  card::Image image;
};
// The file's kind and the card image it makes.
std::expected<Detected, std::string> detect(std::string_view path,
                                            std::span<const std::uint8_t> bytes);

enum class Game : std::uint8_t { tessalune, japanese_tessalune, other };

struct Kind {
  Game game = Game::other;
  std::uint32_t file = 0;             // this game's saves: file digit + 1
  std::optional<std::uint32_t> disc;  // this game's saves: the disc a load asks for
  bool operator==(const Kind&) const = default;
};

struct Entry {
  std::string name;  // UTF-8 of the name's bytes read as Latin-1
  std::uint32_t first_block = 0;
  std::uint32_t blocks = 0;
  std::string title;  // UTF-8
  Kind kind;
  std::vector<std::string> problems;
};

struct Listing {
  bool formatted = false;
  std::uint32_t free_blocks = 0;
  std::vector<std::string> problems;  // damage the game trips over
  std::vector<std::string> notes;     // oddities that do no harm
  std::vector<Entry> saves;

  // The one-line summary of importing this card from a file of `kind`.
  std::string found(FileKind kind) const;
};

Listing list(std::span<const std::uint8_t> image);

// A save's name from a header's name field (none: the file is too short to hold it).
std::expected<std::string, std::string> field_name(
    std::optional<std::span<const std::uint8_t>> field);
// The bytes after `offset` when they are 1 to 15 whole blocks beginning "SC".
std::optional<std::span<const std::uint8_t>> blocks_after(std::span<const std::uint8_t> bytes,
                                                          std::size_t offset);
// Each byte as the character of the same value, in UTF-8.
std::string name_text(std::string_view bytes);

// A save title decoded from Shift-JIS; `stopped_at` is the byte where decoding gave up.
struct Title {
  std::string text;  // UTF-8
  std::optional<std::size_t> stopped_at;
};
Title decode_title(std::span<const std::uint8_t> title);

// The Unicode character of a Shift-JIS pair of JIS X 0208 rows 1 to 8 (leads 0x81 to 0x84)
// as code page 932 maps it; none where it leaves the pair undefined.
std::optional<char32_t> symbol_row_character(std::uint8_t lead, std::uint8_t trail);

}  // namespace qel_core::devices::card_file
