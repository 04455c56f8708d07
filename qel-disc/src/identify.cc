// Disc identification: the known table, the ISO 9660 directory walk, SYSTEM.CNF's boot path and
// the executable's digest, and the track verification.
#include "qel_disc/identify.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "qel_core/memory/utf8.h"
#include "text.h"

namespace qel_disc::identify {

// ---- The known discs

namespace {

// Names the disc in a sector source by the SHA-256 of its boot program, then checks its track
// against the values held for that disc. identify finds SYSTEM.CNF with iso_find, takes the
// program's path from boot_path, reads and digests the program, and looks the digest up with
// KnownDisc::from_sha256. Lookups and checks read one process-wide table that set_known_table
// replaces, so their answers follow the table in force at the call. verify runs a Verification,
// which compares the SHA-1 the source records or, where there is none, hashes the track in chunks.
KnownTable& table() {
  static KnownTable t;
  return t;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> hex_bytes(std::string_view text) {
  // Only exactly 2N digits pass, so an entry left empty parses to none. None equals no digest,
  // which keeps unset entries from matching in the lookups below.
  if (text.size() != 2 * N) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return out;
}

}  // namespace

const KnownTable& known_table() { return table(); }
void set_known_table(KnownTable t) { table() = std::move(t); }

// Two notices, the more specific first: discs or images given without their executable digest are
// named, as in "disc1, image2"; failing that, a table with no executable digest at all is
// reported. None means neither applies.
std::optional<std::string> missing_values_notice() {
  constexpr std::string_view kWhere =
      "\"Playing your own discs\" in README.md tells how a build is given them";
  const KnownTable& t = table();
  // A disc given other values but not the digest it is known by is never known: name it.
  const KnownTable release;
  std::string partial;
  const auto name = [&partial](std::string who) { partial += (partial.empty() ? "" : ", ") + who; };
  for (std::size_t n = 0; n < t.discs.size(); ++n) {
    const KnownTable::Disc& d = t.discs[n];
    // The sector count is compared with a default table's, since it may be filled in without
    // anyone having supplied values.
    const bool others = !d.track_sha1.empty() || !d.chd_raw_sha1.empty() ||
                        d.track_sectors != release.discs[n].track_sectors;
    if (d.executable_sha256.empty() && others) name("disc" + std::to_string(n + 1));
  }
  // A further image is there only because someone listed it, so a missing digest alone is enough
  // to name it.
  for (std::size_t n = 0; n < t.further.size() && n < kMostFurtherImages; ++n) {
    if (t.further[n].values.executable_sha256.empty()) name("image" + std::to_string(n + 1));
  }
  if (!partial.empty()) {
    return "this build's disc values give " + partial +
           " no executable_sha256, the digest a disc is known by: " + std::string(kWhere);
  }
  const bool none =
      std::all_of(t.discs.begin(), t.discs.end(),
                  [](const KnownTable::Disc& d) { return d.executable_sha256.empty(); }) &&
      std::all_of(t.japanese_executable_sha256.begin(), t.japanese_executable_sha256.end(),
                  [](const std::string& d) { return d.empty(); }) &&
      std::all_of(t.further.begin(), t.further.end(),
                  [](const KnownTable::Further& f) { return f.values.executable_sha256.empty(); });
  if (!none) return std::nullopt;
  return "this build carries no disc values, so it knows no disc: " + std::string(kWhere);
}

std::optional<Sha1> hex20(std::string_view text) { return hex_bytes<20>(text); }
std::optional<Sha256> hex32(std::string_view text) { return hex_bytes<32>(text); }

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The two release entries are tried before the further images, so a digest listed in both yields
// the release's disc, with its values.
std::optional<KnownDisc> KnownDisc::from_sha256(const Sha256& digest) {
  for (std::uint8_t value : {KnownDisc::kDisc1, KnownDisc::kDisc2}) {
    if (hex32(table().discs[value].executable_sha256) == digest) {
      return KnownDisc{static_cast<Value>(value)};
    }
  }
  const auto& further = table().further;
  for (std::size_t n = 0; n < further.size() && n < kMostFurtherImages; ++n) {
    const std::uint8_t number = further[n].number;
    // The number becomes an index into the release's discs once 1 is taken off, so an entry with
    // any other number is passed over.
    if ((number == 1 || number == 2) && hex32(further[n].values.executable_sha256) == digest) {
      // The image is stored counting from 1, which leaves 0 to mean the release's own values:
      // further[0] becomes image 1, and values_of takes the 1 off again.
      return KnownDisc{static_cast<Value>(number - 1), static_cast<std::uint8_t>(n + 1)};
    }
  }
  return std::nullopt;
}

namespace {
// The values a known disc is checked against: the release's, or a further image's.
const KnownTable::Disc& values_of(const KnownDisc& disc) {
  const auto& further = table().further;
  // The table may have been replaced since the disc was identified, so the image is checked
  // against the present list; one past its end falls back to the release's values.
  if (disc.image != 0 && disc.image <= further.size()) return further[disc.image - 1u].values;
  return table().discs[disc.value];
}
}  // namespace

std::optional<Sha1> KnownDisc::track_sha1() const { return hex20(values_of(*this).track_sha1); }
std::optional<Sha1> KnownDisc::chd_raw_sha1() const { return hex20(values_of(*this).chd_raw_sha1); }
std::uint32_t KnownDisc::track_sectors() const { return values_of(*this).track_sectors; }

// Gives the disc's number, 1 or 2. These digests are kept apart from those from_sha256 searches,
// so a match here does not make the disc a known one.
std::optional<std::uint32_t> japanese_disc(const Identification& identification) {
  for (std::uint32_t i = 0; i < 2; ++i) {
    if (hex32(table().japanese_executable_sha256[i]) == identification.executable_sha256) {
      return i + 1;
    }
  }
  return std::nullopt;
}

std::string state_identity(const Identification& identification) {
  // Every known disc gives the same identity, so state made with one disc matches the other; an
  // unknown disc is told apart by its program's digest.
  if (identification.disc) return "SLUS-27301+SLUS-27302";
  return hex(identification.executable_sha256);
}

// ---- Digests

struct Sha1State::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Context() { EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr); }
  ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha1State::Sha1State() : context_(std::make_unique<Context>()) {}
// Defaulted here rather than in the class because destroying the unique_ptr needs Context to be
// complete.
Sha1State::~Sha1State() = default;
Sha1State::Sha1State(Sha1State&&) noexcept = default;
Sha1State& Sha1State::operator=(Sha1State&&) noexcept = default;

void Sha1State::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size());
}

// Finalising ends an OpenSSL context, so a copy is finalised and the running one can still take
// more bytes.
Sha1 Sha1State::digest_of_copy() const {
  Sha1 out{};
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  EVP_MD_CTX_copy_ex(copy, context_->ctx);
  unsigned int length = 0;
  EVP_DigestFinal_ex(copy, out.data(), &length);
  EVP_MD_CTX_free(copy);
  return out;
}

Sha256 sha256(std::span<const std::uint8_t> bytes) {
  Sha256 out{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr);
  return out;
}

// ---- ISO 9660

namespace {

constexpr std::uint32_t kDescriptorSector = 16;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// ISO 9660 stores these numbers in both byte orders, little-endian half first, so reading four
// bytes at 2 and at 10 is enough. The caller must have at least 26 bytes of record; find_in makes
// sure of more than 32.
DirEntry entry_of(const std::uint8_t* record) {
  return DirEntry{
      .lba = le32(record + 2), .size = le32(record + 10), .directory = (record[25] & 2) != 0};
}

std::string_view before_semicolon(std::string_view name) { return name.substr(0, name.find(';')); }

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The loop goes one step past the end so that the last component is added too. Empty components
  // are skipped: \DIR\\MAIN.EXE;1 gives DIR and MAIN.EXE;1.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) out.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// The record of the wanted name in a directory's data, or none.
std::expected<std::optional<DirEntry>, Error> find_in(std::span<const std::uint8_t> data,
                                                      std::string_view wanted) {
  std::size_t offset = 0;
  while (offset < data.size()) {
    const std::size_t length = data[offset];
    if (length == 0) {
      // Records do not cross sectors, so a zero length means the rest of this one is padding. From
      // offset 2100 the search goes on at (1 + 1) * 2048 = 4096.
      offset = (offset / 2048 + 1) * 2048;
      continue;
    }
    if (offset + length > data.size()) {
      return std::unexpected(Error::format("ISO9660 record past its directory"));
    }
    // The name's length is byte 32 and the name starts at 33, so a shorter record cannot even be
    // asked for its name.
    if (length <= 32) return std::unexpected(Error::format("short ISO9660 directory record"));
    const std::uint8_t* record = data.data() + offset;
    const std::size_t name_length = record[32];
    if (33 + name_length > length) {
      return std::unexpected(Error::format("ISO9660 name past its record"));
    }
    const std::string name = qel_core::replace_invalid_utf8(
        std::string_view(reinterpret_cast<const char*>(record + 33), name_length));
    // Version suffixes are ignored on both sides, iso_find having cut the wanted name's:
    // MAIN.EXE;1 on the disc matches main.exe.
    if (text::iequals(before_semicolon(name), wanted)) {
      if (length == 33) return std::unexpected(Error::format("short ISO9660 directory record"));
      return entry_of(record);
    }
    offset += length;
  }
  return std::nullopt;
}

}  // namespace

// Three outcomes: an error when the disc cannot be read or is malformed, none when the path is not
// there, otherwise the entry. An empty path gives the root directory itself.
std::expected<std::optional<DirEntry>, Error> iso_find(SectorSource& source,
                                                       std::string_view path) {
  auto descriptor = read_data(source, kDescriptorSector, 2048);
  if (!descriptor) return std::unexpected(descriptor.error());
  if ((*descriptor)[0] != 1 || std::memcmp(descriptor->data() + 1, "CD001", 5) != 0) {
    return std::unexpected(Error::format("no ISO9660 primary volume descriptor at sector 16"));
  }
  // The root directory's own record is embedded in the volume descriptor at byte 156; the walk
  // starts from it.
  DirEntry current = entry_of(descriptor->data() + 156);
  for (std::string_view component : components(path)) {
    if (!current.directory) return std::nullopt;
    // The size comes from the disc, so it is bounded before that many bytes are read.
    if (current.size > kMaxDirectoryBytes) {
      return std::unexpected(
          Error::format(text::format("ISO9660 directory of %u bytes is too large", current.size)));
    }
    auto data = read_data(source, current.lba, current.size);
    if (!data) return std::unexpected(data.error());
    auto found = find_in(*data, before_semicolon(component));
    if (!found || !*found) return found;
    current = **found;
  }
  return current;
}

std::optional<std::string> boot_path(std::string_view system_cnf) {
  std::optional<std::string> result;
  text::for_each_line(system_cnf, [&](std::string_view line) {
    // The first BOOT line wins; the remaining lines are still visited but change nothing.
    if (result) return;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    if (!text::iequals(text::trim(line.substr(0, equals)), "BOOT")) return;
    std::string_view value = text::trim(line.substr(equals + 1));
    // BOOT = cdrom:\MAIN.EXE;1 becomes MAIN.EXE;1, a path from the root for iso_find. A BOOT line
    // with no value gives an empty path, not none.
    if (text::istarts_with(value, "cdrom:")) value.remove_prefix(6);
    while (!value.empty() && (value.front() == '\\' || value.front() == '/'))
      value.remove_prefix(1);
    result = std::string(value);
  });
  return result;
}

// ---- Identification

namespace {

std::expected<std::vector<std::uint8_t>, Error> read_file(SectorSource& source,
                                                          const DirEntry& entry,
                                                          std::uint32_t limit,
                                                          std::string_view name) {
  if (entry.size > limit) {
    return std::unexpected(
        Error::format(text::format("%.*s of %u bytes is larger than %u",
                                   static_cast<int>(name.size()), name.data(), entry.size, limit)));
  }
  return read_data(source, entry.lba, entry.size);
}

}  // namespace

std::expected<Identification, Error> identify(SectorSource& source) {
  auto cnf_entry = iso_find(source, "SYSTEM.CNF");
  if (!cnf_entry) return std::unexpected(cnf_entry.error());
  if (!*cnf_entry) return std::unexpected(Error::format("no SYSTEM.CNF in the ISO9660 root"));
  auto cnf = read_file(source, **cnf_entry, kMaxSystemCnfBytes, "SYSTEM.CNF");
  if (!cnf) return std::unexpected(cnf.error());
  auto path = boot_path(qel_core::replace_invalid_utf8(
      std::string_view(reinterpret_cast<const char*>(cnf->data()), cnf->size())));
  if (!path) return std::unexpected(Error::format("SYSTEM.CNF names no BOOT program"));
  auto exe_entry = iso_find(source, *path);
  if (!exe_entry) return std::unexpected(exe_entry.error());
  // The directory test also catches an empty boot path, for which iso_find returns the root.
  if (!*exe_entry || (*exe_entry)->directory) {
    return std::unexpected(Error::format("boot program " + *path + " not on the disc"));
  }
  auto executable = read_file(source, **exe_entry, kMaxExecutableBytes, "boot program " + *path);
  if (!executable) return std::unexpected(executable.error());
  Identification id;
  id.boot_path = std::move(*path);
  // Digested before the next line moves the bytes away.
  id.executable_sha256 = sha256(*executable);
  id.executable = std::move(*executable);
  id.executable_lba = (*exe_entry)->lba;
  id.disc = KnownDisc::from_sha256(id.executable_sha256);
  return id;
}

// ---- Verification

Error Verification::mismatch(std::string reason) const {
  return Error::format(
      text::format("not Redump's dump of Tessalune (USA) disc %u: ", disc_.number()) + reason);
}

// True when the track matches, false when the source is not ready yet and the call should be
// repeated, an error for a mismatch or a failed read. Progress is kept in the object between
// calls.
std::expected<bool, Error> Verification::advance(SectorSource& source) {
  const auto recorded = source.chd_raw_sha1();
  // A disc with no raw SHA-1 in the table compares unequal to any recorded one, so it is refused
  // rather than passed unchecked.
  if (recorded && disc_.chd_raw_sha1() != *recorded) {
    return std::unexpected(mismatch("this CHD holds other data"));
  }
  // A CHD's first track is as long as its header says: checked as a cue sheet's is, so that one
  // set of values refuses one dump in every form.
  const std::uint32_t expected = disc_.track_sectors();
  if (source.sector_count() != expected) {
    return std::unexpected(mismatch(
        text::format("its track has %u sectors, Redump's %u", source.sector_count(), expected)));
  }
  // The recorded digest has already matched, so the track itself is not read.
  if (recorded) return true;
  std::vector<std::uint8_t> buffer(kChunkSectors * source::kSectorSize, 0);
  while (sectors_done_ < expected) {
    const std::uint32_t k = std::min(kChunkSectors, expected - sectors_done_);
    const auto chunk = std::span(buffer).first(std::size_t{k} * source::kSectorSize);
    if (auto read = source.read_sectors(sectors_done_, chunk); !read) {
      // The digest and sectors_done_ move on together, and only after a whole chunk is read, so
      // the next call asks for this same chunk and no sector is hashed twice or missed.
      if (read.error().kind == Error::Kind::kNotReady) return false;
      return std::unexpected(read.error());
    }
    sha1_.update(chunk);
    sectors_done_ += k;
  }
  if (disc_.track_sha1() == sha1_.digest_of_copy()) return true;
  return std::unexpected(mismatch("its SHA-1 is not Redump's"));
}

// Makes a single attempt: the Verification is local, so when the source is not ready its progress
// is lost and a later call starts from sector 0. A caller that wants to resume keeps its own
// Verification and calls advance.
std::expected<void, Error> verify(SectorSource& source, KnownDisc disc) {
  Verification verification(disc);
  auto done = verification.advance(source);
  if (!done) return std::unexpected(done.error());
  if (!*done) return std::unexpected(Error::not_ready());
  return {};
}

}  // namespace qel_disc::identify
