// Recognising card files by their bytes and turning each into a card image.
#include "qel_core/card/card_file.h"

#include <algorithm>
#include <cstdio>

namespace qel_core::devices::card_file {

namespace {

using card::kBlockSize;
using card::kImageSize;
using Bytes = std::span<const std::uint8_t>;

// Fifteen blocks of 8192 bytes make 122880, all that a card holds beside its directory block. A
// whole card is sixteen blocks, so its length never passes for a save's.
constexpr std::size_t kMaxSaveBytes = 15 * kBlockSize;

// `header` is the number of bytes before the first "SC" block, 0 for a raw save.
struct Layout {
  FileKind kind;
  std::size_t header;
};

// The length test comes first, so an empty or short file gives false without a read past its end.
// `magic` carries its own length and may hold NUL bytes.
bool begins(Bytes bytes, std::string_view magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin() + at,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Zero is a multiple of the block size too, so the lower bound is what turns an empty rest away.
// 16384 passes as two blocks, 131072 fails as sixteen.
bool whole_blocks(std::size_t length) {
  return length % kBlockSize == 0 && length >= kBlockSize && length <= kMaxSaveBytes;
}

// Both separators count on any host, so "saves\a/b.mcs" gives "b.mcs"; a path with neither is
// returned whole.
std::string file_name(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A raw save's own name: a region, a game code and a file's name, as "BASLUS-273010".
bool directory_name_form(std::string_view name) {
  // This test must stay first: the checks below index up to name[11].
  if (name.size() < 12 || name.size() > card::kMaxName) return false;
  if (!std::ranges::all_of(name, [](char c) { return c >= 0x21 && c <= 0x7E; })) return false;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // In "BASLUS-273010" these are "BA", the capitals "SLUS", the dash and the digits "27301". The
  // last "0" is the file's own part, which may be empty and has only to be printable.
  return name[0] == 'B' && (name[1] == 'A' || name[1] == 'E' || name[1] == 'I') &&
         std::all_of(name.begin() + 2, name.begin() + 6, upper) &&
         (name[6] == 'P' || name[6] == '-') &&
         std::all_of(name.begin() + 7, name.begin() + 12, digit);
}

// Control characters as escapes, the rest as themselves.
std::string quoted(std::string_view bytes) {
  std::string text = "\"";
  for (char ch : bytes) {
    const auto c = static_cast<std::uint8_t>(ch);
    // Each `continue` goes on to the next byte, past the code after the switch; only the default
    // case reaches it.
    switch (c) {
      case '"':
        text += "\\\"";
        continue;
      case '\\':
        text += "\\\\";
        continue;
      case '\n':
        text += "\\n";
        continue;
      case '\r':
        text += "\\r";
        continue;
      case '\t':
        text += "\\t";
        continue;
      case 0:
        text += "\\0";
        continue;
      default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u{%x}", c);
      text += escape;
    } else {
      text += name_text(std::string_view(&ch, 1));
    }
  }
  return text + "\"";
}

// The caller has already matched the tool's magic, so a wrong size is an error that gives both
// lengths, not a reason to try other kinds. A DexDrive card must be 3904 + 131072 = 134976 bytes.
std::expected<Detected, std::string> card_behind(std::string_view name, Bytes bytes, FileKind kind,
                                                 std::size_t header) {
  if (bytes.size() != header + kImageSize || !begins(bytes, "MC", header)) {
    return std::unexpected(std::string(name) + " begins as a " + std::string(display_name(kind)) +
                           " but is not one: that is " + std::to_string(header + kImageSize) +
                           " bytes with a card beginning \"MC\" after its header, this file " +
                           std::to_string(bytes.size()) + " bytes");
  }
  const auto image = bytes.subspan(header, kImageSize);
  return Detected{kind, card::Image(image.begin(), image.end())};
}

// `save` is the card name or the reason there is none. The shape of the blocks is judged first, so
// a file with both faults is reported for its size and not for its name.
std::expected<Detected, std::string> single_save(std::string_view name, Bytes bytes,
                                                 const Layout& layout,
                                                 std::expected<std::string, std::string> save) {
  const auto blocks = blocks_after(bytes, layout.header);
  if (!blocks) {
    return std::unexpected(std::string(name) + " begins as a " +
                           std::string(display_name(layout.kind)) +
                           " but is not one: that is a header of " + std::to_string(layout.header) +
                           " bytes, then 1-15 blocks of 8 KiB beginning \"SC\", this file " +
                           std::to_string(bytes.size()) + " bytes");
  }
  if (!save) {
    return std::unexpected(std::string(name) + " (" + std::string(display_name(layout.kind)) +
                           "): " + save.error());
  }
  card::Image image = card::formatted();
  const auto count = static_cast<std::uint32_t>(blocks->size() / kBlockSize);
  // The result is used unchecked below because `create` cannot refuse here: the card is blank,
  // `blocks_after` allows at most 15 blocks, and the name has passed `field_name` or
  // `directory_name_form`, which both keep it within 1 to 20 characters.
  const auto chain = card::create(image, *save, count);
  for (std::uint32_t j = 0; j < count; ++j) {
    // On a blank card the chain is 1, 2, 3 and so on, so the save's block j lands in card block j
    // + 1 and the directory in block 0 stays as `create` wrote it.
    std::copy_n(blocks->begin() + j * kBlockSize, kBlockSize,
                image.begin() + (*chain)[j] * kBlockSize);
  }
  return Detected{layout.kind, std::move(image)};
}

std::optional<Bytes> field(Bytes bytes, std::size_t offset, std::size_t length) {
  if (bytes.size() < offset + length) return std::nullopt;
  return bytes.subspan(offset, length);
}

std::expected<Detected, std::string> unknown(std::string_view name, Bytes bytes) {
  return std::unexpected(
      std::string(name) + " (" + std::to_string(bytes.size()) +
      " bytes) is not a memory card or a save this host reads: a card (raw, DexDrive, VGS, "
      "PSP), a single save (.mcs, .ps1, .psv, .psx, .mcb, .mcx, .pda) or a raw save named by "
      "its directory name");
}

}  // namespace

std::string_view display_name(FileKind kind) {
  // Indexed by the enum's value, so the order must follow FileKind and a new kind needs its name
  // at the same place.
  static constexpr std::string_view kNames[] = {
      "raw card",
      "DexDrive card",
      "Connectix VGS card",
      "PSP or PS Vita card",
      "single save (.mcs, .ps1)",
      "PS3 save (.psv)",
      "Action Replay save (.psx, .mcb, .mcx, .pda)",
      "raw save",
  };
  return kNames[static_cast<std::size_t>(kind)];
}

std::optional<Bytes> blocks_after(Bytes bytes, std::size_t offset) {
  // `subspan` needs an offset within the span, so shorter files leave here.
  if (bytes.size() < offset) return std::nullopt;
  const auto rest = bytes.subspan(offset);
  if (!whole_blocks(rest.size()) || !begins(rest, "SC")) return std::nullopt;
  return rest;
}

std::expected<std::string, std::string> field_name(std::optional<Bytes> name_field) {
  if (!name_field) return std::unexpected(std::string("its name field is cut short"));
  // The name ends at the first NUL. A field without one is taken whole, so 21 bytes with no NUL
  // give a name one too long, refused below.
  const auto end = std::ranges::find(*name_field, 0);
  const std::string name(name_field->begin(), end);
  const bool printable = std::ranges::all_of(name, [](char c) { return c >= 0x20 && c <= 0x7E; });
  if (name.empty() || name.size() > card::kMaxName || !printable) {
    return std::unexpected("its name " + quoted(name) +
                           " is not a card file's (1-20 printable ASCII characters)");
  }
  return name;
}

// The tests run from the most telling bytes to the least. `path` serves only the messages and the
// name of a raw save; its extension does not choose the kind.
std::expected<Detected, std::string> detect(std::string_view path, Bytes bytes) {
  const std::string name = file_name(path);
  const std::size_t length = bytes.size();
  if (length == kImageSize && begins(bytes, "MC")) {
    return Detected{FileKind::raw_card, card::Image(bytes.begin(), bytes.end())};
  }
  if (begins(bytes, "123-456-STD")) return card_behind(name, bytes, FileKind::dexdrive_card, 0xF40);
  if (begins(bytes, "VgsM")) return card_behind(name, bytes, FileKind::vgs_card, 0x40);
  // The length is given because the magic begins with a NUL, at which a plain literal would end as
  // an empty string that matches every file.
  if (begins(bytes, std::string_view("\0PMV", 4))) {
    return card_behind(name, bytes, FileKind::psp_card, 0x80);
  }
  if (begins(bytes, std::string_view("\0VSP", 4))) {
    // A file too short to hold byte 60 counts as type 0 and is refused with the other types.
    const unsigned type = length < 61 ? 0 : bytes[60];
    if (type != 1) {
      return std::unexpected(name + " is a PS3 save of type " + std::to_string(type) +
                             ", not of a PS1 game (type 1)");
    }
    const Layout psv{FileKind::ps3_save, 132};
    return single_save(name, bytes, psv, field_name(field(bytes, 100, 20)));
  }
  // 'Q' is 0x51, the state of a file's first block: the 128-byte header is laid out as a directory
  // frame, with its name at byte 10. One letter proves little, so the blocks are tested here too,
  // and a file that fails goes on to the tests below.
  if (length > 0 && bytes[0] == 'Q' && blocks_after(bytes, 128)) {
    const Layout mcs{FileKind::single_save, 128};
    return single_save(name, bytes, mcs, field_name(field(bytes, 10, 21)));
  }
  // This header has no magic, only a length and the "SC" after it: one block makes 54 + 8192 =
  // 8246 bytes. Without the first comparison the subtraction would wrap for shorter files.
  if (length >= 54 && whole_blocks(length - 54) && begins(bytes, "SC", 54)) {
    const Layout psx{FileKind::action_replay_save, 54};
    return single_save(name, bytes, psx, field_name(field(bytes, 0, 21)));
  }
  if (whole_blocks(length) && begins(bytes, "SC")) {
    std::expected<std::string, std::string> own = name;
    // With no header the file's name is the only source of the save's name, so it must have the
    // directory form.
    if (!directory_name_form(name)) {
      own = std::unexpected(
          "a raw single save is named by its file name, its directory name (a region and a "
          "game code, as BASLUS-273010 for this game's first file); " +
          name + " is not one");
    }
    return single_save(name, bytes, Layout{FileKind::raw_save, 0}, std::move(own));
  }
  return unknown(name, bytes);
}

}  // namespace qel_core::devices::card_file
