// The digest table derived from the disc: every overlay the map checks loaded from its place as
// the game loads it, its rows digested, the effect modules' kinds found from their code, and one
// digest per same-code group. Bounds: an overlay is at most the RAM above its base, unpacked
// into one buffer; the module directory is read for at most its first 63 modules, each no larger
// than the module area.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>

#include "digest_places.h"
#include "qel_core/memory/hash.h"
#include "qel_core/runtime/presentation.h"
#include "qel_game/digests.h"

namespace qel_game::digests {

namespace {

using detail::kFirstModuleFile;
using detail::kLastModuleFile;
using detail::kOverlayDirectory;
using detail::kRamEnd;

constexpr std::uint32_t kOverlayArea = 0x8006FAF0;
constexpr std::size_t kMostOverlayBytes = kRamEnd - kOverlayArea;
// More than the unpacker writes past an overlay's end before it cuts it.
constexpr std::size_t kUnpackSlack = 256;
// The rows named in a notice of a group whose rows differ.
constexpr std::size_t kRowsNamed = 4;

std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIx32, value);
  return text;
}

std::string file_of(std::uint32_t directory, std::uint32_t file) {
  return "file " + std::to_string(file) + " of directory " + std::to_string(directory);
}

// Code is never one word over and over: all zero (nothing but no-ops), a fill byte, or a fill
// word is data or padding.
bool holds_code(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return true;
  for (std::size_t i = 4; i + 4 <= bytes.size(); i += 4) {
    if (!std::equal(bytes.begin() + i, bytes.begin() + i + 4, bytes.begin())) return true;
  }
  return false;
}

// An overlay's bytes as they stand in memory from `base`: the file read, the unpacking buffer or
// the executable's text.
struct Image {
  std::uint32_t base = 0;
  std::span<const std::uint8_t> bytes;
  bool told_outside = true;  // a row outside it is worth a notice
};

struct Loading {
  std::optional<Image> image;
  Bytes file;  // what the image views, when it is the file as read
  std::optional<std::string> why_not;
  bool lasting = true;  // false: a read failed, another start may do better
  bool read = false;
};

// Unpacked into `unpacked`, which one derivation keeps for every overlay it unpacks.
Loading mode_overlay(const Executable& executable, const ReadFile& read, std::uint32_t mode,
                     Bytes& unpacked) {
  Loading out;
  const auto file = detail::mode_overlay_file(executable, mode);
  // An executable too short for the mode table, or a resident mode: no overlay to read.
  if (!file || !detail::mode_loaded(executable, mode)) return out;
  if (*file <= 0) {
    out.why_not = "its file number " + std::to_string(*file) + " names no file";
    return out;
  }
  const auto number = static_cast<std::uint32_t>(*file);
  auto packed = read(kOverlayDirectory, number);
  out.read = true;
  if (!packed) {
    out.why_not = file_of(kOverlayDirectory, number) + ": " + packed.error();
    out.lasting = false;
    return out;
  }
  if (!qel_core::presentation::unpack_lzss_into(*packed, kMostOverlayBytes, unpacked)) {
    out.why_not = file_of(kOverlayDirectory, number) +
                  " is not packed as the game packs overlays, or larger than RAM";
    return out;
  }
  out.image = Image{kOverlayArea, unpacked};
  return out;
}

// Why a file read to a place no record gives cannot be its overlay: it does not fit the span
// the battle reads it into, ends before a row, or holds no code there.
std::optional<std::string> cannot_hold_code(const Place& place, std::span<const std::uint8_t> file,
                                            std::span<const Check> checks) {
  if (file.size() > place.end - place.base) {
    return "its " + std::to_string(file.size()) + " bytes do not fit below " + hex32(place.end);
  }
  for (const Check& c : checks) {
    if (c.overlay != place.overlay) continue;
    if (c.address < place.base || c.address - place.base + std::uint64_t{c.length} > file.size()) {
      return "its " + std::to_string(file.size()) + " bytes end before its row " + hex32(c.address);
    }
    if (!holds_code(file.subspan(c.address - place.base, c.length))) {
      return "its bytes at its row " + hex32(c.address) + " are not code";
    }
  }
  return std::nullopt;
}

// A file its mode reads into memory as it stands; the part past the end of RAM is never in
// place. Without that mode's overlay (a resident mode, or no mode table) nothing reads it.
Loading file_overlay(const Executable& executable, const ReadFile& read, const FindFile& find,
                     const Place& place, std::span<const Check> checks) {
  Loading out;
  if (!detail::reads_files_of(place, executable, find)) return out;
  auto bytes = read(place.directory, place.file);
  out.read = true;
  const std::string which = file_of(place.directory, place.file);
  if (!bytes) {
    out.why_not = which + ": " + bytes.error();
    out.lasting = false;
    return out;
  }
  if (bytes->size() > kRamEnd - place.base) {
    out.why_not = which + " reaches past the end of RAM";
    return out;
  }
  if (place.assumed) {
    if (auto why = cannot_hold_code(place, *bytes, checks)) {
      out.why_not = which + " cannot hold its code: " + *why;
      return out;
    }
  }
  out.file = std::move(*bytes);
  out.image = Image{place.base, out.file};
  return out;
}

Loading load_overlay(const Place& place, const Executable& executable, const ReadFile& read,
                     const FindFile& find, std::span<const Check> checks, Bytes& unpacked) {
  if (place.kind == Place::Kind::kFile) return file_overlay(executable, read, find, place, checks);
  if (place.kind == Place::Kind::kExecutable) {
    Loading out;
    // An executable that does not reach a row has none of its code.
    out.image = Image{executable.load_address, executable.text, false};
    return out;
  }
  return mode_overlay(executable, read, place.mode, unpacked);
}

// What one row found in its overlay's image.
struct Row {
  enum class Found : std::uint8_t { kNothing, kOutside, kDigest };
  Found found = Found::kNothing;
  std::uint64_t digest = 0;
  bool assumed = false;  // its overlay's place is not given by any record
};

struct Code {
  std::size_t row = 0;
  std::span<const std::uint8_t> bytes;
};

// The rows' digests, four rows of one length at a time: each digest is a chain of one multiply
// a byte, so four chains in step go about four times as fast as one after another.
void take_digests(std::span<const Code> codes, std::vector<Row>& rows) {
  constexpr std::size_t kLanes = 4;
  std::size_t i = 0;
  while (i < codes.size()) {
    const std::size_t length = codes[i].bytes.size();
    const bool four = i + kLanes <= codes.size() &&
                      std::all_of(codes.begin() + i, codes.begin() + i + kLanes,
                                  [&](const Code& c) { return c.bytes.size() == length; });
    if (!four) {
      rows[codes[i].row].found = Row::Found::kDigest;
      rows[codes[i].row].digest = qel_core::fnv1a64(codes[i].bytes);
      i += 1;
      continue;
    }
    std::uint64_t hash[kLanes];
    for (auto& h : hash) h = qel_core::kFnvOffsetBasis;
    for (std::size_t b = 0; b < length; ++b) {
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        hash[lane] = (hash[lane] ^ codes[i + lane].bytes[b]) * qel_core::kFnvPrime;
      }
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      rows[codes[i + lane].row].found = Row::Found::kDigest;
      rows[codes[i + lane].row].digest = hash[lane];
    }
    i += kLanes;
  }
}

// The digests of an overlay's rows in its image; rows outside it are marked so.
void digest_rows(const Place& place, const Image& image, std::span<const Check> checks,
                 std::size_t groups, std::vector<Row>& rows) {
  std::vector<Code> codes;
  for (std::size_t k = 0; k < checks.size(); ++k) {
    const Check& check = checks[k];
    if (check.overlay != place.overlay || check.group >= groups) continue;
    rows[k].assumed = place.assumed;
    const std::uint64_t end = std::uint64_t{check.address} + check.length;
    if (check.address < image.base || end > image.base + image.bytes.size()) {
      if (image.told_outside) rows[k].found = Row::Found::kOutside;
      continue;
    }
    codes.push_back({k, image.bytes.subspan(check.address - image.base, check.length)});
  }
  take_digests(codes, rows);
}

// What the rows digested so far in given places say of each group: its digest where they
// agree, none where they differ or have none.
std::vector<std::optional<std::uint64_t>> given_digests(std::span<const Check> checks,
                                                        const std::vector<Row>& rows,
                                                        std::size_t groups) {
  std::vector<std::optional<std::uint64_t>> out(groups);
  std::vector<bool> differs(groups, false);
  for (std::size_t k = 0; k < checks.size(); ++k) {
    if (rows[k].found != Row::Found::kDigest || rows[k].assumed) continue;
    auto& digest = out[checks[k].group];
    if (!digest) digest = rows[k].digest;
    differs[checks[k].group] = differs[checks[k].group] || *digest != rows[k].digest;
  }
  for (std::size_t g = 0; g < groups; ++g) {
    if (differs[g]) out[g].reset();
  }
  return out;
}

struct ModuleFile {
  std::uint32_t number = 0;
  Bytes bytes;
};

// The module directory's files that can be modules: every one its tables hold from file 3 on,
// no larger than the module area.
std::vector<ModuleFile> module_files(const Place& place, const ReadFile& read, const FindFile& find,
                                     Derived& out) {
  std::vector<ModuleFile> files;
  for (std::uint32_t n = kFirstModuleFile; n <= kLastModuleFile; ++n) {
    const auto record = find(place.directory, n);
    if (!record) break;
    if (record->size <= 0 || static_cast<std::uint32_t>(record->size) > place.end - place.base) {
      continue;
    }
    auto bytes = read(place.directory, n);
    out.files_read += 1;
    if (!bytes) {
      out.notices.push_back("code digests: the effect modules' " + file_of(place.directory, n) +
                            " not read: " + bytes.error());
      out.complete = false;
      continue;
    }
    files.push_back({n, std::move(*bytes)});
  }
  return files;
}

// A file answers a module kind when it holds code at each of the kind's rows, the same code as
// the given overlays at the rows whose group they hold.
bool answers(std::span<const std::uint8_t> file, const Place& kind, std::span<const Check> checks,
             const std::vector<std::optional<std::uint64_t>>& given) {
  bool any = false;
  for (const Check& c : checks) {
    if (c.overlay != kind.overlay) continue;
    if (c.group >= given.size() || c.address < kind.base ||
        c.address - kind.base + std::uint64_t{c.length} > file.size()) {
      return false;
    }
    const auto code = file.subspan(c.address - kind.base, c.length);
    if (!holds_code(code) || (given[c.group] && *given[c.group] != qel_core::fnv1a64(code))) {
      return false;
    }
    any = true;
  }
  return any;
}

std::string named_files(const std::vector<std::uint32_t>& numbers) {
  std::string text;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k) text += k + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[k]);
  }
  return text;
}

// Which file holds which kind, told by their code alone: a kind goes to the one file that
// answers it among those no other kind has taken, unless that file is another kind's one file
// too, until no kind is left that one file answers. The kinds left are said, with the files that
// could hold them.
std::map<std::string_view, std::size_t> assign_kinds(
    std::span<const Place* const> kinds, const std::vector<ModuleFile>& files,
    std::span<const Check> checks, const std::vector<std::optional<std::uint64_t>>& given,
    Derived& out) {
  std::map<std::string_view, std::vector<std::size_t>> answering;
  for (const Place* kind : kinds) {
    for (std::size_t f = 0; f < files.size(); ++f) {
      if (answers(files[f].bytes, *kind, checks, given)) answering[kind->overlay].push_back(f);
    }
  }
  std::map<std::string_view, std::size_t> placed;
  std::set<std::size_t> taken;
  const auto open = [&](std::string_view kind) {
    std::vector<std::size_t> left;
    for (std::size_t f : answering[kind]) {
      if (!taken.contains(f)) left.push_back(f);
    }
    return left;
  };
  for (bool changed = true; changed;) {
    changed = false;
    std::map<std::size_t, std::vector<std::string_view>>
        sole;  // by file, the kinds it alone answers
    for (const Place* kind : kinds) {
      if (placed.contains(kind->overlay)) continue;
      const auto left = open(kind->overlay);
      if (left.size() == 1) sole[left.front()].push_back(kind->overlay);
    }
    for (const auto& [f, claims] : sole) {
      if (claims.size() != 1) continue;
      placed[claims.front()] = f;
      taken.insert(f);
      changed = true;
    }
  }
  for (const Place* kind : kinds) {
    if (placed.contains(kind->overlay)) continue;
    std::vector<std::uint32_t> numbers;
    for (std::size_t f : open(kind->overlay)) numbers.push_back(files[f].number);
    const std::string where = " of directory " + std::to_string(kind->directory);
    std::string why = "no file" + where + " holds its code";
    if (numbers.size() == 1) {
      why = "file " + named_files(numbers) + where + " answers it and another kind alike";
    } else if (numbers.size() > 1) {
      why = "files " + named_files(numbers) + where + " could each hold its code";
    }
    out.notices.push_back("code digests: the " + std::string(kind->overlay) +
                          " overlay not placed: " + why);
  }
  return placed;
}

// The effect modules' rows, each kind's from the file its code was found in.
void place_modules(const Executable& executable, const ReadFile& read, const FindFile& find,
                   std::span<const Check> checks, std::size_t groups, std::vector<Row>& rows,
                   Derived& out) {
  std::vector<const Place*> kinds;
  for (const Place& p : places()) {
    if (p.kind != Place::Kind::kModule) continue;
    const bool named = std::any_of(checks.begin(), checks.end(),
                                   [&](const Check& c) { return c.overlay == p.overlay; });
    if (named && detail::reads_files_of(p, executable, find)) kinds.push_back(&p);
  }
  if (kinds.empty()) return;
  const std::vector<ModuleFile> files = module_files(*kinds.front(), read, find, out);
  const auto given = given_digests(checks, rows, groups);
  for (const auto& [overlay, f] : assign_kinds(kinds, files, checks, given, out)) {
    const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const Place* p) { return p->overlay == overlay; });
    digest_rows(**kind, Image{(*kind)->base, files[f].bytes}, checks, groups, rows);
  }
}

struct Seen {
  std::uint32_t address;
  std::string_view overlay;
};

std::string rows_named(const std::vector<Seen>& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size() && i < kRowsNamed; ++i) {
    if (i) text += ", ";
    text += hex32(rows[i].address) + " in " + std::string(rows[i].overlay);
  }
  if (rows.size() > kRowsNamed) text += ", ...";
  return text;
}

// Per group: the digest of its rows in given places and whether they differ, and of its other
// rows, whether they differ among themselves or from the given rows.
struct Agreement {
  std::optional<std::uint64_t> given;
  bool given_differ = false;
  std::optional<std::uint64_t> other;
  bool others_differ = false;
  bool others_leave_given = false;
};

std::vector<Agreement> agreements(std::span<const Check> checks, const std::vector<Row>& rows,
                                  std::size_t groups) {
  std::vector<Agreement> seen(groups);
  for (const bool assumed : {false, true}) {
    for (std::size_t k = 0; k < checks.size(); ++k) {
      if (rows[k].found != Row::Found::kDigest || rows[k].assumed != assumed) continue;
      Agreement& a = seen[checks[k].group];
      const std::uint64_t d = rows[k].digest;
      auto& first = assumed ? a.other : a.given;
      if (!first) first = d;
      if (!assumed) a.given_differ = a.given_differ || d != *first;
      if (assumed) a.others_differ = a.others_differ || d != *first;
      if (assumed && a.given) a.others_leave_given = a.others_leave_given || d != *a.given;
    }
  }
  return seen;
}

// The rows of a group, those of the other places alone or every one, for its notice.
std::string rows_of(std::size_t g, bool assumed_only, std::span<const Check> checks,
                    const std::vector<Row>& rows, std::optional<std::uint64_t> except) {
  std::vector<Seen> named;
  for (std::size_t k = 0; k < checks.size(); ++k) {
    if (checks[k].group != g || rows[k].found != Row::Found::kDigest) continue;
    if (assumed_only && (!rows[k].assumed || rows[k].digest == except)) continue;
    named.push_back({checks[k].address, checks[k].overlay});
  }
  return rows_named(named);
}

// One digest per group: its rows in given places decide; rows in other places that differ
// from them stay unanswered, and a group whose deciding rows differ stays unmapped.
void agree(std::span<const Check> checks, std::span<const Group> groups,
           const std::vector<Row>& rows, Derived& out) {
  const auto seen = agreements(checks, rows, groups.size());
  out.table.digests.assign(groups.size(), std::nullopt);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Agreement& a = seen[g];
    if (groups[g].known) continue;
    const std::string name(groups[g].name);
    if (a.given && !a.given_differ) {
      out.table.digests[g] = a.given;
      if (a.others_leave_given) {
        out.notices.push_back("code digests: group " + name +
                              " takes the code of its rows in overlays whose places are given; "
                              "its rows that differ stay unanswered (" +
                              rows_of(g, true, checks, rows, a.given) + ")");
      }
    } else if (!a.given && a.other && !a.others_differ) {
      out.table.digests[g] = a.other;
    } else if (a.given || a.other) {
      out.notices.push_back("code digests: group " + name +
                            " left unmapped: the code of its rows differs (" +
                            rows_of(g, false, checks, rows, std::nullopt) + ")");
    }
  }
}

}  // namespace

Derived derive(const Executable& executable, const ReadFile& read, const FindFile& find) {
  return derive(executable, read, find, map_checks(), map_groups());
}

Derived derive(const Executable& executable, const ReadFile& read, const FindFile& find,
               std::span<const Check> checks, std::span<const Group> groups) {
  Derived out;
  // Each overlay's rows are taken while it is loaded, so that one buffer serves every unpacking.
  std::vector<Row> rows(checks.size());
  Bytes unpacked;
  // Room for the largest overlay and the unpacker's overshoot from the start, so that a larger
  // overlay after a smaller one is never copied over; pages not written are never touched.
  unpacked.reserve(kMostOverlayBytes + kUnpackSlack);
  for (const Place& place : places()) {
    const bool named = std::any_of(checks.begin(), checks.end(),
                                   [&](const Check& c) { return c.overlay == place.overlay; });
    if (!named || place.kind == Place::Kind::kModule) continue;
    const Loading loading = load_overlay(place, executable, read, find, checks, unpacked);
    if (loading.read) out.files_read += 1;
    if (!loading.lasting) out.complete = false;
    if (loading.why_not) {
      out.notices.push_back("code digests: the " + std::string(place.overlay) +
                            " overlay not read: " + *loading.why_not);
    }
    if (loading.image) digest_rows(place, *loading.image, checks, groups.size(), rows);
  }
  place_modules(executable, read, find, checks, groups.size(), rows, out);
  for (std::size_t k = 0; k < checks.size(); ++k) {
    if (rows[k].found != Row::Found::kOutside) continue;
    out.notices.push_back("code digests: row " + hex32(checks[k].address) + " lies outside the " +
                          std::string(checks[k].overlay) + " overlay");
  }
  agree(checks, groups, rows, out);
  return out;
}

}  // namespace qel_game::digests
