// One language's translation tables, read line by line into its plain and place keys.
#include "qel_core/text/locale/translations.h"

#include <algorithm>

#include "qel_core/json/json.h"
#include "qel_core/memory/utf8.h"

namespace qel_core::locale {

namespace {

// A key: exactly 16 hexadecimal digits, either case.
std::expected<std::uint64_t, std::string> read_key(std::string_view text) {
  // The length is checked first, so the 16 digits fill the 64-bit key exactly and no digit is
  // shifted out.
  const bool digits =
      text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      });
  if (!digits) return std::unexpected(json::diagnostic::quoted(text) + " is not 16 hex digits");
  std::uint64_t key = 0;
  for (const char c : text) {
    // Setting bit 0x20 turns an upper-case letter into lower case: `B` becomes `b`, and 1 + 10
    // gives 11.
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    key = key << 4 | static_cast<std::uint64_t>(digit);
  }
  return key;
}

// True for an empty line as well. It uses the same white space as `words_of`, beyond ASCII.
bool blank(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    const Decoded d = decode_utf8(line, at);
    if (!is_whitespace(d.character)) return false;
    at += d.length;
  }
  return true;
}

// One line into the maps, or its message.
std::expected<void, std::string> read_line(std::string_view line, const Added& added,
                                           Translations& out) {
  // The text before the first space is passed over without a check; only the hash and the
  // translation are used.
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) {
    return std::unexpected(std::string("not `<where> <hash> <translation>`"));
  }
  // Only the first two spaces separate fields. Later ones, even one right after the second, belong
  // to the translation.
  const std::size_t second = line.find(' ', first + 1);
  const std::string_view hash = line.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  // A line that ends after the hash has an empty translation, which encodes to a lone zero byte.
  const std::string_view translation =
      second == std::string_view::npos ? std::string_view() : line.substr(second + 1);
  // Encoding comes before the key is read, so a line with both faults reports the one in its
  // translation.
  auto encoded = encode(translation, added);
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  // In `plain@place` both halves must be valid keys, but the text is stored under the second
  // alone. The first is only checked.
  if (const std::size_t at = hash.find('@'); at != std::string_view::npos) {
    const auto plain = read_key(hash.substr(0, at));
    if (!plain) return std::unexpected(plain.error());
    const auto place = read_key(hash.substr(at + 1));
    if (!place) return std::unexpected(place.error());
    // `emplace` keeps the first value and reports the clash. The same key may still appear once in
    // `entries` and once in `texts`, as they are separate maps.
    if (!out.entries.emplace(*place, std::move(*encoded)).second) {
      return std::unexpected("entry " + std::string(hash) + " again");
    }
    return {};
  }
  const auto key = read_key(hash);
  if (!key) return std::unexpected(key.error());
  if (!out.texts.emplace(*key, std::move(*encoded)).second) {
    return std::unexpected("hash " + std::string(hash) + " again");
  }
  return {};
}

// The count goes first, then the pairs in the map's ascending order, which `read_map` insists on.
void write_map(qel_disc::varint::Writer& out, const std::map<std::uint64_t, Encoded>& map) {
  out.u(map.size());
  for (const auto& [key, value] : map) {
    out.u(key);
    write_binary(out, value);
  }
}

// Keys must ascend, as they were written.
std::optional<std::map<std::uint64_t, Encoded>> read_map(qel_disc::varint::Reader& in) {
  const auto count = in.length();
  if (!count) return std::nullopt;
  std::map<std::uint64_t, Encoded> map;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto key = in.u();
    auto value = read_encoded(in);
    // The comparison is strict, so a repeated key is refused as well as one out of order. The
    // empty check must come first, since `rbegin` has nothing to point to in an empty map.
    if (!key || !value || (!map.empty() && *key <= map.rbegin()->first)) return std::nullopt;
    map.emplace_hint(map.end(), *key, std::move(*value));
  }
  return map;
}

}  // namespace

void write_binary(qel_disc::varint::Writer& out, const Encoded& encoded) {
  out.bytes(encoded.bytes);
  out.u(encoded.columns);
  out.u(encoded.rows);
}

void write_binary(qel_disc::varint::Writer& out, const Translations& translations) {
  write_map(out, translations.texts);
  write_map(out, translations.entries);
}

// The fields must be read in the order `write_binary` writes them: bytes, columns, rows.
std::optional<Encoded> read_encoded(qel_disc::varint::Reader& in) {
  auto bytes = in.bytes();
  const auto columns = in.u32();
  const auto rows = in.u32();
  if (!bytes || !columns || !rows) return std::nullopt;
  return Encoded{std::move(*bytes), *columns, *rows};
}

std::optional<Translations> read_translations(qel_disc::varint::Reader& in) {
  auto texts = read_map(in);
  // The second map follows directly on the first, so it is read only if the first one succeeded.
  auto entries = texts ? read_map(in) : std::nullopt;
  if (!entries) return std::nullopt;
  return Translations{std::move(*texts), std::move(*entries)};
}

std::uint64_t place_key(std::span<const std::uint8_t> text, std::uint16_t index,
                        std::uint16_t offset, std::uint16_t count) {
  // The three numbers are split into bytes by hand, low byte first, so a key is the same on every
  // machine: 0x0102 gives 02 01.
  const std::uint8_t place[6] = {
      static_cast<std::uint8_t>(index),  static_cast<std::uint8_t>(index >> 8),
      static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
      static_cast<std::uint8_t>(count),  static_cast<std::uint8_t>(count >> 8)};
  // The text's hash is fed into the hash of the place, so the same text at two places gets a key
  // for each.
  return qel_core::fnv1a64(place, qel_core::fnv1a64(text));
}

std::expected<Translations, std::string> parse(std::span<const TextFile> files,
                                               const Added& added) {
  // One result serves all files of the language, so a key repeated in a second file is refused
  // too.
  Translations out;
  for (const auto& [name, text] : files) {
    const std::vector<std::string_view> lines = lines_of(text);
    for (std::size_t k = 0; k < lines.size(); k++) {
      // Blank lines are skipped but still counted, which keeps the number in the message true to
      // the file.
      if (blank(lines[k])) continue;
      if (auto done = read_line(lines[k], added, out); !done) {
        return std::unexpected(std::string(name) + ":" + std::to_string(k + 1) + ": " +
                               done.error());
      }
    }
  }
  return out;
}

}  // namespace qel_core::locale
