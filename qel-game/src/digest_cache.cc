// The derived digest table kept in the data directory: trusted only when it is whole, names the
// disc in hand, the overlay files it was made from and the map this build was generated from;
// otherwise derived again.
#include <cinttypes>
#include <cstdio>

#include "host/dispatch_checks.h"
#include "qel_core/memory/hash.h"
#include "qel_game/digests.h"
#include "qel_storage/storage.h"

namespace qel_game::digests {

namespace {

// The form's number also counts the ways overlays are placed: a cache from a build that placed
// fewer, or placed them otherwise, would keep their groups unmapped or wrong.
constexpr std::string_view kFirstLine = "qel code digests 4\n";
// One character long, so it can never be read as a digest, which takes exactly 16.
constexpr std::string_view kUnmapped = "-";

std::uint64_t fnv1a64(std::string_view text) {
  return qel_core::fnv1a64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Padded to 16 lower-case digits, so 255 becomes 00000000000000ff; with the terminator that is 17
// of the 24 characters.
std::string hex64(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// Accepts only the form hex64 writes: a shorter number, a sign or an upper-case digit is refused.
std::optional<std::uint64_t> parse_hex64(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    // Sixteen digits of four bits fill the 64 exactly, so no shift loses a bit.
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Takes the next line (without its end) from the text; none when no line end is left.
std::optional<std::string_view> next_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  // The text is left as it was, so a last line cut short is refused rather than taken as whole.
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return line;
}

// Writer and reader both build the line here, so they cannot drift apart in its form.
std::string groups_line(std::uint64_t fingerprint, std::size_t groups) {
  return "groups " + hex64(fingerprint) + " " + std::to_string(groups);
}

}  // namespace

std::filesystem::path cache_path(const std::filesystem::path& data_directory,
                                 std::string_view identity) {
  return data_directory / ("code-digests-" + std::string(identity) + ".txt");
}

std::string encode_cache(const Table& table, std::string_view identity, std::string_view overlays,
                         std::uint64_t fingerprint) {
  std::string text(kFirstLine);
  text += "disc " + std::string(identity) + "\n";
  text += "overlays " + std::string(overlays) + "\n";
  text += groups_line(fingerprint, table.digests.size()) + "\n";
  // A digest is known only by its position: the first line after the header is group 0, and an
  // unmapped group still takes a line to keep the later ones in place.
  for (const auto& digest : table.digests) {
    text += digest ? hex64(*digest) : std::string(kUnmapped);
    text += "\n";
  }
  // The right side is computed before anything is appended, so the sum covers every byte before
  // the word "check".
  text += "check " + hex64(fnv1a64(text)) + "\n";
  return text;
}

std::optional<Table> decode_cache(std::span<const std::uint8_t> bytes, std::string_view identity,
                                  std::string_view overlays, std::uint64_t fingerprint,
                                  std::size_t groups) {
  const std::string_view whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Searched from the end, so the same word inside an earlier line does not cut the body short.
  const std::size_t check_at = whole.rfind("check ");
  if (check_at == std::string_view::npos) return std::nullopt;
  const std::string_view body = whole.substr(0, check_at);
  // The whole tail is compared, so bytes after the check line or a missing last line end are
  // refused too.
  if (whole.substr(check_at) != "check " + hex64(fnv1a64(body)) + "\n") return std::nullopt;

  std::string_view rest = body;
  if (!rest.starts_with(kFirstLine)) return std::nullopt;
  rest.remove_prefix(kFirstLine.size());
  // A missing line comes back as none, which is unequal to any string, so a short file fails here
  // as well.
  if (next_line(rest) != "disc " + std::string(identity)) return std::nullopt;
  if (next_line(rest) != "overlays " + std::string(overlays)) return std::nullopt;
  // Ties the file to this map and to its number of groups, which the loop below then relies on.
  if (next_line(rest) != groups_line(fingerprint, groups)) return std::nullopt;
  Table table;
  table.digests.reserve(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    const auto line = next_line(rest);
    if (!line) return std::nullopt;
    if (*line == kUnmapped) {
      table.digests.emplace_back(std::nullopt);
      continue;
    }
    const auto digest = parse_hex64(*line);
    if (!digest) return std::nullopt;
    table.digests.emplace_back(*digest);
  }
  // Lines beyond the last group mean the file does not fit the table, even with a matching sum.
  if (!rest.empty()) return std::nullopt;
  return table;
}

namespace {

// Derives the table from the disc into `out`, and keeps it at `path` (replaced whole) when every
// overlay was read.
void derive_into(Loaded& out, const std::optional<std::filesystem::path>& path,
                 std::string_view identity, std::string_view overlays, const Executable& executable,
                 const ReadFile& read, const FindFile& find) {
  Derived derived = derive(executable, read, find);
  out.table = std::move(derived.table);
  out.from = Loaded::From::kDisc;
  out.files_read = derived.files_read;
  // Appended, so a notice from load about the refused cache stays ahead of those from the
  // derivation.
  out.notices.insert(out.notices.end(), derived.notices.begin(), derived.notices.end());
  // After a failed read the table may lack digests that another start could find; keeping it would
  // hide them from later starts.
  if (path && derived.complete) {
    const std::string text =
        encode_cache(out.table, identity, overlays, qel_dispatch::kGroupsFingerprint);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // A failed write costs only a notice: the table just derived is used all the same.
    if (auto written = qel_storage::replace(*path, bytes); !written) {
      out.notices.push_back("code digests: " + path->string() +
                            " not written: " + written.error().text);
    }
  }
}

}  // namespace

Loaded load(const std::optional<std::filesystem::path>& data_directory, std::string_view identity,
            const Executable& executable, const ReadFile& read, const FindFile& find) {
  const std::size_t groups = map_groups().size();
  const std::uint64_t fingerprint = qel_dispatch::kGroupsFingerprint;
  Loaded out;
  std::optional<std::filesystem::path> path;
  std::string overlays;
  if (data_directory) {
    path = cache_path(*data_directory, identity);
    // Taken from the disc on every start, so changed overlay records refuse the cache before any
    // overlay is read.
    overlays = overlay_records(executable, find);
    if (auto bytes = qel_storage::read(*path, kMostCacheBytes)) {
      if (auto table = decode_cache(*bytes, identity, overlays, fingerprint, groups)) {
        out.table = std::move(*table);
        out.from = Loaded::From::kCache;
        return out;
      }
      out.notices.push_back(
          "code digests: " + path->string() +
          " is damaged, another disc's or another build's, or made from other overlay files; "
          "derived again");
    } else if (!bytes.error().not_found()) {
      // A cache that does not exist yet, as on a first start, is passed over without a notice.
      out.notices.push_back("code digests: " + path->string() + " not read: " + bytes.error().text +
                            "; derived again");
    }
  }
  // Without a data directory the path is empty, so the table is derived and not kept.
  derive_into(out, path, identity, overlays, executable, read, find);
  return out;
}

// Never looks at the cache, but replaces it when the derivation is complete; an incomplete one
// leaves the old file standing.
Loaded derive_again(const std::optional<std::filesystem::path>& data_directory,
                    std::string_view identity, const Executable& executable, const ReadFile& read,
                    const FindFile& find) {
  Loaded out;
  std::optional<std::filesystem::path> path;
  std::string overlays;
  if (data_directory) {
    path = cache_path(*data_directory, identity);
    overlays = overlay_records(executable, find);
  }
  derive_into(out, path, identity, overlays, executable, read, find);
  return out;
}

}  // namespace qel_game::digests
